// Harbour Departure as the program runs it: the start screen, the situation
// loaded from it as `korrin --situation "Harbour Departure"` loads it, and
// then simulated minutes of the world at a steady frame step with nobody at
// the controls. The tug its autopilot takes out of the basin sails its
// route out to sea, and the launch at the quay lies alongside on its lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "gui/main_pages.h"
#include "gui/start_screen.h"
#include "scene_graph/frame.h"
#include "support_world_frame.h"
#include "vehicle/vehicle.h"

namespace {

// ms: the frame step of the clock, a program drawing 10 frames a second.
constexpr uint32_t frame_step_ms = 100;
constexpr int frames_per_minute = 60000 / frame_step_ms;
// Frames the program draws after the load before anything is looked at.
constexpr int first_frames = 3;
constexpr int32_t change_vehicle_command = 53;

vehicle* vehicle_named(const char* name) {
  for (int32_t i = 0; i < g_scene.present_vehicle_count(); ++i) {
    vehicle* v = g_scene.vehicles[static_cast<size_t>(i)];
    if (std::strcmp(v->vehicle_name, name) == 0) return v;
  }
  return nullptr;
}

// Metres across the water between a vehicle and a point of the globe
// (degrees east and north): world positions move with the floating origin.
float metres_from(const vehicle& v, float east, float north) {
  constexpr float metres_per_degree = 111120.0f;
  float e = 0, n = 0;
  g_world.world_to_geo(&e, &n, v.frame->world_x(), v.frame->world_z());
  const float de = (e - east) * metres_per_degree * std::cos(n / degrees_per_radian);
  return std::hypot(de, (n - north) * metres_per_degree);
}

struct harbour_departure_display : world_window_test {
  harbour_departure_display() : world_window_test("harbour_departure_display", true) {}

  // The program's start: the start screen, then the situation the command
  // line names, and its first drawn frames; then a steady clock. False
  // without a GL device.
  static bool start_departure() {
    if (!g_scene.start_up() || g_app.device->is_null()) return false;
    g_gui.set_page(start_screen);
    EXPECT_TRUE(start_cruise_from_file(&g_gui, "situations\\Harbour Departure.txt"));
    for (int f = 0; f < first_frames; ++f) {
      g_scene.update();
      g_scene.render_scene();
    }
    use_fixed_frame_clock(frame_step_ms);
    return true;
  }
};

}  // namespace

// The user tabs onto the tug first thing and watches it: its autopilot
// holds the speed the situation gives it and takes it down its route, from
// its berth in the basin to A in the harbour mouth, B at the channel's end
// and C out at sea, turning onto each leg without swinging off it, its
// pods never astern on the way.
TEST_F(harbour_departure_display, the_tug_follows_its_route_from_the_basin_out_to_sea) {
  if (!start_departure()) GTEST_SKIP() << "no GL device";
  vehicle* tug = vehicle_named("Harbour Tug");
  ASSERT_NE(tug, nullptr);
  for (int32_t k = 0; k < g_scene.present_vehicle_count() && g_scene.own_vehicle != tug; ++k)
    execute_command(change_vehicle_command);
  ASSERT_EQ(g_scene.own_vehicle, tug);
  ASSERT_TRUE(tug->auto_pilot_on);
  ASSERT_EQ(tug->waypoint_index, 1);
  ASSERT_EQ(tug->waypoint_count, 3);
  float start_east = 0, start_north = 0;
  g_world.world_to_geo(&start_east, &start_north, tug->frame->world_x(), tug->frame->world_z());

  // 1.8 km of route at the situation's 3 m/s: ten minutes. Under way ahead
  // its autopilot keeps the lever ahead of stop, so the status row never
  // shows "Reverse" (the box shows `engine_reverse`).
  const int most_frames = 12 * frames_per_minute;
  int frames = 0, astern = 0, first_astern = -1;
  while (tug->waypoint_index != 0 && frames < most_frames && !tug->crashed) {
    g_scene.update();
    ++frames;
    if (tug->speed > 0.5f && (tug->engine_reverse || tug->throttle_left < 0.5f || tug->throttle_right < 0.5f)) {
      if (astern++ == 0) first_astern = frames;
    }
  }
  EXPECT_EQ(astern, 0) << "frames with a lever astern while making way ahead, the first after "
                       << first_astern * frame_step_ms << " ms";
  EXPECT_EQ(tug->waypoint_index, 0) << "after " << frames / frames_per_minute << " min: waypoint "
                                    << tug->waypoint_index << " still " << tug->waypoint_distance << " m off, "
                                    << metres_from(*tug, start_east, start_north) << " m from its start, at "
                                    << tug->speed << " m/s of " << tug->ap_speed << " m/s set";
  EXPECT_LT(frames, 11 * frames_per_minute) << "a route sailed without circling";
  EXPECT_LT(metres_from(*tug, tug->waypoint_east[2], tug->waypoint_north[2]), 60.0f);
  EXPECT_GT(metres_from(*tug, start_east, start_north), 1000.0f);
  EXPECT_FALSE(tug->crashed);
}

// The own launch lies docked on its lines with its engine off: left alone
// it stays alongside the quay, its heading that of the quay. It works on
// its lines in the swell, a few degrees either way (the sea's worker hands
// its waves over as each step finishes, so no two runs meet the same
// swell), but does not swing away from the quay.
TEST_F(harbour_departure_display, the_docked_launch_lies_alongside_the_quay_on_its_lines) {
  if (!start_departure()) GTEST_SKIP() << "no GL device";
  vehicle* launch = g_scene.own_vehicle;
  ASSERT_NE(launch, nullptr);
  ASSERT_STREQ(launch->vehicle_name, "Harbour Launch");
  ASSERT_TRUE(launch->docked);
  const float start_heading = launch->heading;
  float start_east = 0, start_north = 0;
  g_world.world_to_geo(&start_east, &start_north, launch->frame->world_x(), launch->frame->world_z());
  float widest = 0;
  float farthest = 0;
  for (int f = 0; f < 3 * frames_per_minute; ++f) {
    g_scene.update();
    ASSERT_TRUE(launch->docked) << f;
    widest = std::max(widest, std::fabs(wrap_angle(launch->heading - start_heading)));
    farthest = std::max(farthest, metres_from(*launch, start_east, start_north));
  }
  EXPECT_LT(widest * degrees_per_radian, 10.0f);
  EXPECT_LT(farthest, 1.0f);
  // Its two lines end where the situation made them fast, by the bollards
  // on the quay's top 1.5 m over the sea, not on the ground under the quay.
  int lines = 0;
  for (const rigid_body* line : launch->dock_lines) {
    if (!line) continue;
    ++lines;
    ASSERT_NE(line->attached_frame, nullptr);
    const float above_sea =
        line->attached_frame->world_position().y + g_world.origin_offset.y - g_world.water_level;
    EXPECT_GT(above_sea, 1.0f) << "line " << lines;
  }
  EXPECT_EQ(lines, 2);
}
