// The effect pictures: tiling noise shaped into a flame's streaks, a
// vapour ribbon and a smoke puff.
#include "tools/datagen/effect_textures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/fs/fs.h"
#include "platform/random.h"
#include "tools/datagen/output_files.h"
#include "tools/datagen/procedural_noise.h"
#include "tools/datagen/texture_canvas.h"

namespace {

constexpr uint32_t thrust_width = 64, thrust_height = 128;
constexpr uint32_t trail_width = 64, trail_height = 128;
constexpr uint32_t puff_size = 64;

// A picture from a colour function of (u, v), both 0 .. 1 at texel centres.
template <typename colour_fn>
image paint(uint32_t width, uint32_t height, colour_fn colour) {
  image img = make_argb_picture(width, height);
  if (img.empty()) return img;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(width);
      const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
      put_texel(img, x, y, colour(u, v));
    }
  return img;
}

}  // namespace

image make_thrust_picture() {
  random_seed(3101);
  // Few cells round the cone, many along it: long streaks.
  const tiling_fractal streaks = make_tiling_fractal(8, 4, 0.5f);
  const tiling_fractal shimmer = make_tiling_fractal(4, 3, 0.6f);
  return paint(thrust_width, thrust_height, [&](float u, float v) {
    const float along = tiling_fractal_at(streaks, u, 0.25f * v);
    const float g = std::clamp(0.7f + 0.45f * along + 0.2f * tiling_fractal_at(shimmer, u, v), 0.0f, 1.0f);
    return argb_of(g, g, g);
  });
}

image make_trail_picture() {
  random_seed(3102);
  const tiling_fractal patches = make_tiling_fractal(4, 4, 0.55f);
  return paint(trail_width, trail_height, [&](float u, float v) {
    const float across = 1.0f - std::pow(std::fabs(2.0f * u - 1.0f), 2.0f);
    const float patchy = std::clamp(0.75f + 0.5f * tiling_fractal_at(patches, u, v), 0.0f, 1.0f);
    return argb_of(1, 1, 1, across * patchy);
  });
}

image make_smoke_puff() {
  random_seed(3103);
  const tiling_fractal billows = make_tiling_fractal(4, 4, 0.5f);
  return paint(puff_size, puff_size, [&](float u, float v) {
    const float r = std::hypot(2.0f * u - 1.0f, 2.0f * v - 1.0f);
    // Dense in the middle, soft to nothing before the square's edge, so no
    // corner of the quad shows; billows shade it a little.
    const float body = smooth_step(1.0f, 0.2f, r);
    const float billow = tiling_fractal_at(billows, u, v);
    const float a = std::clamp(body * (0.8f + 0.45f * billow), 0.0f, 1.0f);
    const float g = std::clamp(0.85f + 0.2f * billow, 0.0f, 1.0f);
    return argb_of(g, g, g, a);
  });
}

bool write_effect_textures(const std::string& run) {
  const std::string folder = run + "/graphics";
  if (!fs_create_directories(folder)) {
    std::fprintf(stderr, "cannot create %s\n", folder.c_str());
    return false;
  }
  return write_picture(folder + "/thrust.dds", make_thrust_picture(), image_file_format::dds) &&
         write_picture(folder + "/trail.dds", make_trail_picture(), image_file_format::dds) &&
         write_picture(folder + "/smoke.dds", make_smoke_puff(), image_file_format::dds);
}
