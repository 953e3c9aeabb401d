// Small operations of the world object that the scene's commands and update
// use: the scene's sounds, the shared waypoint list and the wind.
#include <algorithm>

#include "app/globals.h"
#include "devices/sound_manager.h"
#include "vehicle/vehicle.h"

void scene_proxie::play_sound(int32_t index, int32_t type) {
  if (index < 0 || index >= scene_sound_count) return;
  sound_buffer* b = g_scene.sounds[static_cast<size_t>(index)];
  switch (type) {
    case 0: g_sound.play_once(b); break;
    case 1: g_sound.restart(b); break;
    case 2: g_sound.play_looping(b); break;
    default: break;
  }
}

void scene_proxie::copy_own_waypoints() {
  shared_waypoint_count = 0;
  const vehicle* own = g_scene.own_vehicle;
  if (!own) return;
  const int32_t n = std::clamp(own->waypoint_count, 0, static_cast<int32_t>(shared_waypoints.size()));
  for (int32_t i = 0; i < n; ++i) {
    const auto k = static_cast<size_t>(i);
    shared_waypoints[k] = {own->waypoint_east[k], own->waypoint_north[k], own->waypoint_altitude[k]};
  }
  shared_waypoint_count = n;
}

// The mean wind everywhere until the gust table of the wind field is read.
vec3 scene_proxie::wind_at(float, float, float) const { return {wind_x, 0.0f, wind_z}; }
