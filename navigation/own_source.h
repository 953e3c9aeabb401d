#pragma once
// Where the navigation displays stand: the own vehicle when there is one,
// else the scene's camera. Every display takes position, heading and speed
// from here, so all of them agree on one heading convention: radians from
// north, clockwise (the free camera's frame heading is its negated yaw).
#include "platform/math/math_types.h"

struct vehicle;

struct own_source_fix {
  // The own vehicle, or null when the camera is the source.
  vehicle* own = nullptr;
  // World metres about the floating origin (y up).
  vec3 position;
  // Metres above the world's zero: position y plus the origin's y offset.
  float altitude = 0;
  // Degrees east and north of the position.
  float east = 0, north = 0;
  // Radians, 0 north, clockwise.
  float heading = 0;
  // Forward speed, m/s: the vehicle's through air or water, the free
  // camera's along its view.
  float speed = 0;
};

own_source_fix own_source();
// The parts alone, for the displays that need one value per frame.
vec3 own_source_position();
float own_source_heading();
