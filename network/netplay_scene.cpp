// The program's scene table of the netplay session: payloads filled from
// and put into the running scene. Positions travel as degrees east and
// north with absolute altitudes (world y plus the floating origin's
// height), so that programs with different origins agree.
#include "network/netplay_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/globals.h"
#include "network/netplay.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "vehicle/autopilot.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_state_codec.h"

namespace {


int32_t clock_ms(netplay_session&) { return g_world.now_ms; }
void status(netplay_session&, const char* text) { g_world.set_status_text(text); }
void console(netplay_session&, const char* text) { g_world.push_message(text); }
void log(netplay_session&, const char* text) { g_app.log_message("%s", text); }
void sound(netplay_session&, int32_t index) { g_world.play_sound(index, 0); }
void forecast_off(netplay_session&) { g_app.use_forecast = 0; }

// A vehicle's place: degrees east and north, absolute altitude m.
void geo_place(const vehicle& v, float* east, float* north, float* altitude) {
  const vec3 p = v.frame ? v.frame->world_position() : vec3{};
  g_world.world_to_geo(east, north, p.x, p.z);
  *altitude = p.y + g_world.origin_offset.y;
}

void fill_position(netplay_session&, position_payload& p) {
  g_world.world_to_geo(&p.east, &p.north, g_scene.world_x(), g_scene.world_z());
  p.altitude = g_scene.world_y() + g_world.origin_offset.y;
}

void fill_weather(netplay_session&, weather_payload& p) {
  const scene_proxie& w = g_world;
  const scene& s = g_scene;
  p.time_of_day = w.time_of_day;
  p.time_offset = w.time_offset;
  p.wind_direction = w.wind_direction;
  p.wind_speed = w.wind_speed;
  p.fog_air = w.fog_air;
  p.fog_sea = w.fog_sea;
  p.fog_above = w.fog_max;
  p.cloud_cover = s.sky.clouds.get_cover();
  p.fog_alt = w.fog_alt;
  p.cloud_base = w.cloud_base;
  p.buffet_cell_size = w.buffet_cell_size;
  p.buffet_scale_x = w.buffet_scale_x;
  p.buffet_scale_y = w.buffet_scale_y;
  p.use_buffet = g_app.use_buffet;
  p.rain = s.sky.rain.intensity();
  p.hail = s.sky.hail.intensity();
  p.snow = s.sky.snow.intensity();
  p.thunder = s.sky.thunder != 0 ? 1 : 0;
  p.k_swell = s.terrain.k_swell;
  p.wave_cell = s.terrain.wave_cell;
  p.k_bump = s.terrain.k_bump;
  p.use_waves = s.terrain.use_waves;
  p.sea_r = sea_channel_to_wire(w.sea_r);
  p.sea_g = sea_channel_to_wire(w.sea_g);
  p.sea_b = sea_channel_to_wire(w.sea_b);
  p.wave_height = s.terrain.wave_height;
  p.water_level = w.water_level;
  p.current_x = w.current_x;
  p.current_z = w.current_z;
}

void fill_waypoints(netplay_session&, waypoints_payload& p) {
  const scene_proxie& w = g_world;
  p.count = std::clamp(w.shared_waypoint_count, 0, netplay_waypoint_limit);
  for (int32_t i = 0; i < p.count; ++i) {
    const auto k = static_cast<size_t>(i);
    p.east[k] = w.shared_waypoints[k][0];
    p.north[k] = w.shared_waypoints[k][1];
    p.altitude[k] = w.shared_waypoints[k][2];
  }
}

void fill_vehicle_list(netplay_session&, vehicle_list_payload& p) {
  p.count = 0;
  const int32_t n = std::min(g_scene.present_vehicle_count(), netplay_vehicle_limit);
  for (int32_t i = 0; i < n; ++i) {
    const vehicle* v = g_scene.vehicles[static_cast<size_t>(i)];
    if (!v) continue;
    const auto k = static_cast<size_t>(p.count++);
    p.names[k] = {};
    std::memcpy(p.names[k].data(), v->vehicle_name, strnlen(v->vehicle_name, p.names[k].size() - 1));
    geo_place(*v, &p.east[k], &p.north[k], &p.altitude[k]);
  }
  // The list goes to a new player or with a new situation: the own
  // vehicle's state follows at its next update rather than up to a record
  // interval (a second) later, so that the others see it move at once.
  if (vehicle* own = g_scene.own_vehicle) own->last_record_time = g_world.now_ms;
}

bool fill_vehicle_added(netplay_session&, vehicle_added_payload& p) {
  const int32_t n = g_scene.present_vehicle_count();
  const vehicle* v = n > 0 ? g_scene.vehicles[static_cast<size_t>(n - 1)] : nullptr;
  if (!v) return false;
  std::memset(p.name, 0, sizeof p.name);
  std::memcpy(p.name, v->vehicle_name, strnlen(v->vehicle_name, sizeof p.name - 1));
  geo_place(*v, &p.east, &p.north, &p.altitude);
  return true;
}

void speak(netplay_session&, const char* text) {
  if (g_speech.speech_on) g_speech.speak(text);
}

void apply_position(netplay_session&, const position_payload& p) {
  g_world.move_to_geo_position(p.east, p.north, p.altitude);
}

void apply_weather(netplay_session&, const weather_payload& p) {
  scene_proxie& w = g_world;
  scene& s = g_scene;
  w.time_of_day = p.time_of_day;
  w.time_offset = p.time_offset;
  w.wrap_time_of_day();
  w.set_wind(p.wind_speed, p.wind_direction);
  w.fog_air = p.fog_air;
  w.fog_sea = p.fog_sea;
  w.fog_max = p.fog_above;
  s.sky.clouds.set_cover(p.cloud_cover);
  w.fog_alt = p.fog_alt;
  w.cloud_base = p.cloud_base;
  w.buffet_cell_size = p.buffet_cell_size;
  w.buffet_scale_x = p.buffet_scale_x;
  w.buffet_scale_y = p.buffet_scale_y;
  g_app.use_buffet = p.use_buffet != 0 ? 1 : 0;
  s.sky.rain.set_intensity(p.rain);
  s.sky.hail.set_intensity(p.hail);
  s.sky.snow.set_intensity(p.snow);
  s.sky.thunder = p.thunder != 0 ? 1 : 0;
  s.terrain.k_swell = p.k_swell;
  s.terrain.wave_cell = p.wave_cell;
  s.terrain.k_bump = p.k_bump;
  s.terrain.use_waves = p.use_waves != 0 ? 1 : 0;
  w.sea_r = sea_channel_from_wire(p.sea_r);
  w.sea_g = sea_channel_from_wire(p.sea_g);
  w.sea_b = sea_channel_from_wire(p.sea_b);
  s.terrain.wave_height = p.wave_height;
  w.water_level = p.water_level;
  w.current_x = p.current_x;
  w.current_z = p.current_z;
  // The sea worker may be stepping: the build goes into the set it does
  // not read.
  s.terrain.init_spectrum(false);
  s.terrain.update_patches();
  w.time_zone = w.camera_time_zone(w.time_zone);
}

vehicle* vehicle_at(int32_t index) {
  if (index < 0 || index >= g_scene.present_vehicle_count()) return nullptr;
  return g_scene.vehicles[static_cast<size_t>(index)];
}

// On a client, the key the host's own states drive with.
int32_t host_key(const netplay_session& session) {
  return !session.is_host && session.player_count > 0 ? owner_key(session.players[0]) : 0;
}

// On a client, the key of its own slot.
int32_t own_key(const netplay_session& session) {
  const int32_t s = session.own_slot;
  return !session.is_host && s > 0 && s < session.player_count && s < netplay_slot_count
             ? owner_key(session.players[static_cast<size_t>(s)])
             : 0;
}

// The list of a waypoint payload as a vehicle's route.
void give_route(vehicle& v, const waypoints_payload& p) {
  const int32_t n = std::clamp(p.count, 0, std::min(netplay_waypoint_limit, vehicle_waypoint_capacity));
  v.waypoint_count = n;
  for (size_t k = 0; k < v.waypoint_east.size(); ++k) {
    const bool listed = static_cast<int32_t>(k) < n;
    v.waypoint_east[k] = listed ? p.east[k] : 0.0f;
    v.waypoint_north[k] = listed ? p.north[k] : 0.0f;
    v.waypoint_altitude[k] = listed ? p.altitude[k] : 0.0f;
  }
}

// The host's user drives the vehicle, as its states tell.
bool driven_by_host_user(const vehicle& v, int32_t host) { return host != 0 && v.remote_driven == host && v.remote_player; }

void apply_waypoints(netplay_session& session, const waypoints_payload& p, int32_t owner) {
  scene_proxie& w = g_world;
  // A list under this program's own slot is one the host handed to its
  // user with a vehicle the user took from the host's stepping: the
  // vehicle's route. It goes on to the waypoint it was making for. A list
  // of a vehicle the user has left since goes nowhere.
  if (owner != 0 && owner == own_key(session)) {
    vehicle* own = vehicle_at(handed_vehicle(p));
    if (!own || own != g_scene.own_vehicle || !own->awaiting_route) return;
    give_route(*own, p);
    if (own->taken_waypoint > 0 && own->waypoint_count > 0)
      own->waypoint_index = std::min(own->taken_waypoint, own->waypoint_count);
    own->awaiting_route = 0;
    own->taken_waypoint = 0;
    w.copy_own_waypoints();
    return;
  }
  w.shared_waypoint_count = std::clamp(p.count, 0, netplay_waypoint_limit);
  for (int32_t i = 0; i < w.shared_waypoint_count; ++i) {
    const auto k = static_cast<size_t>(i);
    w.shared_waypoints[k] = {p.east[k], p.north[k], p.altitude[k]};
  }
  // A player's list goes to the vehicle the player drives. The host steps
  // here every vehicle of its scene no player drives: its list is its
  // user's, kept for the vehicle its states name as its user's.
  const int32_t host = host_key(session);
  if (owner != 0 && owner == host) {
    session.host_waypoints = p;
    const int32_t n = g_scene.present_vehicle_count();
    for (int32_t i = 0; i < n; ++i)
      if (vehicle* v = vehicle_at(i); v && driven_by_host_user(*v, host)) give_route(*v, p);
    w.rebuild_waypoint_markers(false, 0);
    return;
  }
  w.rebuild_waypoint_markers(false, owner);
}

void apply_vehicle_list(netplay_session& session, const vehicle_list_payload&) { session.sync_vehicle_list(); }
bool apply_vehicle_added(netplay_session& session, const vehicle_added_payload&) {
  return session.load_remote_vehicle();
}

bool remove_vehicle(netplay_session&, int32_t index) {
  if (!vehicle_at(index)) return false;
  g_scene.remove_vehicle(index);
  return true;
}

// The player's slot on the host; 0 for none.
int32_t slot_of_key(const netplay_session& session, int32_t key) {
  for (int32_t i = 1; i < session.player_count && i < netplay_slot_count; ++i)
    if (owner_key(session.players[static_cast<size_t>(i)]) == key) return i;
  return 0;
}

// On the host: a vehicle it stepped for no one, or one a silent player
// left, now goes to the player whose state it took. That player's program
// has the vehicle's records but not its route: it goes to that player
// alone, under the player's own slot, naming the vehicle.
void hand_route(netplay_session& session, const vehicle& v, int32_t index, int32_t owner) {
  const int32_t slot = slot_of_key(session, owner);
  if (slot <= 0 || v.waypoint_count <= 0) return;
  waypoints_payload& p = session.waypoints;
  p.count = std::min(v.waypoint_count, netplay_waypoint_limit);
  for (int32_t i = 0; i < p.count; ++i) {
    const auto k = static_cast<size_t>(i);
    p.east[k] = v.waypoint_east[k];
    p.north[k] = v.waypoint_north[k];
    p.altitude[k] = v.waypoint_altitude[k];
  }
  name_handed_vehicle(p, index);
  session.send_message(make_header(netplay_waypoints, slot), static_cast<uint32_t>(slot));
}

// The autopilot as the vehicle's driver has it; the speed held to the
// vehicle's range. An older peer sends zeros in these bytes: no flags with
// no speed say nothing, and the autopilot stays as the vehicle has it. The
// record's wreck has it off, whatever the flags say, before the record's
// crash reaches the vehicle here.
void take_autopilot(vehicle& v, const vehicle_state_payload& p) {
  if (p.drive == 0 && p.autopilot_speed == 0.0f) return;
  v.switch_autopilot((p.drive & state_drive_autopilot) != 0 && p.record.crashed == 0);
  v.ap_flags = static_cast<int32_t>((p.drive >> state_drive_modes_shift) & state_drive_modes);
  set_autopilot_speed(v, held_value(vehicle_value::speed, v, p.autopilot_speed));
}

// The user's vehicle goes to another player: the camera stays where it is,
// and the user is told who drives it.
void give_up_to(vehicle& v, const char* driver) {
  if (g_scene.own_vehicle == &v)
    g_scene.attach_camera(false);
  else
    v.set_user_vehicle(false);
  tell_vehicle_driver(v.vehicle_name, driver);
}

bool push_vehicle_state(netplay_session& session, int32_t index, const vehicle_state_record& record, int32_t owner,
                        const char* sender) {
  vehicle* v = vehicle_at(index);
  if (!v) return false;
  const vehicle_state_payload& carried = session.vehicle_state;
  // Every sender a host hears is a player. A client hears every state
  // through the host, its own and those it passed on: another player's,
  // and the host's for the vehicle its user drives, are a player's; the
  // rest the host steps for no one.
  const int32_t host = host_key(session);
  const bool player = host == 0 || owner != host || (carried.drive & state_drive_user) != 0;
  // Another player's state for a vehicle the host stepped here means the
  // host has handed it to that player.
  const int32_t before = v->remote_driven;
  const bool was_host_user = driven_by_host_user(*v, host);
  if (host != 0 && owner != host && before == host) v->remote_driven = 0;
  if (!v->takes_remote_state(record, owner)) {
    v->remote_driven = before;
    return false;
  }
  // The host passes on only the states its own scene took, and refuses a
  // player's for its user's vehicle: a player's state for the vehicle this
  // program's user drives means the host chose that player when both took
  // it. The host's choice stands here too, once the state is one the
  // vehicle takes: a refused one would leave it driven by nobody.
  if (host != 0 && player && v->is_user_vehicle) give_up_to(*v, sender);
  // A vehicle a player drives carries the player's name; one the host
  // steps for no one, its own.
  if (!v->push_remote_state(record, owner, player ? sender : v->vehicle_name)) {
    v->remote_driven = before;
    return false;
  }
  v->remote_player = player ? 1 : 0;
  take_autopilot(*v, carried);
  if (host != 0 && owner == host && player && !was_host_user) give_route(*v, session.host_waypoints);
  if (host == 0 && session.is_host && before != owner) hand_route(session, *v, index, owner);
  return true;
}

void scenery_name(netplay_session&, char* out, int32_t size) {
  if (size > 0) std::snprintf(out, static_cast<size_t>(size), "%s", g_world.scenery_name);
}

void release_vehicles(netplay_session&, int32_t owner) {
  const int32_t n = g_scene.present_vehicle_count();
  for (int32_t i = 0; i < n; ++i)
    if (vehicle* v = g_scene.vehicles[static_cast<size_t>(i)]; v && v->remote_driven == owner) {
      v->remote_driven = 0;
      v->remote_player = 0;
    }
}

void fill_vehicle_drive(netplay_session&, vehicle_state_payload& p) {
  const vehicle* v = vehicle_at(p.index);
  if (!v) return;
  p.drive = (v->is_user_vehicle ? state_drive_user : 0u) | (v->auto_pilot_on ? state_drive_autopilot : 0u) |
            (static_cast<uint32_t>(v->ap_flags) & state_drive_modes) << state_drive_modes_shift;
  p.autopilot_speed = autopilot_speed(*v);
}

constexpr netplay_scene real_table{
    clock_ms,           status,          console,        log,
    sound,              forecast_off,    fill_position,  fill_weather,
    fill_waypoints,     fill_vehicle_list, fill_vehicle_added, speak,
    apply_position,     apply_weather,   apply_waypoints, apply_vehicle_list,
    apply_vehicle_added, remove_vehicle, push_vehicle_state, release_vehicles,
    scenery_name,       fill_vehicle_drive,
};

}  // namespace

const netplay_scene& real_netplay_scene() { return real_table; }
