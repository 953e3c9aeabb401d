// The looks of Sample Bay's plants and ground decals: a pine model for the
// forest's array (drawn through its impostor), grass clumps with a night
// variant, bushes and a harbour sign. Pictures carry alpha: the arrays and
// decals test it against their reference, so the cut-outs stay clean.
#include "tools/datagen/sample_bay_arrays.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/math/math.h"
#include "platform/xfile/x_writer.h"
#include "tools/datagen/mesh_normals.h"
#include "tools/datagen/output_files.h"
#include "tools/datagen/procedural_noise.h"
#include "tools/datagen/sample_models.h"
#include "tools/datagen/texture_canvas.h"

namespace {

x_material leafy(float r, float g, float b) {
  x_material m;
  m.diffuse = {r, g, b, 1};
  m.power = 5;
  m.specular = {0.05f, 0.05f, 0.05f, 1};
  m.emissive = {0, 0, 0, 1};
  return m;
}

// A cone (or a cylinder) about the y axis from radius r0 at y0 to r1 at
// y1, closed below when r0 > 0.
void cone(x_mesh& m, float r0, float y0, float r1, float y1, uint32_t material) {
  constexpr int segments = 12;
  std::vector<uint32_t> low, high;
  for (int i = 0; i <= segments; ++i) {
    const float a = 2 * math_pi * static_cast<float>(i) / segments, u = static_cast<float>(i) / segments;
    low.push_back(add_vertex(m, {r0 * std::sin(a), y0, r0 * std::cos(a)}, {u, 1}));
    high.push_back(add_vertex(m, {r1 * std::sin(a), y1, r1 * std::cos(a)}, {u, 0}));
  }
  const float lean = (r0 - r1) / std::max(0.01f, y1 - y0);
  for (int i = 0; i < segments; ++i) {
    const float a = 2 * math_pi * (static_cast<float>(i) + 0.5f) / segments;
    const vec3 out{std::sin(a), lean, std::cos(a)};
    if (r1 > 0)
      add_face(m, {low[i], low[i + 1], high[i + 1], high[i]}, out, material);
    else
      add_face(m, {low[i], low[i + 1], high[i]}, out, material);
  }
  if (r0 > 0) {
    std::vector<uint32_t> rim;
    for (int i = 0; i < segments; ++i) {
      const float a = 2 * math_pi * static_cast<float>(i) / segments;
      rim.push_back(add_vertex(m, {r0 * std::sin(a), y0, r0 * std::cos(a)}, {0.5f, 0.5f}));
    }
    add_face(m, rim, {0, -1, 0}, material);
  }
}

// A pine 12 m high: a bare trunk and four tiers of needles narrowing to
// the top.
x_scene pine() {
  x_mesh m;
  m.name = "pine";
  m.materials.push_back(leafy(0.32f, 0.22f, 0.14f));
  m.materials.push_back(leafy(0.08f, 0.26f, 0.12f));
  m.materials.push_back(leafy(0.11f, 0.33f, 0.15f));
  cone(m, 0.35f, 0, 0.2f, 4.0f, 0);
  const float tiers[][3] = {{2.6f, 2.5f, 6.5f}, {2.1f, 4.8f, 8.5f}, {1.6f, 6.8f, 10.4f}, {1.0f, 8.8f, 12.0f}};
  uint32_t shade = 1;
  for (const auto& t : tiers) {
    cone(m, t[0], t[1], 0, t[2], shade);
    shade = shade == 1 ? 2 : 1;
  }
  x_scene s;
  x_add_mesh(s, std::move(m), x_none);
  add_missing_normals(s);
  return s;
}

// Grass clumps: blades from the bottom edge, leaning and tapering, on a
// transparent ground. The night picture is the same clump in moonlight.
image grass_picture(bool night) {
  constexpr uint32_t w = 128, h = 64;
  image img = make_argb_picture(w, h);
  if (img.empty()) return img;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) put_texel(img, x, y, 0);
  constexpr int blades = 46;
  for (int b = 0; b < blades; ++b) {
    // A fixed scatter, the same on every run.
    const float root = 6.0f + 116.0f * std::fmod(0.618034f * static_cast<float>(b), 1.0f);
    const float tall = 0.55f + 0.45f * std::fmod(0.3819f * static_cast<float>(b * 7 + 3), 1.0f);
    const float lean = (std::fmod(0.7548f * static_cast<float>(b * 3 + 1), 1.0f) - 0.5f) * 36.0f;
    const float shade = 0.7f + 0.3f * std::fmod(0.5698f * static_cast<float>(b * 5 + 2), 1.0f);
    const int top = static_cast<int>(static_cast<float>(h) * (1.0f - tall));
    for (int y = static_cast<int>(h) - 1; y >= top; --y) {
      const float t = static_cast<float>(static_cast<int>(h) - 1 - y) / (static_cast<float>(h) * tall);
      const float cx = root + lean * t * t;
      const float half = 2.2f * (1.0f - t) + 0.4f;
      for (int x = static_cast<int>(cx - half); x <= static_cast<int>(cx + half); ++x) {
        if (x < 0 || x >= static_cast<int>(w)) continue;
        const float g = shade * (0.55f + 0.45f * t);
        const uint32_t c = night ? argb_of(0.10f * g, 0.20f * g, 0.26f * g) : argb_of(0.30f * g, 0.62f * g, 0.16f * g);
        put_texel(img, static_cast<uint32_t>(x), static_cast<uint32_t>(y), c);
      }
    }
  }
  return img;
}

