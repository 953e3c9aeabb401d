#pragma once
// What the GPS page drawings share: the screen rectangle in short names,
// the record's scratch line list, and the world transform saved and put back.
#include <cstdint>

#include "navigation/gps_receiver.h"
#include "navigation/line_list.h"
#include "platform/math/math.h"

struct gps_screen {
  float l, r, b, t, cx, cy, s;
  explicit gps_screen(const gps_receiver& g)
      : l(g.screen_left), r(g.screen_right), b(g.screen_bottom), t(g.screen_top), cx(g.screen_centre_x),
        cy(g.screen_centre_y), s(g.scale) {}
};

// Lines into the record's `line_vertices`, drawn as one line list.
class gps_lines : public line_list<line_vertex> {
 public:
  explicit gps_lines(gps_receiver& g)
      : line_list(g.line_vertices.data(), static_cast<int32_t>(g.line_vertices.size())) {}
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
