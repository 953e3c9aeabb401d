// The land's volume textures: one slice a texture rule, one volume a
// resolution (full, 1/2, 1/4, 1/8, 1/16), the close-up dense volume, and the
// normal volumes made from the full-size land and the dense volume.
#include "terrain/terrain_textures.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/globals.h"
#include "app/utilities.h"
#include "platform/gfx/gfx_device.h"
#include "platform/image/image.h"
#include "terrain/terrain.h"

namespace {

// Opaque black in a rule texture becomes transparent.
constexpr uint32_t rule_colour_key = 0xFF000000u;
constexpr uint32_t opaque_white = 0xFFFFFFFFu;
// Indices into the terrain's textures array: entries 0 to 4 are the land volumes, each with half
// the edge of the one before, and entries 5 to 7 follow them. make_normal_volume's bounds of 8
// match this layout.
constexpr int land_levels = 5;
constexpr int dense_entry = 5;
constexpr int land_normal_entry = 6;
constexpr int dense_normal_entry = 7;

// The sum of the three colour channels, 0 to 765, used as a height; alpha is left out, so keyed
// and opaque black texels both count as 0.
uint32_t brightness(uint32_t argb) { return (argb & 0xFF) + (argb >> 8 & 0xFF) + (argb >> 16 & 0xFF); }

// The clamp comes before the cast because converting a float outside the byte's range is
// undefined. The fraction is cut off, not rounded.
uint8_t channel(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f)); }

// A rule texture scaled to size x size with its whole mip chain; false with
// the log line when it cannot be found or read.
bool load_rule_image(const char* name, uint32_t size, image& out) {
  char path[utilities::path_size];
  if (!name[0] || !utilities::find_resource_file(path, name)) {
    g_app.log_message("Failed to load %s\\%s", g_world.scenery_name, name);
    return false;
  }
  image_load_options options;
  options.width = options.height = size;
  // The default asks for the chain down to 1 x 1; load_land_textures takes its smaller volumes
  // from these levels instead of scaling the image again.
  options.mip_levels = D3DX_DEFAULT;
  options.format = FMT_A8R8G8B8;
  options.colour_key = rule_colour_key;
  if (image_load_file_ex(path, options, out) != S_OK) {
    g_app.log_message("Failed to load %s", path);
    return false;
  }
  return true;
}

// Level `level` of every loaded rule image into the slices of a locked
// volume of edge c; opaque white where a rule has no texture.
void fill_slices(const gfx_locked_box& box, const image* images, const bool* loaded, int32_t count, uint32_t level,
                 uint32_t c) {
  for (int32_t s = 0; s < count; ++s) {
    auto* slice = static_cast<uint8_t*>(box.bits) + static_cast<size_t>(s) * static_cast<size_t>(box.slice_pitch);
    const image& img = images[s];
    const uint8_t* src = loaded[s] ? img.data(0, level) : nullptr;
    // A level of another size would make the row copy read past its end or shear the picture, so
    // such a slice turns white as a missing one does.
    const bool fits = src && img.levels[level].width == c && img.levels[level].height == c;
    for (uint32_t y = 0; y < c; ++y) {
      // Rows are found by the box's pitch, which may be wider than the c x 4 bytes of texels
      // copied.
      auto* row = reinterpret_cast<uint32_t*>(slice + static_cast<size_t>(y) * static_cast<size_t>(box.row_pitch));
      if (fits)
        std::memcpy(row, src + static_cast<size_t>(y) * img.levels[level].row_pitch, c * 4u);
      else
        std::fill(row, row + c, opaque_white);
    }
  }
}

bool create_volume(gfx_volume_texture** slot, uint32_t edge, int32_t depth) {
  // A volume already in the slot is kept whatever its edge or depth, so a new size takes effect
  // after release_textures has emptied the slot.
  if (*slot) return true;
  const hresult hr = g_app.device->create_volume_texture(edge, edge, static_cast<uint32_t>(depth), 1, 0, FMT_A8R8G8B8,
                                                         POOL_MANAGED, slot);
  if (g_app.check_hr(hr, "terrain", __LINE__) && *slot) return true;
  *slot = nullptr;
  return false;
}

}  // namespace

bool g_terrain_volumes_every_slice = false;

