// The sea's draws inside a pass of the water effect: the tiled sea (the
// outer ring, then the tiles of each level of detail) and the view-adaptive
// mesh.
//
// The tiles of one level differ only in their place and their bump scale,
// so they go to the device as instanced draws: the places and scales of up
// to `tile_batch` tiles ride in the vertex program's constants, and the
// water effect's wave program (with `tile_places` set) moves each instance
// by its own. The picture is the one of a draw per tile.
#include <algorithm>
#include <array>
#include <cmath>

#include "app/globals.h"
#include "ocean_sky/sea.h"
#include "ocean_sky/sea_tile_view.h"
#include "platform/gfx/gfx.h"

namespace {

constexpr uint32_t sea_fvf = FVF_XYZ | FVF_NORMAL | FVF_TEX1 | fvf_texcoord_size1(0);
// The sea's vertex as it was drawn before (44 bytes: position, normal,
// white, texture 0, texture 1 with the foam in u), for the path the
// display test compares with. Texture 0 is left 0: no program reads it.
struct sea_wide_vertex {
  vec3 position;
  vec3 normal;
  uint32_t diffuse = 0xFFFFFFFFu;
  float u0 = 0, v0 = 0;
  float u1 = 0, v1 = 0;
};
constexpr uint32_t sea_wide_fvf = FVF_XYZ | FVF_NORMAL | FVF_DIFFUSE | FVF_TEX2;
// Handles of the water effect's parameters (the order of the world's
// name list).
constexpr size_t bump_scale_param = 3;
constexpr size_t world_view_projection_param = 26;
constexpr size_t world_param = 27;
// Tiles a draw can carry: one constant register each, of the 256.
constexpr uint32_t tile_batch = 256;
// The base of the tiles lies this share of tile_radius patches ahead of the
// camera, so most of them lie in view.
constexpr float tiles_ahead = 0.85f;
constexpr float bump_fade = 0.75f;

gfx_effect* water_effect() { return g_world.water_effect; }

gfx_handle water_handle(size_t i) { return g_world.water_handles[i]; }

// A whole-cell coordinate, reduced toward zero to a multiple of the grid.
int32_t patch_cells(float cells) {
  if (!std::isfinite(cells)) return 0;
  const int32_t c = static_cast<int32_t>(std::clamp(cells, -1073741824.0f, 1073741824.0f));
  return c - c % sea_size;
}

// The first `count` vertices of `narrow` in the wide layout, in `*wide`
// (made, or made again larger, as needed); false when they cannot be.
bool widen(gfx_vertex_buffer* narrow, uint32_t count, gfx_vertex_buffer** wide) {
  gfx_device* d = g_app.device;
  gfx_buffer_desc desc{};
  if (*wide && ((*wide)->get_desc(&desc) != S_OK || desc.size < count * sizeof(sea_wide_vertex))) {
    (*wide)->release();
    *wide = nullptr;
  }
  if (!*wide &&
      d->create_vertex_buffer(count * static_cast<uint32_t>(sizeof(sea_wide_vertex)), 0, sea_wide_fvf, POOL_MANAGED,
                              wide) != S_OK)
    return false;
  void* from = nullptr;
  void* to = nullptr;
  if (narrow->lock(0, count * static_cast<uint32_t>(sizeof(sea_vertex)), &from, LOCK_READONLY) != S_OK) return false;
  if ((*wide)->lock(0, count * static_cast<uint32_t>(sizeof(sea_wide_vertex)), &to, 0) != S_OK) {
    narrow->unlock();
    return false;
  }
  const auto* n = static_cast<const sea_vertex*>(from);
  auto* w = static_cast<sea_wide_vertex*>(to);
  for (uint32_t i = 0; i < count; ++i) {
    w[i] = sea_wide_vertex{};
    w[i].position = n[i].position;
    w[i].normal = n[i].normal;
    w[i].u1 = n[i].foam;
  }
  (*wide)->unlock();
  narrow->unlock();
  return true;
}

}  // namespace

bool g_sea_wide_vertices = false;

