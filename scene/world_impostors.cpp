// The world's impostor slots and its origin cross marker.
#include "app/globals.h"
#include "platform/gfx/gfx.h"

gfx_texture** scene_proxie::allocate_impostor_texture() {
  gfx_device* device = g_app.device;
  if (!device) return nullptr;
  request_render_passes(pass_impostors);
  for (gfx_texture*& slot : impostor_textures) {
    if (slot) continue;
    // The picture's levels are drawn one by one through the square
    // render-to-surface objects, so they share their size and format.
    uint32_t size = 512;
    pixel_format format = FMT_A8R8G8B8;
    if (gfx_render_to_surface* s = square_surfaces[0]) {
      size = s->width();
      format = s->format();
    }
    gfx_texture* t = nullptr;
    if (device->create_texture(size, size, 3, USAGE_RENDERTARGET, format, POOL_DEFAULT, &t) != S_OK) return nullptr;
    slot = t;
    return &slot;
  }
  return nullptr;
}

void scene_proxie::release_impostor_texture(gfx_texture* texture) {
  if (!texture) return;
  bool held = false;
  for (gfx_texture*& slot : impostor_textures) {
    if (slot != texture) continue;
    slot = nullptr;
    held = true;
  }
  if (held) texture->release();
}

void scene_proxie::draw_origin_cross(float half_length, uint32_t colour) {
  g_overlay.draw_cross_3d(0, 0, 0, half_length, colour);
}
