#pragma once
// A smoke emitter: a continuous plume of smoke or fire. A short column of
// camera-facing quads leaves the emitter's point, rises, drifts with the
// wind (with the water current below the sea surface), grows and fades.
// Vehicles hang emitters on their exhausts, horns and propellers, the scene
// spawns fires and white smoke, the scenery places fires and smoke columns.
// An emitter with a fade rate burns out: each new puff is born older until
// the emitter flags itself for removal and its owner deletes it.
#include <array>
#include <cstdint>

#include "effects/coloured_vertex.h"
#include "platform/result.h"
#include "scene_graph/frame.h"

class gfx_texture;

constexpr int32_t smoke_particle_capacity = 256;

struct smoke_particle {
  // Its own place in the array, written by init and never changed.
  int32_t index = 0;
  // Quad half-width, m; age, s; the emitter's spacing when it was born, s.
  float size = 0;
  float age = 0;
  float spacing = 0;
  // Relative to the emitter's world position, world axes, m.
  vec3 position;
};

struct smoke : frame {
  // The fire look: white through yellow and red to nothing, unlit.
  bool is_fire = false;
  // New puffs are made; the old ones keep moving either way.
  bool emitting = true;
  // Drawn only while the emitter is at or below the sea (propeller bubbles).
  bool underwater = false;
  // The owner's flags: a horn puff, idle exhaust.
  bool horn_smoke = false;
  bool idle_smoke = false;
  // Smoke colour and opacity scale, 0..255.
  int32_t colour_r = 127, colour_g = 127, colour_b = 127, colour_a = 127;
  // Puffs in use, at most 256. Owners change it every step, so it is
  // bounded wherever it is read.
  int32_t particle_count = 25;
  // The count the owner's configuration chose; owners copy it into
  // `particle_count` as the engine demands.
  int32_t configured_count = 32;
  // Seconds between two puffs, recomputed every update while emitting.
  float spacing = 0.2f;
  // The age a new puff starts with, s, and its growth a second (burn-out).
  float birth_age = 0;
  float emit_timer = 0;
  float fade_rate = 0;
  // Half-width of a new puff, m, and its growth, m/s.
  float start_size = 2;
  float growth = 0.5f;
  // Vertical speed of the puffs, m/s.
  float rise_speed = 10;
  // Upper bound of a puff's spacing over its life, and the factor of the
  // spacing rule, s.
  float max_spacing = 1;
  // Extra puff velocity set by the owner (exhaust direction), m/s.
  vec3 drift;
  // Newest first.
  std::array<smoke_particle, smoke_particle_capacity> particles{};
  gfx_texture* texture = nullptr;
  // One puff's quad: top-left, top-right, bottom-left, bottom-right,
  // bottom-left, top-right.
  std::array<coloured_vertex, 8> quad{};
  // Set by init: nothing is drawn before.
  bool initialised = false;

  smoke();
  ~smoke() override;
  // Parks the puffs, names the frame, loads the texture; true.
  bool init(const char* texture_path);
  // Truncated to the integer colour.
  void set_colour(float r, float g, float b);
  void release() override;
  void render() override;
  void update() override;
  bool intersect_ray(vec3 direction, vec3 origin, frame** out, float* distance) override;

  // Puffs in use, bounded to the array.
  int32_t count() const;
  // A puff's life, s, and its fade, 1 new to 0 spent.
  float life_of(const smoke_particle& p) const;
  float fade_of(const smoke_particle& p) const;
  // The ARGB colour a puff is drawn with; false for a puff too faint to
  // draw (its brightness below 10).
  bool colour_of(const smoke_particle& p, uint32_t* out) const;
  // Sub-steps of a step of dt seconds at the current spacing: one for
  // every spacing in dt and one more, at most 101.
  int32_t sub_step_count(float dt) const;
  // The sea level in scene coordinates.
  static float sea_height();
};

// A new emitter with its defaults, owned, attached to `parent` when given.
// S_OK, or E_FAIL with *out null.
hresult create_smoke(frame* parent, smoke** out);
// Detaches, releases and deletes the emitter and nulls the pointer; a null
// pointer is left alone. S_OK always.
hresult delete_smoke(smoke*& s);