// A round bush of leaves, its outline broken by noise, darker below.
image bush_picture() {
  constexpr uint32_t size = 128;
  image img = make_argb_picture(size, size);
  if (img.empty()) return img;
  const tiling_fractal noise = make_tiling_fractal(6, 4, 0.55f);
  for (uint32_t y = 0; y < size; ++y)
    for (uint32_t x = 0; x < size; ++x) {
      const float u = static_cast<float>(x) / size, v = static_cast<float>(y) / size;
      const float n = tiling_fractal_at(noise, u, v);
      const float dx = (u - 0.5f) / 0.48f, dy = (v - 0.58f) / 0.42f;
      const float inside = 1.0f - std::hypot(dx, dy) + 0.25f * n;
      if (inside <= 0 || v > 0.98f) {
        put_texel(img, x, y, 0);
        continue;
      }
      const float light = std::clamp(0.55f + 0.6f * n + 0.35f * (0.6f - v), 0.2f, 1.0f);
      put_texel(img, x, y, argb_of(0.16f * light, 0.42f * light, 0.12f * light));
    }
  return img;
}

// The harbour's sign: a white board framed in blue on two posts, with an
// anchor drawn in the middle.
image sign_picture() {
  constexpr uint32_t w = 128, h = 128;
  image img = make_argb_picture(w, h);
  if (img.empty()) return img;
  const uint32_t post = argb_of(0.35f, 0.27f, 0.2f), blue = argb_of(0.1f, 0.25f, 0.6f);
  const uint32_t white = argb_of(0.95f, 0.95f, 0.92f);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint32_t c = 0;
      const bool board = y >= 8 && y < 80 && x >= 4 && x < w - 4;
      const bool frame_edge = board && (y < 14 || y >= 74 || x < 10 || x >= w - 10);
      const bool posts = y >= 80 && ((x >= 22 && x < 30) || (x >= w - 30 && x < w - 22));
      if (board) c = frame_edge ? blue : white;
      if (posts) c = post;
      if (board && !frame_edge) {
        // The anchor: a shank, a stock, a ring and the arms.
        const float fx = static_cast<float>(x) - 64.0f, fy = static_cast<float>(y) - 44.0f;
        const bool shank = std::fabs(fx) < 2.5f && fy > -20 && fy < 22;
        const bool stock = std::fabs(fy + 14) < 2.5f && std::fabs(fx) < 12;
        const bool ring = std::fabs(std::hypot(fx, fy + 24) - 4.5f) < 1.8f;
        const float arm = std::hypot(fx, fy - 4);
        const bool arms = std::fabs(arm - 18.0f) < 2.5f && fy > 8;
        if (shank || stock || ring || arms) c = blue;
      }
      put_texel(img, x, y, c);
    }
  return img;
}

bool write_dds(const std::string& path, image img) {
  if (!img.empty()) image_generate_mips(img, D3DX_DEFAULT);
  return write_picture(path, img, image_file_format::dds);
}

}  // namespace

bool write_sample_bay_array_looks(const std::string& run) {
  const std::string scenery = run + "/scenery/Sample Bay/";
  return x_write_scene_file((run + "/common/pine.x").c_str(), pine(), x_write_format::text) &&
         write_dds(scenery + "grass.dds", grass_picture(false)) &&
         write_dds(scenery + "grass_n.dds", grass_picture(true)) &&
         write_dds(run + "/common/bush_decal.dds", bush_picture()) &&
         write_dds(run + "/common/reed_array.dds", grass_picture(false)) &&
         write_dds(run + "/common/sign_decal_fixed.dds", sign_picture());
}
