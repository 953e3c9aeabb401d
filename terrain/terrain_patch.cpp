// One patch of a terrain grid: its buffers, its vertex grid at a level of
// detail, the refill from the elevation grid, the land and shore lists and
// the fitting of an edge to a coarser neighbour.
#include "terrain/terrain_patch.h"

#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "platform/gfx/gfx_device.h"
#include "terrain/terrain.h"

namespace {

// Triangles this close to the sea level (m) go into both lists, so that the
// waterline is drawn by the land passes and by the passes under water.
constexpr float waterline_band = 5.0f;
// The coarsest texture level: the land volume at 1/16 size.
constexpr int32_t coarsest_texture_level = 4;

template <class buffer_type>
void release_buffer(buffer_type*& b) {
  if (b) b->release();
  b = nullptr;
}

// Vertices a side of a patch at a step.
uint32_t side_vertices(int32_t quads) { return static_cast<uint32_t>(quads) + 1; }

}  // namespace

bool terrain_patch::create(int32_t cell_count, float size, int32_t finest_step, terrain* land) {
  cells = cell_count;
  cell_size = size;
  base_step = std::max(1, finest_step);
  owner = land;
  gfx_device* d = g_app.device;
  if (!d) return false;
  const auto side = static_cast<uint32_t>(cells / base_step);
  const uint32_t vertex_bytes = (side + 1) * (side + 1) * sizeof(terrain_vertex);
  const uint32_t index_bytes = side * side * 6 * sizeof(uint16_t);
  if (!g_app.check_hr(d->create_vertex_buffer(vertex_bytes, 0, terrain_vertex_fvf, POOL_MANAGED, &vertex_buffer),
                      "terrain", __LINE__))
    return false;
  if (!g_app.check_hr(d->create_index_buffer(index_bytes, 0, FMT_INDEX16, POOL_MANAGED, &land_indices), "terrain",
                      __LINE__))
    return false;
  if (!g_app.check_hr(d->create_index_buffer(index_bytes, 0, FMT_INDEX16, POOL_MANAGED, &shore_indices), "terrain",
                      __LINE__))
    return false;
  set_step(base_step);
  return true;
}

bool terrain_patch::init(int32_t cell_count, float size, int32_t finest_step, terrain* land) {
  cells = cell_count;
  cell_size = size;
  base_step = std::max(1, finest_step);
  owner = land;
  set_step(base_step);
  return true;
}

void terrain_patch::set_step(int32_t new_step) {
  // The buffers hold the base step's grid and no finer one.
  step = std::max(new_step, base_step);
  quads = cells / step;
  const int32_t scale = owner ? owner->grid_scale : 1;
  quad_size = cell_size * static_cast<float>(step) * static_cast<float>(scale);
  texture_level = 0;
  while (texture_level < coarsest_texture_level && (1 << texture_level) < step) ++texture_level;
  // A flat grid until the next refill.
  drawn_heights.clear();

  void* vertices = nullptr;
  void* indices = nullptr;
  if (!vertex_buffer || !land_indices) return;
  if (vertex_buffer->lock(0, 0, &vertices, 0) != S_OK) return;
  if (land_indices->lock(0, 0, &indices, 0) != S_OK) {
    vertex_buffer->unlock();
    return;
  }
  vertex_count = 0;
  land_index_count = 0;
  // A land patch spreads the texture grid_scale times across itself, an
  // outer tile grid_scale times across each of its quads.
  const float t = base_step > 1 ? static_cast<float>(scale)
                                : static_cast<float>(scale) / static_cast<float>(std::max(quads, 1));
  auto* v = static_cast<terrain_vertex*>(vertices);
  for (int32_t j = 0; j <= quads; ++j) {
    for (int32_t i = 0; i <= quads; ++i) {
      terrain_vertex& out = v[vertex_count++];
      out = {static_cast<float>(i) * quad_size, 0.0f, static_cast<float>(j) * quad_size, 0.0f, 1.0f, 0.0f,
             static_cast<float>(i) * t, static_cast<float>(j) * t, 0.0f, 0.0f, 0.0f};
    }
  }
  land_indices->unlock();
  vertex_buffer->unlock();
}

void terrain_patch::release() {
  release_buffer(vertex_buffer);
  release_buffer(land_indices);
  release_buffer(shore_indices);
}

