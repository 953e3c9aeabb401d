// Foam and wind-wave bumps of the flat water, from seeded tiling noise.
#include "tools/datagen/water_surface_textures.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/fs/fs.h"
#include "platform/random.h"
#include "tools/datagen/output_files.h"
#include "tools/datagen/procedural_noise.h"
#include "tools/datagen/texture_canvas.h"

image make_spray() {
  random_seed(2203);
  const auto n = static_cast<int>(spray_size);
  image img = make_argb_picture(spray_size, spray_size);
  if (img.empty()) return img;
  // Foam gathers in the troughs of a coarse field and is torn into streaks
  // by a finer one stretched along the wind (x).
  const tiling_fractal gathering = make_tiling_fractal(4, 3, 0.5f);
  const tiling_fractal tearing = make_tiling_fractal(8, 3, 0.6f);
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const float u = static_cast<float>(x) / static_cast<float>(n), v = static_cast<float>(y) / static_cast<float>(n);
      const float cover = tiling_fractal_at(gathering, u, v);
      const float streak = tiling_fractal_at(tearing, u, 4.0f * v);
      const float foam = smooth_step(0.05f, 0.45f, 0.6f * cover + 0.5f * streak);
      put_texel(img, static_cast<uint32_t>(x), static_cast<uint32_t>(y), argb_of(foam, foam, foam));
    }
  }
  return img;
}

image make_water_surface_bumps() {
  random_seed(3301);
  const auto n = static_cast<int>(water_bump_size);
  image img = make_argb_picture(water_bump_size, water_bump_size);
  if (img.empty()) return img;
  const tiling_fractal waves = make_tiling_fractal(4, 5, 0.55f);
  std::vector<float> height(static_cast<size_t>(n) * static_cast<size_t>(n));
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      height[static_cast<size_t>(y * n + x)] =
          tiling_fractal_at(waves, static_cast<float>(x) / static_cast<float>(n), static_cast<float>(y) / static_cast<float>(n));
  auto at = [&](int x, int y) { return height[static_cast<size_t>(((y + n) % n) * n + (x + n) % n)]; };
  // Slopes across the wrap; the height field spans about 2 units over a
  // tile, scaled so that most waves lean less than 20 degrees.
  const float strength = 0.05f * static_cast<float>(n);
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const float sx = 0.5f * (at(x + 1, y) - at(x - 1, y)) * strength;
      const float sy = 0.5f * (at(x, y + 1) - at(x, y - 1)) * strength;
      const float length = std::sqrt(sx * sx + sy * sy + 1.0f);
      put_texel(img, static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                argb_of(0.5f - 0.5f * sx / length, 0.5f - 0.5f * sy / length, 0.5f + 0.5f / length));
    }
  }
  return img;
}

bool write_water_surface_textures(const std::string& run) {
  const std::string folder = run + "/graphics";
  if (!fs_create_directories(folder)) {
    std::fprintf(stderr, "cannot create %s\n", folder.c_str());
    return false;
  }
  return write_picture(folder + "/spray.jpg", make_spray(), image_file_format::jpg) &&
         write_picture(folder + "/water.jpg", make_water_surface_bumps(), image_file_format::jpg, 95);
}
