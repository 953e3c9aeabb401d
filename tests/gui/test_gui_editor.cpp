// The editor of edit fields: keys and characters routed through a root's key
// message operation over texts of many lengths, the caret at the start, in
// the middle and at the end, and Enter in single and multi-line fields.
#include <gtest/gtest.h>

#include <string>

#include "gui/gui.h"
#include "support_gui.h"

namespace {

// The page handler is a plain function with no context to write to, so its events go into this
// shared log. SetUp empties it for each test, and the Enter cases empty it again so that their
// counts start from zero.
event_log page_events;

void recording_page(gui_window*, int event) { page_events.events.push_back(event); }

enum class at { start, middle, end };

// One dialog root holds one panel page with one edit field. Tests act through the driver and the
// root, then read the field's text and the caret in g_gui_context.
struct editor : ::testing::Test {
  gui_driver driver;
  gui_window root;
  gui_window* page = nullptr;
  gui_rect* field = nullptr;

  void SetUp() override {
    page_events.clear();
    // The kinds are assigned directly, not through set_frame, which would also create a dialog's
    // standard rects and their press areas.
    root.kind = wk_dialog;
    root.add_child();
    page = root.last_child();
    page->kind = wk_panel;
    page->handler = recording_page;
    page->add_rect();
    // The pointer stays good when a test adds more rects to the page, because a window keeps its
    // rect objects in place as it grows.
    field = page->last_rect();
    field->set_kind(-0.9f, -0.2f, 0.9f, 0.2f, rk_edit);
  }

