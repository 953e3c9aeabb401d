// The sea mesh: the tiled sea's vertex patch, outer ring and level index
// sets; the view-adaptive mesh refined toward a point ahead of the camera;
// their vertex fills from the finished wave step (with the bow wave of the
// nearest boat on the adaptive mesh); the origin shift, the mode switch and
// the caustic animation.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/globals.h"
#include "ocean_sky/sea.h"
#include "platform/gfx/gfx.h"
#include "scene_graph/light.h"

namespace {

// Corners of the adaptive mesh's start square, cells from its centre.
constexpr float mesh_half_span = 65536.0f;
// A hypotenuse of legs of one cell is 1.414 cells: no finer split.
constexpr float least_split = 1.415f;
constexpr float max_detail = 16500.0f;
// The adaptive mesh follows the camera in steps of this many cells, so a
// vertex keeps its grid point between steps.
constexpr int32_t mesh_move_cells = 16;
// Camera heights below 8 cells count as 8 for the rebuild test: a boat
// bobbing on the water does not rebuild the mesh.
constexpr float least_rebuild_cells = 8.0f;
// The mesh is rebuilt when the camera height changes by a factor e^0.25.
constexpr float rebuild_log_step = 0.25f;
// The ring's inner corners, at plus and minus one ring cell, move in to
// 0.9 so that the tiles overlap the hole's edge.
constexpr float ring_hole_pull = 0.9f;

// Bow waves: only a source faster than this displaces the sea, m/s.
constexpr float bow_wave_least_speed = 2.5f;
constexpr float gravity = 9.81f;
constexpr float half_pi = 1.5707964f;
constexpr float pi = 3.1415927f;
// The picture's transverse wave is 80 texels a quarter wave length of
// pi v^2 / 2g at the source's wave scale.
constexpr float bow_wave_texels = 80.0f;
// Metres of height per texel step of the picture, at one texel a metre.
constexpr float bow_wave_height = 0.05f;
constexpr float bow_wave_foam = 0.02f;
// Above this length Froude number the fast hull's picture is used.
constexpr float fast_froude = 0.6f;
// The bow sits at row 512, column 50 of the picture; the byte 127 is the
// still water level.
constexpr float bow_wave_row = 512.0f;
constexpr float bow_wave_column = 50.0f;
constexpr int32_t bow_wave_level = 127;
// Texels read lie two inside the picture's edges, so their neighbours do.
constexpr float bow_wave_first = 3.0f;
constexpr float bow_wave_end = 1022.0f;

// Caustics: 32 frames at 20 a second; the pattern drifts at a fifth of the
// wind's path and repeats five times a patch.
constexpr int32_t caustic_frames = 32;
constexpr float caustic_frame_rate = 20.0f;
constexpr float caustic_drift = 0.2f;
constexpr float caustic_repeats = 5.0f;

// A float cell coordinate as a whole number, 0 where it is not a number
// and held within +-2^30 so that the conversion is defined.
int32_t whole_cells(float v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int32_t>(std::clamp(v, -1073741824.0f, 1073741824.0f));
}

// Indices of the tile levels: every level whole, then the finest again by
// blocks; both share the index buffer with the adaptive mesh.
constexpr uint32_t tile_index_total() {
  uint32_t n = 0;
  for (int32_t l = 0; l < sea_tile_levels; ++l) {
    const uint32_t cells = static_cast<uint32_t>(sea_size) >> l;
    const uint32_t level = 6 * cells * cells + (l > 0 ? 12 * cells : 0);
    n += l < sea_block_levels ? 2 * level : level;
    // Each block's four edges: a border triangle for each cell along them.
    if (l > 0 && l < sea_block_levels) n += 3 * 4 * cells * static_cast<uint32_t>(sea_tile_blocks);
  }
  return n;
}
static_assert(tile_index_total() <= sea_mesh_index_capacity, "the tile levels fit the sea's index buffer");
static_assert((sea_size >> (sea_block_levels - 1)) % sea_tile_blocks == 0, "the blocks hold whole cells");

int32_t wrap_grid(int32_t v) {
  int32_t r = v % sea_size;
  return r < 0 ? r + sea_size : r;
}

}  // namespace

