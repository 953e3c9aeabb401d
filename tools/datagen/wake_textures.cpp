// The wake pictures: foam bands shaped across the ribbon and broken up by
// tiling noise along it.
#include "tools/datagen/wake_textures.h"

#include <algorithm>
#include <cmath>

#include "platform/fs/fs.h"
#include "platform/random.h"
#include "tools/datagen/output_files.h"
#include "tools/datagen/procedural_noise.h"
#include "tools/datagen/texture_canvas.h"

namespace {

constexpr float two_pi = 6.2831853f;

// A grey picture from a level function of (u, v), both 0 .. 1.
template <typename level_fn>
image grey_picture(level_fn level) {
  image img = make_argb_picture(wake_picture_width, wake_picture_height);
  if (img.empty()) return img;
  for (uint32_t y = 0; y < wake_picture_height; ++y) {
    for (uint32_t x = 0; x < wake_picture_width; ++x) {
      const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(wake_picture_width);
      const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(wake_picture_height);
      const float g = std::clamp(level(u, v), 0.0f, 1.0f);
      put_texel(img, x, y, argb_of(g, g, g));
    }
  }
  return img;
}

}  // namespace

image make_wake_arm() {
  random_seed(2024);
  const tiling_fractal foam = make_tiling_fractal(4, 4, 0.55f);
  return grey_picture([&](float u, float v) {
    // The diverging crest near the outer edge, a softer trough inside it,
    // nothing at the inner edge where the arm meets the open water.
    const float crest = std::exp(-std::pow((u - 0.78f) / 0.1f, 2.0f));
    const float body = 0.35f * smooth_step(0.05f, 0.7f, u) * smooth_step(1.0f, 0.9f, u);
    // Short waves along the arm, their crests slanting back: whole periods
    // in v, so the picture tiles along the ribbon.
    const float ripples = 0.5f + 0.5f * std::sin(two_pi * (4.0f * v + 1.5f * u));
    const float broken = 0.6f + 0.5f * tiling_fractal_at(foam, u, v);
    return (crest * (0.7f + 0.3f * ripples) + body * ripples) * broken;
  });
}

image make_wake_strip() {
  random_seed(2025);
  const tiling_fractal churn = make_tiling_fractal(3, 5, 0.6f);
  const tiling_fractal bubbles = make_tiling_fractal(16, 2, 0.5f);
  return grey_picture([&](float u, float v) {
    const float across = 1.0f - std::pow(std::fabs(2.0f * u - 1.0f), 2.5f);
    const float swirl = 0.55f + 0.6f * tiling_fractal_at(churn, u, v);
    const float fizz = 0.8f + 0.4f * tiling_fractal_at(bubbles, u, v);
    return across * swirl * fizz;
  });
}

bool write_wake_textures(const std::string& run) {
  const std::string folder = run + "/graphics";
  if (!fs_create_directories(folder)) {
    std::fprintf(stderr, "cannot create %s\n", folder.c_str());
    return false;
  }
  return write_picture(folder + "/wakeb.jpg", make_wake_arm(), image_file_format::jpg, 92) &&
         write_picture(folder + "/wakes.jpg", make_wake_strip(), image_file_format::jpg, 92);
}
