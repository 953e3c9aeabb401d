/*
 * Paints a made-up planet as a set of matching pictures and writes them as JPEGs. One height
 * field, shifted so that the sea lies below zero, decides the coasts for the colour, mask, relief
 * and night pictures, and earth_is_sea answers from the same field. Clouds come from a second
 * noise, and two small tiling pictures from a third seeding. The shared random generator is
 * reseeded before each stage, so the stages do not disturb one another and the same planet comes
 * out each run.
 */
#include "tools/datagen/earth_textures.h"

#include <algorithm>
#include <cmath>

#include "platform/random.h"
#include "tools/datagen/output_files.h"
#include "tools/datagen/procedural_noise.h"
#include "tools/datagen/texture_canvas.h"

namespace {

constexpr float pi = 3.14159265f;
constexpr unsigned earth_seed = 8101;
// Three tenths of the planet is land.
constexpr float sea_share = 0.7f;
constexpr int continent_octaves = 7;
// Within this height of the coast the land counts as coast (city belt).
constexpr float coast_band = 0.06f;

// Samples the middle of the row, from north at the top to south, so no row falls exactly on a
// pole.
float latitude_of_row(uint32_t y) {
  return 0.5f * pi - pi * (static_cast<float>(y) + 0.5f) / static_cast<float>(earth_height);
}
float longitude_of_column(uint32_t x) {
  return 2.0f * pi * (static_cast<float>(x) + 0.5f) / static_cast<float>(earth_width) - pi;
}

struct direction {
  float x, y, z;
};
// A unit vector with y towards the north pole, longitude 0 along x and 90 degrees east along z.
direction on_sphere(float longitude, float latitude) {
  return {std::cos(latitude) * std::cos(longitude), std::sin(latitude), std::cos(latitude) * std::sin(longitude)};
}

size_t at(uint32_t x, uint32_t y) { return static_cast<size_t>(y) * earth_width + x; }

struct texel_rgb {
  float r, g, b;
};
texel_rgb mixed(texel_rgb a, texel_rgb b, float t) { return {mix(a.r, b.r, t), mix(a.g, b.g, t), mix(a.b, b.b, t)}; }

texel_rgb land_colour(float height, float latitude) {
  // Radians: snow begins near 54 degrees of latitude and is complete near 72.
  const float cold = smooth_step(0.95f, 1.25f, std::fabs(latitude));
  const texel_rgb lowland = {0.20f, 0.38f, 0.14f}, dry = {0.55f, 0.48f, 0.30f}, high = {0.45f, 0.40f, 0.35f};
  // Deserts about the tropics, green elsewhere, grey-brown mountains.
  const float desert = std::exp(-std::pow((std::fabs(latitude) - 0.4f) / 0.15f, 2.0f));
  // The desert weight peaks at 0.4 radians, about 23 degrees, and drops to 1/e at 0.15 to either
  // side. Even at the peak 0.3 of the green remains.
  texel_rgb c = mixed(lowland, dry, 0.7f * desert);
  c = mixed(c, high, smooth_step(0.15f, 0.45f, height));
  // Snow is mixed in last so that it covers mountains and lowland alike.
  return mixed(c, texel_rgb{0.92f, 0.94f, 0.97f}, cold);
}

// `depth` is positive downwards, the negated height, and the colour stops darkening at 0.3.
texel_rgb sea_colour(float depth, float latitude) {
  const texel_rgb shallow = {0.10f, 0.32f, 0.45f}, deep = {0.02f, 0.08f, 0.22f};
  texel_rgb c = mixed(shallow, deep, smooth_step(0.0f, 0.3f, depth));
  // Sea ice near the poles.
  return mixed(c, texel_rgb{0.85f, 0.9f, 0.95f}, smooth_step(1.3f, 1.45f, std::fabs(latitude)));
}

image picture(uint32_t w, uint32_t h) { return make_argb_picture(w, h); }

}  // namespace