  // Presses the field holding `text`, then puts the caret where asked.
  void edit(const std::string& text, at where, bool multi = false) {
    field->multi_line = multi ? 1 : 0;
    // The text has to be in the field before the press, since the press is what copies it into the
    // editor's working buffer.
    field->set_text(text.c_str());
    driver.press(root, *page, *field);
    driver.release(root);
    const int32_t n = static_cast<int32_t>(text.size());
    // A press leaves the caret at the end of the text, so other places are set afterwards. The
    // middle rounds down: 1022 and 1023 characters both give 511.
    g_gui_context.caret = where == at::start ? 0 : where == at::middle ? n / 2 : n;
  }
  // Messages go to the root, not to the page or field, so these tests also cover the way from the
  // root to the field being edited.
  void key(int32_t code) { root.on_key_message(nullptr, WM_KEYDOWN, static_cast<wparam>(code), 0); }
  void chr(int32_t code) { root.on_key_message(nullptr, WM_CHAR, static_cast<wparam>(code), 0); }
};

struct edit_case {
  const char* what;
  int length;  // of a text of 'a's
  at where;
  bool is_key;  // WM_KEYDOWN, else WM_CHAR
  int32_t code;
  int expected_length;
  int expected_caret;  // -1: the length, -2: where it started
};

TEST_F(editor, keys_and_characters_keep_text_and_caret_in_bounds) {
  // The longest text the editor holds is 1023 characters; one more is dropped and the caret does
  // not move. From the middle of 1022, at 511, an inserted character moves the caret to 512, while
  // Delete at 511 leaves it there.
  const edit_case cases[] = {
      {"a character into an empty text", 0, at::end, false, 'x', 1, 1},
      {"Backspace in an empty text", 0, at::end, false, VK_BACK, 0, 0},
      {"Delete in an empty text", 0, at::end, true, VK_DELETE, 0, 0},
      {"Down in an empty text stays at 0", 0, at::start, true, VK_DOWN, 0, 0},
      {"Left at the start", 0, at::start, true, VK_LEFT, 0, 0},
      {"Right in an empty text", 0, at::start, true, VK_RIGHT, 0, 0},
      {"Backspace after one character", 1, at::end, false, VK_BACK, 0, 0},
      {"Backspace at the start removes nothing", 1, at::start, false, VK_BACK, 1, 0},
      {"Delete at the start", 1, at::start, true, VK_DELETE, 0, 0},
      {"Delete at the end keeps the terminator", 1, at::end, true, VK_DELETE, 1, 1},
      {"Right at the end", 1, at::end, true, VK_RIGHT, 1, 1},
      {"Down at the end of one line", 1, at::end, true, VK_DOWN, 1, 1},
      {"a character at the start", 1, at::start, false, 'x', 2, 1},
      {"1022 characters take one more at the end", 1022, at::end, false, 'x', 1023, 1023},
      {"1022 characters take one more in the middle", 1022, at::middle, false, 'x', 1023, 512},
      {"1022 characters take one more at the start", 1022, at::start, false, 'x', 1023, 1},
      {"1023 characters take none at the end", 1023, at::end, false, 'x', 1023, 1023},
      {"1023 characters take none in the middle", 1023, at::middle, false, 'x', 1023, 511},
      {"1023 characters take none at the start", 1023, at::start, false, 'x', 1023, 0},
      {"1023 characters lose one to Backspace", 1023, at::end, false, VK_BACK, 1022, 1022},
      {"1023 characters lose one to Delete in the middle", 1023, at::middle, true, VK_DELETE, 1022, 511},
      {"Left in the middle", 1023, at::middle, true, VK_LEFT, 1023, 510},
      {"Up over a single line goes to its start", 1022, at::middle, true, VK_UP, 1022, 0},
  };
  for (const edit_case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text(static_cast<size_t>(c.length), 'a');
    edit(text, c.where);
    // Without this stop, a press that failed to start editing would leave the checks below reading
    // a caret that edit() had merely assigned.
    ASSERT_TRUE(g_gui_context.edit_mode);
    if (c.is_key)
      key(c.code);
    else
      chr(c.code);
    // The text is read from the field with no commit_edit call in between, so a keystroke must
    // already have reached the field.
    EXPECT_EQ(std::string(field->get_text()).size(), static_cast<size_t>(c.expected_length));
    EXPECT_EQ(g_gui_context.caret, c.expected_caret);
    // The bounds are checked apart from the table, so a wrong expected value in a row cannot hide
    // a caret outside the text.
    EXPECT_GE(g_gui_context.caret, 0);
    EXPECT_LE(g_gui_context.caret, static_cast<int32_t>(std::string(field->get_text()).size()));
  }
}

TEST_F(editor, a_field_too_long_for_the_buffer_is_not_edited_and_gets_no_other_text) {
  gui_rect* other = nullptr;
  page->add_rect();
  other = page->last_rect();
  other->set_kind(-0.9f, 0.3f, 0.9f, 0.6f, rk_edit);
  other->set_text("short");
  // The other field is put into edit mode first, so the working buffer holds "short" when the long
  // field is pressed. Leftover text could then show up in the wrong field.
  driver.press(root, *page, *other);
  driver.release(root);
  ASSERT_TRUE(g_gui_context.edit_mode);

  // 1500 characters fit the field's own buffer of 2048 bytes but not the editor's 1023, so it is
  // the editor that has to refuse, not set_text that cuts.
  const std::string long_text(1500, 'L');
  field->set_text(long_text.c_str());
  driver.press(root, *page, *field);
  driver.release(root);
  // Pressing the long field also ends the edit of the other one; the three keystrokes that follow
  // must change neither text.
  EXPECT_FALSE(g_gui_context.edit_mode);
  chr('x');
  key(VK_DELETE);
  chr(VK_BACK);
  EXPECT_EQ(std::string(field->get_text()), long_text);
  EXPECT_EQ(std::string(other->get_text()), "short");
}

TEST_F(editor, enter_ends_a_single_line_edit_and_breaks_a_line_otherwise) {
  struct enter_case {
    const char* what;
    bool multi, shift, control;
    bool ends;
    const char* text;
  };
  const enter_case cases[] = {
      {"single line: event 8, editing ends", false, false, false, true, "ab"},
      {"single line with Shift: a carriage return", false, true, false, false, "ab\r"},
      {"single line with Control: a carriage return", false, false, true, false, "ab\r"},
      {"multi-line: a line feed", true, false, false, false, "ab\n"},
      {"multi-line with Shift: a line feed", true, true, false, false, "ab\n"},
  };
  for (const enter_case& c : cases) {
    SCOPED_TRACE(c.what);
    page_events.clear();
    edit("ab", at::end, c.multi);
    // These flags are static in the driver and outlive a single key, so they are cleared after the
    // two messages; left set, they would alter the next case.
    gui_driver::shift = c.shift;
    gui_driver::control = c.control;
    // Windows sends a key down and then a character for Enter, and both are sent here. Together
    // they must give one event or one line break: after the edit has ended, the character must add
    // nothing.
    key(VK_RETURN);
    chr(VK_RETURN);
    gui_driver::shift = gui_driver::control = false;
    EXPECT_EQ(std::string(field->get_text()), c.text);
    EXPECT_EQ(g_gui_context.edit_mode != 0, !c.ends);
    EXPECT_EQ(page_events.count(event_enter), c.ends ? 1 : 0);
  }
}

// Home and End take the caret to the start and end of its line, with
// Control to those of the whole text; the text stays as it was.
TEST_F(editor, home_and_end_take_the_caret_to_the_ends_of_its_line_or_with_control_of_the_text) {
  struct home_end_case {
    const char* what;
    const char* text;
    bool multi;
    int32_t caret;
    bool control;
    int32_t key;
    int32_t expected;
  };
  // Carets are offsets that count line breaks. In "ab\ncd\nef" the lines start at 0, 3 and 6 and
  // end at 2, 5 and 8. In "ab\r\ncd" the first line ends at 2, before the CR, and the next starts
  // at 4.
  const home_end_case cases[] = {
      {"End in the middle of a name", "new_vehicle_00", false, 9, false, VK_END, 14},
      {"Home in the middle of a name", "new_vehicle_00", false, 9, false, VK_HOME, 0},
      {"End at the end", "new_vehicle_00", false, 14, false, VK_END, 14},
      {"Home at the start", "new_vehicle_00", false, 0, false, VK_HOME, 0},
      {"End of an empty text", "", false, 0, false, VK_END, 0},
      {"Control+End of a single line", "abc", false, 1, true, VK_END, 3},
      {"End of the first of three lines", "ab\ncd\nef", true, 1, false, VK_END, 2},
      {"Home of the second line", "ab\ncd\nef", true, 4, false, VK_HOME, 3},
      {"End of the second line", "ab\ncd\nef", true, 3, false, VK_END, 5},
      {"End of the last line", "ab\ncd\nef", true, 6, false, VK_END, 8},
      {"Home at a line's end stays on that line", "ab\ncd", true, 5, false, VK_HOME, 3},
      {"End of a line closed by CR LF", "ab\r\ncd", true, 0, false, VK_END, 2},
      {"Home after CR LF", "ab\r\ncd", true, 5, false, VK_HOME, 4},
      {"Control+Home from the last line", "ab\ncd\nef", true, 7, true, VK_HOME, 0},
      {"Control+End from the first line", "ab\ncd\nef", true, 1, true, VK_END, 8},
  };
  for (const home_end_case& c : cases) {
    SCOPED_TRACE(c.what);
    edit(c.text, at::start, c.multi);
    ASSERT_TRUE(g_gui_context.edit_mode);
    // Replaces the caret that edit() placed, so a case can start at any offset.
    g_gui_context.caret = c.caret;
    gui_driver::control = c.control;
    key(c.key);
    gui_driver::control = false;
    EXPECT_EQ(g_gui_context.caret, c.expected);
    EXPECT_EQ(std::string(field->get_text()), c.text);
  }
  // A name typed after End and Backspace replaces the whole of it.
  edit("new_vehicle_00", at::start);
  g_gui_context.caret = 9;
  key(VK_END);
  // End has moved the caret from 9 to 14, so fourteen Backspaces empty the name. From 9 they would
  // leave "le_00" behind the new text.
  for (int i = 0; i < 14; ++i) chr(VK_BACK);
  for (char ch : std::string("my_boat")) chr(ch);
  EXPECT_EQ(std::string(field->get_text()), "my_boat");
}

TEST_F(editor, up_and_down_walk_lines_of_a_multi_line_field) {
  // The caret starts at 5, the length. Down on the last line stops at 4, one short of what End
  // reaches, yet a caret already at the end of a one-character text stays at 1 in the table above.
  edit("ab\ncd", at::end, true);
  key(VK_UP);
  EXPECT_EQ(g_gui_context.caret, 2);  // over "cd", then the line break
  key(VK_UP);
  EXPECT_EQ(g_gui_context.caret, 0);
  key(VK_DOWN);
  EXPECT_EQ(g_gui_context.caret, 3);  // over "ab", then the line break
  key(VK_DOWN);
  EXPECT_EQ(g_gui_context.caret, 4);  // not past the last character
}

}  // namespace
