#pragma once
// Lines collected in a display record's own fixed vertex array and drawn
// from it as one line list (position and diffuse colour, 16 bytes a
// vertex). Lines past the array's end are left out.
#include <cstdint>

// `count` vertices of 16 bytes from user memory as a line list, untextured.
void draw_line_list(const void* vertices, int32_t count);

template <class vertex>
class line_list {
  static_assert(sizeof(vertex) == 16);

 public:
  line_list(vertex* vertices, int32_t capacity) : vertices_(vertices), capacity_(capacity) {}
  void add(float x1, float y1, uint32_t colour1, float x2, float y2, uint32_t colour2) {
    if (count_ + 2 > capacity_) return;
    vertices_[count_++] = {x1, y1, 0.0f, colour1};
    vertices_[count_++] = {x2, y2, 0.0f, colour2};
  }
  void add(float x1, float y1, float x2, float y2, uint32_t colour) { add(x1, y1, colour, x2, y2, colour); }
  // Draws what was collected and starts again.
  void draw() {
    draw_line_list(vertices_, count_);
    count_ = 0;
  }
  int32_t vertex_count() const { return count_; }

 private:
  vertex* vertices_;
  int32_t capacity_;
  int32_t count_ = 0;
};
