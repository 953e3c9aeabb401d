#pragma once
// A particle system: splashes, spray, smoke puffs and blasts started by one
// emission. Least form until particles are simulated and drawn: the frame
// keeps the settings it was given and the emission it was started with, so
// the scene can place, find and remove it, but nothing moves or shows.
#include <cstdint>

#include "platform/result.h"
#include "scene_graph/frame.h"

// Particle kinds: 0 smoke-like puffs, 1 water splash.
constexpr int32_t sprinkle_kind_smoke = 0;
constexpr int32_t sprinkle_kind_splash = 1;
// A boat's bow spray: quads thrown sideways at the bow.
constexpr int32_t sprinkle_kind_bow_spray = 3;
constexpr int sprinkle_texture_size = 64;

enum class sprinkle_emission : int32_t { none = 0, drop, burst, blast, jet };

struct sprinkle : frame {
  int32_t kind = sprinkle_kind_smoke;
  char texture[sprinkle_texture_size] = {};
  // Particles in use.
  int32_t count = 0;
  // The emission speed grows with the square root of the burst size.
  float burst_size = 1;
  // Sprite or quad size, m.
  float sprite_size = 1;
  vec3 spread{1, 1, 1};
  sprinkle_emission emission = sprinkle_emission::none;
  int32_t emissions = 0;
  // Jet emission: the world direction it was started along.
  vec3 jet_direction{0, 0, 1};
  // The bow spray (kind 3), written each step by its vehicle: the spray
  // point ahead of the frame (m), the alpha lost per second times the sprite
  // size (0..255) and the start alpha as a multiple of it (0..2), the
  // distance between its two emission points (m) and whether it sprays.
  float forward_offset = 0, fade_rate = 128, alpha_life = 2;
  float spray_width = 0;
  bool emitting = false;
  // A finished burst flags itself for removal; when clear it only goes
  // inactive and can be emitted again (a vehicle's splash).
  bool remove_when_done = true;

  sprinkle() = default;
  // Keeps the kind and the texture path; true.
  bool init(const char* texture_file, int32_t particle_kind);
  void emit_drop();
  void emit_burst();
  void emit_blast();
  void emit_jet(vec3 direction);

 private:
  void start(sprinkle_emission e);
};

// A new sprinkle, owned by `parent` when one is given; S_OK, or E_FAIL with
// *out null.
hresult create_sprinkle(frame* parent, sprinkle** out);
// Detaches, releases and deletes it and nulls the pointer; nothing for null.
hresult delete_sprinkle(sprinkle*& s);
