#pragma once
// What the GPS page drawings share: the screen rectangle in short names,
// the record's scratch line list, and the world transform saved and put back.
#include <cstdint>

#include "navigation/gps_receiver.h"
#include "platform/math/math.h"

struct gps_screen {
  float l, r, b, t, cx, cy, s;
  explicit gps_screen(const gps_receiver& g)
      : l(g.screen_left), r(g.screen_right), b(g.screen_bottom), t(g.screen_top), cx(g.screen_centre_x),
        cy(g.screen_centre_y), s(g.scale) {}
};

// Lines into the record's `line_vertices`, drawn as one line list; lines
// past the array's end are left out.
class gps_lines {
 public:
  explicit gps_lines(gps_receiver& g) : g_(g) {}
  void add(float x1, float y1, float x2, float y2, uint32_t colour);
  void draw() const;
  int32_t vertex_count() const { return count_; }

 private:
  gps_receiver& g_;
  int32_t count_ = 0;
};

// The device's world transform, read now and put back by restore().
class saved_world_transform {
 public:
  saved_world_transform();
  const mat4& matrix() const { return saved_; }
  // The transform `m` in front of the saved one.
  void set_before(const mat4& m) const;
  void restore() const;

 private:
  mat4 saved_ = mat4_identity();
};

// The title bar over the screen: filled, bevelled, the title in white.
void gps_draw_title_bar(const gps_receiver& g, const char* title);
