// Changing the scenery while the program runs: the old scenery goes, the new
// one's ground and objects come, and the camera keeps its place on the
// globe, re-based on the floating origin's 1000 m cells.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "app/globals.h"
#include "app/utilities.h"
#include "design/navaid_builder.h"
#include "platform/gfx/gfx_resources.h"
#include "scene/notices.h"
#include "scene/scene_services.h"
#include "scene_graph/frame.h"

namespace {

constexpr const char* generated_marker = "tile objects generated sucessfully.";

// The loading screen for the length of a load; one already up stays.
class loading_screen {
 public:
  loading_screen() : was_up_(g_overlay.loading_screen_active || g_overlay.gdi_splash_open) {
    if (!was_up_) g_overlay.show_splash();
  }
  ~loading_screen() {
    if (!was_up_ && (g_overlay.loading_screen_active || g_overlay.gdi_splash_open)) g_overlay.close_splash();
  }
  loading_screen(const loading_screen&) = delete;
  loading_screen& operator=(const loading_screen&) = delete;

 private:
  bool was_up_;
};

void release_map_texture(scene& s) {
  if (g_world.scenery_map_texture) g_world.scenery_map_texture->release();
  g_world.scenery_map_texture = nullptr;
  s.scenery_map_tried = false;
}

// The generated object index: read when done.txt says it was made, else
// made from auto_objects.txt or the tile object files and read.
void load_generated_objects(scene& s, const std::string& folder) {
  const std::string done = folder + "\\done.txt";
  g_world.print_status("Reading Generated Objects");
  const bool marked = utilities::file_has_line(done.c_str(), generated_marker);
  if (marked && s.load_object_index("tile_objects.txt")) return;
  g_world.print_status("Importing Generated Objects");
  bool complete = s.import_auto_objects("auto_objects.txt", "tile_objects.txt");
  if (!complete) complete = s.write_tile_objects_index("tile_objects.txt");
  g_world.print_status("Reading Generated Objects");
  const bool loaded = s.load_object_index("tile_objects.txt");
  if (!loaded) g_app.log_message("Failed to load %s\\tile_objects.txt", g_world.scenery_name);
  if (complete && loaded && !marked) utilities::append_line(done.c_str(), generated_marker);
}

// What a scenery's load refused, as left out: once for each refusal while
// the camera roams (a scenery scan tries the same scenery again as it
// moves), and always in a situation's load, which tells what it left out.
std::string last_refusal_told;

void tell_refused(const std::string& what) {
  if (!gathering_left_out() && what == last_refusal_told) return;
  last_refusal_told = what;
  note_left_out(what);
}

}  // namespace

void scene::load_scenery_objects(const char* name) {
  if (!name || !*name) return;
  loading_screen screen;
  g_world.print_status("Loading Textures");
  // The ground a situation in the same scenery keeps is the one its files
  // would give again: nothing but runway levelling, which is repeated on
  // the same cells to the same heights, changes it after the load.
  const bool kept = keep_loaded_ground && g_world.scenery_loaded && has_ground() &&
                    std::strcmp(g_world.scenery_name, name) == 0;
  if (!kept && !terrain.load(name)) {
    tell_refused(std::string("the land and objects of ") + name + ": " + terrain.refused_file);
    return;
  }
  if (!kept && !terrain.refused_map.empty())
    tell_refused(std::string("the texture map of ") + name + " (the ground is textured by its rules): " +
                 terrain.refused_map);
  if (loading_ground_only) return;
  const std::string folder = std::string("scenery\\") + g_world.scenery_name;

  g_world.print_status("Loading Objects");
  load_locations();
  if (g_app.use_tile_objects) load_generated_objects(*this, folder);

  g_world.print_status("Reading User Objects");
  if (!load_objects_file("objects.txt", false)) g_app.log_message("Failed to load %s\\objects.txt", g_world.scenery_name);

  g_world.print_status("Loading Objects");
  if (g_app.use_3d_arrays) apply_array_table();
  terrain.create_arrays(false);
  write_locations();
  write_runways();
  write_beacons();
  level_runway_ground();

  // The map picture (2048 x 2048) is drawn only by the map pages: it loads
  // when first asked for.
  release_map_texture(*this);

  if (!g_world.load_navaids() &&
      build_navaids(g_world.scenery_name, terrain.west, terrain.south, terrain.east, terrain.north))
    g_world.load_navaids();
}

void scene::change_scenery(int index) {
  const float altitude = world_y() + g_world.origin_offset.y;
  unload_scenery(false);
  create_object_arrays(false);
  g_world.navaid_count = 0;
  const int sceneries = std::clamp(g_world.scenery_count, 0, scenery_index_capacity);
  if (index > 0 && index <= sceneries) load_scenery_objects(g_world.scenery_names[static_cast<size_t>(index - 1)].data());

  // The camera's longitude and latitude on the new grid (or on the plain
  // globe when none loaded), the origin offsets in whole cells.
  float x = 0, z = 0;
  terrain.geo_to_grid(g_world.camera_east, g_world.camera_north, &x, &z);
  const float c = cell_size;
  const float lx = std::fmod(x, c), ly = std::fmod(altitude, c), lz = std::fmod(z, c);
  g_world.origin_offset = {x - lx, altitude - ly, z - lz};
  set_position(lx, ly, lz);
  // The rule arrays stand on the ground of this world: scattered before the
  // origin was set, their heights were taken under the one the last world
  // left (the place a cruise ended, an editor's spot).
  terrain.scatter_arrays();

  terrain.reset_grid_offset();
  g_world.camera_altitude = altitude;
  g_app.near_world = g_world.globe_altitude > altitude ? 1 : 0;
  g_app.objects_in_range = g_world.max_objects_alt > altitude ? 1 : 0;
  if (g_app.objects_in_range && !loading_ground_only) {
    loading_screen screen;
    load_objects_in_range(true);
    return;
  }
  g_scene_services.clear_design_lists();
  for (frame* root : {anchors, transps, roads, runways})
    if (root) root->release();
  if (object_frames) std::fill_n(object_frames.get(), object_table_size, nullptr);
}

gfx_texture* scene::scenery_map() {
  if (!g_world.scenery_loaded || !g_world.scenery_name[0]) return nullptr;
  if (!g_world.scenery_map_texture && !scenery_map_tried) {
    scenery_map_tried = true;
    const std::string path = std::string("scenery\\") + g_world.scenery_name + "\\map.jpg";
    g_app.load_texture_uncached(path.c_str(), &g_world.scenery_map_texture);
  }
  return g_world.scenery_map_texture;
}

void scene::place_camera_over_first_scenery(bool ground_only) {
  if (parent || g_world.scenery_count < 1) return;
  // The first of the index's order (the tallest), not of the folder names:
  // a small scenery whose name sorts first does not take the start.
  const int32_t last = std::min(g_world.scenery_count, scenery_index_capacity) - 1;
  const int32_t first = std::clamp(g_world.scenery_order[0], 0, last);
  const size_t k = static_cast<size_t>(first);
  g_world.camera_east = 0.5f * (g_world.left_map_x[k] + g_world.right_map_x[k]);
  g_world.camera_north = 0.5f * (g_world.lower_map_y[k] + g_world.upper_map_y[k]);
  loading_ground_only = ground_only;
  change_scenery(first + 1);
  loading_ground_only = false;
}
