#include "tools/datagen/sample_bay_objects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/fs/fs.h"
#include "platform/math/math.h"
#include "platform/random.h"
#include "platform/xfile/x_writer.h"
#include "tools/datagen/mesh_normals.h"
#include "tools/datagen/output_files.h"
#include "tools/datagen/procedural_noise.h"
#include "tools/datagen/robot_ferry.h"
#include "tools/datagen/sample_bay_arrays.h"
#include "tools/datagen/sample_bay_shape.h"
#include "tools/datagen/sample_models.h"
#include "tools/datagen/texture_canvas.h"

namespace {

// ---------------------------------------------------------------- shapes
// Faces turned to their outward side, boxes and rings of quads, as the
// other generated models are built.

x_material plain(float r, float g, float b, const char* texture = "") {
  x_material m;
  m.diffuse = {r, g, b, 1};
  m.power = 20;
  m.specular = {0.25f, 0.25f, 0.25f, 1};
  m.emissive = {0, 0, 0, 1};
  m.texture_file = texture;
  return m;
}

// An axis-aligned box; every side has vertices of its own, so it stays flat.
void box(x_mesh& m, vec3 lo, vec3 hi, uint32_t material) {
  vec3 c[8];
  for (int i = 0; i < 8; ++i) c[i] = {(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
  const int sides[6][4] = {{0, 1, 3, 2}, {5, 4, 6, 7}, {4, 0, 2, 6}, {1, 5, 7, 3}, {4, 5, 1, 0}, {2, 3, 7, 6}};
  const vec3 normals[6] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}};
  for (int s = 0; s < 6; ++s) {
    const uint32_t a = add_vertex(m, c[sides[s][0]], {0, 1}), b = add_vertex(m, c[sides[s][1]], {1, 1});
    const uint32_t d = add_vertex(m, c[sides[s][2]], {1, 0}), e = add_vertex(m, c[sides[s][3]], {0, 0});
    add_face(m, {a, b, d, e}, normals[s], material);
  }
}

// A ring about the y axis from radius r0 at y0 to r1 at y1 (a cone when one
// radius is 0), with caps where asked.
void ring(x_mesh& m, float r0, float y0, float r1, float y1, uint32_t material, bool bottom, bool top) {
  constexpr int segments = 16;
  std::vector<uint32_t> low, high;
  for (int i = 0; i <= segments; ++i) {
    const float a = 2 * math_pi * static_cast<float>(i) / segments, u = static_cast<float>(i) / segments;
    low.push_back(add_vertex(m, {r0 * std::sin(a), y0, r0 * std::cos(a)}, {u, 1}));
    high.push_back(add_vertex(m, {r1 * std::sin(a), y1, r1 * std::cos(a)}, {u, 0}));
  }
  for (int i = 0; i < segments; ++i) {
    const float a = 2 * math_pi * (static_cast<float>(i) + 0.5f) / segments;
    const vec3 out{std::sin(a), r0 - r1 > 0 ? (r0 - r1) / std::max(0.01f, y1 - y0) : 0.0f, std::cos(a)};
    if (r0 > 0 && r1 > 0)
      add_face(m, {low[i], low[i + 1], high[i + 1], high[i]}, out, material);
    else if (r0 > 0)
      add_face(m, {low[i], low[i + 1], high[i]}, out, material);
    else
      add_face(m, {low[i], low[i + 1], high[i + 1]}, out, material);
  }
  auto cap = [&](float r, float y, vec3 out) {
    std::vector<uint32_t> rim;
    for (int i = 0; i < segments; ++i) {
      const float a = 2 * math_pi * static_cast<float>(i) / segments;
      rim.push_back(add_vertex(m, {r * std::sin(a), y, r * std::cos(a)}, {0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a)}));
    }
    add_face(m, rim, out, material);
  };
  if (bottom && r0 > 0) cap(r0, y0, {0, -1, 0});
  if (top && r1 > 0) cap(r1, y1, {0, 1, 0});
}

x_scene one_mesh(x_mesh m) {
  x_scene s;
  x_add_mesh(s, std::move(m), x_none);
  add_missing_normals(s);
  return s;
}

// ---------------------------------------------------------------- buoys
// A buoy's origin is at its bottom and its waterline 1 m up: the object
// line's vertical scale is then its draught.

constexpr float black[3] = {0.08f, 0.08f, 0.08f};
constexpr float yellow[3] = {0.95f, 0.78f, 0.05f};

x_scene can_buoy() {
  x_mesh m;
  m.name = "can";
  m.materials.push_back(plain(0.85f, 0.1f, 0.08f));
  ring(m, 0.7f, 0, 0.7f, 2.4f, 0, true, true);
  return one_mesh(std::move(m));
}

x_scene cone_buoy() {
  x_mesh m;
  m.name = "cone";
  m.materials.push_back(plain(0.1f, 0.6f, 0.2f));
  ring(m, 0.8f, 0, 0.8f, 1.5f, 0, true, false);
  ring(m, 0.8f, 1.5f, 0, 3.0f, 0, false, false);
  return one_mesh(std::move(m));
}

