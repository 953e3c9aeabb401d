/*
 * Checks the read-out, the yellow message and the console of the status line on a null device that
 * records its draws. A test sets the clock and the settings in g_world and g_app, hands in a text
 * with set_status_text, calls status_line, then looks at the message list and counts recorded
 * vertices by colour. The state is global, so the fixture resets g_app and g_world and makes a new
 * device for each test. Two frames that are counted apart need clear_recording between them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "app/d3d_font.h"
#include "app/globals.h"
#include "gui/status_line.h"
#include "platform/gfx/gfx_device.h"
#include "scene/scene_services.h"

namespace {

constexpr uint32_t band_colour = 0x400040FFu;
constexpr uint32_t outline_colour = 0x80FFFFFFu;
constexpr uint32_t yellow = 0xFFFFFF00u;

class status_line_test : public ::testing::Test {
 protected:
  void SetUp() override {
    set_headless(true);
    g_app.reset();
    g_world = scene_proxie{};
    g_scene.bind_view_globals();
    ASSERT_EQ(gfx_create_null_device(640, 480, &device), S_OK);
    g_app.device = device;
    g_overlay.base_text_scale_x = g_overlay.base_text_scale_y = 1.0f;
    g_overlay.create_fonts();
    // Switched on last, so that a test's recording begins with its own draws and not with work
    // done for the fonts.
    device->set_recording(true);
  }
  void TearDown() override {
    // The fonts stay for the next test; their textures go with the device.
    for (auto* set : {&g_overlay.font_set_a, &g_overlay.font_set_b})
      for (texture_font* f : *set)
        if (f && f->texture) {
          f->texture->release();
          // The null makes the check above skip this font if it is met again, in the other set or
          // after a later test, so a texture is not released twice.
          f->texture = nullptr;
        }
    g_app.device = nullptr;
    device->release();
    g_world = scene_proxie{};
  }
  const std::vector<gfx_recorded_draw>& draws() const { return device->recorded_draws(); }
  // Vertices of this colour among all drawn.
  size_t vertices_in(uint32_t colour) const {
    size_t n = 0;
    // A character comes out as two triangles, six vertices: the 14 characters of "Sim rate x 2.0",
    // spaces included, make 84.
    for (const gfx_recorded_draw& d : draws())
      for (const gfx_decoded_vertex& v : d.expanded()) n += v.diffuse == colour;
    return n;
  }
  // Draws whose every vertex has this colour.
  size_t draws_in(uint32_t colour) const {
    return static_cast<size_t>(std::count_if(draws().begin(), draws().end(), [colour](const gfx_recorded_draw& d) {
      const auto v = d.expanded();
      // all_of is true on an empty range, so a draw without vertices is ruled out first; it would
      // otherwise count for whichever colour is asked.
      return !v.empty() && std::all_of(v.begin(), v.end(), [colour](const gfx_decoded_vertex& x) {
        return x.diffuse == colour;
      });
    }));
  }
  gfx_device* device = nullptr;
};

TEST_F(status_line_test, the_readout_by_status_mode) {
  g_world.frame_rate = 50;
  // The fraction is 193/256, exact in a float: 45.234 minutes, and .234 of a minute is 14.06
  // seconds.
  g_world.time_of_day = 13.75390625f;  // 13:45:14
  // Degrees, negative to the west: half a degree reads 00:30.000W, while zero on the other axis
  // reads as N.
  g_world.camera_east = -0.5f;
  g_world.camera_north = 0.0f;
  // The camera 123.9 m above the sea, standing still.
  g_scene.world.m[3][1] = 123.9f;
  g_scene.displacement = {};
  // Radians: ten degrees below zero wrap to 350 in the read-out. The height is cut, not rounded,
  // from 123.9 to 123.
  g_scene.heading = -10.0f / 57.29578f;
  struct readout_case {
    int mode;
    const char* text;
  };
  const readout_case cases[] = {
      {0, ""},
      {1, "50 fps"},
      {2, "13:45:14  00:30.000W  00:00.000N  123 m  350 deg  0.0 kts  50 fps"},
      {3, ""},
  };
  for (const readout_case& c : cases) {
    char text[256];
    status_readout(c.mode, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.mode;
  }
  // The fixture replaces g_world but not g_scene, so the heading is put back by hand.
  g_scene.heading = 0;
}

TEST_F(status_line_test, a_status_message_shows_under_the_readout_for_five_seconds) {
  g_app.use_verbose = 0;
  g_world.now_ms = 1000;
  g_world.set_status_text("Sim rate x 2.0");
  status_line(&g_gui);
  EXPECT_STREQ(g_world.status_text, "") << "the message was taken";
  EXPECT_EQ(vertices_in(yellow), 6u * std::strlen("Sim rate x 2.0")) << "the message in yellow";
  EXPECT_EQ(draws_in(band_colour), 1u);
  EXPECT_EQ(draws_in(outline_colour), 1u);
  // With use_verbose 0 the message stays out of the console's list.
  EXPECT_EQ(g_world.message_count, 0);

  device->clear_recording();
  // Exactly 5000 ms after the message was taken at 1000: the limit itself already counts as over.
  g_world.now_ms = 6000;
  status_line(&g_gui);
  EXPECT_EQ(vertices_in(yellow), 0u) << "gone after five seconds";
  EXPECT_EQ(draws_in(band_colour), 1u) << "the frame rate keeps its band";
}

TEST_F(status_line_test, a_hold_keeps_the_line_undrawn_and_the_message_waits_for_its_end) {
  g_app.use_verbose = 0;
  g_world.now_ms = 1000;
  g_world.status_line_hold_until = 1200;
  g_world.set_status_text("Tug added to scene");
  status_line(&g_gui);
  EXPECT_STREQ(g_world.status_text, "") << "taken while held";
  EXPECT_TRUE(draws().empty());
  // Equal to status_line_hold_until, so the hold ends at that very millisecond and the message
  // taken at 1000 appears.
  g_world.now_ms = 1200;
  status_line(&g_gui);
  EXPECT_EQ(vertices_in(yellow), 6u * std::strlen("Tug added to scene"));
}

TEST_F(status_line_test, verbose_messages_go_to_the_console_in_the_lower_left) {
  g_app.use_verbose = 1;
  g_world.info_mode = 0;
  // Long after any message of another test.
  g_world.now_ms = 1000000;
  g_world.set_status_text("Wide FOV");
  status_line(&g_gui);
  ASSERT_EQ(g_world.message_count, 1);
  EXPECT_STREQ(g_world.messages[0].data(), "Wide FOV");
  EXPECT_EQ(vertices_in(yellow), 0u);
  // Only the console's band, low on the left.
  ASSERT_EQ(draws_in(band_colour), 1u);
  for (const gfx_recorded_draw& d : draws())
    for (const gfx_decoded_vertex& v : d.expanded())
      if (v.diffuse == band_colour) {
        EXPECT_LT(v.position.x, 0.0f);
        EXPECT_LT(v.position.y, -0.8f);
      }

  device->clear_recording();
  g_app.use_console = 0;
  status_line(&g_gui);
  EXPECT_TRUE(draws().empty()) << "no read-out, no message, no console";
}

// A command's status repeated, as a key held at a lever's end repeats it,
// takes one line of the console, not a line each time: the console's ten
// lines keep what came before it. A changed status is a new line, and the
// same status after another one is again.
TEST_F(status_line_test, a_status_repeated_takes_one_line_of_the_console) {
  g_app.use_verbose = 1;
  g_world.now_ms = 1000000;
  g_world.set_status_text("Engine ON");
  status_line(&g_gui);
  for (int k = 0; k < 10; ++k) {
    g_world.set_status_text("Throttle 100%");
    status_line(&g_gui);
  }
  // The newest message is at index 0. Ten equal statuses after "Engine ON" leave a count of 2.
  EXPECT_STREQ(g_world.messages[0].data(), "Throttle 100%");
  EXPECT_STREQ(g_world.messages[1].data(), "Engine ON");
  EXPECT_EQ(g_world.message_count, 2);
  g_world.set_status_text("Throttle 95%");
  status_line(&g_gui);
  g_world.set_status_text("Throttle 100%");
  status_line(&g_gui);
  // Only the latest line is compared: 95% makes three, and 100% makes four although the same text
  // stands two lines down.
  EXPECT_EQ(g_world.message_count, 4);
  EXPECT_STREQ(g_world.messages[1].data(), "Throttle 95%");
}

}  // namespace