void sea::bind_vertices(gfx_vertex_buffer* vertices, uint32_t count, size_t slot) {
  gfx_device* d = g_app.device;
  if (g_sea_wide_vertices && widen(vertices, count, &wide_vertices[slot])) {
    d->set_fvf(sea_wide_fvf);
    d->set_stream_source(0, wide_vertices[slot], 0, sizeof(sea_wide_vertex));
    return;
  }
  d->set_fvf(sea_fvf);
  d->set_stream_source(0, vertices, 0, sizeof(sea_vertex));
}

int32_t sea::tile_level(float patches) {
  // Full detail only within half a patch of the eye: beyond it the finest
  // cells seen from a deck lie well under a pixel deep, and each level
  // coarser spans a patch and a half. Against bands of two patches, full
  // detail out to one, the default harbour frame differs by 0.05 of a level
  // of 255 on under 1 % of its pixels, for a third fewer of the sea's
  // triangles; bands of 1.3 patches (full detail out to 0.3) change ten
  // times as much of the frame.
  const float level = std::min(std::max(patches + 1.0f, 0.0f) / 1.5f, static_cast<float>(sea_tile_levels - 1));
  return std::isfinite(level) ? static_cast<int32_t>(level) : sea_tile_levels - 1;
}

void sea::set_draw_transform(float x, float y, float z) {
  world_matrix = mat4_translation(x, y, z);
  gfx_device* d = g_app.device;
  gfx_effect* e = water_effect();
  mat4 view, projection;
  d->get_transform(TS_VIEW, &view);
  d->get_transform(TS_PROJECTION, &projection);
  const mat4 wvp = mat4_multiply(mat4_multiply(world_matrix, view), projection);
  e->set_matrix(water_handle(world_view_projection_param), &wvp);
  e->set_matrix(water_handle(world_param), &world_matrix);
}

void sea::render_adaptive() {
  gfx_device* d = g_app.device;
  gfx_effect* e = water_effect();
  if (!d || !e || !mesh_vertices || !mesh_indices || mesh_vertex_count == 0 || mesh_index_count < 3) return;
  e->set_float("tile_places", 0.0f);
  set_draw_transform(sea_origin_x, g_world.water_level - g_world.origin_offset.y, sea_origin_z);
  e->commit_changes();
  d->set_indices(mesh_indices);
  bind_vertices(mesh_vertices, mesh_vertex_count, 0);
  d->draw_indexed_primitive(PT_TRIANGLELIST, 0, 0, mesh_vertex_count, 0, mesh_index_count / 3);
}

