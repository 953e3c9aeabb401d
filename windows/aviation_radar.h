#pragma once
// The aviation radar's state, shared by every radar page for the program's
// life: the zoom (index into the range table; the range itself starts at
// 1 nm), the selected contact (index into the scene's vehicles, -1 none)
// and the contacts' heading ticks of the last draw (two vertices a tick).
#include <array>
#include <cstdint>

#include "app/overlay.h"

extern int32_t aviation_radar_zoom;
extern float aviation_radar_range;  // nautical miles
extern int32_t aviation_radar_selection;

constexpr int32_t aviation_radar_tick_capacity = 256;
extern std::array<line_vertex, aviation_radar_tick_capacity> aviation_radar_ticks;
extern int32_t aviation_radar_tick_count;
