#pragma once
// The telescope's state, kept while the page is open: its own laser (none
// with an own vehicle or once closed), the zoom against the camera's
// default view, and the sight's line segments of the last draw (two
// vertices a segment, in the page's units).
#include <array>
#include <cstdint>

#include "app/overlay.h"

struct weapon;

extern weapon* telescope_laser;
// Frame clock (ms) after which the laser fires again.
extern int32_t telescope_fire_time;
extern float telescope_zoom;
// The field of view last shown (rad): a change made elsewhere (the wheel)
// shows at the next draw.
extern float telescope_last_fov;
// The third button reads "Weapons" (an own vehicle) rather than "Laser".
extern uint8_t telescope_weapons_mode;

constexpr int32_t sight_vertex_capacity = 256;
extern std::array<line_vertex, sight_vertex_capacity> sight_vertices;
extern int32_t sight_vertex_count;

// The sight in the current window's units: heading tape along the top,
// pitch tape on the right, centre cross, read-outs and the selected
// weapon's target.
void draw_telescope_sight();
