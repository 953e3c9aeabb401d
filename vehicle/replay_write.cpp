// Replays: the recordings written as a replay file, played back a step at
// a time between two recorded states, and trimmed around the playback
// position; and the steps playback shares with the remote vehicles (the
// values blended between two records, the pose, the switches of one).
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "effects/weapon.h"
#include "platform/fs/fs.h"
#include "scene_graph/frame.h"
#include "vehicle/replay_file.h"
#include "vehicle/replay_playback.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_presentation.h"
#include "vehicle/vehicle_state.h"
#include "vehicle/vehicle_state_codec.h"

namespace {

constexpr float pi = 3.14159265f;
constexpr float two_pi = 6.28318531f;
// Records closer than this are played as if this far apart, ms.
constexpr int32_t least_record_span_ms = 50;
// The horn of a replayed record sounds this long, ms.
constexpr int32_t replay_horn_ms = 1000;
// Vehicle sound slot of a switch change ("change.wav"), scene sound of a
// waypoint reached, and the letter code before waypoint A's number.
constexpr int32_t sound_slot_change = 29;
constexpr int32_t scene_sound_mark = 8;
constexpr int32_t waypoint_letter_base = 63;
// Bits 0 to 8 of a boat's switch word: doors, sweep, fold, animations.
constexpr int32_t boat_switch_bits = 0x1FF;
constexpr float replay_crash_severity = 1.5f;
// The nearest-point searches start from this distance (m, or square
// degrees for the trail).
constexpr float search_start = 1000000.0f;

float lerp(float a, float b, float w) { return (1 - w) * a + w * b; }

float wrap_once(float a) {
  if (a > pi) return a - two_pi;
  if (a < -pi) return a + two_pi;
  return a;
}

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

void put_points(std::vector<uint8_t>& out, const vec3* points, int32_t count) {
  put_u32(out, static_cast<uint32_t>(count));
  for (int32_t i = 0; i < count; ++i)
    for (float f : {points[i].x, points[i].y, points[i].z}) put_u32(out, std::bit_cast<uint32_t>(f));
}

int32_t stored_count(int32_t n) { return std::clamp(n, 0, vehicle_recording_capacity); }

// The velocity over the ground of a vehicle played from a's place to b's
// over `span_ms` of the record clock, which the playback runs on the
// simulated one: what the chart output, the radar and the instruments
// read of it. The velocity a record carries is not always that motion: a
// vehicle driven from afar was recorded with its body's velocity from
// before the records drove it, which its body kept all along.
vec3 track_velocity(const vehicle_state_record& a, const vehicle_state_record& b, int64_t span_ms) {
  return (b.position - a.position) * (1000.0f / static_cast<float>(span_ms));
}

// A replay paused, ended or of one record holds the vehicle where it is.
void stand_still(vehicle& v) {
  v.velocity = {};
  v.speed = 0;
}

}  // namespace

// ---------------------------------------------------------------- shared steps

