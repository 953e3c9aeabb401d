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

// Vehicle views page: the vehicle index its viewpoint list was filled for,
// -1 when the next draw must fill it again.
extern int32_t views_page_vehicle;

// Performance chart: the 21 points of the throttle profile being edited
// (throttle -1..1, thrust efficiency) and the selected point, index + 1
// (0 none).
constexpr int32_t chart_point_count = 21;
extern float chart_throttle[chart_point_count];
extern float chart_efficiency[chart_point_count];
extern int32_t chart_selected_point;
// The efficiency the chart gives a throttle input (0..1, 0.5 stop): the
// points' line between the two neighbouring points.
float chart_efficiency_at(float throttle_input);

// Bounding box and dock point editors: the vehicle index their lists were
// filled for, -1 when the next draw must fill them again.
extern int32_t box_page_vehicle;
extern int32_t dock_points_page_vehicle;
