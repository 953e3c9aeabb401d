/*
 * Keeps the device's world transform while a drawing puts its own in front, and draws the GPS
 * title bar. The constructor reads the transform; no destructor puts it back, so each set_before
 * needs a restore.
 */
#include "navigation/gps_drawing.h"

#include "app/d3d_font.h"
#include "app/globals.h"
#include "platform/gfx/gfx_device.h"

saved_world_transform::saved_world_transform() {
  if (gfx_device* d = g_app.device) d->get_transform(TS_WORLD, &saved_);
}

void saved_world_transform::set_before(const mat4& m) const {
  if (gfx_device* d = g_app.device) {
    // Points pass through m first, then the saved transform.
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