// A cardinal mark: a pillar in its bands and two cones on top, pointing as
// the quarter it marks: north both up, south both down, east away from each
// other, west toward each other.
x_scene cardinal_buoy(const float (*bands)[3], int band_count, bool upper_up, bool lower_up) {
  x_mesh m;
  m.name = "cardinal";
  m.materials.push_back(plain(black[0], black[1], black[2]));
  for (int b = 0; b < band_count; ++b) m.materials.push_back(plain(bands[b][0], bands[b][1], bands[b][2]));
  const float pillar = 3.0f;
  for (int b = 0; b < band_count; ++b) {
    const float y0 = pillar * static_cast<float>(b) / band_count, y1 = pillar * static_cast<float>(b + 1) / band_count;
    ring(m, 0.6f, y0, 0.6f, y1, static_cast<uint32_t>(b + 1), b == 0, b == band_count - 1);
  }
  auto cone = [&](float base, bool up) {
    if (up)
      ring(m, 0.45f, base, 0, base + 0.7f, 0, true, false);
    else
      ring(m, 0, base, 0.45f, base + 0.7f, 0, false, true);
  };
  cone(pillar + 0.2f, lower_up);
  cone(pillar + 1.1f, upper_up);
  return one_mesh(std::move(m));
}

// ---------------------------------------------------------------- harbour

// Along z from its root, the deck pier_top above the origin, piles to 10 m
// below it: it is placed at the water level, not on the bottom.
x_scene pier() {
  x_scene s;
  const uint32_t deck = x_add_frame(s, "deck", x_none, mat4_identity());
  x_mesh planks;
  planks.name = "planks";
  planks.materials.push_back(plain(0.55f, 0.42f, 0.3f));
  const float half_width = static_cast<float>(sample_bay::pier_half_width);
  const float top = static_cast<float>(sample_bay::pier_top), length = static_cast<float>(sample_bay::pier_length);
  box(planks, {-half_width, top - 0.3f, 0}, {half_width, top, length}, 0);
  x_add_mesh(s, std::move(planks), deck);
  const uint32_t piles = x_add_frame(s, "piles", x_none, mat4_identity());
  x_mesh posts;
  posts.name = "posts";
  posts.materials.push_back(plain(0.35f, 0.27f, 0.2f));
  // A pair of piles every 5 m, 0.2 m in from the deck's edges.
  const int pairs = static_cast<int>(length / 5.0f);
  for (int k = 0; k <= pairs; ++k)
    for (float x : {0.2f - half_width, half_width - 0.2f})
      box(posts, {x - 0.15f, -10, 5.0f * k - 0.15f}, {x + 0.15f, top - 0.3f, 5.0f * k + 0.15f}, 0);
  x_add_mesh(s, std::move(posts), piles);
  add_missing_normals(s);
  return s;
}

// ---------------------------------------------------------------- quay

// A face with texture coordinates from its corners' places: the texture
// covers `tile` metres each way, laid on the two axes across the normal (x
// and y on a face toward z, z and y toward x, x and z toward y), so that
// long faces repeat it at its true size instead of stretching it.
void tiled_face(x_mesh& m, std::vector<vec3> corners, vec3 outward, uint32_t material, float tile) {
  std::vector<uint32_t> at;
  const float ax = std::fabs(outward.x), ay = std::fabs(outward.y), az = std::fabs(outward.z);
  for (const vec3& p : corners) {
    vec2 uv;
    if (ay >= ax && ay >= az)
      uv = {p.x / tile, p.z / tile};
    else if (ax >= az)
      uv = {p.z / tile, -p.y / tile};
    else
      uv = {p.x / tile, -p.y / tile};
    at.push_back(add_vertex(m, p, uv));
  }
  add_face(m, at, outward, material);
}

// An axis-aligned box of tiled faces.
void tiled_box(x_mesh& m, vec3 lo, vec3 hi, uint32_t material, float tile) {
  for (float z : {lo.z, hi.z})
    tiled_face(m, {{lo.x, lo.y, z}, {hi.x, lo.y, z}, {hi.x, hi.y, z}, {lo.x, hi.y, z}}, {0, 0, z == lo.z ? -1.0f : 1.0f},
               material, tile);
  for (float x : {lo.x, hi.x})
    tiled_face(m, {{x, lo.y, lo.z}, {x, hi.y, lo.z}, {x, hi.y, hi.z}, {x, lo.y, hi.z}}, {x == lo.x ? -1.0f : 1.0f, 0, 0},
               material, tile);
  for (float y : {lo.y, hi.y})
    tiled_face(m, {{lo.x, y, lo.z}, {hi.x, y, lo.z}, {hi.x, y, hi.z}, {lo.x, y, hi.z}}, {0, y == lo.y ? -1.0f : 1.0f, 0},
               material, tile);
}

// Metres the stone and paving pictures cover.
constexpr float stone_tile = 4.0f, paving_tile = 3.0f;