int32_t terrain::slices_in_use() const {
  if (g_terrain_volumes_every_slice) return max_texture_rules;
  int32_t used = std::clamp(texture_count, 0, max_texture_rules);
  if (texture_map && cols > 0 && rows > 0) {
    const uint8_t* m = texture_map.get();
    // The map may name a slice beyond texture_count, so its highest value counts too. With 5 rules
    // and a highest value of 7, used becomes 8 and the result is 9 slices.
    const uint8_t highest = *std::max_element(m, m + static_cast<size_t>(cols) * static_cast<size_t>(rows));
    used = std::max(used, static_cast<int32_t>(highest) + 1);
  }
  // One unused slice after the used ones: a vertex outside the grid has
  // slice coordinate 0, which a wrapping sampler blends half with the last
  // slice, and that must stay the unused slice it is in a 16-deep volume.
  // A map value past the 16 slices wraps or clamps by the full depth.
  return used + 1 >= max_texture_rules ? max_texture_rules : used + 1;
}

// Turns brightness differences into a normal map by taking each texel's step to its right and
// lower neighbours. A flat area gives a = b = 0 and f = 1, so red and green are 128 and blue is
// 255. With scale 1 and a right neighbour brighter by 100, f is about 0.931, which gives green 221
// and blue 237.
void make_normal_slice(const uint32_t* src, uint32_t* dst, uint32_t width, uint32_t height, int32_t src_pitch,
                       int32_t dst_pitch, float scale) {
  auto at = [src, src_pitch](uint32_t x, uint32_t y) {
    // Both pitches are in bytes, so the row is reached through a byte pointer before it is indexed
    // as texels.
    return brightness(reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(src) +
                                                        static_cast<ptrdiff_t>(y) * src_pitch)[x]);
  };
  for (uint32_t y = 0; y < height; ++y) {
    auto* out = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(dst) + static_cast<ptrdiff_t>(y) * dst_pitch);
    for (uint32_t x = 0; x < width; ++x) {
      // The sums become floats before they are subtracted; as unsigned values, a darker neighbour
      // would wrap to a huge difference.
      const auto h = static_cast<float>(at(x, y));
      // The last column takes column 0 as its neighbour, and the last row takes row 0, so that the
      // normals have no seam where the texture repeats.
      const auto right = static_cast<float>(at(x + 1 < width ? x + 1 : 0, y));
      const auto down = static_cast<float>(at(x, y + 1 < height ? y + 1 : 0));
      const float a = scale * (down - h), b = scale * (right - h);
      const float f = 255.0f / std::sqrt(a * a + b * b + 255.0f * 255.0f);
      const uint32_t blue = channel(255.0f * f), green = channel(b * f + 128.0f), red = channel(a * f + 128.0f);
      out[x] = 0xFF000000u | red << 16 | green << 8 | blue;
    }
  }
}

// Loads each rule's image once, then fills volume after volume from the image's mip levels. A
// missing image leaves a white slice and does not fail the load; false means no device or a volume
// that could not be made.
bool terrain::load_land_textures() {
  if (!g_app.device) return false;
  const auto size = static_cast<uint32_t>(std::min(max_texture_width, land_texture_limit));
  // Bounded by the image arrays on the stack and by the volume's depth, since fill_slices writes
  // one slice for each count without checking the depth itself.
  const int32_t count = std::clamp(texture_count, 0, std::min(max_texture_rules, texture_slices));
  image images[max_texture_rules];
  bool loaded[max_texture_rules] = {};
  for (int32_t k = 0; k < count; ++k)
    loaded[k] = load_rule_image(texture_names[static_cast<size_t>(k)].data(), size, images[k]);
  for (int level = 0; level < land_levels; ++level) {
    // An edge of 512 gives 512, 256, 128, 64 and 32. An edge below 16 reaches 0 before the fifth
    // level, and the loop ends there with the remaining slots untouched.
    const uint32_t c = size >> level;
    if (c == 0) break;
    if (!create_volume(&textures[static_cast<size_t>(level)], c, texture_slices)) return false;
    gfx_volume_texture* v = textures[static_cast<size_t>(level)];
    gfx_locked_box box;
    if (!g_app.check_hr(v->lock_box(0, &box, nullptr, 0), "terrain", __LINE__)) continue;
    fill_slices(box, images, loaded, count, static_cast<uint32_t>(level), c);
    v->unlock_box(0);
  }
  // This has to follow the loop, since the normals are computed from the texels just written into
  // entry 0.
  if (!textures[land_normal_entry] && textures[0]) make_normal_volume(land_normal_entry, 0, land_normal_scale);
  return true;
}

