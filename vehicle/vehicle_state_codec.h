#pragma once
// The bytes of a `vehicle_state_record` as replay files and netplay message
// 17 carry them: 132 bytes, little-endian, each field at its fixed offset,
// floats by their bit patterns. Field by field, never by copying the
// record, so the layout holds whatever the compiler does with the struct.
// Byte 115 is reserved: written as 0 and ignored on reading.
//
// Beside the layout, the ranges of what a record carries, in one table:
// every value a vehicle takes from outside the program (a peer's state, a
// replay file's, a situation's vehicle entries, the places of the scene
// messages) comes into the range of the control or state it sets.
#include <cstddef>
#include <cstdint>

#include "vehicle/vehicle_state_record.h"

struct vehicle;

constexpr size_t vehicle_state_record_bytes = 132;

void encode_state_record(const vehicle_state_record& r, uint8_t* out);
// `in` holds at least 132 bytes.
vehicle_state_record decode_state_record(const uint8_t* in);

// The quantities of the table. Angles are radians, speeds m/s, places
// degrees east and north and metres above the sea.
enum class vehicle_value : uint8_t {
  heading,          // also the roll and an autopilot's heading: one turn
  pitch,            // nose up
  pod_angle,        // an azimuth pod's turn from dead ahead
  flow_angle,       // angle of attack or sideslip
  speed,            // a speed a vehicle is set going at or steered to; astern negative
  velocity,         // the length of a recorded velocity, where the vehicle is
  east,
  north,
  altitude,
  stick,            // roll and pitch inputs
  rudder,           // yaw input
  lever,            // throttles, mixture, propeller pitch, a sail's setting
  jib_setting,      // the jib's setting less 1 while the spinnaker is up
  load_factor,      // g
  rotor_speed,      // rad/s
  torque,           // N m
  rpm,
  fuel,             // seconds of running
  main_boom,
  jib_boom,
  trim,
  thruster,
  aim_bearing,
  aim_elevation,
  flag,             // a switch: 0 or 1
  flaps_step,
  spoilers_step,
  waypoint,         // a target waypoint of the list, 1-based; 0 none
  station,          // a weapon station, 1-based; 0 none
  reef,             // the share of a sail taken in
  traffic_spawn,    // how far from the camera a traffic vehicle appears, m
  traffic_leg,      // the legs of its route, m
  traffic_speed,    // the speed it sails them at
  dock_reach,       // a dock line's far end from the vehicle, m along each axis
  envelope_heat,    // a hot-air balloon's envelope, degrees Celsius
  gas_volume,       // a gas balloon's gas, m3
  ballast,          // the level of the tanks: 0 full, 1 blown
};

struct value_range {
  float least = 0, most = 0;
};

// The range of a quantity for this vehicle (some follow its settings: the
// booms, the fuel tank, the load it bears, its rotor; the velocity its
// altitude).
value_range range_of(vehicle_value which, const vehicle& v);
// The fastest a vehicle of the kind moves at an altitude (m above the sea),
// m/s: the length of the velocity a record may carry there.
float fastest_at(const vehicle& v, float altitude);
// The table's own ends of a quantity, for values held before any vehicle
// takes them: those whose range follows the vehicle give 0..0.
value_range table_range(vehicle_value which);
// `x` (finite) in its range: a heading, pod angle or aim bearing wrapped
// into one turn, anything else held at the nearer end.
float held_value(vehicle_value which, const vehicle& v, float x);
// True for a place in the world: within one turn of the prime meridian
// either way (the scenery projection does not wrap at the date line), at
// most a quarter turn from the equator, from below the deepest sea floor to
// one earth radius above the sea.
bool place_in_world(float east, float north, float altitude);

// False for a record no vehicle of the program sends: a number that is not
// finite, a place outside the world, a velocity faster than a vehicle of
// its kind goes at the record's altitude, a pitch past straight up or down,
// a selected station outside 0..24 or above the vehicle's stations, a flaps
// step outside 0..4 or spoilers outside 0..6 (types other than boats), a
// target waypoint outside 0..64 (0 none, else one of the waypoint list).
// Otherwise every other value comes into its range as the record's
// selectors give it for this vehicle (sails, two engines, azimuth pods, a
// selected weapon station, a boat's switch words). A tilt is taken as it
// is: with the crash checks off a vehicle lies on its side or its roof
// uncrashed. The load factor is taken as it is too: an impact takes it far
// past the loads the vehicle bears, and the blend of records holds what it
// sets on the vehicle. A record any vehicle of the program filled comes
// back unchanged.
bool hold_state_record(const vehicle& v, vehicle_state_record& r);
// The heading, pitch and roll (x, y, z) a blend of two records gives, in
// their ranges for the newer record `r` as hold_state_record holds its own.
vec3 held_attitude(const vehicle& v, const vehicle_state_record& r, vec3 attitude);
// A velocity no longer than the fastest a vehicle of the kind goes where
// this one is, its direction kept; none for one that is not a number.
// Remote and replayed vehicles take it from a blend of two records, which
// may run on past the newest.
vec3 held_velocity(const vehicle& v, vec3 velocity);