// The quay, its origin on its line at the sea level (the object stands at
// the water, not on the ground): a stone wall whose face runs along x at
// z = -quay_face from below the basin's floor, granite coping along the
// edge, a paved top at quay_top reaching back over the basin's bank to the
// waterfront with a short slope down to it, fenders on the face, two
// ladders and iron bollards.
x_scene quay() {
  using namespace sample_bay;
  const float l = static_cast<float>(quay_half_length), face = -static_cast<float>(quay_face);
  const float top = static_cast<float>(quay_top), foot = static_cast<float>(basin_depth) - 1.0f;
  // The coping's top stands a little proud of the paving; its underside
  // overhangs the face.
  const float coping_low = top - 0.3f, coping_high = top + 0.06f, coping_back = face + 0.75f;
  // The paving covers the basin's bank, which the ground rises over between
  // its samples, and slopes down to the waterfront behind it.
  const float back = 12.5f, slope_end = 14.0f, slope_low = static_cast<float>(waterfront_height) - 0.1f;
  // Below this the face is wet and darker.
  const float tide_mark = 0.15f;

  x_scene s;
  const uint32_t wall_frame = x_add_frame(s, "wall", x_none, mat4_identity());
  x_mesh wall;
  wall.name = "wall";
  wall.materials.push_back(plain(0.78f, 0.76f, 0.72f, "quay_stone.jpg"));   // 0 dry stone
  wall.materials.push_back(plain(0.42f, 0.46f, 0.40f, "quay_stone.jpg"));   // 1 wet stone
  wall.materials.push_back(plain(0.95f, 0.94f, 0.90f, "quay_stone.jpg"));   // 2 coping
  wall.materials.push_back(plain(0.85f, 0.83f, 0.80f, "quay_paving.jpg"));  // 3 paving
  for (x_material& m : wall.materials) m.specular = {0.05f, 0.05f, 0.05f, 1};
  tiled_face(wall, {{-l, tide_mark, face}, {l, tide_mark, face}, {l, coping_low, face}, {-l, coping_low, face}},
             {0, 0, -1}, 0, stone_tile);
  tiled_face(wall, {{-l, foot, face}, {l, foot, face}, {l, tide_mark, face}, {-l, tide_mark, face}}, {0, 0, -1}, 1,
             stone_tile);
  for (float side : {-1.0f, 1.0f}) {
    const float x = side * l;
    tiled_face(wall, {{x, foot, face}, {x, top, face}, {x, top, back}, {x, foot, back}}, {side, 0, 0}, 0, stone_tile);
    tiled_face(wall, {{x, top, back}, {x, slope_low, slope_end}, {x, slope_low, back}}, {side, 0, 0}, 0, stone_tile);
  }
  tiled_face(wall, {{-l, foot, back}, {l, foot, back}, {l, slope_low, back}, {-l, slope_low, back}}, {0, 0, 1}, 0,
             stone_tile);
  tiled_box(wall, {-l, coping_low, face - 0.15f}, {l, coping_high, coping_back}, 2, stone_tile);
  tiled_face(wall, {{-l, top, coping_back}, {l, top, coping_back}, {l, top, back}, {-l, top, back}}, {0, 1, 0}, 3,
             paving_tile);
  tiled_face(wall, {{-l, top, back}, {l, top, back}, {l, slope_low, slope_end}, {-l, slope_low, slope_end}},
             {0, slope_end - back, top - slope_low}, 3, paving_tile);
  x_add_mesh(s, std::move(wall), wall_frame);

  // Fenders: black timber strips on the face between the bollards, and two
  // iron ladders down to below the water.
  const uint32_t fittings_frame = x_add_frame(s, "fittings", x_none, mat4_identity());
  x_mesh fittings;
  fittings.name = "fittings";
  fittings.materials.push_back(plain(0.12f, 0.11f, 0.10f));
  fittings.materials.push_back(plain(0.25f, 0.27f, 0.28f));
  const float spacing = static_cast<float>(bollard_spacing);
  for (float x = -4.0f * spacing; x <= 4.0f * spacing; x += spacing)
    tiled_box(fittings, {x - 0.2f, -1.2f, face - 0.25f}, {x + 0.2f, coping_low - 0.05f, face}, 0, 1.0f);
  for (float x : {-2.75f * spacing, 2.25f * spacing}) {
    for (float rail : {-0.25f, 0.25f})
      tiled_box(fittings, {x + rail - 0.03f, -1.8f, face - 0.24f}, {x + rail + 0.03f, coping_high + 0.9f, face - 0.18f},
                1, 1.0f);
    for (float y = -1.6f; y < coping_low; y += 0.3f)
      tiled_box(fittings, {x - 0.25f, y - 0.02f, face - 0.22f}, {x + 0.25f, y + 0.02f, face}, 1, 1.0f);
  }
  x_add_mesh(s, std::move(fittings), fittings_frame);

  // Bollards: a cast-iron post with a waist and a cap, bollard_setback m
  // behind the face, one each side of the berth's middle and then every
  // bollard_spacing m.
  const uint32_t bollard_frame = x_add_frame(s, "bollards", x_none, mat4_identity());
  x_mesh bollards;
  bollards.name = "bollards";
  bollards.materials.push_back(plain(0.14f, 0.14f, 0.15f));
  bollards.materials[0].specular = {0.4f, 0.4f, 0.4f, 1};
  const float setback = face + static_cast<float>(bollard_setback);
  for (float x = 0.5f * spacing; x < l; x += spacing)
    for (float side : {-1.0f, 1.0f}) {
      // Rings are built about the y axis, then moved to their place.
      const size_t first = bollards.positions.size();
      ring(bollards, 0.24f, top, 0.24f, top + 0.08f, 0, false, true);
      ring(bollards, 0.17f, top + 0.08f, 0.13f, top + 0.38f, 0, false, false);
      ring(bollards, 0.13f, top + 0.38f, 0.2f, top + 0.52f, 0, false, false);
      ring(bollards, 0.2f, top + 0.52f, 0.2f, top + 0.6f, 0, false, true);
      for (size_t v = first; v < bollards.positions.size(); ++v)
        bollards.positions[v] = bollards.positions[v] + vec3{side * x, 0, setback};
    }
  x_add_mesh(s, std::move(bollards), bollard_frame);
  add_missing_normals(s);
  return s;
}