bool terrain::load_dense_textures() {
  if (!g_app.device) return false;
  const auto size = static_cast<uint32_t>(std::min(max_texture_width, dense_texture_limit));
  const int32_t count = std::clamp(texture_count, 0, std::min(max_texture_rules, texture_slices));
  image images[max_texture_rules];
  bool loaded[max_texture_rules] = {};
  for (int32_t k = 0; k < count; ++k) {
    const char* rule = texture_names[static_cast<size_t>(k)].data();
    char name[utilities::path_size];
    std::snprintf(name, sizeof name, "dense_%s", rule);
    char path[utilities::path_size];
    const char* found = nullptr;
    // A rule with an empty name skips the search for its own file and goes straight to the shared
    // dense.jpg.
    if (rule[0] && utilities::find_resource_file(path, name)) {
      found = path;
    } else {
      g_app.log_message("Failed to load %s\\%s", g_world.scenery_name, name);
      // The search reuses path, so found points at whichever file was located last and stays null
      // when neither exists.
      if (utilities::find_resource_file(path, "dense.jpg"))
        found = path;
      else
        g_app.log_message("Failed to load %s\\%s", g_world.scenery_name, "dense.jpg");
    }
    // The slot keeps loaded false, and fill_slices then paints that slice white.
    if (!found) continue;
    image_load_options options;
    options.width = options.height = size;
    options.format = FMT_A8R8G8B8;
    options.colour_key = rule_colour_key;
    loaded[k] = image_load_file_ex(found, options, images[k]) == S_OK;
    if (!loaded[k]) g_app.log_message("Failed to load %s", found);
  }
  if (!create_volume(&textures[dense_entry], size, texture_slices)) return false;
  gfx_locked_box box;
  if (g_app.check_hr(textures[dense_entry]->lock_box(0, &box, nullptr, 0), "terrain", __LINE__)) {
    // The dense volume has a single size, so level 0 of each image is enough.
    fill_slices(box, images, loaded, count, 0, size);
    textures[dense_entry]->unlock_box(0);
  }
  if (!textures[dense_normal_entry] && textures[dense_entry])
    make_normal_volume(dense_normal_entry, dense_entry, dense_normal_scale);
  return true;
}

// Builds the normals of one entry from the texels of another, slice by slice. The source must
// already be filled; an empty source slot ends the call without creating anything.
void terrain::make_normal_volume(int destination, int source, float scale) {
  if (destination < 0 || destination >= 8 || source < 0 || source >= 8 || !g_app.device) return;
  gfx_volume_texture* s = textures[static_cast<size_t>(source)];
  if (!s) return;
  gfx_volume_desc desc;
  if (s->get_level_desc(0, &desc) != S_OK) return;
  // The destination takes the source's edge, so make_normal_slice can walk both with the same
  // width and height.
  if (!create_volume(&textures[static_cast<size_t>(destination)], desc.width, texture_slices)) return;
  gfx_volume_texture* d = textures[static_cast<size_t>(destination)];
  gfx_locked_box from, to;
  if (!g_app.check_hr(s->lock_box(0, &from, nullptr, 0), "terrain", __LINE__)) return;
  if (!g_app.check_hr(d->lock_box(0, &to, nullptr, 0), "terrain", __LINE__)) {
    // The source is already locked here and must be unlocked before leaving, or it would stay
    // locked for later use.
    s->unlock_box(0);
    return;
  }
  // The source's own depth is a limit as well, because a volume kept from an earlier load may have
  // fewer slices than texture_slices.
  const int32_t count = std::clamp(texture_count, 0, std::min<int32_t>(texture_slices, static_cast<int32_t>(desc.depth)));
  for (int32_t k = 0; k < count; ++k) {
    const auto* src = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(from.bits) +
                                                        static_cast<size_t>(k) * static_cast<size_t>(from.slice_pitch));
    auto* dst = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(to.bits) +
                                            static_cast<size_t>(k) * static_cast<size_t>(to.slice_pitch));
    make_normal_slice(src, dst, desc.width, desc.height, from.row_pitch, to.row_pitch, scale);
  }
  d->unlock_box(0);
  s->unlock_box(0);
}

void terrain::release_textures() {
  for (gfx_volume_texture*& t : textures) {
    if (t) t->release();
    // The null marks the slot as empty for create_volume and for the checks before the normal
    // volumes, so the next load builds everything anew.
    t = nullptr;
  }
}
