// Calls into vehicle work being built elsewhere at the same time, in least
// form: nothing is attached, and no success is reported.
#include "vehicle/vehicle.h"

bool vehicle::attach_hook(rigid_body*) { return false; }