// A house 8 m by 6 m with a pitched roof; windows lit in the night variant.
x_scene house(float r, float g, float b, bool night) {
  x_mesh m;
  m.name = "house";
  m.materials.push_back(plain(r, g, b));
  m.materials.push_back(plain(0.55f, 0.2f, 0.15f));
  m.materials.push_back(night ? plain(1.0f, 0.85f, 0.45f) : plain(0.2f, 0.25f, 0.3f));
  if (night) m.materials[2].emissive = {1.0f, 0.85f, 0.45f, 1};
  box(m, {-4, 0, -3}, {4, 5, 3}, 0);
  const uint32_t a = add_vertex(m, {-4.3f, 5, -3.3f}, {0, 1}), bb = add_vertex(m, {4.3f, 5, -3.3f}, {1, 1});
  const uint32_t c = add_vertex(m, {4.3f, 7.5f, 0}, {1, 0}), d = add_vertex(m, {-4.3f, 7.5f, 0}, {0, 0});
  add_face(m, {a, bb, c, d}, {0, 1, -1}, 1);
  const uint32_t e = add_vertex(m, {-4.3f, 5, 3.3f}, {0, 1}), f = add_vertex(m, {4.3f, 5, 3.3f}, {1, 1});
  const uint32_t gg = add_vertex(m, {4.3f, 7.5f, 0}, {1, 0}), h = add_vertex(m, {-4.3f, 7.5f, 0}, {0, 0});
  add_face(m, {e, f, gg, h}, {0, 1, 1}, 1);
  for (float side : {-1.0f, 1.0f}) {
    const uint32_t p = add_vertex(m, {side * 4, 5, -3}, {0, 1}), q = add_vertex(m, {side * 4, 5, 3}, {1, 1});
    const uint32_t t = add_vertex(m, {side * 4, 7.5f, 0}, {0.5f, 0});
    add_face(m, {p, q, t}, {side, 0, 0}, 0);
  }
  for (float x : {-2.2f, 2.2f}) box(m, {x - 0.7f, 2, -3.05f}, {x + 0.7f, 3.4f, -3.0f}, 2);
  return one_mesh(std::move(m));
}

// A tree for the grass tiles: a trunk and two cones of leaves, 9 m high.
x_scene tree() {
  x_mesh m;
  m.name = "tree";
  m.materials.push_back(plain(0.35f, 0.25f, 0.15f));
  m.materials.push_back(plain(0.15f, 0.38f, 0.12f));
  ring(m, 0.3f, 0, 0.25f, 2.5f, 0, false, false);
  ring(m, 2.4f, 2.0f, 0, 6.0f, 1, true, false);
  ring(m, 1.8f, 4.5f, 0, 9.0f, 1, true, false);
  return one_mesh(std::move(m));
}

// A light beam for the designer's "[Beam]": a tall open cone, 300 m from its
// point to a rim 12 m across, pale and self-lit.
x_scene beam() {
  x_mesh m;
  m.name = "beam";
  x_material glow = plain(0.95f, 0.95f, 0.8f);
  glow.emissive = {0.95f, 0.95f, 0.8f, 1};
  m.materials.push_back(glow);
  ring(m, 0, 0, 6.0f, 300.0f, 0, false, false);
  return one_mesh(std::move(m));
}

// A small integer hash for the pictures' per-stone variation.
float hash_unit(uint32_t a, uint32_t b) {
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return static_cast<float>(h & 0xFFFFu) / 65535.0f;
}

// Dressed stone in courses, stone_tile m square: eight courses of four
// blocks, every other course set over by half a block, each block its own
// shade of grey granite with a grain, darker mortar joints and edges.
image stone_picture() {
  constexpr uint32_t size = 256, course = size / 8, block = size / 4, joint = 2;
  random_seed(4409);
  const tiling_fractal grain = make_tiling_fractal(16, 3, 0.55f);
  const tiling_fractal stains = make_tiling_fractal(3, 3, 0.5f);
  image img = make_argb_picture(size, size);
  if (img.empty()) return img;
  for (uint32_t y = 0; y < size; ++y)
    for (uint32_t x = 0; x < size; ++x) {
      const uint32_t row = y / course;
      const uint32_t shifted = (x + (row % 2) * block / 2) % size;
      const uint32_t column = shifted / block;
      const uint32_t in_x = shifted % block, in_y = y % course;
      const float u = static_cast<float>(x) / size, v = static_cast<float>(y) / size;
      const float stain = 0.06f * tiling_fractal_at(stains, u, v);
      if (in_x < joint || in_y < joint) {
        const float m = 0.30f + stain;
        put_texel(img, x, y, argb_of(m, m, m * 0.95f));
        continue;
      }
      const float tone = 0.52f + 0.14f * hash_unit(row, column) + 0.07f * tiling_fractal_at(grain, u, v) + stain;
      const float warm = 0.04f * (hash_unit(column, row) - 0.5f);
      // Worn arrises: the stone darkens toward its joints.
      const uint32_t edge = std::min({in_x - joint, block - 1 - in_x, in_y - joint, course - 1 - in_y});
      const float g = tone * (edge < 3 ? 0.82f + 0.06f * static_cast<float>(edge) : 1.0f);
      put_texel(img, x, y, argb_of(g + warm, g, g - warm));
    }
  return img;
}

