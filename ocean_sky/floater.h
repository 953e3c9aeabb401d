#pragma once
// An object that rides on the water: a buoy, a moored boat, a scenery
// object placed on the sea. A frame of type 19 named "floater" whose first
// child is the visible model. Each step it samples the sea and the ground
// under the corners of its box (x across, z along) and floats, rests on the
// ground or falls, with a spring-damper model of heave, pitch and roll.
//
// Units: metres, kilograms, seconds, radians; world positions relative to
// the floating origin. Main thread only.
#include <cstdint>

#include "platform/result.h"
#include "scene_graph/frame.h"

// Where floaters read the sea surface and the ground at world (x, z): the
// scene's queries, unless a test puts its own here.
struct floater_surfaces {
  void (*sea_height)(float x, float z, float* out);
  void (*ground_altitude)(float x, float z, float* out);
};
extern floater_surfaces g_floater_surfaces;
const floater_surfaces& scene_floater_surfaces();

// One sample point of the six-point mode.
struct floater_point {
  float x = 0, y = 0, z = 0;
  float sea = 0;
  float ground = 0;
};

class floater : public frame {
 public:
  // The draught given by the creator (the model's vertical scale); a
  // negative value lowers the samples once and then turns positive.
  float draught_setting = 1.0f;
  float draught = 1.0f;
  // The deepest immersion counted at one point, m.
  float max_immersion = 6.0f;
  float pitch_damping = 5.0f;
  float heave_damping = 5.0f;
  float roll_damping = 5.0f;
  bool dims_ready = false;
  // Scenery-object mode: the mass is given and the draught derived, and the
  // middles of the long sides are sampled too.
  bool six_point = false;
  bool grounded = false;
  bool in_water = true;
  bool back_wet = false;
  bool back_grounded = false;
  bool front_wet = false;
  bool front_grounded = false;
  // Footprint corners 0 (min x, min z), 1 (max x, min z), 2 (max x, max z),
  // 3 (min x, max z), world.
  float corner_x[4] = {};
  float corner_y[4] = {};
  float corner_z[4] = {};
  float corner_sea[4] = {};
  float corner_ground[4] = {};
  // Six-point mode: (min x, 0) and (max x, 0) of the footprint.
  floater_point middles[2];
  // Smoothed immersion at corners 0 to 3, left middle, right middle.
  float immersion[6] = {};
  float edge_right = 0;
  float edge_left = 0;
  float edge_back = 0;
  float mean_immersion = 0;
  float edge_front = 0;
  float righting = 0;
  float sample_height = 0;
  float length_x = 1.0f;
  float length_y = 1.0f;
  float length_z = 1.0f;
  float heave_speed = 0;
  float heave_acceleration = 0;
  float pitch_rate = 0;
  float roll_rate = 0;
  float mass = 1000.0f;  // kg
  float heave_stiffness = 1000.0f;
  float heave_frequency = 1.0f;
  float pitch_inertia = 1000.0f;
  float roll_inertia = 1000.0f;

  floater();
  ~floater() override;
  void update() override;

 private:
  void sample();
  void fall(float dt);
  void rest_on_ground(float dt);
  void float_on_water(float dt);
  void float_six_point(float dt);
  // Turns the frame by the rates over dt about its own position.
  void rotate(float dt);
};

// Allocates a floater, attaches it to `parent` (owning) when given; S_OK, or
// E_FAIL when allocation fails.
hresult create_floater(frame* parent, floater** out);
