// The GPS page over the started harbour, read back from the frame: the blue
// title bar and the white screen where the layout puts them, and on the
// NORTH UP map the yellow track the free camera left sailing north, below
// the centre cross.
#include <gtest/gtest.h>

#include <vector>

#include "app/globals.h"
#include "navigation/gps_receiver.h"
#include "support_world_frame.h"

namespace {

struct gps_display : world_window_test {
  gps_display() : world_window_test("gps_display", true) {}

  // The frame's pixel under a point of the GPS window (window units).
  static uint32_t pixel_at(const std::vector<uint32_t>& pixels, const gui_window& page, float x, float y) {
    return window_pixel(pixels, page, x, y);
  }
  static bool yellow(uint32_t p) { return ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) < 80; }
  static bool near(uint32_t p, uint32_t want) {
    for (int shift : {0, 8, 16}) {
      const int a = static_cast<int>((p >> shift) & 0xFF), b = static_cast<int>((want >> shift) & 0xFF);
      if (a - b > 8 || b - a > 8) return false;
    }
    return true;
  }
  static std::vector<uint32_t> frame() {
    g_scene.render_scene();
    return back_buffer_pixels();
  }
};

TEST_F(gps_display, the_page_shows_its_title_and_screen_and_the_map_the_track_sailed) {
  if (!start_world("situations\\Harbour Departure.txt")) GTEST_SKIP() << "no GL device";
  // The free camera is the receiver's source.
  g_scene.attach_camera(false);
  vehicle* own = g_scene.own_vehicle;
  g_scene.own_vehicle = nullptr;
  g_gps = gps_receiver{};
  ASSERT_TRUE(g_gui.toggle_page(gps_window_proc));
  gui_window* page = g_gui.find_page(gps_window_proc);
  ASSERT_NE(page, nullptr);
  std::vector<uint32_t> pixels = frame();
  const gps_receiver& g = g_gps;
  EXPECT_TRUE(near(pixel_at(pixels, *page, g.screen_left + 0.02f, g.screen_top + 0.04f), 0x0064D7u))
      << std::hex << pixel_at(pixels, *page, g.screen_left + 0.02f, g.screen_top + 0.04f);
  EXPECT_EQ(pixel_at(pixels, *page, g.screen_left + 0.02f, g.screen_bottom + 0.02f), 0xFFFFFFu);

  // 20 s north at 50 m/s, a recorder run every 100 ms of a pinned clock.
  const vec3 start = g_scene.world_position();
  const float heading = 0;
  for (int i = 1; i <= 200; ++i) {
    g_scene.set_position(start.x, start.y, start.z + 5.0f * static_cast<float>(i));
    g_scene.set_rotation(heading, 0, 0);
    g_world.now_ms = 100000 + 100 * i;
    gps_tick();
  }
  EXPECT_GT(g.track_index, 20);
  g_gps.page = gps_page_north_up;
  pixels = frame();
  // Rows of the frame below and above the centre cross (0.06 units clear
  // of it) with a yellow pixel within 4 pixels of its column.
  int below = 0, above = 0;
  const float cx = g.screen_centre_x, cy = g.screen_centre_y;
  const float pixel_across = 1.0f / 320.0f, pixel_up = 1.0f / 240.0f;
  for (float d = 0.06f; d < 0.3f; d += pixel_up) {
    bool yellow_below = false, yellow_above = false;
    for (int k = -4; k <= 4; ++k) {
      const float dx = static_cast<float>(k) * pixel_across;
      yellow_below = yellow_below || yellow(pixel_at(pixels, *page, cx + dx, cy - d));
      yellow_above = yellow_above || yellow(pixel_at(pixels, *page, cx + dx, cy + d));
    }
    below += yellow_below ? 1 : 0;
    above += yellow_above ? 1 : 0;
  }
  // 1000 m north is about 34 pixels at the default zoom on this screen.
  EXPECT_GT(below, 12) << "the track trails below the receiver";
  EXPECT_LT(above, 3);
  g_gui.toggle_page(gps_window_proc);
  g_scene.own_vehicle = own;
  g_gps = gps_receiver{};
}

}  // namespace
