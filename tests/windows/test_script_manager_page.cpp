// The script manager on hand-made boats with scripts in a fixture folder:
// the listing of a file and of a program built in memory, the highlight and
// its hold after a press, restarting at a row, loading, reloading, clearing,
// handing the file to the desktop's editor, and a scene without vehicles.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/globals.h"
#include "platform/win/win.h"
#include "support_windows.h"
#include "windows/sim_pages.h"

namespace {

// The tests load scripts from a fixture folder into a boat, open the page on it and press its
// buttons by their captions. They then compare the listing's rows with the boat's program: its
// length, position and file name. Opening a file on the desktop is replaced by a hook that only
// notes the path in this vector, so a test can tell what was handed over and that nothing was. The
// clock is moved by hand, which makes the hold after a press exact.
std::vector<std::string> opened;

// Answers true, so the page takes the file as opened.
bool record_open(const char* target) {
  opened.emplace_back(target);
  return true;
}

// Eight lines of which the comment and the blank one are no commands, leaving a program of 6 at
// positions 0 to 5.
constexpr const char* patrol =
    "// The launch's patrol.\n"
    "\n"
    "verbal on\n"
    "lights on\n"
    "until time 3\n"
    "sail heading 90 speed 6\n"
    "done\n"
    "restart\n";

class script_manager_page_test : public vehicle_panel_test {
 protected:
  void SetUp() override {
    vehicle_panel_test::SetUp();
    folder.make_folder("scripts");
    folder.write("scripts/patrol.txt", patrol);
    // The vector is global and would otherwise carry paths over from the test before.
    opened.clear();
    set_shell_open_hook(record_open);
    g_overlay.message_tag = g_overlay.message_answer = 0;
  }
  void TearDown() override {
    // The hook is global too and must not outlast the test.
    set_shell_open_hook(nullptr);
    vehicle_panel_test::TearDown();
  }
  gui_window* listing() { return page->child_slot(1, 1); }
  gui_window* vehicles() { return page->child_slot(1, 2); }
  gui_rect* button(const char* text) { return gui_driver::find(*page, rk_picture_button_white, text); }
  const char* heading() { return page->rect_slot(2, 1)->get_text(); }
  // Slot 1 is the heading, so the labels proper start at i = 1, which is slot 2.
  const char* label(int32_t i) { return page->rect_slot(2, 1 + i)->get_text(); }
  void frame() { script_manager_page(page, event_frame); }
  // The page opened on the boat with the script loaded, after a frame.
  void open_with(const char* script) {
    if (script) boat->script.load(script);
    open(script_manager_page);
    frame();
  }

  work_folder folder;
};

TEST_F(script_manager_page_test, a_file_lists_its_lines_without_comments_and_blanks_then_end) {
  open_with("patrol.txt");
  ASSERT_EQ(boat->script.length, 6);
  EXPECT_EQ(list_rows(*vehicles()), (std::vector<std::string>{"1. Panel Boat"}));
  EXPECT_EQ(vehicles()->selected_list_index(), 0) << "the own vehicle is chosen";
  EXPECT_STREQ(heading(), "patrol.txt");
  // Six commands give seven rows, as [end] follows the last one.
  EXPECT_EQ(list_rows(*listing()), (std::vector<std::string>{"verbal on", "lights on", "until time 3",
                                                             "sail heading 90 speed 6", "done", "restart", "[end]"}));
}

TEST_F(script_manager_page_test, a_long_line_is_cut_and_every_later_row_keeps_its_command) {
  // The line is 9 + 300 + 2 = 311 characters long and its row holds 255. The other 56 must be
  // dropped: as a row of their own they would push every later row away from its command.
  folder.write("scripts/long.txt", "lights on" + std::string(300, ' ') + "on\nverbal on\nrestart\n");
  open_with("long.txt");
  const std::vector<std::string> rows = list_rows(*listing());
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].size(), 255u);
  EXPECT_EQ(rows[1], "verbal on");
  EXPECT_EQ(rows[2], "restart");
}

TEST_F(script_manager_page_test, a_program_built_in_memory_lists_its_commands_by_name) {
  boat->script.reset();
  // The program is written straight into the arrays and has no file behind it, so its rows come
  // from the command names and the heading is the general one.
  boat->script.opcodes[0] = op_takeoff;
  boat->script.length = 1;
  open_with(nullptr);
  EXPECT_EQ(list_rows(*listing()), (std::vector<std::string>{"takeoff", "[end]"}));
  EXPECT_STREQ(heading(), "Script Listing");
}

TEST_F(script_manager_page_test, the_highlight_follows_the_running_command_but_holds_2_s_after_a_press) {
  open_with("patrol.txt");
  boat->script.position = 3;
  boat->script.elapsed_time = 12.5f;
  // 1852 metres are one nautical mile, hence the 1.00 NM.
  boat->script.distance_run = 1852;
  boat->script.shots_fired = 2;
  std::snprintf(boat->script.status_text, sizeof boat->script.status_text, "%s", "Sailing");
  g_world.now_ms += 200;
  frame();
  EXPECT_EQ(listing()->selected_list_index(), 3);
  EXPECT_STREQ(label(1), "Elapsed = 12.5 Sec   Distance = 1.00 NM");
  EXPECT_STREQ(label(2), "Weapons Fired = 2   Sailing");
  forget_sounds();
  // The user's pick made by hand: the row is selected, the list becomes the active child and the
  // page is told of the press.
  listing()->select_list_item(1);
  page->set_active_child(listing());
  script_manager_page(page, event_child_pressed);
  EXPECT_TRUE(played(7));
  // One millisecond short of the 2 s hold; the 2 ms added below make it 2001.
  g_world.now_ms += 1999;
  frame();
  EXPECT_EQ(listing()->selected_list_index(), 1) << "held for the user's pick";
  g_world.now_ms += 2;
  frame();
  EXPECT_EQ(listing()->selected_list_index(), 3);
}

