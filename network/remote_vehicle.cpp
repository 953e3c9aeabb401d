// A vehicle another player brings into the session, added to the scene.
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
  if (v) {
    v->from_session = 1;
    place_at_geo_position(*v, r.east, r.north, r.altitude);
  }
  return true;
}
