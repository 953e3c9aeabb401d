/*
 * Gives the vehicle page tests a flat world and small built vehicles, so that the pages' commands
 * run against a real scene without real models. SetUp swaps in the loader, the surface functions
 * and the netplay message hook, and resets the globals the pages use; TearDown takes the vehicles
 * out before it puts the real services back. In between, a test adds vehicles through the scene
 * and drives the page by setting its state and then sending it the matching event. The replay
 * helpers write files from vehicles with predictable records.
 */
#include "support_vehicle_pages.h"

#include <cstdio>
#include <cstring>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "network/netplay.h"
#include "scene/scene_services.h"
#include "scene_graph/frame.h"
#include "vehicle/replay_playback.h"

// Type and slot of each scene message, in the order sent. It is global because the hook is a free
// function that can't reach the fixture.
std::vector<std::pair<int32_t, int32_t>> g_scene_messages;

namespace {

// With the sea at 0 this leaves water 50 deep everywhere.
float flat_ground(float, float) { return -50.0f; }
vec3 up(float, float) { return {0, 1, 0}; }
float still_sea(float, float) { return 0.0f; }
bool no_detail(float, float, float*, float, vec3*) { return false; }
bool no_deck(float, float, float*, bool) { return false; }
vec3 no_deck_velocity(float, float) { return {}; }
bool no_hull(vec3, vec3, surface_hit*) { return false; }
vec3 calm(float, float, float) { return {}; }
float no_flow(float, float, float) { return 0; }
// Filled by position, so the order must follow the members of `surface_services`.
constexpr surface_services flat_world{flat_ground, up,      still_sea, no_detail, no_deck,
                                      no_deck_velocity, no_hull, no_hull, calm, no_flow};

void record_scene_message(int32_t type, int32_t slot) { g_scene_messages.emplace_back(type, slot); }

// Matches any part of the name, case included, and "Plane" wins over "Car": "Cargo" would be a
// car, and a name with neither is a boat.
int32_t type_of(const char* name) {
  if (std::strstr(name, "Plane")) return vehicle_airplane;
  if (std::strstr(name, "Car")) return vehicle_car;
  return vehicle_boat;
}

// A small vehicle of the name: frames with a view frame, a main element
// with a tow cable aft and a hook forward, 1000 kg (a "Heavy" name 5000).
bool load_fixture_vehicle(vehicle* v, const char* folder, int32_t index) {
  if (!folder || std::strcmp(folder, failing_vehicle) == 0) return false;
  build_panel_vehicle(*v, type_of(folder), folder, std::strstr(folder, "Heavy") ? 5000.0f : 1000.0f);
  v->vehicle_index = index;
  create_frame(v->model_frame, &v->view_frame, "view_frame");
  rigid_body* body = v->main_element;
  v->tow_cable = body->add_point(0, 0.5f, -3, element_cable, "tow_cable");
  v->hook_cable = body->add_point(0, 0.5f, 3, element_hook, "hook_cable");
  // Both cable points are added before this, so that the update and the element list include them.
  body->update_world(nullptr);
  v->list_elements(body);
  v->fuel_left = v->fuel_time = 3600;
  v->fuel_fraction = 1;
  return true;
}

}  // namespace

void vehicle_pages_test::SetUp() {
  vehicle_panel_test::SetUp();
  own(nullptr);
  g_scene_services.load_vehicle = load_fixture_vehicle;
  g_surface_services = flat_world;
  g_scene_messages.clear();
  netplay_session::scene_message_hook = record_scene_message;
  g_world.camera_height = 50;
  g_world.status_line_hold_until = 0;
  std::memset(g_world.status_text, 0, sizeof g_world.status_text);
  g_overlay.gui_command = 0;
  g_overlay.message_tag = g_overlay.message_answer = 0;
  g_app.replay_path_option = 0;
  // The scene is itself a frame and outlives a test, so its parent and placement are reset too.
  g_scene.detach();
  g_scene.local = mat4_identity();
  g_scene.update_world();
  set_index({});
  folder.make_folder("vehicles");
  folder.make_folder("replays");
}

void vehicle_pages_test::TearDown() {
  root.clear();
  g_scene.attach_camera(false);
  // Removed from the last slot down, so that no removal changes the index of a vehicle still to
  // go.
  for (int32_t i = g_scene.present_vehicle_count() - 1; i >= 0; --i) g_scene.remove_vehicle(i);
  g_scene.detach();
  g_scene_services = real_scene_services();
  g_surface_services = real_surface_services();
  netplay_session::scene_message_hook = nullptr;
  g_netplay.player_name[0] = 0;
  g_netplay.chat.text[0] = 0;
  g_world.vehicle_index_count = 0;
  g_app.replay_path_option = 0;
  g_gui_context.reset();
  vehicle_panel_test::TearDown();
}

void vehicle_pages_test::set_index(const std::vector<index_entry>& entries) {
  g_world.vehicle_index_count = static_cast<int32_t>(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    std::snprintf(g_world.vehicle_names[i].data(), g_world.vehicle_names[i].size(), "%s", entries[i].name);
    g_world.vehicle_types[i] = entries[i].type;
    g_world.vehicle_sizes[i] = entries[i].length;
  }
}

vehicle* vehicle_pages_test::add(const char* name) {
  if (!g_scene.add_vehicle(name)) return nullptr;
  return at(count() - 1);
}

void vehicle_pages_test::choose(gui_window* list, int32_t row) {
  // A failed ASSERT leaves only this helper; the calling test runs on.
  ASSERT_NE(list, nullptr);
  list->select_list_item(row);
  page->set_active_child(list);
  page->handler(page, event_child_pressed);
}

// Drops everything up to the first " - ": "A - B - C" gives "B - C".
std::string vehicle_pages_test::box_caption() {
  const std::string caption = g_overlay.message_caption;
  const size_t dash = caption.find(" - ");
  return dash == std::string::npos ? caption : caption.substr(dash + 3);
}

void vehicle_pages_test::answer(int32_t value, const char* input) {
  g_overlay.message_answer = value;
  std::snprintf(g_overlay.message_input, sizeof g_overlay.message_input, "%s", input);
  page->handler(page, event_answered);
}

// Record i stands at x = i, so record 3 is at x = 3 and is filled with 1300. `records` must fit
// the vehicle's record and track arrays.
void give_records(vehicle& v, int32_t records) {
  for (int32_t i = 0; i < records; ++i) {
    v.frame->local = mat4_translation(static_cast<float>(i), 0, 0);
    v.frame->update_world();
    fill_state_record(v, 1000 + 100 * i, v.state_records[static_cast<size_t>(i)]);
    v.track_points[static_cast<size_t>(i)] = {static_cast<float>(i), 0, 0};
  }
  v.record_count = records;
  v.track_count = records;
}

void write_fixture_replay(const char* vehicle_name, const char* path, int32_t records) {
  auto* v = new vehicle;
  ASSERT_TRUE(load_fixture_vehicle(v, vehicle_name, 0));
  give_records(*v, records);
  // EXPECT rather than ASSERT, so that a failed write still reaches the delete.
  EXPECT_TRUE(v->write_replay(path)) << path;
  delete v;
}
