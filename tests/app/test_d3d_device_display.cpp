// The application object's device on a real window (Xvfb): the adapter
// report of a GL device, the frame the window shows, and a resize that the
// device follows.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/globals.h"
#include "platform/gfx/gfx.h"
#include "wait_for.h"

namespace {

struct device_display : ::testing::Test {
  void SetUp() override {
    set_headless(false);
    if (!win_init()) GTEST_SKIP() << "no display";
    gfx_reset_test_hooks();
    g_app.reset();
    window_class cls;
    cls.proc = def_window_proc;
    std::strcpy(cls.class_name, "device_display");
    register_class(cls);
    g_app.main_window = create_window(0, "device_display", "Marivane", WS_OVERLAPPEDWINDOW, 0, 0, 328, 267, nullptr);
    ASSERT_NE(g_app.main_window, nullptr);
    show_window(g_app.main_window, SW_SHOW);
  }
  void TearDown() override {
    // What the frames built on this device (the sample boat and its
    // textures) goes with it, not into the next test's device.
    if (g_app.device) g_scene.shut_down();
    g_app.release_device();
    if (g_app.main_window) destroy_window(g_app.main_window);
    g_app.reset();
    unregister_class("device_display");
  }

  // The colour the window shows at (x, y) of its client area.
  static uint32_t shown_at(int x, int y) {
    win_rect client;
    get_client_rect(g_app.main_window, &client);
    gfx_surface* copy = nullptr;
    uint32_t colour = 0;
    if (g_app.device->create_offscreen_plain_surface(static_cast<uint32_t>(client.right),
                                                     static_cast<uint32_t>(client.bottom), FMT_A8R8G8B8,
                                                     POOL_SYSTEMMEM, &copy) != S_OK)
      return 0;
    gfx_locked_rect locked;
    if (g_app.device->get_front_buffer_data(g_app.main_window, copy) == S_OK &&
        copy->lock_rect(&locked, nullptr, LOCK_READONLY) == S_OK) {
      std::memcpy(&colour, static_cast<uint8_t*>(locked.bits) + y * locked.pitch + 4 * x, 4);
      copy->unlock_rect();
    }
    copy->release();
    return colour;
  }
};

TEST_F(device_display, a_gl_device_reports_its_adapter_and_shows_the_clear_colour) {
  ASSERT_TRUE(g_app.create_device());
  ASSERT_NE(g_app.device, nullptr);
  EXPECT_FALSE(g_app.device->is_null());
  const std::string log = g_app.log_text;
  EXPECT_NE(log.find("\nAdapter is "), std::string::npos);
  EXPECT_NE(log.find("\nAdapter Can do Shaders\n"), std::string::npos);
  EXPECT_GE(g_app.max_texture_size, 2048);
  EXPECT_LE(g_app.max_volume_size, 1024);

  // The frame clears to the world's sky colour (255 x each channel, cut).
  g_world.sky_color = {0.25f, 0.5f, 0.75f};
  g_world.info_mode = 0;  // no status read-out over the top left corner
  g_scene.render_scene();
  EXPECT_EQ(shown_at(10, 10) & 0xFFFFFF, 0x3F7FBFu);
  EXPECT_EQ(shown_at(300, 220) & 0xFFFFFF, 0x3F7FBFu);
}

// Under Xvfb the renderer is Mesa's llvmpipe: the device is made without
// multisampling and the report says so.
TEST_F(device_display, a_device_on_a_software_rasteriser_is_made_without_multisampling) {
  const std::string renderer = gfx_adapter_renderer();
  if (!gfx_is_software_renderer(renderer)) GTEST_SKIP() << "a hardware renderer: " << renderer;
  const char* variable = std::getenv("KORRIN_SOFTWARE_MSAA");
  if (variable && std::strcmp(variable, "1") == 0) GTEST_SKIP() << "KORRIN_SOFTWARE_MSAA=1 is set";
  g_app.use_anti_aliasing = 1;
  ASSERT_TRUE(g_app.create_device());
  ASSERT_FALSE(g_app.device->is_null());
  EXPECT_EQ(g_app.use_anti_aliasing, 0);
  EXPECT_EQ(g_app.device->params_.multisample_type, MULTISAMPLE_NONE);
  gfx_surface* back = nullptr;
  ASSERT_EQ(g_app.device->get_back_buffer(0, 0, 0, &back), S_OK);
  gfx_surface_desc desc;
  back->get_desc(&desc);
  back->release();
  EXPECT_EQ(desc.multisample_type, MULTISAMPLE_NONE);
  EXPECT_NE(std::string(g_app.log_text).find("\nAdapter Cant do FullSceneAntiAliasing\n"), std::string::npos);
}

TEST_F(device_display, the_device_follows_a_resized_window) {
  ASSERT_TRUE(g_app.create_device());
  move_window(g_app.main_window, 0, 0, 488, 387, true);
  ASSERT_TRUE(g_scene.reset_device());
  win_rect client;
  get_client_rect(g_app.main_window, &client);
  gfx_surface* back = nullptr;
  ASSERT_EQ(g_app.device->get_back_buffer(0, 0, 0, &back), S_OK);
  gfx_surface_desc desc;
  back->get_desc(&desc);
  back->release();
  EXPECT_EQ(desc.width, static_cast<uint32_t>(client.right));
  EXPECT_EQ(desc.height, static_cast<uint32_t>(client.bottom));

  g_world.sky_color = {0.75f, 0.25f, 1.0f};
  // The display server takes the new window size in its own time; the main
  // loop draws frame after frame meanwhile, and the window shows the frame
  // over the whole of its new client area once the server has taken it.
  const auto corners = [&client] {
    return std::array<uint32_t, 2>{shown_at(5, 5) & 0xFFFFFFu,
                                   shown_at(client.right - 5, client.bottom - 5) & 0xFFFFFFu};
  };
  const auto shows_the_clear_colour = [&corners] {
    return corners() == std::array<uint32_t, 2>{0xBF3FFFu, 0xBF3FFFu};
  };
  EXPECT_TRUE(wait_for(shows_the_clear_colour, [] { g_scene.render_scene(); }))
      << std::hex << "top left " << corners()[0] << ", bottom right " << corners()[1];
}

TEST_F(device_display, the_device_can_go_after_its_window) {
  // Closing the program destroys the window first; the device and its
  // textures are released afterwards by the shut-down and at exit.
  ASSERT_TRUE(g_app.create_device());
  gfx_texture* texture = nullptr;
  ASSERT_TRUE(g_app.create_filled_texture(&texture, 4, 4, true, 0xFFFFFFFFu));
  destroy_window(g_app.main_window);
  g_app.main_window = nullptr;
  g_app.release_device();
  EXPECT_EQ(texture->release(), 0u);
}

}  // namespace
