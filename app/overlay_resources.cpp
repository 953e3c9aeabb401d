// Texts and pictures compiled into the program, and pictures reloaded from
// files outside the texture cache.
#include <algorithm>
#include <cstring>
#include <vector>

#include "app/globals.h"
#include "app/overlay.h"
#include "app/overlay_texture_load.h"
#include "platform/fs/fs.h"
#include "platform/gfx/gfx_device.h"
#include "platform/image/image.h"
#include "platform/win/resource.h"

namespace {

void release_slot(gfx_texture** slot) {
  if (*slot) (*slot)->release();
  *slot = nullptr;
}

}  // namespace

bool overlay::load_text_resource(int id, char* buffer) {
  const resource_entry* res = find_resource("TEXT", id);
  if (!res || !buffer) return false;
  std::memcpy(buffer, res->data, res->size);
  buffer[res->size] = 0;
  return true;
}

bool overlay::load_resource_texture(int id, gfx_texture** slot, int32_t load_type) {
  if (!slot) return false;
  release_slot(slot);
  const resource_entry* res = find_resource("IMAGE", id);
  if (!res || !g_app.device) return false;
  image_load_options options;
  options.width = D3DX_DEFAULT_NONPOW2;
  options.height = D3DX_DEFAULT_NONPOW2;
  options.mip_levels = 1;
  if (load_type == 0) {
    options.format = FMT_UNKNOWN;
  } else if (load_type == 1) {
    options.format = FMT_A1R5G5B5;
    options.colour_key = 0xFF000000u;
  } else {
    options.format = FMT_A8R8G8B8;
  }
  image img;
  if (image_load_memory_ex(res->data, res->size, options, img) != S_OK) return false;
  if (create_texture_from_image(g_app.device, img, slot) != S_OK) return false;
  if (load_type == 0 || load_type == 1) return true;
  if ((*slot)->get_format() != FMT_A8R8G8B8) return false;
  // The texels stay as loaded when the lock fails; the texture still counts.
  gfx_locked_rect locked;
  if ((*slot)->lock_rect(0, &locked, nullptr, 0) == S_OK) {
    rewrite_resource_texels(static_cast<uint8_t*>(locked.bits), locked.pitch, img.width, img.height, load_type);
    (*slot)->unlock_rect(0);
  }
  return true;
}

bool overlay::reload_texture(const char* path, gfx_texture** slot) {
  if (!slot) return false;
  release_slot(slot);
  if (!path) return false;
  // The application object's uncached single-level load, done here through
  // the device until the application object offers it: the file's own
  // format for ".dds" and ".png", R5G6B5 otherwise; one level; no key.
  image_load_options options;
  options.mip_levels = 1;
  options.format = (std::strstr(path, ".dds") || std::strstr(path, ".png")) ? FMT_UNKNOWN : FMT_R5G6B5;
  std::vector<uint8_t> bytes;
  image img;
  if (!fs_read_whole_file(path, bytes) || image_load_memory_ex(bytes.data(), bytes.size(), options, img) != S_OK ||
      create_texture_from_image(g_app.device, img, slot) != S_OK) {
    g_app.log_message("Failed to load %s", path);
    return false;
  }
  return true;
}
