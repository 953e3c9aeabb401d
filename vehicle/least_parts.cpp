// Stand-ins for what the vehicle effects and the crew bring: until then a
// vehicle reads no effects file, has no waterline effects to move and no
// crew to animate.
#include "vehicle/vehicle.h"

void vehicle::read_effects() {}

void vehicle::update_water_effects() {}

void vehicle::animate_crew() {}
