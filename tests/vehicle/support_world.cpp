/*
 * Replaces the surface services and the vehicle update's neighbours with functions that answer
 * from g_fixture or log to g_calls and g_sounds. Set-up resets these globals, the world's clock
 * and the settings, so each test starts alike; tear-down puts the real tables back. Vehicles are
 * built on a small tree of their own, and run steps them while moving the clock that also drives
 * the swell.
 */
#include "support_world.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "platform/random.h"
#include "scene/scene_services.h"
#include "scene_graph/frame.h"

// Read afresh at every query, so a test can change ground, sea, deck or wind between frames.
world_fixture g_fixture;
std::vector<std::string> g_calls;
std::vector<std::pair<int, bool>> g_sounds;

namespace {

constexpr float two_pi = 6.2831853f;

// With ground -50 and slope 0.1, the height at x = 100 is -40.
float ground_at(float x, float) { return g_fixture.ground + g_fixture.slope_x * x; }
// The normal of a plane rising along x leans back towards -x; without slope it is straight up.
vec3 normal_at(float, float) { return vec3_normalize({-g_fixture.slope_x, 1, 0}); }
float sea_at(float x, float z) { return fixture_sea(x, z); }
bool no_detail(float, float, float*, float, vec3*) { return false; }
// Raises the height to the deck but never lowers it: 2 over a deck at 1.5 stays 2, and the result
// is still true. Without a deck the height is left untouched.
bool deck_at(float, float, float* height, bool) {
  if (!g_fixture.has_deck) return false;
  *height = std::max(*height, g_fixture.deck_height);
  return true;
}
vec3 deck_velocity_at(float, float) { return g_fixture.has_deck ? g_fixture.deck_velocity : vec3{}; }
bool no_hull(vec3, vec3, surface_hit*) { return false; }
vec3 wind_here(float, float, float) { return g_fixture.wind; }
float no_flow(float, float, float) { return 0; }

// Entries are matched by position, so their order must follow the members of surface_services;
// no_hull fills two of them.
constexpr surface_services fixture_services{ground_at, normal_at,       sea_at,  no_detail, deck_at,
                                            deck_velocity_at, no_hull, no_hull, wind_here, no_flow};

// Each name yields its own plain function, which fits the table's function pointers where a
// capturing lambda would not.
template <const char* name>
void record(vehicle&) {
  g_calls.emplace_back(name);
}
// Named arrays are needed because a string literal cannot be a template argument.
constexpr char remote_name[] = "interpolate_remote";
constexpr char replay_name[] = "play_replay";
constexpr char effects_name[] = "update_effects";
constexpr char detail_name[] = "update_level_of_detail";
constexpr char live_name[] = "update_live_sounds";
constexpr char playback_name[] = "update_playback_sounds";
constexpr char weapons_name[] = "update_weapons";
constexpr char track_name[] = "record_track";
constexpr char bow_name[] = "update_bow_wave";
constexpr char autopilot_name[] = "autopilot_step";
constexpr char script_name[] = "script_step";
constexpr char controller_name[] = "autopilot_controller";
constexpr char model_name[] = "built_in_model";
constexpr char elements_name[] = "model_elements";

void record_sails(vehicle&, bool automatic) { g_calls.emplace_back(automatic ? "trim_sails auto" : "trim_sails"); }
void record_panel(panel&) { g_calls.emplace_back("panel_update"); }
void record_sound(vehicle&, int32_t slot, bool restart) { g_sounds.emplace_back(slot, restart); }
// Reports success, so the caller carries on as after a completed send.
bool record_send(int32_t, const void*, int32_t) {
  g_calls.emplace_back("send_state");
  return true;
}
void recorded_model(vehicle& v) {
  g_calls.emplace_back(model_name);
  // Takes the model from a fresh real table; going through g_vehicle_neighbours would call this
  // recorder again without end.
  real_vehicle_neighbours().built_in_model(v);
}

}  // namespace

float fixture_sea(float x, float) {
  const world_fixture& f = g_fixture;
  // Still water returns early, so the swell's length and period do not matter then.
  if (f.swell_amplitude == 0) return f.sea;
  const float t = 0.001f * static_cast<float>(g_world.now_ms);
  // At the default length 100 and period 10, a crest at x = 25 when t = 0 is at x = 35 one second
  // later. The starting clock of 100 s is ten whole periods, so tests begin at phase zero.
  return f.sea + f.swell_amplitude * std::sin(two_pi * (x / f.swell_length - t / f.swell_period));
}

void world_test::SetUp() {
  g_fixture = world_fixture{};
  g_calls.clear();
  g_sounds.clear();
  g_surface_services = fixture_services;
  // Starts from the real table and swaps only the sound; the other calls stay real until
  // record_neighbours is called.
  g_vehicle_neighbours = real_vehicle_neighbours();
  g_vehicle_neighbours.play_sound = record_sound;
  scene_proxie& w = g_world;
  w.sub_steps = 2;
  w.sub_step = 0.01f;
  w.frame_time = w.real_frame_time = 0.02f;
  w.sim_rate = 1;
  w.now_ms = 100000;
  w.origin_offset = {};
  w.water_level = 0;
  w.wind_x = w.wind_z = 0;
  w.current_x = w.current_z = 0;
  w.status_text[0] = 0;
  w.current_vehicle_index = -1;
  w.deck_skip_index = -1;
  w.no_origin_shift = 1;
  w.max_objects_dist = 7000;
  g_app.check_limits = 1;
  g_app.check_collision = 1;
  g_app.controls_autozero = 1;
  g_app.collision_horn = 1;
  g_app.paused = 0;
  g_app.log_text[0] = 0;
  // A fixed seed makes random draws repeat from run to run.
  random_seed(1);
  if (!g_scene.effects) create_frame(nullptr, &g_scene.effects, "effects");
}

