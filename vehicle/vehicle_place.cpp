// Putting a vehicle into the world: placing it on a deck, in the air or at
// rest on ground or water; spawning a traffic vehicle with a route round the
// camera; keeping the main element on the frame; fuel; loading a replay;
// handing a state record to the network.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/globals.h"
#include "scene/scene.h"
#include "dynamics/atmosphere.h"
#include "dynamics/rigid_body.h"
#include "platform/fs/fs.h"
#include "platform/random.h"
#include "scene/scene_services.h"
#include "scene_graph/frame.h"
#include "vehicle/replay_file.h"
#include "vehicle/replay_playback.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_state.h"
#include "vehicle/vehicle_state_codec.h"

namespace {

constexpr float pi = 3.14159265f;
// The rotor starts with at least this blade-tip speed, m/s.
constexpr float rotor_tip_speed = 200.0f;
// Surface vehicles take this as the autopilot's target speed, m/s; others
// climb this far above where they were placed on a surface, m.
constexpr float surface_target_speed = 10.0f;
constexpr float climb_after_placing = 500.0f;
// Sea-level density the reference speed is given for, kg/m3, and the least
// density a placement in near vacuum divides by.
constexpr float reference_density = 1.2f;
// Keeps the root in place() finite: the speed factor can grow to sqrt(1.2 / 0.0001), about 110,
// and no further.
constexpr float least_density = 1e-4f;
constexpr int32_t spawn_trials = 25;
// Traffic starts on a circle of this fraction of the traffic radius.
constexpr float spawn_circle = 0.9f;
constexpr float below_everything = -1e30f;

// Rotor, engine and gear of a vehicle put down on a deck or a surface.
void stand_still(vehicle& v) {
  // The rotor is set turning even though the engine is switched off on the next line.
  v.start_rotor();
  if (v.has_engine) v.engine_on = 0;
  if (v.has_gear) v.gear_down = 1;
}

// Velocity is held twice, in the vehicle and in its main element, and the two must agree. The
// speed stored here is the length of the velocity over the ground.
void set_motion(vehicle& v, vec3 velocity) {
  v.velocity = velocity;
  v.speed = vec3_length(velocity);
  if (v.main_element) v.main_element->velocity = velocity;
}

// Ground (with the fine grid) and sea height under (x, z).
void surfaces_at(float x, float z, float* ground, float* sea) {
  const surface_services& s = g_surface_services;
  *ground = s.ground_altitude(x, z);
  vec3 normal;
  // Works on the height already stored in *ground, so the plain ground query has to come first.
  // The normal is required by the call and then dropped.
  s.detail_height_at(x, z, ground, no_reference_height, &normal);
  *sea = s.sea_surface_height(x, z);
}

// True when the water is deeper than boat_alt. With the sea at 0 and boat_alt 2, ground at -3
// passes (0 > -1) and ground at -1.5 fails (0 > 0.5).
bool deep_enough(const vehicle& v, float x, float z) {
  const float g = g_surface_services.ground_altitude(x, z);
  const float w = g_surface_services.sea_surface_height(x, z);
  return w > g + v.boat_alt;
}

// Copies byte by byte because a value in a replay file may lie at an unaligned offset. The caller
// must have checked that the bytes are there.
template <class T>
void read_at(const uint8_t* data, size_t at, T* out) {
  std::memcpy(out, data + at, sizeof(T));
}

}  // namespace

