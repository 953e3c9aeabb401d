/*
 * Puts the global scene, application, controls and GUI into a known state and can swap the scene's
 * service table for recorders. The recorders append to one shared list, so a test runs an update
 * and then compares the order of the calls. The fixture resets before and after each test, and the
 * reset restores the real services, so a test must ask for the recorders after SetUp.
 */
#include "support_update.h"

#include <cstring>

#include "app/globals.h"
#include "scene/notices.h"
#include "scene/scene_services.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"

std::vector<std::string> g_calls;
// Read when a save is made, not when the recorders are installed, so a test can change it between
// two saves.
bool g_save_writes = true;

namespace {

void note(const char* name) { g_calls.emplace_back(name); }

// The call is noted before the folder is checked, so a failed load appears in the list too. A null
// folder fails like "broken". The type comes from the folder's name, with "plane" tried before
// "car" and a boat for the rest: "car_plane" becomes an airplane.
bool stub_vehicle(vehicle* v, const char* folder, int32_t index) {
  note("load_vehicle");
  if (!folder || std::strcmp(folder, "broken") == 0) return false;
  std::snprintf(v->vehicle_name, sizeof v->vehicle_name, "%s", folder);
  v->vehicle_index = index;
  v->type = std::strstr(folder, "plane") ? vehicle_airplane : std::strstr(folder, "car") ? vehicle_car : vehicle_boat;
  v->model_size = 6.0f;
  create_frame(nullptr, &v->frame, folder);
  // The view frame hangs under the vehicle's own frame, which is a root without a parent.
  create_frame(v->frame, &v->view_frame, "camera");
  return true;
}

}  // namespace

void reset_world_for_update() {
  set_headless(true);
  g_scene.remove_all_vehicles();
  g_scene.detach();
  g_scene.target = nullptr;
  g_scene.look_at_target = false;
  g_scene.heading_only = false;
  g_scene.reset_transform();
  g_scene.update_world();
  g_scene.motion.fill(0.0f);
  g_scene.fov = g_scene.default_fov = 1.0f;
  g_scene.look_pitch = g_scene.look_heading = 0;
  g_scene.pointer.look_pitch = g_scene.pointer.look_heading = 0;
  g_scene.pointer.buttons = 0;
  g_scene.pointer.move_x = g_scene.pointer.move_y = 0;
  g_scene.terrain.cols = g_scene.terrain.rows = 0;
  g_scene.terrain.wave_factor = 1.0f;
  g_scene.current_panel_file[0] = 0;
  g_scene.cursor_shown = 1;
  g_scene.num_anchors = 10;
  g_scene.size_anchor = 2000.0f;
  g_scene.unload_scenery(false);
  g_app.reset();
  g_world = scene_proxie{};
  // No notice of an earlier world waits to be shown.
  take_notice(nullptr, nullptr);
  // Another scene made and dropped by a test leaves the view unbound.
  g_scene.bind_view_globals();
  // The devices are let go first, since the assignment below overwrites the object that holds
  // them.
  g_controls.release_devices();
  g_controls = controls{};
  // Has to follow the assignment, which replaces the controls and whatever command list they had.
  g_controls.build_command_list();
  g_sound = sound_manager{};
  g_gui.clear();
  g_gui_context.reset();
  // Key states are set apart from the controls object, so replacing it is not relied on to lift a
  // modifier a test left pressed.
  for (int vk : {VK_SHIFT, VK_CONTROL, VK_MENU}) set_key_state(vk, false);
  // Takes out the recorders and any entry a test set itself.
  g_scene_services = real_scene_services();
  reset_scene_update_state();
  // Cleared after the real services are back: during TearDown the test's recorders are still in
  // place for the steps above, and what they note must not reach the next test.
  g_calls.clear();
  g_save_writes = true;
}

