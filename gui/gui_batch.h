#pragma once
// The GUI's untextured primitives gathered into as few draws as the drawing
// order allows: fills, outlines and symbols all become triangles (a line is
// a quad one pixel wide), so consecutive shapes go to the device in one call. Anything drawn another way between
// them (a picture, text, a page's own drawing) must flush first, so that
// what is drawn later still lies on top.
//
// Coordinates are those of the current world transform (window units while a
// window draws); colours are ARGB words.
#include <cstdint>

namespace gui_batch {

void fill_quad(float x1, float y1, float x2, float y2, uint32_t lower, uint32_t upper);
inline void fill_rect(float x1, float y1, float x2, float y2, uint32_t colour) {
  fill_quad(x1, y1, x2, y2, colour, colour);
}
// Any four corners, counter-clockwise or not (culling is off in the pass).
void fill_corners(const float (&x)[4], const float (&y)[4], uint32_t lower, uint32_t upper);
void fill_triangle(float ax, float ay, float bx, float by, float cx, float cy, uint32_t colour);
void line(float x1, float y1, float x2, float y2, uint32_t colour);
void outline(float x1, float y1, float x2, float y2, uint32_t colour);
// Upper and left edges in `upper_left`, lower and right in `lower_right`.
void bevel(float x1, float y1, float x2, float y2, uint32_t upper_left, uint32_t lower_right);
// The size of one pixel in the units of the current world transform, for
// the width of lines; set by each window before it draws.
void set_pixel_size(float x, float y);
// Draws what is gathered; a no-op when nothing is.
void flush();
// Draws made by flushes since the last reset (for the benchmark).
uint32_t draws();
void reset_draw_count();

}  // namespace gui_batch
