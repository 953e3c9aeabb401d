// Least forms of what the vehicle loader calls in other subsystems that are
// not built yet: the readers do nothing.
#include "vehicle/vehicle.h"

void vehicle::read_parts() {}
void vehicle::read_car_parts() {}
void vehicle::init_part_slots() {}
void vehicle::read_lights() {}
void vehicle::read_smokes() {}
void vehicle::read_flames() {}
void vehicle::create_water_effects() {}
void vehicle::load_pilot(float, float, float) {}
void vehicle::load_crew() {}
void vehicle::load_sounds() {}
void vehicle::read_stores() {}
void vehicle::release_weapon_stations() {}