bool sea::main_thread_owns_step() const {
  if (!worker_running()) return true;
  // A finished step waits for the main thread, or the worker is parked
  // between steps: either way no step writes the fields.
  return step_ready.load() || worker_suspended.load();
}

void sea::add_vertex(float x, float y, float z) {
  const uint32_t n = mesh_vertex_count;
  sea_vertex& v = locked_vertices[n];
  v.position = {x, y, z};
  v.normal = {0.0f, 1.0f, 0.0f};
  v.foam = 0.0f;
  vertex_x[n] = static_cast<int32_t>(x);
  vertex_z[n] = static_cast<int32_t>(z);
  vertex_detail[n] = 0.0f;
  mesh_vertex_count = n + 1;
}

void sea::subdivide(uint32_t a, uint32_t b, uint32_t c) {
  const vec3 pa = locked_vertices[a].position;
  const vec3 pc = locked_vertices[c].position;
  // Twice the hypotenuse's midpoint with the camera height in cells taken
  // once: a distance that grows as fast as the true one.
  const float d = vec3_length({pa.x + pc.x, mesh_height, pa.z + pc.z});
  const float e = vec3_length({pc.x - pa.x, pc.y - pa.y, pc.z - pa.z});
  const float threshold = d * d / (detail_slope * d + detail);
  if (e > threshold && e > least_split && mesh_vertex_count < sea_mesh_vertex_limit) {
    const uint32_t n = mesh_vertex_count;
    add_vertex(0.5f * (pa.x + pc.x), 0.0f, 0.5f * (pa.z + pc.z));
    subdivide(b, n, a);
    subdivide(c, n, b);
    return;
  }
  if (mesh_index_count >= sea_mesh_index_limit) return;
  locked_indices[mesh_index_count++] = a;
  locked_indices[mesh_index_count++] = b;
  locked_indices[mesh_index_count++] = c;
  // Large triangles lose their normal detail and foam in the fill.
  const float weight = std::max(0.0f, 0.25f * e - 1.0f);
  vertex_detail[a] = weight;
  vertex_detail[b] = weight;
  vertex_detail[c] = weight;
}

void sea::reset_mesh() {
  mesh_vertex_count = 0;
  mesh_index_count = 0;
  // The settings page's slider gives 0 to 16500; a negative value would
  // make the lead a root of a negative number.
  if (!(detail >= 0.0f)) detail = 0.0f;
  detail = std::min(detail, max_detail);
  lead_cells = 0.75f * std::sqrt(1.5f * detail);
  tile_radius = static_cast<int32_t>(detail * 0.001f);

  if (use_tiles) {
    fill_ring_vertices();
    build_tile_indices();
    return;
  }
  if (!mesh_vertices || !mesh_indices || !vertex_x) return;
  void* vertices = nullptr;
  void* indices = nullptr;
  if (!g_app.check_hr(mesh_vertices->lock(0, 0, &vertices, 0), "sea", __LINE__)) return;
  if (!g_app.check_hr(mesh_indices->lock(0, 0, &indices, 0), "sea", __LINE__)) {
    mesh_vertices->unlock();
    return;
  }
  locked_vertices = static_cast<sea_vertex*>(vertices);
  locked_indices = static_cast<uint32_t*>(indices);
  add_vertex(-mesh_half_span, 0.0f, -mesh_half_span);
  add_vertex(mesh_half_span, 0.0f, -mesh_half_span);
  add_vertex(mesh_half_span, 0.0f, mesh_half_span);
  add_vertex(-mesh_half_span, 0.0f, mesh_half_span);
  add_vertex(0.0f, 0.0f, 0.0f);
  subdivide(0, 4, 1);
  subdivide(1, 4, 2);
  subdivide(2, 4, 3);
  subdivide(3, 4, 0);
  mesh_indices->unlock();
  mesh_vertices->unlock();
  locked_vertices = nullptr;
  locked_indices = nullptr;
}

