// The GUI's device objects, its fit to the viewport and its draws. The
// pages are not built yet: the root's draw is a scene of its own with the
// 2D transforms and states, and a window's page draws nothing.
#include <algorithm>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/status_line.h"
#include "platform/gfx/gfx_device.h"
#include "platform/math/math.h"

namespace {

constexpr float gui_width = 640.0f, gui_height = 480.0f;

// The overlay's base text scale and the world's 2D view from the viewport:
// one overlay unit is 320 pixels across and 240 up at any size.
void fit_scale_to_viewport() {
  gfx_device* d = g_app.device;
  if (!d) return;
  gfx_viewport v;
  d->get_viewport(&v);
  const float width = static_cast<float>(std::max<uint32_t>(v.width, 1));
  const float height = static_cast<float>(std::max<uint32_t>(v.height, 1));
  g_overlay.base_text_scale_x = width / gui_width;
  g_overlay.base_text_scale_y = height / gui_height;
  g_world.view_2d_matrix = mat4_scaling(gui_width / width, gui_height / height, 1.0f);
}

}  // namespace

void gui_window::draw() {}

void gui_window::fit_to_viewport() {
  fit_scale_to_viewport();
  g_overlay.create_fonts();
}

void gui::restore_device_objects() {
  fit_scale_to_viewport();
  g_overlay.create_device_objects();
  g_gui_context.load_bitmaps();
}

void gui::release_device_objects() {
  g_gui_context.release_bitmaps();
  g_overlay.release();
}

void gui::render() {
  gfx_device* d = g_app.device;
  if (!d) return;
  d->begin_scene();
  d->set_transform(TS_WORLD, &g_world.identity_matrix);
  d->set_transform(TS_VIEW, &g_world.view_2d_matrix);
  d->set_transform(TS_PROJECTION, &g_world.identity_matrix);
  d->set_render_state(RS_ZENABLE, ZB_FALSE);
  d->set_render_state(RS_LIGHTING, 0);
  d->set_render_state(RS_FOGENABLE, 0);
  d->set_render_state(RS_CULLMODE, CULL_NONE);
  d->set_material(&g_world.plain_material);
  g_overlay.fit_text_scale();
  // The status line of a running world, under the pages.
  if (!g_app.at_start_screen) status_line(this);
  draw();
  d->set_render_state(RS_ZENABLE, ZB_TRUE);
  d->set_render_state(RS_LIGHTING, 1);
  d->set_render_state(RS_FOGENABLE, 1);
  d->set_render_state(RS_CULLMODE, static_cast<uint32_t>(g_app.cull_normal));
  d->end_scene();
}
