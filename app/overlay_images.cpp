// Overlay images (a texture on a rectangle, on part of one, or on a quad
// turned about its centre) and the outlines drawn on 640 x 480 GDI pictures.
//
// Texture coordinates follow Direct3D: v = 0 is the image's top row, so an
// upright image in overlay units (y up) has v = 1 on its lower edge.
#include <cmath>

#include "app/d3d_font.h"
#include "app/globals.h"
#include "app/overlay.h"
#include "app/overlay_store.h"
#include "platform/canvas/canvas.h"
#include "platform/gfx/gfx_device.h"

namespace {

constexpr float half_pi = 1.57079632679f;
constexpr float quarter_pi = 0.785398163397f;

// Six textured vertices from the stack: texture on stage 0, one draw, stage
// 0 emptied again.
void draw_image_quads(const font_vertex (&v)[6], gfx_texture* texture) {
  gfx_device* d = g_app.device;
  if (!d) return;
  d->set_texture(0, texture);
  d->set_fvf(font_vertex_fvf);
  d->draw_primitive_up(PT_TRIANGLELIST, 2, v, sizeof(font_vertex));
  d->set_texture(0, nullptr);
}

// Joins the points in pixel coordinates: (0, 0) becomes (320, 240) and (1, 1) becomes (640, 0). It
// does not close the figure, so a closed outline must repeat its first point at the end.
void gdi_path(canvas* dc, const turned_point* points, int count) {
  if (!dc || count <= 0) return;
  dc->move_to(overlay::gdi_x(points[0].x), overlay::gdi_y(points[0].y));
  for (int i = 1; i < count; ++i) dc->line_to(overlay::gdi_x(points[i].x), overlay::gdi_y(points[i].y));
}

}  // namespace

void overlay::draw_image_part(float x1, float y1, float x2, float y2, float tu1, float tv1, float tu2, float tv2,
                              uint32_t colour, gfx_texture* texture) {
  // Two triangles share the diagonal from (x1, y1) to (x2, y2). The pair (tu1, tv1) belongs to
  // corner (x1, y1) and (tu2, tv2) to the opposite one, so swapping a pair's values mirrors the
  // picture.
  const font_vertex v[6] = {
      {x1, y1, 0, colour, tu1, tv1}, {x2, y1, 0, colour, tu2, tv1}, {x2, y2, 0, colour, tu2, tv2},
      {x2, y2, 0, colour, tu2, tv2}, {x1, y2, 0, colour, tu1, tv2}, {x1, y1, 0, colour, tu1, tv1},
  };
  draw_image_quads(v, texture);
}

void overlay::draw_image(float x1, float y1, float x2, float y2, uint32_t colour, gfx_texture* texture) {
  // v runs from 1 at y1 to 0 at y2, so the picture is upright when y1 is the lower edge.
  draw_image_part(x1, y1, x2, y2, 0, 1, 1, 0, colour, texture);
}

void overlay::draw_image_clipped(float x1, float y1, float x2, float y2, float wx1, float wy1, float wx2, float wy2,
                                 uint32_t colour, gfx_texture* texture) {
  // Maps the window's edges to fractions of the whole picture: for a picture from x = 0 to 2 and a
  // window from 0.5 to 1.5, u runs from 0.25 to 0.75. v is counted from the top, hence the 1
  // minus. The picture must have non-zero width and height.
  const float tu1 = (wx1 - x1) / (x2 - x1);
  const float tv1 = 1 - (wy1 - y1) / (y2 - y1);
  const float tu2 = (wx2 - x1) / (x2 - x1);
  const float tv2 = 1 - (wy2 - y1) / (y2 - y1);
  gfx_device* d = g_app.device;
  if (!d) return;
  // A window reaching past the picture gives coordinates outside 0 to 1. Clamping repeats the edge
  // texels there, where wrapping would show the picture again.
  d->set_sampler_state(0, SAMP_ADDRESSU, TADDRESS_CLAMP);
  d->set_sampler_state(0, SAMP_ADDRESSV, TADDRESS_CLAMP);
  draw_image_part(wx1, wy1, wx2, wy2, tu1, tv1, tu2, tv2, colour, texture);
  // Sets wrapping outright instead of restoring a saved mode, so a caller that wants another
  // address mode must set it again afterwards.
  d->set_sampler_state(0, SAMP_ADDRESSU, TADDRESS_WRAP);
  d->set_sampler_state(0, SAMP_ADDRESSV, TADDRESS_WRAP);
}

