// The speeds the map shows in Harbour Departure as the program runs it: the
// start screen, the situation loaded from it, the user's own pages opened
// by their commands and clicked through the mouse's path. The speed set on
// the marine autopilot page is the map's "AP SPD", the saved situation's
// and, after the load, the one the tug holds; and every vehicle on the map
// is labelled with its speed over the ground, so the car and the aircraft
// standing ashore in the morning's breeze read 0 kt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/d3d_font.h"
#include "app/globals.h"
#include "gui/gui.h"
#include "gui/main_pages.h"
#include "gui/start_screen.h"
#include "navigation/nav_units.h"
#include "platform/gfx/gfx_device.h"
#include "platform/math/math.h"
#include "platform/win/win.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "support_world_frame.h"
#include "tests/gui/support_gui.h"
#include "vehicle/autopilot.h"
#include "vehicle/vehicle.h"
#include "windows/sim_pages.h"

namespace {

// ms: the frame step of the clock, a program drawing 10 frames a second.
constexpr uint32_t clock_step_ms = 100;
constexpr int steps_per_second = 1000 / clock_step_ms;
constexpr int frames_after_load = 3;
// The scene's commands: change vehicle (Tab), the autopilot page, the map.
constexpr int32_t tab_command = 53;
constexpr int32_t autopilot_page_command = 55;
constexpr int32_t map_command = 58;
constexpr float metres_per_second_per_knot = 0.5141388f;

std::vector<std::string> texts;
void keep_text(const char* t, float, float, uint32_t) { texts.emplace_back(t); }

// The vehicle of that name and its place in the scene's list (the map
// numbers its labels from 1 in that order).
vehicle* scene_vehicle(const char* name, int32_t* place = nullptr) {
  for (int32_t i = 0; i < g_scene.present_vehicle_count(); ++i) {
    vehicle* v = g_scene.vehicles[static_cast<size_t>(i)];
    if (!v || std::strcmp(v->vehicle_name, name) != 0) continue;
    if (place) *place = i;
    return v;
  }
  return nullptr;
}

// The texts one drawn frame put on the screen.
std::vector<std::string> frame_texts() {
  texts.clear();
  set_font_text_observer(keep_text);
  g_scene.update();
  g_scene.render_scene();
  set_font_text_observer(nullptr);
  return texts;
}

bool shown(const std::vector<std::string>& all, const std::string& text) {
  for (const std::string& t : all)
    if (t == text) return true;
  return false;
}

std::string starting(const std::vector<std::string>& all, const std::string& start) {
  for (const std::string& t : all)
    if (t.rfind(start, 0) == 0) return t;
  return "(none)";
}

// A click of the left button on the middle of the page's rect of that kind
// and text, as the main window hands the mouse's messages to the scene.
bool click(gui_window* page, int32_t kind, const char* text) {
  gui_window* owner = nullptr;
  const gui_rect* r = page ? gui_driver::find(*page, kind, text, &owner) : nullptr;
  if (!r || !owner) return false;
  int x = 0, y = 0;
  if (!rect_middle_pixel(*owner, *r, &x, &y)) return false;
  g_scene.handle_window_message(nullptr, WM_MOUSEMOVE, 0, make_lparam(x, y));
  g_scene.handle_window_message(nullptr, WM_LBUTTONDOWN, MK_LBUTTON, make_lparam(x, y));
  g_scene.handle_window_message(nullptr, WM_LBUTTONUP, 0, make_lparam(x, y));
  return true;
}

struct map_speeds_display : world_window_test {
  map_speeds_display() : world_window_test("map_speeds_display", true) {}

  // The program's start: the start screen, then the situation the command
  // line names, and its first drawn frames; then a steady clock. False
  // without a GL device.
  static bool start_departure() {
    if (!g_scene.start_up() || g_app.device->is_null()) return false;
    g_gui.set_page(start_screen);
    EXPECT_TRUE(start_cruise_from_file(&g_gui, "situations\\Harbour Departure.txt"));
    for (int f = 0; f < frames_after_load; ++f) {
      g_scene.update();
      g_scene.render_scene();
    }
    use_fixed_frame_clock(clock_step_ms);
    return true;
  }
  // The map page open, opened by its command when it is not.
  static void open_map() {
    const gui_window* map = g_gui.find_page(map_window_proc);
    if (!map || !map->open) execute_command(map_command);
  }
  void TearDown() override {
    set_font_text_observer(nullptr);
    world_window_test::TearDown();
  }
};

}  // namespace

