// The small files beside a vehicle's definition: the bytes are read as its
// "components.cfg", "cables.cfg", "box.cfg", "views.cfg" and "trails.cfg" in
// turn, each written back as the editing pages save it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "fuzz/fuzz_support.h"
#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "vehicle/vehicle.h"

namespace {

const char* const files[] = {"components.cfg", "cables.cfg", "box.cfg", "views.cfg", "trails.cfg"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_quiet_logs();
  fuzz_enter_private_folder("korrin_fuzz_companion");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_clear_app_log();
  for (const char* f : files) fuzz_write_file(std::string("vehicles/Skiff/") + f, data, size);
  auto v = std::make_unique<vehicle>();
  std::snprintf(v->vehicle_name, sizeof v->vehicle_name, "Skiff");
  v->scale_factor = 0.5f;
  create_frame(nullptr, &v->frame, "mass_frame");
  create_frame(v->frame, &v->model_frame, "body_frame");
  create_frame(v->model_frame, &v->view_frame, "view_frame");
  create_frame(v->model_frame, &v->effects_frame, "smoke_frame");
  v->read_components();
  if (!v->model) create_hierarchy(v->model_frame, &v->model);
  v->read_box();
  v->read_views();
  v->read_trails();
  v->read_cables();
  v->write_components();
  v->write_box();
  v->write_views();
  v->write_trails();
  v->write_cables();
  return 0;
}
