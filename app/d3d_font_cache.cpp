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
#include <bit>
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
  const uint8_t* p = bytes.data();
  std::memcpy(name, p, font_name_size);
  name[font_name_size - 1] = 0;
  p += font_name_size;
  height = get_u32(p);
  flags = get_u32(p + 4);
  texture_width = get_u32(p + 8);
  texture_height = get_u32(p + 12);
  scale = get_f32(p + 16);
  p += 20;
  for (auto& g : glyphs)
    for (float& v : g) {
      v = get_f32(p);
      p += 4;
    }
  return true;
}
