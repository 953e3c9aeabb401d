/*
 * Checks who holds the keyboard, the edit buffer and other GUI-wide state as presses move between
 * a field, a row and a list, and that these holds vanish with the window they name. The fixture
 * opens one form page under a root; the driver presses its rects, and results are read from
 * g_gui_context, g_overlay and the page's event log. Holds are references that resolve to null
 * once their target is destroyed. The editor works on a copy of the text, which commit_edit writes
 * back to the focused field, so tests set up a hold, move or destroy its target, then commit or
 * send keys.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "app/globals.h"
#include "gui/gui.h"
#include "support_gui.h"

namespace {

event_log* recording = nullptr;

// A dialog with a list box, an edit field and a row of its own.
void form_page(gui_window* w, int event) {
  // Events are recorded before the filter below, so the log also has those the page does not act
  // on.
  if (recording) recording->events.push_back(event);
  if (event != event_build) return;
  // This comes first because set_frame rebuilds the window and drops the rects and children it
  // had.
  w->set_frame(-0.8f, -0.6f, 0.8f, 0.6f, wk_dialog);
  w->add_rect();
  w->last_rect()->set_kind(-0.7f, 0.3f, -0.1f, 0.38f, rk_edit);
  w->last_rect()->set_text("abc");
  w->add_rect();
  w->last_rect()->set_kind(-0.7f, 0.1f, -0.1f, 0.2f, rk_row);
  w->last_rect()->set_text("own row");
  w->add_rect();
  w->last_rect()->set_kind(-0.7f, -0.2f, -0.1f, -0.1f, rk_button);
  w->last_rect()->set_text("OK");
  w->add_child();
  gui_window* list = w->last_child();
  list->set_frame(0.1f, -0.5f, 0.7f, 0.3f, wk_list_box);
  for (const char* item : {"alpha", "beta", "gamma"}) list->add_list_item(item);
  w->open = 1;
}

class gui_focus_test : public ::testing::Test {
 public:
  void SetUp() override {
    // Set before the page opens, so the log already holds the build event when a test starts;
    // tests that compare or count events clear it where that matters.
    recording = &log;
    root.kind = wk_menu_bar;
    root.open_page(form_page);
    page = root.find_page(form_page);
    list = page->last_child();
  }
  // Runs before the members are destroyed, so a handler called while the root goes away finds no
  // log to write to.
  void TearDown() override { recording = nullptr; }

  // Gives the page's window every hold the GUI has: edit field, list keys,
  // key capture, message ownership, tooltip.
  void take_every_hold() {
    // Two holds are gained by real presses and checked at once, since the press on the list moves
    // the keyboard on. The remaining ones are assigned directly.
    driver.press(root, *page, *driver.find(*page, rk_edit));
    driver.release(root);
    EXPECT_EQ(g_gui_context.edit_mode, 1);
    EXPECT_EQ(resolve(g_gui_context.edit_window), page);
    driver.press(root, *list, *driver.find(*list, rk_row, "beta"));
    driver.release(root);
    EXPECT_EQ(resolve(g_gui_context.key_focus_window), list);
    g_gui_context.capture_window = make_window_ref(page);
    g_gui_context.marker_window = make_window_ref(list);
    g_gui_context.hovered_external = make_window_ref(page);
    // This one refers to a rect, not a window, so it must also go when the page survives but its
    // rects are rebuilt.
    g_gui_context.tooltip_rect = make_rect_ref(page->first_rect());
    g_overlay.message_owner = make_window_ref(page);
  }

  void expect_no_holds() {
    EXPECT_EQ(resolve(g_gui_context.edit_window), nullptr);
    EXPECT_EQ(resolve(g_gui_context.key_focus_window), nullptr);
    EXPECT_EQ(resolve(g_gui_context.capture_window), nullptr);
    EXPECT_EQ(resolve(g_gui_context.marker_window), nullptr);
    EXPECT_EQ(resolve(g_gui_context.hovered_external), nullptr);
    EXPECT_EQ(resolve(g_gui_context.tooltip_rect), nullptr);
    EXPECT_EQ(resolve(g_overlay.message_owner), nullptr);
    // Keys and the commit find no window to write into.
    commit_edit();
    // Enter belongs to an edit field and Down to a list, so the two keys try both kinds of
    // keyboard holder.
    root.key_down(VK_RETURN);
    root.key_down(VK_DOWN);
  }

  gui_driver driver;
  event_log log;
  gui root;
  gui_window* page = nullptr;
  gui_window* list = nullptr;
};

TEST_F(gui_focus_test, a_row_takes_the_focus_and_a_press_elsewhere_clears_it) {
  gui_rect* row = driver.find(*page, rk_row, "own row");
  driver.click(root, *page, *row);
  // Focus is stored as the rect's index plus one, which leaves 0 to mean that no rect has it.
  EXPECT_EQ(page->focus, page->index_of(row) + 1);
  driver.click(root, *page, *driver.find(*page, rk_button, "OK"));
  EXPECT_EQ(page->focus, 0);
}

TEST_F(gui_focus_test, a_list_keeps_its_selection_through_presses_on_its_scroll_bar) {
  driver.click(root, *list, *driver.find(*list, rk_row, "gamma"));
  EXPECT_EQ(list->selected_list_index(), 2);
  // The arrow is a rect of the same list window, so a press on it must not be taken for a choice
  // of row.
  driver.click(root, *list, *list->find_rect_by_kind(rk_up_arrow));
  EXPECT_EQ(list->selected_list_index(), 2);
  // The parent heard of the row (10, 11) but not of the arrow press.
  EXPECT_EQ(log.count(event_child_pressed), 1);
}

TEST_F(gui_focus_test, the_edit_field_takes_the_keyboard_and_enter_ends_it) {
  driver.click(root, *page, *driver.find(*page, rk_edit));
  EXPECT_EQ(g_gui_context.edit_mode, 1);
  EXPECT_STREQ(g_gui_context.edit_buffer, "abc");
  EXPECT_EQ(g_gui_context.caret, 3);
  // Appended straight to the working copy, past the key handling, so the field can get its "d"
  // from nothing but commit_edit.
  std::strcat(g_gui_context.edit_buffer, "d");
  commit_edit();
  EXPECT_STREQ(driver.find(*page, rk_edit)->get_text(), "abcd");
  // Drops the build and press events, so that the comparison below sees what Enter alone causes.
  log.clear();
  root.key_down(VK_RETURN);
  EXPECT_EQ(log.events, (std::vector<int>{event_enter}));
  EXPECT_EQ(g_gui_context.edit_mode, 0);
  EXPECT_EQ(page->focus, 0);
}

TEST_F(gui_focus_test, commit_writes_only_into_an_edit_field_within_its_buffer) {
  driver.click(root, *page, *driver.find(*page, rk_edit));
  // The focus moved to a rect without an edit buffer: nothing is written.
  gui_rect* row = driver.find(*page, rk_row, "own row");
  // Editing is still on while the focus names a row, so commit_edit has to check the kind of its
  // target and not rely on edit mode.
  page->focus = page->index_of(row) + 1;
  std::snprintf(g_gui_context.edit_buffer, sizeof g_gui_context.edit_buffer, "%s", "intruder");
  commit_edit();
  EXPECT_STREQ(row->get_text(), "own row");
  // A full working copy still fits the field.
  page->focus = page->index_of(driver.find(*page, rk_edit)) + 1;
  // The largest text the working copy can hold, its last byte being the terminator; the field's
  // own 2048 bytes must take it uncut.
  std::memset(g_gui_context.edit_buffer, 'z', edit_buffer_size - 1);
  g_gui_context.edit_buffer[edit_buffer_size - 1] = 0;
  commit_edit();
  EXPECT_EQ(std::strlen(driver.find(*page, rk_edit)->get_text()), static_cast<size_t>(edit_buffer_size - 1));
}

TEST_F(gui_focus_test, a_field_too_long_for_the_editor_is_not_edited) {
  gui_rect* field = driver.find(*page, rk_edit);
  field->set_text(std::string(1500, 'L').c_str());
  // Puts foreign text in the working buffer. If the commit below went ahead, the field would
  // shrink from 1500 characters to 11.
  std::snprintf(g_gui_context.edit_buffer, sizeof g_gui_context.edit_buffer, "%s", "other field");
  driver.click(root, *page, *field);
  EXPECT_EQ(g_gui_context.edit_mode, 0);
  commit_edit();
  EXPECT_EQ(std::strlen(field->get_text()), 1500u);
}

TEST_F(gui_focus_test, every_way_of_destroying_a_window_drops_its_holds) {
  struct destroy_case {
    const char* how;
    std::function<void(gui_focus_test&)> destroy;
  };
  // Each case gets a page with fresh holds and destroys it, or its contents, by a different route;
  // the same checks then follow.
  const destroy_case cases[] = {
      {"close_page", [](gui_focus_test& t) { t.root.close_page(form_page); }},
      {"remove_child", [](gui_focus_test& t) { t.root.remove_child(t.root.index_of_child(t.page)); }},
      {"clear", [](gui_focus_test& t) { t.root.clear(); }},
      {"set_frame of the root", [](gui_focus_test& t) { t.root.set_frame(-1, -1, 1, 1, wk_menu_bar); }},
      {"page rebuilt by set_frame", [](gui_focus_test& t) { t.page->set_frame(0, 0, 1, 1, wk_dialog); }},
      // A hidden page is destroyed without being told: its capture must go too.
      {"hidden and cleared",
       [](gui_focus_test& t) {
         t.page->open = 0;
         t.root.set_page(nullptr);
         t.root.clear();
       }},
      {"front dialogs of a full-screen root",
       [](gui_focus_test& t) {
         t.root.kind = wk_panel;
         t.root.close_front_dialogs();
       }},
  };
  for (const destroy_case& c : cases) {
    SCOPED_TRACE(c.how);
    // Most cases leave no page behind, and some change the root's kind, so both are restored
    // before the next one.
    if (!root.find_page(form_page)) {
      root.kind = wk_menu_bar;
      root.open_page(form_page);
    }
    // The page may be a new object by now, so pointers from the previous round must not be used.
    page = root.find_page(form_page);
    list = page->last_child();
    take_every_hold();
    c.destroy(*this);
    // References to the page itself still resolve after a rebuild, so just the list and the
    // tooltip rect are checked here. The page is then closed to make the general check apply.
    if (std::strcmp(c.how, "page rebuilt by set_frame") == 0) {
      // The page lives on; only its list and rects went.
      EXPECT_EQ(resolve(g_gui_context.key_focus_window), nullptr);
      EXPECT_EQ(resolve(g_gui_context.tooltip_rect), nullptr);
      root.close_page(form_page);
    }
    expect_no_holds();
  }
}

TEST_F(gui_focus_test, a_list_holding_the_keys_loses_them_when_its_page_closes) {
  driver.click(root, *list, *driver.find(*list, rk_row, "alpha"));
  EXPECT_EQ(g_gui_context.key_focus, 1);
  // Hides the page without closing it; the next update has to notice this and take the keys from
  // the list inside.
  page->open = 0;
  root.update();
  EXPECT_EQ(g_gui_context.key_focus, 0);
}

TEST_F(gui_focus_test, a_pending_type_ahead_of_a_destroyed_list_tells_nobody) {
  driver.click(root, *list, *driver.find(*list, rk_row, "alpha"));
  list->list_key('b');
  // The pending search and its start time are set by hand, so the wait is known to be running when
  // the list is destroyed.
  g_gui_context.type_ahead_pending = 1;
  g_gui_context.type_ahead_time = g_gui_context.now_ms();
  // Rebuilding the page destroys the list while the page lives on, so there is still a parent that
  // could wrongly be told of a change.
  page->set_frame(-0.8f, -0.6f, 0.8f, 0.6f, wk_dialog);
  log.clear();
  // Moves the driver's clock 600 ms on, past the type-ahead delay, so that the update settles the
  // pending search.
  driver.advance(600);
  root.update();
  EXPECT_EQ(g_gui_context.type_ahead_pending, 0);
  EXPECT_EQ(log.count(event_child_changed), 0);
}

TEST_F(gui_focus_test, size_box_and_handles_never_scale_by_a_zero_size) {
  gui_window flat;
  // A frame with no width or height would make any scale computed from its size a division by
  // zero.
  flat.set_frame(0, 0, 0, 0, wk_dialog);
  flat.set_pressed_rect(flat.find_rect_by_kind(rk_size_box));
  flat.mouse_up();
  // The size box still switches its state; it is just the scale that stays at 1.
  EXPECT_EQ(flat.maximised, 1);
  EXPECT_EQ(flat.local.m[0][0], 1.0f);
  flat.set_pressed_rect(flat.find_rect_by_kind(rk_handle_right));
  flat.press_scale_x = flat.press_scale_y = 1;
  flat.drag(0.3f, 0.3f);
  EXPECT_EQ(flat.local.m[0][0], 1.0f);
  // A real window shrinks by a handle to half its size and no further.
  page->set_pressed_rect(page->find_rect_by_kind(rk_handle_right));
  page->press_scale_x = 1;
  // A pull far beyond the opposite edge would turn the scale negative without a lower limit.
  page->drag(-5.0f, 0);
  EXPECT_EQ(page->local.m[0][0], 0.5f);
}

}  // namespace
