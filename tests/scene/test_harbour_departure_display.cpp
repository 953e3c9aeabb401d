// Harbour Departure as the program runs it: the start screen, the situation
// loaded from it as `korrin --situation "Harbour Departure"` loads it, and
// then simulated minutes of the world at a steady frame step with nobody at
// the controls. The tug its autopilot takes out of the basin sails its
// route out to sea, the launch at the quay lies alongside on its lines, and
// every simulation rate the keys offer steps the world finite, there and in
// the sample fleet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "gui/main_pages.h"
#include "gui/start_screen.h"
#include "navigation/nav_units.h"
#include "platform/fs/fs.h"
#include "platform/win/win.h"
#include "scene/scene_services.h"
#include "scene_graph/frame.h"
#include "support_world_frame.h"
#include "terrain/array.h"
#include "terrain/decal.h"
#include "terrain/mesh_array.h"
#include "vehicle/vehicle.h"

namespace {

// ms: the frame step of the clock, a program drawing 10 frames a second.
constexpr uint32_t frame_step_ms = 100;
constexpr int frames_per_minute = 60000 / frame_step_ms;
// Frames the program draws after the load before anything is looked at.
constexpr int first_frames = 3;
constexpr int32_t change_vehicle_command = 53;
// Ctrl+F4, the faster key of the default key table.
constexpr int faster_key = VK_F1 + 3;
// Simulated seconds each rate on the way up runs at least (one frame at
// least), and at the top rate.
constexpr float seconds_at_each_rate = 5.0f;
constexpr float seconds_at_the_top = 60.0f;
constexpr float top_rate = 1024.0f;

bool finite(vec3 p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

bool finite(const float* values, int32_t n) {
  for (int32_t i = 0; values && i < n; ++i)
    if (!std::isfinite(values[i])) return false;
  return true;
}

// The drawn lean of the elements of an array, a model array or a decal is a
// number.
bool sway_finite(const frame* f) {
  if (const auto* a = dynamic_cast<const array*>(f))
    return finite(a->sway_sin.get(), a->count) && finite(a->sway_cos.get(), a->count);
  if (const auto* m = dynamic_cast<const mesh_array*>(f))
    return finite(m->sway_sin.get(), m->count) && finite(m->sway_cos.get(), m->count);
  if (const auto* d = dynamic_cast<const decal*>(f)) return std::isfinite(d->sway_sin) && std::isfinite(d->sway_cos);
  return true;
}

// Which is the first frame under `f` (itself included) whose world
// position or sway is not a number, or "".
std::string first_frame_not_finite(const frame* f) {
  if (!f) return "";
  const char* name = f->name[0] ? f->name : "(unnamed)";
  if (!finite(f->world_position())) return std::string("the frame ") + name + " is not a number";
  if (!sway_finite(f)) return std::string("the sway of ") + name + " is not a number";
  for (int32_t k = 0; k < f->child_count; ++k) {
    const std::string below = first_frame_not_finite(f->children[k]);
    if (!below.empty()) return below;
  }
  return "";
}

// What of the world is not a number after a frame (every vehicle's place
// and frames, every frame of the scene's roots and the terrain's arrays,
// the floating origin, the camera's place on the globe and the clock), or
// lies outside the day; "" when all is well.
std::string world_not_finite() {
  const scene& s = g_scene;
  for (int32_t i = 0; i < s.present_vehicle_count(); ++i) {
    const vehicle* v = s.vehicles[static_cast<size_t>(i)];
    float east = 0, north = 0;
    g_world.world_to_geo(&east, &north, v->frame->world_x(), v->frame->world_z());
    if (!std::isfinite(east) || !std::isfinite(north))
      return std::string("the place of ") + v->vehicle_name + " is not a number";
    const std::string f = first_frame_not_finite(v->frame);
    if (!f.empty()) return f + " (" + v->vehicle_name + ")";
  }
  const frame* roots[] = {&s, s.effects, s.objects, s.managed, s.anchors, s.transps, s.runways, s.roads};
  for (const frame* root : roots)
    if (const std::string f = first_frame_not_finite(root); !f.empty()) return f;
  for (const array* a : s.terrain.arrays)
    if (const std::string f = first_frame_not_finite(a); !f.empty()) return f;
  const scene_proxie& w = g_world;
  if (!finite(w.origin_offset)) return "the floating origin is not a number";
  if (!std::isfinite(w.camera_east) || !std::isfinite(w.camera_north)) return "the camera's place is not a number";
  if (!(w.time_of_day >= 0.0f && w.time_of_day < 24.0f))
    return "the time of day " + std::to_string(w.time_of_day) + " lies outside 0 to 24 hours";
  if (!std::isfinite(w.time_offset) || !std::isfinite(w.frame_time) || !std::isfinite(w.sub_step))
    return "the clock is not a number";
  return "";
}

// The log's first line that holds `text`, or "".
std::string log_line_with(const char* text) {
  const char* at = std::strstr(g_app.log_text, text);
  if (!at) return "";
  const char* start = at;
  while (start > g_app.log_text && start[-1] != '\n') --start;
  return std::string(start, std::strcspn(start, "\r\n"));
}

// The user raises the simulation rate with Ctrl+F4 through every rate the
// key table offers, from 1 by whole numbers to 10 and by a tenth above, up
// to its top, each for some simulated seconds, the last frame of each
// drawn; then leaves it at the top for a simulated minute. The first
// refresh of a body or value that is not a number, with the rate, comes
// back; "" when none. The log is cleared first.
std::string raise_the_rate_to_its_top() {
  g_app.log_text[0] = '\0';
  std::string fault;
  auto run = [&fault](float seconds) {
    const float per_frame = g_world.sim_rate * 0.001f * static_cast<float>(frame_step_ms);
    const int frames = std::max(1, static_cast<int>(std::ceil(seconds / per_frame)));
    for (int f = 0; f < frames && fault.empty(); ++f) {
      g_world.status_text[0] = '\0';
      g_scene.update();
      if (f + 1 == frames) g_scene.render_scene();
      char rate[32];
      std::snprintf(rate, sizeof rate, " at rate x %.2f", static_cast<double>(g_world.sim_rate));
      // A body refreshed for a value that is not a number logs it; a later
      // status line of the frame may hide it from the status text.
      if (std::strstr(g_world.status_text, "Refresh in body calculation"))
        fault = g_world.status_text + std::string(rate);
      else if (const std::string logged = log_line_with("Refresh in body calculation"); !logged.empty())
        fault = logged + rate;
      else if (const std::string bad = world_not_finite(); !bad.empty())
        fault = bad + rate;
    }
  };
  float before = 0.0f;
  for (int presses = 0; g_world.sim_rate > before && fault.empty() && presses < 100; ++presses) {
    before = g_world.sim_rate;
    set_key_state(VK_CONTROL, true);
    g_scene.handle_window_message(nullptr, WM_KEYDOWN, static_cast<wparam>(faster_key), 0);
    set_key_state(VK_CONTROL, false);
    run(seconds_at_each_rate);
  }
  if (fault.empty() && g_world.sim_rate != top_rate) return "the top rate was not reached";
  run(seconds_at_the_top);
  return fault;
}

struct harbour_departure_display : world_window_test {
  harbour_departure_display() : world_window_test("harbour_departure_display", true) {}

  // The program's start: the start screen, then the situation the command
  // line names, and its first drawn frames; then a steady clock. False
  // without a GL device.
  static bool start_departure(const char* path = "situations\\Harbour Departure.txt") {
    if (!g_scene.start_up() || g_app.device->is_null()) return false;
    g_gui.set_page(start_screen);
    EXPECT_TRUE(start_cruise_from_file(&g_gui, path));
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
  const drawn_passes_left_out bodies_only;
  vehicle* tug = scene_vehicle_named("Harbour Tug");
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
                                    << tug->speed << " m/s of " << tug->ap_altitude << " m/s set";
  EXPECT_LT(frames, 11 * frames_per_minute) << "a route sailed without circling";
  EXPECT_LT(metres_from(*tug, tug->waypoint_east[2], tug->waypoint_north[2]), 60.0f);
  EXPECT_GT(metres_from(*tug, start_east, start_north), 1000.0f);
  EXPECT_FALSE(tug->crashed);
}

// The tug in the harbour mouth at its first waypoint, making for the
// second, heads 70 degrees off it at 3.9 m/s against the 3 m/s its
// autopilot holds (a user's speed or a surge of the sea past the set one).
// On its pods it steers only with thrust: the autopilot keeps way enough
// to turn, and brings it onto the waypoint's bearing within half a minute,
// not first coasting down to its speed on the heading it had.
TEST_F(harbour_departure_display, the_tug_faster_than_its_autopilot_speed_turns_onto_its_waypoint) {
  std::string text, lines;
  ASSERT_TRUE(fs_read_whole_file(world_data_tree() + "/situations/Harbour Departure.txt", lines));
  for (char c : lines)
    if (c != '\r') text += c;
  const std::string berth = "5.050493\t[vehicle_east]\n43.052071\t[vehicle_north]\n0.00\t[vehicle_alt]\n2.79\t[vehicle_beta]\n";
  const size_t at = text.find(berth);
  ASSERT_NE(at, std::string::npos) << "the tug's berth in the situation";
  text.replace(at, berth.size(),
               "5.052463\t[vehicle_east]\n43.048199\t[vehicle_north]\n0.00\t[vehicle_alt]\n1.22\t[vehicle_beta]\n"
               "3.9\t[vehicle_speed]\n");
  const size_t next = text.find("1\t[vehicle_next_waypoint]");
  ASSERT_NE(next, std::string::npos);
  text.replace(next, 1, "2");
  ASSERT_TRUE(fs_write_file_atomic("tug_turn.txt", text.data(), text.size()));
  if (!start_departure("tug_turn.txt")) GTEST_SKIP() << "no GL device";
  const drawn_passes_left_out bodies_only;
  vehicle* tug = scene_vehicle_named("Harbour Tug");
  ASSERT_NE(tug, nullptr);
  ASSERT_TRUE(tug->auto_pilot_on);
  ASSERT_EQ(tug->waypoint_index, 2);
  auto off_bearing = [tug] {
    float east = 0, north = 0;
    g_world.world_to_geo(&east, &north, tug->frame->world_x(), tug->frame->world_z());
    const float de = (tug->waypoint_east[1] - east) * std::cos(north / degrees_per_radian);
    const float bearing = std::atan2(de, tug->waypoint_north[1] - north);
    return std::fabs(wrap_angle(bearing - tug->heading)) * degrees_per_radian;
  };
  EXPECT_GT(off_bearing(), 50.0f) << "it starts well off the bearing";
  EXPECT_GT(tug->speed, 3.3f) << "and faster than it holds";
  constexpr int frames_per_second = 1000 / static_cast<int>(frame_step_ms);
  int f = 0;
  float fastest = 0;
  for (; f < 30 * frames_per_second && off_bearing() > 10.0f; ++f) {
    g_scene.update();
    fastest = std::max(fastest, tug->speed);
  }
  EXPECT_LE(off_bearing(), 10.0f) << "after " << f / frames_per_second << " s at " << tug->speed << " m/s, lever "
                                  << tug->throttle;
  EXPECT_LT(fastest, 4.5f) << "its steerage does not drive it on";
  EXPECT_FALSE(tug->crashed);
}

// The own launch lies docked on its lines with its engine off: left alone
// it stays alongside the quay, its heading that of the quay. It works on
// its lines in the swell, a few degrees either way (the sea's worker hands
// its waves over as each step finishes, so no two runs meet the same
// swell), but does not swing away from the quay.
TEST_F(harbour_departure_display, the_docked_launch_lies_alongside_the_quay_on_its_lines) {
  if (!start_departure()) GTEST_SKIP() << "no GL device";
  const drawn_passes_left_out bodies_only;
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

namespace {

// Metres from the vehicle to its route: the legs from where it started
// through its waypoints, and on past the last along the last leg, as its
// autopilot holds that heading once the route is done. Over the globe's
// degrees near the bay, flat.
float metres_off_route(const vehicle& v, float start_east, float start_north) {
  constexpr float metres_per_degree = 111120.0f;
  float east = 0, north = 0;
  g_world.world_to_geo(&east, &north, v.frame->world_x(), v.frame->world_z());
  const float k = std::cos(start_north / degrees_per_radian);
  auto local = [&](float e, float n) { return vec3{(e - start_east) * metres_per_degree * k, 0, (n - start_north) * metres_per_degree}; };
  const vec3 p = local(east, north);
  vec3 from = local(start_east, start_north);
  float nearest = vec3_length(p - from);
  const int32_t n = std::min(v.waypoint_count, vehicle_waypoint_capacity);
  for (int32_t i = 0; i < n; ++i) {
    const vec3 to = local(v.waypoint_east[static_cast<size_t>(i)], v.waypoint_north[static_cast<size_t>(i)]);
    const vec3 leg = to - from;
    const float length = vec3_length(leg);
    float t = length > 0 ? vec3_dot(p - from, leg) / (length * length) : 0.0f;
    t = i + 1 == n ? std::max(t, 0.0f) : std::clamp(t, 0.0f, 1.0f);
    nearest = std::min(nearest, vec3_length(p - (from + t * leg)));
    from = to;
  }
  return nearest;
}

// The user raises the rate with Ctrl+F4 (`presses` times, to `rate`) while
// the tug's autopilot takes it out of the basin, on a slow machine (10
// frames a second, every frame a simulated tenth of a second times the
// rate), and leaves it there for ten simulated minutes: the time the tug's
// route takes at its speed, so that every leg and turn is sailed at the
// rate (at x16 a frame is 1.6 s; the top rate runs the route in six
// frames). The tug stays afloat, whole and on its route, and no other
// vehicle breaks: the docked launch lies on its lines.
void keep_the_route_at_the_rate(int presses, float rate) {
  {
    const drawn_passes_left_out bodies_only;
    vehicle* tug = scene_vehicle_named("Harbour Tug");
    ASSERT_NE(tug, nullptr);
    ASSERT_TRUE(tug->auto_pilot_on);
    float start_east = 0, start_north = 0;
    g_world.world_to_geo(&start_east, &start_north, tug->frame->world_x(), tug->frame->world_z());
    for (int p = 0; p < presses; ++p) {
      set_key_state(VK_CONTROL, true);
      g_scene.handle_window_message(nullptr, WM_KEYDOWN, static_cast<wparam>(faster_key), 0);
      set_key_state(VK_CONTROL, false);
    }
    ASSERT_NEAR(g_world.sim_rate, rate, 0.01f);

    // m: the corners the tug cuts on its turns (80 m at B at x2 as at the
    // top rate); its keel lies about a metre and a half under the surface.
    constexpr float route_reach = 100.0f;
    constexpr float deepest_afloat = 3.0f;
    float simulated = 0, farthest_off = 0, deepest = 0;
    std::string broken;
    for (int f = 0; simulated < 600.0f && broken.empty(); ++f) {
      g_world.status_text[0] = '\0';
      g_scene.update();
      simulated += g_world.frame_time;
      farthest_off = std::max(farthest_off, metres_off_route(*tug, start_east, start_north));
      const float sea = g_surface_services.sea_surface_height(tug->frame->world_x(), tug->frame->world_z());
      deepest = std::max(deepest, sea - tug->frame->world_y());
      for (int32_t k = 0; k < g_scene.present_vehicle_count() && broken.empty(); ++k) {
        const vehicle* v = g_scene.vehicles[static_cast<size_t>(k)];
        if (v->crashed || (v->main_element && v->main_element->broken))
          broken = std::string(v->vehicle_name) + " broke after " + std::to_string(simulated) + " s: " + g_world.status_text;
      }
    }
    EXPECT_EQ(broken, "");
    EXPECT_LT(farthest_off, route_reach) << "m off the route";
    EXPECT_LT(deepest, deepest_afloat) << "m under the sea";
    EXPECT_TRUE(tug->waypoint_index == 0 || tug->waypoint_index == tug->waypoint_count)
        << "at waypoint " << tug->waypoint_index << " after ten minutes";
    EXPECT_GT(metres_from(*tug, start_east, start_north), 1000.0f);
  }
}

}  // namespace

// Ctrl+F4 pressed 14 times: x16.11.
TEST_F(harbour_departure_display, at_x16_the_tug_keeps_its_route_and_no_vehicle_breaks) {
  if (!start_departure()) GTEST_SKIP() << "no GL device";
  keep_the_route_at_the_rate(14, 16.11f);
}

// The key pressed until the rate stops rising.
TEST_F(harbour_departure_display, at_the_top_rate_the_tug_keeps_its_route_and_no_vehicle_breaks) {
  if (!start_departure()) GTEST_SKIP() << "no GL device";
  keep_the_route_at_the_rate(100, top_rate);
}

// At the top rate the user tabs through every vehicle back to the launch,
// a frame on each: the camera riding each in turn moves the floating
// origin, and the frame after each move is 102 s of motion. Then a few
// frames more (some minutes of motion, as a broken hull takes to sink).
// No vehicle breaks.
TEST_F(harbour_departure_display, at_the_top_rate_tabbing_through_the_vehicles_breaks_none) {
  if (!start_departure()) GTEST_SKIP() << "no GL device";
  const drawn_passes_left_out bodies_only;
  for (int p = 0; p < 100; ++p) {
    set_key_state(VK_CONTROL, true);
    g_scene.handle_window_message(nullptr, WM_KEYDOWN, static_cast<wparam>(faster_key), 0);
    set_key_state(VK_CONTROL, false);
  }
  ASSERT_EQ(g_world.sim_rate, top_rate);
  vehicle* launch = g_scene.own_vehicle;
  ASSERT_NE(launch, nullptr);
  const int32_t n = g_scene.present_vehicle_count();
  std::string broken;
  auto look = [&broken](const char* when) {
    for (int32_t k = 0; k < g_scene.present_vehicle_count() && broken.empty(); ++k) {
      const vehicle* v = g_scene.vehicles[static_cast<size_t>(k)];
      if (v->crashed || (v->main_element && v->main_element->broken))
        broken = std::string(v->vehicle_name) + " broke " + when + ": " + g_world.status_text;
    }
  };
  for (int32_t k = 0; k < n && broken.empty(); ++k) {
    execute_command(change_vehicle_command);
    g_world.status_text[0] = '\0';
    g_scene.update();
    look((std::string("on the tab to ") + g_scene.own_vehicle->vehicle_name).c_str());
  }
  EXPECT_EQ(g_scene.own_vehicle, launch);
  for (int f = 0; f < 5 && broken.empty(); ++f) {
    g_world.status_text[0] = '\0';
    g_scene.update();
    look("after the tabs");
  }
  EXPECT_EQ(broken, "");
}

// Harbour Departure at every rate the keys offer: no refresh, nothing not a
// number, the clock and every place a number at the top rate still.
TEST_F(harbour_departure_display, every_rate_the_keys_offer_steps_the_world_finite) {
  if (!start_departure()) GTEST_SKIP() << "no GL device";
  EXPECT_EQ(raise_the_rate_to_its_top(), "");
  EXPECT_EQ(log_count("not a number"), 0) << g_app.log_text;
  EXPECT_EQ(log_count("Refresh in body calculation"), 0);
}

// The same in the sample fleet: the aircraft, the car, the submarine and
// the boats under way and at rest.
TEST_F(harbour_departure_display, every_rate_the_keys_offer_steps_the_sample_fleet_finite) {
  if (!start_departure("situations\\Sample Bay Fleet.txt")) GTEST_SKIP() << "no GL device";
  ASSERT_EQ(g_scene.present_vehicle_count(), 23);
  EXPECT_EQ(raise_the_rate_to_its_top(), "");
  EXPECT_EQ(log_count("not a number"), 0) << g_app.log_text;
  EXPECT_EQ(log_count("Refresh in body calculation"), 0);
}
