// Texts and pictures compiled into the program, and pictures reloaded from
// files outside the texture cache.
#include <algorithm>
#include <cstring>

#include "app/globals.h"
#include "app/overlay.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_loader.h"
#include "platform/win/resource.h"

namespace {

void release_slot(gfx_texture** slot) {
  if (*slot) (*slot)->release();
  *slot = nullptr;
}

}  // namespace

// The texel rewrites of load types 2 to 4 on an A8R8G8B8 level (bytes B, G,
// R, A), in integer arithmetic:
//   2: alpha from the brightness, colour white (a mask from a grey picture);
//   3: alpha rising steeply from black (dark parts see-through);
//   4: alpha falling from black to half at white (light parts half see-through).
void rewrite_resource_texels(uint8_t* bits, int32_t pitch, uint32_t width, uint32_t height, int32_t load_type) {
  if (load_type < 2 || load_type > 4) return;
  for (uint32_t row = 0; row < height; ++row) {
    uint8_t* t = bits + static_cast<size_t>(row) * pitch;
    for (uint32_t col = 0; col < width; ++col, t += 4) {
      const int sum = t[0] + t[1] + t[2];
      if (load_type == 2) {
        t[0] = t[1] = t[2] = 255;
        t[3] = static_cast<uint8_t>(sum / 3);
      } else if (load_type == 3) {
        t[3] = static_cast<uint8_t>(std::min(2 * sum, 255));
      } else {
        t[3] = static_cast<uint8_t>(std::min(510 - sum / 2, 255));
      }
    }
  }
}

bool overlay::load_text_resource(int id, char* buffer, size_t size) {
  const resource_entry* res = find_resource("TEXT", id);
  if (!res || !buffer || size == 0) return false;
  const size_t n = std::min(res->size, size - 1);
  std::memcpy(buffer, res->data, n);
  buffer[n] = 0;
  return true;
}

bool overlay::load_resource_texture(int id, gfx_texture** slot, int32_t load_type) {
  if (!slot) return false;
  release_slot(slot);
  const resource_entry* res = find_resource("IMAGE", id);
  if (!res || !g_app.device) return false;
  // The resource loader: the picture's own size, one level, managed.
  gfx_texture_load load;
  load.width = D3DX_DEFAULT_NONPOW2;
  load.height = D3DX_DEFAULT_NONPOW2;
  load.mip_levels = 1;
  if (load_type == 0) {
    load.format = FMT_UNKNOWN;
  } else if (load_type == 1) {
    load.format = FMT_A1R5G5B5;
    load.colour_key = 0xFF000000u;
  } else {
    load.format = FMT_A8R8G8B8;
  }
  if (failed(gfx_create_texture_from_memory_ex(g_app.device, res->data, res->size, load, nullptr, slot))) {
    *slot = nullptr;
    return false;
  }
  if (load_type == 0 || load_type == 1) return true;
  if ((*slot)->get_format() != FMT_A8R8G8B8) return false;
  // The texels stay as loaded when the lock fails; the texture still counts.
  gfx_locked_rect locked;
  if ((*slot)->lock_rect(0, &locked, nullptr, 0) == S_OK) {
    gfx_surface_desc desc;
    (*slot)->get_level_desc(0, &desc);
    rewrite_resource_texels(static_cast<uint8_t*>(locked.bits), locked.pitch, desc.width, desc.height, load_type);
    (*slot)->unlock_rect(0);
  }
  return true;
}

bool overlay::reload_texture(const char* path, gfx_texture** slot) {
  if (!slot) return false;
  release_slot(slot);
  return g_app.load_texture_uncached(path, slot);
}
