// A vehicle's elements file ("elements.cfg", or a component's ".cfg" in the
// same form): the bytes are read as the vehicle's own file into an empty
// tree, then again as a component's file into the tree they built, and the
// tree is written back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "fuzz/fuzz_support.h"
#include "scene_graph/frame.h"
#include "vehicle/elements_file.h"
#include "vehicle/vehicle.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_quiet_logs();
  fuzz_enter_private_folder("korrin_fuzz_elements");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_clear_app_log();
  g_flame_settings = flame_settings{};
  fuzz_write_file("vehicles/Skiff/elements.cfg", data, size);
  auto v = std::make_unique<vehicle>();
  std::snprintf(v->vehicle_name, sizeof v->vehicle_name, "Skiff");
  // Flames hang under the smoke frame.
  create_frame(nullptr, &v->frame, "mass_frame");
  create_frame(v->frame, &v->model_frame, "body_frame");
  create_frame(v->model_frame, &v->effects_frame, "smoke_frame");
  v->read_elements();
  v->read_elements("vehicles\\Skiff\\elements.cfg");
  v->write_elements();
  return 0;
}
