#pragma once
// The pilot after ejecting, under the rescue parachute: a frame of its own
// that the camera can chase, carried by a small rigid body. Least form of
// the descent until the pilot figure exists: a body on four contact points
// under a drag canopy that opens toward its full area; no figure is drawn
// and the landing animation is a fixed time.
#include "scene_graph/frame.h"

struct rigid_body;

class ejector : public frame {
 public:
  // The pilot has touched ground or water; the landing has run out.
  bool landing = false;
  bool landed = false;
  float canopy_area = 35;  // m2
  float pilot_mass = 100;  // kg, also the three moments of inertia
  // Seconds since the canopy left and since the landing began.
  float animation_time = 0, landing_time = 0;
  rigid_body* body = nullptr;
  rigid_body* parachute = nullptr;

  ejector() { type = frame_type_ejector; }
  ~ejector() override;
  // The pilot's body at `start` (world matrix) moving at `velocity`, m/s;
  // false when it cannot be made.
  bool load(const char* pilot_name, const mat4& start, vec3 velocity);
  // Leaves its parent and deletes the body.
  void release() override;
  // One frame of the descent.
  void update() override;
};
