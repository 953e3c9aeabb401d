#include <gtest/gtest.h>

#include <vector>

#include "platform/win/win.h"
#include "support_gfx.h"

namespace {

// The start-up splash may close while the device exists: the device must
// still draw into its own window afterwards.
TEST(desktop_picture, closing_it_leaves_the_device_drawing) {
  set_headless(false);
  gfx_test_context ctx;
  if (!gfx_open_test_device(64, 48, &ctx)) GTEST_SKIP() << "no display";
  std::vector<uint32_t> picture(32 * 16, 0xFF204080u);
  EXPECT_TRUE(show_desktop_picture(picture.data(), 32, 16, 32 * 4));
  hide_desktop_picture();
  ASSERT_EQ(ctx.device->clear(0, nullptr, CLEAR_TARGET, 0xFF00FF00u, 1.0f, 0), S_OK);
  std::vector<uint32_t> pixels = gfx_read_target(ctx.device);
  ASSERT_FALSE(pixels.empty());
  EXPECT_LE(gfx_color_distance(pixels[0], 0xFF00FF00u), 1);
  gfx_close_test_device(&ctx);
}

}  // namespace
