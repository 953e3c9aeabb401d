// A vehicle's 33 sound slots: loaded from its folder with fallbacks to the
// common "sounds" folder, given the user's volumes, and played each step
// from the vehicle's state: wind, waves, engine, rotor and rolling loops
// whose pitch follows speeds, event sounds from the contact flags, the
// variometer, the horn, the engine start and stop, the Mach cone and the
// listener inside or outside. Replayed and remote vehicles take a reduced
// set of rules and drive the bow spray and splash of a replayed boat.
//
// Frequencies are Hz (the sound layer plays them as a pitch over the file's
// own rate), volumes hundredths of a decibel. A sound takes a source of the
// layer's pool only while it plays, so 23 vehicles of 33 slots hold only
// the sources of what is heard.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/globals.h"
#include "effects/weapon.h"
#include "app/utilities.h"
#include "devices/sound_manager.h"
#include "dynamics/rigid_body.h"
#include "effects/sprinkle.h"
#include "ocean_sky/wake.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_presentation.h"

namespace {

enum sound_slot : int32_t {
  slot_wind = 0,
  slot_wave = 1,
  slot_walk = 2,
  slot_engine = 3,
  slot_stall = 4,
  slot_beep = 6,
  slot_turf = 9,
  slot_explode = 10,
  slot_skid = 11,
  slot_bounce = 12,
  slot_rotor = 13,
  slot_flow = 14,
  slot_splash = 15,
  slot_stress = 16,
  slot_bwave = 17,
  slot_buzzer = 18,
  slot_bang = 19,
  slot_horn = 20,
  slot_start = 25,
  slot_stop = 26,
  slot_inside = 30,
  slot_outside = 31,
};

constexpr const char* slot_files[vehicle_sound_slot_count] = {
    "wind.wav",    "wave.wav",   "walk.wav",    "engine.wav",  "stall.wav",   "break.wav",   "beep.wav",
    "chute.wav",   "chuter.wav", "turf.wav",    "explode.wav", "skid.wav",    "bounce.wav",  "rotor.wav",
    "flow.wav",    "splash.wav", "stress.wav",  "bwave.wav",   "buzzer.wav",  "bang.wav",    "horn.wav",
    "thrust.wav",  "thruster.wav", "flutter.wav", "winch.wav", "start.wav",   "stop.wav",    "click.wav",
    "check.wav",   "change.wav", "inside.wav",  "outside.wav", "warning.wav"};

// Loading order and minimum distance of each group: the vehicle size S, the
// engine distance E, and two fixed distances (m).
constexpr int32_t size_slots[] = {0, 1, 2, 4, 6, 9, 16, 18, 23, 24, 32, 30, 31};
constexpr int32_t engine_slots[] = {3, 13, 14, 25, 26, 21, 22};
constexpr int32_t near_slots[] = {7, 8, 5, 11, 12, 15, 17, 19};
constexpr int32_t far_slots[] = {20, 10, 27, 28, 29};
constexpr float near_distance = 50.0f, far_distance = 100.0f;

// The quietest pitch a loop plays at, and the highest of any, Hz.
constexpr float lowest_loop_hz = 1000.0f;
constexpr float highest_hz = 20000.0f;
// Hz per m/s of rolling and of waves; of apparent wind on a boat.
constexpr float roll_hz_per_speed = 5000.0f;
constexpr float wave_hz_per_speed = 1000.0f;
constexpr float boat_wind_hz = 1000.0f;
constexpr float wind_hz = 5000.0f;
constexpr float engine_top_hz = 25000.0f;
// Variometer: the tone at level flight and its change per m/s.
constexpr float vario_base_hz = 15000.0f, vario_hz_per_speed = 1000.0f;
// Rotor: audible above this speed (rad/s), at Hz per rad/s.
constexpr float rotor_least_speed = 3.14159265f;
constexpr float rotor_hz = 350.0f;
// Replayed boats: a splash sounds at most this often, ms.
constexpr int32_t splash_interval_ms = 3000;

int32_t engine_kind(const vehicle& v) {
  if (v.motors[0]) return v.motors[0]->motor_type;
  if (v.motors[1]) return v.motors[1]->motor_type;
  if (v.rotor_element) return 3;
  return 9;
}

// The common sound a slot falls back to, by the engine kind for the engine
// slots.
std::string fallback_sound(const vehicle& v, int32_t slot, const char* file) {
  const char* stem = nullptr;
  switch (slot) {
    case slot_engine: stem = "engine"; break;
    case slot_start: stem = "start"; break;
    case slot_stop: stem = "stop"; break;
    default: return std::string("sounds\\") + file;
  }
  const char* kind = "";
  switch (engine_kind(v)) {
    case 0: case 1: kind = "prop_"; break;
    case 2: case 3: kind = "jet_"; break;
    case 4: kind = "rocket_"; break;
    case 5: case 7: kind = "car_"; break;
    default: break;
  }
  return std::string("sounds\\") + kind + stem + ".wav";
}

bool exists(const std::string& path) {
  char name[utilities::path_size];
  if (path.size() >= sizeof name) return false;
  std::snprintf(name, sizeof name, "%s", path.c_str());
  return utilities::file_exists_alt(name, nullptr, nullptr);
}

uint32_t hz(float f) { return f > 0 ? static_cast<uint32_t>(std::min(f, 200000.0f)) : 0; }

struct slots {
  vehicle& v;
  sound_buffer* at(int32_t s) const { return v.sound_buffers[static_cast<size_t>(s)]; }
  // A start of a sound that is playing lets it play on.
  void once(int32_t s) const { g_sound.play_once(at(s)); }
  void once_at(int32_t s, float f) const {
    sound_buffer* b = at(s);
    if (!b) return;
    g_sound.set_frequency(b, hz(f));
    g_sound.play_once(b);
  }
  void loop(int32_t s) const { g_sound.play_looping(at(s)); }
  void loop_at(int32_t s, float f) const {
    sound_buffer* b = at(s);
    if (!b) return;
    g_sound.set_frequency(b, hz(f));
    g_sound.play_looping(b);
  }
  void stop(int32_t s) const {
    sound_buffer* b = at(s);
    if (b && b->playing) g_sound.stop(b);
  }
  void restart(int32_t s) const { g_sound.restart(at(s)); }
};

bool is_foot_glider(int32_t type) { return type == vehicle_hang_glider || type == vehicle_para_glider; }

// Steps 2 to 11 of both updates: the Mach cone, rolling, wind, waves,
// engine, flow, variometer, rotor, horn, engine start and stop.
void shared_rules(vehicle& v, const slots& s, bool live) {
  // The Mach cone: a supersonic vehicle is heard only inside the cone
  // behind it.
  const bool near_world = g_world.camera_altitude < g_world.globe_altitude;
  if (v.mach > 1 && g_scene.own_vehicle != &v && near_world && v.frame) {
    const mat4& eye = *g_world.view_globals.world;
    vec3 r = v.frame->world_position() - vec3{eye.m[3][0], eye.m[3][1], eye.m[3][2]};
    const float length = vec3_length(r);
    const vec3 f = v.frame->world_forward();
    const bool inside = length > 0 && vec3_dot(f, r * (1.0f / length)) > std::sqrt(v.mach * v.mach - 1) / v.mach;
    if (inside && !v.audible) s.restart(slot_explode);
    v.audible = inside ? 1 : 0;
  } else {
    v.audible = 1;
  }

  const float roll_hz = std::min(highest_hz, roll_hz_per_speed * std::fabs(v.forward_speed));
  const int32_t roll_slot = is_foot_glider(v.type) ? slot_walk : slot_turf;
  if (v.on_ground && roll_hz > lowest_loop_hz)
    s.loop_at(roll_slot, roll_hz);
  else
    s.stop(roll_slot);
  if (!live) {
    s.stop(slot_skid);
  } else if (!is_foot_glider(v.type)) {
    if (v.main_element && v.main_element->skid)
      s.once(slot_skid);
    else
      s.stop(slot_skid);
  }

  float wind;
  if (live && v.type == vehicle_boat) {
    wind = std::min(highest_hz, boat_wind_hz * v.apparent_wind_speed);
  } else {
    const float q = v.airspeed / std::max(v.reference_speed, 0.001f);
    wind = std::min(highest_hz, wind_hz * v.air_density * q * q);
  }
  const bool camera_dry = !live || g_world.camera_height_above_sea > 0;
  if (camera_dry && wind > lowest_loop_hz && v.audible)
    s.loop_at(slot_wind, wind);
  else
    s.stop(slot_wind);

  const float wave = std::min(highest_hz, wave_hz_per_speed * std::fabs(v.forward_speed));
  if (v.in_water && wave > lowest_loop_hz)
    s.loop_at(slot_wave, wave);
  else
    s.stop(slot_wave);

  const float engine =
      live ? v.rpm / std::max(v.rpm_max, 1.0f) * engine_top_hz : engine_top_hz * v.engine_power;
  if (engine > lowest_loop_hz && v.audible)
    s.loop_at(slot_engine, engine);
  else
    s.stop(slot_engine);

  if (v.flow_on && v.audible)
    s.loop(slot_flow);
  else
    s.stop(slot_flow);

  const float climb = v.vertical_speed;
  if (climb > v.vario_climb)
    s.once_at(slot_beep, std::max(0.0f, std::min(highest_hz, vario_base_hz + vario_hz_per_speed * climb)));
  else if (climb < v.vario_sink)
    s.once_at(slot_buzzer, std::max(0.0f, std::min(highest_hz, vario_base_hz - vario_hz_per_speed * climb)));

  if (v.type == vehicle_autogyro || v.type == vehicle_helicopter) {
    if (v.rotor_speed > rotor_least_speed)
      s.loop_at(slot_rotor, std::trunc(rotor_hz * v.rotor_speed));
    else
      s.stop(slot_rotor);
  }

  if (g_world.now_ms < v.horn_until) {
    s.loop(slot_horn);
  } else {
    v.horn_on = 0;
    sound_buffer* b = s.at(slot_horn);
    if (b && b->playing) {
      // The next signal starts from the beginning.
      b->set_position(0);
      g_sound.stop(b);
    }
  }

  if ((v.engine_on != 0) != (v.engine_was_on != 0)) {
    s.once(v.engine_on ? slot_start : slot_stop);
    v.engine_was_on = v.engine_on ? 1 : 0;
  }
}

void place_sounds(vehicle& v, bool inside) {
  vec3 position{0, 0, 1}, velocity;
  if (!inside) g_world.relative_to_camera(v.frame, &position, &velocity);
  for (sound_buffer* b : v.sound_buffers) {
    if (!b) continue;
    b->set_3d_position(position.x, position.y, position.z);
    b->set_3d_velocity(velocity.x, velocity.y, velocity.z);
  }
}

// A replayed boat's bow spray and splash, as the boat model drives them for
// simulated boats.
void replayed_boat_water(vehicle& v) {
  if (!v.frame || !v.model_frame) return;
  const float offset_now = v.bow_spray ? v.bow_spray->forward_offset : 0.0f;
  const vec3 forward = v.frame->world_forward();
  float h = 0;
  g_world.sea_surface_height(v.frame->world_x() + forward.x * offset_now, v.frame->world_z() + forward.z * offset_now,
                             &h);
  const float box_height = std::max(1.0f, v.model_frame->box_max.y - v.model_frame->box_min.y);
  const float raw_level = 255.0f / box_height * (h - v.model_frame->world_y() - v.model_frame->box_min.y);
  const int32_t level = std::isfinite(raw_level) ? static_cast<int32_t>(std::clamp(raw_level, 0.0f, 255.0f)) : 0;
  const float model_front = v.model ? v.model->box_max.z : v.model_frame->box_max.z;
  const float spray_point = std::max(v.hull_outline[static_cast<size_t>(level)], 0.5f * model_front);
  v.spray_offset += v.spray_smoothing * (spray_point - v.spray_offset);
  if (v.bow_spray) v.bow_spray->forward_offset = v.spray_offset;
  if (v.stern_wake) v.stern_wake->forward_offset = v.spray_offset;

  const float p = (h - (v.frame->world_y() + v.pitch * v.spray_offset - v.boat_cgy)) / std::max(v.hull_depth, 0.01f);
  if (v.bow_spray) {
    v.bow_spray->fade_rate = std::min(255.0f, std::max(0.0f, 25 * v.speed));
    v.bow_spray->alpha_life = std::min(2.0f, std::max(0.0f, p));
  }
  v.bow_wave_factor = std::max(0.5f, v.wave_resitance * (p - 1) + 1);

  if (v.wetted > 0.5f && p > v.splash_threshold && g_world.now_ms > v.next_splash_time) {
    g_sound.restart(v.sound_buffers[slot_splash]);
    v.next_splash_time = g_world.now_ms + splash_interval_ms;
    const float view_factor = *g_world.view_globals.fov;
    const bool close = 25 * v.model_size > v.frame->camera_distance * view_factor;
    if (v.splash && close && v.effects_frame) {
      v.splash->set_position(0, h - v.effects_frame->world_y(), v.spray_offset + 0.1f * v.splash->burst_size);
      v.splash->set_velocity(0, 0, -v.speed);
      v.splash->emit_burst();
    }
  }
}

}  // namespace

