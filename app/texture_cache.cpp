// The application object's texture cache and its loaders of textures made
// from image files: plain and alpha-rewritten loads, model materials, normal
// and bump maps, and tile grids.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/d3d_app.h"
#include "app/utilities.h"
#include "platform/fs/fs.h"
#include "platform/gfx/gfx.h"

namespace {

constexpr uint32_t opaque_black = 0xFF000000u;

bool contains(const char* text, const char* part) { return std::strstr(text, part) != nullptr; }

// A texture's top level, locked for reading and writing; unlocked when it
// goes out of scope.
struct locked_level {
  gfx_texture* texture = nullptr;
  gfx_locked_rect rect;
  uint32_t width = 0, height = 0;
  pixel_format format = FMT_UNKNOWN;

  explicit locked_level(gfx_texture* t) {
    gfx_surface_desc desc;
    if (!t || t->get_level_desc(0, &desc) != S_OK || t->lock_rect(0, &rect, nullptr, 0) != S_OK) return;
    texture = t;
    width = desc.width;
    height = desc.height;
    format = desc.format;
  }
  ~locked_level() {
    if (texture) texture->unlock_rect(0);
  }
  locked_level(const locked_level&) = delete;
  locked_level& operator=(const locked_level&) = delete;
  explicit operator bool() const { return texture != nullptr; }
  uint8_t* row(uint32_t y) const { return static_cast<uint8_t*>(rect.bits) + static_cast<size_t>(y) * rect.pitch; }
};

// A texture of `format` the size of an A8R8G8B8 image, its texels written
// by fill(in, out) with both top levels locked; null when the image has
// another format or the texture cannot be made.
template <class fill_fn>
gfx_texture* derive_map(gfx_device* device, gfx_texture* image, pixel_format format, fill_fn&& fill) {
  locked_level in(image);
  gfx_texture* map = nullptr;
  if (!in || in.format != FMT_A8R8G8B8 ||
      device->create_texture(in.width, in.height, 1, 0, format, POOL_MANAGED, &map) != S_OK)
    return nullptr;
  locked_level out(map);
  if (out) fill(in, out);
  return map;
}

// Alpha from the brightness of A8R8G8B8 texels (bytes B, G, R, A):
// type 2 keeps only the brightness, on white; type 3 keeps the colour and
// lets the darkest texels through entirely.
void rewrite_texels(const locked_level& level, int32_t type) {
  for (uint32_t y = 0; y < level.height; ++y) {
    uint8_t* t = level.row(y);
    for (uint32_t x = 0; x < level.width; ++x, t += 4) {
      int sum = t[0] + t[1] + t[2];
      if (type == 2) {
        t[0] = t[1] = t[2] = 255;
        t[3] = static_cast<uint8_t>(sum / 3);
      } else {
        t[3] = static_cast<uint8_t>(std::min(255, std::max(sum - 75, 0) / 2));
      }
    }
  }
}

// The parameters of a load type; a ".dds" file is taken as stored.
gfx_texture_load load_parameters(const char* path, int32_t type, bool full_color) {
  gfx_texture_load load;
  load.pool = POOL_MANAGED;
  if (contains(path, ".dds")) {
    load.format = FMT_A8R8G8B8;
  } else if (type == 2 || type == 3) {
    load.format = FMT_A8R8G8B8;
    load.mip_levels = 1;
    load.colour_key = opaque_black;
  } else if (type == 1) {
    load.format = FMT_A1R5G5B5;
    load.colour_key = opaque_black;
  } else {
    load.format = full_color && contains(path, ".png") ? FMT_UNKNOWN : FMT_R5G6B5;
  }
  return load;
}

// One level, A8R8G8B8, black as transparent: the source of the maps.
gfx_texture_load source_image_parameters(uint32_t colour_key) {
  gfx_texture_load load;
  load.format = FMT_A8R8G8B8;
  load.mip_levels = 1;
  load.pool = POOL_MANAGED;
  load.colour_key = colour_key;
  return load;
}

// Data paths are written with backslashes and any letter case; the file
// system resolves them before the image layer opens the file.
hresult create_from_file(gfx_device* device, const char* path, const gfx_texture_load* load, gfx_texture** out) {
  std::string native = fs_native_path(path);
  if (!load) return gfx_create_texture_from_file(device, native.c_str(), out);
  return gfx_create_texture_from_file_ex(device, native.c_str(), *load, nullptr, out);
}

void release(gfx_texture*& texture) {
  if (texture) texture->release();
  texture = nullptr;
}

// The entry of a path and load type hands its texture (null for a load that
// failed) to the slot and gains a holder; false when there is none.
bool take_from_cache(texture_cache& cache, const char* path, int32_t type, gfx_texture** slot) {
  for (int i = 0; i < texture_cache_capacity; ++i) {
    if (cache.types[i] == type && std::strcmp(cache.paths[i].data(), path) == 0) {
      *slot = cache.textures[i];
      // A remembered failure has no holders: nobody gets a texture to give
      // back.
      if (*slot) ++cache.counts[i];
      return true;
    }
  }
  return false;
}

// The first free entry takes the texture with one holder, or a failed
// load's null with none. A path that does not fit an entry could never be found again:
// such a texture stays outside the cache, as when the cache is full.
void enter_in_cache(texture_cache& cache, const char* path, int32_t type, gfx_texture* texture) {
  if (std::strlen(path) >= static_cast<size_t>(texture_path_size)) return;
  for (int i = 0; i < texture_cache_capacity; ++i) {
    if (cache.textures[i]) continue;
    cache.textures[i] = texture;
    cache.types[i] = type;
    std::strcpy(cache.paths[i].data(), path);
    cache.counts[i] = texture ? 1 : 0;
    return;
  }
}

}  // namespace