std::vector<float> make_earth_heights() {
  random_seed(earth_seed);
  const space_noise shape = make_space_noise();
  std::vector<float> field(static_cast<size_t>(earth_width) * earth_height);
  for (uint32_t y = 0; y < earth_height; ++y) {
    const float lat = latitude_of_row(y);
    for (uint32_t x = 0; x < earth_width; ++x) {
      // Sampled on the sphere: the picture wraps at the date line and does
      // not pinch at the poles.
      const direction d = on_sphere(longitude_of_column(x), lat);
      field[at(x, y)] = space_fractal_at(shape, 1.6f * d.x + 11.0f, 1.6f * d.y + 5.0f, 1.6f * d.z + 3.0f,
                                         continent_octaves, 0.55f);
    }
  }
  // nth_element reorders what it works on, so it gets a copy and the field keeps its map order.
  std::vector<float> sorted = field;
  const auto k = static_cast<ptrdiff_t>(static_cast<float>(sorted.size()) * sea_share);
  std::nth_element(sorted.begin(), sorted.begin() + k, sorted.end());
  // The value with seven tenths of the texels at or below it. With ten distinct heights k is 7, so
  // seven end up negative and three are land; a texel exactly at the level becomes 0 and counts as
  // land. The share is one of texels, so a polar row weighs as much as an equatorial one.
  const float sea_level = sorted[static_cast<size_t>(k)];
  for (float& v : field) v -= sea_level;
  return field;
}

// Takes degrees, and `heights` as make_earth_heights returns it. Positions outside the map are
// clamped to its edge, not wrapped, and the upper limit just under 1 keeps 180 east or 90 south
// from indexing one past the last column or row. East 0, north 0 gives u = v = 0.5, the middle of
// the map.
bool earth_is_sea(const std::vector<float>& heights, float east, float north) {
  const float u = std::clamp((east + 180.0f) / 360.0f, 0.0f, 0.999999f);
  const float v = std::clamp((90.0f - north) / 180.0f, 0.0f, 0.999999f);
  const auto x = static_cast<uint32_t>(u * static_cast<float>(earth_width));
  const auto y = static_cast<uint32_t>(v * static_cast<float>(earth_height));
  return heights[at(x, y)] < 0.0f;
}

