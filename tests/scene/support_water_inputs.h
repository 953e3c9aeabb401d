#pragma once
// The water as it was drawn before the sea's pixels took two inputs and its
// vertices 28 bytes: the effect with four inputs a pixel (world position,
// normal, clip position, and foam, depth of the ground, flat flag and bump
// scale) reading the foam from the 44-byte vertex's second texture
// coordinate, for the display tests that check the water in use draws the
// same pictures.
class gfx_effect;

// While it lives, the world draws its water with the four-input effect: it
// takes every parameter value and texture the world's water effect holds
// (the once-set ones included) and stands in its place, and the sea draws
// from 44-byte copies of its vertices; destruction puts the world's effect
// and vertices back. `ok()` is false where the effect could not be made.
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