void sea::fill_ring_vertices() {
  if (!ring_vertices) return;
  void* p = nullptr;
  if (!g_app.check_hr(ring_vertices->lock(0, 0, &p, 0), "sea", __LINE__)) return;
  auto* v = static_cast<sea_vertex*>(p);
  // One ring cell spans tile_radius patches.
  const float span = static_cast<float>(tile_radius) * wave_patch;
  ring_cell_span = span;
  constexpr int32_t half = sea_size / 2;
  for (int32_t x = 0; x <= sea_size; ++x) {
    for (int32_t z = 0; z <= sea_size; ++z) {
      float p_cells = static_cast<float>(x - half);
      float q_cells = static_cast<float>(z - half);
      if (std::fabs(p_cells) < 2.0f) p_cells *= ring_hole_pull;
      if (std::fabs(q_cells) < 2.0f) q_cells *= ring_hole_pull;
      sea_vertex& o = v[x * sea_grid_side + z];
      o.position = {p_cells * span, 0.0f, q_cells * span};
      o.normal = {0.0f, 1.0f, 0.0f};
      o.foam = 0.0f;
    }
  }
  ring_vertices->unlock();
  ring_vertex_count = sea_grid_vertices;
}

void sea::build_tile_indices() {
  void* p = nullptr;
  if (ring_indices && g_app.check_hr(ring_indices->lock(0, 0, &p, 0), "sea", __LINE__)) {
    auto* out = static_cast<uint32_t*>(p);
    uint32_t n = 0;
    // Block by block; the ring is flat and its cells do not overlap, so the
    // order of its triangles leaves the picture as it is.
    constexpr uint32_t per = static_cast<uint32_t>(sea_size / sea_ring_blocks);
    for (uint32_t bx = 0; bx < static_cast<uint32_t>(sea_ring_blocks); ++bx) {
      for (uint32_t bz = 0; bz < static_cast<uint32_t>(sea_ring_blocks); ++bz) {
        const size_t block = bx * sea_ring_blocks + bz;
        ring_block_first[block] = static_cast<int32_t>(n);
        for (uint32_t x = bx * per; x < (bx + 1) * per; ++x) {
          for (uint32_t z = bz * per; z < (bz + 1) * per; ++z) {
            // The hole the tiles cover.
            if ((x == 63 || x == 64) && (z == 63 || z == 64)) continue;
            const uint32_t a = x * sea_grid_side + z, b = a + 1, c = (x + 1) * sea_grid_side + z, d = c + 1;
            const uint32_t tri[6] = {a, b, c, b, d, c};
            std::memcpy(out + n, tri, sizeof tri);
            n += 6;
          }
        }
        ring_block_count[block] = static_cast<int32_t>(n) - ring_block_first[block];
      }
    }
    ring_indices->unlock();
    ring_index_count = n;
  }

  if (!mesh_indices || !g_app.check_hr(mesh_indices->lock(0, 0, &p, 0), "sea", __LINE__)) return;
  auto* out = static_cast<uint32_t*>(p);
  uint32_t written = 0;
  auto put = [&](uint32_t a, uint32_t b, uint32_t c) {
    out[written++] = a;
    out[written++] = b;
    out[written++] = c;
  };
  // The two triangles of cell (i, j) at step s, and the border triangles
  // of a level.
  auto cell = [&](uint32_t s, uint32_t i, uint32_t j) {
    const uint32_t a = s * (i * sea_grid_side + j), b = a + s;
    const uint32_t c = s * ((i + 1) * sea_grid_side + j), d = c + s;
    put(a, b, c);
    put(b, d, c);
  };
  auto border = [&](uint32_t s, uint32_t cells) {
    // Through the midpoint of each coarse border edge: flat they are
    // lines; displaced they close the cracks toward a finer neighbour.
    const uint32_t h = s / 2;
    for (uint32_t k = 0; k < cells; ++k) {
      put(s * k, s * k + h, s * k + s);
      const uint32_t e = s * k + static_cast<uint32_t>(sea_size) * sea_grid_side;
      put(e, e + s, e + h);
      const uint32_t f = sea_grid_side * s * k;
      put(f, f + sea_grid_side * s, f + sea_grid_side * h);
      const uint32_t g = f + static_cast<uint32_t>(sea_size);
      put(g, g + sea_grid_side * h, g + sea_grid_side * s);
    }
  };
  // The border triangles of one edge of the cells [i0, i1) x [j0, j1) at
  // step s, wound as the level's own border: side 0 at x = i0, 1 at x = i1,
  // 2 at z = j0, 3 at z = j1.
  auto edge = [&](uint32_t s, uint32_t side, uint32_t i0, uint32_t i1, uint32_t j0, uint32_t j1) {
    const uint32_t h = s / 2, row = sea_grid_side;
    if (side < 2) {
      for (uint32_t k = j0; k < j1; ++k) {
        const uint32_t a = s * ((side == 0 ? i0 : i1) * row + k);
        if (side == 0) put(a, a + h, a + s);
        else put(a, a + s, a + h);
      }
      return;
    }
    for (uint32_t k = i0; k < i1; ++k) {
      const uint32_t a = s * (k * row + (side == 2 ? j0 : j1));
      if (side == 2) put(a, a + row * s, a + row * h);
      else put(a, a + row * h, a + row * s);
    }
  };
  for (int32_t l = 0; l < sea_tile_levels; ++l) {
    const uint32_t s = 1u << l;
    const uint32_t cells = static_cast<uint32_t>(sea_size) >> l;
    level_first[l] = static_cast<int32_t>(written);
    for (uint32_t i = 0; i < cells; ++i)
      for (uint32_t j = 0; j < cells; ++j) cell(s, i, j);
    if (l > 0) border(s, cells);
    level_count[l] = static_cast<int32_t>(written) - level_first[l];
  }
  for (int32_t l = 0; l < sea_block_levels; ++l) {
    const uint32_t s = 1u << l;
    const uint32_t cells = static_cast<uint32_t>(sea_size) >> l;
    const uint32_t per = cells / static_cast<uint32_t>(sea_tile_blocks);
    for (uint32_t bx = 0; bx < static_cast<uint32_t>(sea_tile_blocks); ++bx) {
      for (uint32_t bz = 0; bz < static_cast<uint32_t>(sea_tile_blocks); ++bz) {
        const size_t b = bx * sea_tile_blocks + bz;
        block_first[l][b] = static_cast<int32_t>(written);
        for (uint32_t i = bx * per; i < (bx + 1) * per; ++i)
          for (uint32_t j = bz * per; j < (bz + 1) * per; ++j) cell(s, i, j);
        block_count[l][b] = static_cast<int32_t>(written) - block_first[l][b];
      }
    }
    border_first[l] = static_cast<int32_t>(written);
    if (l > 0) border(s, cells);
    border_count[l] = static_cast<int32_t>(written) - border_first[l];
    for (uint32_t b = 0; b < static_cast<uint32_t>(sea_blocks_per_tile); ++b) {
      const uint32_t i0 = b / sea_tile_blocks * per, j0 = b % sea_tile_blocks * per;
      for (uint32_t side = 0; side < 4; ++side) {
        edge_first[l][b][side] = static_cast<int32_t>(written);
        if (l > 0) edge(s, side, i0, i0 + per, j0, j0 + per);
        edge_count[l][b][side] = static_cast<int32_t>(written) - edge_first[l][b][side];
      }
    }
  }
  mesh_indices->unlock();
}