void terrain_patch::refill(const int16_t* elevations, const uint8_t* texture_map, int32_t slices, int32_t cols,
                           int32_t rows, int32_t first_col, int32_t first_row) {
  max_height = 0;
  drawn_heights.clear();
  const int32_t scale = owner ? owner->grid_scale : 1;
  void* locked = nullptr;
  if (vertex_buffer && vertex_buffer->lock(0, 0, &locked, 0) == S_OK) {
    const int32_t g = step * scale;
    const auto s = static_cast<float>(std::max(1, slices));
    const float outside = g_world.default_ground_height;
    auto* v = static_cast<terrain_vertex*>(locked);
    const uint32_t side = side_vertices(quads);
    for (int32_t r = 0; r <= quads; ++r) {
      for (int32_t c = 0; c <= quads; ++c) {
        terrain_vertex& out = v[static_cast<uint32_t>(r) * side + static_cast<uint32_t>(c)];
        // 64-bit, so that no grid position wraps however far the window lies.
        const int64_t t = static_cast<int64_t>(first_row) + static_cast<int64_t>(r) * g;
        const int64_t u = static_cast<int64_t>(first_col) + static_cast<int64_t>(c) * g;
        // A vertex has data only when the quad starting at it lies inside
        // the grid.
        if (elevations && texture_map && t >= 0 && t + g < rows && u >= 0 && u + g < cols) {
          const auto at = static_cast<size_t>(t * cols + u);
          const auto h = static_cast<float>(elevations[at]);
          const auto east = static_cast<float>(elevations[at + static_cast<size_t>(g)]);
          const auto north = static_cast<float>(elevations[at + static_cast<size_t>(g) * static_cast<size_t>(cols)]);
          const vec3 n = vec3_normalize({h - east, quad_size, h - north});
          out.y = h;
          out.nx = n.x;
          out.ny = n.y;
          out.nz = n.z;
          out.w = (static_cast<float>(texture_map[at]) + 0.5f) / s;
          max_height = std::max(max_height, h);
        } else {
          out.y = outside;
          out.nx = 0.0f;
          out.ny = 1.0f;
          out.nz = 0.0f;
          out.w = 0.0f;
        }
        out.drop = 0.0f;
      }
    }
    drawn_heights.resize(static_cast<size_t>(side) * side);
    for (size_t k = 0; k < drawn_heights.size(); ++k) drawn_heights[k] = v[k].y;
    vertex_buffer->unlock();
  }
  build_index_lists();

  if (!g_app.use_curvature || !vertex_buffer || vertex_buffer->lock(0, 0, &locked, 0) != S_OK) return;
  // The earth's radius squared held as the float it was always taken as;
  // the root in double so that the drop keeps centimetres at 10 km.
  const auto radius_squared = static_cast<double>(static_cast<float>(earth_radius * earth_radius));
  const vec3 offset = owner ? owner->grid_offset : vec3{0, 0, 0};
  auto* v = static_cast<terrain_vertex*>(locked);
  for (uint32_t k = 0; k < vertex_count; ++k) {
    const double px = static_cast<double>(v[k].x) + static_cast<double>(offset.x) + static_cast<double>(x);
    const double pz = static_cast<double>(v[k].z) + static_cast<double>(offset.z) + static_cast<double>(z);
    const double inside = std::max(0.0, radius_squared - (px * px + pz * pz));
    v[k].drop = static_cast<float>(earth_radius - std::sqrt(inside));
    if (k < drawn_heights.size()) drawn_heights[k] = v[k].y - v[k].drop;
  }
  vertex_buffer->unlock();
}

