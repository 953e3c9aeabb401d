// The vehicle list a peer sends: the scene loads the listed vehicles at the
// listed places unless it already holds the same list.
#include <cmath>
#include <cstring>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "platform/win/wsprintf.h"
#include <algorithm>
#include "vehicle/vehicle.h"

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

}  // namespace

void netplay_session::sync_vehicle_list() {
  scene& s = g_scene;
  // At most the list's arrays and the scene's vehicle slots.
  const vehicle_list_payload& r = vehicle_list;
  const int32_t limit = std::min<int32_t>(static_cast<int32_t>(r.names.size()), scene_max_vehicles);
  const int32_t count = std::clamp(r.count, 0, limit);
  char names[24][40];
  for (int32_t i = 0; i < count; ++i) folder_name(r.names[static_cast<size_t>(i)], names[i]);

  bool same = count == s.present_vehicle_count();
  for (int32_t i = 0; same && i < count; ++i) {
    const vehicle* v = s.vehicles[static_cast<size_t>(i)];
    same = v && std::strncmp(v->vehicle_name, names[i], sizeof names[i]) == 0;
  }
  if (same) return;

  s.remove_all_vehicles();
  char text[128];
  for (int32_t i = 0; i < count; ++i) {
    const auto k = static_cast<size_t>(i);
    win_sprintf(text, sizeof text, "Loading Vehicle [%s]", names[i]);
    g_world.push_message(text);
    if (!names[i][0] || !s.add_vehicle(names[i])) {
      win_sprintf(text, sizeof text, "Vehicle [%s] was not found in your vehicles", names[i]);
      g_app.log_message("%s", text);
      g_world.push_message(text);
      continue;
    }
    if (!std::isfinite(r.east[k]) || !std::isfinite(r.north[k]) ||
        !std::isfinite(r.altitude[k]))
      continue;
    vehicle* v = s.vehicles[static_cast<size_t>(s.present_vehicle_count() - 1)];
    if (!v || !v->model_frame) continue;
    float x = 0, z = 0;
    g_world.geo_to_world(r.east[k], r.north[k], &x, &z);
    v->model_frame->set_position(x, r.altitude[k] - g_world.origin_offset.y, z);
    if (v->main_element) {
      v->main_element->local = v->model_frame->local;
      v->main_element->update_world(nullptr);
    }
  }
}
