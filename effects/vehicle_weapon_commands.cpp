// The weapon commands of a vehicle, in least form until weapon stations are
// built: no station is ever selected, so nothing fires and the selection
// does not cycle.
#include "vehicle/vehicle.h"

void vehicle::fire_weapons(bool) {}

void vehicle::select_next_weapon_station() {}