namespace {

// The fields of the last finished step as the fills read them.
struct step_fields {
  const double* h;
  const double* dx;
  const double* dz;
  const vec3* normals;
  const float* foam;
  float cell;
};

}  // namespace

void sea::fill_tile_vertices() {
  if (!mesh_vertices || !height_field) return;
  void* p = nullptr;
  if (!g_app.check_hr(mesh_vertices->lock(0, sea_grid_vertices * sizeof(sea_vertex), &p, 0), "sea", __LINE__))
    return;
  auto* v = static_cast<sea_vertex*>(p);
  const float cell = wave_heights[published_heights.load(std::memory_order_acquire) & 1].wave_cell;
  for (int32_t x = 0; x <= sea_size; ++x) {
    const int32_t gx = x % sea_size;
    for (int32_t z = 0; z <= sea_size; ++z) {
      // Row and column 128 repeat 0: neighbouring tiles meet without a seam.
      const int32_t g = (z % sea_size) * sea_row_stride + gx;
      sea_vertex& o = v[x * sea_grid_side + z];
      o.position = {static_cast<float>(shift_x_field[g]) + static_cast<float>(x) * cell,
                    static_cast<float>(height_field[g]),
                    static_cast<float>(shift_z_field[g]) + static_cast<float>(z) * cell};
      o.normal = wave_normals[g];
      o.foam = foam[g];
    }
  }
  mesh_vertices->unlock();
  tile_vertex_count = sea_grid_vertices;
}

