// The land, radar, sky and globe pictures, and the writing of every global
// texture into the data tree.
#include "tools/datagen/global_textures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/fs/fs.h"
#include "platform/math/math.h"
#include "platform/random.h"
#include "tools/datagen/output_files.h"
#include "tools/datagen/procedural_noise.h"
#include "tools/datagen/texture_canvas.h"

namespace {

struct colour {
  float r, g, b;
};

colour blend(const colour& a, const colour& b, float t) {
  return {mix(a.r, b.r, t), mix(a.g, b.g, t), mix(a.b, b.b, t)};
}

uint32_t argb_of(const colour& c, float alpha = 1.0f) { return ::argb_of(c.r, c.g, c.b, alpha); }

// ---- Radar clutter ----------------------------------------------------------

// Heavy-tailed speckle: most texels dark, a few bright, as echoes from
// wave faces or raindrops come and go; spread over two texels so a single
// texel does not flicker in the sweep.
std::vector<float> speckle(int n, float power) {
  std::vector<float> s(static_cast<size_t>(n) * n);
  for (float& v : s) v = std::pow(random_unit(), power);
  std::vector<float> soft(s.size());
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      auto at = [&](int dx, int dy) { return s[static_cast<size_t>(((y + dy + n) % n) * n + (x + dx + n) % n)]; };
      soft[static_cast<size_t>(y * n + x)] = 0.4f * at(0, 0) + 0.15f * (at(1, 0) + at(-1, 0) + at(0, 1) + at(0, -1));
    }
  return soft;
}

// ---- Sky ----------------------------------------------------------------

// Each cube face (+X, -X, +Y, -Y, +Z, -Z) as the sampler maps a lookup
// direction to it: the axis it faces, then the directions in which its
// texel columns and its texel rows advance.
constexpr float cube_faces[6][3][3] = {
    {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, -1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
    {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, -1, 0}},
};

// The unit direction through the middle of texel (x, y) of a face.
void cube_direction(uint32_t face, uint32_t x, uint32_t y, uint32_t size, float d[3]) {
  const float s = 2.0f * (static_cast<float>(x) + 0.5f) / static_cast<float>(size) - 1.0f;
  const float t = 2.0f * (static_cast<float>(y) + 0.5f) / static_cast<float>(size) - 1.0f;
  const auto& f = cube_faces[face % 6];
  for (int i = 0; i < 3; ++i) d[i] = f[0][i] + s * f[1][i] + t * f[2][i];
  const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  for (int i = 0; i < 3; ++i) d[i] /= length;
}

colour day_sky(const space_noise& clouds, const float d[3]) {
  const colour zenith{0.22f, 0.43f, 0.78f}, horizon{0.74f, 0.82f, 0.90f};
  const colour haze{0.55f, 0.62f, 0.68f}, sea{0.10f, 0.19f, 0.26f};
  const float up = d[1];
  if (up < 0.0f) {
    // Below the horizon a reflecting surface sees the sea, hazy near the
    // horizon.
    const colour below = blend(haze, sea, std::pow(std::min(-up * 4.0f, 1.0f), 0.6f));
    return blend(horizon, below, smooth_step(0.0f, 0.03f, -up));
  }
  colour sky = blend(horizon, zenith, std::pow(up, 0.45f));
  // Fair-weather clouds on a flat layer overhead: the projection makes them
  // shrink and thin towards the horizon.
  if (up > 0.02f) {
    const float px = 1.4f * d[0] / up, pz = 1.4f * d[2] / up;
    const float n = space_fractal_at(clouds, px, 0.37f, pz, 5, 0.5f);
    const float cover = smooth_step(0.08f, 0.38f, n) * smooth_step(0.02f, 0.25f, up);
    const float shade = 0.78f + 0.22f * smooth_step(0.1f, 0.5f, n);
    sky = blend(sky, colour{shade, shade, 0.98f * shade + 0.02f}, 0.9f * cover);
  }
  return sky;
}

colour night_sky(const float d[3]) {
  const colour zenith{0.008f, 0.012f, 0.035f}, horizon{0.045f, 0.055f, 0.085f}, sea{0.008f, 0.012f, 0.018f};
  const float up = d[1];
  if (up < 0.0f) return blend(horizon, sea, smooth_step(0.0f, 0.08f, -up));
  colour sky = blend(horizon, zenith, std::pow(up, 0.5f));
  // Stars: rare texels, most faint, a few bright; dimmed by the haze near
  // the horizon.
  const float draw = random_unit();
  if (draw < 0.006f) {
    const float bright = std::pow(random_unit(), 3.0f) * smooth_step(0.03f, 0.3f, up);
    const float tint = random_unit();
    sky = blend(sky, colour{0.85f + 0.15f * tint, 0.9f, 1.05f - 0.15f * tint}, 0.35f + 0.65f * bright);
  }
  return sky;
}

