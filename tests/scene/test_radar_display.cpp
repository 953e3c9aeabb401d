// The marine radar's pictures over the started harbour: the echo picture
// drawn from above shows the island where the ground rises above the water,
// and the turning sweep paints it into the display picture, north up or
// turned with the own ship.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/globals.h"
#include "navigation/naval_radar.h"
#include "platform/gfx/gfx_device.h"
#include "support_world_frame.h"

namespace {

constexpr float half_pi = 1.5707964f;
constexpr int samples = 32;

struct radar_display : world_window_test {
  radar_display() : world_window_test("radar_display", true) {}
};

// The texels of an A8R8G8B8 render target with its width.
std::vector<uint32_t> texels(gfx_texture* target, uint32_t* width) {
  *width = target->level_width(0);
  return target_texels(target);
}

gfx_texture* echo_picture() { return g_world.pass_textures[picture_radar_echo_1]; }
gfx_texture* display_picture() { return g_world.pass_textures[picture_radar_display_1]; }

// Green of the display picture in two halves: upper and lower, or left and
// right.
void green_halves(bool vertical, double* first, double* second) {
  uint32_t w = 0;
  const std::vector<uint32_t> p = texels(display_picture(), &w);
  *first = *second = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const double g = (p[i] >> 8) & 0xFF;
    const size_t x = i % w, y = i / w;
    (vertical ? y < w / 2 : x < w / 2) ? *first += g : *second += g;
  }
}

void sweep_turn(naval_radar& r) {
  r.clear_picture = true;
  for (int i = 0; i < 30; ++i) paint_radar_sweep(r, 0, 0);
}

TEST_F(radar_display, the_island_shows_where_the_ground_rises_and_the_sweep_paints_it_north_up_and_head_up) {
  if (!start_world("situations\\Harbour Departure.txt")) GTEST_SKIP() << "no GL device";
  ASSERT_TRUE(g_gui.toggle_page(radar_window_proc));
  naval_radar& r = g_radars[1];
  g_scene.update();
  g_scene.render_scene();
  update_radar_picture(r);
  ASSERT_NE(echo_picture(), nullptr) << "the page asks for the picture passes";
  const float half_width = 2 * 1852.0f;
  render_radar_echoes(r, r.own_x, r.own_z, half_width);
  uint32_t w = 0;
  const std::vector<uint32_t> echo = texels(echo_picture(), &w);
  ASSERT_EQ(echo.size(), static_cast<size_t>(w) * w);
  int agree = 0, land = 0;
  for (int j = 0; j < samples; ++j)
    for (int i = 0; i < samples; ++i) {
      const float u = (static_cast<float>(i) + 0.5f) / samples, v = (static_cast<float>(j) + 0.5f) / samples;
      const float x = r.own_x + (2 * u - 1) * half_width, z = r.own_z + (1 - 2 * v) * half_width;
      float ground = 0;
      g_world.ground_altitude(x, z, &ground);
      const bool dry = ground > g_world.water_level;
      const uint32_t t = echo[static_cast<size_t>(v * w) * w + static_cast<size_t>(u * w)];
      const bool echoes = (t & 0xFFFFFFu) != 0;
      agree += dry == echoes;
      land += dry;
    }
  EXPECT_GT(land, 0) << "land within two miles";
  EXPECT_GE(agree, samples * samples * 9 / 10);

  // The echo centred on the own ship; 30 steps make one turn.
  r.display_rotation = 0;
  sweep_turn(r);
  double upper = 0, lower = 0;
  green_halves(true, &upper, &lower);
  EXPECT_GT(upper, 0);
  EXPECT_GE(upper, 3 * lower) << "the island lies north of the launch";
  // Headed east in HEAD UP: north, and the island, to port.
  r.display_rotation = half_pi;
  sweep_turn(r);
  double left = 0, right = 0;
  green_halves(false, &left, &right);
  EXPECT_GE(left, 3 * right);
  g_gui.toggle_page(radar_window_proc);
}

TEST_F(radar_display, the_start_screen_stops_the_echo_picture_but_not_the_sweep_and_a_closed_page_paints_nothing) {
  if (!start_world("situations\\Harbour Departure.txt")) GTEST_SKIP() << "no GL device";
  naval_radar& r = g_radars[1];
  r.next_picture_time = r.next_sweep_time = 0;
  g_app.at_start_screen = 1;
  r.drawn = true;
  update_radar_picture(r);
  EXPECT_EQ(r.next_picture_time, 0);
  EXPECT_GT(r.next_sweep_time, 0);
  EXPECT_FALSE(r.drawn);
  g_app.at_start_screen = 0;
  // Not drawn (no page): neither step runs.
  r.next_sweep_time = 0;
  for (int i = 0; i < 3; ++i) {
    g_scene.update();
    g_scene.render_scene();
  }
  EXPECT_EQ(r.next_sweep_time, 0);
  EXPECT_EQ(r.next_picture_time, 0);
}

TEST_F(radar_display, o_clears_the_display_picture_to_transparent) {
  if (!start_world("situations\\Harbour Departure.txt")) GTEST_SKIP() << "no GL device";
  ASSERT_TRUE(g_gui.toggle_page(radar_window_proc));
  naval_radar& r = g_radars[1];
  g_scene.update();
  g_scene.render_scene();
  ASSERT_NE(display_picture(), nullptr);
  // Off centre by two ranges the wedge reaches the picture's corners.
  r.offset_x = 2 * 1852.0f;
  for (int i = 0; i < 30; ++i) paint_radar_sweep(r, 0, 0);
  uint32_t w = 0;
  EXPECT_NE(texels(display_picture(), &w)[0] >> 24, 0u);
  r.centre();
  paint_radar_sweep(r, 0, 0);
  EXPECT_EQ(texels(display_picture(), &w)[0], 0u);
  g_gui.toggle_page(radar_window_proc);
}

}  // namespace
