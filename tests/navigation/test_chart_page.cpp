// The chart page driven as a user drives it, on the root of the vehicle
// pages' fixture (flat ground, a still sea, small vehicles made by the
// fixture's loader): presses on the map choose the selected vessel's
// waypoint, then any vessel's waypoint, then a vessel, then a place; the
// wheel zooms over the map; the waypoint buttons announce the edited
// waypoints to the other players and a drag does not; a dragged aircraft
// stays 50 m over the ground; "Move to point" takes the own vehicle to the
// chosen place and tells the session where the camera went.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/globals.h"
#include "navigation/nav_units.h"
#include "navigation/naval_map.h"
#include "platform/math/math.h"
#include "scene_graph/frame.h"
#include "tests/windows/support_vehicle_pages.h"
#include "vehicle/vehicle.h"

namespace {

class chart_page_test : public vehicle_pages_test {
 protected:
  void SetUp() override {
    vehicle_pages_test::SetUp();
    gui_chart = naval_map{};
    cockpit_chart = naval_map{};
    g_world.scenery_loaded = 0;
    g_world.scenery_count = 0;
    g_world.shared_waypoint_count = 0;
    set_index({{"Launch A", 11, 8}, {"Launch B", 11, 8}, {"Trainer Plane", 5, 9}});
    launch_a = add("Launch A");
    launch_b = add("Launch B");
    plane = add("Trainer Plane");
    ASSERT_TRUE(launch_a && launch_b && plane);
    put(launch_a, 0, 0, 0);
    put(launch_b, 4000, 0, 0);
    put(plane, -4000, 300, 2000);
    open(map_window_proc);
    ASSERT_NE(page, nullptr);
    g_scene_messages.clear();
  }
  void TearDown() override {
    g_world.shared_waypoint_count = 0;
    g_app.gui_has_wheel = 0;
    vehicle_pages_test::TearDown();
    gui_chart = naval_map{};
    cockpit_chart = naval_map{};
  }
  static naval_map& chart() { return gui_chart; }
  static void put(vehicle* v, float x, float y, float z) {
    v->frame->set_position(x, y, z);
    v->frame->update_world();
  }
  static void geo_of(float x, float z, float* lon, float* lat) { g_world.world_to_geo(lon, lat, x, z); }
  // A waypoint of the vehicle at world x, z.
  static void give_waypoint(vehicle* v, float x, float z) {
    const size_t l = static_cast<size_t>(v->waypoint_count++);
    geo_of(x, z, &v->waypoint_east[l], &v->waypoint_north[l]);
  }
  // The page's point (window units) over world x, z.
  static void page_point(float x, float z, float* px, float* py) {
    float lon = 0, lat = 0;
    geo_of(x, z, &lon, &lat);
    chart_point(chart(), lon, lat, px, py);
  }
  void press_over(float x, float z) {
    float px = 0, py = 0;
    page_point(x, z, &px, &py);
    driver.press_at(root, *page, px, py);
  }
  void drag_over(float x, float z) {
    float px = 0, py = 0;
    page_point(x, z, &px, &py);
    driver.move_to(root, *page, px, py);
  }
  void hover_over(float px, float py) {
    driver.refresh(root);
    float rx = 0, ry = 0;
    gui_driver::to_root(*page, px, py, rx, ry);
    root.hover(rx, ry);
  }
  void wheel(bool forward) {
    root.on_key_message(nullptr, WM_MOUSEWHEEL, static_cast<wparam>(static_cast<uint16_t>(forward ? 120 : -120)) << 16,
                        0);
  }
  gui_rect* tool(const char* text) const { return gui_driver::find(*page, rk_picture_button_dark, text); }
  static int messages_of(int32_t type) {
    return static_cast<int>(std::count(g_scene_messages.begin(), g_scene_messages.end(), std::pair{type, 99}));
  }

