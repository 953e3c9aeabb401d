// The vehicle's presentation, in least form until vehicles are assembled:
// the horn ends on time; effects, level of detail, the vehicle's 3D sounds,
// the weapons and the sea's wave sources do not exist yet.
#include "vehicle/vehicle_presentation.h"

#include <cmath>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_state.h"

void update_effects(vehicle&) {}

void update_level_of_detail(vehicle&) {}

void update_live_sounds(vehicle& v) {
  if (v.horn_on && g_world.now_ms > v.horn_until) v.horn_on = 0;
}

void update_playback_sounds(vehicle&) {}

void update_bow_wave(vehicle&) {}

void vehicle::update_bow_wave() { g_vehicle_neighbours.update_bow_wave(*this); }

// No weapon stations exist yet: nothing fires.
void vehicle::fire_weapons(bool) {}
