#pragma once
// The built-in dynamics models of the vehicle types that have no element
// list of their own. Each sets the inputs of the elements of its type's
// default tree from the controls, adds what no element computes, runs the
// rigid-body step through the model tail and derives the shown values.
// `vehicle::update` reaches them through `run_built_in_model`.
#include <cstdint>

#include "platform/math/math.h"

struct vehicle;
struct rigid_body;

void model_boat(vehicle& v);
void model_car(vehicle& v);
void model_sub(vehicle& v);
void model_balloon(vehicle& v);
void model_hang_glider(vehicle& v);
void model_para_glider(vehicle& v);
void model_airplane(vehicle& v);
void model_trike(vehicle& v);
void model_paraplane(vehicle& v);
void model_autogyro(vehicle& v);
void model_helicopter(vehicle& v);

// The model of the vehicle's type; a type outside the table runs the model
// tail alone.
void run_built_in_model(vehicle& v);

// ---------------------------------------------------------------- shared steps
// The hull wave factor at a speed of x hull speeds: 1 at rest, 4.5 at hull
// speed, towards 2 when planing.
float hull_wave_factor(float x);
// The boat's hull speed for a length in metres: the speed of a wave as
// long as the hull. A length below 1 m counts as 1 m.
float hull_speed(float boat_length);
// The model tail with `speed` taken from `speed_element`'s flow along the
// body's forward axis (air, or water for a hydro element under water), and
// a twin pair read from motor slots 2 and 3.
void built_in_tail(vehicle& v, const rigid_body* speed_element, bool surface_angles);
// Sets a motor's demand and engine inputs; `lever` is the signed demand.
void drive_motor(rigid_body* motor, const vehicle& v, float demand);
// The waterline step of boats and submarines: bow point, immersion, bow
// splash hand-over, wave drag factor and the splash. `splash_allowed`
// is the model's extra condition for the splash.
void waterline_step(vehicle& v, bool splash_allowed);

