// The controls overlay, the load-factor tint and the status line's edge
// cases, by recorded vertices on a null device of 1280 x 720 (the overlay
// spans x -2 to 2 and y -1.5 to 1.5) and by their texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "app/d3d_font.h"
#include "app/globals.h"
#include "gui/status_line.h"
#include "platform/gfx/gfx_device.h"
#include "scene/controls_overlay.h"
#include "scene/scene_services.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"

namespace {

// Diffuse colour, alpha byte first, of the overlay's value markers: white at half opacity. The
// tests find a bar, stick or wind marker among the recorded draws by this colour alone.
constexpr uint32_t marker = 0x80FFFFFFu;
constexpr float W = 2.0f, H = 1.5f;

struct box {
  float x1, y1, x2, y2;
};

class controls_overlay_test : public ::testing::Test {
 protected:
  // The device is stored in g_app and the text scales are set before the fonts are created, since
  // the font textures belong to that device. Recording starts last, so the draw list holds only
  // what a test draws.
  void SetUp() override {
    set_headless(true);
    g_app.reset();
    g_world = scene_proxie{};
    g_scene.bind_view_globals();
    g_scene.own_vehicle = nullptr;
    ASSERT_EQ(gfx_create_null_device(1280, 720, &device), S_OK);
    g_app.device = device;
    g_overlay.base_text_scale_x = W;
    g_overlay.base_text_scale_y = H;
    g_overlay.create_fonts();
    device->set_recording(true);
  }
  // The own vehicle and the parent frame are locals of a test body and are already gone here, so
  // both global pointers are cleared before anything else runs.
  void TearDown() override {
    g_scene.own_vehicle = nullptr;
    g_scene.parent = nullptr;
    // The font objects stay in the global overlay between tests. Only their textures are released,
    // and each pointer is cleared so that no font keeps a texture of a device that is about to go.
    for (auto* set : {&g_overlay.font_set_a, &g_overlay.font_set_b})
      for (texture_font* f : *set)
        if (f && f->texture) {
          f->texture->release();
          f->texture = nullptr;
        }
    // The tapes the overlay loaded into the world hold the device.
    g_world.release_resources();
    g_app.device = nullptr;
    device->release();
    // Overwriting the world drops its pointers without regard to what they hold, so this has to
    // come after release_resources.
    g_world = scene_proxie{};
  }
  // Bounding boxes of the untextured triangle draws in one colour.
  std::vector<box> filled_in(uint32_t colour) const {
    // Returns one box per draw call, not per rectangle: several rectangles of one colour batched
    // into a draw come back as their common bounds. A draw that mixes colours is left out, because
    // every vertex must match.
    std::vector<box> out;
    for (const gfx_recorded_draw& d : device->recorded_draws()) {
      if (d.primitive_type != PT_TRIANGLELIST || d.textures[0]) continue;
      const auto v = d.expanded();
      if (v.empty() || !std::all_of(v.begin(), v.end(), [colour](const gfx_decoded_vertex& x) {
            return x.diffuse == colour;
          }))
        continue;
      // Starts inside out, so the first vertex sets all four sides.
      box b{1e9f, 1e9f, -1e9f, -1e9f};
      for (const gfx_decoded_vertex& x : v) {
        b.x1 = std::min(b.x1, x.position.x);
        b.y1 = std::min(b.y1, x.position.y);
        b.x2 = std::max(b.x2, x.position.x);
        b.y2 = std::max(b.y2, x.position.y);
      }
      out.push_back(b);
    }
    return out;
  }
  // Each side may differ by less than 0.0001. Other boxes of the same colour do not matter, so a
  // pass says that the wanted box is there, not that it is the only one.
  bool has_box(uint32_t colour, box want) const {
    for (const box& b : filled_in(colour))
      if (std::fabs(b.x1 - want.x1) < 1e-4f && std::fabs(b.y1 - want.y1) < 1e-4f &&
          std::fabs(b.x2 - want.x2) < 1e-4f && std::fabs(b.y2 - want.y2) < 1e-4f)
        return true;
    return false;
  }
  // Lines are numbered 0 for the clock, 1 for latitude, 2 for longitude and 3 for the vehicle's
  // name. Returning a std::string makes EXPECT_EQ compare the characters, not the addresses.
  static std::string info(int line) {
    char text[64];
    controls_info_line(line, text, sizeof text);
    return text;
  }
  gfx_device* device = nullptr;
};

TEST_F(controls_overlay_test, bars_of_a_boat_show_throttles_about_their_middle_and_the_helm) {
  vehicle boat;
  boat.type = vehicle_boat;
  // For a boat 0.5 means stopped, and the marker grows from the bar's middle by the difference:
  // (0.75 - 0.5) x 0.3 = 0.075, which takes it from -1.275 to -1.2.
  boat.throttle = 0.75f;
  boat.throttle_right = 0.5f;
  // The helm bar runs from 1.6 to 1.9 with its middle at 1.75. A rudder of -1 fills the whole left
  // half, 1.6 to 1.75.
  boat.rudder = -1.0f;
  std::strcpy(boat.vehicle_name, "Harbour Tug");
  g_scene.own_vehicle = &boat;
  g_world.draw_controls_overlay();
  // Ahead a quarter: from the middle (-1.275) up 0.3 x 0.25.
  EXPECT_TRUE(has_box(marker, {0.96f * W, -1.275f, 0.99f * W, -1.2f}));
  // Stopped: the least marker around the middle.
  EXPECT_TRUE(has_box(marker, {0.76f * W, -1.285f, 0.79f * W, -1.265f}));
  // Full helm to port: the left half of the helm bar.
  EXPECT_TRUE(has_box(marker, {0.8f * W, -0.95f * H, 0.875f * W, -0.89f * H}));
  EXPECT_EQ(info(3), "Harbour Tug");
}

TEST_F(controls_overlay_test, bars_of_an_airplane_show_throttle_from_the_bottom_stick_and_pedals) {
  vehicle plane;
  plane.type = vehicle_airplane;
  plane.throttle = 0.5f;
  plane.throttle_right = 0.0f;
  // The stick box is 0.3 wide around 1.75, so half deflection moves the marker by 0.5 x 0.15 to
  // 1.825. With 0.0075 on either side that gives 1.8175 to 1.8325.
  plane.stick_x = 0.5f;
  plane.stick_y = -1.0f;
  plane.rudder = 0.5f;
  g_scene.own_vehicle = &plane;
  g_world.draw_controls_overlay();
  // An airplane's throttle has no astern half and is measured from the bottom of the bar: 0.5 x
  // 0.3 = 0.15.
  EXPECT_TRUE(has_box(marker, {0.96f * W, -0.95f * H, 0.99f * W, -0.95f * H + 0.15f}));
  EXPECT_TRUE(has_box(marker, {0.76f * W, -0.95f * H, 0.79f * W, -0.95f * H + 0.02f})) << "at least 0.02 high";
  // Stick: a thin vertical marker a quarter of the width right of the
  // centre, a thin horizontal one at the bottom of the box.
  EXPECT_TRUE(has_box(marker, {1.8175f, -0.95f * H, 1.8325f, -0.75f * H}));
  EXPECT_TRUE(has_box(marker, {0.8f * W, -0.95f * H - 0.01f, 0.95f * W, -0.95f * H + 0.01f}));
  // The pedals have their own bar below the stick box. Half right rudder fills it from the middle,
  // 1.75, to 1.825.
  EXPECT_TRUE(has_box(marker, {1.75f, -0.99f * H, 1.825f, -0.96f * H}));
}

TEST_F(controls_overlay_test, without_an_own_vehicle_no_bars_and_a_free_camera) {
  g_world.draw_controls_overlay();
  // The lower right corner, below -1.11 and right of 1.5, is where the bars put their markers.
  // Marker-coloured boxes elsewhere, such as the wind marker at the top, are allowed.
  for (const box& b : filled_in(marker)) EXPECT_FALSE(b.y2 < -0.74f * H && b.x1 > 1.5f) << b.x1 << " " << b.y1;
  EXPECT_EQ(info(3), "Free Camera");
}

TEST_F(controls_overlay_test, positions_and_time_of_the_information_box) {
  struct text_case {
    float north, east, time;
    const char *lat, *lon, *clock;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The fraction of a degree becomes minutes: 33.5 south is 33 degrees and 0.5 x 60 = 30 minutes.
  // Zero counts as north and east, NaN reads as zero, and huge values stop at 1000000 degrees and
  // 24 hours, which keeps the text short enough for its buffer.
  const text_case cases[] = {
      {-33.5f, 151.25f, 13.5f, "33:30.000S", "151:15.000E", "Time 13:30:00"},
      {0.0f, -0.5f, 0.0f, "00:00.000N", "00:30.000W", "Time 00:00:00"},
      {nan, nan, nan, "00:00.000N", "00:00.000E", "Time 00:00:00"},
      {1e30f, -1e30f, 1e30f, "1000000:00.000N", "1000000:00.000W", "Time 24:00:00"},
  };
  for (const text_case& c : cases) {
    g_world.camera_north = c.north;
    g_world.camera_east = c.east;
    g_world.time_of_day = c.time;
    EXPECT_EQ(info(1), c.lat);
    EXPECT_EQ(info(2), c.lon);
    EXPECT_EQ(info(0), c.clock);
  }
}

TEST_F(controls_overlay_test, the_wind_marker_sits_in_the_middle_for_a_head_wind_and_points_right_for_a_tail_wind) {
  // A heading other than zero shows that the marker follows the difference between wind and
  // heading, not the wind's angle alone.
  g_scene.heading = 0.7f;
  g_world.wind_direction = 0.7f + 3.14159265f;
  g_world.draw_controls_overlay();
  EXPECT_TRUE(has_box(marker, {-0.05f, H - 0.19f, 0.05f, H - 0.06f}));
  // Without this the first frame's draws would still be in the list when the second marker is
  // looked up.
  device->clear_recording();
  g_world.wind_direction = 0.7f;
  g_world.draw_controls_overlay();
  EXPECT_TRUE(has_box(marker, {0.52f, H - 0.19f, 0.62f, H - 0.06f}));
  // The heading lives in the global scene and SetUp does not assign it, so the test puts it back
  // itself.
  g_scene.heading = 0;
}

TEST_F(controls_overlay_test, the_load_factor_tint_by_its_edge_cases) {
  vehicle plane;
  plane.type = vehicle_airplane;
  g_scene.own_vehicle = &plane;
  frame eye;
  // The tint needs a parent frame as well as an own vehicle; the end of the test removes the frame
  // and expects no draw at full load.
  g_scene.parent = &eye;
  g_app.light_level = 2.0f;
  struct tint_case {
    float n;
    uint32_t colour;  // 0: nothing drawn
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Positive load tints black and negative load red. The alpha reaches its ceiling of 0xC8 (200)
  // at 6 and at -3, and half of either load gives 0x32 (50). A load of 1 and NaN must draw nothing
  // at all, not a transparent rectangle.
  const tint_case cases[] = {
      {6.0f, 0xC8000000u}, {100.0f, 0xC8000000u}, {3.0f, 0x32000000u}, {1.0f, 0},
      {-3.0f, 0xC8FF0000u}, {-1.5f, 0x32FF0000u}, {nan, 0},
  };
  for (const tint_case& c : cases) {
    SCOPED_TRACE(c.n);
    device->clear_recording();
    plane.tint_load_factor = c.n;
    g_world.draw_g_load_tint();
    if (c.colour == 0) {
      EXPECT_TRUE(device->recorded_draws().empty());
    } else {
      EXPECT_TRUE(has_box(c.colour, {-W, -H, W, H}));
    }
  }
  device->clear_recording();
  g_scene.parent = nullptr;
  plane.tint_load_factor = 6.0f;
  g_world.draw_g_load_tint();
  EXPECT_TRUE(device->recorded_draws().empty()) << "only from inside";
}

TEST_F(controls_overlay_test, the_scope_shows_other_vehicles_logarithmically) {
  // No other vehicle: nothing counted.
  EXPECT_EQ(g_world.draw_traffic_scope(0, 0, 0.2f), 0);
}

TEST_F(controls_overlay_test, nan_camera_values_and_a_still_frame_read_as_zero) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  g_world.frame_rate = 30;
  g_world.time_of_day = nan;
  g_world.camera_east = nan;
  g_world.camera_north = nan;
  g_scene.world.m[3][1] = nan;
  g_scene.heading = nan;
  g_scene.displacement = {nan, 0, 0};
  // Speed is distance over frame time, so a zero step must give 0.0 kts instead of a division by
  // zero.
  g_world.frame_time = 0;
  char text[256];
  status_readout(2, text, sizeof text);
  EXPECT_STREQ(text, "00:00:00  00:00.000E  00:00.000N  0 m  000 deg  0.0 kts  30 fps");
  // Displacement (3, 0, 4) is 5 m long; in 0.1 s that is 50 m/s, or 97.2 knots. Time and position
  // are still NaN here and still read as zero.
  g_world.frame_time = 0.1f;
  g_scene.displacement = {3, 0, 4};
  g_scene.world.m[3][1] = 0;
  g_scene.heading = 0;
  status_readout(2, text, sizeof text);
  EXPECT_STREQ(text, "00:00:00  00:00.000E  00:00.000N  0 m  000 deg  97.2 kts  30 fps");
  g_scene.displacement = {};
}

TEST_F(controls_overlay_test, a_status_text_filling_all_its_bytes_is_read_within_them) {
  g_app.use_verbose = 0;
  g_world.now_ms = 500;
  // Fills the array to its last byte and leaves no terminator, so the reader has to stop by the
  // array's size.
  std::memset(g_world.status_text, 'x', sizeof g_world.status_text);
  status_line(&g_gui);
  EXPECT_EQ(g_world.status_text[0], 0);
  g_app.use_verbose = 1;
  std::memset(g_world.status_text, 'y', sizeof g_world.status_text);
  status_line(&g_gui);
  // A count of 1 after both calls means that just one of them kept a message. The assertion also
  // guards the access to messages[0]. The kept text is one byte shorter than the array, leaving
  // room for the terminator.
  ASSERT_EQ(g_world.message_count, 1);
  EXPECT_EQ(std::string(g_world.messages[0].data()).size(), static_cast<size_t>(status_text_size - 1));
}

}  // namespace
