// Vehicle scripts: the bytes are a script of "scripts"; an aircraft and a
// boat each compile it, start at one of its first commands and fly or sail
// it for thirty seconds beside each other.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "app/globals.h"
#include "fuzz/fuzz_support.h"
#include "scene_graph/frame.h"
#include "situations/vehicle_script.h"
#include "vehicle/vehicle.h"

namespace {

void quiet(const char*) {}

// The caller owns the vehicle. Its altitude is set to the same 10 as the frame's height, and the
// world transform is updated after the move so that the two agree from the first step.
std::unique_ptr<vehicle> make(int32_t type, int32_t index, float x) {
  auto v = std::make_unique<vehicle>();
  std::snprintf(v->vehicle_name, sizeof v->vehicle_name, "Craft %d", index);
  v->type = type;
  v->vehicle_index = index;
  create_frame(nullptr, &v->frame, "mass_frame");
  create_frame(v->frame, &v->model_frame, "body_frame");
  create_frame(v->model_frame, &v->effects_frame, "smoke_frame");
  v->make_main_element();
  v->frame->set_position(x, 10, 0);
  v->frame->update_world();
  v->altitude = 10;
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_quiet_logs();
  fuzz_enter_private_folder("korrin_fuzz_vehicle_script");
  g_script_voice = {quiet, quiet};
  g_world.water_level = 0;
  g_world.sim_rate = 1;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_clear_app_log();
  fuzz_write_file("scripts/fuzz.txt", data, size);
  create_frame(nullptr, &g_scene.effects, "effects");
  g_world.frame_time = g_world.real_frame_time = 0.1f;
  g_world.now_ms = 100000;
  auto plane = make(vehicle_airplane, 0, 0);
  auto boat = make(vehicle_boat, 1, 300);
  // The scene only borrows these pointers; the two unique_ptrs keep ownership.
  g_scene.vehicles[0] = plane.get();
  g_scene.vehicles[1] = boat.get();
  g_scene.vehicle_count = 2;
  // The first byte serves both as script text and as the choice of start, 0 to 3: a byte of 7
  // gives 3. Empty input starts at 0.
  const int32_t start = size > 0 ? data[0] % 4 : 0;
  for (vehicle* v : {plane.get(), boat.get()}) {
    v->script.load("fuzz.txt");
    if (v->script.runs()) v->script.seek(*v, start);
  }
  // 300 steps of 0.1 s make the thirty seconds. The clock moves 100 ms only after both vehicles
  // have stepped, so they see the same time, and a script that stops running is passed over while
  // the other goes on.
  for (int step = 0; step < 300; ++step) {
    for (vehicle* v : {plane.get(), boat.get()})
      if (v->script.runs()) v->script.step(*v);
    g_world.now_ms += 100;
  }
  // The scene lets go of the vehicles before they are destroyed, so that no global pointer to them
  // outlives this input.
  g_scene.vehicle_count = 0;
  g_scene.vehicles.fill(nullptr);
  plane.reset();
  boat.reset();
  delete_frame(g_scene.effects);
  g_world.last_effect = nullptr;
  return 0;
}
