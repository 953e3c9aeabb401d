// Animal settings: the bytes are the "animal.cfg" of a skinned kind (walk,
// pause and loiter sets) and of a kind without a model; one of each is
// loaded near the camera and lives for three seconds, by day or by night.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/globals.h"
#include "effects/animal.h"
#include "fuzz/fuzz_support.h"
#include "platform/math/math.h"
#include "platform/xfile/x_writer.h"
#include "scene_graph/frame.h"

namespace {

mat4 eye = mat4_identity();
frame* root = nullptr;

// A small body with one animation set of each name the animals look for.
void write_skinned_kind(const char* kind) {
  x_scene s;
  s.ticks_per_second = 4800;
  s.has_ticks_per_second = true;
  const uint32_t body = x_add_frame(s, "body", x_none, mat4_identity());
  x_mesh m;
  m.name = "seal";
  m.positions = {{-0.2f, 0, -1}, {0, 0.3f, 0}, {0.2f, 0, -1}, {0, 0, 1}};
  x_mesh_add_face(m, {0, 1, 2});
  x_mesh_add_face(m, {1, 3, 2});
  x_material plain;
  plain.diffuse = {0.5f, 0.5f, 0.5f, 1};
  m.materials = {plain};
  m.face_materials = {0, 0};
  x_add_mesh(s, std::move(m), body);
  uint32_t k = 0;
  for (const char* name : {"walk", "pause", "loiter"}) {
    x_animation a;
    a.name = "move";
    a.target = "body";
    a.position_keys = {{0, {0, 0, 0}}, {4800 * (k + 1), {0, 0.1f, 0}}};
    s.animation_sets.push_back({name, {a}});
    ++k;
  }
  const std::vector<uint8_t> bytes = x_write_scene(s, x_write_format::text);
  fuzz_write_file(std::string("animals/") + kind + "/animal_s.x", bytes.data(), bytes.size());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_quiet_logs();
  fuzz_enter_private_folder("korrin_fuzz_animal_cfg");
  g_app.device = fuzz_null_device(64, 64);
  g_world.view_globals.world = &eye;
  write_skinned_kind("Seal");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_clear_app_log();
  for (const char* kind : {"Seal", "Gull"}) fuzz_write_file(std::string("animals/") + kind + "/animal.cfg", data, size);
  g_world.night = size > 0 && (data[0] & 1);
  g_world.now_ms = 1000;
  create_frame(nullptr, &root, "animals");
  for (const char* kind : {"Seal", "Gull"}) {
    animal* a = nullptr;
    if (new_animal(root, &a) != S_OK || !a) continue;
    a->load(kind);
    for (int step = 0; step < 30; ++step) {
      g_world.frame_time = 0.1f;
      g_world.now_ms += 100;
      a->update_active();
      a->update();
    }
  }
  delete_frame(root);
  return 0;
}
