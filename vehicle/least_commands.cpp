// Operations the vehicle's commands call that their own parts of the
// vehicle build: lights, sails and the hook. Until then the calls change
// nothing.
#include "vehicle/vehicle.h"

void vehicle::apply_light_states(bool) {}

void vehicle::apply_sail_states() {}

void vehicle::toggle_spinnaker() {}

void vehicle::lower_hook() {}

void vehicle::toggle_hook() {}