hresult d3d_application::load_texture_file(const char* path, const gfx_texture_load& load, image_info* info,
                                           gfx_texture** out) {
  hresult r = gfx_create_texture_from_file_ex(device, fs_native_path(path).c_str(), load, info, out);
  if (failed(r)) log_message("Failed to load %s", path);
  return r;
}

bool d3d_application::load_texture(const char* path, gfx_texture** slot, int32_t type, bool cached) {
  if (!slot) return false;
  *slot = nullptr;
  if (!path) return false;
  if (cached && take_from_cache(cache, path, type, slot)) return *slot != nullptr;
  if (!cached && type == 0) {
    create_from_file(device, path, nullptr, slot);
    if (!*slot) log_message("Failed to load %s", path);
    return *slot != nullptr;
  }
  if (failed(load_texture_file(path, load_parameters(path, type, full_color), nullptr, slot))) *slot = nullptr;
  if (*slot && (type == 2 || type == 3) && !contains(path, ".dds")) {
    locked_level level(*slot);
    if (level && level.format == FMT_A8R8G8B8) rewrite_texels(level, type);
  }
  if (cached) enter_in_cache(cache, path, type, *slot);
  return *slot != nullptr;
}

bool d3d_application::release_texture(gfx_texture** slot) {
  if (!slot || !*slot) return true;
  gfx_texture* texture = *slot;
  *slot = nullptr;
  for (int i = 0; i < texture_cache_capacity; ++i) {
    if (cache.textures[i] != texture) continue;
    if (--cache.counts[i] > 0) return false;
    texture->release();
    cache.textures[i] = nullptr;
    cache.types[i] = 0;
    cache.counts[i] = 0;
    cache.paths[i].fill(0);
    return true;
  }
  texture->release();
  return true;
}

void d3d_application::release_cached_textures() {
  for (gfx_texture*& texture : cache.textures) release(texture);
  cache = texture_cache{};
}

int32_t d3d_application::load_mesh_texture(const char* folder, const char* name, gfx_texture** slot, bool cached) {
  if (!slot) return 0;
  *slot = nullptr;
  if (!folder || !name) return 0;
  // Marks anywhere in the name; the later test wins.
  int32_t type = 0;
  if (std::strchr(name, '_')) type = 1;
  if (std::strchr(name, '=')) type = 2;
  if (std::strchr(name, '#')) type = 3;
  // The name comes from the model file: it may not climb out of the model's
  // folder.
  if (!utilities::is_data_name(name)) return 0;
  char path[utilities::path_size];
  int length = std::snprintf(path, sizeof path, "%s\\%s", folder, name);
  if (length < 0 || length >= static_cast<int>(sizeof path)) return 0;
  for (char* c = path; *c; ++c) *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  if (!utilities::file_exists_alt(path, ".jpg", ".dds")) return 0;
  load_texture(path, slot, type, cached);
  return type;
}

bool d3d_application::load_texture_uncached(const char* path, gfx_texture** slot) {
  if (!slot) return false;
  *slot = nullptr;
  if (!path) return false;
  gfx_texture_load load;
  load.format = contains(path, ".dds") || contains(path, ".png") ? FMT_UNKNOWN : FMT_R5G6B5;
  load.mip_levels = 1;
  load.pool = POOL_MANAGED;
  if (failed(load_texture_file(path, load, nullptr, slot))) *slot = nullptr;
  return *slot != nullptr;
}

