// Gathering of the GUI's untextured primitives (see gui_batch.h).
#include "gui/gui_batch.h"

#include <array>
#include <cmath>

#include "app/globals.h"
#include "app/overlay.h"
#include "platform/gfx/gfx_device.h"

namespace {

// A full page of controls stays within one or two stores.
constexpr int32_t capacity = 6144;

struct store {
  std::array<line_vertex, capacity> vertices{};
  int32_t count = 0;
  uint32_t type = PT_TRIANGLELIST;
  uint32_t draws = 0;
  // One pixel in the current units; the root's units by default.
  float pixel_x = 0.003125f, pixel_y = 0.0041666f;
};
store the_store;

// Makes room for n vertices of the type, flushing what is there when the
// type changes or the store is full.
line_vertex* reserve(uint32_t type, int32_t n) {
  store& s = the_store;
  if (s.count > 0 && (s.type != type || s.count + n > capacity)) gui_batch::flush();
  s.type = type;
  line_vertex* v = s.vertices.data() + s.count;
  s.count += n;
  return v;
}

}  // namespace

namespace gui_batch {

void fill_corners(const float (&x)[4], const float (&y)[4], uint32_t lower, uint32_t upper) {
  line_vertex* v = reserve(PT_TRIANGLELIST, 6);
  // Corners 0 and 1 are the lower edge, 2 and 3 the upper one.
  v[0] = {x[0], y[0], 0, lower};
  v[1] = {x[1], y[1], 0, lower};
  v[2] = {x[2], y[2], 0, upper};
  v[3] = {x[2], y[2], 0, upper};
  v[4] = {x[3], y[3], 0, upper};
  v[5] = {x[0], y[0], 0, lower};
}

void fill_quad(float x1, float y1, float x2, float y2, uint32_t lower, uint32_t upper) {
  fill_corners({x1, x2, x2, x1}, {y1, y1, y2, y2}, lower, upper);
}

void fill_triangle(float ax, float ay, float bx, float by, float cx, float cy, uint32_t colour) {
  line_vertex* v = reserve(PT_TRIANGLELIST, 3);
  v[0] = {ax, ay, 0, colour};
  v[1] = {bx, by, 0, colour};
  v[2] = {cx, cy, 0, colour};
}

void line(float x1, float y1, float x2, float y2, uint32_t colour) {
  // Half a pixel either side of the line, across its direction measured in
  // pixels so that slanted lines keep their width.
  const store& s = the_store;
  const float dx = (x2 - x1) / s.pixel_x, dy = (y2 - y1) / s.pixel_y;
  const float length = std::sqrt(dx * dx + dy * dy);
  if (!(length > 0)) return;
  const float nx = -dy / length * 0.5f * s.pixel_x, ny = dx / length * 0.5f * s.pixel_y;
  // Along the line too, so that the corners of an outline are closed.
  const float ex = dx / length * 0.5f * s.pixel_x, ey = dy / length * 0.5f * s.pixel_y;
  fill_corners({x1 - ex + nx, x1 - ex - nx, x2 + ex - nx, x2 + ex + nx},
               {y1 - ey + ny, y1 - ey - ny, y2 + ey - ny, y2 + ey + ny}, colour, colour);
}

void outline(float x1, float y1, float x2, float y2, uint32_t colour) {
  bevel(x1, y1, x2, y2, colour, colour);
}

void bevel(float x1, float y1, float x2, float y2, uint32_t upper_left, uint32_t lower_right) {
  line(x1, y1, x2, y1, lower_right);
  line(x2, y1, x2, y2, lower_right);
  line(x2, y2, x1, y2, upper_left);
  line(x1, y2, x1, y1, upper_left);
}

void flush() {
  store& s = the_store;
  const int32_t n = s.count;
  s.count = 0;
  gfx_device* d = g_app.device;
  if (!d || n <= 0) return;
  const uint32_t primitives = s.type == PT_LINELIST ? static_cast<uint32_t>(n / 2) : static_cast<uint32_t>(n / 3);
  d->set_fvf(FVF_XYZ | FVF_DIFFUSE);
  d->draw_primitive_up(s.type, primitives, s.vertices.data(), sizeof(line_vertex));
  ++s.draws;
}

void set_pixel_size(float x, float y) {
  if (std::isfinite(x) && x > 0) the_store.pixel_x = x;
  if (std::isfinite(y) && y > 0) the_store.pixel_y = y;
}

uint32_t draws() { return the_store.draws; }

void reset_draw_count() { the_store.draws = 0; }

}  // namespace gui_batch
