/*
 * Drives a slider, a text box and a spin box inside a dialog page with a simulated pointer and key
 * codes, then reads thumb offsets and texts. The page handler is a plain function, so it reaches
 * the running fixture's event log through a file-level pointer. A thumb has two positions, offset
 * for what is shown and rest for what is committed, and they differ only while it is dragged.
 * Separate tests load text files into rects and check markers, tabs and buffer limits.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/globals.h"
#include "gui/gui.h"
#include "support_gui.h"

namespace {

event_log* recording = nullptr;

void control_page(gui_window* w, int event) {
  if (recording) recording->events.push_back(event);
  // Children are made on the build event alone. The fixture fetches them by index, so the order
  // slider, text box, spin box has to stay.
  if (event != event_build) return;
  w->set_frame(-1.5f, -1.0f, 1.5f, 1.0f, wk_dialog);
  w->add_child();
  // 0.81 wide: 0.75 of travel.
  w->last_child()->set_frame(-1.0f, 0.5f, -0.19f, 0.6f, wk_slider);
  w->add_child();
  w->last_child()->set_frame(0.0f, -0.8f, 1.0f, 0.4f, wk_text_box);
  w->add_child();
  w->last_child()->set_frame(-1.0f, -0.5f, -0.5f, -0.4f, wk_spin_box);
  w->open = 1;
}

class gui_controls_test : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before open_page, because opening the page already calls the handler.
    recording = &log;
    root.kind = wk_menu_bar;
    root.open_page(control_page);
    page = root.find_page(control_page);
    slider = page->child_at(0);
    box = page->child_at(1);
    spin = page->child_at(2);
  }
  // The log dies with the fixture, so the handler must not find it afterwards.
  void TearDown() override { recording = nullptr; }
  gui_driver driver;
  event_log log;
  gui root;
  gui_window* page = nullptr;
  gui_window* slider = nullptr;
  gui_window* box = nullptr;
  gui_window* spin = nullptr;
};

TEST_F(gui_controls_test, slider_values_run_from_0_to_255_along_the_travel) {
  gui_rect* t = slider->find_rect_by_kind(rk_h_thumb);
  EXPECT_NEAR(t->travel, 0.75f, 1e-6f);
  t->offset_x = t->travel / 2;
  EXPECT_NEAR(slider->slider_value(), 127.5f, 1e-3f);
  // Values outside 0 to 255 are held at the ends of the travel. Setting a value moves the shown
  // and the committed position together, unlike a drag.
  slider->set_slider_value(300);
  EXPECT_FLOAT_EQ(t->offset_x, t->travel);
  EXPECT_FLOAT_EQ(t->rest_x, t->travel);
  slider->set_slider_value(-20);
  EXPECT_EQ(t->offset_x, 0.0f);
  // The tracks meet the thumb on both sides.
  slider->set_slider_value(102);
  // 102 is 0.4 of 255, which puts the thumb 0.3 along its 0.75 of travel. The left track ends and
  // the right track begins at the thumb's shifted edges, so presses beside the thumb always hit a
  // track.
  EXPECT_FLOAT_EQ(slider->rect_at(0)->x2, t->x1 + t->offset_x);
  EXPECT_FLOAT_EQ(slider->rect_at(1)->x1, t->x2 + t->offset_x);
}

TEST_F(gui_controls_test, a_dragged_slider_is_clamped_and_committed_on_release) {
  gui_rect* t = slider->find_rect_by_kind(rk_h_thumb);
  slider->set_slider_value(0);
  driver.press(root, *slider, *t);
  const float cy = (t->y1 + t->y2) / 2;
  const float cx = (t->x1 + t->x2) / 2;
  // Drops the events of the press, so the counts below belong to the drag and the release.
  log.clear();
  driver.move_to(root, *slider, cx + 0.3f, cy);
  EXPECT_NEAR(t->offset_x, 0.3f, 1e-4f);
  // The committed position waits for the release; until then the page hears only
  // event_child_dragged.
  EXPECT_EQ(t->rest_x, 0.0f);
  EXPECT_GE(log.count(event_child_dragged), 1);
  EXPECT_EQ(page->active_child(), slider);
  // Far beyond the travel of 0.75, so the thumb has to stop at its end while the pointer goes on.
  driver.move_to(root, *slider, cx + 3.0f, cy);
  EXPECT_FLOAT_EQ(t->offset_x, t->travel);
  driver.release(root);
  EXPECT_FLOAT_EQ(t->rest_x, t->travel);
  EXPECT_NEAR(slider->slider_value(), 255.0f, 1e-3f);
  // Two moves and one release give a single change event, so a page can do its costly work there.
  EXPECT_EQ(log.count(event_child_changed), 1);
}

TEST_F(gui_controls_test, the_track_steps_a_tenth_toward_the_press) {
  gui_rect* t = slider->find_rect_by_kind(rk_h_thumb);
  slider->set_slider_value(127.5f);
  const gui_rect* right = slider->rect_at(1);
  // Pressed near the far end on purpose: the thumb moves by a tenth of the travel, 0.075, and does
  // not jump to the pointer.
  driver.press_at(root, *slider, right->x2 - 0.01f, (right->y1 + right->y2) / 2);
  driver.release(root);
  EXPECT_NEAR(t->rest_x, 0.375f + 0.075f, 1e-4f);
  const gui_rect* left = slider->rect_at(0);
  driver.press_at(root, *slider, left->x1 + 0.01f, (left->y1 + left->y2) / 2);
  driver.release(root);
  EXPECT_NEAR(t->rest_x, 0.375f, 1e-4f);
}

TEST_F(gui_controls_test, the_text_box_scroll_range_follows_the_text_on_fixed_cells) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "line " + std::to_string(i) + " of a text that runs past the box\n";
  box->set_box_text(text.c_str());
  gui_rect* h = box->find_rect_by_kind(rk_h_thumb);
  gui_rect* v = box->find_rect_by_kind(rk_v_thumb);
  gui_rect* t = box->find_rect_by_kind(rk_text);
  // Longest line: 40 cells of 8 pixels; 41 lines of 16 pixels (the last
  // one empty). One unit is 320 pixels across and 240 up.
  EXPECT_EQ(box->text_columns, 40);
  EXPECT_EQ(box->text_lines, 41);
  // The text's size less the visible size plus a margin: 40 x 8 / 320 makes the text 1.0 wide, and
  // 41 x 16 / 240 makes it 2.733 high.
  const float over_x = 40 * 8 / 320.0f - (t->x2 - t->x1) + 0.06f;
  const float over_y = 41 * 16 / 240.0f - (t->y2 - t->y1) + 0.08f;
  // value_scale converts thumb movement into text movement, so the full travel shifts the text by
  // exactly its overflow.
  EXPECT_NEAR(h->value_scale, over_x / h->travel, 1e-5f);
  EXPECT_NEAR(v->value_scale, over_y / v->travel, 1e-5f);
  // At the top nothing is shifted; at the bottom the text moved up by its overflow.
  EXPECT_EQ(t->offset_y, 0.0f);
  box->text_box_key(VK_NEXT);
  // The vertical thumb rests at its full travel at the top of the text and at 0 at the bottom.
  // Page Down moves it by five of the 41 lines.
  EXPECT_NEAR(v->rest_y, v->travel - 5 * v->travel / 41, 1e-5f);
  // Twenty more pages of five lines far exceed 41 lines, so the thumb must stop at 0.
  for (int i = 0; i < 20; ++i) box->text_box_key(VK_NEXT);
  EXPECT_EQ(v->rest_y, 0.0f);
  EXPECT_NEAR(t->offset_y, over_y, 1e-4f);
  box->text_box_key(VK_RIGHT);
  EXPECT_NEAR(h->rest_x, h->travel / 40, 1e-5f);
  // Horizontally the text moves against the thumb, hence the minus sign.
  EXPECT_NEAR(t->offset_x, -h->rest_x * h->value_scale, 1e-5f);
  // A short text has nothing to scroll.
  box->set_box_text("short");
  EXPECT_EQ(h->value_scale, 0.0f);
  EXPECT_EQ(v->value_scale, 0.0f);
}

TEST_F(gui_controls_test, text_box_arrows_step_by_a_line_or_a_column) {
  // One line of 100 characters and 30 short ones: 31 lines and 100 columns, the divisors of the
  // steps below.
  std::string text(100, 'w');
  for (int i = 0; i < 30; ++i) text += "\nrow";
  box->set_box_text(text.c_str());
  gui_rect* v = box->find_rect_by_kind(rk_v_thumb);
  gui_rect* h = box->find_rect_by_kind(rk_h_thumb);
  driver.click(root, *box, *box->find_rect_by_kind(rk_down_arrow));
  EXPECT_NEAR(v->rest_y, v->travel - v->travel / 31, 1e-5f);
  driver.click(root, *box, *box->find_rect_by_kind(rk_right_arrow));
  EXPECT_NEAR(h->rest_x, h->travel / 100, 1e-5f);
  // Clicking an arrow also gives the box the keyboard, so the scroll keys go to it.
  EXPECT_EQ(resolve(g_gui_context.key_focus_window), box);
}

TEST_F(gui_controls_test, spin_box_arrows_count_in_the_field) {
  spin->set_box_text("41");
  driver.click(root, *spin, *spin->find_rect_by_kind(rk_up_arrow));
  EXPECT_STREQ(spin->find_rect_by_kind(rk_edit)->get_text(), "42");
  driver.click(root, *spin, *spin->find_rect_by_kind(rk_down_arrow));
  driver.click(root, *spin, *spin->find_rect_by_kind(rk_down_arrow));
  EXPECT_STREQ(spin->find_rect_by_kind(rk_edit)->get_text(), "40");
}

TEST_F(gui_controls_test, appended_lines_stop_at_the_buffer) {
  // At least 20000 characters are offered. The text stops at 16383, which with its terminator
  // makes 16384 bytes.
  for (int i = 0; i < 2000; ++i) box->append_text_line("0123456789");
  EXPECT_EQ(std::strlen(box->find_rect_by_kind(rk_text)->get_text()), 16383u);
}

// ------------------------------------------------------------------ text files

struct text_file_case {
  const char* what;
  std::string bytes;
  // When set, everything through the '@' and one line break directly after it is dropped, and a
  // file without '@' loads as empty.
  bool skip_marker;
  std::string expected;
};

TEST(gui_text_files, marker_tabs_and_line_breaks_load_as_shown) {
  gui_driver driver;
  // A tab pads with spaces to the next multiple of 16 columns: after "abc" that takes 13. At
  // column 0 it adds nothing, and a line break starts the column count again.
  const text_file_case cases[] = {
      {"marker with CR LF", "Title@\r\nBody line\r\nEnd", true, "Body line\r\nEnd"},
      {"marker with LF", "Title@\nBody", true, "Body"},
      {"marker then text", "Title@Body", true, "Body"},
      {"no marker", "Plain text", true, ""},
      {"marker kept without the flag", "A@\nB", false, "A@\nB"},
      {"tab after 3 characters", "abc\tx", false, "abc" + std::string(13, ' ') + "x"},
      {"tab at column 0", "\tx", false, "x"},
      {"tab after a line break", "abcdef\n\ty", false, "abcdef\ny"},
      {"last byte kept", "ends with z", false, "ends with z"},
      {"empty file", "", false, ""},
  };
  for (const text_file_case& c : cases) {
    const std::string path = write_fixture("case.txt", c.bytes);
    gui_rect r;
    r.set_kind(0, 0, 1, 1, rk_text);
    // A scrolled starting position, to show that loading a file returns the text to its origin.
    r.offset_x = r.offset_y = 3;
    r.load_text_file(path.c_str(), c.skip_marker);
    EXPECT_EQ(std::string(r.get_text()), c.expected) << c.what;
    EXPECT_EQ(r.offset_x, 0.0f);
    std::remove(path.c_str());
  }
}

TEST(gui_text_files, large_files_and_tabs_at_the_limit_stay_in_the_buffer) {
  gui_driver driver;
  // 20 kB of numbered lines.
  std::string big;
  for (int i = 0; big.size() < 20000; ++i) big += "line " + std::to_string(i) + "\n";
  const std::string path = write_fixture("big.txt", big);
  gui_rect text;
  text.set_kind(0, 0, 1, 1, rk_text);
  text.load_text_file(path.c_str(), false);
  // At most 16382 bytes: the read stops at the limit and keeps its last one.
  EXPECT_EQ(std::strlen(text.get_text()), 16382u);
  EXPECT_EQ(big.compare(0, 16382, text.get_text()), 0);
  gui_rect edit;
  edit.set_kind(0, 0, 1, 1, rk_edit);
  edit.load_text_file(path.c_str(), false);
  // An edit field has a smaller limit than a text rect: 2046 bytes against 16382.
  EXPECT_EQ(std::strlen(edit.get_text()), 2046u);
  gui_window box;
  box.set_frame(0, 0, 1, 1, wk_text_box);
  // Loading into the text box window ends up in its rk_text rect, under that rect's limit.
  box.load_text_file(path.c_str(), false);
  EXPECT_EQ(std::strlen(box.find_rect_by_kind(rk_text)->get_text()), 16382u);
  std::remove(path.c_str());

  // A tab two bytes before the limit pads only up to it.
  const std::string tabbed = std::string(2043, 'a') + "\tb";
  const std::string tab_path = write_fixture("tab.txt", tabbed);
  edit.load_text_file(tab_path.c_str(), false);
  // 2043 is 11 past a multiple of 16, so the tab asks for 5 spaces. Only 3 fit before 2046, and
  // the "b" is dropped.
  EXPECT_EQ(std::string(edit.get_text()), std::string(2043, 'a') + std::string(3, ' '));
  std::remove(tab_path.c_str());

  // Other kinds and missing files.
  gui_rect label;
  label.set_kind(0, 0, 1, 1, rk_label);
  label.set_text("stays");
  // The kind decides here: a label keeps its text, whereas the edit field below is emptied when
  // its file cannot be opened.
  label.load_text_file(tab_path.c_str(), false);
  EXPECT_STREQ(label.get_text(), "stays");
  edit.load_text_file("no\\such\\file.txt", false);
  EXPECT_STREQ(edit.get_text(), "");
}

}  // namespace
