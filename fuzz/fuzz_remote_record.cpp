// State records as peers send them in netplay message 17: each 133 bytes
// of input are a sender key byte and a 132-byte record, pushed into a
// remote vehicle as the session would, with an interpolation step after
// each; a record must never leave the vehicle's pose non-finite. Then the
// sender falls silent for five seconds and the vehicle's own autopilot
// steps along its route: the waypoint the records left must be one of it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/globals.h"
#include "fuzz/fuzz_support.h"
#include "scene_graph/frame.h"
#include "vehicle/autopilot.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_presentation.h"
#include "vehicle/vehicle_state_codec.h"

namespace {
vehicle* remote = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_quiet_logs();
  remote = new vehicle;
  std::strcpy(remote->vehicle_name, "Skiff");
  create_frame(nullptr, &remote->frame, "mass_frame");
  remote->station_count = 2;
  // A route of three legs near the origin.
  remote->waypoint_count = 3;
  for (size_t i = 0; i < 3; ++i) {
    remote->waypoint_east[i] = 0.001f * static_cast<float>(i);
    remote->waypoint_north[i] = 0.001f;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_clear_app_log();
  remote->frame->set_position(0, 0, 0);
  remote->frame->update_world();
  remote->velocity = {};
  remote->remote_driven = remote->remote_count = remote->remote_slot = 0;
  remote->type = size > 0 && (data[0] & 1) ? vehicle_boat : vehicle_airplane;
  remote->waypoint_index = 1;
  g_world.now_ms = 1000;
  g_world.real_frame_time = 0.02f;
  constexpr size_t chunk = 1 + vehicle_state_record_bytes;
  for (size_t at = 0; at + chunk <= size; at += chunk) {
    const vehicle_state_record r = decode_state_record(data + at + 1);
    remote->push_remote_state(r, data[at] % 3, "peer");
    interpolate_remote(*remote);
    g_world.now_ms += 20;
    const vec3 p = remote->frame->world_position();
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) std::abort();
    if (remote->remote_slot < 0 || remote->remote_slot > 4 || remote->remote_count > 5) std::abort();
  }
  g_world.now_ms += 5001;
  interpolate_remote(*remote);
  autopilot_step(*remote);
  if (remote->remote_driven != 0 || remote->waypoint_index < 0 || remote->waypoint_index > remote->waypoint_count)
    std::abort();
  return 0;
}
