// The GPS page: the window and its buttons, what each button does on each
// page, the ENTER actions on waypoints, and the receivers of parentless
// (panel) pages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/support_gui.h"
#include "navigation/gps_receiver.h"
#include "support_gps.h"
#include "vehicle/vehicle.h"

namespace {

// Drives the GPS page through its window: the fixture opens it in a root gui, press finds a button
// by its caption and clicks it, and the tests read the result from g_gps, the own vehicle and the
// shared waypoint list. The page in the root works on the global receiver. Pages without a parent
// get their events by direct calls of gps_window_proc and have receivers of their own, which the
// last tests count. Waypoint numbers start at 1 while the arrays start at 0, and an active number
// of 0 means none.
struct gps_page_test : gps_fixture {
  gui_driver driver;
  gui root;
  gui_window* page = nullptr;

  void SetUp() override {
    gps_fixture::SetUp();
    root.kind = wk_menu_bar;
    root.open_page(gps_window_proc);
    page = root.find_page(gps_window_proc);
    ASSERT_NE(page, nullptr);
  }
  void TearDown() override {
    root.clear();
    gps_fixture::TearDown();
  }
  void press(const char* caption) {
    gui_rect* r = gui_driver::find(*page, rk_picture_button_dark, caption);
    // A failed ASSERT returns from press only, not from the test that called it, so later checks
    // still run and may fail as a consequence.
    ASSERT_NE(r, nullptr) << caption;
    driver.click(root, *page, *r);
  }
};

TEST_F(gps_page_test, the_page_in_the_root_uses_the_global_receiver_and_its_fifteen_buttons) {
  EXPECT_EQ(g_gps.window, page);
  // 1280 x 720: the root spans 1.5 units up, so the page is 0.75 x 1.5.
  EXPECT_FLOAT_EQ(g_gps.scale, 1.125f);
  EXPECT_FLOAT_EQ(g_gps.screen_top, 0.65f * 1.125f - 0.08f);
  EXPECT_FLOAT_EQ(g_gps.screen_centre_x, 0.5f * (-0.69f + 0.3f) * 1.125f);
  const char* captions[] = {"^", "v", "<", ">", "O", "Z OUT", "Z IN", "START", "STOP", "MODE", "GOTO", "MENU",
                            "QUIT", "ENTER", "MARK"};
  int buttons = 0;
  for (int i = 0; i < page->rect_count; ++i)
    if (page->rect_at(i)->kind == rk_picture_button_dark) {
      // Must stop the test rather than just record a failure, because buttons indexes captions on
      // the next line.
      ASSERT_LT(buttons, 15);
      EXPECT_STREQ(page->rect_at(i)->get_text(), captions[buttons]);
      ++buttons;
    }
  EXPECT_EQ(buttons, 15);
  // A page with a parent has no entry among the panel receivers.
  EXPECT_EQ(gps_panel_receiver(page), nullptr);
  EXPECT_EQ(page->draw_events, 1);
  EXPECT_EQ(page->frame_events, 1);
}

TEST_F(gps_page_test, the_size_box_shows_and_maximises_the_page) {
  gui_rect* size = page->find_rect_by_kind(rk_size_box);
  ASSERT_NE(size, nullptr);
  EXPECT_TRUE(size->visible);
  driver.click(root, *page, *size);
  EXPECT_EQ(page->maximised, 1);
}

// Each row gives the page and button, then the state expected after one press from the same
// starting state. Zooming in multiplies by 1.25 (4096 to 5120) and out by 0.75 (4096 to 3072),
// while from other pages the zoom buttons only switch to the map. MODE follows (page + 1) modulo
// 5, so list page 7 leads to 3 and page 4 back to 0.
TEST_F(gps_page_test, buttons_by_page) {
  struct row {
    int page;
    const char* button;
    int new_page, return_page;
    float pan_east, pan_north, zoom;
    int selection;
  } rows[] = {
      // Main pages: arrows, O and zoom show the NORTH UP map.
      {0, "v", 2, 0, 0, 0, 4096, 3},
      {1, ">", 2, 1, 0, 0, 4096, 3},
      {4, "Z IN", 2, 4, 0, 0, 4096, 3},
      {0, "O", 2, 0, 0, 0, 4096, 3},
      // NORTH UP: pan steps of 60 / zoom degrees.
      {2, "^", 2, 6, 0, 60.0f / 4096, 4096, 3},
      {2, "v", 2, 6, 0, -60.0f / 4096, 4096, 3},
      {2, "<", 2, 6, -60.0f / 4096, 0, 4096, 3},
      {2, ">", 2, 6, 60.0f / 4096, 0, 4096, 3},
      {2, "Z IN", 2, 6, 0, 0, 5120, 3},
      {2, "Z OUT", 2, 6, 0, 0, 3072, 3},
      // HEAD_UP turned by 90 degrees: up moves east, right moves south.
      {3, "^", 3, 6, 60.0f / 4096, 0, 4096, 3},
      {3, ">", 3, 6, 0, -45.0f / 4096, 4096, 3},
      // Lists: v and ^ move the selection, the others show the map.
      {5, "v", 5, 6, 0, 0, 4096, 4},
      {7, "^", 7, 6, 0, 0, 4096, 2},
      {6, "<", 2, 6, 0, 0, 4096, 3},
      {5, "Z OUT", 2, 5, 0, 0, 4096, 3},
      // MODE cycles the main pages and clears the pan; from the lists too.
      {0, "MODE", 1, 1, 0, 0, 4096, 3},
      {4, "MODE", 0, 0, 0, 0, 4096, 3},
      {5, "MODE", 1, 1, 0, 0, 4096, 3},
      {6, "MODE", 2, 2, 0, 0, 4096, 3},
      {7, "MODE", 3, 3, 0, 0, 4096, 3},
      // GOTO, MARK, MENU open their list at row 0, keeping the way back.
      {1, "GOTO", 5, 6, 0, 0, 4096, 0},
      {2, "MARK", 6, 6, 0, 0, 4096, 0},
      {4, "MENU", 7, 6, 0, 0, 4096, 0},
      // ENTER and QUIT go back to the last main page.
      {0, "ENTER", 6, 6, 0, 0, 4096, 0},
      {7, "QUIT", 6, 6, 0, 0, 4096, 0},
  };
  for (const row& c : rows) {
    g_gps.page = c.page;
    // 6 is not a main page, so a return_page still at 6 shows that the button left it alone, and a
    // page of 6 after ENTER or QUIT shows that it was read from there.
    g_gps.return_page = 6;
    g_gps.pan_east = g_gps.pan_north = 0;
    g_gps.zoom = 4096;
    g_gps.selection = 3;
    // A quarter turn for every row: the NORTH UP rows still expect unturned steps, while HEAD_UP
    // turns them. There the sideways step comes out as 0.75 * 60 = 45 over the zoom, to the south.
    g_gps.map_rotation = 1.5707964f;
    press(c.button);
    const std::string what = std::to_string(c.page) + " " + c.button;
    EXPECT_EQ(g_gps.page, c.new_page) << what;
    EXPECT_EQ(g_gps.return_page, c.return_page) << what;
    EXPECT_NEAR(g_gps.pan_east, c.pan_east, 1e-6f) << what;
    EXPECT_NEAR(g_gps.pan_north, c.pan_north, 1e-6f) << what;
    EXPECT_FLOAT_EQ(g_gps.zoom, c.zoom) << what;
    EXPECT_EQ(g_gps.selection, c.selection) << what;
  }
  // One click sound for each press, whatever the button did.
  EXPECT_EQ(count_sounds(4), static_cast<int>(std::size(rows)));
}

// Two steps in give 4096 * 1.25 * 1.25 = 6400. A step out from 1.2 would give 0.9 and is held at
// 1; a step in from 1000000 stays there.
TEST_F(gps_page_test, zoom_steps_stop_at_the_floor_and_the_ceiling) {
  g_gps.page = gps_page_north_up;
  press("Z IN");
  press("Z IN");
  EXPECT_FLOAT_EQ(g_gps.zoom, 6400);
  g_gps.zoom = 1.2f;
  press("Z OUT");
  EXPECT_FLOAT_EQ(g_gps.zoom, 1);
  g_gps.zoom = 1000000;
  press("Z IN");
  EXPECT_FLOAT_EQ(g_gps.zoom, 1000000);
}

// The first START finds no waypoint and sets the timer from 50 to 0. By the second a waypoint is
// active and the watch already runs, and the 50 stays. STOP works in two stages: the first halts
// the watch and keeps the time, the second, on a halted watch, clears it.
TEST_F(gps_page_test, start_and_stop_show_the_time_page) {
  g_gps.page = gps_page_compass;
  g_gps.timer = 50;
  press("START");
  EXPECT_EQ(g_gps.page, gps_page_time);
  EXPECT_EQ(g_gps.return_page, gps_page_compass);
  EXPECT_EQ(g_gps.stopwatch_running, 1);
  EXPECT_FLOAT_EQ(g_gps.timer, 0);
  g_gps.timer = 50;
  g_gps.active_waypoint = 1;
  press("START");
  EXPECT_FLOAT_EQ(g_gps.timer, 50);
  press("STOP");
  EXPECT_EQ(g_gps.stopwatch_running, 0);
  EXPECT_FLOAT_EQ(g_gps.timer, 50);
  press("STOP");
  EXPECT_FLOAT_EQ(g_gps.timer, 0);
}

TEST_F(gps_page_test, a_click_on_the_screen_plays_the_click_and_changes_nothing) {
  g_gps.page = gps_page_compass;
  gui_rect* screen = gui_driver::find(*page, rk_plain);
  ASSERT_NE(screen, nullptr);
  driver.click(root, *page, *screen);
  EXPECT_EQ(g_gps.page, gps_page_compass);
  EXPECT_EQ(count_sounds(4), 1);
}

// Both numbers have to be cleared: the recorder copies the own vehicle's waypoint_index into
// active_waypoint, so one left at 1 would bring the navigation back on the next run.
TEST_F(gps_page_test, quit_on_goto_cancels_navigation) {
  add_shared_waypoint(0, 100);
  vehicle* boat = make_own_vehicle(0, 0);
  boat->waypoint_index = 1;
  g_gps.active_waypoint = 1;
  g_gps.page = gps_page_goto;
  g_gps.return_page = gps_page_position;
  press("QUIT");
  EXPECT_EQ(boat->waypoint_index, 0);
  EXPECT_EQ(g_gps.active_waypoint, 0);
  EXPECT_EQ(g_gps.page, gps_page_position);
}

TEST_F(gps_page_test, goto_enter_holds_the_row_to_the_list) {
  for (int i = 0; i < 3; ++i) add_shared_waypoint(0, 100.0f * static_cast<float>(i + 1));
  vehicle* boat = make_own_vehicle(0, 0);
  g_gps.page = gps_page_goto;
  // Row 0 is the man overboard row, so the row number equals the waypoint number.
  g_gps.selection = 2;
  press("ENTER");
  EXPECT_EQ(g_gps.active_waypoint, 2);
  EXPECT_EQ(boat->waypoint_index, 2);
  // "v" has no limit of its own: ten presses past the last row.
  g_gps.page = gps_page_goto;
  g_gps.selection = 0;
  for (int i = 0; i < 10; ++i) press("v");
  // The selection runs on past the list while only buttons are pressed; ENTER then brings 10 down
  // to the last waypoint, 3.
  EXPECT_EQ(g_gps.selection, 10);
  press("ENTER");
  EXPECT_EQ(g_gps.active_waypoint, 3);
  EXPECT_EQ(boat->waypoint_index, 3);
}

TEST_F(gps_page_test, man_overboard_with_an_own_vehicle_drops_a_waypoint_astern) {
  vehicle* boat = make_own_vehicle(0, 0);
  // The fix differs from the vehicle's own place at the origin, which shows that the drop is
  // reckoned from the receiver's last position.
  g_gps.last_position = {50, 0, 200};
  g_gps.course = 0;  // north: astern is south
  g_gps.page = gps_page_goto;
  g_gps.selection = 0;
  press("ENTER");
  ASSERT_EQ(boat->waypoint_count, 1);
  EXPECT_EQ(boat->waypoint_index, 1);
  EXPECT_EQ(g_gps.active_waypoint, 1);
  EXPECT_NEAR(boat->waypoint_east[0] * 111120.0f, 50, 0.01f);
  // 200 m north less 100 m astern on a northerly course leaves 100; the factor turns degrees back
  // into metres.
  EXPECT_NEAR(boat->waypoint_north[0] * 111120.0f, 100, 0.01f);
  EXPECT_EQ(g_world.shared_waypoint_count, 1);  // re-synchronised from the vehicle
  EXPECT_EQ(messages, std::vector<int>{13});
}

TEST_F(gps_page_test, mark_and_mob_without_an_own_vehicle_keep_the_shared_list) {
  g_gps.east = 0.01f;
  g_gps.north = 0.02f;
  // A panned map moves the mark with it: 0.01 + 0.001 = 0.011 degrees east.
  g_gps.pan_east = 0.001f;
  g_gps.page = gps_page_mark;
  press("ENTER");
  ASSERT_EQ(g_world.shared_waypoint_count, 1);
  EXPECT_FLOAT_EQ(g_world.shared_waypoints[0][0], 0.011f);  // the map view's centre
  EXPECT_FLOAT_EQ(g_world.shared_waypoints[0][1], 0.02f);
  g_gps.page = gps_page_goto;
  g_gps.selection = 0;
  press("ENTER");
  EXPECT_EQ(g_world.shared_waypoint_count, 2);
  // The new waypoint is appended as number 2 and becomes the active one.
  EXPECT_EQ(g_gps.active_waypoint, 2);
  EXPECT_EQ(messages, (std::vector<int>{13, 13}));
  // The recorder keeps navigating to it.
  run_at(g_gps, 1000);
  run_at(g_gps, 1100);
  // Two runs are needed because the first only fixes the position. Without an own vehicle there is
  // no waypoint number to copy over the active one, so 2 must survive.
  EXPECT_EQ(g_gps.active_waypoint, 2);
}

TEST_F(gps_page_test, mark_with_an_own_vehicle_shows_the_vehicles_list) {
  vehicle* boat = make_own_vehicle(0, 0);
  // Emptied beforehand, so the count of 1 below has to come from the press.
  g_world.shared_waypoint_count = 0;
  g_gps.page = gps_page_mark;
  press("ENTER");
  EXPECT_EQ(boat->waypoint_count, 1);
  EXPECT_EQ(g_world.shared_waypoint_count, 1);
}

TEST_F(gps_page_test, a_full_list_takes_no_waypoint_and_says_so) {
  // 63 waypoints fill the list.
  for (int i = 0; i < 63; ++i) add_shared_waypoint(0, 10.0f * static_cast<float>(i));
  g_gps.active_waypoint = 5;
  for (int p : {gps_page_mark, gps_page_goto}) {
    // Cleared for each page, so the second pass cannot succeed on the text left by the first.
    g_world.status_text[0] = 0;
    g_gps.page = p;
    g_gps.selection = 0;
    press("ENTER");
    EXPECT_EQ(g_world.shared_waypoint_count, 63);
    EXPECT_EQ(g_gps.active_waypoint, 5);
    EXPECT_STREQ(g_world.status_text, "Waypoint list full");
  }
  EXPECT_TRUE(messages.empty());
}

// The columns are the state after ENTER, starting from waypoint 2 active, 3 waypoints, track index
// 40, and 9, 8 and 7 in the counters; a column that keeps its start value shows that the row
// leaves it alone. ELAPSE RESET clears both the leg time and the timer but not the trip. Row 9
// lies past the menu and must do nothing.
TEST_F(gps_page_test, menu_rows) {
  struct row {
    int selection;
    int active, count, track_index;
    float trip, leg_time, timer;
  } rows[] = {
      {0, 0, 3, 40, 9, 8, 7},  // CLEAR GOTO
      {1, 2, 3, 40, 9, 8, 7},  // BACK TRACK
      {2, 2, 2, 40, 9, 8, 7},  // DELETE WPT
      {3, 2, 3, 40, 9, 0, 0},  // ELAPSE RESET
      {4, 2, 3, 40, 0, 8, 7},  // TRIP RESET
      {5, 2, 3, 0, 9, 8, 7},   // CLEAR TRACK
      {6, 0, 0, 0, 0, 0, 0},   // CLEAR ALL
      {9, 2, 3, 40, 9, 8, 7},  // nothing
  };
  for (const row& c : rows) {
    // The list is rebuilt for each row, since some rows shorten, reverse or empty it.
    g_world.shared_waypoint_count = 0;
    for (int i = 0; i < 3; ++i) add_shared_waypoint(100.0f * static_cast<float>(i), 0);
    g_gps.active_waypoint = 2;
    g_gps.track_index = 40;
    g_gps.trip_distance = 9;
    g_gps.leg_time = 8;
    g_gps.timer = 7;
    g_gps.page = gps_page_menu;
    g_gps.selection = c.selection;
    gps_menu_enter(g_gps);
    EXPECT_EQ(g_gps.active_waypoint, c.active) << c.selection;
    EXPECT_EQ(g_world.shared_waypoint_count, c.count) << c.selection;
    EXPECT_EQ(g_gps.track_index, c.track_index) << c.selection;
    EXPECT_FLOAT_EQ(g_gps.trip_distance, c.trip) << c.selection;
    EXPECT_FLOAT_EQ(g_gps.leg_time, c.leg_time) << c.selection;
    EXPECT_FLOAT_EQ(g_gps.timer, c.timer) << c.selection;
  }
  // BACK TRACK reversed the list.
  g_world.shared_waypoint_count = 0;
  for (int i = 0; i < 3; ++i) add_shared_waypoint(100.0f * static_cast<float>(i), 0);
  g_gps.selection = 1;
  gps_menu_enter(g_gps);
  // The points were added at 0, 100 and 200 m east, so after the reversal the first one lies at
  // 200.
  EXPECT_NEAR(g_world.shared_waypoints[0][0] * 111120.0f, 200, 0.01f);
}

// With an own vehicle, clearing has to reach its list, its waypoint number and the shared list
// together; a number left at 1 would point into an empty list.
TEST_F(gps_page_test, clear_all_empties_the_own_vehicles_list) {
  vehicle* boat = make_own_vehicle(0, 0);
  g_world.add_waypoint(0.001f, 0.001f, 0);
  boat->waypoint_index = 1;
  g_gps.selection = 6;
  gps_menu_enter(g_gps);
  EXPECT_EQ(boat->waypoint_count, 0);
  EXPECT_EQ(boat->waypoint_index, 0);
  EXPECT_EQ(g_world.shared_waypoint_count, 0);
}

TEST_F(gps_page_test, a_rebuild_keeps_the_operators_state) {
  g_gps.page = gps_page_head_up;
  g_gps.zoom = 777;
  g_gps.selection = 2;
  // A second build event on the same window, as opposed to opening a new page, must lay the page
  // out again without resetting the receiver.
  gps_window_proc(page, event_build);
  EXPECT_EQ(g_gps.page, gps_page_head_up);
  EXPECT_FLOAT_EQ(g_gps.zoom, 777);
  EXPECT_EQ(g_gps.selection, 2);
}

// A page of a cockpit panel: a window without a parent.
TEST_F(gps_page_test, a_parentless_page_owns_its_receiver_until_it_closes) {
  // Counts are compared with this starting value, so receivers left from elsewhere do not matter.
  const int before = gps_panel_receiver_count();
  auto panel_page = std::make_unique<gui_window>();
  panel_page->handler = gps_window_proc;
  gps_window_proc(panel_page.get(), event_build);
  gps_receiver* own = gps_panel_receiver(panel_page.get());
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, &g_gps);
  EXPECT_EQ(own->window, panel_page.get());
  // There is no root to take a size from, so the scale is 1 instead of the 1.125 of the page in
  // the root.
  EXPECT_FLOAT_EQ(own->scale, 1);
  EXPECT_EQ(panel_page->page_slot(0), panel_page->id);
  EXPECT_EQ(gps_panel_receiver_count(), before + 1);
  // Its per-frame event runs its own recorder, not the global one's.
  put_camera(10, 0);
  // Both receivers start with a last tick of 0, so 500 in one and 0 in the other tells which
  // recorder ran.
  g_world.now_ms = 500;
  gps_window_proc(panel_page.get(), event_frame);
  EXPECT_EQ(own->last_tick_ms, 500);
  EXPECT_EQ(g_gps.last_tick_ms, 0);
  gps_window_proc(panel_page.get(), event_close);
  EXPECT_EQ(gps_panel_receiver(panel_page.get()), nullptr);
  EXPECT_EQ(gps_panel_receiver_count(), before);
  // Any later event starts a fresh one.
  gps_window_proc(panel_page.get(), event_build);
  EXPECT_EQ(gps_panel_receiver_count(), before + 1);
  // The tick of 500 from before the close is gone, so the receiver was made anew and not revived.
  EXPECT_EQ(gps_panel_receiver(panel_page.get())->last_tick_ms, 0);
  // The window's own close on destruction frees it.
  panel_page.reset();
  EXPECT_EQ(gps_panel_receiver_count(), before);
}

// With its handler removed, the window cannot pass a close event on, so its receiver outlives it.
// Building the next parentless page drops the stale entry: one added and one dropped leaves before
// + 1, not before + 2.
TEST_F(gps_page_test, a_parentless_page_gone_without_its_close_is_dropped_later) {
  const int before = gps_panel_receiver_count();
  auto gone = std::make_unique<gui_window>();
  gps_window_proc(gone.get(), event_build);
  EXPECT_EQ(gps_panel_receiver_count(), before + 1);
  gone->handler = nullptr;  // destroyed without a close event
  gone.reset();
  // A local object cannot reuse the heap address just freed, so the unchanged count really comes
  // from dropping the old receiver and not from finding it again under the same address.
  gui_window other;
  gps_window_proc(&other, event_build);
  EXPECT_EQ(gps_panel_receiver_count(), before + 1);
  gps_window_proc(&other, event_close);
  EXPECT_EQ(gps_panel_receiver_count(), before);
}

}  // namespace
