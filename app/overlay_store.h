#pragma once
// The line vertex store of the overlay as the drawing primitives fill it:
// always from entry 0, bounded by its 1024 entries. A call that would write
// past the end draws nothing.
#include <array>
#include <cstdint>

#include "app/overlay.h"

class gfx_device;

struct line_store_writer {
  explicit line_store_writer(overlay& o) : store(o.line_vertices.data()) {}
  void put(float x, float y, uint32_t colour) { put(x, y, 0.0f, colour); }
  void put(float x, float y, float z, uint32_t colour) {
    if (count >= line_vertex_capacity) {
      overflow = true;
      return;
    }
    store[count++] = {x, y, z, colour};
  }
  line_vertex* store;
  int32_t count = 0;
  bool overflow = false;
};

// Sets the position-and-colour vertex format and draws the vertices written
// as one primitive of that type from the store; nothing when the store
// overflowed or the vertices make no primitive.
void draw_line_store(const line_store_writer& w, uint32_t primitive_type);
// The world object's plain white material and no texture on stage 0, for
// the operations that draw in the 3D scene or right after text.
void set_plain_untextured(gfx_device* device);

// Shapes turned to a heading h (radians counter-clockwise from +y), their y
// offsets stretched by 4/3 so that a length covers as many pixels along y as
// along x.
struct turned_point {
  float x, y;
};
// The point `length` from (x, y) along h, its y offset scaled by y_factor too.
turned_point turned_along(float x, float y, float length, float h, float y_factor = 1.0f);
// The corners of a rectangle centred on (x, y), half_width across and
// half_height along h, counter-clockwise from the rear left one.
std::array<turned_point, 4> turned_rect_corners(float x, float y, float half_width, float half_height, float h);
// A pointer of `length` along h, its wings 2.5 radians either side: tip, one
// wing, the centre twice, the other wing and the tip again, which closes it
// as a strip and makes two triangles as a list.
std::array<turned_point, 6> turned_pointer(float x, float y, float length, float y_factor, float h);