TEST_F(script_manager_page_test, set_position_restarts_at_the_row_and_end_or_no_row_as_it_should) {
  folder.write("scripts/spaced.txt", "verbal on\n \nlights on\nrestart\n");
  open_with("spaced.txt");
  ASSERT_EQ(boat->script.length, 3);
  ASSERT_EQ(listing()->list_item_count(), 5) << "the blank-looking line is a row of its own";
  struct row_case {
    int32_t row, position;
  };
  // The selected row becomes the position, capped at the program's length of 3: row 2 gives 2,
  // rows 3 and 4 both give 3. With no row selected the button changes nothing, so position 1 and
  // step state 2 remain.
  for (const row_case c : {row_case{2, 2}, row_case{0, 0}, row_case{4, 3}, row_case{3, 3}, row_case{-1, 1}}) {
    SCOPED_TRACE(c.row);
    // Starting values that a restart has to change, so that doing nothing cannot pass for it.
    boat->script.position = 1;
    boat->script.step_state = 2;
    forget_sounds();
    listing()->select_list_item(c.row);
    click(button("Set Position"));
    EXPECT_EQ(boat->script.position, c.position);
    EXPECT_EQ(boat->script.step_state, c.row < 0 ? 2 : 0);
    EXPECT_EQ(played(5), c.row >= 0);
  }
}

TEST_F(script_manager_page_test, load_asks_for_a_script_and_the_answer_loads_it) {
  open_with(nullptr);
  // An empty program lists nothing, not even [end].
  EXPECT_EQ(listing()->list_item_count(), 0);
  click(button("Load Script"));
  EXPECT_EQ(g_overlay.message_tag, 4);
  EXPECT_EQ(g_overlay.message_kind, 3);
  EXPECT_STREQ(g_overlay.message_input, "scripts\\*.txt");
  g_gui.clear();  // the question's page; the answer comes by hand
  g_overlay.message_answer = 1;
  // The question's input field held the file pattern and now carries the answer, a bare name that
  // is looked up in the scripts folder.
  std::snprintf(g_overlay.message_input, sizeof g_overlay.message_input, "%s", "patrol.txt");
  script_manager_page(page, event_answered);
  EXPECT_EQ(boat->script.length, 6);
  EXPECT_EQ(listing()->list_item_count(), 7);
}

TEST_F(script_manager_page_test, reload_reads_the_edited_file_and_clear_empties_the_listing) {
  open_with("patrol.txt");
  // The program in memory is still the old one of 6 commands; the button has to go back to the
  // file.
  folder.write("scripts/patrol.txt", "verbal on\nrestart\n");
  click(button("Reload Script"));
  EXPECT_EQ(boat->script.length, 2);
  EXPECT_EQ(list_rows(*listing()), (std::vector<std::string>{"verbal on", "restart", "[end]"}));
  click(button("Clear Script"));
  EXPECT_EQ(boat->script.length, 0);
  EXPECT_EQ(listing()->list_item_count(), 0);
  EXPECT_STREQ(heading(), "Script Listing");
  // Clearing drops the file name along with the commands, so this press finds nothing to read,
  // although patrol.txt still exists.
  click(button("Reload Script"));
  EXPECT_EQ(boat->script.length, 0) << "a cleared script has no file to reload";
}

TEST_F(script_manager_page_test, edit_creates_new_script_once_and_hands_only_plain_txt_names_to_the_desktop) {
  open_with(nullptr);
  // The boat has no script, so the page creates new_script.txt, gives the boat that name and hands
  // over the full path, which starts with a slash.
  click(button("Edit Script"));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_NE(opened[0].find("scripts/new_script.txt"), std::string::npos);
  EXPECT_EQ(opened[0][0], '/');
  EXPECT_STREQ(boat->script.script_file, "new_script.txt");
  EXPECT_TRUE(folder.exists("scripts/new_script.txt"));
  folder.write("scripts/new_script.txt", "verbal on\n");
  // A second vehicle without a script gets the same default name, and by now that file holds the
  // user's text.
  auto other = make_panel_vehicle();
  own(other.get());
  frame();
  click(button("Edit Script"));
  EXPECT_EQ(file_text("scripts/new_script.txt"), "verbal on\n") << "what the user wrote stays";
  EXPECT_EQ(opened.size(), 2u);
  // Each name is refused for its own reason: a parent folder, another extension, a subfolder, and
  // nothing before the extension. The count of opened files therefore stays at 2.
  for (const char* unsafe : {"../patrol.txt", "patrol.sh", "a/b.txt", ".txt"}) {
    SCOPED_TRACE(unsafe);
    std::snprintf(other->script.script_file, sizeof other->script.script_file, "%s", unsafe);
    click(button("Edit Script"));
    EXPECT_EQ(opened.size(), 2u);
  }
}

TEST_F(script_manager_page_test, without_a_vehicle_no_button_acts) {
  // Loaded before the boat is given up, so the last check can show that no button reached it.
  boat->script.load("patrol.txt");
  own(nullptr);
  open_with(nullptr);
  EXPECT_EQ(vehicles()->list_item_count(), 0);
  for (const char* text : {"Set Position", "Load Script", "Clear Script", "Edit Script", "Reload Script"})
    click(button(text));
  EXPECT_EQ(g_overlay.message_tag, 0);
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(boat->script.length, 6);
}

}  // namespace
