// The scene's ambient sounds and volumes, the switch between the own
// vehicle's inside and chase views, the reset of the scenery objects and the
// gauges of the free camera.
#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "devices/media.h"
#include "devices/sound_manager.h"
#include "dynamics/atmosphere.h"
#include "platform/math/math.h"
#include "scene/scene_services.h"
#include "vehicle/vehicle.h"

namespace {

constexpr int wind_slot = 0;
constexpr int wave_slot = 3;
// Standard air at sea level, kg/m3: the wind sound's reference.
constexpr float sea_level_density = 1.225f;
// The wind sound rises 1000 Hz for each m/s of sea-level wind, from 100 Hz,
// up to 50 m/s.
constexpr float hz_per_speed = 1000.0f;
constexpr float base_hz = 100.0f;
constexpr float loudest_speed = 50.0f;
constexpr float min_chase_distance_m = 10.0f;

struct volume_slot {
  int slot;
  int32_t sound_manager::*volume;
};

// Slots 6, 9, 10 and 11 keep the volume they were loaded with.
constexpr volume_slot volume_slots[] = {
    {0, &sound_manager::volume_wind},   {1, &sound_manager::volume_sounds}, {3, &sound_manager::volume_wave},
    {2, &sound_manager::volume_wave},   {4, &sound_manager::volume_sounds}, {5, &sound_manager::volume_sounds},
    {7, &sound_manager::volume_sounds}, {8, &sound_manager::volume_sounds},
};

// Starting and stopping the ambient loops is logged, one line each.
void start_loop(sound_buffer* b, const char* name) {
  if (!b) return;
  const bool was_playing = b->playing;
  g_sound.play_looping(b);
  if (!was_playing && b->playing) g_app.log_message("%s sound started", name);
}

void stop_loop(sound_buffer* b, const char* name) {
  if (!b || !b->playing) return;
  g_sound.stop(b);
  g_app.log_message("%s sound stopped", name);
}

uint32_t hz_of(float speed) {
  return static_cast<uint32_t>(base_hz + std::trunc(hz_per_speed * std::min(loudest_speed, speed)));
}

}  // namespace

float air_density(float altitude) { return standard_atmosphere(altitude).density; }

uint32_t wind_sound_frequency(float wind_speed, float camera_speed, float altitude) {
  return hz_of((wind_speed + std::fabs(camera_speed)) * air_density(altitude) / sea_level_density);
}

void scene::update_ambient_sounds() {
  if (!g_sound.device_ready || !g_sound.sound_on) return;
  sound_buffer* wind = sounds[wind_slot];
  sound_buffer* wave = sounds[wave_slot];
  if (parent) {
    // Aboard, the vehicle's own sounds take over.
    stop_loop(wave, "Wave");
    stop_loop(wind, "Wind");
  } else if (g_world.camera_above_water) {
    stop_loop(wave, "Wave");
    start_loop(wind, "Wind");
    g_sound.set_frequency(wind, wind_sound_frequency(g_world.wind_speed, motion[2], g_world.camera_altitude));
  } else {
    stop_loop(wind, "Wind");
    start_loop(wave, "Wave");
    g_sound.set_frequency(wave, hz_of(std::fabs(motion[2])));
  }
  g_sound.commit_listener();
}

void scene::apply_sound_volumes() {
  for (const volume_slot& v : volume_slots) g_sound.set_volume(sounds[static_cast<size_t>(v.slot)], g_sound.*v.volume);
  media_set_volume(g_sound.volume_music);
  for (frame* root : {effects, objects, managed, anchors, transps, roads, runways})
    if (root) root->apply_volume();
  media_set_volume(g_sound.volume_music);
  const int32_t n = present_vehicle_count();
  for (int32_t i = 0; i < n; ++i)
    if (vehicle* v = vehicles[static_cast<size_t>(i)]) v->apply_sound_volumes();
}

void scene::stop_all_sounds() {
  for (sound_buffer* b : sounds) g_sound.stop(b);
  const int32_t n = present_vehicle_count();
  for (int32_t i = 0; i < n; ++i)
    if (vehicle* v = vehicles[static_cast<size_t>(i)]) v->stop_sounds();
  for (frame* root : {effects, objects, managed, anchors, transps, roads, runways})
    if (root) root->stop_sounds();
}

void scene::toggle_camera_view() {
  vehicle* v = own_vehicle;
  if (!v) return;
  if (parent) {
    const mat4 seen = world;
    parent->remove_child(this);
    local = seen;
    update_world();
    v->inside_view = 0;
    target = v->frame;
    chase_distance = std::max(min_chase_distance_m, v->model_size);
    look_at_target = false;
  } else {
    if (!look_at_target && v->frame) {
      // Leaving the chase: the camera keeps its direction to the vehicle.
      target_pitch = look_pitch = pointer.look_pitch = frame_pitch(v->frame) - pitch;
      target_heading = look_heading = pointer.look_heading = heading - frame_heading(v->frame);
      pointer.commit_look();
      motion[0] = motion[1] = motion[2] = 0;
    }
    look_at_target = !look_at_target;
  }
  fov = default_fov;
}

void scene::reset_scenery_objects() {
  unload_scenery(false);
  create_object_arrays(false);
  // The grid goes with the scenery: world positions now read on the plain
  // globe's projection (degrees x 111120 m), against an origin taken on the
  // old grid, which would put the camera near 0 N 0 E. The origin is taken
  // anew so that the camera's place in the world lies at its longitude and
  // latitude, and with it whatever rides with the camera.
  float x = 0, z = 0;
  terrain.geo_to_grid(g_world.camera_east, g_world.camera_north, &x, &z);
  g_world.origin_offset.x = x - world_x();
  g_world.origin_offset.z = z - world_z();
  terrain.reset_grid_offset();
}

void scene::update_free_camera_gauges() {
  const float t = g_world.real_frame_time;
  if (t <= 0) return;
  float& speed = panel_values[0];
  float& last_altitude = panel_values[1];
  float& vertical_speed = panel_values[2];
  speed = motion[2] / t;
  vertical_speed = 0.9f * vertical_speed + 0.1f * (g_world.camera_altitude - last_altitude) / t;
  panel_values[3] = -heading;
  last_altitude = g_world.camera_altitude;
  const vec3 velocity = world_forward() * speed;
  const vec3 wind = g_world.wind_at(world_x(), world_y(), world_z()) - velocity;
  panel_values[4] = (math_pi - heading) - std::atan2(wind.x, wind.z);
  panel_values[5] = vec3_length(wind);
}
