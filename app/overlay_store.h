#pragma once
// The line vertex store of the overlay as the drawing primitives fill it:
// always from entry 0, bounded by its 1024 entries. A call that would write
// past the end draws nothing.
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