bool vehicle::load_sound_slot(const char* file, int32_t slot, float min_distance) {
  if (slot < 0 || slot >= vehicle_sound_slot_count || !file) return false;
  sound_buffer*& b = sound_buffers[static_cast<size_t>(slot)];
  g_sound.release_buffer(&b);
  std::string path = std::string("vehicles\\") + vehicle_name + "\\" + file;
  if (!exists(path)) {
    path = fallback_sound(*this, slot, file);
    if (!exists(path)) {
      g_app.log_message("Failed to load %s", path.c_str());
      return false;
    }
  }
  if (!g_sound.load_wave(path.c_str(), &b)) return false;
  return b->set_min_distance(min_distance) == S_OK;
}

void vehicle::load_sounds() {
  if (g_sound.device_ready) {
    const float s = model_size;
    const float e = is_surface_vehicle() ? 2 * s : 2 * std::sqrt(std::max(0.0f, mass));
    for (int32_t slot : size_slots) load_sound_slot(slot_files[slot], slot, s);
    for (int32_t slot : engine_slots) load_sound_slot(slot_files[slot], slot, e);
    for (int32_t slot : near_slots) load_sound_slot(slot_files[slot], slot, near_distance);
    for (int32_t slot : far_slots) load_sound_slot(slot_files[slot], slot, far_distance);
  }
  apply_sound_volumes();
}