// Works at the x and z the frame already has. A deck found there wins even when `airborne` is
// asked for; next comes the air, then the higher of ground and sea. The skip index set at the
// start is put back to -1 on the last line, so a return added in between must reset it as well.
void vehicle::place(float heading_angle, float pitch_angle, float roll_angle, bool airborne) {
  if (!frame) return;
  g_world.deck_skip_index = vehicle_index;
  const float x = frame->world_x(), z = frame->world_z();
  ground_altitude = below_everything;
  on_deck = g_surface_services.deck_under_point(x, z, &ground_altitude, true) ? 1 : 0;
  if (!on_deck) g_world.separate_vehicle(vehicle_index);
  frame->set_rotation(heading_angle, pitch_angle, roll_angle);
  frame->update_world();
  // Read afresh, so that a shift made by separate_vehicle would count in the surface queries
  // below.
  const float fx = frame->world_x(), fz = frame->world_z();
  on_ground = in_water = 0;

  if (on_deck) {
    set_motion(*this, {});
    frame->set_position(frame->local_x(), ground_altitude, frame->local_z());
    // The deck's own ground and sea decide how the vehicle counts.
    float g = 0, w = 0;
    surfaces_at(fx, fz, &g, &w);
    if (g > w)
      on_ground = 1;
    else
      in_water = 1;
    parking_brake = 1;
    stand_still(*this);
    // Replaces the zero motion set above with the deck's own, so the vehicle rests relative to a
    // moving deck.
    set_motion(*this, g_surface_services.deck_point_velocity(fx, fz));
  } else if (airborne) {
    altitude = frame->world_y() + g_world.origin_offset.y;
    air_density = standard_atmosphere(altitude).density;
    float s = 0;
    // Thin air needs more speed for the same dynamic pressure: at density 0.3 the factor is
    // sqrt(1.2 / 0.3) = 2, so a reference speed of 50 m/s becomes 100. The second term is the
    // upper limit. Helicopters and balloons start with no airspeed and drift with the wind.
    if (type != vehicle_helicopter && type != vehicle_balloon)
      s = std::min(reference_speed * std::sqrt(reference_density / std::max(air_density, least_density)),
                   std::sqrt(gravity_acceleration * (altitude + static_cast<float>(earth_radius))));
    set_motion(*this, frame->world_forward() * s + vec3{g_world.wind_x, 0, g_world.wind_z});
    // set_motion stored the speed with the wind in it; `speed` goes back to the airspeed. With 50
    // m/s forward and 10 m/s of tailwind, velocity is 60 and speed 50.
    speed = s;
    start_rotor();
    if (has_engine) engine_on = 1;
    if (has_gear) gear_down = 0;
  } else {
    set_motion(*this, {});
    float g = 0, w = 0;
    surfaces_at(fx, fz, &g, &w);
    ground_altitude = g;
    sea_altitude = w;
    // Height of the contact point relative to the frame's origin. Wheels at -1.5 over a surface at
    // 100 put the frame at 101.5.
    const float offset = type == vehicle_boat ? waterline_height - boat_cgy : main_gear_y;
    frame->set_position(frame->local_x(), std::max(g, w) - offset, frame->local_z());
    // Equal heights count as water.
    if (g > w) {
      on_ground = 1;
      parking_brake = 0;
    } else {
      in_water = 1;
    }
    stand_still(*this);
  }
  // The world position must follow the new local one before the main element and the altitude are
  // taken from it.
  frame->update_world();
  if (main_element) {
    main_element->local = frame->local;
    main_element->update_world(nullptr);
  }
  altitude = frame->world_y() + g_world.origin_offset.y;
  if (is_surface_vehicle())
    ap_altitude = surface_target_speed;
  else
    ap_altitude = airborne && !on_deck ? altitude : altitude + climb_after_placing;
  ap_heading = heading_angle;
  heading = heading_angle;
  g_world.deck_skip_index = -1;
}

// With a radius of 5 m the floor is 200 / 5 = 40 rad/s: a rotor_speed of 30 gives 40, one of 50
// stays.
void vehicle::start_rotor() {
  if (rotor_element) rotor_element->rotor_speed = std::max(rotor_speed, rotor_tip_speed / rotor_radius);
}

