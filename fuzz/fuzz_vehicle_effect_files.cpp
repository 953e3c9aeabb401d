// The effect and crew files of a vehicle folder: the bytes are read as its
// "effects.cfg", "flames.cfg", "smokes.cfg" and "pilot0.cfg", the effects
// are made and driven for a step, and the crew figure is animated.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "fuzz/fuzz_support.h"
#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "scene_graph/sframe.h"
#include "vehicle/vehicle.h"

namespace {

const char* const files[] = {"effects.cfg", "flames.cfg", "smokes.cfg", "pilot0.cfg"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_quiet_logs();
  fuzz_enter_private_folder("korrin_fuzz_vehicle_effects");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_clear_app_log();
  for (const char* f : files) fuzz_write_file(std::string("vehicles/Skiff/") + f, data, size);
  auto v = std::make_unique<vehicle>();
  std::snprintf(v->vehicle_name, sizeof v->vehicle_name, "Skiff");
  v->scale_factor = 0.5f;
  v->type = size > 0 && (data[0] & 1) ? vehicle_airplane : vehicle_boat;
  create_frame(nullptr, &v->frame, "mass_frame");
  create_frame(v->frame, &v->model_frame, "body_frame");
  create_frame(v->model_frame, &v->effects_frame, "smoke_frame");
  create_hierarchy(v->model_frame, &v->model);
  v->read_flames();
  v->read_smokes();
  v->read_effects();
  v->create_water_effects();
  v->engine_on = 1;
  v->throttle = 1;
  v->update_effects();
  v->update_water_effects();

  auto c = std::make_unique<crew_member>();
  if (c->read_crew_animation("vehicles\\Skiff\\pilot0.cfg") && create_shierarchy(v->model_frame, &c->model) == S_OK) {
    c->sources = {&v->stick_x, &v->throttle, &v->main_sail_angle, &v->jib_sail_angle, &v->main_sail, &v->jib_sail};
    for (float x : {-1.0f, 0.3f, 1.0f}) {
      v->stick_x = v->main_sail_angle = v->jib_sail_angle = v->main_sail = v->jib_sail = x;
      c->animate();
    }
  }
  c.reset();
  return 0;
}
