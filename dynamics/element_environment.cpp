// The air or water an element moves through: altitude, density, temperature
// and its velocity relative to the flow, refreshed by the elements that need
// them at the start of their sub-step.
#include "app/globals.h"
#include "dynamics/atmosphere.h"
#include "dynamics/rigid_body.h"
#include "scene/scene_services.h"

namespace {

constexpr float water_density = 1000.0f;  // kg/m3
constexpr float water_temperature = 288.0f;  // K
// A hydro element's vertical water velocity follows the sea's by a quarter
// each sub-step.
constexpr float water_velocity_follow = 0.25f;

}  // namespace

void rigid_body::update_environment() {
  const surface_services& s = g_surface_services;
  altitude = position.y + g_world.origin_offset.y;
  in_water = s.sea_surface_height(position.x, position.z) > position.y;
  if (is_hydro && in_water) {
    density = water_density;
    temperature = water_temperature;
    water_level += water_velocity_follow * (s.near_surface_factor(position.x, position.y, position.z) - water_level);
    air_velocity = velocity - vec3{g_world.current_x, water_level, g_world.current_z};
    return;
  }
  const atmosphere air = standard_atmosphere(altitude);
  density = air.density;
  temperature = air.temperature;
  air_velocity = velocity - s.wind_at(position.x, position.y, position.z);
}