void overlay::draw_image_fraction(float x1, float y1, float x2, float y2, float f1, float f2, float f3, float f4,
                                  uint32_t colour, gfx_texture* texture) {
  const float w = x2 - x1, h = y2 - y1;
  // The fractions choose both the part of the rectangle and the matching part of the picture, so
  // nothing is stretched: 0, 0, 0.5, 1 draws the left half in its usual place, with u from 0 to
  // 0.5 and v from 1 to 0.
  draw_image_part(x1 + w * f1, y1 + h * f2, x1 + w * f3, y1 + h * f4, f1, 1 - f2, f3, 1 - f4, colour, texture);
}

void overlay::draw_rotated_image(float x, float y, float half_diagonal, float angle, uint32_t colour,
                                 gfx_texture* texture) {
  // Corner k at angle + pi/4 + k pi/2, the angle accumulated; the first
  // corner is computed again a full turn later to close the second triangle.
  float corner[5][2];
  float a = angle + quarter_pi;
  for (auto& c : corner) {
    c[0] = x + half_diagonal * std::cos(a);
    // The 4/3 keeps the picture square in pixels on a 640 x 480 viewport: at angle 0 and half
    // diagonal 1, corner 0 is offset by (0.707, 0.943), about 226 pixels both ways.
    c[1] = y + overlay_aspect * half_diagonal * std::sin(a);
    a += half_pi;
  }
  const font_vertex v[6] = {
      {corner[0][0], corner[0][1], 0, colour, 1, 0}, {corner[1][0], corner[1][1], 0, colour, 0, 0},
      {corner[2][0], corner[2][1], 0, colour, 0, 1}, {corner[2][0], corner[2][1], 0, colour, 0, 1},
      {corner[3][0], corner[3][1], 0, colour, 1, 1}, {corner[4][0], corner[4][1], 0, colour, 1, 0},
  };
  draw_image_quads(v, texture);
}

void overlay::draw_rotated_image_rect(float x, float y, float half_width, float half_height, float heading,
                                      uint32_t colour, gfx_texture* texture) {
  const auto c = turned_rect_corners(x, y, half_width, half_height, heading);
  // The coordinates rely on the corner order: c[0] is the image's top left, then top right, bottom
  // right and bottom left. Another order from turned_rect_corners would turn or mirror the
  // picture.
  const font_vertex v[6] = {
      {c[2].x, c[2].y, 0, colour, 1, 1}, {c[1].x, c[1].y, 0, colour, 1, 0}, {c[0].x, c[0].y, 0, colour, 0, 0},
      {c[2].x, c[2].y, 0, colour, 1, 1}, {c[0].x, c[0].y, 0, colour, 0, 0}, {c[3].x, c[3].y, 0, colour, 0, 1},
  };
  draw_image_quads(v, texture);
}

void overlay::gdi_draw_rect(float x1, float y1, float x2, float y2, canvas* dc) {
  const turned_point path[5] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}};
  gdi_path(dc, path, 5);
}

void overlay::gdi_draw_rotated_rect(float x, float y, float half_width, float half_height, float heading,
                                    canvas* dc) {
  const auto c = turned_rect_corners(x, y, half_width, half_height, heading);
  // Uses the same corners as draw_rotated_image_rect, so the outline matches that quad; c[0] is
  // repeated to close it.
  const turned_point path[5] = {c[0], c[1], c[2], c[3], c[0]};
  gdi_path(dc, path, 5);
}

void overlay::gdi_draw_pointer(float x, float y, float length, float y_factor, float heading, canvas* dc) {
  const auto path = turned_pointer(x, y, length, y_factor, heading);
  // The count is fixed at 6, so the path must hold at least that many points and do its own
  // closing.
  gdi_path(dc, path.data(), 6);
}

void overlay::gdi_draw_triangle(float x, float y, float length, float heading, canvas* dc) {
  // The tip is (x, y). 2.88 radians is about 165 degrees, so the two rear corners lie 15 degrees
  // either side of straight back, and `length` is the length of the slanted sides.
  const turned_point path[4] = {
      {x, y},
      turned_along(x, y, length, heading - 2.88f),
      turned_along(x, y, length, heading + 2.88f),
      {x, y},
  };
  gdi_path(dc, path, 4);
}
