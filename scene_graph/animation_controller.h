#pragma once
// The animation controller of skinned meshes: the animation sets of a model
// file and the tracks that play them into the frames' matrices.
//
// It lives in the scene graph, beside the one class that uses it, because
// it is pure key arithmetic on frame matrices and needs nothing of the
// device.
//
// An animation set holds one keyframe list per frame it moves. Keys are in
// ticks (the file's AnimTicksPerSecond, 4800 when absent): scale,
// rotation and translation keys, interpolated linearly (rotations along the
// shorter arc). Matrix keys are split into the three kinds at load. A kind
// without keys keeps the frame's own value from the file. Rotation keys are
// stored as model files write them, the conjugate of the rotation that
// turns the frame, the convention of the animated hierarchies' keys too, so
// one file plays alike in both.
//
// A set's period is its last key time; playing loops over it.
//
// Tracks (two): each plays one set at its own position (seconds), speed and
// weight, when enabled. Advancing the time moves the controller's global
// time and each enabled track's position by dt times its speed, then writes
// every frame that some enabled track of weight above 0 moves: scale and
// translation are the weighted means, the rotation the weighted blend along
// the shorter arcs (weights taken relative to their sum, so one track of
// any weight plays its set fully). Frames that no such track moves keep
// their matrices. Advancing by 0 applies new track positions without moving
// time.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/math/math_types.h"

struct x_scene;

constexpr uint32_t anim_track_count = 2;
constexpr uint32_t anim_no_set = 0xFFFFFFFFu;

struct anim_vector_key {
  double time = 0;  // ticks
  vec3 value;
};

struct anim_rotation_key {
  double time = 0;
  quat value;  // as the file writes it
};

// The keys of one frame in one set.
struct anim_keyframes {
  std::string target;
  mat4* output = nullptr;  // the frame's transformation
  std::vector<anim_vector_key> scale_keys;
  std::vector<anim_rotation_key> rotation_keys;
  std::vector<anim_vector_key> translation_keys;
  // The frame's own parts, for kinds without keys (rotation in the
  // matrices' convention).
  vec3 rest_scale{1, 1, 1};
  quat rest_rotation;
  vec3 rest_translation;
};

struct anim_set {
  std::string name;
  double ticks_per_second = 4800;
  double period_ticks = 0;
  std::vector<anim_keyframes> animations;

  double period() const { return ticks_per_second > 0 ? period_ticks / ticks_per_second : 0; }
  // Scale, rotation (matrix convention) and translation of one animation at
  // a time in ticks (not wrapped).
  void sample(const anim_keyframes& a, double ticks, vec3* scale, quat* rotation, vec3* translation) const;
};

struct anim_track {
  uint32_t set = anim_no_set;
  bool enabled = false;
  float weight = 1;
  float speed = 1;
  double position = 0;  // seconds
};

class anim_controller {
 public:
  std::vector<anim_set> sets;
  std::array<anim_track, anim_track_count> tracks{};
  double global_time = 0;

  uint32_t animation_set_count() const { return static_cast<uint32_t>(sets.size()); }
  // Null when there is no such set.
  const anim_set* animation_set(uint32_t index) const { return index < sets.size() ? &sets[index] : nullptr; }
  // Case-insensitive; anim_no_set when none.
  uint32_t find_animation_set(const char* name) const;

  // Each false (nothing changed) for a track or set that does not exist.
  bool set_track_animation_set(uint32_t track, uint32_t set);
  bool set_track_enable(uint32_t track, bool enable);
  bool set_track_weight(uint32_t track, float weight);
  bool set_track_speed(uint32_t track, float speed);
  bool set_track_position(uint32_t track, double seconds);
  double track_position(uint32_t track) const { return track < anim_track_count ? tracks[track].position : 0; }

  void advance_time(double seconds);
  // Writes the frames from the tracks as they stand.
  void apply() const;
};

// The frames a controller drives, by name; the loader hands it this.
struct anim_frame_lookup {
  virtual ~anim_frame_lookup() = default;
  // The frame's transformation matrix, or null when no frame has the name.
  virtual mat4* find_output(const std::string& name) = 0;
};

// The sets of a file, bound to the frames the lookup finds (animations of
// frames it does not find are dropped). Track 0 plays set 0, enabled with
// weight 1; track 1 is empty. False when the file has no animation sets.
bool build_anim_controller(const x_scene& scene, anim_frame_lookup& frames, anim_controller& out);