const uint8_t* sea::bow_wave_picture(int32_t index) {
  if (index < 0 || index > 1) return nullptr;
  gfx_texture* t = g_world.bow_wave_texture(index);
  gfx_surface_desc desc;
  if (!t || t->get_level_desc(0, &desc) != S_OK) desc = gfx_surface_desc{};
  const uint32_t shape[3] = {desc.width, desc.height, static_cast<uint32_t>(desc.format)};
  if (t != bow_wave_seen[index] || !std::equal(shape, shape + 3, bow_wave_seen_shape[index])) {
    // A texture not seen before: its bytes are taken once, here, and read
    // from memory by every fill after.
    bow_wave_seen[index] = t;
    std::copy(shape, shape + 3, bow_wave_seen_shape[index]);
    bow_wave_bytes[index].clear();
    if (t) {
      const bool fits = desc.width == bow_wave_side && desc.height == bow_wave_side &&
                        pixel_format_bits(desc.format) == 8 && !pixel_format_is_dxt(desc.format);
      gfx_locked_rect locked;
      if (!fits) {
        g_app.log_message("The bow-wave picture %d is not 1024 x 1024 with one byte a texel", index + 1);
      } else if (t->lock_rect(0, &locked, nullptr, LOCK_READONLY) == S_OK) {
        bow_wave_bytes[index].resize(static_cast<size_t>(bow_wave_side) * bow_wave_side);
        for (int32_t r = 0; r < bow_wave_side; ++r)
          std::memcpy(bow_wave_bytes[index].data() + static_cast<size_t>(r) * bow_wave_side,
                      static_cast<const uint8_t*>(locked.bits) + static_cast<size_t>(r) * locked.pitch,
                      bow_wave_side);
        t->unlock_rect(0);
      }
    }
  }
  return bow_wave_bytes[index].empty() ? nullptr : bow_wave_bytes[index].data();
}

