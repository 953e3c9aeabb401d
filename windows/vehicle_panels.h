#pragma once
// What the vehicle panels (docking, lights, parts, sails) keep between their
// openings: program-long page state, each item owned by one panel.
#include <cstdint>

struct vehicle;

// Docking panel: 1 shows the dock buttons (docking), 0 the anchor buttons
// and the animation row (anchoring); the own vehicle's anchor mask as last
// built; the rect slot of the dock button last hovered (-1 none), on whose
// line "+" and "-" act.
extern int32_t dock_anchor_mode;
extern int32_t dock_anchor_mask;
extern int32_t dock_current_slot;

// Lights panel: the group buttons carry a boat's labels; the vehicle they
// were made for (compared, never followed).
extern uint8_t lights_boat_mode;
extern const vehicle* lights_label_vehicle;

// Vehicle parts panel: its scale, the viewport height / 780.
extern float parts_page_scale;

// Sails panel: the frame clock (ms) before which the draw leaves the
// controls as they are.
extern int32_t sails_sync_time;

// The sheet slider's value for a sheet angle (rad): |255 x angle / (pi/2)|,
// held to the slider's 0..255 (vehicle.cfg may allow sheets past a quarter
// turn).
float sheet_slider_value(float sheet_angle);

// Shortest dock line "+" leaves, m: a line pulled to nothing or beyond would
// pull at its cap for ever.
constexpr float dock_line_least_rest = 0.1f;