void blend_record_values(vehicle& v, const vehicle_state_record& a, const vehicle_state_record& b, float w) {
  // Each value in its range: the weight runs past 1 beyond the newest pair
  // of a remote vehicle's records.
  auto blend = [&v, w](vehicle_value q, float x, float y) { return held_value(q, v, lerp(x, y, w)); };
  v.stick_x = blend(vehicle_value::stick, a.controls.x, b.controls.x);
  v.stick_y = blend(vehicle_value::stick, a.controls.y, b.controls.y);
  v.rudder = blend(vehicle_value::rudder, a.controls.z, b.controls.z);
  if (v.has_sails) {
    const float main = blend(vehicle_value::lever, a.mixture_or_main_sail, b.mixture_or_main_sail);
    const float jib_value = blend(vehicle_value::jib_setting, a.pitch_or_jib, b.pitch_or_jib);
    const uint8_t spinnaker = jib_value < 0 ? 1 : 0;
    const float jib = spinnaker ? 0.0f : jib_value;
    const bool changed = main != v.main_sail || jib != v.jib_sail || spinnaker != v.spinnaker_up;
    v.main_sail = main;
    v.jib_sail = jib;
    v.spinnaker_up = spinnaker;
    if (changed) v.apply_sail_states();
    v.main_sail_angle = blend(vehicle_value::main_boom, a.main_boom_or_fuel, b.main_boom_or_fuel);
    v.jib_sail_angle = blend(vehicle_value::jib_boom, a.jib_boom_or_trim, b.jib_boom_or_trim);
  } else {
    v.mixture = blend(vehicle_value::lever, a.mixture_or_main_sail, b.mixture_or_main_sail);
    v.prop_pitch = blend(vehicle_value::lever, a.pitch_or_jib, b.pitch_or_jib);
    v.fuel_left = blend(vehicle_value::fuel, a.main_boom_or_fuel, b.main_boom_or_fuel);
    v.trim = blend(vehicle_value::trim, a.jib_boom_or_trim, b.jib_boom_or_trim);
  }
  if (v.twin_throttles) {
    v.throttle_right = blend(vehicle_value::lever, a.throttle, b.throttle);
    v.throttle_left = blend(vehicle_value::lever, a.left_throttle_or_rotor_speed, b.left_throttle_or_rotor_speed);
    v.rpm_2 = blend(vehicle_value::rpm, a.rpm_2_or_torque, b.rpm_2_or_torque);
    v.rpm_1 = blend(vehicle_value::rpm, a.rpm_1_or_rpm, b.rpm_1_or_rpm);
  } else {
    v.throttle = blend(vehicle_value::lever, a.throttle, b.throttle);
    v.rotor_speed = blend(vehicle_value::rotor_speed, a.left_throttle_or_rotor_speed, b.left_throttle_or_rotor_speed);
    v.torque = blend(vehicle_value::torque, a.rpm_2_or_torque, b.rpm_2_or_torque);
    v.rpm = blend(vehicle_value::rpm, a.rpm_1_or_rpm, b.rpm_1_or_rpm);
  }
  if (v.has_azipods) {
    v.azipod_left = blend(vehicle_value::pod_angle, a.alpha_or_azipod_1, b.alpha_or_azipod_1);
    v.azipod_right = blend(vehicle_value::pod_angle, a.beta_or_azipod_2, b.beta_or_azipod_2);
  } else {
    v.alpha = blend(vehicle_value::flow_angle, a.alpha_or_azipod_1, b.alpha_or_azipod_1);
    v.beta = blend(vehicle_value::flow_angle, a.beta_or_azipod_2, b.beta_or_azipod_2);
  }
  v.load_factor_raw = blend(vehicle_value::load_factor, a.load_factor, b.load_factor);
  if (weapon* station = v.selected_weapon()) {
    station->aim_bearing =
        blend(vehicle_value::aim_bearing, a.aim_bearing_or_bow_thruster, b.aim_bearing_or_bow_thruster);
    station->aim_elevation =
        blend(vehicle_value::aim_elevation, a.aim_elevation_or_stern_thruster, b.aim_elevation_or_stern_thruster);
  } else {
    v.bow_thruster = blend(vehicle_value::thruster, a.aim_bearing_or_bow_thruster, b.aim_bearing_or_bow_thruster);
    v.stern_thruster =
        blend(vehicle_value::thruster, a.aim_elevation_or_stern_thruster, b.aim_elevation_or_stern_thruster);
  }
}

vec3 blend_attitude(const vehicle_state_record& a, const vehicle_state_record& b, float w) {
  return {a.heading + w * wrap_once(b.heading - a.heading), a.pitch + w * wrap_once(b.pitch - a.pitch),
          a.roll + w * wrap_once(b.roll - a.roll)};
}

void set_recorded_pose(vehicle& v, vec3 position, vec3 attitude) {
  if (!v.frame) return;
  // The recorder keeps pitch nose-up and roll right-wing-up positive, the
  // opposite of the rotation's own senses.
  mat4 m = mat4_rotation_yaw_pitch_roll(attitude.x, -attitude.y, -attitude.z);
  m.m[3][0] = position.x;
  m.m[3][1] = position.y;
  m.m[3][2] = position.z;
  v.frame->local = m;
  v.frame->update_world();
}

void body_follows_frame(vehicle& v) {
  if (!v.main_element || !v.frame) return;
  v.main_element->local = v.frame->local;
  v.main_element->update_world(nullptr);
}

