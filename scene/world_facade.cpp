// Small operations of the world object that the scene's commands and update
// use: the shared waypoint list and the wind.
#include <algorithm>

#include "app/globals.h"
#include "vehicle/vehicle.h"

void scene_proxie::copy_own_waypoints() {
  shared_waypoint_count = 0;
  const vehicle* own = g_scene.own_vehicle;
  if (!own) return;
  const int32_t n = std::clamp(own->waypoint_count, 0, static_cast<int32_t>(shared_waypoints.size()));
  for (int32_t i = 0; i < n; ++i) shared_waypoints[static_cast<size_t>(i)] = own->waypoints[static_cast<size_t>(i)];
  shared_waypoint_count = n;
}

// The mean wind everywhere until the gust table of the wind field is read.
vec3 scene_proxie::wind_at(float, float, float) const { return {wind_x, 0.0f, wind_z}; }
