#pragma once
// A creature living around the camera: birds in the air, fish under the
// water, animals walking on the ground. Each kind is a folder
// "animals\<name>" with its settings ("animal.cfg"), a model (a skinned mesh
// "animal_s.x", an animated hierarchy "animal_a.x" or a flap pair
// "animal1.x"/"animal2.x"), an optional call ("animal.wav") and an optional
// behaviour library ("animal.so", effects/animal_plugin.h).
//
// Without a library the animal wanders by built-in rules: it stays inside a
// box of half-width [rmax] around the camera, turns smoothly towards it,
// holds a random height above ground or water and a random speed, drifts
// with the wind or the current, re-chooses at intervals, and stops, looks
// and calls when the camera comes within [rmin]. With a library the library
// places and animates it each update.
//
// Heights and positions are world coordinates (relative to the floating
// origin); speeds m/s; angles radians; times seconds. Main thread only.
#include <array>
#include <cstdint>

#include "effects/animal_plugin.h"
#include "platform/result.h"
#include "scene_graph/frame.h"

class mesh;
class SHierarchy;
class CSkinnedMesh;
struct sound_buffer;
struct dynlib;

// Entries of the animation table: the sets a skinned model plays by name.
constexpr int32_t animal_anim_walk = 0;
constexpr int32_t animal_anim_pause = 1;
constexpr int32_t animal_anim_loiter = 2;
constexpr int32_t animal_anim_slots = 12;

struct animal_anim_entry {
  uint32_t set = 0;
  float period = 0;  // seconds
};

class animal : public frame {
 public:
  float ground_height = 0;
  float water_height = 0;
  float target_height = 0;
  // Camera minus animal; after the animation step the animal in the
  // camera's axes, for the call.
  vec3 to_camera;
  vec3 camera_velocity;
  // Wind or current displacement of the last update; with a library, the
  // wind vector handed over.
  vec3 drift;
  int32_t pause_until_ms = 0;
  bool skinned = false;
  bool flapping = false;
  bool animated = false;
  int32_t anim_slot = animal_anim_walk;
  std::array<animal_anim_entry, animal_anim_slots> anim_table{};
  mesh* flap_mesh = nullptr;    // drawn; an owned child
  mesh* flap_mesh_a = nullptr;  // wings up; owned, outside the tree
  mesh* flap_mesh_b = nullptr;  // wings down; owned, outside the tree
  SHierarchy* hierarchy_model = nullptr;
  CSkinnedMesh* skinned_model = nullptr;
  sound_buffer* call = nullptr;
  // The call's 3D settings are operations of the buffer: `call` once they
  // are set up, null before.
  sound_buffer* call_3d = nullptr;
  // Settings, by their animal.cfg keys.
  bool night = true;
  bool under_water = false;
  bool on_ground = false;
  float anim_rate = 1;
  float fps = 1;
  float speed = 10;
  float turn = 0;  // rad per update
  float altitude = 75;
  float heading = 0;
  float homing_constant = 0.25f;
  float homing_gain = 0.25f;
  float min_angle_flap = 0.01f;
  float change_timer = 0;
  float change_time = 10;
  float loiter_prob = 0.5f;
  float min_alt = 75, max_alt = 75;
  float min_vel = 5, max_vel = 5;
  float rmin = 10;
  float rmax = 100;
  float scale = 1;
  float anim_time = 0;
  float camera_distance_flat = 0;  // horizontal, m
  animal_plugin_record* plugin_record = nullptr;
  dynlib* plugin_library = nullptr;
  create_animal_function plugin_create = nullptr;
  delete_animal_function plugin_delete = nullptr;
  update_animal_function plugin_update = nullptr;

  animal();
  ~animal() override;

  // Loads the kind `name` (one plain folder name). True when a model was
  // loaded; the animal is kept either way and the name becomes its name.
  bool load(const char* name);
  // Reads "animals\<name>\animal.cfg" into the settings; false when the
  // file is missing (the defaults stay).
  bool read_settings(const char* name);
  bool find_animation_sets();
  void animate(float& t);
  // Plays entry `slot` of the animation table.
  void play_slot(int32_t slot);

  void release() override;
  void update() override;
  bool update_active() override;
  void apply_volume() override;
  void stop_sounds() override;

 private:
  void choose_motion();
  void update_built_in();
  void update_with_library();
  void refresh_heights();
  void play_call();
  void unbind_library();
};

// A new animal, owned by `parent` when one is given; E_FAIL with *out null
// when it cannot be allocated.
hresult new_animal(frame* parent, animal** out);
// An unattached animal loaded from "animals\<kind>" (kept when its model is
// missing, as a situation's animals are); null when it cannot be allocated.
frame* make_animal_of_kind(const char* kind);