// Granite setts for the quay's top, paving_tile m square: sixteen rows of
// small rectangular stones in a running bond, grey with a warm cast.
image paving_picture() {
  constexpr uint32_t size = 256, row_height = size / 16, sett = size / 8, joint = 2;
  random_seed(4421);
  const tiling_fractal grain = make_tiling_fractal(32, 2, 0.5f);
  const tiling_fractal wear = make_tiling_fractal(4, 3, 0.5f);
  image img = make_argb_picture(size, size);
  if (img.empty()) return img;
  for (uint32_t y = 0; y < size; ++y)
    for (uint32_t x = 0; x < size; ++x) {
      const uint32_t row = y / row_height;
      const uint32_t shifted = (x + (row % 2) * sett / 2) % size;
      const uint32_t column = shifted / sett;
      const uint32_t in_x = shifted % sett, in_y = y % row_height;
      const float u = static_cast<float>(x) / size, v = static_cast<float>(y) / size;
      const float worn = 0.05f * tiling_fractal_at(wear, u, v);
      if (in_x < joint || in_y < joint) {
        const float m = 0.26f + worn;
        put_texel(img, x, y, argb_of(m, m * 0.97f, m * 0.92f));
        continue;
      }
      const float g = 0.5f + 0.12f * hash_unit(row + 97, column) + 0.06f * tiling_fractal_at(grain, u, v) + worn;
      put_texel(img, x, y, argb_of(g * 1.03f, g, g * 0.94f));
    }
  return img;
}

image road_picture() {
  constexpr uint32_t size = 128;
  image img = make_argb_picture(size, size);
  if (img.empty()) return img;
  for (uint32_t y = 0; y < size; ++y)
    for (uint32_t x = 0; x < size; ++x) {
      const bool edge = y < 6 || y >= size - 6;
      const bool dash = y >= 62 && y < 66 && x % 64 < 32;
      const uint32_t grain = (x * 7 + y * 13) % 9;
      const float grey = 0.28f + 0.01f * static_cast<float>(grain);
      put_texel(img, x, y, edge || dash ? argb_of(0.9f, 0.9f, 0.85f) : argb_of(grey, grey, grey + 0.02f));
    }
  return img;
}

// The designer's ground looks (patch, runway, track): a grained ground of
// one colour, the runway with a white edge, the track with two ruts.
enum class ground_look { patch, runway, track };
image ground_look_picture(ground_look kind, float r, float g, float b) {
  constexpr uint32_t size = 128;
  image img = make_argb_picture(size, size);
  if (img.empty()) return img;
  for (uint32_t y = 0; y < size; ++y)
    for (uint32_t x = 0; x < size; ++x) {
      const float k = 0.9f + 0.2f * hash_unit(x, y);
      const bool edge = kind == ground_look::runway && (y < 4 || y >= size - 4);
      const bool rut = kind == ground_look::track && ((y >= 36 && y < 44) || (y >= 84 && y < 92));
      const float d = rut ? 0.75f : 1.0f;
      put_texel(img, x, y, edge ? argb_of(0.92f, 0.92f, 0.9f) : argb_of(r * k * d, g * k * d, b * k * d));
    }
  return img;
}

// ---------------------------------------------------------------- placing

// Degrees of a point metres east and north of the tile's centre.
void degrees_at(double e, double n, double* lon, double* lat) {
  using namespace sample_bay;
  *lat = centre_lat + n / metres_per_degree;
  *lon = centre_lon + e / (metres_per_degree * std::cos(*lat / 57.29578));
}

std::string object_line(const char* name, double e, double n, float p0, float p1, float p2, float p3, float p4) {
  double lon = 0, lat = 0;
  degrees_at(e, n, &lon, &lat);
  char line[256];
  std::snprintf(line, sizeof line, "%s\t%f\t%f\t%f\t%f\t%f\t%f\t%f\n", name, lon, lat, p0, p1, p2, p3, p4);
  return line;
}

std::string place_line(double e, double n, float heading, const char* text) {
  double lon = 0, lat = 0;
  degrees_at(e, n, &lon, &lat);
  char line[256];
  if (text)
    std::snprintf(line, sizeof line, "%8.6f   %8.6f   %s\n", lon, lat, text);
  else
    std::snprintf(line, sizeof line, "%8.6f   %8.6f   %5.3f\n", lon, lat, heading);
  return line;
}

