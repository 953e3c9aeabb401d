// A situation saved in the running world and loaded back as the program
// loads a saved situation, on a real window under Xvfb: the harbour's
// departure saved with the camera in the launch's cabin and the view turned
// aside comes back without a failed call of the graphics device in the log
// (the new object arrays' first draw used to redraw their impostor inside
// the frame).
#include <gtest/gtest.h>

#include "app/globals.h"
#include "platform/win/win.h"
#include "support_world_frame.h"

namespace {

struct situation_reload_display : world_window_test {
  situation_reload_display() : world_window_test("situation_reload_display", true) {}
};

TEST_F(situation_reload_display, a_save_made_in_the_launchs_cabin_loads_without_a_failed_device_call) {
  if (!start_world("situations\\Harbour Departure.txt")) GTEST_SKIP() << "no GL device";
  ASSERT_NE(g_scene.own_vehicle, nullptr);
  // F1, the key that puts the camera aboard, as the main window passes it on.
  g_scene.handle_window_message(nullptr, WM_KEYDOWN, VK_F1, 0);
  run_world_frames(3);
  ASSERT_NE(g_scene.parent, nullptr) << "the camera is in the cabin";
  // The view turned aside with the keypad's pan key, as it is saved.
  for (int i = 0; i < 8; ++i) g_scene.handle_window_message(nullptr, WM_KEYDOWN, VK_NUMPAD0 + 4, 0);
  run_world_frames(3);
  // Saved in the test's own folder: the situations folder is the shared
  // data tree's.
  ASSERT_TRUE(g_scene.save_situation("cabin.txt", "In the cabin", true));
  g_app.log_text[0] = 0;
  ASSERT_TRUE(g_scene.load_situation("cabin.txt"));
  run_world_frames(6);
  EXPECT_NE(g_scene.parent, nullptr) << "back in the cabin";
  EXPECT_EQ(log_count("D3DERR"), 0) << g_app.log_text;
}

}  // namespace
