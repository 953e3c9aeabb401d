#pragma once
// Model files of the animation tests, made with the project's .x writer:
// a two-bone skinned bar whose vertex positions are known for a bent
// elbow, and a turning part on a post (an animated hierarchy).
#include <vector>

#include "platform/gfx/gfx_recording.h"
#include "platform/xfile/x_writer.h"

// Two bones along x: "bone_a" at the origin and its child "bone_b" at
// (1, 0, 0). The bar "bar" (one material) runs from x = 0 to 2 at
// y = +-0.1: the pair at x = 0 moves with bone_a, the pair at x = 1 half
// and half, the pair at x = 2 with bone_b. Animation sets, 4800 ticks a
// second, each one second long:
//   "bend"  bone_b turned about z: 0 at 0 s, 90 degrees at 0.5 s, 0 at 1 s
//   "low"   bone_a moved to (0, 0, 0) all through
//   "high"  bone_a moved to (0, 10, 0) all through
x_scene two_bone_scene(const char* texture = "");
// The bar's vertex positions with bone_b turned 90 degrees about z (the
// object at the origin), paired with their rest positions.
struct bent_vertex {
  vec3 rest;
  vec3 bent;
};
std::vector<bent_vertex> two_bone_bent_positions();

// What the device makes of one recorded vertex under vertex blending: the
// recorded palette, weights and indices and the blend states of the draw.
vec3 device_blended_position(const gfx_recorded_draw& draw, const gfx_decoded_vertex& v);

// A post with a part "spinner" at (0, 2, 0) that an animation "turn"
// (in set "scan") turns about y: key times 0, 10, 20 with the angles
// 0, 90 and 180 degrees.
x_scene spinner_scene(const char* texture = "");
