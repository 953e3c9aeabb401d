// Weapon files: the bytes are a weapon's "weapon.cfg" and a vehicle's
// "stores.cfg". The weapon is built under a carrier, aimed, fired and
// stepped for a second; the vehicle loads the stations its list names.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "app/globals.h"
#include "effects/weapon.h"
#include "fuzz/fuzz_support.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"

namespace {
frame* carrier = nullptr;
frame* target = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_quiet_logs();
  fuzz_enter_private_folder("korrin_fuzz_weapon_files");
  create_frame(nullptr, &carrier, "carrier");
  create_frame(nullptr, &target, "target");
  target->set_position(100, 20, 800);
  target->update_world();
  g_world.water_level = 0;
  g_world.default_ground_height = -100;
  g_world.shooter_index = -1;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_clear_app_log();
  // What the shots leave (splashes, blasts, smoke) goes with each input.
  create_frame(nullptr, &g_scene.effects, "effects");
  create_frame(nullptr, &g_scene.managed, "managed");
  fuzz_write_file("weapons/gun/weapon.cfg", data, size);
  fuzz_write_file("vehicles/Skiff/stores.cfg", data, size);
  g_world.now_ms = 1000;
  g_world.frame_time = g_world.real_frame_time = 0.05f;
  g_app.limited_ammo = size > 0 && (data[0] & 1);
  {
    auto w = std::make_unique<weapon>();
    std::snprintf(w->name, sizeof w->name, "gun");
    if (w->load(carrier)) {
      carrier->update_world();
      w->target = target;
      w->aim_at_target();
      w->target_in_arc(target);
      for (int step = 0; step < 20; ++step) {
        w->slew_turret();
        w->fire();
        w->update();
        g_world.now_ms += 50;
      }
      w->target = nullptr;
      w->reset(false);
    }
  }

  auto v = std::make_unique<vehicle>();
  std::snprintf(v->vehicle_name, sizeof v->vehicle_name, "Skiff");
  create_frame(nullptr, &v->frame, "mass_frame");
  create_frame(v->frame, &v->model_frame, "body_frame");
  create_frame(v->model_frame, &v->effects_frame, "smoke_frame");
  v->scale_factor = size > 1 && (data[1] & 1) ? 0.5f : 0;
  v->load_stores();
  v->release_weapon_stations();
  v.reset();
  delete_frame(g_scene.managed);
  delete_frame(g_scene.effects);
  g_world.last_effect = nullptr;
  return 0;
}