void terrain_patch::build_index_lists() {
  land_index_count = 0;
  shore_index_count = 0;
  if (!vertex_buffer || !land_indices || !shore_indices) return;
  void* vertices = nullptr;
  void* land = nullptr;
  void* shore = nullptr;
  if (vertex_buffer->lock(0, 0, &vertices, LOCK_READONLY) != S_OK) return;
  if (land_indices->lock(0, 0, &land, 0) != S_OK) {
    vertex_buffer->unlock();
    return;
  }
  if (shore_indices->lock(0, 0, &shore, 0) != S_OK) {
    land_indices->unlock();
    vertex_buffer->unlock();
    return;
  }
  const float sea_level = g_world.water_level;
  const float hi = sea_level + waterline_band, lo = sea_level - waterline_band;
  const auto* v = static_cast<const terrain_vertex*>(vertices);
  auto* land_out = static_cast<uint16_t*>(land);
  auto* shore_out = static_cast<uint16_t*>(shore);
  const uint32_t side = side_vertices(quads);
  auto add = [&](uint32_t a, uint32_t b, uint32_t c) {
    const float ha = v[a].y, hb = v[b].y, hc = v[c].y;
    if (ha < hi || hb < hi || hc < hi) {
      shore_out[shore_index_count++] = static_cast<uint16_t>(a);
      shore_out[shore_index_count++] = static_cast<uint16_t>(b);
      shore_out[shore_index_count++] = static_cast<uint16_t>(c);
    }
    if (ha > lo || hb > lo || hc > lo) {
      land_out[land_index_count++] = static_cast<uint16_t>(a);
      land_out[land_index_count++] = static_cast<uint16_t>(b);
      land_out[land_index_count++] = static_cast<uint16_t>(c);
    }
  };
  for (uint32_t r = 0; r < static_cast<uint32_t>(quads); ++r) {
    for (uint32_t c = 0; c < static_cast<uint32_t>(quads); ++c) {
      // Both triangles share the south-west to north-east diagonal.
      const uint32_t a = r * side + c, b = a + 1, n = a + side, d = a + side + 1;
      add(a, n, d);
      add(d, b, a);
    }
  }
  shore_indices->unlock();
  land_indices->unlock();
  vertex_buffer->unlock();
}

void terrain_patch::stitch_edge(int32_t code) {
  void* locked = nullptr;
  if (!vertex_buffer || vertex_buffer->lock(0, 0, &locked, 0) != S_OK) return;
  auto* v = static_cast<terrain_vertex*>(locked);
  const int32_t n = quads;
  const auto w = static_cast<int32_t>(side_vertices(quads));
  auto at = [&](int32_t row, int32_t column) -> float& { return v[row * w + column].y; };
  // Codes 0 to 3 fit a neighbour at twice the step: its edge has a vertex
  // at every second one of ours, and ours in between lie on its edge.
  // Codes 4 to 7 fit a neighbour with one quad along the whole edge.
  switch (code) {
    case 0:
    case 1: {
      const int32_t column = code == 0 ? 0 : n;
      for (int32_t r = 1; r < n; r += 2) at(r, column) = 0.5f * (at(r - 1, column) + at(r + 1, column));
      break;
    }
    case 2:
    case 3: {
      const int32_t row = code == 2 ? n : 0;
      for (int32_t c = 1; c < n; c += 2) at(row, c) = 0.5f * (at(row, c - 1) + at(row, c + 1));
      break;
    }
    case 4:
    case 5: {
      const int32_t row = code == 4 ? n : 0;
      const float first = at(row, 0), last = at(row, n);
      for (int32_t k = 1; k < n; ++k) {
        const float f = static_cast<float>(k) / static_cast<float>(n);
        at(row, k) = first + (last - first) * f;
      }
      break;
    }
    case 6:
    case 7: {
      const int32_t column = code == 6 ? 0 : n;
      const float first = at(0, column), last = at(n, column);
      for (int32_t k = 1; k < n; ++k) {
        const float f = static_cast<float>(k) / static_cast<float>(n);
        at(k, column) = first + (last - first) * f;
      }
      break;
    }
    default:
      break;
  }
  // The fitted edges are drawn at their new heights.
  if (drawn_heights.size() == static_cast<size_t>(w) * static_cast<size_t>(w)) {
    for (int32_t k = 0; k <= n; ++k) {
      for (const int32_t i : {k * w, k * w + n, k, n * w + k}) {
        const auto u = static_cast<size_t>(i);
        drawn_heights[u] = v[u].y - v[u].drop;
      }
    }
  }
  vertex_buffer->unlock();
}

// ---------------------------------------------------------------- draws

void terrain_patch::place(float y) {
  const vec3 offset = owner ? owner->grid_offset : vec3{0, 0, 0};
  world = mat4_translation(offset.x + x, y, offset.z + z);
}

void terrain_patch::draw_list(gfx_index_buffer* indices, uint32_t index_count) {
  gfx_device* d = g_app.device;
  if (!d || !indices || !vertex_buffer || index_count < 3) return;
  d->set_fvf(terrain_vertex_fvf);
  d->set_indices(indices);
  d->set_stream_source(0, vertex_buffer, 0, sizeof(terrain_vertex));
  d->draw_indexed_primitive(PT_TRIANGLELIST, 0, 0, vertex_count, 0, index_count / 3);
}

