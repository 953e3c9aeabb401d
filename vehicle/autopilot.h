#pragma once
// The autopilots: once a frame, before the model, they write the control
// inputs a pilot would, to hold a heading, an altitude, a speed or a
// vertical speed, fly the waypoints, keep clear of rising ground or soar
// along a ridge. One controller per family of types; all share one
// proportional-integral-derivative step on three channels.
#include <cstdint>

struct vehicle;

// Mode bits of `ap_flags`.
constexpr int32_t ap_alt = 1;   // altitude, or speed for surface vehicles
constexpr int32_t ap_hdg = 2;   // heading
constexpr int32_t ap_nav = 4;   // waypoints
constexpr int32_t ap_col = 8;   // avoid terrain
constexpr int32_t ap_lift = 16; // ridge lift
constexpr int32_t ap_roc = 32;  // vertical speed

// The speed (m/s) the autopilot's "ALT" mode holds, as the map shows it
// and a situation keeps it. A car's, boat's or submarine's controller
// holds its speed in `ap_altitude` (negative: a car in reverse); an
// aircraft's holds its altitude there and keeps this speed in `ap_speed`.
float autopilot_speed(const vehicle& v);
void set_autopilot_speed(vehicle& v, float metres_per_second);

// One channel (0 heading or bank, 1 altitude, speed or pitch, 2 yaw rate or
// vertical speed): the new error, its rate over the simulated frame time
// and its integral, limited to [-limit, limit] when `limit` > 0; the
// output kp e + kd rate + ki sum.
float autopilot_pid(vehicle& v, int32_t channel, float error, float kp, float kd, float ki, float limit);

// Heading sources: true when `ap_heading` holds for this frame.
bool autopilot_waypoint_heading(vehicle& v);
bool autopilot_avoid_terrain(vehicle& v);
bool autopilot_follow_terrain(vehicle& v);
bool autopilot_ridge_lift(vehicle& v);
bool autopilot_upwind_limit(vehicle& v);

void autopilot_aircraft(vehicle& v);
void autopilot_para_glider(vehicle& v);
void autopilot_autogyro(vehicle& v);
void autopilot_helicopter(vehicle& v);
void autopilot_balloon(vehicle& v);
void autopilot_car(vehicle& v);
void autopilot_boat(vehicle& v);
void autopilot_sub(vehicle& v);
// The controller of the vehicle's type.
void autopilot_controller(vehicle& v);

// Traffic relocation and the waypoint list: bearing, distance, turn
// anticipation and arrival.
void autopilot_step(vehicle& v);
