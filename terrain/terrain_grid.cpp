// The two patch grids of the land (16 x 16 land patches under the camera, a
// ring of 24 outer tiles around them), their offset, the land's programs and
// its two water pictures.
#include <cmath>
#include <new>

#include "app/globals.h"
#include "platform/gfx/gfx_device.h"
#include "terrain/terrain.h"

namespace {

// The centre record of the outer grid, which the land patches cover.
bool is_centre_tile(int32_t i, int32_t j, int32_t tiles_per_side) {
  const int32_t centre = (tiles_per_side - 1) / 2;
  return i == centre && j == centre;
}

}  // namespace

// The patch grids are not made here: they are made for a scenery's cell size
// when its ground loads, and start-up makes them only where none loaded.
void terrain::init_device_objects() {
  load_shaders();
  sea::init_device_objects();
}

void terrain::release_grids() {
  land_patches.reset();
  outer_tiles.reset();
}

// Both grids at their places around grid_offset: with `make`, new records
// with buffers; otherwise the records in place, re-stepped.
static void place_grids(terrain& land, bool make) {
  land.update_patch_span();
  const int32_t n = land.patches_per_side;
  const float span = land.patch_span;
  const float h = 0.5f * span * static_cast<float>(n);
  if (land.land_patches) {
    for (int32_t i = 0; i < n; ++i) {
      for (int32_t j = 0; j < n; ++j) {
        terrain_patch& p = land.land_patches[static_cast<size_t>(i * n + j)];
        p.x = static_cast<float>(j) * span - h;
        p.z = static_cast<float>(i) * span - h;
        if (make)
          p.create(land.cells_per_patch, land.cell_size, 1, &land);
        else
          p.init(land.cells_per_patch, land.cell_size, 1, &land);
      }
    }
  }
  const int32_t t = land.tiles_per_side;
  // An outer tile is as wide as the whole land grid, one quad a patch.
  const float m = static_cast<float>(land.cells_per_patch) * land.cell_size * static_cast<float>(n) *
                  static_cast<float>(land.grid_scale);
  const float o = 0.5f * m * static_cast<float>(t);
  if (land.outer_tiles) {
    for (int32_t i = 0; i < t; ++i) {
      for (int32_t j = 0; j < t; ++j) {
        if (is_centre_tile(i, j, t)) continue;
        terrain_patch& p = land.outer_tiles[static_cast<size_t>(i * t + j)];
        p.x = static_cast<float>(j) * m - o;
        p.z = static_cast<float>(i) * m - o;
        if (make)
          p.create(land.cells_per_patch * n, land.cell_size, land.cells_per_patch, &land);
        else
          p.init(land.cells_per_patch * n, land.cell_size, land.cells_per_patch, &land);
      }
    }
  }
}

void terrain::create_patch_grids() {
  release_grids();
  const auto land_count = static_cast<size_t>(patches_per_side) * static_cast<size_t>(patches_per_side);
  const auto tile_count = static_cast<size_t>(tiles_per_side) * static_cast<size_t>(tiles_per_side);
  land_patches.reset(new (std::nothrow) terrain_patch[land_count]);
  outer_tiles.reset(new (std::nothrow) terrain_patch[tile_count]);
  place_grids(*this, true);
}

void terrain::reposition_patch_grids() { place_grids(*this, false); }

void terrain::load_shaders() {
  gfx_device* d = g_app.device;
  if (!d) return;
  for (size_t i = 0; i < vertex_shaders.size(); ++i) {
    if (!vertex_shaders[i] && d->create_vertex_shader_from_resource(vertex_shader_ids[i], &vertex_shaders[i]) != S_OK) {
      vertex_shaders[i] = nullptr;
      g_app.log_message("Failed to load VSO %d", vertex_shader_ids[i]);
    }
    if (!pixel_shaders[i] && d->create_pixel_shader_from_resource(pixel_shader_ids[i], &pixel_shaders[i]) != S_OK) {
      pixel_shaders[i] = nullptr;
      g_app.log_message("Failed to load PSO %d", pixel_shader_ids[i]);
    }
  }
  g_app.load_texture("graphics\\spray.jpg", &spray_texture, 0, true);
  g_app.load_texture("graphics\\water.jpg", &water_texture, 0, true);
}

void terrain::shift_grid(float dx, float dy, float dz) {
  grid_offset.x += dx;
  grid_offset.y += dy;
  grid_offset.z += dz;
}

int32_t terrain::triangle_count() const {
  uint64_t indices = 0;
  auto add = [&indices](const terrain_patch* grid, int32_t side) {
    if (!grid) return;
    for (int32_t k = 0; k < side * side; ++k)
      indices += grid[k].land_index_count + grid[k].shore_index_count;
  };
  add(outer_tiles.get(), tiles_per_side);
  add(land_patches.get(), patches_per_side);
  return static_cast<int32_t>(indices / 3);
}

void terrain::reset_grid_offset() {
  recentre_pending = true;
  const vec3& o = g_world.origin_offset;
  // fmod keeps the sign of the origin, so the offset leans back toward it.
  grid_offset = {-std::fmod(o.x, patch_span), -std::fmod(o.y, patch_span), -std::fmod(o.z, patch_span)};
}
