// State records as peers send them in netplay message 17: each 133 bytes
// of input are a sender key byte and a 132-byte record, pushed into a
// remote vehicle as the session would, with an interpolation step after
// each; a record must never leave the vehicle's pose non-finite. Then the
// sender falls silent for five seconds: the vehicle's own autopilot steps
// along its route (the waypoint the records left must be one of it), and
// its dynamics step on from where the records left it for two simulated
// seconds, over a flat sea, without a body that needs a refresh. The first
// input byte's low bit chooses a boat or an airplane, each built by its
// type's builder.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/globals.h"
#include "fuzz/fuzz_support.h"
#include "scene/scene_services.h"
#include "scene_graph/frame.h"
#include "vehicle/autopilot.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_models.h"
#include "vehicle/vehicle_presentation.h"
#include "vehicle/vehicle_state.h"
#include "vehicle/vehicle_state_codec.h"

namespace {

vehicle* boat = nullptr;
vehicle* airplane = nullptr;

// A calm sea at 0 over a floor 100 m down, no wind, nothing else.
float sea_floor(float, float) { return -100.0f; }
vec3 level(float, float) { return {0, 1, 0}; }
float sea(float, float) { return 0.0f; }
bool no_detail(float, float, float*, float, vec3*) { return false; }
bool no_deck(float, float, float*, bool) { return false; }
vec3 still_deck(float, float) { return {}; }
bool no_hull(vec3, vec3, surface_hit*) { return false; }
vec3 no_wind(float, float, float) { return {}; }
float no_flow(float, float, float) { return 0.0f; }
constexpr surface_services flat_sea{sea_floor, level, sea, no_detail, no_deck, still_deck, no_hull, no_hull, no_wind,
                                    no_flow};

// Simulated frames after the silence, 20 ms each.
constexpr int dynamics_frames = 100;

vehicle* built(int32_t type, const char* name) {
  auto* v = new vehicle;
  std::strcpy(v->vehicle_name, name);
  v->type = type;
  apply_type_presets(*v);
  create_frame(nullptr, &v->frame, "mass_frame");
  create_frame(v->frame, &v->model_frame, "body_frame");
  create_frame(v->model_frame, &v->view_frame, "view_frame");
  create_frame(v->model_frame, &v->effects_frame, "smoke_frame");
  v->model_frame->box_min = {-1.5f, -0.5f, -4.0f};
  v->model_frame->box_max = {1.5f, 1.5f, 4.0f};
  v->build_by_type();
  v->station_count = 2;
  // A route of three legs near the origin.
  v->waypoint_count = 3;
  for (size_t i = 0; i < 3; ++i) {
    v->waypoint_east[i] = 0.001f * static_cast<float>(i);
    v->waypoint_north[i] = 0.001f;
  }
  return v;
}

bool refreshed() { return std::strstr(g_world.status_text, "Refresh in body calculation") != nullptr; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_quiet_logs();
  g_surface_services = flat_sea;
  boat = built(vehicle_boat, "Skiff");
  airplane = built(vehicle_airplane, "Kite");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_clear_app_log();
  vehicle* remote = size > 0 && (data[0] & 1) ? boat : airplane;
  scene_proxie& w = g_world;
  w.now_ms = 1000;
  w.frame_time = w.real_frame_time = 0.02f;
  w.sub_steps = 2;
  w.sub_step = 0.01f;
  w.origin_offset = {};
  w.water_level = 0;
  w.status_text[0] = '\0';
  // Each input from the same start: at rest on the sea, whole, its
  // controls in their places.
  remote->remote_driven = remote->remote_count = remote->remote_slot = 0;
  remote->reset_motion();
  remote->frame->local = mat4_identity();
  remote->frame->update_world();
  remote->velocity = {};
  remote->sync_body_from_frame();
  remote->stick_x = remote->stick_y = remote->rudder = 0;
  remote->bow_thruster = remote->stern_thruster = remote->azipod_left = remote->azipod_right = 0;
  remote->throttle = remote->throttle_left = remote->throttle_right = 0;
  remote->load_factor_raw = remote->load_factor = remote->wing_load_factor = 1;
  remote->waypoint_index = 1;
  constexpr size_t chunk = 1 + vehicle_state_record_bytes;
  for (size_t at = 0; at + chunk <= size; at += chunk) {
    const vehicle_state_record r = decode_state_record(data + at + 1);
    remote->push_remote_state(r, data[at] % 3, "peer");
    interpolate_remote(*remote);
    w.now_ms += 20;
    const vec3 p = remote->frame->world_position();
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) std::abort();
    if (remote->remote_slot < 0 || remote->remote_slot > 4 || remote->remote_count > 5) std::abort();
  }
  w.now_ms += 5001;
  interpolate_remote(*remote);
  autopilot_step(*remote);
  if (remote->remote_driven != 0 || remote->waypoint_index < 0 || remote->waypoint_index > remote->waypoint_count)
    std::abort();
  for (int k = 0; k < dynamics_frames; ++k) {
    update_state(*remote);
    run_built_in_model(*remote);
    w.now_ms += 20;
    if (refreshed()) std::abort();
  }
  return 0;
}
