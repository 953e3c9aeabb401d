/*
 * Runs vehicle scripts in a fixed, repeatable world. SetUp swaps the global voice and surface
 * services for recorders and flat stubs, resets the clock and scene, and puts one airplane in it;
 * a test then loads a script, steps it and reads what was shown and said. Everything works on
 * shared globals, so TearDown has to restore the real services and empty the scene before the
 * vehicle is destroyed.
 */
#include "tests/situations/support_script.h"

#include <filesystem>

#include "app/globals.h"
#include "platform/random.h"
#include "scene/scene.h"
#include "scene/scene_services.h"
#include "scene_graph/frame.h"
#include "situations/vehicle_script.h"
#include "vehicle/vehicle_state.h"

std::vector<std::string> g_shown;
std::vector<std::string> g_said;

namespace {

constexpr float fixture_ground = -50;

void record_shown(const char* text) { g_shown.emplace_back(text); }
void record_said(const char* text) { g_said.emplace_back(text); }

float flat_ground(float, float) { return fixture_ground; }
vec3 level(float, float) { return {0, 1, 0}; }
// Heights here are local, so the origin's offset is taken off the water level: level 0 with an
// offset of 20 gives -20.
float still_sea(float, float) { return g_world.water_level - g_world.origin_offset.y; }
bool no_detail(float, float, float*, float, vec3*) { return false; }
bool no_deck(float, float, float*, bool) { return false; }
vec3 no_velocity(float, float) { return {}; }
bool no_hull(vec3, vec3, surface_hit*) { return false; }
vec3 no_wind(float, float, float) { return {}; }
float no_flow(float, float, float) { return 0; }

// The entries are matched by position, so they must keep the order of the fields in
// surface_services.
constexpr surface_services flat_world{flat_ground, level,   still_sea, no_detail, no_deck,
                                      no_velocity, no_hull, no_hull,   no_wind,   no_flow};

}  // namespace

void script_test::SetUp() {
  folder = std::make_unique<situation_folder>();
  ASSERT_TRUE(folder->ok());
  std::filesystem::create_directories(folder->dir() / "scripts");
  g_shown.clear();
  g_said.clear();
  g_script_voice = {record_shown, record_said};
  g_surface_services = flat_world;
  scene_proxie& w = g_world;
  w.frame_time = w.real_frame_time = 0.1f;
  w.sim_rate = 1;
  w.now_ms = 100000;
  w.origin_offset = {};
  w.water_level = 0;
  w.status_text[0] = 0;
  g_app.limited_ammo = 0;
  g_scene.runway_count = 0;
  // A fixed seed makes scripts that draw random numbers behave the same on every run.
  random_seed(1);
  // Crashes put their smoke and blasts under the scene's effects.
  if (!g_scene.effects) create_frame(nullptr, &g_scene.effects, "effects");
  v = make(vehicle_airplane);
  in_scene({v.get()});
}

// The scene holds plain pointers to vehicles, so they are cleared before v is reset. The last
// effect is forgotten along with the effects frame, and the folder goes last.
void script_test::TearDown() {
  g_scene.vehicle_count = 0;
  g_scene.vehicles.fill(nullptr);
  g_scene.own_vehicle = nullptr;
  g_scene.runway_count = 0;
  g_script_voice = real_script_voice();
  g_surface_services = real_surface_services();
  g_vehicle_neighbours = real_vehicle_neighbours();
  g_world.no_origin_shift = 0;
  v.reset();
  delete_frame(g_scene.effects);
  g_world.last_effect = nullptr;
  folder.reset();
}

void script_test::load(const std::string& text, const char* name) {
  folder->write(std::string("scripts\\") + name, text);
  v->script.load(name);
}

// The frames form a chain, mass to body to smoke, so moving the outer one in put carries the
// others along.
std::unique_ptr<vehicle> script_test::make(int32_t type, float x, float y, float z) {
  auto made = std::make_unique<vehicle>();
  std::snprintf(made->vehicle_name, sizeof made->vehicle_name, "%s", "Test Craft");
  made->type = type;
  create_frame(nullptr, &made->frame, "mass_frame");
  create_frame(made->frame, &made->model_frame, "body_frame");
  create_frame(made->model_frame, &made->effects_frame, "smoke_frame");
  made->make_main_element();
  put(*made, x, y, z);
  return made;
}

// The world matrices are refreshed at once so that a script sees the new place on its next step.
// Altitude is absolute: the local y plus the origin's offset.
void script_test::put(vehicle& at, float x, float y, float z) {
  at.frame->set_position(x, y, z);
  at.frame->update_world();
  at.altitude = y + g_world.origin_offset.y;
}

void script_test::step(int count) {
  for (int i = 0; i < count; ++i) {
    // As the vehicle's step takes them: the script, then the state.
    v->script.step(*v);
    count_down_holds(*v);
    // The clock moves after the script has run, so the first step sees 100000 ms and, at 0.1 s a
    // frame, the second sees 100100.
    g_world.now_ms += static_cast<int32_t>(1000 * g_world.frame_time);
  }
}

// Slots past the list keep their old pointers; the count alone marks the end. The list must fit
// the scene's array.
void script_test::in_scene(std::initializer_list<vehicle*> list) {
  int32_t i = 0;
  for (vehicle* c : list) {
    c->vehicle_index = i;
    g_scene.vehicles[static_cast<size_t>(i++)] = c;
  }
  g_scene.vehicle_count = i;
}

void script_test::geo(float x, float z, float* east, float* north) { g_world.world_to_geo(east, north, x, z); }

void script_test::corner(int c, float* x, float* z) const {
  const size_t i = static_cast<size_t>(c);
  g_world.geo_to_world(v->script.pattern_east[i], v->script.pattern_north[i], x, z);
}