// The user tabs onto the tug, which its autopilot takes out at the
// situation's 3 m/s (6 kts on the page's whole-knot grid), and sets 10 kts
// with the page's "^" button. The map's "AP SPD" then reads 10.0 KT; the
// situation saved and loaded again gives the tug the same 10 kts, shown on
// the map, and the tug makes them through the water.
TEST_F(map_speeds_display, the_speed_set_on_the_autopilot_page_is_the_maps_the_saves_and_the_one_held_after_a_load) {
  if (!start_departure()) GTEST_SKIP() << "no GL device";
  vehicle* tug = scene_vehicle("Harbour Tug");
  ASSERT_NE(tug, nullptr);
  for (int32_t k = 0; k < g_scene.present_vehicle_count() && g_scene.own_vehicle != tug; ++k)
    execute_command(tab_command);
  ASSERT_EQ(g_scene.own_vehicle, tug);
  ASSERT_TRUE(tug->auto_pilot_on);
  ASSERT_TRUE(tug->ap_flags & ap_alt);

  execute_command(autopilot_page_command);
  gui_window* page = g_gui.find_page(marine_autopilot_page);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(shown(frame_texts(), "6 kts")) << "the situation's 3 m/s on the page";
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(click(page, rk_picture_button_white, "^"));
    run_world_frames(1);
  }
  EXPECT_TRUE(shown(frame_texts(), "10 kts"));
  const float ten_knots = 10 * metres_per_second_per_knot;
  EXPECT_NEAR(tug->ap_altitude, ten_knots, 1e-4f) << "the speed the tug's autopilot holds";

  open_map();
  std::vector<std::string> on_map = frame_texts();
  EXPECT_TRUE(shown(on_map, "AP SPD 10.0 KT")) << starting(on_map, "AP SPD");

  ASSERT_TRUE(g_scene.save_situation("ten knots.txt", "The tug at 10 kts", false));
  ASSERT_TRUE(g_scene.load_situation("ten knots.txt"));
  tug = scene_vehicle("Harbour Tug");
  ASSERT_NE(tug, nullptr);
  ASSERT_EQ(g_scene.own_vehicle, tug) << "the saved situation's own vehicle";
  ASSERT_TRUE(tug->auto_pilot_on);
  EXPECT_NEAR(tug->ap_altitude, ten_knots, 0.01f) << "the speed the tug's autopilot holds after the load";
  open_map();
  on_map = frame_texts();
  EXPECT_TRUE(shown(on_map, "AP SPD 10.0 KT")) << starting(on_map, "AP SPD");

  // A minute to come up to speed on its route, then its speed through the
  // still water of the basin, read each second over half a minute.
  for (int f = 0; f < 60 * steps_per_second; ++f) g_scene.update();
  float least = 1e9f, most = -1e9f;
  for (int s = 0; s < 30; ++s) {
    for (int f = 0; f < steps_per_second; ++f) g_scene.update();
    least = std::min(least, tug->speed);
    most = std::max(most, tug->speed);
  }
  EXPECT_NEAR(least, ten_knots, 0.5f) << "m/s; the fastest " << most << " m/s";
  EXPECT_NEAR(most, ten_knots, 0.5f) << "m/s; the slowest " << least << " m/s";
  EXPECT_FALSE(tug->crashed);
}

// The map is a chart: each vehicle's label gives its speed over the ground.
// In the situation's 4 m/s breeze the Shore Car parked on the quay road and
// the helicopter and the balloon standing behind the houses read 0 kt (their
// speed through the air is the breeze's), and the tug under way reads what
// it makes over the ground.
TEST_F(map_speeds_display, the_map_labels_every_vehicle_with_its_speed_over_the_ground) {
  if (!start_departure()) GTEST_SKIP() << "no GL device";
  ASSERT_GT(g_world.wind_speed, 3.0f) << "a breeze over the harbour";
  // Ten seconds for the world to settle and the tug to get under way.
  for (int f = 0; f < 10 * steps_per_second; ++f) g_scene.update();
  open_map();
  const std::vector<std::string> on_map = frame_texts();
  struct label_case {
    const char* name;
    bool parked;
  };
  const label_case cases[] = {
      {"Shore Car", true}, {"Harbour Helicopter", true}, {"Sky Balloon", true}, {"Harbour Tug", false}};
  for (const label_case& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t place = 0;
    const vehicle* v = scene_vehicle(c.name, &place);
    ASSERT_NE(v, nullptr);
    const std::string label = std::to_string(place + 1) + "\n" + c.name + "\n";
    const int ground_knots = static_cast<int>(knots(vec3_length(v->velocity)));
    if (c.parked) {
      EXPECT_EQ(ground_knots, 0) << "standing still";
      EXPECT_GT(std::fabs(knots(v->speed)), 1.0f) << "its speed through the air is the breeze's";
    } else {
      EXPECT_GT(ground_knots, 2) << "under way";
    }
    EXPECT_TRUE(shown(on_map, label + std::to_string(ground_knots) + " kt")) << starting(on_map, label);
  }
}
