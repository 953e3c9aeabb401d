#pragma once
// The text of the controls overlay's information box.
#include <cstddef>

// Line 0 the time of day, 1 the latitude, 2 the longitude, 3 the own
// vehicle's name ("Free Camera" without one); other lines are empty.
void controls_info_line(int line, char* out, size_t size);