void world_test::TearDown() {
  g_surface_services = real_surface_services();
  g_vehicle_neighbours = real_vehicle_neighbours();
  delete_frame(g_scene.effects);
  // Cleared along with the effects tree, so that no pointer into it is carried into the next test.
  g_world.last_effect = nullptr;
}

// The fixture's own small tree, so that what these tests weigh does not
// change with the type builders: a body on seven hull points on springs
// that float it at its waterline (boats), or a bare body.
static void build_fixture_tree(vehicle& v) {
  // One bow point and three mirrored pairs, as fractions of half width and half length. The x
  // values cancel and the z values sum to 0.1, so the support is nearly centred.
  constexpr int32_t points = 7;
  constexpr float point_z[points] = {0.9f, 0.5f, 0.5f, -0.1f, -0.1f, -0.8f, -0.8f};
  constexpr float point_x[points] = {0.0f, -0.9f, 0.9f, -1.0f, 1.0f, -0.9f, 0.9f};
  constexpr float least_beam = 0.5f;
  v.clear_elements();
  // Settings are checked before mass, length and heights are read from them below.
  v.validate_settings();
  auto* body = new rigid_body;
  v.main_element = body;
  body->kind = element_body;
  body->set_name(v.vehicle_name);
  body->mass = v.mass;
  v.total_weight = gravity_acceleration * v.mass;
  // For the 6 m boat this is max(0.5, 2) / 2 = 1. The beam is then 2, the waterline height
  // max(0.5, 0.5) = 0.5 and the half length 3, which puts the bow point at (0, -0.5, 2.7).
  const float half_width = std::max(least_beam, v.boat_length / 3) / 2;
  v.set_inertia_from_box();
  if (v.type == vehicle_boat) {
    const float beam = 2 * half_width;
    v.waterline_height = std::max(v.boat_alt, 0.25f * beam);
    const float half_length = 0.5f * std::max(v.boat_length, least_beam);
    for (int32_t i = 0; i < points; ++i) {
      rigid_body* p = body->add_point(point_x[i] * half_width, -v.boat_cgy, point_z[i] * half_length, element_point, "hull");
      p->control = control_hull;
      // Every point gets the whole mass together with the number of points that carry it.
      p->set_hull_springs(v.mass, 0.2f * v.waterline_height, v.waterline_height, points);
    }
  }
  v.frame->update_world();
  // The body takes its pose from the frame, so the frame must be placed before the tree is built.
  body->local = v.frame->local;
  body->update_world(nullptr);
}

std::unique_ptr<vehicle> world_test::make_vehicle(int32_t type, float x, float y, float z) {
  auto v = std::make_unique<vehicle>();
  std::snprintf(v->vehicle_name, sizeof v->vehicle_name, "%s", "Test Boat");
  v->type = type;
  // The presets go in before the mass and lengths, which would otherwise be open to being
  // overwritten.
  apply_type_presets(*v);
  v->mass = 1400;
  v->boat_length = 6;
  // The keel half a metre under the waterline, the weight at the waterline.
  v->boat_alt = v->boat_cgy = 0.5f;
  create_frame(nullptr, &v->frame, "mass_frame");
  create_frame(v->frame, &v->model_frame, "body_frame");
  create_frame(v->model_frame, &v->view_frame, "view_frame");
  create_frame(v->model_frame, &v->effects_frame, "smoke_frame");
  v->frame->set_position(x, y, z);
  v->frame->update_world();
  build_fixture_tree(*v);
  return v;
}

void world_test::run(vehicle& v, float seconds, float dt) {
  g_world.frame_time = g_world.real_frame_time = dt;
  g_world.sub_steps = 2;
  // Two half steps make up one frame, so the simulated time matches the clock.
  g_world.sub_step = 0.5f * dt;
  const int frames = static_cast<int>(std::lround(seconds / dt));
  for (int i = 0; i < frames; ++i) {
    v.update();
    // The clock holds whole milliseconds: 0.02 adds 20, but a dt under half a millisecond would
    // add nothing.
    g_world.now_ms += static_cast<int32_t>(std::lround(1000 * dt));
  }
}

// Call it after set-up, which refills the table; sounds are already recorded by then.
void world_test::record_neighbours() {
  vehicle_neighbours& n = g_vehicle_neighbours;
  n.interpolate_remote = record<remote_name>;
  n.play_replay = record<replay_name>;
  n.update_effects = record<effects_name>;
  n.trim_sails = record_sails;
  n.update_level_of_detail = record<detail_name>;
  n.update_live_sounds = record<live_name>;
  n.update_playback_sounds = record<playback_name>;
  n.update_weapons = record<weapons_name>;
  n.record_track = record<track_name>;
  n.update_bow_wave = record<bow_name>;
  n.panel_update = record_panel;
  n.autopilot_step = record<autopilot_name>;
  n.script_step = record<script_name>;
  n.autopilot_controller = record<controller_name>;
  n.built_in_model = recorded_model;
  n.model_elements = record<elements_name>;
  n.send_state = record_send;
}
