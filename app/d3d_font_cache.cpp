// The font cache files: the glyph texture as "graphics\<name>.dds" and the
// metrics as "graphics\<name>.ddx", raw little-endian fields written and read
// one by one:
//   0    80     name, char[80] as held in memory
//   80   4      height, uint32
//   84   4      flags, uint32
//   88   4      texture width, uint32
//   92   4      texture height, uint32
//   96   4      scale, float32
//   100  3,584  glyph table: 224 x (left, top, right, bottom) float32
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/d3d_font.h"
#include "app/globals.h"
#include "platform/fs/fs.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_loader.h"
#include "platform/win/wsprintf.h"

namespace {

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void put_f32(std::vector<uint8_t>& out, float v) { put_u32(out, std::bit_cast<uint32_t>(v)); }

uint32_t get_u32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

float get_f32(const uint8_t* p) { return std::bit_cast<float>(get_u32(p)); }

// The .ddx fields as read, before they are taken.
struct cache_metrics {
  char name[font_name_size];
  uint32_t height, flags, texture_width, texture_height;
  float scale;
  std::array<std::array<float, 4>, font_glyph_count> glyphs;
};

void read_metrics(const uint8_t* p, cache_metrics& m) {
  std::memcpy(m.name, p, font_name_size);
  p += font_name_size;
  m.height = get_u32(p);
  m.flags = get_u32(p + 4);
  m.texture_width = get_u32(p + 8);
  m.texture_height = get_u32(p + 12);
  m.scale = get_f32(p + 16);
  p += 20;
  for (auto& g : m.glyphs)
    for (float& v : g) {
      v = get_f32(p);
      p += 4;
    }
}

// The table describes the texture it was saved with: the same size, and
// every glyph rectangle (fractions of that size) inside it. Anything else
// would measure text in texels that are not there, past what an int holds.
bool metrics_fit(const cache_metrics& m, const gfx_surface_desc& texture) {
  if (m.texture_width != texture.width || m.texture_height != texture.height || !std::isfinite(m.scale))
    return false;
  for (const auto& g : m.glyphs)
    for (float v : g)
      if (!(v >= 0.0f && v <= 1.0f)) return false;  // NaN fails too
  return true;
}

}  // namespace

bool texture_font::font_save_cache(const char* cache_name) const {
  if (!cache_name || !texture) return false;
  char path[260];
  win_sprintf(path, sizeof path, "graphics\\%s.dds", cache_name);
  image picture;
  bool saved = gfx_texture_to_image(texture, picture) == S_OK &&
               image_write_file(path, picture, image_file_format::dds) == S_OK;

  std::vector<uint8_t> metrics;
  metrics.reserve(font_metrics_file_size);
  metrics.insert(metrics.end(), name, name + font_name_size);
  put_u32(metrics, height);
  put_u32(metrics, flags);
  put_u32(metrics, texture_width);
  put_u32(metrics, texture_height);
  put_f32(metrics, scale);
  for (const auto& g : glyphs)
    for (float v : g) put_f32(metrics, v);
  win_sprintf(path, sizeof path, "graphics\\%s.ddx", cache_name);
  return fs_write_file_atomic(path, metrics.data(), metrics.size()) && saved;
}

bool texture_font::font_load_cache(const char* cache_name) {
  if (!cache_name) return false;
  char path[260];
  win_sprintf(path, sizeof path, "graphics\\%s.dds", cache_name);
  // The file loader's defaults: the size, levels and format the file gives.
  gfx_texture* loaded = nullptr;
  if (!g_app.device || failed(g_app.load_texture_file(path, gfx_texture_load{}, nullptr, &loaded))) return false;
  if (texture) texture->release();
  texture = loaded;

  win_sprintf(path, sizeof path, "graphics\\%s.ddx", cache_name);
  // A file shorter than the fixed layout is refused as a whole rather than
  // leaving the glyph table half read.
  std::vector<uint8_t> bytes;
  if (!fs_read_whole_file(path, bytes) || bytes.size() < static_cast<size_t>(font_metrics_file_size)) return false;
  cache_metrics m;
  read_metrics(bytes.data(), m);
  gfx_surface_desc desc;
  if (texture->get_level_desc(0, &desc) != S_OK || !metrics_fit(m, desc)) {
    // The texture just loaded has no glyph table to go with it: draw the
    // glyphs anew so that texture and table agree again.
    g_app.log_message("Font cache %s does not fit its texture, font rebuilt", path);
    font_create(std::isfinite(scale) && scale > 0 ? scale : 1.0f);
    return false;
  }
  std::memcpy(name, m.name, font_name_size);
  name[font_name_size - 1] = 0;
  height = m.height;
  flags = m.flags;
  texture_width = m.texture_width;
  texture_height = m.texture_height;
  scale = m.scale;
  glyphs = m.glyphs;
  return true;
}
