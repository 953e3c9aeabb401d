#pragma once
// Vehicles for the built-in model tests: the example vehicles of each type
// built by their type's builder on a box in place of a model, in the world
// of support_world (flat ground or sea, fixed wind, recorded sounds).
#include <memory>

#include "support_world.h"

struct model_box_size {
  vec3 lo, hi;
};

// A vehicle of `type` with `settings` applied after the type presets, its
// frames and the box, placed at (x, y, z) and built by type.
std::unique_ptr<vehicle> build_model_vehicle(int32_t type, const model_box_size& box, void (*settings)(vehicle&),
                                             vec3 at);

// The examples: an 8 m, 2500 kg motor boat of 150 hp; a 9 m sloop; a 20 m
// submarine; a family car; a light airplane; a hot-air balloon.
std::unique_ptr<vehicle> make_motor_boat(vec3 at = {});
std::unique_ptr<vehicle> make_yacht(vec3 at = {});
std::unique_ptr<vehicle> make_submarine(vec3 at = {});
std::unique_ptr<vehicle> make_car(vec3 at = {});
std::unique_ptr<vehicle> make_light_airplane(vec3 at = {});
std::unique_ptr<vehicle> make_hot_air_balloon(vec3 at = {});

// Number of sound plays of a slot recorded since the test began.
int sound_plays(int slot);