namespace {

// The bow wave as the fill lays it: the picture and its placement.
struct bow_wave {
  const uint8_t* picture = nullptr;
  float rho = 0;  // texels a metre
  float a = 0;    // metres of height a texel step
  float ox = 0, oz = 0;
  float sin_heading = 0, cos_heading = 0;
  float texel(int32_t row, int32_t column) const {
    return static_cast<float>(static_cast<int32_t>(picture[row * bow_wave_side + column]) - bow_wave_level);
  }
};

bool finite(vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

void sea::fill_mesh_vertices() {
  if (!mesh_vertices || !height_field || !vertex_x) return;
  const mat4& camera = *g_world.view_globals.world;
  const float cell = wave_heights[published_heights.load(std::memory_order_acquire) & 1].wave_cell;

  const float above = g_world.camera_altitude - g_world.water_level;
  const float q = std::max(std::fabs(above) / cell, least_rebuild_cells);
  if (std::isfinite(q) && std::fabs(mesh_log_height - std::log(q)) > rebuild_log_step) {
    mesh_log_height = std::log(q);
    mesh_height = above / cell;
    reset_mesh();
  }

  int32_t sx = whole_cells((camera.m[3][0] - sea_origin_x) / cell + lead_cells * camera.m[2][0]);
  int32_t sz = whole_cells((camera.m[3][2] - sea_origin_z) / cell + lead_cells * camera.m[2][2]);
  sx -= sx % mesh_move_cells;
  sz -= sz % mesh_move_cells;

  bow_wave bow;
  const sea_wave_source& src = wave_source;
  const float speed = vec3_length(src.velocity);
  // A source that cannot place a picture (no length or scale, positions
  // that are not numbers) leaves the sea plain.
  const bool sane_source = src.length > 0.0f && src.wave_scale > 0.0f && std::isfinite(src.length) &&
                           std::isfinite(src.wave_scale) && finite(src.position) && finite(src.velocity);
  if (use_displacement && src.expiry_ms > g_world.now_ms && speed > bow_wave_least_speed && sane_source) {
    const float froude = speed / std::sqrt(gravity * src.length);
    const bool fast = froude / fast_froude >= 1.0f;
    // Both pictures must be there, as the fill may switch between them.
    const uint8_t* slow_picture = bow_wave_picture(0);
    const uint8_t* fast_picture = bow_wave_picture(1);
    if (slow_picture && fast_picture) {
      const float lambda = std::max(1.0f, half_pi * speed * speed / gravity);
      bow.picture = fast ? fast_picture : slow_picture;
      bow.rho = bow_wave_texels / (lambda * src.wave_scale);
      bow.a = bow_wave_height / bow.rho;
      bow.ox = bow.rho * (sea_origin_x - src.position.x);
      bow.oz = bow.rho * (sea_origin_z - src.position.z);
      const float heading = std::atan2(src.velocity.x, src.velocity.z) + pi;
      bow.sin_heading = std::sin(heading);
      bow.cos_heading = std::cos(heading);
      if (!std::isfinite(bow.rho) || !std::isfinite(bow.ox) || !std::isfinite(bow.oz)) bow.picture = nullptr;
    }
  }

  void* p = nullptr;
  if (!g_app.check_hr(mesh_vertices->lock(0, 0, &p, 0), "sea", __LINE__)) return;
  auto* vertices = static_cast<sea_vertex*>(p);
  const vec3 up{0.0f, 1.0f, 0.0f};
  for (uint32_t i = 0; i < mesh_vertex_count; ++i) {
    const int32_t x = vertex_x[i] + sx;
    const int32_t z = vertex_z[i] + sz;
    const int32_t g = wrap_grid(z) * sea_row_stride + wrap_grid(x);
    sea_vertex& o = vertices[i];
    o.position = {static_cast<float>(shift_x_field[g]) + static_cast<float>(x) * cell,
                  static_cast<float>(height_field[g]),
                  static_cast<float>(shift_z_field[g]) + static_cast<float>(z) * cell};
    const float r = vertex_detail[i];
    float w = 1.0f;
    if (r == 0.0f) {
      o.normal = wave_normals[g];
      o.foam = foam[g];
    } else {
      w = std::max(0.0f, 1.0f / (1.0f + r) - 0.01f * r);
      o.normal = (1.0f - w) * up + w * wave_normals[g];
      o.foam = w * foam[g];
    }
    if (!bow.picture) continue;

    const float tx = bow.rho * o.position.x + bow.ox;
    const float tz = bow.rho * o.position.z + bow.oz;
    const float c = bow.cos_heading, s = bow.sin_heading;
    const float kf = tx * c - tz * s + bow_wave_row;
    const float mf = tx * s + tz * c + bow_wave_column;
    if (!(kf >= bow_wave_first && kf < bow_wave_end && mf >= bow_wave_first && mf < bow_wave_end)) continue;
    const int32_t k = static_cast<int32_t>(kf);
    const int32_t m = static_cast<int32_t>(mf);
    const float height = bow.texel(k, m);
    o.position.y += bow.a * height;
    const int32_t k_minus = static_cast<int32_t>((tx - 1.0f) * c - tz * s + bow_wave_row);
    const int32_t k_plus = static_cast<int32_t>((tx + 1.0f) * c - tz * s + bow_wave_row);
    const int32_t m_minus = static_cast<int32_t>(tx * s + (tz - 1.0f) * c + bow_wave_column);
    const int32_t m_plus = static_cast<int32_t>(tx * s + (tz + 1.0f) * c + bow_wave_column);
    const float gx = bow.a * (bow.texel(k_minus, m) - bow.texel(k_plus, m)) + cell * o.normal.x;
    const float gz = bow.a * (bow.texel(k, m_minus) - bow.texel(k, m_plus)) + cell * o.normal.z;
    const vec3 slope = vec3_normalize({gx, 2.0f * bow.rho, gz});
    if (r != 0.0f) {
      o.foam = std::min(o.foam + std::max(w * bow_wave_foam * height, 0.0f), 1.0f);
      o.normal = (1.0f - w) * o.normal + w * slope;
    } else {
      o.foam = std::min(o.foam + std::max(bow_wave_foam * height, 0.0f), 1.0f);
      o.normal = slope + vec3{o.normal.x, 0.0f, o.normal.z};
    }
  }
  mesh_vertices->unlock();
}

void sea::shift_origin(float dx, float dz) {
  sea_origin_x += dx;
  sea_origin_z += dz;
  // Kept within one patch of zero: the sea repeats every patch.
  if (wave_patch > 0.0f) {
    sea_origin_x -= wave_patch * std::trunc(sea_origin_x / wave_patch);
    sea_origin_z -= wave_patch * std::trunc(sea_origin_z / wave_patch);
  }
  if (!std::isfinite(sea_origin_x)) sea_origin_x = 0.0f;
  if (!std::isfinite(sea_origin_z)) sea_origin_z = 0.0f;
  // The fill reads the step's fields: only while no step writes them.
  if (main_thread_owns_step())
    fill_vertices();
  else
    refill_pending = true;
}

void sea::set_use_tiles(bool on) {
  if (on == (use_tiles != 0)) return;
  use_tiles = on ? 1 : 0;
  reset_mesh();
  // The buffer held the other mode's vertices.
  tile_vertex_count = 0;
  if (main_thread_owns_step())
    fill_vertices();
  else
    refill_pending = true;
}

void sea::update_caustics() {
  const float frames = std::floor(sea_time * caustic_frame_rate);
  const int32_t frame = std::isfinite(frames) ? static_cast<int32_t>(std::fmod(frames, 1048576.0f)) : 0;
  g_world.caustic_frame = ((frame % caustic_frames) + caustic_frames) % caustic_frames;
  if (!g_app.paused) {
    caustic_offset_x += g_world.wind_x * g_world.real_frame_time;
    caustic_offset_z += g_world.wind_z * g_world.real_frame_time;
  }
  const light* sun = g_scene.sky.scene_light;
  const mat4 sun_local = sun ? sun->local : mat4_identity();
  const float scale = wave_patch > 0.0f ? caustic_repeats / wave_patch : 1.0f;
  g_world.caustics_matrix =
      mat4_multiply(mat4_multiply(mat4_translation(-caustic_drift * caustic_offset_x, 0.0f,
                                                   -caustic_drift * caustic_offset_z),
                                  sun_local),
                    mat4_scaling(scale, scale, scale));
}