bool d3d_application::load_normal_map(const char* path, gfx_texture** slot, bool cached, float strength,
                                      gfx_texture* source) {
  if (!slot) return false;
  *slot = nullptr;
  if (!path) return false;
  // Normal maps share the key of a plain texture of the same path.
  if (cached && take_from_cache(cache, path, 0, slot)) return *slot != nullptr;
  if (!device) return false;
  gfx_texture* image = source;
  if (!image && failed(load_texture_file(path, source_image_parameters(opaque_black), nullptr, &image))) return false;
  gfx_texture* map = derive_map(device, image, FMT_A8R8G8B8, [&](const locked_level& in, const locked_level& out) {
    auto height_at = [&](uint32_t x, uint32_t y) {
      const uint8_t* t = in.row(y) + 4 * x;
      return static_cast<float>(t[0] + t[1] + t[2]);
    };
    for (uint32_t y = 0; y < in.height; ++y) {
      uint32_t below = y + 1 < in.height ? y + 1 : 0;
      uint8_t* t = out.row(y);
      for (uint32_t x = 0; x < in.width; ++x, t += 4) {
        uint32_t right = x + 1 < in.width ? x + 1 : 0;
        float h = height_at(x, y);
        float dx = strength * (height_at(right, y) - h);
        float dy = strength * (height_at(x, below) - h);
        float z = 255.0f;
        float s = 255.0f / std::sqrt(dx * dx + dy * dy + z * z);
        auto byte = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f)); };
        t[0] = byte(z * s);
        t[1] = byte(dx * s + 128.0f);
        t[2] = byte(dy * s + 128.0f);
        t[3] = 255;
      }
    }
  });
  if (!source) image->release();
  if (!map) return false;
  *slot = map;
  if (cached) enter_in_cache(cache, path, 0, map);
  return true;
}

bool d3d_application::load_bump_map(const char* path, gfx_texture** slot, bool direct) {
  if (!slot) return false;
  *slot = nullptr;
  if (!path || !device) return false;
  gfx_texture* image = nullptr;
  if (failed(load_texture_file(path, source_image_parameters(opaque_black), nullptr, &image))) return false;
  gfx_texture* map = derive_map(device, image, FMT_V8U8, [&](const locked_level& in, const locked_level& out) {
    const uint32_t w = in.width, h = in.height;
    auto blue = [&](uint32_t x, uint32_t y) { return static_cast<int>(in.row(y)[4 * x]); };
    for (uint32_t y = 0; y < h; ++y) {
      uint8_t* t = out.row(y);
      for (uint32_t x = 0; x < w; ++x, t += 2) {
        int u, v;
        if (direct) {
          u = in.row(y)[4 * x] - 128;
          v = in.row(y)[4 * x + 2] - 128;
        } else {
          // Slopes of the blue byte as a height, wrapping at the edges.
          u = (blue((x + 1) % w, y) - blue((x + w - 1) % w, y)) / 2;
          v = (blue(x, (y + 1) % h) - blue(x, (y + h - 1) % h)) / 2;
        }
        t[0] = static_cast<uint8_t>(static_cast<int8_t>(u));
        t[1] = static_cast<uint8_t>(static_cast<int8_t>(v));
      }
    }
  });
  image->release();
  *slot = map;
  return map != nullptr;
}

bool d3d_application::load_texture_tiles(const char* path, gfx_texture** tiles, int32_t across, int32_t down) {
  // A grid without tiles, or with more tiles than the image has texels,
  // has nothing to cut.
  if (!path || !tiles || !device || across <= 0 || down <= 0) return false;
  gfx_texture* image = nullptr;
  gfx_texture_load load = source_image_parameters(0);
  if (failed(create_from_file(device, path, &load, &image)))
    return false;
  bool cut = false;
  {
    locked_level in(image);
    uint32_t tile_width = in ? in.width / static_cast<uint32_t>(across) : 0;
    uint32_t tile_height = in ? in.height / static_cast<uint32_t>(down) : 0;
    if (in && in.format == FMT_A8R8G8B8 && tile_width > 0 && tile_height > 0) {
      cut = true;
      int32_t n = 0;
      for (int32_t i = 0; i < across; ++i) {
        for (int32_t j = 0; j < down; ++j, ++n) {
          tiles[n] = nullptr;
          if (device->create_texture(tile_width, tile_height, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &tiles[n]) != S_OK) {
            tiles[n] = nullptr;
            continue;
          }
          locked_level out(tiles[n]);
          if (!out) continue;
          for (uint32_t y = 0; y < tile_height; ++y)
            std::memcpy(out.row(y), in.row(j * tile_height + y) + 4 * i * tile_width, 4 * tile_width);
        }
      }
    }
  }
  image->release();
  return cut;
}

bool d3d_application::load_texture_sized(const char* path, uint32_t width, uint32_t height, gfx_texture** slot) {
  if (!slot) return false;
  *slot = nullptr;
  if (!path) return false;
  gfx_texture_load load = source_image_parameters(0);
  load.width = width;
  load.height = height;
  if (failed(load_texture_file(path, load, nullptr, slot))) *slot = nullptr;
  if (!*slot) return false;
  locked_level level(*slot);
  if (level && level.format == FMT_A8R8G8B8) rewrite_texels(level, 3);
  return true;
}