// The vehicle stands at angle pi + h from the camera and heads along h, so it starts out towards
// the camera. With h = 0 and a radius of 1000 m it is 900 m down the z axis, facing up it. If no
// trial finds deep water, the last place tried is used.
void vehicle::find_spawn_point() {
  if (!frame) return;
  const float cx = g_scene.world_x(), cz = g_scene.world_z();
  float h = 0, x = cx, z = cz;
  for (int32_t trial = 0; trial < spawn_trials; ++trial) {
    h = pi * (1.0f - 2.0f * static_cast<float>(random_next()) / static_cast<float>(random_max));
    x = cx + spawn_circle * traffic_radius * std::sin(pi + h);
    z = cz + spawn_circle * traffic_radius * std::cos(pi + h);
    if (deep_enough(*this, x, z)) break;
  }
  const float w = g_surface_services.sea_surface_height(x, z);
  frame->set_position(x, w, z);
  frame->set_rotation(h, 0, 0);
  frame->update_world();
  speed = traffic_speed;
  velocity = frame->world_forward() * traffic_speed;
  if (main_element) main_element->velocity = velocity;
  sync_body_from_frame();
  clear_recordings();
  // For surface vehicles ap_altitude holds the target speed.
  ap_altitude = traffic_speed;
  ap_heading = h;

  // A leg of no length would make the route endless: one waypoint.
  const float legs = traffic_leg > 0 ? std::ceil(2.0f * traffic_radius / traffic_leg) : 1.0f;
  // Enough legs to cross the traffic circle, at most 64: a radius of 5000 m and legs of 600 m give
  // 17. The clamp comes before the cast, which is undefined for a float outside the integer's
  // range.
  const int32_t n = std::isfinite(legs) ? static_cast<int32_t>(std::clamp(legs, 1.0f, 64.0f)) : 1;
  waypoint_count = n;
  float px = x, pz = z, heading_now = h;
  for (int32_t k = 0; k < n; ++k) {
    float trial_heading = heading_now;
    for (int32_t trial = 0; trial < spawn_trials; ++trial) {
      // Turns add up from trial to trial, each up to 1 radian either way, so repeated failures
      // search further round.
      trial_heading += 1.0f - 2.0f * static_cast<float>(random_next()) / static_cast<float>(random_max);
      const float tx = px + traffic_leg * std::sin(trial_heading), tz = pz + traffic_leg * std::cos(trial_heading);
      if (deep_enough(*this, tx, tz)) {
        px = tx;
        pz = tz;
        heading_now = trial_heading;
        break;
      }
    }
    // When every trial failed, px and pz are unchanged and this waypoint repeats the one before,
    // or the start for the first.
    float east = 0, north = 0;
    g_world.world_to_geo(&east, &north, px, pz);
    waypoint_east[static_cast<size_t>(k)] = east;
    waypoint_north[static_cast<size_t>(k)] = north;
  }
  waypoint_index = 1;
}

void vehicle::sync_body_from_frame() {
  if (!main_element || !frame) return;
  main_element->velocity = velocity;
  main_element->local = frame->local;
  main_element->update_world(nullptr);
}

// A negative value means the full fuel_time; 0 empties the tanks. Motors and rotor all get the
// same number of seconds.
void vehicle::set_fuel(float seconds) {
  const float f = seconds < 0 ? fuel_time : seconds;
  fuel_left = f;
  for (rigid_body* m : motors)
    if (m) m->fuel_left = f;
  if (rotor_element) rotor_element->fuel_left = f;
}

// Strips one leading folder prefix and puts its own in front: "replays/a" and "a" both become
// "replays\a.rep". `out` is only meaningful on true.
bool replay_path_in_folder(const char* path, char* out, size_t size) {
  if (!path) return false;
  std::string_view p(path);
  for (std::string_view prefix : {"replays\\", "replays/"})
    if (p.substr(0, prefix.size()) == prefix) {
      p.remove_prefix(prefix.size());
      break;
    }
  if (p.empty() || !is_safe_file_name(p)) return false;
  // Replays carry ".rep"; a name given without it gets it. A path that does
  // not fit is refused, never cut.
  constexpr std::string_view suffix = ".rep";
  // The comparison minds case: "a.REP" becomes "a.REP.rep".
  const bool has_suffix = p.size() >= suffix.size() && p.substr(p.size() - suffix.size()) == suffix;
  const int n = std::snprintf(out, size, "replays\\%.*s%s", static_cast<int>(p.size()), p.data(),
                              has_suffix ? "" : ".rep");
  // snprintf returns the length it needed, so a value of `size` or more means the text was cut.
  return n > 0 && static_cast<size_t>(n) < size;
}