// The user object file of the harbour.
std::string objects_txt() {
  std::string t = "// Sample Bay: the harbour, its marks and the houses above the quay.\n";
  // Lateral marks either side of the channel into the harbour's mouth, and
  // the four cardinal marks round the shoal south-east of it: lights whose
  // definitions carry their floating buoys.
  t += object_line("common\\lateral_red.def", 230, -420, 0, 0, 1, 1, 1);
  t += object_line("common\\lateral_green.def", 420, -250, 0, 0, 1, 1, 1);
  // The green mark's bell, scaled to 20 m: full volume within 20 m, heard
  // out to 300 m.
  t += object_line("common\\bell.wav", 420, -250, 0, 0, 20, 20, 20);
  t += object_line("common\\cardinal_n.def", 800, -600, 0, 0, 1, 1, 1);
  t += object_line("common\\cardinal_e.def", 1000, -800, 0, 0, 1, 1, 1);
  t += object_line("common\\cardinal_s.def", 800, -1000, 0, 0, 1, 1, 1);
  t += object_line("common\\cardinal_w.def", 600, -800, 0, 0, 1, 1, 1);
  // The quay along the basin's northern edge and the pier off it, both
  // standing at the water level (groups count their height from it).
  t += object_line("common\\quay_group_fixed.x", 0, sample_bay::quay_north, 0, 0, 1, 1, 1);
  // The pier turned to run south from its root.
  t += object_line("common\\pier_group_fixed.x", sample_bay::pier_east, sample_bay::pier_root_north, 0, 3.14159f, 1, 1, 1);
  // The ferry at its berth at the quay's west end, bow south: its script
  // sails it across the basin and back (30 ticks a second for its
  // propeller, no trigger distance).
  t += object_line("common\\robo_ferry_anim.x", ferry_berth_east, ferry_berth_north, 0, ferry_berth_heading, 1, 30, 0);
  // The lighthouse at the end of the breakwater, its sector light in the
  // lantern 16 m above the breakwater's top.
  t += object_line("common\\lighthouse.x", 120, -318, 0, 0, 1, 1, 1);
  t += object_line("common\\lighthouse.def", 120, -318, 16.1f, 0, 1, 1, 1);
  // Houses above the quay; the first has lit windows at night.
  t += object_line("common\\house_a.x", -160, 440, 0, 0.2f, 1, 1, 1);
  t += object_line("common\\house_b.x", -60, 470, 0, -0.1f, 1, 1, 1);
  t += object_line("common\\house_c.x", 60, 455, 0, 0.15f, 1, 1, 1);
  t += object_line("common\\house_d.x", 170, 430, 0, -0.3f, 1.2f, 1, 1.2f);
  // Smoke from the second house's chimney at its ridge, and a fire on the
  // beach west of the harbour: the size sets the plume (puffs of 2 m and
  // 1.5 m rising at five of them a second).
  t += object_line("[Smoke]", -60, 470, 7.6f, 2, 95, 95, 100);
  t += object_line("[Fire]", -600, 0, 0, 1.5f, 0, 0, 0);
  // The road along the quay, heading east, 8 m wide and 320 m long.
  t += object_line("common\\road_quay.jpg", -160, 330, 0, 0, 8, 320, 0);
  // Crates on the quay, a relative group turned by an eighth of a turn and
  // twice the size; the harbour lights, an absolute group.
  t += object_line("moorings.txt", -40, 310, 0, 0.7854f, 2, 2, 2);
  t += object_line("abs_harbour_lights.txt", 0, 0, 0, 0, 1, 1, 1);
  // Bushes and the harbour's sign on the grass between the quay and the
  // road, facing whoever looks at them; the bushes sway in the wind.
  t += object_line("common\\sign_decal_fixed.dds", 40, 338, 0, 0, 6, 5, 0);
  t += object_line("common\\bush_decal.dds", -95, 340, 0, 0, 4, 3, 0);
  t += object_line("common\\bush_decal.dds", -70, 344, 0, 0, 3, 2.5f, 0);
  t += object_line("common\\bush_decal.dds", -25, 342, 0, 0, 3.5f, 2.8f, 0);
  t += object_line("common\\bush_decal.dds", 95, 341, 0, 0, 4, 3.2f, 0);
  t += object_line("common\\bush_decal.dds", 130, 337, 0, 0, 3, 2.4f, 0);
  return t;
}

// Crates in a row, metres from the group's line.
std::string moorings_txt() {
  return "// Crates on the quay, metres east and north of the group's place.\n"
         "common\\box.x\t0\t0\t0\t0\t1\t1\t1\n"
         "common\\box.x\t2\t0\t0\t0\t1\t1\t1\n"
         "common\\box.x\t4\t0\t0\t0.3\t1\t1\t1\n"
         "common\\box.x\t1\t0\t1\t0\t1\t1\t1\n";
}

