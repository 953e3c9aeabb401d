// The vehicle's cockpit controls as the mouse moves them. No control exists
// yet; these keep the calls of the pointer routing.
#include "vehicle/vehicle.h"

void vehicle::drag_control(int32_t, int32_t, int32_t, float, float) {}

bool vehicle::pick_control(int32_t, int32_t, int32_t) { return false; }

void vehicle::select_control_by_key(int32_t) {}

void vehicle::center_selected_control(bool) {}
