// The vehicle gallery over a fixture index: cells down each column, scrolls
// by slider and wheel, "Empty" cells, and picks that replace the own
// vehicle, keep a remote player's, or fail without losing it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/globals.h"
#include "support_vehicle_pages.h"
#include "windows/sim_pages.h"
#include "windows/vehicle_page_parts.h"

namespace {

// Sends wheel, drag and click events to the gallery page, draws frames, and reads back the cell
// texts, the first entry shown and the scene's vehicles. SetUp installs an index of ten names, and
// a test that needs another index sets it before open(), so the page is built over the right
// entries. The scene, its own vehicle and the recorded messages are globals shared with the page,
// which is how a pick's effect is seen. Each test draws a frame after opening, before it reads or
// clicks a cell.
class vehicle_gallery_page_test : public vehicle_pages_test {
 protected:
  void SetUp() override {
    vehicle_pages_test::SetUp();
    std::vector<index_entry> entries;
    for (const char* n : names) entries.push_back({n, 11, 10});
    set_index(entries);
  }
  // Slots are numbered along the rows while entries run down the columns. Unscrolled, cell(1, 1)
  // reads slot 5 and shows entry 1 x 4 + 1, V5, but cell(0, 1) reads slot 1 and shows V4.
  std::string cell(int32_t r, int32_t c) { return page->rect_slot(0, r * 4 + c)->get_text(); }
  std::vector<std::string> column(int32_t c) { return {cell(0, c), cell(1, c), cell(2, c), cell(3, c)}; }
  void wheel_back() {
    page->handler(page, event_wheel_back);
    frame();
    frame();
  }
  gui_rect* cell_rect(int32_t r, int32_t c) { return page->rect_slot(0, r * 4 + c); }
  void pick(int32_t r, int32_t c) { click(cell_rect(r, c)); }

