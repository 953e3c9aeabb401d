#pragma once
// The water effect as it was before the sea's pixels took two inputs: four
// inputs a pixel (world position, normal, clip position, and foam, depth of
// the ground, flat flag and bump scale), for the display tests that check
// the effect in use draws the same pictures.
class gfx_effect;

// While it lives, the world draws its water with the four-input effect: it
// takes every parameter value and texture the world's water effect holds
// (the once-set ones included) and stands in its place; destruction puts the
// world's effect back. `ok()` is false where the effect could not be made.
class four_input_water_effect {
 public:
  four_input_water_effect();
  ~four_input_water_effect();
  four_input_water_effect(const four_input_water_effect&) = delete;
  four_input_water_effect& operator=(const four_input_water_effect&) = delete;
  bool ok() const { return old_ != nullptr; }

 private:
  gfx_effect* old_ = nullptr;
  gfx_effect* world_ = nullptr;
};
