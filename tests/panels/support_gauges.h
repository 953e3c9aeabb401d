#pragma once
// Gauges built in code on a panel of their own: an instrument with its
// frame under the panel frame and needles whose frames hang under it, each
// with the same value and angle ranges unless a test changes them.
#include <cstdint>

#include "panels/panel.h"

struct needle_range {
  float min_value = 0, max_value = 100;
  float min_angle = 0, max_angle = 1;
};

// Adds an instrument of `type` named `name` with `needles` needles to the
// panel (creating the panel frame when it has none); null when full.
instrument* add_code_gauge(panel& p, const char* name, int32_t type, int32_t needles, needle_range range = {});
// Sets a needle's ranges and its gain as the instrument file would.
void set_range(needle& n, needle_range range);
