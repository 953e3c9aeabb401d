#pragma once
// Vehicles with element lists for the element model, line and autopilot
// tests, built with the rigid-body API on the world fixture's vehicles: a
// 6 m motor boat (hull points, keel, rudder, propeller, topsides that catch
// the wind) and helpers that run several vehicles side by side.
#include <memory>
#include <vector>

#include "support_world.h"

struct rigid_body;

struct element_boat_parts {
  rigid_body* keel = nullptr;
  rigid_body* rudder = nullptr;
  rigid_body* motor = nullptr;
  rigid_body* topsides = nullptr;
};

// The world fixture's boat with the elements of a small motor launch; the
// element list and classification made, the engine running.
element_boat_parts give_motor_boat_elements(vehicle& v);
// Lists and classifies the tree under the main element.
void list_and_classify(vehicle& v);
// A line element at (x, y, z) of the vehicle's main element.
rigid_body* add_line(vehicle& v, float x, float y, float z, int32_t kind, const char* name);
// Frames of `seconds` at `dt` for every vehicle in turn, the clock advancing.
void run_all(const std::vector<vehicle*>& vehicles, float seconds, float dt = 0.02f);
// Heading of the vehicle's frame, rad clockwise from north.
float frame_heading_of(const vehicle& v);