  static constexpr const char* names[] = {"V0", "V1", "V2", "V3", "V4", "V5", "V6", "V7", "V8", "V9"};
};

// A wheel turn moves four entries, held at 10 - 4 = 6: 0, 4, then 6 instead of 8. Turning forward
// subtracts four from there, so it lands on 2 and not back on 4.
TEST_F(vehicle_gallery_page_test, ten_entries_run_down_the_columns_and_scroll_to_4_then_6) {
  open(vehicle_gallery_page);
  frame();
  EXPECT_EQ(column(0), (std::vector<std::string>{"V0", "V1", "V2", "V3"}));
  EXPECT_EQ(column(1), (std::vector<std::string>{"V4", "V5", "V6", "V7"}));
  EXPECT_EQ(column(2), (std::vector<std::string>{"V8", "V9", "Empty", "Empty"}));
  EXPECT_EQ(column(3), (std::vector<std::string>{"Empty", "Empty", "Empty", "Empty"}));
  // Cell (0, 1) holds V4, which one turn back moves to cell (0, 0). Keeping the pointer lets the
  // test compare the texture across that move.
  const gfx_texture* loaded = cell_rect(0, 1)->texture;
  EXPECT_NE(loaded, nullptr) << "the default picture";
  wheel_back();
  EXPECT_EQ(gallery_first_entry(), 4);
  EXPECT_EQ(column(0), (std::vector<std::string>{"V4", "V5", "V6", "V7"}));
  EXPECT_EQ(cell_rect(0, 0)->texture, loaded) << "a loaded picture moves with its entry";
  EXPECT_EQ(g_app.gui_has_wheel, 1) << "the camera does not zoom on this turn";
  wheel_back();
  EXPECT_EQ(gallery_first_entry(), 6);
  EXPECT_EQ(column(0), (std::vector<std::string>{"V6", "V7", "V8", "V9"}));
  wheel_back();
  EXPECT_EQ(gallery_first_entry(), 6) << "never past count - 4";
  page->handler(page, event_wheel_forward);
  frame();
  frame();
  EXPECT_EQ(gallery_first_entry(), 2);
  // The flag lives in the global g_app and was set by the wheel turns, so it is cleared again
  // here.
  g_app.gui_has_wheel = 0;
}

TEST_F(vehicle_gallery_page_test, the_slider_moves_a_column_a_drag_and_restarts_with_the_page) {
  open(vehicle_gallery_page);
  frame();
  gui_window* slider = page->child_slot(0, 0);
  // At 255 the slider's formula gives 255 x 10 / 1020 = 2.5, beyond column 1, so stopping at entry
  // 4 shows the limit for one event.
  slider->set_slider_value(255);
  // The handler receives only the page and an event, so the active child tells it which control
  // was dragged.
  page->set_active_child(slider);
  page->handler(page, event_child_dragged);
  frame();
  frame();
  EXPECT_EQ(gallery_first_entry(), 4) << "one column a drag event";
  root.clear();
  open(vehicle_gallery_page);
  frame();
  EXPECT_EQ(gallery_first_entry(), 0);
  // The earlier pointer belonged to the page that root.clear() dropped, so the slider is fetched
  // again.
  slider = page->child_slot(0, 0);
  slider->set_slider_value(110);  // 110 x 10 / 1020: column 1
  page->set_active_child(slider);
  page->handler(page, event_child_dragged);
  frame();
  EXPECT_EQ(gallery_first_entry(), 4) << "the slider step restarted with the page";
}

// With four entries the furthest first entry is 4 - 4 = 0, so even a wheel turn leaves the page at
// the start.
TEST_F(vehicle_gallery_page_test, four_entries_never_scroll) {
  set_index({{"A", 11, 1}, {"B", 11, 1}, {"C", 11, 1}, {"D", 11, 1}});
  open(vehicle_gallery_page);
  frame();
  wheel_back();
  EXPECT_EQ(gallery_first_entry(), 0);
}

TEST_F(vehicle_gallery_page_test, an_empty_cell_closes_the_page) {
  open(vehicle_gallery_page);
  frame();
  // Cell (3, 3) stands for entry 15, past the ten in the index.
  pick(3, 3);
  EXPECT_FALSE(page->open);
  EXPECT_EQ(count(), 0);
}

// Sloop, V0, Tug becomes Sloop, Tug, V5: Tug drops from slot 2 into the freed slot 1 and the new
// vehicle ends up last.
TEST_F(vehicle_gallery_page_test, a_pick_replaces_the_own_vehicle_announcing_removal_then_addition) {
  add("Sloop");
  add("V0");
  add("Tug");
  g_scene.select_vehicle(1, 0);
  open(vehicle_gallery_page);
  frame();
  pick(1, 1);  // V5
  ASSERT_EQ(count(), 3);
  EXPECT_STREQ(at(1)->vehicle_name, "Tug") << "the last vehicle fills the gap as after a removal";
  EXPECT_STREQ(at(2)->vehicle_name, "V5");
  EXPECT_EQ(g_scene.own_vehicle, at(2));
  // Comparing the whole vector fixes the order and also rules out further messages.
  EXPECT_EQ(g_scene_messages, (std::vector<std::pair<int32_t, int32_t>>{{16, 99}, {15, 99}}));
  // The index is the slot the old vehicle had before Tug moved into it.
  EXPECT_EQ(g_netplay.vehicle_removed.index, 1);
  EXPECT_FALSE(page->open);
}

TEST_F(vehicle_gallery_page_test, a_remote_players_vehicle_stays_and_the_pick_becomes_the_own_one) {
  vehicle* remote = add("V0");
  g_scene.select_vehicle(0, 0);
  // Marked after selection, so the camera is on a vehicle that another player drives when the pick
  // comes.
  remote->remote_driven = 7;
  open(vehicle_gallery_page);
  frame();
  pick(2, 0);  // V2
  ASSERT_EQ(count(), 2);
  EXPECT_EQ(at(0), remote);
  EXPECT_EQ(g_scene.own_vehicle, at(1)) << "the camera was freed from the remote vehicle first";
  EXPECT_EQ(g_scene_messages, (std::vector<std::pair<int32_t, int32_t>>{{15, 99}}));
}

TEST_F(vehicle_gallery_page_test, a_failed_pick_keeps_the_own_vehicle_also_in_a_full_scene) {
  set_index({{failing_vehicle, 11, 1}, {"V1", 11, 1}});
  // The second round keeps the vehicle of the first and adds Tugs up to 23.
  for (int32_t n : {1, 23}) {
    while (count() < n) add("Tug");
    g_scene.select_vehicle(0, 0);
    vehicle* own = g_scene.own_vehicle;
    open(vehicle_gallery_page);
    frame();
    pick(0, 0);  // Broken
    EXPECT_EQ(count(), n);
    EXPECT_EQ(g_scene.own_vehicle, own);
    EXPECT_TRUE(page->open);
    // This must stand before the successful pick below, which only the last round makes.
    EXPECT_TRUE(g_scene_messages.empty());
    if (n == 23) {
      pick(1, 0);  // V1 loads into the spare slot, then the own vehicle goes
      EXPECT_EQ(count(), 23);
      EXPECT_STREQ(at(22)->vehicle_name, "V1");
      EXPECT_EQ(g_scene.own_vehicle, at(22));
    }
    root.clear();
  }
}

}  // namespace
