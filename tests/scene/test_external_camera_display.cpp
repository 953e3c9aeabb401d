// The External Camera page over the started harbour: the texture it shows
// holds the world seen from the own vehicle's chase camera (sea, sky, land
// and boats), not the clear colour of a view never drawn.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "app/globals.h"
#include "gui/main_pages.h"
#include "support_world_frame.h"

namespace {

struct external_camera_display : world_window_test {
  external_camera_display() : world_window_test("external_camera_display", true) {}
};

// The texels of an X8R8G8B8 render target, alpha cleared.
std::vector<uint32_t> target_pixels(gfx_texture* target) {
  std::vector<uint32_t> pixels = target_texels(target);
  for (uint32_t& p : pixels) p &= 0xFFFFFFu;
  return pixels;
}

TEST_F(external_camera_display, the_view_shows_the_world_around_the_own_vehicle) {
  if (!start_world("situations\\Harbour Departure.txt")) GTEST_SKIP() << "no GL device";
  ASSERT_NE(g_scene.own_vehicle, nullptr);
  ASSERT_TRUE(g_gui.toggle_page(external_camera_page));
  for (int i = 0; i < 3; ++i) {
    g_scene.update();
    g_scene.render_scene();
  }
  ASSERT_NE(g_world.camera_texture, nullptr) << "the open page asks for its view";
  const std::vector<uint32_t> pixels = target_pixels(g_world.camera_texture);
  ASSERT_FALSE(pixels.empty());
  const uint32_t clear = g_app.clear_colour & 0xFFFFFFu;
  size_t cleared = 0;
  std::set<uint32_t> colours;
  for (uint32_t p : pixels) {
    if (p == clear) ++cleared;
    colours.insert(p);
  }
  EXPECT_LT(cleared, pixels.size() / 20) << "the view is drawn over, not left at the clear colour";
  EXPECT_GT(colours.size(), 200u) << "a world of many shades, not a flat fill";
  g_gui.toggle_page(external_camera_page);
}

}  // namespace
