#pragma once
// The pilot after ejecting, under the rescue parachute: a frame of its own
// that the camera can chase, carried by a small rigid body, with the pilot
// figure hanging under the canopy. It hangs in the scene's effects root but
// belongs to its vehicle, which deletes it.
#include <array>
#include <cstdint>

#include "scene_graph/frame.h"

class CSkinnedMesh;
struct rigid_body;

// Positions of the ejected pilot's set table.
enum ejector_set : int32_t { ejector_stand = 0, ejector_left = 1, ejector_stop = 2 };
constexpr int ejector_set_count = 3;

class ejector : public frame {
 public:
  CSkinnedMesh* figure = nullptr;
  // Set index and period (seconds) of "stand", "left" and "stop".
  std::array<int32_t, ejector_set_count> set_index{};
  std::array<float, ejector_set_count> set_period{};
  // The pilot has touched ground or water (`landing`); the landing
  // animation has played and the ejection can end (`landed`).
  bool landing = false;
  bool landed = false;
  float canopy_area = 35;  // m2
  float pilot_mass = 100;  // kg, also the three moments of inertia
  // Seconds into the figure's current animation set.
  float animation_time = 0;
  rigid_body* body = nullptr;
  rigid_body* parachute = nullptr;

  ejector() { type = frame_type_ejector; }
  ~ejector() override;
  // Fills the set table from the figure's animation controller; false
  // (nothing changed) without a figure or controller (vehicle/crew.cpp).
  bool find_animations();
  // The pilot's body at `start` (world matrix) moving at `velocity`, m/s;
  // false when it cannot be made.
  bool load(const char* pilot_name, const mat4& start, vec3 velocity);
  // Leaves its parent and deletes the body.
  void release() override;
  // One frame of the descent.
  void update() override;
};
