// The vehicle list a peer sends: the scene loads the listed vehicles at the
// listed places unless it already holds the same list. A client keeps the
// vehicle its user drives: it goes last, behind the host's vehicles, with
// the camera on it as before, set down where it floats or stands nearest
// the place the host's position put it (the host's camera), clear of every
// vehicle it holds. That place is a proposal: the host, which alone holds
// every vehicle of the session, places it clear of them all and sends it
// there (see remote_vehicle.cpp).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "platform/win/wsprintf.h"
#include "scene/vehicle_place_search.h"
#include "vehicle/vehicle.h"

void report_missing_vehicle(const char* name);
void place_at_geo_position(vehicle& v, float east, float north, float altitude);

namespace {

// A received name as a folder name: terminated within its 40 characters and
// a single folder (add_vehicle builds a path from it). Empty when unusable.
void folder_name(const std::array<char, 40>& received, char (&out)[40]) {
  out[0] = 0;
  const size_t n = strnlen(received.data(), received.size());
  if (n == 0 || n >= received.size()) return;
  for (size_t i = 0; i < n; ++i) {
    const char c = received[i];
    if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 32) return;
  }
  if (std::strcmp(received.data(), ".") == 0 || std::strcmp(received.data(), "..") == 0) return;
  std::memcpy(out, received.data(), n + 1);
}

// The own vehicle as the list finds it: its folder, its pose and how the
// camera looks at it (the scene's camera modes: 0 inside, 1 chasing, 2
// looking at it from where it stands).
struct kept_vehicle {
  char name[vehicle_name_size] = {};
  mat4 pose;
  int32_t camera_mode = 1;
};

// Higher than this above the surface, m, an aircraft flies and needs no
// ground to stand on.
constexpr float flying_height = 10.0f;

}  // namespace

// A vehicle set down near where it stands, clear of the others: where it
// floats or stands, on the surface; an aircraft in the air keeps its height
// above the surface. Where there was less room than the full clearance, or
// no place that fits, the log says so; true then.
bool set_down_clear(vehicle& own) {
  scene& s = g_scene;
  scene_proxie& w = g_world;
  std::array<float, scene_max_vehicles> east{}, north{}, size{};
  int32_t n = 0;
  for (int32_t i = 0; i < s.present_vehicle_count() && n < scene_max_vehicles; ++i) {
    const vehicle* other = s.vehicles[static_cast<size_t>(i)];
    if (!other || other == &own || !other->frame) continue;
    const vec3 p = other->frame->world_position();
    w.world_to_geo(&east[static_cast<size_t>(n)], &north[static_cast<size_t>(n)], p.x, p.z);
    size[static_cast<size_t>(n)] = other->model_size;
    ++n;
  }
  const vec3 at = own.frame->world_position();
  float from_east = 0, from_north = 0;
  w.world_to_geo(&from_east, &from_north, at.x, at.z);
  const bool flying =
      !own.is_surface_vehicle() && at.y + w.origin_offset.y - w.surface_altitude(at.x, at.z) > flying_height;
  float to_east = from_east, to_north = from_north;
  const place_room room =
      clear_vehicle_point({east.data(), north.data(), n, size.data()}, from_east, from_north, own.type, own.model_size,
                          flying ? nullptr : loaded_ground_over_water, &to_east, &to_north);
  if (room == place_room::shrunk)
    g_app.log_message("No room 250 m clear of the session's vehicles: %s was set down closer, clear of their hulls",
                      own.vehicle_name);
  else if (room == place_room::unfit)
    g_app.log_message("No place near the host's camera where %s floats or stands: it was set down where it is safest",
                      own.vehicle_name);
  float x = 0, z = 0;
  w.geo_to_world(to_east, to_north, &x, &z);
  own.frame->set_position(x, w.landing_altitude(own, x, z) - w.origin_offset.y, z);
  own.frame->update_world();
  own.sync_body_from_frame();
  return room != place_room::full;
}

namespace {

// The user hears where its vehicle could not be set down with room.
void tell_when_crowded(bool crowded, const vehicle& own) {
  if (!crowded) return;
  char text[status_text_size];
  std::snprintf(text, sizeof text, "Little room near the host's camera: %.39s was set down where it is safest",
                own.vehicle_name);
  g_world.set_status_text(text);
}

}  // namespace

namespace {

bool keep_own_vehicle(const scene& s, kept_vehicle* kept) {
  const vehicle* own = s.own_vehicle;
  if (!own || !own->frame || !own->vehicle_name[0]) return false;
  std::memcpy(kept->name, own->vehicle_name, strnlen(own->vehicle_name, sizeof kept->name - 1));
  kept->pose = own->frame->local;
  kept->camera_mode = s.parent ? 0 : s.look_at_target ? 2 : 1;
  return true;
}

// The own vehicle's place in the scene's array; -1 for none.
int32_t own_index(const scene& s) {
  for (int32_t i = 0; i < s.present_vehicle_count(); ++i)
    if (s.vehicles[static_cast<size_t>(i)] == s.own_vehicle) return i;
  return -1;
}

}  // namespace

