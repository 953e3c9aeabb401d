#include "navigation/gps_drawing.h"

#include "app/d3d_font.h"
#include "app/globals.h"
#include "platform/gfx/gfx_device.h"

void gps_lines::add(float x1, float y1, float x2, float y2, uint32_t colour) {
  if (count_ + 2 > static_cast<int32_t>(g_.line_vertices.size())) return;
  g_.line_vertices[static_cast<size_t>(count_++)] = {x1, y1, 0.0f, colour};
  g_.line_vertices[static_cast<size_t>(count_++)] = {x2, y2, 0.0f, colour};
}

void gps_lines::draw() const {
  gfx_device* d = g_app.device;
  if (!d || count_ < 2) return;
  // A text flush leaves its font's texture bound.
  d->set_texture(0, nullptr);
  d->set_fvf(FVF_XYZ | FVF_DIFFUSE);
  d->draw_primitive_up(PT_LINELIST, static_cast<uint32_t>(count_ / 2), g_.line_vertices.data(), sizeof(line_vertex));
}

saved_world_transform::saved_world_transform() {
  if (gfx_device* d = g_app.device) d->get_transform(TS_WORLD, &saved_);
}

void saved_world_transform::set_before(const mat4& m) const {
  if (gfx_device* d = g_app.device) {
    const mat4 combined = m * saved_;
    d->set_transform(TS_WORLD, &combined);
  }
}

void saved_world_transform::restore() const {
  if (gfx_device* d = g_app.device) d->set_transform(TS_WORLD, &saved_);
}

void gps_draw_title_bar(const gps_receiver& g, const char* title) {
  const gps_screen sc(g);
  g_overlay.fill_rect(sc.l, sc.t, sc.r, sc.t + 0.08f, g.title_colour);
  g_overlay.draw_bevel(sc.l, sc.t, sc.r, sc.t + 0.08f, false, 0xFF000000u, 0xFFFFFFFFu);
  g_overlay.draw_text_box(sc.l, sc.t, sc.r, sc.t + 0.08f, title, 1, 1, 1, 1, true, text_centred);
}