// Assigns entry by entry, so an entry not named here stays as it was. Those that return a value
// give a fixed answer, except the save, which follows g_save_writes, and the vehicle load, which
// builds a stub.
void record_neighbours() {
  scene_services& s = g_scene_services;
  s.update_cursor = [] { note("cursor"); };
  s.update_frame_timer = [] { note("frame_timer"); };
  s.gui_update = [] { note("gui"); };
  s.controls_update = [](float*, float*, bool) { note("controls"); };
  // The vehicle's name is part of the text, so a test can tell which vehicle was updated and in
  // what order.
  s.vehicle_update = [](vehicle* v) { g_calls.push_back(std::string("vehicle ") + v->vehicle_name); };
  s.vehicle_bow_wave = [](vehicle* v) { g_calls.push_back(std::string("bow_wave ") + v->vehicle_name); };
  s.land_along_ray = [](vec3, vec3) {
    note("land_along_ray");
    return false;
  };
  s.camera_update = [](float, float) { note("camera"); };
  // The flag shows in the recorded text, so the two forms count as different calls in a
  // comparison.
  s.load_objects_in_range = [](bool clear) { note(clear ? "load_objects_in_range clear" : "load_objects_in_range"); };
  s.clear_design_lists = [] { note("clear_design_lists"); };
  s.find_scenery_at = [](float, float) {
    note("find_scenery_at");
    return 0;
  };
  s.save_situation = [](const char* path, const char*, bool) {
    g_calls.push_back(std::string("save ") + path);
    return g_save_writes;
  };
  s.change_scenery = [](int k) { g_calls.push_back("change_scenery " + std::to_string(k)); };
  s.reset_scenery_objects = [] { note("reset_scenery_objects"); };
  s.terrain_update = [] { note("terrain"); };
  s.sky_update = [] { note("sky"); };
  s.update_object_roots = [] { note("object_roots"); };
  s.sort_effects = [] { note("sort_effects"); };
  s.sky_update_lighting = [] { note("sky_lighting"); };
  s.globe_update = [] { note("globe"); };
  s.panel_update = [] { note("panel"); };
  s.nmea_tick = [] { note("nmea"); };
  s.gps_tick = [] { note("gps"); };
  s.update_ambient_sounds = [] { note("ambient_sounds"); };
  s.netplay_poll = [] { note("netplay"); };
  s.load_vehicle = stub_vehicle;
}

void update_test::SetUp() { reset_world_for_update(); }

void update_test::TearDown() { reset_world_for_update(); }

// Counts itself and then each child's subtree, so a root with two leaf children gives 3. The null
// check also lets an empty child slot count as 0.
int count_frames(const frame* f) {
  if (!f) return 0;
  int n = 1;
  for (int32_t k = 0; k < f->child_count; ++k) n += count_frames(f->children[k]);
  return n;
}

// Fills the fields directly, without loading a scenery. The side must not be negative, as the cast
// to size_t would make it huge.
void set_sea_and_land(terrain& ground, int32_t side, float cell, float west, float south, int32_t sea_columns,
                      int16_t sea, int16_t land) {
  constexpr float metres_per_degree = 111120.0f;
  const auto n = static_cast<size_t>(side) * static_cast<size_t>(side);
  ground.rows = ground.cols = side;
  ground.cell_size = cell;
  ground.west = west;
  ground.south = south;
  // The span is the side times the cell size in degrees: 100 cells of 111.12 m make 0.1 degree.
  ground.east = west + static_cast<float>(side) * cell / metres_per_degree;
  ground.north = south + static_cast<float>(side) * cell / metres_per_degree;
  ground.elevations.reset(new int16_t[n]);
  // Heights lie row by row from the western column, so the remainder is the column. With a side of
  // 4 and one sea column, indices 0, 4, 8 and 12 are sea; with none, all is land.
  for (size_t i = 0; i < n; ++i)
    ground.elevations[i] = static_cast<int32_t>(i % static_cast<size_t>(side)) < sea_columns ? sea : land;
}