bool check_replay(const uint8_t* data, size_t size, const char* name, replay_layout* out, const char** reason) {
  *reason = "damaged";
  if (size < replay_name_size) return false;
  // The terminator must lie inside the name field, or strcmp could read past it.
  const void* end = std::memchr(data, 0, replay_name_size);
  if (!end || std::strcmp(reinterpret_cast<const char*>(data), name) != 0) {
    *reason = "recorded with another vehicle";
    return false;
  }
  size_t at = replay_name_size;
  int32_t* counts[3] = {&out->record_count, &out->track_count, &out->trail_count};
  size_t* starts[3] = {&out->records_at, &out->track_at, &out->trail_at};
  const size_t entry_sizes[3] = {replay_record_size, replay_point_size, replay_point_size};
  for (int i = 0; i < 3; ++i) {
    // `at` stays at or below `size` throughout, so the unsigned subtraction cannot wrap.
    if (size - at < sizeof(int32_t)) return false;
    int32_t n = 0;
    read_at(data, at, &n);
    at += sizeof n;
    // Checked before the multiplication, and also what lets apply_replay fill the vehicle's lists
    // without checks of its own.
    if (n < 0 || n > vehicle_recording_capacity) {
      *reason = "too many records";
      return false;
    }
    const size_t bytes = static_cast<size_t>(n) * entry_sizes[i];
    if (size - at < bytes) return false;
    *counts[i] = n;
    *starts[i] = at;
    at += bytes;
  }
  // Bytes left over after the third list refuse the file too.
  return at == size;
}

// Relies on a layout that check_replay accepted and on one decoded record for each record_count.
void apply_replay(vehicle& v, const std::vector<vehicle_state_record>& records, const uint8_t* data,
                  const replay_layout& layout) {
  v.record_count = layout.record_count;
  for (int32_t i = 0; i < layout.record_count; ++i)
    v.state_records[static_cast<size_t>(i)] = records[static_cast<size_t>(i)];
  v.track_count = layout.track_count;
  for (int32_t i = 0; i < layout.track_count; ++i)
    read_at(data, layout.track_at + static_cast<size_t>(i) * replay_point_size, &v.track_points[static_cast<size_t>(i)]);
  v.trail_point_count = layout.trail_count;
  for (int32_t i = 0; i < layout.trail_count; ++i)
    read_at(data, layout.trail_at + static_cast<size_t>(i) * replay_point_size, &v.trail_points[static_cast<size_t>(i)]);
}

bool vehicle::load_replay(const char* path) {
  char file[vehicle_replay_file_size];
  if (!replay_path_in_folder(path, file, sizeof file)) {
    g_app.log_message("Replay %s is not a file of the replays folder", path ? path : "");
    return false;
  }
  std::vector<uint8_t> bytes;
  uint64_t size = 0;
  // The largest file the lists can hold; a larger one is refused unread.
  constexpr uint64_t largest = replay_name_size + 3 * sizeof(int32_t) +
                               static_cast<uint64_t>(vehicle_recording_capacity) *
                                   (replay_record_size + 2 * replay_point_size);
  if (!fs_file_size(file, size) || size > largest || !fs_read_whole_file(file, bytes)) {
    g_app.log_message("Failed to load %s", file);
    return false;
  }
  replay_layout layout;
  const char* reason = "";
  if (!check_replay(bytes.data(), bytes.size(), vehicle_name, &layout, &reason)) {
    g_app.log_message("Replay %s not loaded: %s", file, reason);
    return false;
  }
  // A record no vehicle could take refuses the whole file; the others come
  // into their ranges.
  std::vector<vehicle_state_record> records(static_cast<size_t>(layout.record_count));
  for (int32_t i = 0; i < layout.record_count; ++i) {
    vehicle_state_record& r = records[static_cast<size_t>(i)];
    r = decode_state_record(bytes.data() + layout.records_at + static_cast<size_t>(i) * replay_record_size);
    if (!hold_state_record(*this, r)) {
      g_app.log_message("Replay %s not loaded: record %d is damaged", file, static_cast<int>(i));
      return false;
    }
  }
  // The first change to the vehicle: each refusal above leaves its recordings and any running
  // replay as they were.
  clear_recordings();
  apply_replay(*this, records, bytes.data(), layout);
  replay_loop = replay_on = replay_playing = 1;
  replay_index = 0;
  // The clock starts at the first record's own time, which need not be 0.
  replay_time = record_count > 0 ? state_records[0].time : 0;
  std::memcpy(replay_file, file, sizeof file);
  return true;
}

// A vehicle driven by another player is not sent back out.
void vehicle::send_controls(int32_t index) {
  if (remote_driven || index < 0 || index >= vehicle_recording_capacity) return;
  g_vehicle_neighbours.send_state(vehicle_index, &state_records[static_cast<size_t>(index)],
                                  static_cast<int32_t>(sizeof(vehicle_state_record)));
}
