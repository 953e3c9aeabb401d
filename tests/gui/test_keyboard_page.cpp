// The Keyboard buttons page: keys captured for the selected command, the
// capture while the page is hidden, shown again or asking a question, the
// command list's buttons, and the wheel over the list.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/globals.h"
#include "devices/controls.h"
#include "gui/gui.h"
#include "gui/main_pages.h"
#include "support_gui.h"

namespace {

class keyboard_page_test : public ::testing::Test {
 protected:
  void SetUp() override {
    g_controls = controls{};
    g_controls.build_command_list();
    root.kind = wk_menu_bar;
    root.open_page(keyboard_page);
    page = root.find_page(keyboard_page);
    ASSERT_NE(page, nullptr);
  }
  void TearDown() override {
    root.clear();
    g_controls = controls{};
    g_overlay.gui_command = 0;
  }
  gui_window* list() { return page->child_slot(0, 0); }
  void click(const char* text, int32_t kind = rk_picture_button_white) {
    gui_window* owner = nullptr;
    gui_rect* r = gui_driver::find(*page, kind, text, &owner);
    ASSERT_NE(r, nullptr) << text;
    driver.click(root, *owner, *r);
  }
  void key(uint32_t message, int32_t code) { root.on_key_message(nullptr, message, static_cast<wparam>(code), 0); }
  bool capturing() { return resolve(g_gui_context.capture_window) == page; }
  std::string row(int32_t index) { return list_rows(*list()).at(static_cast<size_t>(index)); }

