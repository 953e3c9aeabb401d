// Instant replay over fixture recordings: opening stops the live vehicles,
// Stop and the slider align every vehicle on its last records, a vehicle
// without records, trims at both ends, closing resumes, loaded replays loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "scene_graph/frame.h"
#include "support_vehicle_pages.h"
#include "windows/sim_pages.h"
#include "windows/vehicle_page_parts.h"

namespace {

// The vehicles are given recordings of unequal length, and the tests follow each one's
// replay_index while Stop, the slider and the trims act on all of them together.
class instant_replay_page_test : public vehicle_pages_test {
 protected:
  // Two recorded vehicles of 300 and 500 records; the first is the own one.
  void record_two() {
    first = add("Launch");
    second = add("Tug");
    give_records(*first, 300);
    give_records(*second, 500);
    g_scene.select_vehicle(0, 0);
  }
  // 0 is the start of the common window and 255 its end. The slider is made the active child
  // before the handler gets the drag event, as in a real drag.
  void scrub(float value) {
    gui_window* s = page->child_slot(0, 1);
    s->set_slider_value(value);
    page->set_active_child(s);
    page->handler(page, event_child_dragged);
  }
  gui_rect* stop() { return page->rect_slot(0, 3); }
  std::string status() { return page->rect_slot(2, 1)->get_text(); }
  vehicle* first = nullptr;
  vehicle* second = nullptr;
};

TEST_F(instant_replay_page_test, opening_freezes_live_vehicles_and_shows_the_paths) {
  record_two();
  // A tow line between the two vehicles gives the opening something to let go.
  first->tow_cable->attached_body = second->hook_cable;
  open(instant_replay_page);
  for (const vehicle* v : {first, second}) {
    EXPECT_EQ(v->replay_on, 1);
    EXPECT_EQ(v->replay_playing, 0);
  }
  EXPECT_EQ(first->tow_cable->attached_body, nullptr) << "lines are let go";
  EXPECT_EQ(g_app.replay_path_option, 1);
  EXPECT_EQ(page->rect_slot(1, 2)->checked, 1);
  EXPECT_FALSE(instant_replay_playing());
}

// The window is the shorter recording, 300, counted back from each vehicle's last record. Its
// start is 0 for the first and 500 - 300 = 200 for the second; its end is 299 and 499.
TEST_F(instant_replay_page_test, stop_and_the_slider_align_every_vehicle_on_the_common_window) {
  record_two();
  open(instant_replay_page);
  EXPECT_EQ(common_replay_window(), 300);
  click(stop());
  EXPECT_EQ(first->replay_index, 0);
  EXPECT_EQ(second->replay_index, 200);
  // The fixture's records carry their own index as x, so record 200 stands at x = 200.
  EXPECT_NEAR(second->frame->local.m[3][0], 200, 1e-3) << "shown at its record";
  scrub(255);
  EXPECT_EQ(first->replay_index, 299);
  EXPECT_EQ(second->replay_index, 499);
  EXPECT_NEAR(second->frame->local.m[3][0], 499, 1e-3) << "the last record itself";
  // Times follow the recorder's interval, the short one and the long one.
  g_app.replay_time = 200;
  frame();
  // The interval is in milliseconds: record 299 at 0.2 s is 59.80, and 300 records make 60.00.
  EXPECT_EQ(status(), "Stopped 59.80 / 60.00 sec");
  g_app.replay_time = 1000;
  frame();
  EXPECT_EQ(status(), "Stopped 299.00 / 300.00 sec");
}

// An empty recording must not pull the window down to 0 while others have records. Once it is the
// only one left the window is 0, and Stop has to cope with that.
TEST_F(instant_replay_page_test, a_vehicle_without_records_leaves_the_window_alone) {
  record_two();
  vehicle* idle = add("Sloop");
  open(instant_replay_page);
  EXPECT_EQ(common_replay_window(), 300);
  click(stop());
  EXPECT_EQ(first->replay_index, 0);
  EXPECT_EQ(second->replay_index, 200);
  EXPECT_EQ(idle->replay_index, 0);
  // The higher index goes first; removing 0 first would shift the others down, and index 1 would
  // then be the idle vehicle.
  g_scene.remove_vehicle(1);
  g_scene.remove_vehicle(0);
  ASSERT_EQ(at(0), idle);
  EXPECT_EQ(common_replay_window(), 0);
  click(stop());
  EXPECT_EQ(idle->record_count, 0);
}

// Trim Before keeps the shown record: the first vehicle stands at 0 and loses nothing, the second
// at 200 and keeps 500 - 200 = 300. Trim After at record 299 finds nothing behind it.
TEST_F(instant_replay_page_test, trims_at_the_first_and_last_record_keep_everything) {
  record_two();
  open(instant_replay_page);
  click(stop());
  click(page->rect_slot(0, 4));  // Trim Before at each vehicle's shown record
  EXPECT_EQ(first->record_count, 300);
  EXPECT_EQ(second->record_count, 300) << "the 200 records before went";
  scrub(255);
  click(page->rect_slot(0, 5));  // Trim After at the last record
  EXPECT_EQ(first->record_count, 300);
  EXPECT_EQ(second->record_count, 300);
}

// replay_loop marks the second vehicle as a loaded replay. It keeps its replay state through
// opening and closing, while the live one is handed back to the dynamics.
TEST_F(instant_replay_page_test, closing_resumes_live_vehicles_and_loaded_replays_loop_on) {
  record_two();
  second->replay_loop = 1;
  open(instant_replay_page);
  EXPECT_EQ(second->replay_playing, 1) << "a loaded replay plays while the page is open";
  click(page->rect_slot(0, 1));  // Play
  EXPECT_TRUE(instant_replay_playing());
  scrub(0);
  page->close();
  EXPECT_EQ(first->replay_on, 0);
  EXPECT_EQ(first->replay_playing, 0);
  EXPECT_NEAR(first->main_element->local.m[3][0], first->frame->local.m[3][0], 1e-5)
      << "the dynamics start where the replay left the vehicle";
  EXPECT_EQ(second->replay_on, 1);
  EXPECT_EQ(second->replay_loop, 1);
  EXPECT_EQ(g_app.replay_path_option, 0);
  EXPECT_FALSE(instant_replay_playing());
}

// The page is opened before there is a vehicle, so the same button first answers with a message
// and then, after record_two, with the name prompt. The file takes the typed name, not the
// suggested one.
TEST_F(instant_replay_page_test, save_replay_asks_for_a_name_and_writes_the_own_recording) {
  open(instant_replay_page);
  click(page->rect_slot(0, 6));
  EXPECT_STREQ(g_overlay.message_text, "Select your vehicle first");
  record_two();
  click(page->rect_slot(0, 6));
  EXPECT_STREQ(g_overlay.message_input, "Launch_replay_000");
  answer(1, "lap1");
  EXPECT_TRUE(folder.exists("replays/lap1.rep"));
}

}  // namespace
