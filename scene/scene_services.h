#pragma once
// The neighbours the scene's per-frame update, its vehicle operations and
// its object loader call, as a table: the scene uses the real ones; a test
// puts recorders in their place and puts the real ones back after.
#include <cstdint>

#include "platform/math/math_types.h"

class frame;
struct vehicle;

struct scene_services {
  void (*update_cursor)();
  void (*update_frame_timer)();
  void (*gui_update)();
  void (*controls_update)(float* look_pitch, float* look_heading, bool camera_mounted);
  void (*vehicle_update)(vehicle* v);
  void (*vehicle_bow_wave)(vehicle* v);
  // True when land lies along the horizontal ray from `start` (world m).
  bool (*land_along_ray)(vec3 start, vec3 direction);
  void (*camera_update)(float look_pitch, float look_heading);
  void (*load_objects_in_range)(bool clear);
  void (*clear_design_lists)();
  int (*find_scenery_at)(float east, float north);
  // True when the situation file was written.
  bool (*save_situation)(const char* path, const char* notes, bool picture);
  void (*change_scenery)(int index);
  void (*reset_scenery_objects)();
  void (*terrain_update)();
  void (*sky_update)();
  // frame::update of the object roots that animate.
  void (*update_object_roots)();
  void (*sort_effects)();
  void (*sky_update_lighting)();
  void (*globe_update)();
  void (*panel_update)();
  void (*nmea_tick)();
  void (*gps_tick)();
  void (*update_ambient_sounds)();
  void (*netplay_poll)();
  // Builds a vehicle from its folder as number `index`.
  bool (*load_vehicle)(vehicle* v, const char* folder, int32_t index);
  // One instance of the scenery's object table under the four frames of its
  // tile, at an offset from the tile's centre (m).
  void (*create_scenery_object)(frame* anchor, frame* transp, frame* road, frame* runway, int32_t kind,
                                float offset_x, float offset_z, int32_t entry);
};

const scene_services& real_scene_services();
// The scenery object factory (scene::create_scenery_object) as the table's
// entry.
void create_scenery_object_frame(frame* anchor, frame* transp, frame* road, frame* runway, int32_t kind,
                                 float offset_x, float offset_z, int32_t entry);
// The table in use; starts as the real one.
extern scene_services g_scene_services;

// The values the update keeps between calls (last scenery scan position,
// last automatic save); forgotten so that the next update starts afresh.
void reset_scene_update_state();

struct scene_proxie;
struct controls;
struct scene;
// The local time zone of the camera's longitude (plus daylight saving); the
// time of day moves with it, across midnight into the next or last day.
void follow_time_zone(scene_proxie& w);
// The joystick's axis roles onto the own vehicle's controls, leaving the
// controls an autopilot holds; `frame_step` in real seconds.
void apply_joystick_axes(vehicle& v, const controls& c, float frame_step);
// The simulation rate one step slower or faster: by 0.1 below 1, by whole
// numbers from 1 to 10, by 10 % above, between 0.1 and 1024.
float slower_sim_rate(float rate);
float faster_sim_rate(float rate);
// Shared by the key commands and the joystick's button actions: the click
// that answers most of them (scene sound 4); the field of view one zoom step
// narrower (`in`) or wider, with the zoom in the status line; the default
// panel flipped on or off with a click, loaded from `file` when it turns on
// (null: the own vehicle's, or the compass without one).
void play_click();
void zoom_camera(scene& s, bool in);
void toggle_default_panel(const char* file);
// The panel file of the own vehicle's type when its folder has none;
// "panels\\compass.cfg" without a vehicle; null for a type outside the table.
const char* default_panel_file(const vehicle* v);
// Air density, kg/m3, at an altitude, m; and the frequency, Hz, of the wind
// sound for the wind and the camera's own speed, m/s.
float air_density(float altitude);
uint32_t wind_sound_frequency(float wind_speed, float camera_speed, float altitude);

// ---------------------------------------------------------------- surfaces under rigid bodies
// What the rigid-body elements ask of the world, in floating-origin world
// metres: the scene answers with its terrain, sea, scenery grids and
// vehicles; a test puts a flat or tilted fixture in their place and puts the
// real ones back after.
struct rigid_body;

// A ray query's answer: `value` as the query defines it, the normal of the
// surface met, that surface's velocity (m/s) and, for a vehicle, the root of
// its rigid-body tree.
struct surface_hit {
  float value = 0;
  vec3 normal{0, 1, 0};
  vec3 velocity{};
  rigid_body* body = nullptr;
};

struct surface_services {
  float (*ground_altitude)(float x, float z);
  // Unit normal of the ground under (x, z).
  vec3 (*ground_normal)(float x, float z);
  // The water surface with waves and tide.
  float (*sea_surface_height)(float x, float z);
  // Raises *height to the fine scenery grid under (x, z), leaving out
  // corners far above `reference` (no_reference_height: none left out), and
  // writes that surface's own normal; false when not raised.
  bool (*detail_height_at)(float x, float z, float* height, float reference, vec3* normal);
  // Raises *height to the deck of another vehicle under (x, z), remembering
  // that vehicle (`mark`: as carrying for the next second); false when none.
  bool (*deck_under_point)(float x, float z, float* height, bool mark);
  // Velocity of the remembered deck at (x, z); zero when none.
  vec3 (*deck_point_velocity)(float x, float z);
  // Another vehicle's hull along the ray: value = minus the distance from
  // `start`, with the face's normal, the vehicle's velocity and root.
  bool (*ray_hits_vehicles)(vec3 direction, vec3 start, surface_hit* hit);
  // The scenery height grids along the ray: value = the distance from
  // `start`, with the grid's normal there and zero velocity.
  bool (*ray_hits_height_grids)(vec3 direction, vec3 start, surface_hit* hit);
  vec3 (*wind_at)(float x, float y, float z);
  // Vertical water velocity near the surface (m/s), 0 without the sea's
  // near-surface option.
  float (*near_surface_factor)(float x, float y, float z);
};

constexpr float no_reference_height = 1e30f;

const surface_services& real_surface_services();
extern surface_services g_surface_services;
