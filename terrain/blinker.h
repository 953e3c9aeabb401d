#pragma once
// A navigation light: a frame showing a light sprite (a decal in light
// mode) in a timed on/off pattern, coloured by the sector of the horizon it
// is seen from, optionally on a model that may float on the sea. Its
// behaviour comes from a definition file (".def"):
//
//   phase count n (at most 31 used), n pairs: end time (s, cumulative), lit
//   sector count m (at most 30 used), m groups: bearing (rad), red, green, blue
//   has model (0: a plain light); then the model name (without ".x"; "float"
//   in it floats the light), model position, model scale, light position and
//   light size, three numbers each.
//
// Bearings are those of the observer seen from the light: 0 towards +z,
// growing towards +x. Main thread only.
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/result.h"
#include "scene_graph/frame.h"

struct decal;

constexpr int32_t blinker_phase_limit = 31;
constexpr int32_t blinker_sector_limit = 30;
// Colours of the definition cache: 0x7FRRGGBB; yellow for a definition
// that cannot be read.
constexpr uint32_t definition_unknown_colour = 0x7FFFFF00u;
constexpr int32_t definition_cache_capacity = 1024;

struct blinker : frame {
  bool floats = false;
  int32_t phase_count = 2;
  int32_t phase = 0;
  float phase_time = 0;  // s
  std::array<float, 32> phase_end_times{};
  std::array<int32_t, 32> phase_lit{};
  int32_t sector_count = 0;
  std::array<float, 32> sector_bearings{};
  std::array<float, 32> sector_red{};
  std::array<float, 32> sector_green{};
  std::array<float, 32> sector_blue{};
  float camera_bearing = 0;  // rad, 0 to 2 pi
  decal* light_sprite = nullptr;

  blinker();
  ~blinker() override;

  // Reads the definition and builds the light (and model); sx, sy, sz
  // multiply the four vectors of the model rows. Nothing is built when the
  // file cannot be opened or its path would leave the data tree (the frame
  // name becomes the path). A value that
  // is not a number ends the reading (logged); what was not read keeps its
  // default.
  void load(const char* path, float sx, float sy, float sz);
  // The definition's model file (resolved in the data tree); false when it
  // has none or cannot be read.
  static bool read_model_name(const char* path, char* model_path, size_t size);
  // The map colour of a definition, 0x7FRRGGBB from its first coloured
  // sector; true when from the cache or the file, false (yellow) when the
  // file is missing or unreadable. Cached by the whole path.
  static bool definition_color(const char* path, uint32_t* colour);
  // Empties the colour cache (tests).
  static void clear_definition_cache();

  // The light shows now (lit phase); the cycle is steady when it has no
  // length.
  bool phase_lit_now() const;

  // The base release, which deletes the light with the other children.
  void release() override;
  void render() override;
  void update() override;
};

// A new owned blinker attached to `parent` (when given); E_FAIL when
// allocation fails (*out null).
hresult create_blinker(frame* parent, blinker** out);