  vehicle* launch_a = nullptr;
  vehicle* launch_b = nullptr;
  vehicle* plane = nullptr;
};

TEST_F(chart_page_test, a_press_takes_the_selected_vessels_waypoint_then_any_waypoint_then_a_vessel_then_a_place) {
  naval_map& c = chart();
  // The view within the loaded scenery: a press looks for no other one.
  c.outside_scenery = 0;
  // Launch A's second waypoint and launch B's only one lie on one spot;
  // launch A's first lies on launch B; a place lies on its own.
  give_waypoint(launch_a, 4000, 0);
  give_waypoint(launch_a, -2000, -3000);
  give_waypoint(launch_b, -2000, -3000);
  float lon = 0, lat = 0;
  geo_of(2000, 3000, &lon, &lat);
  c.location_count = 1;
  c.locations[0] = {lon, lat, 0.5f};
  struct press_case {
    const char* name;
    int32_t selected_before;
    float x, z;
    int32_t vessel, waypoint, location;
    bool panning;
  };
  const press_case cases[] = {
      {"the selected vessel's waypoint first", 1, -2000, -3000, 1, 2, 0, false},
      {"then the last vessel's waypoint under the press", 0, -2000, -3000, 2, 1, 0, true},
      {"a vessel over a waypoint under it", 0, 4000, 0, 2, 0, 0, true},
      {"a vessel of its own", 2, -4000, 2000, 3, 0, 0, true},
      {"a place", 0, 2000, 3000, 0, 0, 1, true},
      {"nothing", 3, -2000, 3000, 3, 0, 0, true},
  };
  for (const press_case& p : cases) {
    SCOPED_TRACE(p.name);
    c.selected_vessel = p.selected_before;
    c.selected_location = 0;
    c.panning = 0;
    press_over(p.x, p.z);
    EXPECT_EQ(c.selected_vessel, p.vessel);
    EXPECT_EQ(c.selected_waypoint, p.waypoint);
    EXPECT_EQ(c.selected_location, p.location);
    EXPECT_EQ(c.panning != 0, p.panning);
    driver.release(root);
    EXPECT_EQ(c.panning, 0) << "the click ends the pan";
  }
  // A press and drag without MOV SL pans the chart with the pointer, here
  // 1000 m north: the centre goes 1000 m south.
  const float centre_lat = c.centre_lat;
  press_over(-2000, -3000);
  drag_over(-2000, -2000);
  EXPECT_NEAR((centre_lat - c.centre_lat) * metres_per_degree_latitude, 1000.0f, 20.0f);
  driver.release(root);
  EXPECT_EQ(launch_a->waypoint_count, 2) << "panning moves no waypoint";
}

TEST_F(chart_page_test, the_wheel_zooms_about_the_pointer_only_over_the_map_of_a_page_with_a_parent) {
  naval_map& c = chart();
  const gui_rect* map = chart_map_rect(c);
  ASSERT_NE(map, nullptr);
  // Over the map, a little right of and above its middle.
  const float px = 0.5f * (map->x1 + map->x2) + 0.2f, py = 0.5f * (map->y1 + map->y2) + 0.1f;
  // The cursor goes where the map is pressed; the wheel zooms about it.
  driver.press_at(root, *page, px, py);
  driver.release(root);
  const float lon = c.cursor_lon, lat = c.cursor_lat;
  hover_over(px, py);
  page->handler(page, event_frame);
  EXPECT_EQ(g_app.gui_has_wheel, 1) << "the camera leaves the wheel to the chart";
  struct wheel_case {
    bool forward;
    float zoom_before, zoom_after;
  };
  const wheel_case cases[] = {{true, 1024, 1280}, {false, 1024, 768}, {true, 1000000, 1000000}, {false, 1.2f, 1}};
  for (const wheel_case& w : cases) {
    c.zoom = w.zoom_before;
    hover_over(px, py);
    wheel(w.forward);
    EXPECT_FLOAT_EQ(c.zoom, w.zoom_after) << w.zoom_before;
    EXPECT_TRUE(c.render_now && c.rebuild_contours);
  }
  // The wheel turned about the cursor: it is the chart's centre now.
  EXPECT_NEAR(c.centre_lon, lon, 1e-3f);
  EXPECT_NEAR(c.centre_lat, lat, 1e-3f);

  // Away from the map the wheel is the camera's.
  hover_over(map->x2 + 0.3f, map->y1 + 0.1f);
  g_app.gui_has_wheel = 0;
  page->handler(page, event_frame);
  EXPECT_EQ(g_app.gui_has_wheel, 0);
  c.zoom = 1024;
  wheel(true);
  EXPECT_FLOAT_EQ(c.zoom, 1024);

  // A cockpit page takes no wheel.
  build_parentless(map_window_proc);
  naval_map& panel_chart = cockpit_chart;
  panel_chart.zoom = 1024;
  page->handler(page, event_wheel_forward);
  EXPECT_FLOAT_EQ(panel_chart.zoom, 1024);
  cockpit.clear();
}

TEST_F(chart_page_test, waypoint_buttons_announce_the_waypoints_and_a_dragged_waypoint_waits_for_the_next) {
  naval_map& c = chart();
  // Launch B selected by a press on it, then the cursor put 3000 m south
  // of it where nothing lies (the selection stays).
  press_over(4000, 0);
  driver.release(root);
  press_over(4000, -3000);
  driver.release(root);
  ASSERT_EQ(c.selected_vessel, 2);
  click(tool("ADD WP"));
  EXPECT_EQ(launch_b->waypoint_count, 1);
  EXPECT_EQ(launch_a->waypoint_count, 0);
  EXPECT_EQ(messages_of(13), 1);
  click(tool("ADD WP"));
  EXPECT_EQ(launch_b->waypoint_count, 2);
  EXPECT_EQ(messages_of(13), 2);
  click(tool("DEL WP"));
  EXPECT_EQ(launch_b->waypoint_count, 1);
  EXPECT_EQ(messages_of(13), 3);

  // MOV SL: the waypoint pressed and dragged 1000 m north.
  click(tool("MOV SL"));
  ASSERT_TRUE(tool("MOV SL")->checked);
  press_over(4000, -3000);
  EXPECT_EQ(c.selected_vessel, 2);
  EXPECT_EQ(c.selected_waypoint, 1);
  drag_over(4000, -2000);
  driver.release(root);
  float x = 0, z = 0;
  g_world.geo_to_world(launch_b->waypoint_east[0], launch_b->waypoint_north[0], &x, &z);
  EXPECT_NEAR(x, 4000.0f, 20.0f);
  EXPECT_NEAR(z, -2000.0f, 20.0f);
  EXPECT_EQ(messages_of(13), 3) << "no message for a drag";
  EXPECT_NEAR(launch_b->frame->world_position().z, 0.0f, 1e-3f) << "the vessel stays";

  // SEL WP sets the pressed waypoint next and announces it.
  launch_b->waypoint_index = 0;
  press_over(4000, -2000);
  driver.release(root);
  ASSERT_EQ(c.selected_waypoint, 1);
  click(tool("SEL WP"));
  EXPECT_EQ(launch_b->waypoint_index, 1);
  EXPECT_EQ(messages_of(13), 4);

  // In the 3D view the waypoint buttons add nothing and announce nothing.
  click(tool("3D"));
  ASSERT_TRUE(c.three_d);
  press_over(4000, 0);
  driver.release(root);
  ASSERT_EQ(c.selected_vessel, 2);
  click(tool("ADD WP"));
  EXPECT_EQ(launch_b->waypoint_count, 1);
  EXPECT_EQ(messages_of(13), 4);
}

TEST_F(chart_page_test, a_dragged_aircraft_stays_50_m_over_the_ground_and_a_boat_goes_to_the_surface) {
  naval_map& c = chart();
  click(tool("MOV SL"));
  float ground = 0;
  g_world.ground_altitude(0, 5000, &ground);
  const float sea = g_world.water_level - g_world.origin_offset.y;
  struct drag_case {
    const char* name;
    vehicle* v;
    float height;  // before, over the ground
    float expected;
  };
  const drag_case cases[] = {
      {"an aircraft low over the ground", plane, 20, ground + 50},
      {"an aircraft high over the ground", plane, 300, ground + 300},
      {"a boat in the air", launch_a, 40, std::max(ground, sea)},
  };
  for (const drag_case& d : cases) {
    SCOPED_TRACE(d.name);
    put(d.v, -3000, ground + d.height, -2000);
    press_over(-3000, -2000);
    ASSERT_EQ(chart_vessel(c.selected_vessel), d.v);
    ASSERT_EQ(c.selected_waypoint, 0);
    drag_over(0, 5000);
    driver.release(root);
    const vec3 p = d.v->frame->world_position();
    EXPECT_NEAR(p.x, 0.0f, 30.0f);
    EXPECT_NEAR(p.z, 5000.0f, 30.0f);
    EXPECT_FLOAT_EQ(p.y, d.expected);
    put(d.v, 8000, 0, 8000);
  }
}

TEST_F(chart_page_test, move_to_point_takes_the_own_vehicle_and_the_camera_to_the_place) {
  naval_map& c = chart();
  c.outside_scenery = 0;
  g_scene.own_vehicle = launch_a;
  launch_a->is_user_vehicle = 1;
  float lon = 0, lat = 0;
  geo_of(1500, -2500, &lon, &lat);
  c.location_count = 1;
  c.locations[0] = {lon, lat, 1.0f};
  press_over(1500, -2500);
  driver.release(root);
  ASSERT_EQ(c.selected_location, 1);
  click(tool("MOV TP"));
  EXPECT_EQ(box_caption(), "Move to point");
  EXPECT_EQ(g_overlay.message_check, 1) << "On ground starts checked";
  answer(1, "On ground");
  const vec3 p = launch_a->frame->world_position();
  EXPECT_NEAR(p.x, 1500.0f, 1.0f);
  EXPECT_NEAR(p.z, -2500.0f, 1.0f);
  EXPECT_NEAR(frame_heading(launch_a->frame), 1.0f, 1e-3f);
  const vec3 eye = g_scene.world_position();
  EXPECT_NEAR(eye.x, 1500.0f, 1.0f);
  EXPECT_NEAR(eye.z, -2500.0f, 1.0f);
  // Without a scenery the other players hear where the camera went.
  EXPECT_EQ(messages_of(11), 1);
  EXPECT_TRUE(c.render_now && c.rebuild_contours);
  // A "no" moves nothing and says nothing.
  put(launch_a, 0, 0, 0);
  click(tool("MOV TP"));
  answer(0, "On ground");
  EXPECT_NEAR(launch_a->frame->world_position().x, 0.0f, 1e-3f);
  EXPECT_EQ(messages_of(11), 1);
}

}  // namespace
