// The world's answers to the rigid-body elements: the terrain, the sea, the
// decks and hulls of the vehicles, the fine height grids and the wind of
// the world object.
#include "app/globals.h"
#include "platform/math/math.h"
#include "scene/scene_services.h"

namespace {

// Below every surface, so that a sample of the fine grid always raises it.
constexpr float far_below = -1000000.0f;
constexpr float default_detail_cell = 0.5f;  // m

float real_ground_altitude(float x, float z) {
  float h = 0;
  g_world.ground_altitude(x, z, &h);
  return h;
}

vec3 real_ground_normal(float x, float z) {
  vec3 n{0, 1, 0};
  g_world.ground_normal(x, z, &n);
  return n;
}

float real_sea_surface_height(float x, float z) {
  float h = 0;
  g_world.sea_surface_height(x, z, &h);
  return h;
}

// The grid gives heights only; its normal comes from the heights one cell
// to each side, and stays straight up where a side is off the grid.
bool real_detail_height_at(float x, float z, float* height, float reference, vec3* normal) {
  if (!g_world.detail_height_at(x, z, height, reference)) return false;
  *normal = {0, 1, 0};
  const float cell = g_world.height_cell[0] > 0 ? g_world.height_cell[0] : default_detail_cell;
  float east = far_below, west = far_below, north = far_below, south = far_below;
  if (g_world.detail_height_at(x + cell, z, &east, reference) && g_world.detail_height_at(x - cell, z, &west, reference) &&
      g_world.detail_height_at(x, z + cell, &north, reference) && g_world.detail_height_at(x, z - cell, &south, reference))
    *normal = vec3_normalize({west - east, 2 * cell, south - north});
  return true;
}

bool real_deck_under_point(float x, float z, float* height, bool mark) {
  return g_world.deck_under_point(x, z, height, mark ? 1 : 0);
}

vec3 real_deck_point_velocity(float x, float z) {
  vec3 v;
  g_world.deck_point_velocity(&v, x, z);
  return v;
}

bool real_ray_hits_vehicles(vec3 direction, vec3 start, surface_hit* hit) {
  float value = 0;
  if (!g_world.ray_hits_vehicles(direction, start, &value)) return false;
  hit->value = value;
  hit->normal = g_world.hit_normal;
  hit->velocity = g_world.hit_vehicle_velocity;
  hit->body = g_world.hit_vehicle_body;
  return true;
}

bool real_ray_hits_height_grids(vec3 direction, vec3 start, surface_hit* hit) {
  float distance = 0;
  bool met = false;
  if (!g_world.ray_hits_height_grids(direction, start, &distance, &met)) return false;
  hit->value = distance;
  hit->normal = g_world.ground_slope_direction;
  hit->velocity = {};
  hit->body = nullptr;
  return true;
}

vec3 real_wind_at(float x, float y, float z) { return g_world.wind_at(x, y, z); }

// The sea's vertical water velocity just under its surface, m/s.
float real_near_surface_factor(float x, float y, float z) { return g_world.near_surface_factor(x, y, z); }

constexpr surface_services real_table{
    real_ground_altitude,   real_ground_normal,    real_sea_surface_height, real_detail_height_at,
    real_deck_under_point,  real_deck_point_velocity, real_ray_hits_vehicles, real_ray_hits_height_grids,
    real_wind_at,           real_near_surface_factor,
};

}  // namespace

surface_services g_surface_services = real_table;

const surface_services& real_surface_services() { return real_table; }
