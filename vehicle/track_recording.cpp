// The three recordings every simulated or remote vehicle keeps of its own
// motion: the track (a point every 100 ms), the map trail (a geographic
// point every second) and the state records at the replay interval, which
// replays store and the network carries. Fixed arrays inside the vehicle:
// a full list drops its 200 oldest entries in one block move.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "app/globals.h"
#include "effects/weapon.h"
#include "ocean_sky/wake.h"
#include "scene_graph/frame.h"
#include "vehicle/replay_playback.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_presentation.h"
#include "vehicle/vehicle_state.h"

namespace {

// A list that has grown past this drops its oldest entries by this block.
constexpr int32_t recording_drop_above = 9400;
constexpr int32_t recording_drop_block = 200;
// Sampling intervals of the track and the map trail, ms.
constexpr int32_t track_interval_ms = 100;
constexpr int32_t trail_interval_ms = 1000;

template <class T, size_t N>
void drop_oldest(std::array<T, N>& list, int32_t& count) {
  if (count <= recording_drop_above) return;
  std::memmove(list.data(), list.data() + recording_drop_block,
               sizeof(T) * static_cast<size_t>(count - recording_drop_block));
  count -= recording_drop_block;
}

vec3 absolute(vec3 world) { return world + g_world.origin_offset; }

// now + interval on the 31-bit clock; a huge [replay_time] holds at the
// clock's end rather than wrapping.
int32_t clock_after(int32_t now, int32_t interval) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{now} + interval, INT32_MIN, INT32_MAX));
}

}  // namespace

void fill_state_record(const vehicle& v, int32_t now, vehicle_state_record& r) {
  const bool sails = v.has_sails != 0;
  const bool twin = v.twin_throttles != 0;
  r.time = now;
  r.heading = v.heading;
  r.pitch = v.pitch;
  r.roll = v.roll;
  r.alpha_or_azipod_1 = v.has_azipods ? v.azipod_left : v.alpha;
  r.beta_or_azipod_2 = v.has_azipods ? v.azipod_right : v.beta;
  // The vehicle's own velocity: the model copies its body's into it at
  // every step, and a vehicle driven from afar keeps the velocity of the
  // records there, while its body holds the one it had before they came.
  r.velocity = v.velocity;
  r.position = v.frame ? absolute(v.frame->world_position()) : vec3{};
  r.controls = {v.stick_x, v.stick_y, v.rudder};
  r.throttle = twin ? v.throttle_right : v.throttle;
  r.pitch_or_jib = sails ? v.jib_sail - (v.spinnaker_up ? 1.0f : 0.0f) : v.prop_pitch;
  r.mixture_or_main_sail = sails ? v.main_sail : v.mixture;
  r.load_factor = v.load_factor_raw;
  r.left_throttle_or_rotor_speed = twin ? v.throttle_left : v.rotor_speed;
  r.rpm_2_or_torque = twin ? v.rpm_2 : v.torque;
  r.rpm_1_or_rpm = twin ? v.rpm_1 : v.rpm;
  r.main_boom_or_fuel = sails ? v.main_sail_angle : v.fuel_left;
  r.jib_boom_or_trim = sails ? v.jib_sail_angle : v.trim;
  if (const weapon* w = v.selected_weapon()) {
    r.aim_bearing_or_bow_thruster = w->aim_bearing;
    r.aim_elevation_or_stern_thruster = w->aim_elevation;
  } else {
    r.aim_bearing_or_bow_thruster = v.bow_thruster;
    r.aim_elevation_or_stern_thruster = v.stern_thruster;
  }
  r.engine_on = v.engine_on;
  r.gear_down = v.gear_down;
  r.cable_down = v.cable_down;
  r.horn = v.horn_event;
  r.lights_on = v.lights_on;
  r.touching = v.on_ground;
  r.in_water = v.in_water;
  r.stalled = v.stalled;
  r.crashed = v.crashed;
  r.boost = v.afterburner_on;
  r.weapon_fired = v.weapon_fired;
  if (v.type == vehicle_boat) {
    int32_t word = (v.doors_open ? 1 : 0) | (v.slide_door_open ? 2 : 0) | (v.sweep_door_open ? 4 : 0) |
                   (v.folded ? 8 : 0);
    for (int k = 0; k < vehicle_extra_animation_count; ++k)
      if (v.animation_on[static_cast<size_t>(k)]) word |= 16 << k;
    r.switches_or_flaps = word;
    r.lights_or_spoilers = (v.light_on[light_switch_anchor] ? 1 : 0) | (v.light_on[light_switch_navigation] ? 2 : 0) |
                           (v.light_on[light_switch_cabin] ? 4 : 0);
  } else {
    r.switches_or_flaps = v.flaps_step;
    r.lights_or_spoilers = v.spoilers_step;
  }
  r.target_waypoint = v.waypoint_index;
  r.selected_station = v.selected_station;
}

void record_track(vehicle& v) {
  const int32_t now = g_world.now_ms;
  // The `last_*_time` fields hold the clock of the next sample.
  if (now > v.last_track_time) {
    drop_oldest(v.track_points, v.track_count);
    const frame_node* eye = v.view_frame ? v.view_frame : v.frame;
    if (eye) v.track_points[static_cast<size_t>(v.track_count++)] = absolute(eye->world_position());
    v.last_track_time = now + track_interval_ms;
  }
  if (now > v.last_trail_time) {
    drop_oldest(v.trail_points, v.trail_point_count);
    if (v.frame) {
      float east = 0, north = 0;
      g_world.world_to_geo(&east, &north, v.frame->world_x(), v.frame->world_z());
      v.trail_points[static_cast<size_t>(v.trail_point_count++)] = {east, north, 0};
    }
    v.last_trail_time = now + trail_interval_ms;
  }
  if (now > v.last_record_time) {
    drop_oldest(v.state_records, v.record_count);
    const int32_t index = v.record_count;
    fill_state_record(v, now, v.state_records[static_cast<size_t>(index)]);
    v.horn_event = 0;
    v.weapon_fired = 0;
    if (hands_state_to_session(v)) v.send_controls(index);
    v.last_record_time = clock_after(now, g_app.replay_time);
    ++v.record_count;
  }
  g_vehicle_neighbours.update_bow_wave(v);
}

bool hands_state_to_session(const vehicle& v) {
  if (v.is_user_vehicle) return true;
  const netplay_session& s = g_netplay;
  return s.is_host && s.connected && s.player_count > 1;
}

void vehicle::clear_recordings() {
  last_track_time = last_trail_time = 0;
  track_count = trail_point_count = 0;
  record_count = last_record_time = 0;
  zero_recording_arrays();
  replay_on = replay_playing = replay_loop = 0;
  replay_index = replay_time = 0;
  replay_file[0] = 0;
  sync_body_from_frame();
  for (wake* w : {stern_wake, propeller_wake, bow_thruster_wake, stern_thruster_wake})
    if (w) w->visible = false;
}