void sea::render_tiles(const sea_cover* cover) {
  tile_indices_drawn = 0;
  gfx_device* d = g_app.device;
  gfx_effect* e = water_effect();
  if (!d || !e) return;
  const mat4& camera = *g_world.view_globals.world;
  const vec3 eye{camera.m[3][0], camera.m[3][1], camera.m[3][2]};
  const float cell = wave_cell;
  const float ahead = static_cast<float>(tile_radius) * tiles_ahead * static_cast<float>(sea_size);
  const float base_x = static_cast<float>(patch_cells((eye.x - sea_origin_x) / cell + ahead * camera.m[2][0])) * cell +
                       sea_origin_x;
  const float base_z = static_cast<float>(patch_cells((eye.z - sea_origin_z) / cell + ahead * camera.m[2][2])) * cell +
                       sea_origin_z;
  const float y = g_world.water_level - g_world.origin_offset.y;

  // Tiles, blocks and ring blocks wholly outside the view add no pixel:
  // they are counted as drawn but left out of the draws.
  mat4 base_view_projection;
  const bool view_known = !g_sea_tiles_unculled && [&] {
    mat4 view, projection;
    if (d->get_transform(TS_VIEW, &view) != S_OK || d->get_transform(TS_PROJECTION, &projection) != S_OK)
      return false;
    base_view_projection = mat4_multiply(mat4_multiply(mat4_translation(base_x, y, base_z), view), projection);
    return true;
  }();
  if (g_sea_land_unculled || g_sea_tiles_unculled) cover = nullptr;

  e->set_float("tile_places", 0.0f);
  if (ring_vertices && ring_indices && ring_vertex_count > 0 && ring_index_count >= 3) {
    set_draw_transform(base_x, y, base_z);
    e->set_float(water_handle(bump_scale_param), 1.0f);
    e->commit_changes();
    d->set_indices(ring_indices);
    bind_vertices(ring_vertices, ring_vertex_count, 1);
    auto draw_ring = [&](int32_t first, int32_t count) {
      if (count >= 3)
        d->draw_indexed_primitive(PT_TRIANGLELIST, 0, 0, ring_vertex_count, static_cast<uint32_t>(first),
                                  static_cast<uint32_t>(count) / 3);
    };
    if (!view_known || g_sea_ring_whole || !(ring_cell_span > 0.0f)) {
      draw_ring(0, static_cast<int32_t>(ring_index_count));
    } else {
      // The blocks in view; neighbours in the index set go as one draw.
      constexpr int32_t per = sea_size / sea_ring_blocks, half = sea_size / 2;
      int32_t first = 0, count = 0;
      for (int32_t b = 0; b < sea_ring_block_count; ++b) {
        const float x0 = static_cast<float>((b / sea_ring_blocks) * per - half) * ring_cell_span;
        const float z0 = static_cast<float>((b % sea_ring_blocks) * per - half) * ring_cell_span;
        const float side = static_cast<float>(per) * ring_cell_span;
        if (!sea_box_may_show(base_view_projection, {std::min(x0, x0 + side), 0.0f, std::min(z0, z0 + side)},
                              {std::max(x0, x0 + side), 0.0f, std::max(z0, z0 + side)}))
          continue;
        if (count > 0 && first + count == ring_block_first[b]) {
          count += ring_block_count[b];
          continue;
        }
        draw_ring(first, count);
        first = ring_block_first[b];
        count = ring_block_count[b];
      }
      draw_ring(first, count);
    }
    tile_indices_drawn += ring_index_count;
  }
  if (!mesh_vertices || !mesh_indices || tile_vertex_count == 0) return;

  // Each tile's level and bump scale as a draw of its own would take them,
  // gathered by level: (x and z from the base, bump scale, 0).
  const float light_level = g_world.light_color[1];
  const float radius = static_cast<float>(std::max(tile_radius, 1));
  // Tiles that border a finer one, with their border triangles; the others
  // without them.
  std::array<std::vector<vec4>, sea_tile_levels> places, inner_places;
  // The finest levels go block by block, so that the parts of the near
  // tiles behind and beside the camera, or under the land, are left out
  // too (there lie most of the sea's vertices).
  vec3 patch_lo{}, patch_hi{};
  std::array<vec3, sea_blocks_per_tile> block_lo{}, block_hi{};
  const bool whole_patch = tile_vertex_count == sea_grid_vertices;
  const bool cull =
      view_known &&
      (whole_patch ? sea_block_bounds(mesh_vertices, block_lo.data(), block_hi.data(), &patch_lo, &patch_hi)
                   : sea_patch_bounds(mesh_vertices, tile_vertex_count, &patch_lo, &patch_hi));
  const bool by_blocks = cull && whole_patch && !g_sea_blocks_whole;
  // Each block then takes the level its own distance gives, never finer
  // than its tile's: the far blocks of a near tile lie as far as the tiles
  // a level coarser.
  const bool block_levels = by_blocks && !g_sea_blocks_at_tile_level;
  std::array<std::array<std::vector<vec4>, sea_blocks_per_tile>, sea_block_levels> block_places;
  std::array<std::array<std::array<std::vector<vec4>, 4>, sea_blocks_per_tile>, sea_block_levels> edge_places;
  std::array<std::vector<vec4>, sea_block_levels> border_places;
  // Whether the land hides the box lo..hi of the tile at (ox, oz).
  auto hidden = [&](vec3 lo, vec3 hi, float ox, float oz) {
    return cover && cover->hides({base_x + ox + lo.x, y + lo.y, base_z + oz + lo.z},
                                 {base_x + ox + hi.x, y + hi.y, base_z + oz + hi.z});
  };
  // The camera from the corner of the tile at (ox, oz).
  auto from_corner = [&](float ox, float oz) { return vec3{eye.x - (base_x + ox), eye.y - y, eye.z - (base_z + oz)}; };
  // Patches from the camera to the point (cx, cz) of a tile.
  auto patches_to = [&](vec3 r, float cx, float cz) {
    return vec3_length({r.x - cx, std::fabs(r.y), r.z - cz}) / wave_patch;
  };

  // The levels of every tile, and of every block of the tiles of the
  // finest levels (a whole tile's blocks hold its level), drawn or not: a
  // piece's border triangles close the cracks toward a finer neighbour.
  const int32_t side = 2 * tile_radius + 1, block_side = side * sea_tile_blocks;
  tile_levels.assign(static_cast<size_t>(side) * static_cast<size_t>(side), 0);
  auto tile_at = [&](int32_t tx, int32_t tz) {
    return static_cast<size_t>(tz + tile_radius) * static_cast<size_t>(side) + static_cast<size_t>(tx + tile_radius);
  };
  for (int32_t tz = -tile_radius; tz <= tile_radius; ++tz)
    for (int32_t tx = -tile_radius; tx <= tile_radius; ++tx) {
      const vec3 r = from_corner(static_cast<float>(tx) * wave_patch, static_cast<float>(tz) * wave_patch);
      tile_levels[tile_at(tx, tz)] = static_cast<int8_t>(tile_level(patches_to(r, 0.5f * wave_patch, 0.5f * wave_patch)));
    }
  auto finer_beside = [&](int32_t tx, int32_t tz) {
    const int8_t level = tile_levels[tile_at(tx, tz)];
    return (tx > -tile_radius && tile_levels[tile_at(tx - 1, tz)] < level) ||
           (tx < tile_radius && tile_levels[tile_at(tx + 1, tz)] < level) ||
           (tz > -tile_radius && tile_levels[tile_at(tx, tz - 1)] < level) ||
           (tz < tile_radius && tile_levels[tile_at(tx, tz + 1)] < level);
  };
  // Block (gx, gz) of the grid of blocks, gx = (tx + tile_radius) x
  // sea_tile_blocks + bx.
  auto block_at = [&](int32_t gx, int32_t gz) {
    return static_cast<size_t>(gz) * static_cast<size_t>(block_side) + static_cast<size_t>(gx);
  };
  if (block_levels) {
    block_level_grid.assign(static_cast<size_t>(block_side) * static_cast<size_t>(block_side), 0);
    const float block_span = wave_patch / static_cast<float>(sea_tile_blocks);
    for (int32_t tz = -tile_radius; tz <= tile_radius; ++tz)
      for (int32_t tx = -tile_radius; tx <= tile_radius; ++tx) {
        const int8_t level = tile_levels[tile_at(tx, tz)];
        const float ox = static_cast<float>(tx) * wave_patch, oz = static_cast<float>(tz) * wave_patch;
        for (int32_t bx = 0; bx < sea_tile_blocks; ++bx)
          for (int32_t bz = 0; bz < sea_tile_blocks; ++bz) {
            int8_t block = level;
            if (level < sea_block_levels) {
              const float patches = patches_to(from_corner(ox, oz), (static_cast<float>(bx) + 0.5f) * block_span,
                                               (static_cast<float>(bz) + 0.5f) * block_span);
              block = static_cast<int8_t>(std::clamp<int32_t>(tile_level(patches), level, sea_block_levels - 1));
            }
            block_level_grid[block_at((tx + tile_radius) * sea_tile_blocks + bx,
                                      (tz + tile_radius) * sea_tile_blocks + bz)] = block;
          }
      }
  }
  // Whether the block (gx, gz), at `level`, borders a finer block across
  // its edge `edge` (as the index ranges number them).
  auto finer_across = [&](int32_t gx, int32_t gz, int32_t edge, int8_t level) {
    const int32_t nx = gx + (edge == 0 ? -1 : edge == 1 ? 1 : 0), nz = gz + (edge == 2 ? -1 : edge == 3 ? 1 : 0);
    return nx >= 0 && nz >= 0 && nx < block_side && nz < block_side && block_level_grid[block_at(nx, nz)] < level;
  };

  for (int32_t tz = -tile_radius; tz <= tile_radius; ++tz) {
    for (int32_t tx = -tile_radius; tx <= tile_radius; ++tx) {
      const float ox = static_cast<float>(tx) * wave_patch;
      const float oz = static_cast<float>(tz) * wave_patch;
      const float patches = patches_to(from_corner(ox, oz), 0.5f * wave_patch, 0.5f * wave_patch);
      const int32_t level = tile_levels[tile_at(tx, tz)];
      const float bump = std::max(0.0f, 1.0f - bump_fade * patches / radius) * light_level;
      const vec4 place{ox, oz, bump, 0.0f};
      tile_indices_drawn += static_cast<uint32_t>(level_count[level]);
      if (cull && (!sea_box_may_show(base_view_projection, {patch_lo.x + ox, patch_lo.y, patch_lo.z + oz},
                                     {patch_hi.x + ox, patch_hi.y, patch_hi.z + oz}) ||
                   hidden(patch_lo, patch_hi, ox, oz)))
        continue;
      if (by_blocks && level < sea_block_levels) {
        bool any = false;
        for (size_t b = 0; b < static_cast<size_t>(sea_blocks_per_tile); ++b) {
          if (!sea_box_may_show(base_view_projection, {block_lo[b].x + ox, block_lo[b].y, block_lo[b].z + oz},
                                {block_hi[b].x + ox, block_hi[b].y, block_hi[b].z + oz}) ||
              hidden(block_lo[b], block_hi[b], ox, oz))
            continue;
          any = true;
          if (!block_levels) {
            block_places[static_cast<size_t>(level)][b].push_back(place);
            continue;
          }
          const int32_t gx = (tx + tile_radius) * sea_tile_blocks + static_cast<int32_t>(b) / sea_tile_blocks;
          const int32_t gz = (tz + tile_radius) * sea_tile_blocks + static_cast<int32_t>(b) % sea_tile_blocks;
          const int8_t at = block_level_grid[block_at(gx, gz)];
          block_places[static_cast<size_t>(at)][b].push_back(place);
          for (int32_t edge = 0; edge < 4; ++edge)
            if (finer_across(gx, gz, edge, at))
              edge_places[static_cast<size_t>(at)][b][static_cast<size_t>(edge)].push_back(place);
        }
        if (any && !block_levels && finer_beside(tx, tz)) border_places[static_cast<size_t>(level)].push_back(place);
        continue;
      }
      (finer_beside(tx, tz) ? places : inner_places)[static_cast<size_t>(level)].push_back(place);
    }
  }

  set_draw_transform(base_x, y, base_z);
  e->set_float("tile_places", 1.0f);
  d->set_indices(mesh_indices);
  bind_vertices(mesh_vertices, tile_vertex_count, 0);
  // One index range for every place of a list, in batches.
  auto draw_places = [&](const std::vector<vec4>& list, int32_t first_index, int32_t index_count) {
    const uint32_t triangles = static_cast<uint32_t>(index_count) / 3;
    if (triangles == 0) return;
    for (size_t first = 0; first < list.size(); first += tile_batch) {
      const uint32_t count = static_cast<uint32_t>(std::min<size_t>(tile_batch, list.size() - first));
      d->set_vertex_shader_constant_f(0, &list[first].x, count);
      e->commit_changes();
      d->draw_indexed_primitive_instanced(PT_TRIANGLELIST, 0, 0, tile_vertex_count,
                                          static_cast<uint32_t>(first_index), triangles, count);
    }
  };
  for (int32_t level = 0; level < sea_tile_levels; ++level) {
    const auto l = static_cast<size_t>(level);
    if (level < sea_block_levels) {
      for (size_t b = 0; b < static_cast<size_t>(sea_blocks_per_tile); ++b) {
        draw_places(block_places[l][b], block_first[l][b], block_count[l][b]);
        for (size_t edge = 0; edge < 4; ++edge)
          draw_places(edge_places[l][b][edge], edge_first[l][b][edge], edge_count[l][b][edge]);
      }
      draw_places(border_places[l], border_first[l], border_count[l]);
    }
    draw_places(places[l], level_first[level], level_count[level]);
    // A tile with no finer neighbour leaves out its border triangles, which
    // follow the level's cells.
    const int32_t cells = sea_size >> level;
    draw_places(inner_places[l], level_first[level], 6 * cells * cells);
  }
  e->set_float("tile_places", 0.0f);
}
