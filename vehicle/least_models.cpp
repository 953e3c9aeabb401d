// Calls into vehicle work being built elsewhere at the same time, in least
// form: nothing is loaded, added or attached, and no success is reported.
#include "vehicle/vehicle.h"

void vehicle::load_model_files() {}

void vehicle::add_bumper_points(float, float, float) {}

bool vehicle::attach_hook(rigid_body*) { return false; }
