/*
 * Tests a list box inside a real page: the fixture builds a root, opens a page whose one child is
 * a list, and keeps pointers to both. Tests add rows, drive the list with a simulated pointer or
 * keys or call it directly, then check the thumb, the row offsets, the selection and the events
 * the page received. Scrolling shifts rows by an offset that follows the thumb, which rests at its
 * full travel at the top of the list and at 0 at the end. Tests that read positions first fit or
 * lay out the filled list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/globals.h"
#include "gui/gui.h"
#include "support_gui.h"

namespace {

// A page handler is a plain function with no state of its own, so it reaches the running test's
// log through this pointer. While it is null nothing is logged.
event_log* list_recording = nullptr;

void list_page(gui_window* w, int event) {
  if (list_recording) list_recording->events.push_back(event);
  if (event != event_build) return;
  w->set_frame(-0.8f, -0.6f, 0.8f, 0.6f, wk_dialog);
  w->add_child();
  // 0.6 high: 0.328 of travel, five rows of 0.096 in view.
  w->last_child()->set_frame(-0.5f, -0.4f, 0.3f, 0.2f, wk_list_box);
  w->open = 1;
}

// page and list point into the tree under root, so they hold only as long as that page is not
// destroyed.
class gui_list_test : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before open_page, so that the build event is logged as well.
    list_recording = &log;
    root.kind = wk_menu_bar;
    root.open_page(list_page);
    page = root.find_page(list_page);
    list = page->last_child();
  }
  // Runs before the members are destroyed, so no handler call can write to a log that is gone.
  void TearDown() override { list_recording = nullptr; }
  void fill(int n) {
    for (int i = 0; i < n; ++i) list->add_list_item(("item " + std::to_string(i)).c_str());
  }
  // A list has five rects of its own ahead of its rows, the thumb among them, so row 0 is rect 5.
  gui_rect* row(int i) { return list->rect_at(5 + i); }
  gui_rect* thumb() { return list->find_rect_by_kind(rk_v_thumb); }
  const gui_rect* body() { return list->find_rect_by_kind(rk_list_body); }
  // A row counts only when the whole of it shows: both edges, shifted by the scroll offset, must
  // lie within the body or on its edge.
  bool in_view(int i) {
    const gui_rect* r = row(i);
    return body()->y1 <= r->y1 + r->offset_y && r->y2 + r->offset_y <= body()->y2;
  }

  gui_driver driver;
  event_log log;
  gui root;
  gui_window* page = nullptr;
  gui_window* list = nullptr;
};

TEST_F(gui_list_test, fitting_shows_at_least_four_rows) {
  struct fit_case {
    int items;
    float height;
  };
  // The height is 0.096 a row with a minimum of four rows: 3 items give 0.384, 10 give 0.96, and
  // none give 0.384 again.
  for (const fit_case& c : {fit_case{3, 4 * 0.096f}, {10, 10 * 0.096f}, {0, 4 * 0.096f}}) {
    list->clear_list();
    fill(c.items);
    list->fit_list_to_items();
    EXPECT_NEAR(list->height, c.height, 1e-5f) << c.items;
    // The travel is the height less 0.272: 0.112 for four rows, 0.688 for ten.
    EXPECT_NEAR(thumb()->travel, c.height - 0.272f, 1e-5f);
    for (int i = 0; i < c.items; ++i) EXPECT_TRUE(in_view(i)) << c.items << " row " << i;
  }
}

TEST_F(gui_list_test, arrows_and_gutter_scroll_the_rows) {
  fill(12);
  list->layout();
  EXPECT_TRUE(in_view(0));
  EXPECT_FALSE(in_view(6));
  driver.click(root, *list, *list->find_rect_by_kind(rk_down_arrow));
  // One step is the travel over the row count, 0.328 / 12 or about 0.0273, so the thumb goes from
  // 0.328 to about 0.3007.
  const float step = thumb()->travel / 12.0f;
  EXPECT_NEAR(thumb()->rest_y, thumb()->travel - step, 1e-5f);
  EXPECT_NEAR(thumb()->offset_y, thumb()->rest_y, 1e-6f);
  EXPECT_GT(row(0)->offset_y, 0.0f);
  // The gutter under the thumb steps five rows' worth down.
  const gui_rect* gutter = list->find_rect_by_kind(rk_track);
  const float before = thumb()->rest_y;
  driver.press_at(root, *list, (gutter->x1 + gutter->x2) / 2, gutter->y1 + 0.09f);
  driver.release(root);
  // Five steps are about 0.1367, which leaves the thumb near 0.164. The max stands for the stop at
  // 0, which twelve rows do not reach here.
  EXPECT_NEAR(thumb()->rest_y, std::max(0.0f, before - 5 * step), 1e-5f);
  EXPECT_EQ(log.count(event_child_dragged), 1);
  driver.click(root, *list, *list->find_rect_by_kind(rk_up_arrow));
  EXPECT_GT(thumb()->rest_y, std::max(0.0f, before - 5 * step));
}

TEST_F(gui_list_test, an_empty_list_moves_its_thumb_but_scrolls_nothing) {
  list->layout();
  EXPECT_EQ(thumb()->value_scale, 0.0f);
  driver.click(root, *list, *list->find_rect_by_kind(rk_down_arrow));
  EXPECT_LT(thumb()->rest_y, thumb()->travel);
  // Keys on an empty list select nothing and do not fail.
  for (int key : {VK_NEXT, VK_PRIOR, VK_DOWN, VK_UP, int{'a'}}) list->list_key(key);
  EXPECT_EQ(list->selected_list_index(), -1);
}

TEST_F(gui_list_test, the_thumb_drags_within_its_travel_and_commits_on_release) {
  fill(12);
  list->layout();
  gui_rect* t = thumb();
  driver.press(root, *list, *t);
  float x1, y1, x2, y2;
  t->shown_corners(x1, y1, x2, y2);
  driver.move_to(root, *list, (x1 + x2) / 2, (y1 + y2) / 2 - 0.1f);
  // During the drag only the shown offset moves, to 0.228. The rest position keeps 0.328 until the
  // release.
  EXPECT_NEAR(t->offset_y, t->travel - 0.1f, 1e-4f);
  EXPECT_NEAR(t->rest_y, t->travel, 1e-6f);
  // Far below the gutter, the offset stops at 0 instead of following the pointer.
  driver.move_to(root, *list, (x1 + x2) / 2, -5.0f);
  EXPECT_EQ(t->offset_y, 0.0f);
  driver.release(root);
  EXPECT_EQ(t->rest_y, 0.0f);
  // At the end of its travel the last row is in view.
  EXPECT_TRUE(in_view(11));
}

TEST_F(gui_list_test, keys_move_the_selection_and_bring_it_into_view_at_either_edge) {
  fill(30);
  list->layout();
  // Page Down with nothing selected: the tenth row.
  list->list_key(VK_NEXT);
  // No selection is -1, and a page is ten rows: -1 + 10 = 9.
  EXPECT_EQ(list->selected_list_index(), 9);
  EXPECT_TRUE(in_view(9));
  // Entered at the lower edge.
  EXPECT_NEAR(row(9)->y1 + row(9)->offset_y, body()->y1 + 0.008f, 1e-4f);
  for (int i = 0; i < 5; ++i) list->list_key(VK_DOWN);
  EXPECT_EQ(list->selected_list_index(), 14);
  EXPECT_TRUE(in_view(14));
  for (int i = 0; i < 10; ++i) list->list_key(VK_UP);
  EXPECT_EQ(list->selected_list_index(), 4);
  // Entered at the upper edge.
  EXPECT_NEAR(row(4)->y2 + row(4)->offset_y, body()->y2 - 0.008f, 1e-4f);
  // 4 - 10 would be -6, so the selection stops at the first row.
  list->list_key(VK_PRIOR);
  EXPECT_EQ(list->selected_list_index(), 0);
  // Goes 10, 20, then stops at 29, the last row, for the remaining presses.
  for (int i = 0; i < 5; ++i) list->list_key(VK_NEXT);
  EXPECT_EQ(list->selected_list_index(), 29);
  EXPECT_TRUE(in_view(29));

  // A list with no page or root around it takes keys too. Here -1 + 10 is cut to the last row, 2.
  gui_window small;
  small.set_frame(0, 0, 0.5f, 0.6f, wk_list_box);
  for (const char* s : {"a", "b", "c"}) small.add_list_item(s);
  small.list_key(VK_NEXT);
  EXPECT_EQ(small.selected_list_index(), 2);
}

TEST_F(gui_list_test, rows_out_of_range_change_nothing) {
  fill(3);
  list->select_list_item(1);
  // With three rows the valid indices are 0 to 2. Index 3 is ignored and keeps the selection,
  // whereas -1 below clears it.
  list->select_list_item(3);
  EXPECT_EQ(list->selected_list_index(), 1);
  list->set_list_item(7, "replaced");
  EXPECT_STREQ(row(1)->get_text(), "item 1");
  list->set_list_item(2, "replaced");
  EXPECT_STREQ(row(2)->get_text(), "replaced");
  list->select_list_item(-1);
  EXPECT_EQ(list->selected_list_index(), -1);
  // Removing rows never takes the scroll bar.
  for (int i = 0; i < 5; ++i) list->remove_last_list_item();
  EXPECT_EQ(list->list_item_count(), 0);
  EXPECT_EQ(list->rect_count, 5);
  EXPECT_NE(thumb(), nullptr);
  // On a window that is no list the operations do nothing.
  page->select_list_item(0);
  page->list_key(VK_DOWN);
  EXPECT_EQ(page->selected_list_index(), -1);
  EXPECT_EQ(page->slider_value(), 0.0f);
}

TEST_F(gui_list_test, typing_selects_by_initial_and_tells_the_page_after_half_a_second) {
  for (const char* s : {"apple", "Banana", "berry", "cherry"}) list->add_list_item(s);
  driver.click(root, *list, *driver.find(*list, rk_row, "apple"));
  log.clear();
  // 'b' finds the upper-case initial of the row after the selection.
  list->list_key('b');
  EXPECT_EQ(list->selected_list_index(), 1);
  // 'B' does not match a lower-case initial: "berry" is passed over.
  list->list_key('B');
  EXPECT_EQ(list->selected_list_index(), 1);
  list->list_key('c');
  EXPECT_EQ(list->selected_list_index(), 3);
  // After the last row the search starts from the top.
  list->list_key('a');
  EXPECT_EQ(list->selected_list_index(), 0);
  list->list_key('z');
  EXPECT_EQ(list->selected_list_index(), 0);

  // The root passes keys on to the list only with key focus, unlike the direct list_key calls
  // above.
  g_gui_context.key_focus = 1;
  root.key_down(VK_DOWN);
  EXPECT_EQ(g_gui_context.type_ahead_pending, 1);
  driver.advance(400);
  root.update();
  EXPECT_EQ(log.count(event_child_changed), 0);
  // 400 + 101 = 501 ms, just past the half second after which the page is told.
  driver.advance(101);
  root.update();
  EXPECT_EQ(log.events, (std::vector<int>{event_child_pressed, event_child_changed}));
  EXPECT_EQ(page->active_child(), list);
  // A further update must not report the same change twice.
  root.update();
  EXPECT_EQ(log.count(event_child_changed), 1);
}

TEST_F(gui_list_test, sorting_moves_texts_and_leaves_the_selection_in_place) {
  for (const char* s : {"b", "A", "c"}) list->add_list_item(s);
  list->select_list_item(1);
  list->sort_list();
  EXPECT_STREQ(row(0)->get_text(), "A");
  EXPECT_STREQ(row(1)->get_text(), "b");
  EXPECT_STREQ(row(2)->get_text(), "c");
  // The selection is an index, not a text: row 1 was "A" before the sort and is "b" after it.
  EXPECT_EQ(list->selected_list_index(), 1);
  EXPECT_STREQ(list->selected_item_text(), "b");
}

TEST_F(gui_list_test, selecting_by_text_ignores_case_and_scrolls_to_the_top) {
  fill(12);
  list->layout();
  // Row 3 is in view, and still goes to the top.
  EXPECT_TRUE(in_view(3));
  list->select_list_item_by_text("ITEM 3");
  EXPECT_EQ(list->selected_list_index(), 3);
  EXPECT_NEAR(row(3)->y2 + row(3)->offset_y, body()->y2 - 0.008f, 1e-4f);
  list->select_list_item_by_text("nowhere");
  EXPECT_EQ(list->selected_list_index(), 3);
}

TEST_F(gui_list_test, rows_take_the_row_style_and_highlights) {
  // Set before the rows are added. The first value shows up in font_2 and the last in font_3.
  list->row_style = {1, 0, 0, 0, 0, 0, 0, 0, 1};
  fill(2);
  EXPECT_EQ(row(0)->font_2, 1);
  EXPECT_EQ(row(0)->left_aligned, 0);
  EXPECT_EQ(row(0)->font_3, 1);
  list->select_list_item(1);
  // font_1 carries the highlight: marking sets it on the selected row alone, the call after it on
  // every row.
  list->mark_selected_row();
  EXPECT_EQ(row(0)->font_1, 0);
  EXPECT_EQ(row(1)->font_1, 1);
  list->set_all_rows_highlight(true);
  EXPECT_EQ(row(0)->font_1, 1);
}

}  // namespace