void apply_record_switches(vehicle& v, const vehicle_state_record& r) {
  if (v.type == vehicle_boat) {
    const uint8_t anchor = r.lights_or_spoilers & 1 ? 1 : 0;
    const uint8_t navigation = r.lights_or_spoilers & 2 ? 1 : 0;
    const uint8_t cabin = r.lights_or_spoilers & 4 ? 1 : 0;
    if (anchor != v.light_on[light_switch_anchor] || navigation != v.light_on[light_switch_navigation] ||
        cabin != v.light_on[light_switch_cabin]) {
      v.light_on[light_switch_anchor] = anchor;
      v.light_on[light_switch_navigation] = navigation;
      v.light_on[light_switch_cabin] = cabin;
      v.apply_light_states(false);
    }
    const int32_t word = r.switches_or_flaps & boat_switch_bits;
    v.doors_open = word & 1 ? 1 : 0;
    v.slide_door_open = word & 2 ? 1 : 0;
    v.sweep_door_open = word & 4 ? 1 : 0;
    v.folded = word & 8 ? 1 : 0;
    for (int k = 0; k < vehicle_extra_animation_count; ++k) v.animation_on[static_cast<size_t>(k)] = word & (16 << k) ? 1 : 0;
    if (word != v.applied_switch_word && v.is_user_vehicle) {
      v.applied_switch_word = word;
      g_vehicle_neighbours.play_sound(v, sound_slot_change, false);
    }
  } else {
    v.flaps_step = r.switches_or_flaps;
    v.spoilers_step = r.lights_or_spoilers;
  }
  v.cable_down = r.cable_down;
  v.engine_on = r.engine_on;
  v.gear_down = r.gear_down;
  v.on_ground = r.touching;
  v.in_water = r.in_water;
  v.stalled = r.stalled;
  v.afterburner_on = r.boost;
  if (r.horn) {
    v.horn_until = g_world.now_ms + replay_horn_ms;
    v.horn_event = 0;
  }
  if (r.lights_on != v.lights_on) {
    v.lights_on = r.lights_on;
    v.apply_light_states(true);
  }
  if ((r.crashed != 0) != (v.crashed != 0)) {
    if (r.crashed)
      v.crash(replay_crash_severity);
    else
      v.reset_motion();
  }
  const int32_t n = r.target_waypoint;
  if (n != v.waypoint_index) {
    v.waypoint_index = n;
    if (v.is_user_vehicle) {
      char text[64];
      if (n > 1) {
        std::snprintf(text, sizeof text, "Wpt %c reached", static_cast<char>(waypoint_letter_base + n));
        g_world.set_status_text(text);
      } else if (n < 1) {
        g_world.set_status_text("Destination reached");
      }
      g_world.play_sound(scene_sound_mark, 0);
    }
  }
  v.selected_station = r.selected_station;
  if (r.weapon_fired) v.fire_weapons(true);
}

// ---------------------------------------------------------------- playback

void play_replay(vehicle& v) {
  const int32_t n = stored_count(v.record_count);
  int32_t& i = v.replay_index;
  if (v.replay_playing && i >= 0 && i < n - 1) {
    const auto& rec = v.state_records;
    if (v.replay_time < rec[static_cast<size_t>(i)].time) {
      v.replay_time = rec[static_cast<size_t>(i)].time;
    } else if (rec[static_cast<size_t>(i + 1)].time < v.replay_time) {
      ++i;
      if (i + 1 >= n) {
        // Without the loop the vehicle stays where the last pair left it.
        if (!v.replay_loop) {
          stand_still(v);
          return;
        }
        i = 0;
        v.replay_time = rec[0].time;
      }
      if (hands_state_to_session(v)) v.send_controls(i);
    }
    {
      const vehicle_state_record& a = rec[static_cast<size_t>(i)];
      const vehicle_state_record& b = rec[static_cast<size_t>(i + 1)];
      const int64_t span = std::max<int64_t>(int64_t{b.time} - a.time, least_record_span_ms);
      const float w = std::clamp(static_cast<float>(int64_t{v.replay_time} - a.time) / static_cast<float>(span), 0.0f, 1.0f);
      // Replays follow the simulated clock, so a faster simulation plays
      // them faster.
      const int64_t advanced = int64_t{v.replay_time} + static_cast<int64_t>(1000.0f * g_world.frame_time);
      v.replay_time = static_cast<int32_t>(std::clamp<int64_t>(advanced, INT32_MIN, INT32_MAX));
      blend_record_values(v, a, b, w);
      const vec3 origin = g_world.origin_offset;
      set_recorded_pose(v, vec3_lerp(a.position - origin, b.position - origin, w), blend_attitude(a, b, w));
      v.velocity = held_velocity(v, track_velocity(a, b, span));
      v.speed = vec3_length(v.velocity);
      apply_record_switches(v, a);
    }
  } else {
    stand_still(v);
  }
  body_follows_frame(v);
}