// ---- World map ------------------------------------------------------------

struct globe_noise {
  space_noise land;
  space_noise warp;
  space_noise climate;
};

// Continent field at a point of the unit sphere: positive on land.
float continent_field(const globe_noise& g, float x, float y, float z) {
  // Warping the lookup point bends coastlines into bays and peninsulas.
  const float wx = space_fractal_at(g.warp, 2.0f * x, 2.0f * y, 2.0f * z, 3, 0.5f);
  const float wy = space_fractal_at(g.warp, 2.0f * x + 31.0f, 2.0f * y, 2.0f * z, 3, 0.5f);
  const float wz = space_fractal_at(g.warp, 2.0f * x, 2.0f * y + 57.0f, 2.0f * z, 3, 0.5f);
  return space_fractal_at(g.land, 1.5f * x + 0.5f * wx, 1.5f * y + 0.5f * wy, 1.5f * z + 0.5f * wz, 7, 0.52f);
}

colour land_colour(float latitude, float height, float moisture) {
  const float polar = std::fabs(latitude) / (0.5f * math_pi);  // 0 at the equator, 1 at the poles
  // Deserts in the dry belts around 25 degrees, forest where it rains.
  const float dry_belt = std::exp(-((polar - 0.28f) / 0.12f) * ((polar - 0.28f) / 0.12f));
  const float wetness = std::clamp(0.55f + 1.6f * moisture - 0.7f * dry_belt, 0.0f, 1.0f);
  const colour desert{0.78f, 0.68f, 0.47f}, grass{0.42f, 0.55f, 0.28f}, forest{0.16f, 0.36f, 0.15f};
  const colour boreal{0.22f, 0.34f, 0.22f}, tundra{0.52f, 0.52f, 0.44f}, rock{0.47f, 0.42f, 0.36f};
  const colour ice{0.93f, 0.95f, 0.97f};
  colour c = wetness < 0.5f ? blend(desert, grass, wetness * 2.0f) : blend(grass, forest, (wetness - 0.5f) * 2.0f);
  c = blend(c, boreal, smooth_step(0.5f, 0.62f, polar));
  c = blend(c, tundra, smooth_step(0.68f, 0.76f, polar));
  c = blend(c, rock, smooth_step(0.12f, 0.24f, height));
  // Snow on high ground, lower towards the poles, and the polar ice caps.
  const float snow_line = 0.4f - 0.3f * polar;
  c = blend(c, ice, smooth_step(snow_line, snow_line + 0.05f, height));
  return blend(c, ice, smooth_step(0.78f, 0.84f, polar));
}

colour sea_colour(float latitude, float depth) {
  const colour deep{0.04f, 0.12f, 0.32f}, shelf{0.12f, 0.36f, 0.52f}, ice{0.86f, 0.90f, 0.94f};
  const colour c = blend(shelf, deep, smooth_step(0.0f, 0.12f, depth));
  return blend(c, ice, smooth_step(0.86f, 0.9f, std::fabs(latitude) / (0.5f * math_pi)));
}

}  // namespace

image make_dense_detail() {
  random_seed(2203);
  // Grey around the middle: the land multiplies its colour by twice this,
  // so the mean keeps the colour and the variation roughens it. Coarse
  // patches, fine grain and a few pebbles.
  const tiling_fractal patches = make_tiling_fractal(4, 3, 0.5f);
  const tiling_fractal grain = make_tiling_fractal(32, 3, 0.6f);
  const tiling_fractal pebbles = make_tiling_fractal(16, 1, 0.5f);
  image img = make_argb_picture(dense_size, dense_size);
  if (img.empty()) return img;
  for (uint32_t y = 0; y < dense_size; ++y) {
    for (uint32_t x = 0; x < dense_size; ++x) {
      const float u = static_cast<float>(x) / dense_size, v = static_cast<float>(y) / dense_size;
      const float stones = smooth_step(0.35f, 0.6f, tiling_fractal_at(pebbles, u, v));
      const float g =
          0.5f + 0.10f * tiling_fractal_at(patches, u, v) + 0.12f * tiling_fractal_at(grain, u, v) - 0.08f * stones;
      // A faint drift between warmer and cooler patches.
      const float warm = 0.02f * tiling_fractal_at(patches, v, u);
      put_texel(img, x, y, argb_of(g + warm, g + 0.5f * warm, g - warm));
    }
  }
  return img;
}

