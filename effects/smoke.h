#pragma once
// A smoke emitter: a column of rising puffs, as a fire or as white smoke,
// that burns out at its rate. Least form until smoke is simulated and
// drawn: the frame keeps the settings its creators give it (scenery objects
// and crashed vehicles) and its emission rate, which burns down each update
// at the burn-out rate, but nothing shows.
#include <cstdint>

#include "platform/result.h"
#include "scene_graph/frame.h"

enum class smoke_look : int32_t { fire = 0, white = 1 };
constexpr int smoke_texture_size = 64;

struct smoke : frame {
  smoke_look look = smoke_look::fire;
  bool fire = false;
  char texture[smoke_texture_size] = {};
  int32_t particle_count = 0;
  float start_size = 1, end_size = 1;
  float rise_speed = 1;  // m/s
  // A scenery emitter's height value, size and two further size values, m.
  float rise_height = 0;
  float size = 0;
  float size_b = 0;
  float size_c = 0;
  // Emission 1 when lit, falling by the burn-out rate a second; 0 spent.
  float emission_rate = 0;
  float burn_out_rate = 0;
  // A vehicle's emitters: new puffs only while emitting; drawn only below
  // the sea (propeller bubbles); the owner's horn and idle flags.
  bool emitting = true, underwater = false, horn_smoke = false, idle_smoke = false;
  int32_t colour_r = 127, colour_g = 127, colour_b = 127, colour_a = 127;
  // The count the owner's configuration chose; owners copy it into
  // `particle_count` as the engine demands.
  int32_t configured_count = 32;
  // Seconds between two puffs, the age a new puff starts with, its growth
  // (m/s) and the extra velocity of the puffs (m/s, world axes).
  float spacing = 0.2f, birth_age = 0;
  float growth = 0.5f;
  vec3 drift;

  smoke();
  void init(smoke_look l, const char* texture_file);
  // A vehicle's emitter: keeps the texture path and lights it; true.
  bool init(const char* texture_file);
  // Truncated to the integer colour.
  void set_colour(float r, float g, float b);
  // False while textures are not loaded.
  bool load_texture(const char* path);
  void update() override;
};

hresult create_smoke(frame* parent, smoke** out);
// Detaches, releases and deletes the emitter and nulls the pointer; a null
// pointer is left alone.
void delete_smoke(smoke*& s);