void vehicle::seek_replay_to_track(bool trim_before) {
  const int32_t n = stored_count(record_count);
  if (n <= 0) return;
  const int32_t i = std::clamp(replay_index, 0, n - 1);
  const vec3 at = state_records[static_cast<size_t>(i)].position;
  int32_t k = 0;
  float best = search_start;
  for (int32_t p = 0; p < stored_count(track_count); ++p) {
    const float d = vec3_length(track_points[static_cast<size_t>(p)] - at);
    if (d < best) {
      best = d;
      k = p;
    }
  }
  float east = 0, north = 0;
  g_world.grid_to_geo(&east, &north, at.x, at.z);
  int32_t m = 0;
  best = search_start;
  for (int32_t p = 0; p < stored_count(trail_point_count); ++p) {
    const vec3 q = trail_points[static_cast<size_t>(p)];
    const float d = (q.x - east) * (q.x - east) + (q.y - north) * (q.y - north);
    if (d < best) {
      best = d;
      m = p;
    }
  }
  if (trim_before) {
    if (i <= 0) return;
    std::memmove(static_cast<void*>(state_records.data()), state_records.data() + i,
                 sizeof(vehicle_state_record) * static_cast<size_t>(n - i));
    record_count = n - i;
    replay_index = 0;
    const int32_t t = stored_count(track_count);
    if (k < t) std::memmove(track_points.data(), track_points.data() + k, sizeof(vec3) * static_cast<size_t>(t - k));
    track_count = std::max(0, t - k);
    const int32_t c = stored_count(trail_point_count);
    if (m < c) std::memmove(trail_points.data(), trail_points.data() + m, sizeof(vec3) * static_cast<size_t>(c - m));
    trail_point_count = std::max(0, c - m);
  } else {
    record_count = i + 1;
    track_count = std::min(stored_count(track_count), k + 1);
    trail_point_count = std::min(stored_count(trail_point_count), m + 1);
  }
}

// ---------------------------------------------------------------- the file

bool vehicle::write_replay(const char* path) {
  char file[vehicle_replay_file_size];
  if (!replay_path_in_folder(path, file, sizeof file)) {
    g_app.log_message("Replay %s is not a file of the replays folder", path ? path : "");
    return false;
  }
  std::vector<uint8_t> bytes(replay_name_size, 0);
  // The name ends within its field and nothing of an older, longer name
  // follows it.
  std::memcpy(bytes.data(), vehicle_name, strnlen(vehicle_name, replay_name_size - 1));
  const int32_t n = stored_count(record_count);
  put_u32(bytes, static_cast<uint32_t>(n));
  const size_t at = bytes.size();
  bytes.resize(at + static_cast<size_t>(n) * vehicle_state_record_bytes);
  for (int32_t k = 0; k < n; ++k)
    encode_state_record(state_records[static_cast<size_t>(k)], bytes.data() + at + static_cast<size_t>(k) * vehicle_state_record_bytes);
  put_points(bytes, track_points.data(), stored_count(track_count));
  put_points(bytes, trail_points.data(), stored_count(trail_point_count));
  fs_atomic_file out;
  if (!out.open(file) || !out.write(bytes.data(), bytes.size()) || !out.commit()) {
    g_app.log_message("Failed to write %s", file);
    return false;
  }
  return true;
}
