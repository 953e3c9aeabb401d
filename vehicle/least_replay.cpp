// Least forms of what playback and drawing call and other work builds now:
// the sail states, the light states and the light halos do nothing yet.
#include "vehicle/vehicle.h"

void vehicle::apply_sail_states() {}

void vehicle::apply_light_states(bool) {}

void vehicle::render_light_halos() {}
