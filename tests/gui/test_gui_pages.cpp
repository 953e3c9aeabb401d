/*
 * Tests how pages live under a GUI root: opening, reusing, toggling, closing and replacing them,
 * and the numbered commands that open them. A test gives the root a kind, acts on it directly or
 * puts a number in g_overlay.gui_command and calls update(), then looks pages up by their handler,
 * which serves as a page's identity. Handlers log their events through a shared pointer, so the
 * tests can check the order of build, close and reshown. Some handlers also change the tree while
 * they are being called, which the root has to survive.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "app/globals.h"
#include "design/design_pages.h"
#include "gui/gui.h"
#include "gui/main_pages.h"
#include "situations/situation_pages.h"
#include "support_gui.h"
#include "windows/scenery_maps.h"
#include "windows/sim_pages.h"

namespace {

// Handlers are plain functions, so the log of the running test is reached through this pointer,
// which is null between tests.
event_log* page_recording = nullptr;

// A dialog page that logs its events.
void logged_page(gui_window* w, int event) {
  if (page_recording) page_recording->events.push_back(event);
  if (event == event_build) {
    w->set_frame(-0.3f, -0.2f, 0.3f, 0.2f, wk_dialog);
    w->open = 1;
  }
}

// Logs nothing, so a log holds the events of logged_page alone even when both pages are open.
void other_page(gui_window* w, int event) {
  if (event == event_build) {
    w->set_frame(-0.3f, -0.2f, 0.3f, 0.2f, wk_dialog);
    w->open = 1;
  }
}

class gui_pages_test : public ::testing::Test {
 protected:
  void SetUp() override {
    page_recording = &log;
    // The scene, the world and the product name are globals shared with other tests, so each test
    // starts from known values. The null own vehicle matters to command 39, the name to the
    // message caption.
    g_world = scene_proxie{};
    g_scene.own_vehicle = nullptr;
    std::snprintf(g_app.product_name, sizeof g_app.product_name, "%s", "Marivane");
  }
  void TearDown() override { page_recording = nullptr; }
  gui_driver driver;
  event_log log;
  gui root;
};

TEST_F(gui_pages_test, a_dialog_opened_twice_is_reused_and_told_it_is_shown_again) {
  root.kind = wk_menu_bar;
  root.open_page(logged_page);
  root.open_page(other_page);
  gui_window* first = root.find_page(logged_page);
  // Hidden by hand, without an event, which is why the log below has no close between build and
  // reshown.
  first->open = 0;
  root.open_page(logged_page);
  // Still two children: the hidden window was found by its handler and used again.
  EXPECT_EQ(root.child_count, 2);
  EXPECT_EQ(log.events, (std::vector<int>{event_build, event_reshown}));
  // Brought to the front: drawn last, hit first.
  EXPECT_EQ(root.last_child(), first);
  EXPECT_EQ(first->open, 1);
}

TEST_F(gui_pages_test, a_full_screen_root_keeps_one_dialog_but_the_message_box) {
  // A panel root replaces its dialog when another opens, where the menu bar root of the test above
  // keeps both.
  root.kind = wk_panel;
  root.open_page(logged_page);
  root.open_page(other_page);
  // The first dialog was closed and destroyed.
  EXPECT_EQ(root.find_page(logged_page), nullptr);
  EXPECT_EQ(log.events, (std::vector<int>{event_build, event_close}));
  // The message box is the exception: it opens beside the dialog, which stays.
  root.open_page(message_page);
  EXPECT_NE(root.find_page(other_page), nullptr);
  EXPECT_NE(root.find_page(message_page), nullptr);
}

TEST_F(gui_pages_test, toggling_closes_then_reshows_the_same_content) {
  root.kind = wk_menu_bar;
  // The result tells whether the page is open after the call.
  EXPECT_TRUE(root.toggle_page(logged_page));
  gui_window* w = root.find_page(logged_page);
  w->add_rect();
  w->last_rect()->set_kind(0, 0, 0.1f, 0.1f, rk_label);
  w->last_rect()->set_text("kept");
  EXPECT_FALSE(root.toggle_page(logged_page));
  // Toggling off only hides the window and keeps its rects, so the label is still there on the way
  // back. close_page destroys the window instead.
  EXPECT_EQ(w->open, 0);
  EXPECT_TRUE(root.toggle_page(logged_page));
  EXPECT_EQ(root.find_page(logged_page), w);
  EXPECT_STREQ(w->last_rect()->get_text(), "kept");
  EXPECT_EQ(log.events, (std::vector<int>{event_build, event_close, event_reshown}));
}

TEST_F(gui_pages_test, pages_open_only_on_page_roots) {
  for (int32_t kind : {wk_list_box, wk_none, wk_slider}) {
    root.kind = kind;
    // Set to 1 so that the check below shows open_page resetting it even when it opens nothing.
    g_gui_context.edit_mode = 1;
    root.open_page(logged_page);
    EXPECT_EQ(root.child_count, 0);
    EXPECT_FALSE(root.toggle_page(logged_page));
    EXPECT_EQ(g_gui_context.edit_mode, 0);
  }
}

TEST_F(gui_pages_test, close_page_tells_and_destroys_only_its_pages) {
  root.kind = wk_menu_bar;
  // Children are added by hand because open_page would reuse the first window with this handler
  // rather than make a second.
  root.add_child();
  root.last_child()->handler = logged_page;
  root.open_page(other_page);
  root.add_child();
  root.last_child()->handler = logged_page;
  root.last_child()->open = 0;
  root.close_page(logged_page);
  // Both windows are told, the hidden one included, and only other_page is left.
  EXPECT_EQ(log.count(event_close), 2);
  EXPECT_EQ(root.child_count, 1);
  EXPECT_NE(root.find_page(other_page), nullptr);
  // Closing a page that is not there changes nothing.
  root.close_page(keys_page);
  EXPECT_EQ(root.child_count, 1);
}

TEST_F(gui_pages_test, set_page_closes_the_old_page_and_its_children) {
  root.set_page(logged_page);
  // The build event made the root a dialog; as a menu bar it can take child pages.
  root.kind = wk_menu_bar;
  root.open_page(other_page);
  root.set_page(main_menu_bar);
  EXPECT_EQ(root.kind, wk_menu_bar);
  // The root itself ran logged_page, so the close comes from its own handler being replaced.
  EXPECT_EQ(log.events, (std::vector<int>{event_build, event_close}));
  EXPECT_EQ(root.handler, main_menu_bar);
}

TEST_F(gui_pages_test, commands_run_once_on_the_next_update_of_an_open_root) {
  root.kind = wk_menu_bar;
  struct command_case {
    int32_t command;
    page_handler page;
  };
  const command_case cases[] = {
      {5, video_page},         {6, sound_page},          {9, keyboard_page},     {10, load_situation_page},
      {18, weather_time_page}, {21, water_settings_page}, {23, select_vehicles_page}, {26, vehicle_views_page},
      {41, vehicle_gallery_page}, {44, dock_anchor_page},
      {51, lights_page}, {52, sails_page},    {54, situation_editor_page}, {55, scenery_map_editor_page},
  };
  for (const command_case& c : cases) {
    g_overlay.gui_command = c.command;
    root.update();
    // The command is reset as it runs, so the next update does not open the page again.
    EXPECT_EQ(g_overlay.gui_command, 0);
    gui_window* page = root.find_page(c.page);
    ASSERT_NE(page, nullptr) << c.command;
    EXPECT_EQ(page->open, 1);
  }
  // The help pages are built: each opens with its text box.
  for (const command_case& c : {command_case{33, keys_page}, command_case{34, about_page}}) {
    g_overlay.gui_command = c.command;
    root.update();
    gui_window* page = root.find_page(c.page);
    ASSERT_NE(page, nullptr) << c.command;
    EXPECT_EQ(page->open, 1);
    EXPECT_NE(page->find_child_by_kind(wk_text_box), nullptr) << c.command;
  }
}

TEST_F(gui_pages_test, commands_without_an_action_are_only_reset) {
  root.kind = wk_menu_bar;
  // Unused numbers, large and negative ones included, must be consumed without opening a page.
  for (int32_t command : {48, 49, 50, 56, 1000, -4}) {
    g_overlay.gui_command = command;
    root.update();
    EXPECT_EQ(g_overlay.gui_command, 0);
    EXPECT_EQ(root.child_count, 0) << command;
  }
  // No own vehicle: the vehicle designer opens nothing.
  g_overlay.gui_command = 39;
  root.update();
  EXPECT_EQ(root.child_count, 0);
}

TEST_F(gui_pages_test, a_command_waits_while_the_root_is_closed) {
  root.kind = wk_menu_bar;
  root.open = 0;
  g_overlay.gui_command = 34;
  root.update();
  EXPECT_EQ(root.find_page(about_page), nullptr);
  // The number stays in place while the root is closed and runs on the first update after it
  // opens.
  EXPECT_EQ(g_overlay.gui_command, 34);
  root.open = 1;
  root.update();
  EXPECT_NE(root.find_page(about_page), nullptr);
}

TEST_F(gui_pages_test, display_change_rebuilds_the_root_page_and_reopens_video) {
  root.set_page(main_menu_bar);
  g_overlay.gui_command = 11;
  root.update();
  EXPECT_EQ(root.handler, main_menu_bar);
  EXPECT_EQ(root.kind, wk_menu_bar);
  EXPECT_EQ(root.last_child(), root.find_page(video_page));

  // A root with no page of its own has nothing to rebuild, so it gets the start screen, and the
  // video page on top of that.
  gui other;
  other.kind = wk_dialog;
  g_overlay.gui_command = 11;
  other.update();
  EXPECT_EQ(other.handler, start_screen);
  EXPECT_EQ(other.kind, wk_panel);
  EXPECT_NE(other.find_page(video_page), nullptr);
}

TEST_F(gui_pages_test, exclusive_sisters_close_each_other) {
  root.kind = wk_menu_bar;
  g_overlay.gui_command = 15;
  root.update();
  g_overlay.gui_command = 16;
  root.update();
  EXPECT_EQ(root.find_page(texture_design_page), nullptr);
  EXPECT_NE(root.find_page(vegetation_design_page), nullptr);
  // Command 29 runs between the two design pages. After 17 the vegetation page must be gone and
  // the object page open.
  g_overlay.gui_command = 29;
  root.update();
  g_overlay.gui_command = 17;
  root.update();
  EXPECT_EQ(root.find_page(vegetation_design_page), nullptr);
  EXPECT_NE(root.find_page(object_design_page), nullptr);
  g_overlay.gui_command = 46;
  root.update();
  g_overlay.gui_command = 47;
  root.update();
  EXPECT_EQ(root.find_page(aviation_radar_page), nullptr);
  EXPECT_NE(root.find_page(weapons_page), nullptr);
}

TEST_F(gui_pages_test, message_box_fills_the_overlay_fields_cut_to_fit) {
  root.kind = wk_menu_bar;
  root.open_page(logged_page);
  gui_window* owner = root.find_page(logged_page);
  const std::string long_text(600, 'q');
  root.message_box(owner, "Save", long_text.c_str(), 3, 17, "name");
  EXPECT_STREQ(g_overlay.message_caption, "Marivane - Save");
  // 600 characters are cut to 255, not counting the terminator.
  EXPECT_EQ(std::strlen(g_overlay.message_text), 255u);
  EXPECT_STREQ(g_overlay.message_input, "name");
  // The owner is kept as a reference that is resolved on use, not as a bare pointer, so it yields
  // null once the window is destroyed.
  EXPECT_EQ(resolve(g_overlay.message_owner), owner);
  EXPECT_EQ(g_overlay.message_tag, 17);
  EXPECT_EQ(g_overlay.message_kind, 3);
  EXPECT_NE(root.find_page(message_page), nullptr);
  // The owner goes before the answer: the answer has nobody to reach.
  root.close_page(logged_page);
  EXPECT_EQ(resolve(g_overlay.message_owner), nullptr);
  g_gui_context.reset();
  EXPECT_STREQ(g_overlay.message_caption, "");
  // An id of 0 is a reference to no window.
  EXPECT_EQ(g_overlay.message_owner.id, 0u);
}

// A page that takes itself apart when clicked, and one that opens a page on
// its root while it is closed by a clear.
void self_clearing_page(gui_window* w, int event) {
  if (event == event_build) {
    w->set_frame(-0.3f, -0.2f, 0.3f, 0.2f, wk_dialog);
    w->add_rect();
    w->last_rect()->set_kind(-0.1f, -0.1f, 0.1f, 0.1f, rk_button);
    w->last_rect()->set_text("Go");
    w->open = 1;
  } else if (event == event_click) {
    // Destroys w while its own handler is still running, so nothing after this call may touch w.
    w->parent->close_page(self_clearing_page);
  }
}

void reopening_page(gui_window* w, int event) {
  if (event == event_build) {
    w->set_frame(-0.3f, -0.2f, 0.3f, 0.2f, wk_dialog);
    w->open = 1;
  } else if (event == event_close && w->parent) {
    w->parent->open_page(other_page);
  }
}

TEST_F(gui_pages_test, handlers_may_change_the_tree_during_their_event) {
  root.kind = wk_menu_bar;
  root.open_page(self_clearing_page);
  gui_window* owner = nullptr;
  gui_rect* go = driver.find(root, rk_button, "Go", &owner);
  ASSERT_NE(go, nullptr);
  driver.click(root, *owner, *go);
  EXPECT_EQ(root.find_page(self_clearing_page), nullptr);

  root.open_page(reopening_page);
  root.close_page(reopening_page);
  EXPECT_NE(root.find_page(other_page), nullptr);
  // Told of its close by a clear, it opens a page that outlives the clear.
  root.open_page(reopening_page);
  root.clear();
  // Only the page opened during the clear is left; the windows that were there before it are gone.
  ASSERT_EQ(root.child_count, 1);
  EXPECT_EQ(root.child_at(0)->handler, other_page);
}

TEST_F(gui_pages_test, tree_events_reach_open_pages_last_child_first) {
  root.kind = wk_menu_bar;
  root.open_page(logged_page);
  root.open_page(other_page);
  log.clear();
  root.send_event_to_tree(event_wheel_forward);
  // The log belongs to logged_page alone: one entry while it is open, and none below once it is
  // closed.
  EXPECT_EQ(log.events, (std::vector<int>{event_wheel_forward}));
  root.find_page(logged_page)->open = 0;
  root.send_event_to_tree(event_wheel_back);
  EXPECT_EQ(log.count(event_wheel_back), 0);
}

}  // namespace
