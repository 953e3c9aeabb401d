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
  if (!v || !v->frame) return true;
  float x = 0, z = 0;
  g_world.geo_to_world(r.east, r.north, &x, &z);
  v->frame->set_position(x, r.altitude - g_world.origin_offset.y, z);
  v->frame->update_world();
  if (v->main_element) {
    v->main_element->local = v->frame->world;
    v->main_element->update_world(nullptr);
  }
  return true;
}
