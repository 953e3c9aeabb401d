// The loading screen of start-up on a real window (Xvfb): every frame it
// shows carries the loading picture and its status text, the first one
// included.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/globals.h"
#include "platform/gfx/gfx.h"
#include "support_scene.h"

namespace {

constexpr int view_width = 640, view_height = 480;

struct frame_seen {
  std::string text;
  bool read = false;
  uint32_t corner = 0;        // the picture's top left, dark blue sky
  int white_in_corner = 0;    // pure white pixels of the corner block
  int dark_in_panel = 0;      // text-dark pixels inside the message panel
};
std::vector<frame_seen> frames;

// Reads back what the window shows right after the frame is presented.
void read_frame(const char* text) {
  frame_seen f;
  f.text = text;
  gfx_device* d = g_app.device;
  gfx_surface* copy = nullptr;
  if (d && !d->is_null() &&
      d->create_offscreen_plain_surface(view_width, view_height, FMT_A8R8G8B8, POOL_SYSTEMMEM, &copy) == S_OK) {
    gfx_locked_rect locked;
    if (d->get_front_buffer_data(g_app.main_window, copy) == S_OK &&
        copy->lock_rect(&locked, nullptr, LOCK_READONLY) == S_OK) {
      auto at = [&](int x, int y) {
        return *reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.bits) + y * locked.pitch +
                                                  x * 4) &
               0xFFFFFFu;
      };
      f.read = true;
      f.corner = at(20, 20);
      for (int y = 4; y < 60; ++y)
        for (int x = 4; x < 60; ++x)
          if (at(x, y) == 0xFFFFFFu) ++f.white_in_corner;
      // The panel's text box spans x -0.6 .. 0.6 and y 0 .. 0.4 overlay
      // units: pixels 128 .. 512 across, rows 144 .. 240 down; its edges
      // (the bevel) and the progress bar below stay outside.
      for (int y = 147; y < 226; ++y)
        for (int x = 132; x < 508; ++x) {
          const uint32_t p = at(x, y);
          if ((p >> 16 & 0xFF) < 70 && (p >> 8 & 0xFF) < 70 && (p & 0xFF) < 70) ++f.dark_in_panel;
        }
      copy->unlock_rect();
    }
  }
  if (copy) copy->release();
  frames.push_back(f);
}

struct start_up_display : ::testing::Test {
  void SetUp() override {
    set_headless(false);
    if (!win_init()) GTEST_SKIP() << "no display";
    reset_setting_owners();
    // A fresh overlay: the shut-down of an earlier start-up in this program
    // deleted its fonts, which only the overlay's construction makes.
    std::destroy_at(&g_overlay);
    std::construct_at(&g_overlay);
    gfx_reset_test_hooks();
    frames.clear();
    window_class cls;
    cls.proc = def_window_proc;
    std::strcpy(cls.class_name, "start_up_display");
    register_class(cls);
    g_app.main_window = create_window(0, "start_up_display", "Marivane", WS_POPUP | WS_VISIBLE, 0, 0, view_width,
                                      view_height, nullptr);
    ASSERT_NE(g_app.main_window, nullptr);
    set_loading_frame_observer(read_frame);
  }
  void TearDown() override {
    set_loading_frame_observer(nullptr);
    if (g_app.device) g_scene.shut_down();
    g_world.sun_light = nullptr;
    if (g_app.main_window) destroy_window(g_app.main_window);
    unregister_class("start_up_display");
    reset_setting_owners();
  }
  temp_work_folder folder;
};

TEST_F(start_up_display, every_loading_frame_shows_the_picture_and_the_status_text) {
  ASSERT_TRUE(g_scene.start_up());
  if (g_app.device->is_null()) GTEST_SKIP() << "no GL device";
  ASSERT_GE(frames.size(), 4u);
  EXPECT_EQ(frames.front().text, "Loading Sounds");
  for (const frame_seen& f : frames) {
    ASSERT_TRUE(f.read) << f.text;
    const uint32_t red = f.corner >> 16 & 0xFF, blue = f.corner & 0xFF;
    EXPECT_GT(blue, red) << f.text << ": corner " << std::hex << f.corner;
    EXPECT_EQ(f.white_in_corner, 0) << f.text;
    EXPECT_GT(f.dark_in_panel, 20) << f.text;
  }
}

}  // namespace