image make_sea_clutter() {
  random_seed(3301);
  const int n = static_cast<int>(clutter_size);
  // Returns from wave faces come in patches along the swell; each channel is
  // its own speckle, so the jitter the radar takes from red and green moves
  // each echo by its own amount along each axis.
  const std::vector<float> red = speckle(n, 5.0f), green = speckle(n, 5.0f), blue = speckle(n, 5.0f);
  const tiling_fractal swell = make_tiling_fractal(4, 4, 0.55f);
  image img = make_argb_picture(clutter_size, clutter_size);
  if (img.empty()) return img;
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const size_t i = static_cast<size_t>(y * n + x);
      const float patch =
          0.35f + 0.65f * smooth_step(-0.3f, 0.5f,
                                      tiling_fractal_at(swell, static_cast<float>(x) / n, static_cast<float>(y) / n));
      put_texel(img, static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                argb_of(1.6f * patch * red[i], 1.6f * patch * green[i], 1.6f * patch * blue[i]));
    }
  }
  return img;
}

image make_rain_clutter() {
  random_seed(3307);
  const int n = static_cast<int>(clutter_size);
  // Rain shows as soft-edged cells of fine, even grain, with clear gaps.
  const tiling_fractal cells = make_tiling_fractal(3, 4, 0.5f);
  const tiling_fractal grain = make_tiling_fractal(64, 2, 0.5f);
  const std::vector<float> red = speckle(n, 2.0f), green = speckle(n, 2.0f);
  image img = make_argb_picture(clutter_size, clutter_size);
  if (img.empty()) return img;
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const float u = static_cast<float>(x) / n, v = static_cast<float>(y) / n;
      const size_t i = static_cast<size_t>(y * n + x);
      const float cell = smooth_step(0.0f, 0.45f, tiling_fractal_at(cells, u, v));
      const float fine = 0.55f + 0.45f * tiling_fractal_at(grain, u, v);
      const float base = 0.7f * cell * fine;
      put_texel(img, static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                argb_of(base * (0.6f + 0.8f * red[i]), base * (0.6f + 0.8f * green[i]), base));
    }
  }
  return img;
}

image make_sun() {
  image img;
  if (image_create(img, image_resource_type::texture, FMT_A8R8G8B8, sun_size, sun_size, 1, 0) != S_OK) return img;
  const float centre = 0.5f * static_cast<float>(sun_size);
  for (uint32_t y = 0; y < sun_size; ++y) {
    for (uint32_t x = 0; x < sun_size; ++x) {
      // r: 1 at the middle of each edge.
      const float r = std::hypot(static_cast<float>(x) + 0.5f - centre, static_cast<float>(y) + 0.5f - centre) / centre;
      const float disc = smooth_step(0.26f, 0.22f, r);
      const float glow = 0.55f * std::exp(-r * r / 0.02f) + 0.3f * std::exp(-r * 5.0f);
      // Nothing left at the edge of the square, so its outline never shows.
      const float alpha = std::clamp(disc + glow, 0.0f, 1.0f) * smooth_step(1.0f, 0.75f, r);
      const colour c = blend(colour{1.0f, 0.86f, 0.62f}, colour{1.0f, 1.0f, 0.96f}, std::max(disc, 1.0f - r * 2.0f));
      put_texel(img, x, y, argb_of(c, alpha));
    }
  }
  image_generate_mips(img, D3DX_DEFAULT);
  return img;
}

image make_sky_cube(bool night) {
  random_seed(night ? 5521 : 5519);
  const space_noise clouds = make_space_noise();
  image img;
  if (image_create(img, image_resource_type::cube_texture, FMT_A8R8G8B8, sky_face_size, sky_face_size, 1, 0) != S_OK)
    return img;
  for (uint32_t face = 0; face < 6; ++face) {
    for (uint32_t y = 0; y < sky_face_size; ++y) {
      for (uint32_t x = 0; x < sky_face_size; ++x) {
        float d[3];
        cube_direction(face, x, y, sky_face_size, d);
        put_texel(img, face, x, y, argb_of(night ? night_sky(d) : day_sky(clouds, d)));
      }
    }
  }
  image_generate_mips(img, D3DX_DEFAULT);
  return img;
}