// Lights at night: a white row along the waterfront just behind the
// quay's paving, from the pier's root, a field
// of warm lights round the pier's landward end (those that would fall into
// the water are left out), and a red light blinking at the pier's head,
// 2.5 m above the water over the 8 m deep basin. Light rows and light
// arrays lie on the ground, so they stand on the land beside the pier,
// which itself stands over the basin.
std::string harbour_lights_txt() {
  std::string t = "// The lights of the harbour, geographic positions.\n";
  t += object_line("[PathWhite]", -120, 307.5, 0, 0, 3, 120, 1.5f);
  t += object_line("[LightArray]", -150, 320, 25, 16, 255, 210, 140);
  t += object_line("[Blink]", -120, 210, 10.5f, 1.5f, 255, 60, 0);
  return t;
}

// Three mooring buoys in a row 40 m ahead of wherever the group is put,
// 30 m apart, as the designer saves a group relative to the camera (metres
// east and north of it, floating at the water level).
std::string mooring_buoys_txt() {
  double lon = 0, lat = 0;
  degrees_at(0, 150, &lon, &lat);
  char head[160];
  std::snprintf(head, sizeof head,
                "\n// User objects saved in meters relative to camera\n// Original position = %f\t%f\n\n", lon, lat);
  std::string t = head;
  for (const float east : {-30.0f, 0.0f, 30.0f}) {
    char line[128];
    std::snprintf(line, sizeof line, "float_can_red.x\t%f\t%f\t%f\t%f\t%f\t%f\t%f\n", east, 40.0, 0.0, 0.0, 1.0,
                  1.0, 1.0);
    t += line;
  }
  return t;
}

// Trees on the grass: a few per tile of the texture map, in tile fractions.
std::string grass_tiles_txt(float tile_metres) {
  char head[128];
  std::snprintf(head, sizeof head, "// Trees of the grass texture\n// tile size = %.1f\n", tile_metres);
  std::string t = head;
  const float spots[][2] = {{0.2f, 0.3f}, {0.7f, 0.2f}, {0.45f, 0.65f}, {0.8f, 0.8f}, {0.15f, 0.85f}};
  for (const auto& s : spots) {
    char line[128];
    std::snprintf(line, sizeof line, "common\\tree.x %.2f %.2f 0 0 1 1 1\n", s[0], s[1]);
    t += line;
  }
  return t;
}

std::string locations_txt() {
  return place_line(0, 0, 1.5708f, nullptr) + place_line(300, -600, 2.4f, nullptr) +
         place_line(-1500, -900, 0.8f, nullptr);
}

std::string titles_txt() {
  return place_line(0, 0, 0, "Sample Harbour") + place_line(-700, 1700, 0, "West Hill") +
         place_line(900, 1200, 0, "East Hill") + place_line(800, -800, 0, "Shoal");
}

// The bay's radio stations, kept once for its navaids.txt and for the
// world navaid database: an NDB on the breakwater, a VOR on the west hill
// and the harbour's localizer. Frequencies as shown (kHz, MHz).
struct bay_station {
  int record_type;  // database record type: 2 NDB, 3 VOR, 4 localizer
  const char* word;
  const char* id;
  double frequency;
  double e, n;  // m from the harbour
  double heading;
};
constexpr bay_station bay_stations[] = {
    {2, "ADF", "SBY", 375.0, 120, -318, 0.0},
    {3, "VOR", "WHL", 113.9, -700, 1700, 0.0},
    {4, "ILS", "ISBH", 110.3, 0, -1500, 0.0},
};

std::string navaids_txt() {
  std::string t =
      "// Trallis - NavAids File \n"
      "// \n"
      "// Type\tName\tFreq\tEast\tNorth\tHdg\tRange \n"
      "// ----\t----\t----\t----\t-----\t---\t----- \n"
      "\n";
  for (const bay_station& s : bay_stations) {
    char line[160];
    double lon = 0, lat = 0;
    degrees_at(s.e, s.n, &lon, &lat);
    if (s.record_type == 4)
      std::snprintf(line, sizeof line, "ILS\t%s\t%5.2f\t%8.6f\t%8.6f\t%5.2f\t100000\n", s.id, s.frequency, lon, lat,
                    s.heading);
    else
      std::snprintf(line, sizeof line, "%s\t%s\t%5.2f\t%8.6f\t%8.6f\t0\t100000\n", s.word, s.id, s.frequency, lon, lat);
    t += line;
  }
  return t;
}

// One database record: type, latitude, longitude, elevation (ft),
// frequency (kHz for NDBs, hundredths of a MHz otherwise), range (nm),
// heading, identifier.
std::string database_line(int type, double lat, double lon, int elevation, double frequency, int range, double heading,
                          const char* id) {
  char line[160];
  std::snprintf(line, sizeof line, "%-2d %12.8f %13.8f %6d %5.0f %4d %11.3f %s\n", type, lat, lon, elevation, frequency,
                range, heading, id);
  return line;
}

