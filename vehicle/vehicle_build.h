#pragma once
// Quantities the type builders share.
#include "platform/math/math.h"

struct rigid_body;
struct vehicle;

// A rotor smaller than this, m, would make the rotorcraft's reference speed
// (divided by the disc area) unbounded.
constexpr float least_rotor_radius = 0.5f;
// Stall angles below this, rad, would make a sail's lift slope unbounded.
constexpr float least_sail_stall_angle = 0.01f;

// The model box the builders fit the elements to, m, vehicle axes: the
// main model's, or for a car with components the first component's.
struct model_box {
  vec3 lo, hi;
};
model_box vehicle_model_box(const vehicle& v);
// The bumper points on `main_element` round the box `b` offset by `offset`
// (its y is their height), each turned so that its forward axis points out
// of the box: at the stem and the bow quarters, and for a hull (a boat's or
// a submarine's) at the stern quarters and the stern too.
void add_bumper_points(rigid_body& main_element, const model_box& b, vec3 offset, bool hull);

// The rotor radius used for the disc area: at least 0.5 m, and a number.
float rotorcraft_radius(float rotor_radius);
// A sail's lift slope from its largest lift coefficient and stall angle.
float sail_lift_slope(float cl_max, float stall_angle);
// The aircraft's autopilot gain from the tree's inertia against the box
// (w, h, l at least 1 m each), at least 0.1; the old gain when the main
// element's mass is not positive.
float derived_autopilot_gain(float gain, float mass, float i_xx, float i_yy, float w, float h, float l);

// The balloon envelope element's area, drag, gas and burner figures from
// the vehicle's file; a torn envelope keeps a quarter of its volume.
void set_up_envelope(rigid_body& e, const vehicle& v);

// The balloon element of the vehicle's body, its envelope; none without
// one.
rigid_body* balloon_envelope(const vehicle& v);
// Sets the envelope so that its lift carries the vehicle's weight in the
// air at the envelope's height: a hot-air envelope's heat, a gas
// envelope's volume, each within its range. False (nothing set) without an
// envelope, or for one that cannot carry the weight there.
bool envelope_holds_height(vehicle& v);
// True for a vehicle whose buoyancy level fills and blows ballast tanks: a
// submarine, or a body with a ballast element.
bool carries_ballast(const vehicle& v);
