// Robot scripts: the bytes are the script beside a model on the water
// ("common\ferry_robo.txt"); the robot reads it and runs it for twenty
// seconds, once with the model on a tile frame away from the origin.
#include <cstddef>
#include <cstdint>

#include "app/globals.h"
#include "effects/robot.h"
#include "fuzz/fuzz_support.h"
#include "scene_graph/frame.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_quiet_logs();
  fuzz_enter_private_folder("korrin_fuzz_robot_script");
  g_world.water_level = 0;
  g_world.default_ground_height = -20;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_clear_app_log();
  fuzz_write_file("common/ferry_robo.txt", data, size);
  frame* anchor = nullptr;
  frame* model = nullptr;
  create_frame(nullptr, &anchor, "tile");
  anchor->set_position(500, 0, -300);
  create_frame(anchor, &model, "common\\ferry_robo.x");
  auto* bot = new robot;
  model->add_child(bot);
  bot->set_name(model->name);
  bot->owned = true;
  if (bot->load_script()) {
    g_world.frame_time = 0.1f;
    for (int step = 0; step < 200; ++step) {
      g_world.now_ms += 100;
      anchor->update();
    }
  }
  delete_frame(anchor);
  return 0;
}
