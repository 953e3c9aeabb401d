// The vehicle's weapon stations each frame, in least form until weapons are
// built: a vehicle carries no station, so there is nothing to aim or fire.
#include "vehicle/vehicle_presentation.h"

void update_weapons(vehicle&) {}