image make_world_map() {
  random_seed(6151);
  globe_noise g{make_space_noise(), make_space_noise(), make_space_noise()};
  const uint32_t w = world_map_width, h = world_map_height;
  std::vector<float> field(static_cast<size_t>(w) * h);
  for (uint32_t y = 0; y < h; ++y) {
    const float latitude = 0.5f * math_pi - math_pi * (static_cast<float>(y) + 0.5f) / static_cast<float>(h);
    for (uint32_t x = 0; x < w; ++x) {
      const float longitude = 2.0f * math_pi * (static_cast<float>(x) + 0.5f) / static_cast<float>(w) - math_pi;
      // Sampling on the sphere: the map wraps at the date line and nothing
      // pinches at the poles.
      field[static_cast<size_t>(y) * w + x] = continent_field(
          g, std::cos(latitude) * std::cos(longitude), std::sin(latitude), std::cos(latitude) * std::sin(longitude));
    }
  }
  // Sea level where three tenths of the picture are land.
  std::vector<float> sorted = field;
  const size_t sea_share = sorted.size() * 7 / 10;
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<ptrdiff_t>(sea_share), sorted.end());
  const float sea_level = sorted[sea_share];

  image img = make_argb_picture(w, h);
  if (img.empty()) return img;
  for (uint32_t y = 0; y < h; ++y) {
    const float latitude = 0.5f * math_pi - math_pi * (static_cast<float>(y) + 0.5f) / static_cast<float>(h);
    for (uint32_t x = 0; x < w; ++x) {
      const float longitude = 2.0f * math_pi * (static_cast<float>(x) + 0.5f) / static_cast<float>(w) - math_pi;
      const float e = field[static_cast<size_t>(y) * w + x] - sea_level;
      colour c;
      if (e < 0.0f) {
        c = sea_colour(latitude, -e);
      } else {
        const float moisture =
            space_fractal_at(g.climate, 2.5f * std::cos(latitude) * std::cos(longitude), 2.5f * std::sin(latitude),
                             2.5f * std::cos(latitude) * std::sin(longitude), 4, 0.5f);
        c = land_colour(latitude, e, moisture);
        // Relief lit from the north-west: the slope along the row and the
        // column, wrapping east to west.
        const float east = field[static_cast<size_t>(y) * w + (x + 1) % w];
        const float south = field[static_cast<size_t>(std::min(y + 1, h - 1)) * w + x];
        const float here = field[static_cast<size_t>(y) * w + x];
        const float light = std::clamp(1.0f + 3.0f * (east - here + south - here), 0.8f, 1.15f);
        c = {c.r * light, c.g * light, c.b * light};
      }
      put_texel(img, x, y, argb_of(c));
    }
  }
  return img;
}

bool write_global_textures(const std::string& run) {
  const std::string folder = run + "/graphics";
  if (!fs_create_directories(folder)) {
    std::fprintf(stderr, "cannot create %s\n", folder.c_str());
    return false;
  }
  for (int i = 0; i < caustic_frame_count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/waves%03d.jpg", i);
    if (!write_picture(folder + name, make_caustic_frame(i), image_file_format::jpg)) return false;
  }
  if (!write_picture(folder + "/bumps.jpg", make_water_bumps(), image_file_format::jpg, 95)) return false;
  const bool fast[2] = {false, true};
  for (int i = 0; i < 2; ++i) {
    const std::vector<uint8_t> heights = make_bow_wave(fast[i]);
    const std::string name = folder + (i == 0 ? "/kelvin1.png" : "/kelvin2.png");
    if (!write_output_file(name, encode_grey_png(heights.data(), bow_wave_size, bow_wave_size))) return false;
  }
  if (!write_picture(folder + "/dense.jpg", make_dense_detail(), image_file_format::jpg)) return false;
  if (!write_picture(folder + "/clutter_sea.jpg", make_sea_clutter(), image_file_format::jpg, 95)) return false;
  if (!write_picture(folder + "/clutter_rain.jpg", make_rain_clutter(), image_file_format::jpg, 95)) return false;
  if (!write_picture(folder + "/sun.dds", make_sun(), image_file_format::dds)) return false;
  if (!write_picture(folder + "/refmap.dds", make_sky_cube(false), image_file_format::dds)) return false;
  if (!write_picture(folder + "/refnight.dds", make_sky_cube(true), image_file_format::dds)) return false;
  return write_picture(folder + "/world_map.jpg", make_world_map(), image_file_format::jpg);
}
