// Least forms of what the vehicle loader calls of the weapon stations, which
// are not built yet: a vehicle has none.
#include "vehicle/vehicle.h"

void vehicle::read_stores() {}
void vehicle::release_weapon_stations() {}
