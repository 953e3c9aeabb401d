// The sample situations the build generates, started as the program starts
// them and left alone for their first two minutes: every vehicle in them,
// under way on its autopilot, moored, at rest ashore or flying its script,
// keeps whole; none capsizes, runs into a mark or another vehicle, or
// breaks and freezes. The boats at their berths stay there; and the sloop
// of the race start answers its helm, through the wind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "gui/main_pages.h"
#include "gui/start_screen.h"
#include "navigation/nav_units.h"
#include "scene_graph/frame.h"
#include "support_world_frame.h"
#include "vehicle/vehicle.h"

namespace {

// ms: the clock's longest frame step; the bodies still move in sub-steps
// of 10 ms.
constexpr uint32_t left_alone_step_ms = 100;
constexpr int left_alone_minutes = 2;
constexpr int left_alone_frames = left_alone_minutes * 60 * 1000 / static_cast<int>(left_alone_step_ms);

struct sample_situations_display : world_window_test {
  sample_situations_display() : world_window_test("sample_situations_display", true) {}

  // The program started; false without a GL device.
  static bool start_program() { return g_scene.start_up() && !g_app.device->is_null(); }
  // The situation of that name entered from the start screen, as
  // `korrin --situation NAME` enters it, and its first drawn frames; then
  // a steady clock.
  static void enter(const char* name) {
    g_gui.set_page(start_screen);
    const std::string path = std::string("situations\\") + name + ".txt";
    EXPECT_TRUE(start_cruise_from_file(&g_gui, path.c_str())) << name;
    for (int f = 0; f < 3; ++f) {
      g_scene.update();
      g_scene.render_scene();
    }
    use_fixed_frame_clock(left_alone_step_ms);
  }
};

TEST_F(sample_situations_display, no_vehicle_of_a_sample_situation_left_alone_breaks_in_its_first_minutes) {
  // Island Flight is left out: its one vehicle is the user's trainer aloft,
  // which with no hand on its controls spirals down as a light airplane
  // does.
  const char* const situations[] = {"Sample Bay Fleet", "Harbour Departure", "Sailing Race Start", "Harbour Patrol",
                                    "Boat Yard"};
  if (!start_world()) GTEST_SKIP() << "no GL device";
  const drawn_passes_left_out bodies_only;
  use_fixed_frame_clock(left_alone_step_ms);
  for (const char* name : situations) {
    SCOPED_TRACE(name);
    const std::string path = std::string("situations\\") + name + ".txt";
    ASSERT_TRUE(g_scene.load_situation(path.c_str()));
    const int32_t n = g_scene.present_vehicle_count();
    ASSERT_GT(n, 0);
    bool whole = true;
    for (int f = 0; f < left_alone_frames && whole; ++f) {
      g_scene.update();
      for (int32_t i = 0; i < n && whole; ++i) {
        const vehicle& v = *g_scene.vehicles[static_cast<size_t>(i)];
        if (!v.crashed && !(v.main_element && v.main_element->broken)) continue;
        ADD_FAILURE() << v.vehicle_name << " (" << i << ") breaks after " << (f + 1) * left_alone_step_ms << " ms: \"" << g_world.status_text << "\"";
        whole = false;
      }
    }
  }
}

// Nobody aboard and nobody at the controls: each boat that a situation puts
// at a berth, on its lines, stays within 10 m of where it lay for five
// minutes, whatever the wind does to its sails.
TEST_F(sample_situations_display, every_boat_at_a_berth_stays_there_left_alone_for_five_minutes) {
  struct berth {
    const char* situation;
    const char* boats[2];
  };
  const berth berths[] = {{"Harbour Departure", {"Harbour Launch", "Day Sloop"}}, {"Boat Yard", {"Day Sloop", nullptr}}};
  constexpr int frames = 5 * 60 * 1000 / static_cast<int>(left_alone_step_ms);
  const scene_camera_kept kept;
  if (!start_program()) GTEST_SKIP() << "no GL device";
  const drawn_passes_left_out bodies_only;
  for (const berth& b : berths) {
    SCOPED_TRACE(b.situation);
    enter(b.situation);
    struct place {
      vehicle* boat;
      float east, north, farthest;
    } places[2] = {};
    int n = 0;
    for (const char* name : b.boats) {
      if (!name) continue;
      vehicle* boat = scene_vehicle_named(name);
      ASSERT_NE(boat, nullptr) << name;
      place& p = places[n++];
      p.boat = boat;
      g_world.world_to_geo(&p.east, &p.north, boat->frame->world_x(), boat->frame->world_z());
    }
    for (int f = 0; f < frames; ++f) {
      g_scene.update();
      for (int k = 0; k < n; ++k)
        places[k].farthest = std::max(places[k].farthest, metres_from(*places[k].boat, places[k].east, places[k].north));
    }
    for (int k = 0; k < n; ++k) {
      const vehicle& boat = *places[k].boat;
      EXPECT_LT(places[k].farthest, 10.0f) << boat.vehicle_name << " drifted at " << boat.speed << " m/s";
      EXPECT_TRUE(boat.docked) << boat.vehicle_name;
      EXPECT_FALSE(boat.crashed) << boat.vehicle_name;
      // Two lines, made fast ashore: on a quay or a pier's deck over the
      // sea, not on the bottom.
      int lines = 0;
      for (const rigid_body* line : boat.dock_lines) {
        if (!line) continue;
        ++lines;
        ASSERT_NE(line->attached_frame, nullptr) << boat.vehicle_name;
        const float above_sea =
            line->attached_frame->world_position().y + g_world.origin_offset.y - g_world.water_level;
        EXPECT_GT(above_sea, 1.0f) << boat.vehicle_name << " line " << lines;
      }
      EXPECT_EQ(lines, 2) << boat.vehicle_name;
    }
  }
}

// The race start's sloop runs before the wind at its 2.8 to 3 knots. Its
// helm (a boat steers by the stick: the arrow key, held as the program
// takes a held key) brings it up to close-hauled, and held hard over from
// there on it comes through the wind within 30 s: it can tack.
TEST_F(sample_situations_display, the_race_sloop_on_its_helm_comes_through_the_wind) {
  const scene_camera_kept kept;
  if (!start_program()) GTEST_SKIP() << "no GL device";
  const drawn_passes_left_out bodies_only;
  enter("Sailing Race Start");
  vehicle* sloop = g_scene.own_vehicle;
  ASSERT_NE(sloop, nullptr);
  ASSERT_STREQ(sloop->vehicle_name, "Day Sloop");
  constexpr float pi = 3.14159265f;
  constexpr int frames_per_second = 1000 / static_cast<int>(left_alone_step_ms);
  for (int f = 0; f < 30 * frames_per_second; ++f) g_scene.update();
  EXPECT_GT(std::fabs(sloop->sideslip), 2.5f) << "before the wind";
  EXPECT_GT(sloop->speed, 1.0f);

  // The eye of the wind: where it comes from (the wind's direction is the
  // way it blows).
  const auto off_the_wind = [&] { return wrap_angle(g_world.wind_direction + pi - sloop->heading); };
  constexpr lparam repeat = lparam{1} << 30;
  // Apparent wind 43 degrees off the bow.
  constexpr float close_hauled = 0.75f;
  int held = 0;
  const auto hold_helm = [&] {
    g_scene.handle_window_message(g_app.main_window, WM_KEYDOWN, VK_LEFT, held++ == 0 ? 0 : repeat);
    g_scene.update();
  };
  while (std::fabs(sloop->sideslip) > close_hauled && held < 60 * frames_per_second) hold_helm();
  ASSERT_LE(std::fabs(sloop->sideslip), close_hauled) << "not up to close-hauled in a minute";
  EXPECT_EQ(sloop->stick_x, -1.0f) << "the helm hard over";
  EXPECT_GT(sloop->speed, 1.0f) << "close-hauled with way on";
  const float side = off_the_wind() < 0 ? -1.0f : 1.0f;
  const float start = off_the_wind();
  float nearest = std::fabs(start);
  bool through = false;
  for (int f = 0; f < 30 * frames_per_second && !through; ++f) {
    hold_helm();
    nearest = std::min(nearest, side * off_the_wind());
    through = side * off_the_wind() < -0.1f;
  }
  EXPECT_TRUE(through) << "from " << start * degrees_per_radian << " degrees off the wind it came to "
                       << nearest * degrees_per_radian << " and stayed at " << sloop->speed << " m/s";
  EXPECT_FALSE(sloop->crashed);
}

}  // namespace
