// What the scene calls on a vehicle's dock lines and cables, in least form
// until they are built: nothing happens yet.
#include "vehicle/vehicle.h"

void vehicle::refresh_dock_lines() {}

void vehicle::release_cable(bool) {}
