#pragma once
// A particle system: splashes, spray, smoke puffs and blasts started by one
// emission. Least form until particles are simulated and drawn: the frame
// keeps the settings it was given and the emission it was started with, so
// the scene can place, find and remove it, but nothing moves or shows.
#include <cstdint>

#include "scene_graph/frame.h"

// Particle kinds: 0 smoke-like puffs, 1 water splash.
constexpr int32_t sprinkle_kind_smoke = 0;
constexpr int32_t sprinkle_kind_splash = 1;
constexpr int sprinkle_texture_size = 64;

enum class sprinkle_emission : int32_t { none = 0, drop, burst, blast, jet };

struct sprinkle : frame {
  int32_t kind = sprinkle_kind_smoke;
  char texture[sprinkle_texture_size] = {};
  int32_t particle_count = 0;
  // The emission speed grows with the square root of the burst size.
  float burst_size = 1;
  float particle_size = 1;
  vec3 spread{1, 1, 1};
  sprinkle_emission emission = sprinkle_emission::none;
  int32_t emissions = 0;
  // Jet emission: the world direction it was started along.
  vec3 jet_direction{0, 0, 1};
  // Written each frame by the boat and submarine models: the bow point
  // ahead of the frame (m), the strength 0..255 and the immersion 0..2.
  float bow_position = 0, strength = 0, immersion = 0;

  sprinkle() = default;
  void init(int32_t particle_kind, const char* texture_file);
  void emit_drop();
  void emit_burst();
  void emit_blast();
  void emit_jet(vec3 direction);

 private:
  void start(sprinkle_emission e);
};