  gui_driver driver;
  gui root;
  gui_window* page = nullptr;
};

TEST_F(keyboard_page_test, the_list_shows_every_command_with_its_key_and_the_page_captures) {
  ASSERT_NE(gui_driver::find(*page, rk_caption, "Keyboard buttons"), nullptr);
  EXPECT_EQ(list()->list_item_count(), g_controls.command_count);
  std::string text;
  g_controls.command_key_text(4, text);
  EXPECT_EQ(row(4), text);
  EXPECT_TRUE(capturing());
}

TEST_F(keyboard_page_test, a_key_binds_the_selected_command_with_its_modifiers) {
  struct capture_case {
    const char* name;
    bool row_selected;
    uint32_t message;
    int32_t code;
    bool shift, control;
    int32_t bound;  // the command's key afterwards; -1 unchanged
  };
  const capture_case cases[] = {
      {"a letter", true, WM_KEYDOWN, 'K', false, false, 'K'},
      {"no row", false, WM_KEYDOWN, 'K', false, false, -1},
      {"with Shift", true, WM_KEYDOWN, 'K', true, false, 'K' + 256},
      {"with Control", true, WM_KEYDOWN, 'K', false, true, 'K' + 512},
      {"with both", true, WM_KEYDOWN, 'K', true, true, 'K' + 768},
      {"Shift alone", true, WM_KEYDOWN, VK_SHIFT, true, false, -1},
      {"Control alone", true, WM_KEYDOWN, VK_CONTROL, false, true, -1},
      {"Caps Lock", true, WM_KEYDOWN, 20, false, false, -1},
      {"Escape's character", true, WM_CHAR, VK_ESCAPE, false, false, -1},
      {"a character", true, WM_CHAR, 'q', false, false, 'q'},
  };
  constexpr int32_t row_index = 7;
  for (const capture_case& c : cases) {
    SCOPED_TRACE(c.name);
    g_controls.build_command_list();
    const int32_t before = g_controls.command_key[row_index];
    list()->select_list_item(c.row_selected ? row_index : -1);
    gui_driver::shift = c.shift;
    gui_driver::control = c.control;
    key(c.message, c.code);
    gui_driver::shift = gui_driver::control = false;
    EXPECT_EQ(g_controls.command_key[row_index], c.bound < 0 ? before : c.bound);
    EXPECT_EQ(page->open, 1);
    if (c.bound >= 0) {
      EXPECT_EQ(list()->selected_list_index(), -1) << "one key binds once";
    }
  }
}

TEST_F(keyboard_page_test, escape_closes_the_page_binds_nothing_and_ends_the_capture) {
  const int32_t before = g_controls.command_key[3];
  list()->select_list_item(3);
  key(WM_KEYDOWN, VK_ESCAPE);
  key(WM_CHAR, VK_ESCAPE);
  EXPECT_EQ(g_controls.command_key[3], before);
  EXPECT_FALSE(capturing());
  EXPECT_EQ(root.find_page(keyboard_page), nullptr);
}

TEST_F(keyboard_page_test, a_page_hidden_by_a_tab_or_show_keys_lets_the_keyboard_go_until_shown_again) {
  for (const char* way : {"Video", "Show Keys"}) {
    SCOPED_TRACE(way);
    list()->select_list_item(2);
    const int32_t before = g_controls.command_key[2];
    if (std::string(way) == "Video")
      click(way, rk_tab);
    else
      click(way);
    EXPECT_EQ(page->open, 0);
    EXPECT_EQ(g_overlay.gui_command, std::string(way) == "Video" ? 5 : 33);
    EXPECT_FALSE(capturing());
    EXPECT_FALSE(g_gui_context.holds_keyboard()) << "the scene gets its keys";
    key(WM_KEYDOWN, 'J');
    EXPECT_EQ(g_controls.command_key[2], before);
    g_overlay.gui_command = 0;
    root.open_page(keyboard_page);
    EXPECT_EQ(root.find_page(keyboard_page), page) << "the hidden page is shown again";
    EXPECT_EQ(page->open, 1);
    EXPECT_TRUE(capturing());
  }
}

TEST_F(keyboard_page_test, a_question_takes_the_keyboard_and_any_answer_gives_it_back) {
  work_folder folder;
  for (int32_t answer : {0, 1}) {
    SCOPED_TRACE(answer);
    click("Save Keys");
    EXPECT_FALSE(capturing());
    EXPECT_EQ(g_overlay.message_tag, 1);
    std::snprintf(g_overlay.message_input, sizeof g_overlay.message_input, "mine");
    g_overlay.message_answer = answer;
    keyboard_page(page, event_answered);
    EXPECT_TRUE(capturing());
    EXPECT_EQ(folder.exists("mine.cfg"), answer == 1);
  }
  // Loading the saved scheme brings its keys back.
  const int32_t saved = g_controls.command_key[0];
  ASSERT_NE(saved, 0);
  g_controls.assign_key(1, 0);
  click("Load Keys");
  EXPECT_EQ(g_overlay.message_tag, 2);
  std::snprintf(g_overlay.message_input, sizeof g_overlay.message_input, "mine");
  g_overlay.message_answer = 1;
  keyboard_page(page, event_answered);
  EXPECT_EQ(g_controls.command_key[0], saved);
  EXPECT_TRUE(capturing());
}

TEST_F(keyboard_page_test, clear_selected_and_set_defaults) {
  const int32_t key = g_controls.command_key[0];
  ASSERT_NE(key, 0);
  list()->select_list_item(0);
  click("Clear Selected");
  EXPECT_EQ(g_controls.command_key[0], 0);
  EXPECT_EQ(row(0), std::string(g_controls.command_names[0].data()));
  click("Set Defaults");
  EXPECT_EQ(g_controls.command_key[0], key);
}

// The pointer rests on the list's middle row and the wheel turns, as the
// main window hands the GUI a move and the wheel messages: the list scrolls
// as three presses of its arrows scroll it, and no command is chosen (a key
// pressed next would bind it).
TEST_F(keyboard_page_test, the_wheel_over_the_list_scrolls_it_as_its_arrows_do) {
  gui_window* commands = list();
  // Laid out as drawn, so that the arrows and the wheel step over one travel.
  driver.refresh(root);
  const gui_rect* thumb = commands->find_rect_by_kind(rk_v_thumb);
  ASSERT_NE(thumb, nullptr);
  auto press_arrow = [&](int32_t kind, int times) {
    for (int i = 0; i < times; ++i) driver.click(root, *commands, *commands->find_rect_by_kind(kind));
  };
  const float top = thumb->offset_y;
  press_arrow(rk_down_arrow, 3);
  const float three_rows = thumb->offset_y;
  ASSERT_NE(three_rows, top);
  press_arrow(rk_up_arrow, 3);
  ASSERT_EQ(thumb->offset_y, top);
  // A click gave the list the keys; the pointer's rest over it alone must do.
  g_gui_context.key_focus = 0;
  g_gui_context.key_focus_window = {};

  const gui_rect* middle = gui_driver::find(*commands, rk_row, row(6).c_str());
  ASSERT_NE(middle, nullptr);
  float x1, y1, x2, y2, rx, ry;
  middle->shown_corners(x1, y1, x2, y2);
  gui_driver::to_root(*commands, 0.5f * (x1 + x2), 0.5f * (y1 + y2), rx, ry);
  root.mouse_move(static_cast<int32_t>((rx + 1.0f) * 640.0f), static_cast<int32_t>((1.0f - ry) * 360.0f), 0);
  // Where the main window's pointer rests, in the GUI's units, as a move
  // over the view leaves it.
  g_overlay.pointer_x = rx;
  g_overlay.pointer_y = ry;
  const auto notch = [&](bool forward) {
    key(WM_MOUSEWHEEL, static_cast<int32_t>(static_cast<uint32_t>((forward ? 120 : -120) & 0xFFFF) << 16));
  };
  notch(false);
  EXPECT_EQ(thumb->offset_y, three_rows) << "a notch towards the user scrolls down";
  notch(true);
  EXPECT_EQ(thumb->offset_y, top) << "and one away scrolls back";
  EXPECT_EQ(commands->selected_list_index(), -1);
  EXPECT_TRUE(capturing());
}

}  // namespace
