// The moving-parts and lights files of a vehicle folder: the bytes are read
// as its "parts.cfg" in the boat form and in the car form, and as its
// "lights.cfg", whose lights are then switched on and off. A part model
// file and a wheel file lie in the folder, so that the records that name
// them also load them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "app/globals.h"
#include "fuzz/fuzz_support.h"
#include "platform/xfile/x_writer.h"
#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "vehicle/vehicle.h"

namespace {

void write_part(const char* path) {
  x_scene s;
  x_mesh m;
  m.name = "part";
  m.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  x_mesh_add_face(m, {0, 1, 2});
  x_material mat;
  mat.diffuse = {1, 1, 1, 1};
  m.materials.push_back(mat);
  x_add_mesh(s, m, x_none);
  x_write_scene_file(path, s, x_write_format::text);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_quiet_logs();
  fuzz_enter_private_folder("korrin_fuzz_parts_lights");
  g_app.device = fuzz_null_device(64, 64);
  for (const char* f : {"vehicles\\Skiff\\prop.x", "vehicles\\Skiff\\rudder.x", "vehicles\\Skiff\\wheel2.x",
                        "vehicles\\Skiff\\wheel5.x", "vehicles\\Skiff\\sailb.x"})
    write_part(f);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_clear_app_log();
  fuzz_write_file("vehicles/Skiff/parts.cfg", data, size);
  fuzz_write_file("vehicles/Skiff/lights.cfg", data, size);
  for (int form = 0; form < 2; ++form) {
    auto v = std::make_unique<vehicle>();
    std::snprintf(v->vehicle_name, sizeof v->vehicle_name, "Skiff");
    v->scale_factor = 0.5f;
    create_frame(nullptr, &v->frame, "mass_frame");
    create_frame(v->frame, &v->model_frame, "body_frame");
    create_hierarchy(v->model_frame, &v->model);
    if (form == 0) {
      v->type = vehicle_boat;
      v->read_parts();
    } else {
      v->type = vehicle_car;
      v->read_car_parts();
    }
    v->bind_part_slots();
    v->init_part_slots();
    v->read_lights();
    v->lights_on = 1;
    v->apply_light_states(true);
    v->light_on[light_switch_navigation] = 0;
    v->apply_light_states(false);
    v->animate_parts();
  }
  return 0;
}
