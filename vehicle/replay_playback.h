#pragma once
// What the track recorder, replay playback and remote interpolation share:
// a vehicle's state as one record, the test a record must pass before it
// drives a vehicle (with its ranges, vehicle_state_codec.h), and the steps
// that move a vehicle between two records (the values blended, the pose,
// the switches taken from one record).
#include <cstdint>

#include "platform/math/math_types.h"
#include "vehicle/vehicle_state_codec.h"
#include "vehicle/vehicle_state_record.h"

struct vehicle;

// The vehicle's current state as a record taken at `now` (ms); the
// reserved byte is left as `out` held it.
void fill_state_record(const vehicle& v, int32_t now, vehicle_state_record& out);
// (1 - w) a + w b of the controls, sails or mixture and pitch, booms or
// fuel and trim, throttles, engine and rotor values, the motion angles or
// azipods, the load factor and the station aim or thrusters, each held to
// its range (w runs past 1 beyond a remote vehicle's newest record).
void blend_record_values(vehicle& v, const vehicle_state_record& a, const vehicle_state_record& b, float w);
// Heading, pitch and roll from a towards b, each difference wrapped once.
vec3 blend_attitude(const vehicle_state_record& a, const vehicle_state_record& b, float w);
// The mass frame at `position` (world) with the recorded attitude.
void set_recorded_pose(vehicle& v, vec3 position, vec3 attitude);
// The switches, flags, events, waypoint and station of one record, with
// the calls and messages their changes make.
void apply_record_switches(vehicle& v, const vehicle_state_record& r);
// The main element takes the mass frame's matrix; its velocity is kept.
void body_follows_frame(vehicle& v);
// Whether the records the recorder takes or replay plays of the vehicle
// go to the network session: the user's vehicle's always, and on a host
// with players every other vehicle's as well, for the host steps the
// vehicles no player drives and the players see them where the host has
// them. (`vehicle::send_controls` leaves out one driven from afar.)
bool hands_state_to_session(const vehicle& v);
