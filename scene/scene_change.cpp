// Changing the scenery while the program runs: the old scenery goes, the new
// one's ground comes, and the camera keeps its place on the globe, re-based
// on the floating origin's 1000 m cells.
#include <algorithm>
#include <cmath>

#include "app/globals.h"

void scene::change_scenery(int index) {
  const float altitude = world_y() + g_world.origin_offset.y;
  unload_scenery(false);
  create_object_arrays(false);
  const int sceneries = std::clamp(g_world.scenery_count, 0, scenery_index_capacity);
  if (index > 0 && index <= sceneries) {
    g_world.print_status("Loading Textures");
    terrain.load(g_world.scenery_names[static_cast<size_t>(index - 1)].data());
  }

  // The camera's longitude and latitude on the new grid (or on the plain
  // globe when none loaded), the origin offsets in whole cells.
  float x = 0, z = 0;
  terrain.geo_to_grid(g_world.camera_east, g_world.camera_north, &x, &z);
  const float c = cell_size;
  const float lx = std::fmod(x, c), ly = std::fmod(altitude, c), lz = std::fmod(z, c);
  g_world.origin_offset = {x - lx, altitude - ly, z - lz};
  set_position(lx, ly, lz);
  terrain.reset_grid_offset();
  if (g_app.objects_in_range) load_objects_in_range(true);
}

void scene::place_camera_over_first_scenery() {
  if (parent || g_world.scenery_count < 1) return;
  g_world.camera_east = 0.5f * (g_world.left_map_x[0] + g_world.right_map_x[0]);
  g_world.camera_north = 0.5f * (g_world.lower_map_y[0] + g_world.upper_map_y[0]);
  change_scenery(1);
}
