#pragma once
// One gun, launcher, bomb rack, laser or water weapon. Not a frame itself:
// it hangs a chain of frames (base, turret, barrel, shell) under a carrier,
// the models on them, its effect objects and four sound buffers. Vehicles
// carry up to 24 of them as weapon stations, a ground weapon owns one.
//
// The carrier owns the chain: a carrier that goes first (a vehicle's model,
// the effects root at a scenery change) takes the chain with it, so the
// weapon holds it, and its aim, through references that then read null. The
// bomb sight is the weapon's own, hung unowned under the run-time root.
//
// Built from "weapons\<name>\weapon.cfg" (one value and a bracketed key a
// line). Lengths metres, angles radians, times seconds unless a name says
// ms; the shell flies in world coordinates while `in_flight`.
//
// Main thread only.
#include <array>
#include <cstdint>

#include "platform/math/math_types.h"
#include "scene_graph/watch_ref.h"

class frame;
struct visual;
struct mesh;
class CSkinnedMesh;
struct light;
struct smoke;
struct flame;
struct sprinkle;
struct sound_buffer;

constexpr int weapon_name_size = 64;
constexpr int weapon_bump_name_size = 40;
// Longest token weapon.cfg and stores.cfg are read with.
constexpr int weapon_token_size = 120;
constexpr int weapon_sound_count = 4;
enum weapon_sound_slot : int32_t { weapon_sound_fire = 0, weapon_sound_flight = 1, weapon_sound_explode = 2, weapon_sound_check = 3 };
// Longest interval between two particles of a stream, ms: a rate below one
// particle a minute is taken as that.
constexpr int32_t weapon_longest_interval_ms = 60000;

struct weapon {
  watch_ref<smoke> trail_smoke;
  watch_ref<flame> rocket_flame;
  watch_ref<sprinkle> spray;
  watch_ref<visual> beam;
  vec3 work_vector;
  vec3 sound_velocity;
  vec3 target_vector;
  vec3 lead_vector;
  vec3 velocity;
  vec3 station_offset;
  vec3 turret_offset;
  vec3 barrel_offset;
  vec3 launch_offset;
  watch_ref<light> muzzle_light;
  watch_ref<frame> base_frame;
  watch_ref<frame> turret_frame;
  watch_ref<frame> barrel_frame;
  watch_ref<frame> shell_frame;
  // Not owned: the aim, or the bomb-sight marker.
  watch_ref<frame> target;
  // Owned, though it hangs in the run-time root.
  frame* ccip_frame = nullptr;
  watch_ref<mesh> pilot_mesh;
  watch_ref<CSkinnedMesh> barrel_animation;
  std::array<sound_buffer*, weapon_sound_count> sounds{};
  bool bomb = false;
  bool rapid_fire = false;
  bool laser_weapon = false, water_drop = false, water_cannon = false, water_bomb = false;
  bool user_station = false;
  bool in_flight = false;
  bool spray_on = false;
  bool laser_on = false;
  bool idle = false;
  int32_t rounds_fired = 0;
  int32_t max_rounds = 0;
  int32_t weapon_group = 0;
  int32_t next_ray_ms = 0;
  int32_t hit_count = 0;
  char name[weapon_name_size] = "NULL";
  float drag = 0;
  float dynamic_pressure = 0;
  float altitude = 0;
  float density = 0;
  float yaw = 0, pitch = 0;
  float fire_time = 0;
  float light_time = 0;
  float speed = 0;
  float damage = 0;
  float beta_base = 0, gama_base = 0;
  float aim_bearing = 0, aim_elevation = 0;
  float turret_yaw = 0, barrel_pitch = 0;
  float beta_base_min = -2, beta_base_max = 2;
  float gama_base_min = -0.25f, gama_base_max = 1.25f;
  int32_t axis_allied = 0;
  float max_engage = 2000;
  float reload_time = 0;
  int32_t next_release_ms = 0;
  float scale = 1;
  float shell_length = 1;
  float mass = 1;
  float launch_vel = 0;
  float cross_section = 0.1f;
  float cd0 = 1;
  float thrust = 0;
  float burn_time = 0;
  float time_max = 100;
  float salvo_rate = 0;
  // [salvo_size], [laser_width] and [water_width] all write this.
  float width = 0.5f;
  float reflect = 0, bump = 0;
  char bump_name[weapon_bump_name_size] = {};
  bool explodes_in_water = true;
  bool fixed_rotation = true, fixed_elevation = true;
  bool weapon_guided = false;
  float barrel_fps = 120;
  float barrel_time = 0;
  float kill_radius = 25;
  // The spray's shot interval, ms, from [salvo_rate] (0: every step).
  int32_t spray_interval_ms = 0;
  // The references that others (the world's firing weapon) keep to it.
  watch_list watchers;

  weapon() = default;
  weapon(const weapon&) = delete;
  weapon& operator=(const weapon&) = delete;
  virtual ~weapon();

  // Builds the weapon from weapons\<name> under the carrier; false (nothing
  // created) without a carrier or a readable weapon.cfg.
  bool load(frame* carrier);
  bool load_sound(const char* file, int32_t slot, float min_distance, const char* folder);
  void apply_volume();
  void release();

  // Firing and flight (weapon_fire.cpp).
  void fire();
  void update();
  void predict_bomb_impact();
  // Stops everything under way and leaves the weapon idle (or, without
  // `make_idle`, ready to fire again).
  void reset(bool make_idle = true);
  bool below_ground(vec3 p, float* ground);
  bool hit_vehicles(vec3 p, vec3 direction, float step_length);
  bool hit_objects(vec3 p, vec3 direction, float step_length);

  // Aiming (weapon_aim.cpp).
  void aim_at_target();
  void slew_turret();
  bool target_in_arc(frame* candidate);
  bool try_lock_target(frame* candidate, float* best);
  void target_angles(float* bearing, float* elevation);
  // The wanted angles that point the barrel along a world direction.
  void aim_along(vec3 world_direction);

  // The shell goes back onto the barrel, at rest.
  void stow_shell();
  // The end of a shell's round, whether it landed or a scenery change took
  // it from the sky: the shell back on its barrel, and the rounds counted,
  // so that a launcher spent under limited ammunition stays empty.
  void land_shell();

 private:
  void flight_step();
  void end_flight(vec3 p, bool in_water, bool under_ground, bool object_hit, bool expired);
  void laser_step();
  void spray_step();
  void bomb_sight();
  void sound_step();
  void rearm_sound();
  void light_muzzle(frame* under, float range);
};

// Reads "<folder>\weapon.cfg" into the weapon and applies the kind defaults;
// false (logged) when the file cannot be opened.
bool read_weapon_cfg(weapon& w, const char* folder);
// One step each way into -pi..pi (no loop).
float wrap_to_pi(float angle);
// False only when both sides are non-zero and equal.
bool sides_hostile(int32_t a, int32_t b);
// Air density at an absolute altitude, kg/m3 (standard atmosphere).
float weapon_air_density(float altitude);
// A falling bomb's whistle in hundredths of a decibel: silent below 5000 Pa
// of dynamic pressure, louder up to full at 5000 Pa above it, never above
// `limit` (the sounds' volume); an unknown pressure is silent.
int32_t bomb_whistle_volume(float dynamic_pressure, int32_t limit);