// tools\earth_nav.dat: three header lines, the bay's stations, a glide
// slope beside the localizer (a record type no navaid list takes), and
// stations beyond the bay's tile, one of them a DME a little east of it.
std::string earth_nav_dat() {
  std::string t =
      "Navaid database of the sample data tree\n"
      "Type Latitude Longitude Elevation Frequency Range Heading Identifier\n"
      "\n";
  double lon = 0, lat = 0;
  for (const bay_station& s : bay_stations) {
    degrees_at(s.e, s.n, &lon, &lat);
    const double stored = s.record_type == 2 ? s.frequency : s.frequency * 100.0;
    t += database_line(s.record_type, lat, lon, 30, stored, s.record_type == 2 ? 25 : 40, s.heading, s.id);
  }
  degrees_at(150, -1400, &lon, &lat);
  t += database_line(6, lat, lon, 10, 33500, 10, 300000.0, "ISBH");
  using namespace sample_bay;
  t += database_line(12, south + 0.05, west + tile_degrees + 0.02, 40, 11030, 40, 0.0, "DSB");
  t += database_line(3, south + 0.3, west - 0.2, 800, 11470, 130, 0.0, "NTH");
  t += database_line(2, south - 0.4, west + 0.6, 20, 402, 50, 0.0, "OFS");
  return t;
}

bool write_text(const std::string& path, const std::string& text) { return write_output_file(path, text.data(), text.size()); }

bool write_model(const std::string& path, const x_scene& s) {
  return x_write_scene_file(path.c_str(), s, x_write_format::text);
}

}  // namespace

bool write_sample_bay_objects(const std::string& run) {
  const std::string common = run + "/common/";
  const float north_bands[2][3] = {{yellow[0], yellow[1], yellow[2]}, {black[0], black[1], black[2]}};
  const float south_bands[2][3] = {{black[0], black[1], black[2]}, {yellow[0], yellow[1], yellow[2]}};
  const float east_bands[3][3] = {
      {black[0], black[1], black[2]}, {yellow[0], yellow[1], yellow[2]}, {black[0], black[1], black[2]}};
  const float west_bands[3][3] = {
      {yellow[0], yellow[1], yellow[2]}, {black[0], black[1], black[2]}, {yellow[0], yellow[1], yellow[2]}};
  const bool models = write_model(common + "float_can_red.x", can_buoy()) &&
                      write_model(common + "float_cone_green.x", cone_buoy()) &&
                      write_model(common + "float_cardinal_n.x", cardinal_buoy(north_bands, 2, true, true)) &&
                      write_model(common + "float_cardinal_s.x", cardinal_buoy(south_bands, 2, false, false)) &&
                      write_model(common + "float_cardinal_e.x", cardinal_buoy(east_bands, 3, true, false)) &&
                      write_model(common + "float_cardinal_w.x", cardinal_buoy(west_bands, 3, false, true)) &&
                      write_model(common + "pier_group_fixed.x", pier()) &&
                      write_model(common + "quay_group_fixed.x", quay()) &&
                      write_picture(common + "quay_stone.jpg", stone_picture(), image_file_format::jpg, 90) &&
                      write_picture(common + "quay_paving.jpg", paving_picture(), image_file_format::jpg, 90) &&
                      write_model(common + "house_a.x", house(0.92f, 0.88f, 0.78f, false)) &&
                      write_model(common + "house_a_n.x", house(0.92f, 0.88f, 0.78f, true)) &&
                      write_model(common + "house_b.x", house(0.85f, 0.72f, 0.55f, false)) &&
                      write_model(common + "house_c.x", house(0.95f, 0.95f, 0.92f, false)) &&
                      write_model(common + "house_d.x", house(0.7f, 0.78f, 0.86f, false)) &&
                      write_model(common + "tree.x", tree()) &&
                      write_picture(common + "road_quay.jpg", road_picture(), image_file_format::jpg, 90) &&
                      write_picture(common + "harbour_patch.jpg",
                                    ground_look_picture(ground_look::patch, 0.55f, 0.53f, 0.5f),
                                    image_file_format::jpg, 90) &&
                      write_picture(common + "grass_runway.jpg",
                                    ground_look_picture(ground_look::runway, 0.3f, 0.5f, 0.22f),
                                    image_file_format::jpg, 90) &&
                      write_picture(common + "sand_track.jpg",
                                    ground_look_picture(ground_look::track, 0.78f, 0.7f, 0.52f),
                                    image_file_format::jpg, 90) &&
                      fs_create_directories(run + "/graphics") && write_model(run + "/graphics/beam.x", beam()) &&
                      write_sample_bay_array_looks(run);
  if (!models) return false;

  // The texture tile of the generator: 32 cells of 0.1 degree / 512 rows.
  const float tile_metres = 32.0f * static_cast<float>(sample_bay::tile_degrees * sample_bay::metres_per_degree /
                                                       sample_bay::grid_lines);
  const std::string scenery = run + "/scenery/Sample Bay/";
  return write_text(scenery + "objects.txt", objects_txt()) && write_text(scenery + "moorings.txt", moorings_txt()) &&
         write_text(scenery + "abs_harbour_lights.txt", harbour_lights_txt()) &&
         write_text(scenery + "rel_mooring_buoys.txt", mooring_buoys_txt()) &&
         write_text(scenery + "bay_grass.txt", grass_tiles_txt(tile_metres)) &&
         write_text(scenery + "locations.txt", locations_txt()) && write_text(scenery + "titles.txt", titles_txt()) &&
         write_text(scenery + "navaids.txt", navaids_txt()) && fs_create_directories(run + "/tools") &&
         write_text(run + "/tools/earth_nav.dat", earth_nav_dat());
}
