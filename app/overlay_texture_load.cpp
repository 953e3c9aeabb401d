#include "app/overlay_texture_load.h"

#include <algorithm>
#include <cstring>

#include "platform/gfx/gfx_device.h"

namespace {

// Bytes of one row (of blocks for DXT) of a level `width` texels wide.
uint32_t row_bytes(pixel_format format, uint32_t width) {
  if (pixel_format_is_dxt(format)) return std::max(1u, (width + 3) / 4) * (format == FMT_DXT1 ? 8u : 16u);
  return width * pixel_format_bits(format) / 8;
}

uint32_t row_count(pixel_format format, uint32_t height) {
  return pixel_format_is_dxt(format) ? std::max(1u, (height + 3) / 4) : height;
}

}  // namespace

hresult create_texture_from_image(gfx_device* device, const image& img, gfx_texture** out) {
  *out = nullptr;
  if (!device || img.empty() || img.faces != 1 || img.depth != 1) return D3DERR_INVALIDCALL;
  gfx_texture* texture = nullptr;
  hresult r = device->create_texture(img.width, img.height, img.mip_levels, 0, img.format, POOL_MANAGED, &texture);
  if (r != S_OK) return r;
  for (uint32_t level = 0; level < img.mip_levels; ++level) {
    const image_level& src = img.levels[level];
    const uint8_t* bits = img.data(0, level);
    gfx_locked_rect locked;
    r = texture->lock_rect(level, &locked, nullptr, 0);
    if (r != S_OK) {
      texture->release();
      return r;
    }
    const uint32_t bytes = std::min(row_bytes(img.format, src.width), src.row_pitch);
    for (uint32_t row = 0; row < row_count(img.format, src.height); ++row)
      std::memcpy(static_cast<uint8_t*>(locked.bits) + row * locked.pitch, bits + row * src.row_pitch, bytes);
    texture->unlock_rect(level);
  }
  *out = texture;
  return S_OK;
}

hresult read_texture_level0(gfx_texture* texture, image& out) {
  out.clear();
  if (!texture) return D3DERR_INVALIDCALL;
  gfx_surface_desc desc;
  hresult r = texture->get_level_desc(0, &desc);
  if (r != S_OK) return r;
  r = image_create(out, image_resource_type::texture, desc.format, desc.width, desc.height, 1, 1);
  if (r != S_OK) return r;
  gfx_locked_rect locked;
  r = texture->lock_rect(0, &locked, nullptr, LOCK_READONLY);
  if (r != S_OK) {
    out.clear();
    return r;
  }
  const image_level& level = out.levels[0];
  for (uint32_t row = 0; row < row_count(desc.format, desc.height); ++row)
    std::memcpy(out.data(0, 0) + row * level.row_pitch, static_cast<const uint8_t*>(locked.bits) + row * locked.pitch,
                level.row_pitch);
  texture->unlock_rect(0);
  return S_OK;
}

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