earth_pictures make_earth_pictures() {
  const std::vector<float> heights = make_earth_heights();
  // A seed of its own keeps the clouds from following the continents.
  random_seed(earth_seed + 1);
  const space_noise weather = make_space_noise();
  earth_pictures p;
  p.text = picture(earth_width, earth_height);
  p.mask = picture(earth_width, earth_height);
  p.dtm = picture(earth_width, earth_height);
  p.night = picture(earth_width, earth_height);
  p.lights = picture(earth_width, earth_height);
  p.clouds = picture(earth_width, earth_height);
  // On failure the caller gets the set as it stands, with ripples and smoke still empty.
  if (p.text.empty() || p.mask.empty() || p.dtm.empty() || p.night.empty() || p.lights.empty() || p.clouds.empty())
    return p;
  for (uint32_t y = 0; y < earth_height; ++y) {
    const float lat = latitude_of_row(y);
    for (uint32_t x = 0; x < earth_width; ++x) {
      const float e = heights[at(x, y)];
      const bool sea = e < 0.0f;
      // East wraps round the date line, but the last row has no southern neighbour and uses
      // itself, which makes that slope 0. Ground rising to the east and south faces the light:
      // heights of 0.10 here, 0.12 east and 0.11 south give 1 + 3 * 0.03 = 1.09.
      const float east = heights[at((x + 1) % earth_width, y)];
      const float south = heights[at(x, std::min(y + 1, earth_height - 1))];
      texel_rgb c;
      if (sea) {
        c = sea_colour(-e, lat);
      } else {
        c = land_colour(e, lat);
        // Relief lit from the north-west.
        const float light = std::clamp(1.0f + 3.0f * (east - e + south - e), 0.8f, 1.15f);
        c = {c.r * light, c.g * light, c.b * light};
      }
      put_texel(p.text, x, y, argb_of(c.r, c.g, c.b));
      put_texel(p.mask, x, y, sea ? 0xFFFFFFFFu : 0xFF000000u);
      // Land reaches full white at a height of 0.5, and the sea is flat black.
      const float relief = sea ? 0.0f : std::clamp(e * 2.0f, 0.0f, 1.0f);
      put_texel(p.dtm, x, y, argb_of(relief, relief, relief));
      // The night side: dark land, towns glowing along the coasts; the
      // globe multiplies this by the lights picture repeated 256 times
      // across, which breaks the glow into dots.
      const bool coast = !sea && e < coast_band && std::fabs(lat) < 1.1f;
      const float night = sea ? 0.0f : (coast ? 0.9f : 0.12f);
      put_texel(p.night, x, y, argb_of(night, 0.85f * night, 0.55f * night));
      // About 8 texels in 100 are lit, at half brightness or more. The second number is drawn only
      // for those, so the pattern depends on visiting the texels in this order.
      const float dot = random_unit() < 0.08f ? 0.5f + 0.5f * random_unit() : 0.0f;
      put_texel(p.lights, x, y, argb_of(dot, dot, dot));
      const direction d = on_sphere(longitude_of_column(x), lat);
      const float cloud = smooth_step(0.05f, 0.45f, space_fractal_at(weather, 3.0f * d.x, 3.0f * d.y, 3.0f * d.z, 6, 0.55f));
      put_texel(p.clouds, x, y, argb_of(cloud, cloud, cloud));
    }
  }

  random_seed(earth_seed + 2);
  const tiling_fractal ripples = make_tiling_fractal(8, 3, 0.5f);
  const tiling_fractal smoke = make_tiling_fractal(4, 5, 0.55f);
  p.ripples = picture(earth_detail_size, earth_detail_size);
  p.smoke = picture(earth_detail_size, earth_detail_size);
  if (p.ripples.empty() || p.smoke.empty()) return p;
  for (uint32_t y = 0; y < earth_detail_size; ++y) {
    for (uint32_t x = 0; x < earth_detail_size; ++x) {
      // No half-texel offset here: u stops one step short of 1, where the tile meets its own first
      // column.
      const float u = static_cast<float>(x) / static_cast<float>(earth_detail_size);
      const float v = static_cast<float>(y) / static_cast<float>(earth_detail_size);
      const float r = 0.5f + 0.35f * tiling_fractal_at(ripples, u, v);
      put_texel(p.ripples, x, y, argb_of(r, r, r));
      // Noise below -0.1 leaves clear gaps, and 0.5 or more is solid white.
      const float s = smooth_step(-0.1f, 0.5f, tiling_fractal_at(smoke, u, v));
      put_texel(p.smoke, x, y, argb_of(s, s, s));
    }
  }
  return p;
}

bool write_earth_textures(const std::string& run) {
  const std::string folder = run + "/graphics";
  const earth_pictures p = make_earth_pictures();
  // The table points into `p`, which must stay alive until the loop ends.
  const struct {
    const image* img;
    const char* file;
    int quality;
  } files[] = {{&p.text, "/earth_text.jpg", 90},     {&p.mask, "/earth_mask.jpg", 95},
               {&p.dtm, "/earth_dtm.jpg", 95},       {&p.night, "/earth_night.jpg", 90},
               {&p.lights, "/earth_lights.jpg", 95}, {&p.clouds, "/earth_clouds.jpg", 90},
               {&p.ripples, "/earth_ripples.jpg", 90}, {&p.smoke, "/earth_smoke.jpg", 90}};
  // Stops at the first picture that fails; those already written stay on disk.
  for (const auto& f : files)
    if (!write_picture(folder + f.file, *f.img, image_file_format::jpg, f.quality)) return false;
  return true;
}
