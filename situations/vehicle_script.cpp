// The script pilot in least form: no program is ever loaded.
#include "situations/vehicle_script.h"

void vehicle_script::step(vehicle&) {}
