// The effect pictures: tiling noise shaped into a flame's streaks, a
// vapour ribbon, a smoke puff, a tracer, the splash and blast animations
// and the spray and splash drops.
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
constexpr uint32_t tracer_size = 64;
// 4 x 4 cells of 64 texels, one animation frame each, row by row.
constexpr uint32_t atlas_size = 256;
constexpr int atlas_cells = 4;
constexpr uint32_t spray_size = 64;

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

image make_tracer_picture() {
  random_seed(3104);
  return paint(tracer_size, tracer_size, [&](float u, float v) {
    float glow = 0;
    if (v < 0.5f) {
      // The shell seen end on: a round glow in the middle of the top half.
      if (u > 0.25f && u < 0.75f) glow = smooth_step(1.0f, 0.0f, std::hypot(u - 0.5f, v - 0.25f) / 0.25f);
    } else {
      // Seen from the side: a streak brightening from the tail (u 0) to
      // the head (u 1), rounded off at the head.
      const float across = smooth_step(1.0f, 0.0f, std::fabs(v - 0.75f) / 0.25f);
      const float along = std::pow(u, 1.5f) * smooth_step(1.0f, 0.9f, u);
      glow = across * along;
    }
    glow = std::clamp(glow, 0.0f, 1.0f);
    // White-hot core, yellow and orange to the edge; as bright as opaque.
    return argb_of(1, 0.55f + 0.45f * glow, 0.15f + 0.85f * glow * glow, glow);
  });
}

namespace {

// An atlas of 16 frames: `cell(frame 0..15, x, y)` with x, y in -1 .. 1
// across each cell (y up) gives its texel.
template <typename cell_fn>
image paint_atlas(cell_fn cell) {
  const uint32_t side = atlas_size / atlas_cells;
  return paint(atlas_size, atlas_size, [&](float u, float v) {
    const int k = std::min(static_cast<int>(u * atlas_cells), atlas_cells - 1);
    const int j = std::min(static_cast<int>(v * atlas_cells), atlas_cells - 1);
    const float cx = u * atlas_cells - static_cast<float>(k), cy = v * atlas_cells - static_cast<float>(j);
    // Half a texel inside each cell's edge stays clear, so filtering never
    // bleeds one frame into the next.
    const float margin = 1.0f / static_cast<float>(side);
    if (cx < margin || cx > 1 - margin || cy < margin || cy > 1 - margin) return argb_of(1, 1, 1, 0);
    return cell(4 * j + k, 2 * cx - 1, 1 - 2 * cy);
  });
}

}  // namespace

image make_splash_atlas() {
  random_seed(3105);
  const tiling_fractal droplets = make_tiling_fractal(8, 3, 0.6f);
  return paint_atlas([&](int frame, float x, float y) {
    const float t = static_cast<float>(frame) / 15.0f;
    // A column of water thrown up from the middle (the impact) that rises,
    // widens into a crown and falls back, thinning out.
    const float height = 0.2f + 0.75f * std::sin(0.9f * 3.14159f * std::pow(t, 0.6f));
    const float width = 0.12f + 0.45f * t;
    if (y < -0.05f) return argb_of(1, 1, 1, 0);
    const float up = y / std::max(height, 0.05f);
    // Wider towards the top: the crown.
    const float w = width * (0.6f + 0.6f * up);
    const float body = smooth_step(1.0f, 0.6f, std::fabs(x) / w) * smooth_step(1.0f, 0.75f, up);
    const float speckle = tiling_fractal_at(droplets, 0.5f + 0.5f * x + 0.13f * t, 0.5f + 0.5f * y);
    const float broken = std::clamp(0.55f + 0.9f * speckle - 0.6f * t, 0.0f, 1.0f);
    const float fade = std::pow(1 - t, 0.7f);
    return argb_of(1, 1, 1, std::clamp(body * broken * fade * 1.2f, 0.0f, 1.0f));
  });
}

image make_blast_atlas() {
  random_seed(3106);
  const tiling_fractal billows = make_tiling_fractal(4, 4, 0.55f);
  return paint_atlas([&](int frame, float x, float y) {
    const float t = static_cast<float>(frame) / 15.0f;
    // A fireball that swells from a white flash through yellow and orange
    // to red, then to dark smoke that thins away.
    const float radius = 0.25f + 0.7f * std::sqrt(t);
    const float billow = tiling_fractal_at(billows, 0.5f + 0.35f * x + 0.2f * t, 0.5f + 0.35f * y);
    const float r = std::hypot(x, y) / radius * (0.9f + 0.25f * billow);
    const float ball = smooth_step(1.0f, 0.55f, r);
    const float heat = std::clamp(1.2f - 1.6f * t - 0.5f * r, 0.0f, 1.0f);
    const float smoke = 0.25f;
    const float red = mix(smoke, 1.0f, std::min(1.0f, 2 * heat));
    const float green = mix(smoke, 1.0f, std::clamp(2 * heat - 0.5f, 0.0f, 1.0f));
    const float blue = mix(smoke, 1.0f, std::clamp(2 * heat - 1.2f, 0.0f, 1.0f));
    const float fade = 1 - t * t;
    return argb_of(red, green, blue, std::clamp(ball * fade * (0.8f + 0.4f * billow), 0.0f, 1.0f));
  });
}

image make_bow_spray_picture() {
  random_seed(3107);
  const tiling_fractal drops = make_tiling_fractal(8, 3, 0.6f);
  return paint(spray_size, spray_size, [&](float u, float v) {
    // A cloud of spray: dense in the middle, broken into drops outward.
    const float r = std::hypot(2 * u - 1, 2 * v - 1);
    const float body = smooth_step(1.0f, 0.15f, r);
    const float speckle = std::clamp(0.5f + 1.2f * tiling_fractal_at(drops, u, v), 0.0f, 1.0f);
    return argb_of(1, 1, 1, std::clamp(body * (0.55f + 0.6f * speckle), 0.0f, 1.0f));
  });
}

image make_splash_drop_picture() {
  random_seed(3108);
  return paint(spray_size, spray_size, [&](float u, float v) {
    // One splash drop: a solid round core (it is drawn with an alpha test
    // at half) with a soft rim.
    const float r = std::hypot(2 * u - 1, 2 * v - 1);
    return argb_of(1, 1, 1, smooth_step(1.0f, 0.45f, r));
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
         write_picture(folder + "/smoke.dds", make_smoke_puff(), image_file_format::dds) &&
         write_picture(folder + "/flame.dds", make_tracer_picture(), image_file_format::dds) &&
         write_picture(folder + "/splash.dds", make_splash_atlas(), image_file_format::dds) &&
         write_picture(folder + "/blast.dds", make_blast_atlas(), image_file_format::dds) &&
         write_picture(folder + "/bsplash.dds", make_bow_spray_picture(), image_file_format::dds) &&
         write_picture(folder + "/ssplash.dds", make_splash_drop_picture(), image_file_format::dds);
}
