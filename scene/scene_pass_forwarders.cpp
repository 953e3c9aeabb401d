// The off-screen passes in their least form: until the scene draws the
// world into them, each target is only cleared, so that what samples it sees
// the clear colour (the sky's) rather than black; shadow maps are cleared to
// 0, a map without casters. A missing target skips its pass.
#include "app/globals.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_effect.h"

namespace {

void clear_target(gfx_render_to_surface* renderer, gfx_texture* target, uint32_t colour) {
  gfx_surface* surface = nullptr;
  if (!renderer || !target || target->get_surface_level(0, &surface) != S_OK) return;
  gfx_viewport full;
  full.width = renderer->width();
  full.height = renderer->height();
  if (g_app.check_hr(renderer->begin_scene(surface, &full), "scene_pass_forwarders", __LINE__)) {
    g_app.device->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, colour, 1.0f, 0);
    renderer->end_scene(D3DX_FILTER_NONE);
  }
  surface->release();
}

}  // namespace

void scene_proxie::render_reflection_map() {
  if (g_app.device) clear_target(view_renderer, reflection_texture, g_app.clear_colour);
}

void scene_proxie::render_refraction_map() {
  if (g_app.device) clear_target(view_renderer, refraction_texture, g_app.clear_colour);
}

void scene_proxie::prepare_height_map() {}

void scene_proxie::update_shadow_cascades(bool render) {
  if (!render || !g_app.device) return;
  for (int k = 0; k < 3; ++k) clear_target(shadow_renderer, shadow_maps[static_cast<size_t>(k)], 0);
}

void scene_proxie::render_view_texture() {
  if (g_app.device) clear_target(view_renderer, view_texture, g_app.clear_colour);
}

void scene_proxie::render_shore_map() {}

void scene_proxie::update_shadow_map() {
  if (g_app.device) clear_target(shadow_renderer, shadow_maps[3], 0);
}
