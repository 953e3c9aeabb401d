#pragma once
// The pilot after ejecting, under the rescue parachute: a frame of its own
// that the camera can chase. Least form until the ejection is built: a
// frame of the ejector's type code without a body; its figure's animation
// sets can already be looked up.
#include <array>
#include <cstdint>

#include "scene_graph/frame.h"

class CSkinnedMesh;

// Positions of the ejected pilot's set table.
enum ejector_set : int32_t { ejector_stand = 0, ejector_left = 1, ejector_stop = 2 };
constexpr int ejector_set_count = 3;

class ejector : public frame {
 public:
  CSkinnedMesh* figure = nullptr;
  // Set index and period (seconds) of "stand", "left" and "stop".
  std::array<int32_t, ejector_set_count> set_index{};
  std::array<float, ejector_set_count> set_period{};

  ejector() { type = frame_type_ejector; }
  // Fills the set table from the figure's animation controller; false
  // (nothing changed) without a figure or controller (vehicle/crew.cpp).
  bool find_animations();
};