void netplay_session::sync_vehicle_list() {
  scene& s = g_scene;
  // At most the list's arrays and the scene's vehicle slots.
  const vehicle_list_payload& r = vehicle_list;
  const int32_t limit = std::min<int32_t>(static_cast<int32_t>(r.names.size()), scene_max_vehicles);
  const int32_t count = std::clamp(r.count, 0, limit);
  char names[24][40];
  for (int32_t i = 0; i < count; ++i) folder_name(r.names[static_cast<size_t>(i)], names[i]);

  kept_vehicle kept;
  bool keep = !is_host && count < scene_max_vehicles && keep_own_vehicle(s, &kept);
  // The first list of a join, from the host whose list the scene's vehicles
  // of the session came from. Only then may the user's vehicle be one the
  // host still holds for this player; a later list (the host loaded a
  // situation) or another host's holds other vehicles, whatever their
  // names and places.
  // The host is known by the address joined and the port its table gives
  // its own slot.
  const int32_t host_port = players[0].port;
  const bool rejoining = !is_host && !list_taken_ && host_port != 0 && list_host_address_ == join_address_ &&
                         list_host_port_ == host_port;
  if (!is_host) {
    list_taken_ = true;
    list_host_address_ = join_address_;
    list_host_port_ = host_port;
  }
  // Joining again, the vehicle of the session the user drove, which the
  // host's list still holds at its place (the host kept it), is taken back
  // there, where the host has it, rather than brought as a copy of itself.
  int32_t retake = -1;
  if (keep && rejoining && s.own_vehicle->from_session) {
    const int32_t i = own_index(s);
    if (i >= 0 && i < count && std::strncmp(kept.name, names[i], sizeof names[i]) == 0) {
      retake = i;
      keep = false;
    }
  }
  bool same = count + (keep ? 1 : 0) == s.present_vehicle_count();
  for (int32_t i = 0; same && i < count; ++i) {
    const vehicle* v = s.vehicles[static_cast<size_t>(i)];
    same = v && std::strncmp(v->vehicle_name, names[i], sizeof names[i]) == 0;
  }
  if (same && keep) same = s.vehicles[static_cast<size_t>(count)] == s.own_vehicle;
  if (same && retake >= 0) {
    if (vehicle* own = s.own_vehicle; own && place_listed(*own, retake)) own->from_session = 1;
    return;
  }
  if (same && !keep) return;
  // The host's list never holds this program's own vehicle: the host hears
  // of it again, also when the rest is the same (the host reloaded its
  // situation).
  if (same) {
    tell_when_crowded(set_down_clear(*s.own_vehicle), *s.own_vehicle);
    propose_own_vehicle();
    return;
  }

  s.remove_all_vehicles();
  char text[128];
  for (int32_t i = 0; i < count; ++i) {
    win_sprintf(text, sizeof text, "Loading Vehicle [%s]", names[i]);
    g_world.push_message(text);
    if (!names[i][0] || !s.add_vehicle(names[i])) {
      report_missing_vehicle(names[i]);
      continue;
    }
    vehicle* v = s.vehicles[static_cast<size_t>(s.present_vehicle_count() - 1)];
    if (!v) continue;
    v->from_session = 1;
    place_listed(*v, i);
  }
  if (retake >= 0 && retake < s.present_vehicle_count()) {
    const vehicle* v = s.vehicles[static_cast<size_t>(retake)];
    if (v && std::strncmp(v->vehicle_name, kept.name, sizeof kept.name) == 0) s.select_vehicle(retake, kept.camera_mode);
  }
  if (!keep) return;
  if (!s.add_vehicle(kept.name)) {
    report_missing_vehicle(kept.name);
    return;
  }
  const int32_t index = s.present_vehicle_count() - 1;
  vehicle* own = s.vehicles[static_cast<size_t>(index)];
  if (own && own->frame) {
    own->frame->local = kept.pose;
    own->frame->update_world();
    tell_when_crowded(set_down_clear(*own), *own);
  }
  s.select_vehicle(index, kept.camera_mode);
  propose_own_vehicle();
}

// The own vehicle, last of the scene, goes to the host as an arrival at the
// place it was set down; its states wait for the host's place.
void netplay_session::propose_own_vehicle() {
  vehicle* own = g_scene.own_vehicle;
  if (!own) return;
  own->from_session = 1;
  send_scene_message(netplay_vehicle_added, every_player_slot);
  if (is_host || !connected) return;
  placement_pending_ = true;
  placement_deadline_ = scene_link.clock_ms(*this) + netplay_placement_wait_ms;
}

bool netplay_session::place_listed(vehicle& v, int32_t index) const {
  const vehicle_list_payload& r = vehicle_list;
  if (index < 0 || index >= static_cast<int32_t>(r.east.size())) return false;
  const auto k = static_cast<size_t>(index);
  if (!std::isfinite(r.east[k]) || !std::isfinite(r.north[k]) || !std::isfinite(r.altitude[k])) return false;
  place_at_geo_position(v, r.east[k], r.north[k], r.altitude[k]);
  return true;
}