void terrain_patch::draw_land() {
  // Heights are altitudes above the datum; the origin's height comes off.
  place(-g_world.origin_offset.y);
  if (gfx_device* d = g_app.device) d->set_transform(TS_WORLD, &world);
  draw_list(land_indices, land_index_count);
}

void terrain_patch::draw_shore() {
  place(-g_world.origin_offset.y);
  if (gfx_device* d = g_app.device) d->set_transform(TS_WORLD, &world);
  draw_list(shore_indices, shore_index_count);
}

namespace {

// world x the device's view x projection.
mat4 world_view_projection(gfx_device* d, const mat4& world) {
  mat4 view, projection;
  d->get_transform(TS_VIEW, &view);
  d->get_transform(TS_PROJECTION, &projection);
  return world * view * projection;
}

const char* const cascade_matrix_names[4] = {"g_mShadowViewProjection0", "g_mShadowViewProjection1",
                                              "g_mShadowViewProjection2", "g_mShadowViewProjection3"};

void set_effect_matrices(gfx_device* d, gfx_effect* e, terrain_patch& p, int first_cascade, int last_cascade) {
  d->set_transform(TS_WORLD, &p.world);
  for (int k = first_cascade; k <= last_cascade; ++k) {
    const auto i = static_cast<size_t>(k);
    p.shader_matrix = p.world * g_world.shadow_view[i] * g_world.shadow_projection[i];
    e->set_matrix(cascade_matrix_names[k], &p.shader_matrix);
  }
  p.shader_matrix = world_view_projection(d, p.world);
  e->set_matrix("g_mWorldViewProjection", &p.shader_matrix);
  e->set_matrix("g_mWorld", &p.world);
  e->commit_changes();
}

}  // namespace

void terrain_patch::draw_land_effect(gfx_effect* effect) {
  gfx_device* d = g_app.device;
  if (!d || !effect) return;
  place(-g_world.origin_offset.y);
  set_effect_matrices(d, effect, *this, 0, 2);
  draw_list(land_indices, land_index_count);
}

void terrain_patch::draw_shore_effect(gfx_effect* effect) {
  gfx_device* d = g_app.device;
  if (!d || !effect) return;
  place(-g_world.origin_offset.y);
  set_effect_matrices(d, effect, *this, 3, 3);
  draw_list(shore_indices, shore_index_count);
}

void terrain_patch::draw_flat() {
  gfx_device* d = g_app.device;
  if (!d) return;
  place(g_world.water_level - g_world.origin_offset.y);
  // Pressed onto the sea surface: the radar sees land as a flat outline.
  world.m[1][1] = 0.001f;
  d->set_transform(TS_WORLD, &world);
  draw_list(shore_indices, shore_index_count);
}

void terrain_patch::draw_depth() {
  gfx_device* d = g_app.device;
  if (!d || !g_world.sonar_vertex_shader || !g_world.sonar_pixel_shader) return;
  place(-g_world.origin_offset.y);
  d->set_transform(TS_WORLD, &world);
  shader_matrix = mat4_transpose(world * g_world.sonar_view * g_world.sonar_projection);
  d->set_vertex_shader_constant_f(0, &shader_matrix.m[0][0], 4);
  // (x, y, z, 1) . c4 is the vertex's altitude above the datum.
  const float altitude[4] = {world.m[0][1], world.m[1][1], world.m[2][1], world.m[3][1] + g_world.origin_offset.y};
  d->set_vertex_shader_constant_f(4, altitude, 1);
  shader_matrix = mat4_transpose(world);
  d->set_vertex_shader_constant_f(5, &shader_matrix.m[0][0], 4);
  d->set_vertex_shader(g_world.sonar_vertex_shader);
  d->set_pixel_shader(g_world.sonar_pixel_shader);
  draw_list(shore_indices, shore_index_count);
  d->set_vertex_shader(nullptr);
  d->set_pixel_shader(nullptr);
}

void terrain_patch::draw_water(gfx_effect* effect) {
  gfx_device* d = g_app.device;
  if (!d || !effect) return;
  place(g_world.water_level - g_world.origin_offset.y);
  shader_matrix = world_view_projection(d, world);
  effect->set_matrix("g_mWorldViewProjection", &shader_matrix);
  effect->set_matrix("g_mWorld", &world);
  effect->commit_changes();
  draw_list(shore_indices, shore_index_count);
}
