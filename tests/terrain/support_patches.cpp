/*
 * Gives each patch test an empty terrain on a null device and copies patch buffers into vectors
 * the tests can compare. The application's and world's globals are the shared state: SetUp sets
 * them over the base fixture's values, and TearDown puts them back. The base SetUp has to run
 * first and the base TearDown last, because both reset the view pointers that lead to this
 * fixture's camera.
 */
#include "support_patches.h"

#include <cmath>
#include <cstring>

#include "app/globals.h"
#include "platform/gfx/gfx_device.h"
#include "tools/datagen/sample_bay_shape.h"

void patch_test::SetUp() {
  terrain_test::SetUp();
  ASSERT_EQ(gfx_create_null_device(64, 64, &device), S_OK);
  g_app.device = device;
  g_app.use_curvature = 0;
  g_app.use_offset = 0;
  // Must follow the base SetUp, which would put the neutral pointers back. The terrain then sees
  // each change a test makes to the camera member.
  g_world.view_globals.world = &camera;
  g_world.camera_altitude = 10.0f;
  g_world.waves_on = 0;
  land = std::make_unique<terrain>();
  // The sea is never stepped here.
  land->use_waves = 0;
}

void patch_test::TearDown() {
  // The grids and render targets go while the device still exists; it is released after them.
  land->release_grids();
  land.reset();
  // The update's pass planning makes the targets of the passes it turns on.
  g_world.release_render_targets();
  g_app.device = nullptr;
  if (device) device->release();
  g_app.use_curvature = 1;
  g_app.use_offset = 0;
  g_world.camera_altitude = 0;
  g_world.water_level = 0;
  // The frame drawing flags the update wrote.
  g_world.camera_low = g_world.below_dense_altitude = g_world.shadows_near = 0;
  g_world.water_in_view = g_world.waves_on = g_world.reflection_maps_on = 0;
  g_world.caustics_on = g_world.shadows_on = 0;
  terrain_test::TearDown();
}

namespace {

template <class item>
std::vector<item> read_buffer(gfx_buffer* b, uint32_t count) {
  std::vector<item> out(count);
  void* bits = nullptr;
  // A null buffer, a count of zero and a failed lock all give an empty vector, so a caller should
  // check the size before indexing.
  if (!b || count == 0 || b->lock(0, 0, &bits, LOCK_READONLY) != S_OK) return {};
  std::memcpy(out.data(), bits, count * sizeof(item));
  b->unlock();
  return out;
}

}  // namespace

std::vector<terrain_vertex> vertices_of(const terrain_patch& p) {
  return read_buffer<terrain_vertex>(p.vertex_buffer, p.vertex_count);
}

std::vector<uint16_t> land_list_of(const terrain_patch& p) {
  return read_buffer<uint16_t>(p.land_indices, p.land_index_count);
}

std::vector<uint16_t> shore_list_of(const terrain_patch& p) {
  return read_buffer<uint16_t>(p.shore_indices, p.shore_index_count);
}

void set_sample_bay_grid(terrain& land) {
  const int side = sample_bay::grid_lines;
  const auto cell = static_cast<float>(sample_bay::tile_degrees * sample_bay::metres_per_degree / side);
  std::vector<int16_t> heights(static_cast<size_t>(side) * side);
  // Puts the middle of the grid at the shape's origin: with 512 lines, index 256 samples 0 m and
  // index 0 samples -256 cells.
  const double half = 0.5 * side * cell;
  for (int i = 0; i < side; ++i)
    for (int j = 0; j < side; ++j)
      heights[static_cast<size_t>(i * side + j)] =
          static_cast<int16_t>(std::lround(sample_bay::height_at_metres(j * cell - half, i * cell - half)));
  set_grid(land, side, side, cell, heights);
}
