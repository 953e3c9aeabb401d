// Vehicle definitions ("vehicle.cfg"): the bytes are the definition in a
// vehicle folder, read when the vehicle index is built at start-up and again
// in full when the vehicle is loaded (settings, scale and clamping).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "fuzz/fuzz_support.h"
#include "scene/scene_proxie.h"
#include "vehicle/vehicle.h"

namespace {
scene_proxie* world = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_quiet_logs();
  fuzz_enter_private_folder("korrin_fuzz_vehicle");
  world = new scene_proxie;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_clear_app_log();
  fuzz_write_file("vehicles/Skiff/vehicle.cfg", data, size);
  world->index_vehicles();
  auto v = std::make_unique<vehicle>();
  std::snprintf(v->vehicle_name, sizeof v->vehicle_name, "Skiff");
  v->load_vehicle_cfg();
  // What was read writes out again in the same format.
  write_vehicle_cfg(*v, "vehicles\\Skiff\\written.cfg");
  return 0;
}
