// A vehicle another player brings into the session, added to the scene.
// The host, which alone holds every vehicle of the session, places each one
// that arrives, one at a time, clear of every vehicle it holds: two players
// joining at once each proposed one place, the same, from the host's
// camera, and the host put both boats there. The place the sender gives is
// a proposal, from an older program or a hostile one too.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/globals.h"
#include "scene/scene.h"
#include "dynamics/rigid_body.h"
#include "network/netplay.h"
#include "platform/fs/fs.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"

// A vehicle the session names that this program cannot load, told in the
// log and the console (names are at most 39 characters); the list sync
// uses it too.
void report_missing_vehicle(const char* name) {
  char text[console_line_size];
  std::snprintf(text, sizeof text, "Vehicle [%.39s] was not found in your vehicles", name);
  g_app.log_message("%s", text);
  g_world.push_message(text);
}

// A vehicle the session names stands where the payload says: its pose, the
// root of its frames, is moved (the body frame carrying the model and the
// viewpoint keeps its place within it), and its main element with it.
void place_at_geo_position(vehicle& v, float east, float north, float altitude) {
  if (!v.frame) return;
  float x = 0, z = 0;
  g_world.geo_to_world(east, north, &x, &z);
  v.frame->set_position(x, altitude - g_world.origin_offset.y, z);
  v.frame->update_world();
  v.sync_body_from_frame();
}

bool set_down_clear(vehicle& v);

namespace {

constexpr float metres_per_degree = 111120.0f;

// Metres between two places given in degrees.
float metres_apart(float east_a, float north_a, float east_b, float north_b) {
  const float across = metres_per_degree * std::cos(0.5f * (north_a + north_b) * 0.017453292f);
  return std::hypot((east_a - east_b) * across, (north_a - north_b) * metres_per_degree);
}

// On the host: the vehicle lands nearest the proposed place (near the
// host's camera when the proposal lies far from it) where it floats or
// stands clear of every other vehicle, on the surface; an aircraft in the
// air as high above the surface as proposed, below the near world's
// ceiling.
void place_arrival(vehicle& v, float east, float north, float altitude) {
  scene_proxie& w = g_world;
  float camera_east = 0, camera_north = 0;
  w.world_to_geo(&camera_east, &camera_north, g_scene.world_x(), g_scene.world_z());
  if (!(metres_apart(east, north, camera_east, camera_north) <= netplay_arrival_reach_m)) {
    east = camera_east;
    north = camera_north;
  }
  float x = 0, z = 0;
  w.geo_to_world(east, north, &x, &z);
  altitude = std::min(altitude, w.surface_altitude(x, z) + w.globe_altitude);
  place_at_geo_position(v, east, north, altitude);
  set_down_clear(v);
}

// On a client whose own vehicle waits for the host's place: the vehicle
// just added goes before it. The host placed this one first, and holds the
// own vehicle behind it.
void keep_own_vehicle_last() {
  scene& s = g_scene;
  const int32_t n = s.present_vehicle_count();
  for (int32_t i = 0; i + 1 < n; ++i)
    if (s.vehicles[static_cast<size_t>(i)] == s.own_vehicle) {
      s.move_vehicle_last(i);
      return;
    }
}

}  // namespace

bool netplay_session::load_remote_vehicle() {
  const vehicle_added_payload& r = vehicle_added;
  const void* end = std::memchr(r.name, 0, sizeof r.name);
  char name[sizeof r.name] = {};
  // A name without its end within the record is cut for the report only.
  std::memcpy(name, r.name, end ? std::strlen(r.name) : sizeof name - 1);
  char text[console_line_size];
  std::snprintf(text, sizeof text, "Loading Vehicle [%s]", name);
  g_world.push_message(text);
  if (!end || !is_safe_file_name(name) || !std::isfinite(r.east) || !std::isfinite(r.north) ||
      !std::isfinite(r.altitude) || !g_scene.add_vehicle(name)) {
    report_missing_vehicle(name);
    return false;
  }
  vehicle* v = g_scene.vehicles[static_cast<size_t>(g_scene.present_vehicle_count() - 1)];
  if (!v) return true;
  v->from_session = 1;
  if (!is_host) {
    place_at_geo_position(*v, r.east, r.north, r.altitude);
    if (placement_pending_) keep_own_vehicle_last();
    return true;
  }
  place_arrival(*v, r.east, r.north, r.altitude);
  // The others, and the player whose vehicle it is, take it where it
  // landed.
  if (v->frame) {
    const vec3 at = v->frame->world_position();
    g_world.world_to_geo(&vehicle_added.east, &vehicle_added.north, at.x, at.z);
    vehicle_added.altitude = at.y + g_world.origin_offset.y;
  }
  return true;
}

bool netplay_session::place_players_vehicle(int32_t slot, float east, float north, float altitude) {
  if (slot <= 0 || slot >= player_count || slot >= netplay_slot_count) return false;
  const int32_t key = owner_key(players[static_cast<size_t>(slot)]);
  // The vehicle the player drives: of those its states drove, the one it
  // was heard from last.
  vehicle* driven = nullptr;
  for (int32_t i = 0; i < g_scene.present_vehicle_count(); ++i) {
    vehicle* v = g_scene.vehicles[static_cast<size_t>(i)];
    if (v && v->frame && v->remote_driven == key && v->remote_player &&
        (!driven || v->remote_received_at - driven->remote_received_at > 0))
      driven = v;
  }
  if (!driven) return false;
  place_arrival(*driven, east, north, altitude);
  const vec3 at = driven->frame->world_position();
  float placed_east = 0, placed_north = 0;
  g_world.world_to_geo(&placed_east, &placed_north, at.x, at.z);
  send_placement(slot, placed_east, placed_north, at.y + g_world.origin_offset.y);
  return true;
}

void netplay_session::set_own_vehicle_down_clear() {
  if (vehicle* own = g_scene.own_vehicle; own && own->frame) set_down_clear(*own);
}
