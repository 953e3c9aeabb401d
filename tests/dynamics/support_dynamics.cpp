/*
 * Supplies the controlled world for the rigid-body tests. SetUp points g_surface_services at
 * functions that answer from g_surface, so a test changes the terrain, sea, deck or ray hits by
 * setting its fields; TearDown puts the real services back.
 */
#include "support_dynamics.h"

#include <cmath>
#include <cstring>

#include "app/globals.h"
#include "platform/math/math.h"
#include "platform/random.h"

surface_fixture g_surface;

namespace {

// With ground 2 and slope_x 0.5, x = 10 gives a height of 7.
float ground_at(float x, float) { return g_surface.ground + g_surface.slope_x * x; }

vec3 normal_at(float, float) { return vec3_normalize({-g_surface.slope_x, 1, 0}); }

float sea_at(float, float) { return g_surface.sea; }

bool detail_at(float, float, float* height, float, vec3* normal) {
  // `height` comes in holding the surface found so far, and a detail surface at or below it leaves
  // both outputs untouched.
  if (!g_surface.has_detail || g_surface.detail_height <= *height) return false;
  *height = g_surface.detail_height;
  *normal = g_surface.detail_normal;
  return true;
}

bool deck_at(float, float, float* height, bool) {
  // Counted before the deck check, so queries that find no deck are included.
  ++g_surface.deck_queries;
  if (!g_surface.has_deck) return false;
  *height = std::max(*height, g_surface.deck_height);
  return true;
}

vec3 deck_velocity_at(float, float) { return g_surface.has_deck ? g_surface.deck_velocity : vec3{}; }

bool hull_along(vec3, vec3 start, surface_hit* hit) {
  g_surface.ray_starts.push_back(start);
  if (!g_surface.has_hull) return false;
  *hit = g_surface.hull;
  return true;
}

bool wall_along(vec3, vec3, surface_hit* hit) {
  if (!g_surface.has_wall) return false;
  hit->value = g_surface.wall_distance;
  hit->normal = g_surface.wall_normal;
  // Deliberately not zero: the bumper must not take a grid's velocity.
  hit->velocity = {3, 0, 3};
  hit->body = nullptr;
  return true;
}

vec3 wind_here(float, float, float) { return g_surface.wind; }

float no_vertical_flow(float, float, float) { return 0; }

// The initialisers go by position, and ground_at and sea_at share a signature, so swapping them
// would still compile.
constexpr surface_services fixture_services{ground_at, normal_at, sea_at,   detail_at,  deck_at,
                                            deck_velocity_at, hull_along, wall_along, wind_here, no_vertical_flow};

}  // namespace

void set_sea(float height) {
  // The fixture and the world each hold a sea level, and they have to agree.
  g_surface.sea = height;
  g_world.water_level = height;
}

void set_sub_steps(int32_t steps, float dt) {
  g_world.sub_steps = steps;
  g_world.sub_step = dt;
}

void dynamics_test::SetUp() {
  g_surface = surface_fixture{};
  g_surface_services = fixture_services;
  scene_proxie& w = g_world;
  set_sub_steps(1, 0.01f);
  w.real_frame_time = 0.01f;
  w.frame_time = 0.01f;
  w.now_ms = 1000;
  w.damping = 0.1f;
  w.viscosity = 0.01f;
  w.no_origin_shift = 1;
  w.origin_offset = {};
  w.water_level = -1000;
  w.current_x = w.current_z = 0;
  w.hit_margin = 2.0f;
  w.status_text[0] = 0;
  g_app.check_collision = 1;
  g_app.paused = 0;
  g_app.log_text[0] = 0;
  random_seed(1);
}

void dynamics_test::TearDown() { g_surface_services = real_surface_services(); }

rigid_body* make_root(float x, float y, float z, float mass, float inertia) {
  auto* r = new rigid_body;
  r->kind = element_body;
  r->set_name("hull");
  r->mass = mass;
  r->i_xx = r->i_yy = r->i_zz = inertia;
  r->set_position(x, y, z);
  return r;
}

void run_frames(rigid_body& root, int frames) {
  for (int i = 0; i < frames; ++i) {
    root.update();
    // The clock moves after the update: one sub-step of 0.01 s adds 10 ms. Rounding keeps a
    // product just below a whole number from losing a millisecond.
    g_world.now_ms += static_cast<int32_t>(std::lround(1000.0f * g_world.sub_step * g_world.sub_steps));
  }
}
