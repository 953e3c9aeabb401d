// A blinker definition (".def"): the bytes are read as a definition file by
// the blinker's load (phases, sectors, model rows, the light and a model
// under the data tree), by the model-name reader the designer uses and by
// the colour reader of the object lists; the blinker is then stepped and
// drawn on a null device and deleted.
#include <cstddef>
#include <cstdint>

#include "app/globals.h"
#include "fuzz/fuzz_support.h"
#include "terrain/array.h"
#include "terrain/blinker.h"

namespace {
mat4 eye_world = mat4_identity();
mat4 heading = mat4_identity();
float fov = 1.0f;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_quiet_logs();
  fuzz_enter_private_folder("korrin_fuzz_blinker");
  g_app.device = fuzz_null_device(64, 64);
  eye_world.m[3][0] = 30.0f, eye_world.m[3][1] = 5.0f, eye_world.m[3][2] = -40.0f;
  g_world.view_globals.world = &eye_world;
  g_world.view_globals.rotation_y = &heading;
  g_world.view_globals.fov = &fov;
  g_world.night = 1;
  // A model a definition may name.
  static const char quad[] =
      "xof 0303txt 0032\nMesh buoy_float {\n4;\n-1;0;-1;,\n1;0;-1;,\n1;2;1;,\n-1;2;1;;\n1;\n4;0,1,2,3;;\n}\n";
  fuzz_write_file("common/buoy_float.x", reinterpret_cast<const uint8_t*>(quad), sizeof quad - 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_clear_app_log();
  fuzz_write_file("common/light.def", data, size);
  const char* path = "common\\light.def";
  blinker* b = nullptr;
  if (create_blinker(nullptr, &b) != S_OK) return 0;
  b->load(path, 1, 1, 1);
  g_world.frame_time = 0.7f;
  for (int i = 0; i < 3; ++i) {
    b->update();
    b->render();
  }
  frame* f = b;
  delete_array(&f);
  char model[260];
  blinker::read_model_name(path, model, sizeof model);
  uint32_t colour = 0;
  blinker::definition_color(path, &colour);
  blinker::clear_definition_cache();
  return 0;
}