void vehicle::apply_sound_volumes() {
  for (sound_buffer* b : sound_buffers) g_sound.set_volume(b, g_sound.volume_sounds);
  g_sound.set_volume(sound_buffers[slot_wind], g_sound.volume_wind);
  g_sound.set_volume(sound_buffers[slot_wave], g_sound.volume_wave);
  for (int32_t slot : {slot_engine, slot_start, slot_stop})
    g_sound.set_volume(sound_buffers[static_cast<size_t>(slot)], g_sound.volume_engine);
  for (weapon* w : weapon_stations)
    if (w) w->apply_volume();
}

void vehicle::update_live_sounds() {
  if (!g_sound.device_ready || !g_sound.sound_on) {
    if (horn_on && g_world.now_ms >= horn_until) horn_on = 0;
    return;
  }
  const slots s{*this};
  if (const rigid_body* b = main_element) {
    if (b->water_entry) s.once(slot_bwave);
    if (b->wheel_touchdown) s.once(slot_bounce);
    if (b->point_touchdown) s.once(slot_bang);
    if (b->bump) s.once(slot_bang);
    if (b->light_bump) s.once(slot_bounce);
    if (b->afterburner_lit) s.restart(slot_explode);
  }
  if (stalled) s.once(slot_stall);
  if (g_limit_exceeded) s.once(slot_stress);
  shared_rules(*this, s, true);

  const bool inside = g_scene.own_vehicle == this;
  if (inside) {
    s.loop(slot_inside);
    s.stop(slot_outside);
  } else {
    s.stop(slot_inside);
    s.loop(slot_outside);
  }
  place_sounds(*this, inside);
}

void vehicle::update_playback_sounds() {
  if (g_sound.device_ready && g_sound.sound_on) {
    const slots s{*this};
    if (stalled) s.once(slot_stall);
    shared_rules(*this, s, false);
    place_sounds(*this, false);
  }
  if ((type == vehicle_boat || type == vehicle_submarine) && !crashed) replayed_boat_water(*this);
  if (!crashed && in_water && model_frame) speed = vec3_dot(velocity, model_frame->world_forward());
}

void update_live_sounds(vehicle& v) { v.update_live_sounds(); }

void update_playback_sounds(vehicle& v) { v.update_playback_sounds(); }
