// The Scenery Files page driven with events: every answer code as one table
// (status line, files on disk, objects afterwards), missing files that keep
// the scene as it is, removing the last group line, typed and dialog names,
// the selection notice and the help panel.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "app/globals.h"
#include "design/design_pages.h"
#include "design/scenery_files_page.h"
#include "gui/gui.h"
#include "platform/win/file_dialog.h"
#include "scene_graph/frame.h"
#include "support_design.h"

namespace {

constexpr const char* scenery = "Bay";
// A light line in geographic degrees, and two groups and a relative file.
constexpr const char* light_line = "[Light]\t0.001000\t0.001000\t5\t100\t1\t1\t1\n";
// Two lights, so that loading this file alone gives two object entries. The tests add to that
// count or take from it.
constexpr const char* user_objects = "\n// User objects\n\n[Light]\t0.001000\t0.001000\t5\t100\t1\t1\t1\n"
                                     "[Light]\t0.002000\t0.001000\t5\t100\t1\t1\t1\n";
// One light in the index and one line in the list that places it. Loading this file alone gives
// one object entry, and together with the user objects three.
constexpr const char* tile_index = "\n[object_index]\n\n[Light]\t5\t100\t1\t1\t1\n\n[object_list]\n\n10\t20\t0\n";

// Rect slots of the page: the fifteen buttons in order, then these.
constexpr int32_t pick_slot = 15, common_dialogs_slot = 16, help_slot = 17;

// Works on a real scenery folder with four small files and sends events straight to the page's
// handler. Results are read from the status text, the files and the scene's object count.
class scenery_files_test : public design_test {
 protected:
  void SetUp() override {
    design_test::SetUp();
    // The name and the files come before the page opens, so that the page has a scenery to work on
    // from its first event.
    std::snprintf(g_world.scenery_name, sizeof g_world.scenery_name, "%s", scenery);
    folder.write(in_scenery("objects.txt"), user_objects);
    folder.write(in_scenery("tile_objects.txt"), tile_index);
    folder.write(in_scenery("abs_pier.txt"), light_line);
    folder.write(in_scenery("rel_buoys.txt"), "[Light]\t10\t20\t5\t100\t1\t1\t1\n");
    g_gui.open_page(scenery_files_page);
    page = g_gui.find_page(scenery_files_page);
    // The page's notices about a chosen path are the desktop's boxes: with a
    // display they would wait for a click.
    set_message_box_answer(IDOK);
  }
  void TearDown() override {
    set_message_box_answer(0);
    clear_file_dialog_answer();
    // The dialogs' choice lasts the program's run: back to off.
    if (page) common_dialogs_box(false);
    // The page is closed before the base class takes its own set-up down. The pointer is still
    // null if SetUp stopped before opening it.
    if (page) g_gui.close_page(scenery_files_page);
    design_test::TearDown();
  }
  static std::string in_scenery(const char* file) { return std::string("scenery/") + scenery + "/" + file; }
  std::string read(const char* file) const { return folder.read(in_scenery(file)); }
  // Puts a finished question into the overlay and sends the event, without any box having been
  // open. The default is a yes; a test passes 0 for a no.
  void answer(int32_t code, const char* input = "", int32_t yes = 1) {
    g_overlay.message_tag = code;
    g_overlay.message_answer = yes;
    std::snprintf(g_overlay.message_input, sizeof g_overlay.message_input, "%s", input);
    page->handler(page, event_answered);
  }
  // The handler learns which button was clicked from the pressed rect, so that is set before the
  // event is sent.
  void click(int32_t slot) {
    page->set_pressed_rect(page->rect_slot(0, slot));
    page->handler(page, event_click);
  }
  // Ticks or clears "Common Dialogs" as a click on it does.
  void common_dialogs_box(bool on) {
    // The tick is changed before the event, so that the handler finds the new state when the click
    // arrives.
    page->rect_slot(0, common_dialogs_slot)->checked = on ? 1 : 0;
    click(common_dialogs_slot);
  }
  // A light under the objects root, which a reading clears.
  void add_placed_object() {
    // Adds a child to the objects root without raising object_count, which lets a test see whether
    // the root was cleared apart from the entries counted.
    frame* f = nullptr;
    ASSERT_TRUE(create_frame(g_scene.objects, &f, "placed"));
  }
  gui_window* page = nullptr;
};

TEST_F(scenery_files_test, every_answer_does_its_work_and_says_so) {
  struct answer_case {
    int32_t code;
    const char* input;
    const char* status;
    const char* file;   // on disk afterwards ("" none to check)
    const char* holds;  // a text that file holds
    int32_t objects;    // object entries afterwards, -1 unchecked
  };
  // The rows run in order on the same folder and build on each other: 13 appends the abs_pier.txt
  // line and brings the count from 2 to 3, 7 takes that line away again and goes back to 2, and 14
  // appends rel_buoys.txt for 3. Moving a row changes the counts and files after it.
  const answer_case cases[] = {
      {1, "", "[objects.txt] loaded", "", "", 2},
      {2, "", "[objects.txt] saved", "objects.txt", "0.002000", -1},
      {3, "", "[tile_objects.txt] loaded", "", "", 1},
      {4, "", "[tile_objects.txt] saved", "tile_objects.txt", "[object_index]", -1},
      {9, "", "[objects.txt] and [tile_objects.txt] loaded", "", "", 3},
      {5, "", "No texture under the selection", "", "", -1},
      {6, "", "[tile_objects.txt] loaded", "tile_objects.txt", "[object_index]", -1},
      {8, "", "All objects cleared", "", "", 0},
      {10, "abs_pier.txt", "[abs_pier.txt] loaded", "", "", 1},
      {11, "harbour", "[abs_harbour.txt] saved", "abs_harbour.txt", "geographic coordinates", -1},
      {12, "x", "[rel_x.txt] saved", "rel_x.txt", "relative to camera", -1},
      {13, "abs_pier.txt", "[objects.txt] loaded", "objects.txt", "abs_pier.txt\t0\t0\t0\t0\t1\t1\t1\n", 3},
      {7, "", "[objects.txt] loaded", "objects.txt", "", 2},
      {14, "rel_buoys.txt", "[objects.txt] loaded", "objects.txt", "rel_buoys.txt\t", 3},
      {15, "rel_buoys.txt", "[rel_buoys.txt] loaded", "", "", 1},
  };
  for (const answer_case& c : cases) {
    SCOPED_TRACE(c.code);
    if (c.code == 7) {
      // The question finds the group line the answer takes away.
      click(14);
      ASSERT_EQ(g_overlay.message_tag, 7);
      EXPECT_STREQ(g_overlay.message_text, "Ok to remove [abs_pier.txt]");
    }
    answer(c.code, c.input);
    EXPECT_STREQ(g_world.status_text, c.status);
    // Whatever the answer did, the tool ends in pick mode.
    EXPECT_EQ(g_world.design_mode, design_pick_bit);
    if (*c.file) {
      ASSERT_TRUE(folder.exists(in_scenery(c.file))) << c.file;
      // An empty text is found in any file, so for code 7 this shows only that objects.txt can
      // still be read. The removal itself is checked after the loop.
      EXPECT_NE(read(c.file).find(c.holds), std::string::npos) << read(c.file);
    }
    if (c.objects >= 0) {
      EXPECT_EQ(g_scene.object_count, c.objects);
    }
  }
  EXPECT_EQ(read("objects.txt").find("abs_pier.txt"), std::string::npos) << "the removed group line";
  // The appends and the generation went onto the console as they happened.
  bool added = false, generated = false;
  // The console lines are searched in all eight places, as later messages may have moved them.
  for (int32_t i = 0; i < 8; ++i) {
    const std::string line = g_world.messages[static_cast<size_t>(i)].data();
    added |= line == "[rel_buoys.txt] added to [objects.txt]";
    generated |= line == "[tile_objects.txt] generated";
  }
  EXPECT_TRUE(added);
  EXPECT_TRUE(generated);
}

TEST_F(scenery_files_test, a_no_answer_changes_nothing_but_the_tool_state) {
  // Starts from another mode than the one expected, so that the change to pick mode can be seen.
  g_world.design_mode = design_on_bit;
  // With a yes, code 8 would report "All objects cleared"; the status below shows that this branch
  // was not taken.
  answer(8, "", 0);
  EXPECT_EQ(g_world.design_mode, design_pick_bit);
  EXPECT_STREQ(g_world.status_text, "Design mode enabled");
}

TEST_F(scenery_files_test, a_missing_file_leaves_the_scene_as_it_was) {
  answer(1);
  // The placed frame is the witness: a reading clears the objects root, so an unchanged child
  // count proves that the missing file was noticed before anything was cleared.
  add_placed_object();
  const int32_t children = g_scene.objects->child_count;
  struct missing_case {
    int32_t code;
    const char* input;
    const char* removed;
    const char* status;
  };
  // Removed files stay gone for the rows that follow. When code 9 runs, tile_objects.txt is
  // already missing from the row before and objects.txt goes as well. The last row removes
  // objects.txt a second time, which fails harmlessly.
  const missing_case cases[] = {
      {10, "abs_gone.txt", "", "[abs_gone.txt] not found"},
      {15, "rel_gone.txt", "", "[rel_gone.txt] not found"},
      {3, "", "tile_objects.txt", "[tile_objects.txt] not found"},
      {9, "", "objects.txt", "[objects.txt] and [tile_objects.txt] not found"},
      {1, "", "objects.txt", "[objects.txt] not found"},
  };
  for (const missing_case& c : cases) {
    SCOPED_TRACE(c.code);
    if (*c.removed) std::remove((folder.path() + "/" + in_scenery(c.removed)).c_str());
    answer(c.code, c.input);
    EXPECT_STREQ(g_world.status_text, c.status);
    EXPECT_EQ(g_scene.object_count, 2);
    EXPECT_EQ(g_scene.objects->child_count, children);
  }
}

TEST_F(scenery_files_test, remove_last_file_takes_the_last_line_and_what_follows_it_only) {
  // More than 300 characters on one line: a reader that took it in pieces would count it as
  // several lines and give a wrong number below.
  const std::string long_line = "common\\" + std::string(300, 'a') + ".x\t0\t0\t0\t0\t1\t1\t1\r\n";
  folder.write(in_scenery("objects.txt"), "// kept\r\n" + long_line + "\r\nabs_pier.txt\t0\t0\t0\t0\t1\t1\t1\r\n\r\n\n  \n");
  last_object_line last;
  ASSERT_TRUE(find_last_object_line(&last));
  // Lines count from 1 and blank ones count too: the comment, the long line, an empty line, then
  // abs_pier.txt as the fourth. The blank lines after it are not taken for the last entry.
  EXPECT_EQ(last.number, 4);
  EXPECT_STREQ(last.word, "abs_pier.txt");
  ASSERT_TRUE(remove_object_lines_from(last.number));
  EXPECT_EQ(read("objects.txt"), "// kept\r\n" + long_line + "\r\n") << "kept lines stay whole, line ends and all";

  // A file that cannot be replaced stays as it is, and the page says so.
  const std::string before = read("objects.txt");
  click(14);
  ASSERT_EQ(g_overlay.message_tag, 7);
  // The file is made read-only between question and answer, so that the question is still asked
  // and only the writing fails.
  ASSERT_EQ(::chmod((folder.path() + "/" + in_scenery("objects.txt")).c_str(), 0444), 0);
  answer(7);
  EXPECT_STREQ(g_world.status_text, "Failed to save [objects.txt]");
  EXPECT_EQ(read("objects.txt"), before);
  ::chmod((folder.path() + "/" + in_scenery("objects.txt")).c_str(), 0644);

  std::remove((folder.path() + "/" + in_scenery("objects.txt")).c_str());
  EXPECT_FALSE(find_last_object_line(&last));
  // No answer uses -1, so finding it unchanged after the click means that no question was put.
  g_overlay.message_tag = -1;
  click(14);
  EXPECT_EQ(g_overlay.message_tag, -1) << "no question without objects.txt";
}

// Add absolute file on an objects.txt whose last line has no line end: the
// group's line stands on a line of its own and the last light stays. On a
// file that cannot be replaced the page says so and nothing changes.
TEST_F(scenery_files_test, an_added_file_takes_a_line_of_its_own_and_a_failed_add_says_so) {
  // Dropping the last character takes away the line end after the second light. A plain append
  // would then join the group's name onto that light's line and spoil both.
  std::string unended = user_objects;
  unended.pop_back();
  folder.write(in_scenery("objects.txt"), unended);
  click(12);
  ASSERT_EQ(g_overlay.message_tag, 13);
  answer(13, "abs_pier.txt");
  // The line end in front of abs_pier.txt is the one the page has to supply itself.
  EXPECT_EQ(read("objects.txt"), unended + "\nabs_pier.txt\t0\t0\t0\t0\t1\t1\t1\n");
  EXPECT_EQ(g_scene.object_count, 3) << "both lights and the pier's";
  bool added = false;
  for (int32_t i = 0; i < 8; ++i) added |= std::string(g_world.messages[static_cast<size_t>(i)].data()) ==
                                           "[abs_pier.txt] added to [objects.txt]";
  EXPECT_TRUE(added);

  const std::string before = read("objects.txt");
  const std::string path = folder.path() + "/" + in_scenery("objects.txt");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  click(13);
  ASSERT_EQ(g_overlay.message_tag, 14);
  answer(14, "rel_buoys.txt");
  ::chmod(path.c_str(), 0644);
  EXPECT_STREQ(g_world.status_text, "Failed to save [objects.txt]");
  EXPECT_EQ(read("objects.txt"), before);
  // The count is still the one from the first add: a failed add neither loads the new file nor
  // drops what was loaded.
  EXPECT_EQ(g_scene.object_count, 3);
}

TEST_F(scenery_files_test, typed_names_become_plain_file_names_of_the_scenery) {
  struct name_case {
    const char* typed;
    const char* prefix;
    const char* name;  // "" refused
  };
  // The prefix and ".txt" are added only where they are missing, so "abs_pier.txt" stays as it is.
  // The other kind's prefix counts as part of the name: "rel_x" saved as absolute becomes
  // "abs_rel_x.txt". Path parts, tabs, spaces and an empty name are refused.
  const name_case cases[] = {
      {"harbour", "abs_", "abs_harbour.txt"}, {"abs_pier.txt", "abs_", "abs_pier.txt"},
      {"rel_x", "abs_", "abs_rel_x.txt"},     {"x", "rel_", "rel_x.txt"},
      {"..\\x", "abs_", ""},                  {"a\tb", "abs_", ""},
      {"two words", "abs_", ""},              {"", "abs_", ""},
      {"..", "rel_", ""},
  };
  for (const name_case& c : cases) {
    char out[64];
    const bool ok = exchange_file_name(c.typed, c.prefix, out, sizeof out);
    EXPECT_EQ(ok, *c.name != 0) << c.typed;
    // A refused name must also leave the buffer empty, so that a caller cannot go on with half a
    // name.
    EXPECT_STREQ(out, c.name) << c.typed;
  }
  answer(11, "..\\x");
  EXPECT_STREQ(g_world.status_text, "Not a file name");
  EXPECT_FALSE(folder.exists("scenery/abs_..\\x.txt"));
  EXPECT_FALSE(folder.exists("scenery/x.txt"));
}

TEST_F(scenery_files_test, the_saves_of_a_selection_tell_an_empty_one_first) {
  // The three buttons that save a selection. Nothing is selected here, so each has to stop at the
  // notice, with the common dialogs on or off.
  for (const int32_t button : {6, 10, 11}) {
    SCOPED_TRACE(button);
    for (const bool dialogs : {false, true}) {
      common_dialogs_box(dialogs);
      set_file_dialog_answer("/nowhere/abs_x.txt");
      // A tag of -1 beforehand makes sure that the 0 expected below was set by this click and is
      // not left over.
      g_overlay.message_tag = -1;
      click(button);
      EXPECT_EQ(g_overlay.message_tag, 0);
      EXPECT_STREQ(g_overlay.message_text, "Select the objects you wish to save.");
      EXPECT_NE(std::string(g_overlay.message_caption).find("Selection Error"), std::string::npos);
    }
  }
}

TEST_F(scenery_files_test, a_dialog_answer_stays_inside_the_scenery_folder) {
  const std::string base = folder.path() + "/scenery/Bay";
  struct path_case {
    std::string chosen;
    scenery_path_result result;
    const char* name;
  };
  // A path inside the folder comes back relative to it, in lower case and with backslashes. A ".."
  // is resolved before the comparison, and the last case, a folder named "Bayx", begins with the
  // same letters as "Bay" and still lies outside: comparing the texts without a separator would
  // let it in.
  const path_case cases[] = {
      {base + "/abs_pier.txt", scenery_path_result::inside, "abs_pier.txt"},
      {base + "/Groups/ABS_Quay.txt", scenery_path_result::inside, "groups\\abs_quay.txt"},
      {base + "/my groups/abs_quay.txt", scenery_path_result::has_spaces, ""},
      {folder.path() + "/common/abs_pier.txt", scenery_path_result::outside, ""},
      {base + "/../Other/abs_pier.txt", scenery_path_result::outside, ""},
      {base + "x/abs_pier.txt", scenery_path_result::outside, ""},
  };
  for (const path_case& c : cases) {
    char out[256];
    EXPECT_EQ(scenery_relative_path(c.chosen.c_str(), base.c_str(), out, sizeof out), c.result) << c.chosen;
    EXPECT_STREQ(out, c.name) << c.chosen;
  }

  // Through the page: in a window with the dialogs chosen, "Load absolute
  // file" loads the file the dialog gives; one outside loads nothing.
  g_app.windowed = 1;
  common_dialogs_box(true);
  set_file_dialog_answer((base + "/abs_pier.txt").c_str());
  click(8);
  EXPECT_STREQ(g_world.status_text, "[abs_pier.txt] loaded");
  EXPECT_EQ(g_scene.object_count, 1);
  const file_dialog_request& r = last_file_dialog_request();
  EXPECT_EQ(r.title, "Load Absolute File");
  EXPECT_EQ(r.initial_folder, "scenery\\Bay");
  EXPECT_EQ(r.file_name, "abs_*.txt");
  ASSERT_EQ(r.filters.size(), 2u);
  EXPECT_EQ(r.filters[0].pattern, "abs_*.txt");
  EXPECT_EQ(r.filters[1].pattern, "*.txt");

  set_file_dialog_answer((folder.path() + "/common/abs_pier.txt").c_str());
  // Emptied first, since "[abs_pier.txt] loaded" from the click before would otherwise still stand
  // there and hide whether this one loaded anything.
  g_world.set_status_text("");
  click(8);
  EXPECT_STREQ(g_world.status_text, "");
  EXPECT_EQ(g_scene.object_count, 1);

  // Full screen: the GUI's own file list.
  g_app.windowed = 0;
  // Common Dialogs is still ticked here, so it is the full screen alone that makes the page fall
  // back to its own list.
  click(8);
  EXPECT_EQ(g_overlay.message_kind, 3);
  EXPECT_STREQ(g_overlay.message_input, "scenery\\Bay\\abs_*.txt");
}

TEST_F(scenery_files_test, the_help_panel_follows_the_pointer_over_the_buttons) {
  gui_rect* help = page->rect_slot(0, help_slot);
  ASSERT_NE(help, nullptr);
  EXPECT_FALSE(help->visible);
  struct help_case {
    int32_t slot;
    const char* starts;  // "" hidden
  };
  const help_case cases[] = {
      {0, "This function clears the user and generated\n\t\t\t\tobjects from view"},
      {6, "This function saves the objects close\n\t\t\t\tto camera relative to a single texture"},
      {14, "This function removes the last entry made to\n"},
      {pick_slot, ""},
  };
  for (const help_case& c : cases) {
    const gui_rect* over = page->rect_slot(0, c.slot);
    // hovered holds the rect's index plus one, which leaves 0 to mean that the pointer is over
    // nothing, as set after the loop.
    page->hovered = page->index_of(over) + 1;
    page->handler(page, event_frame);
    // rfind from position 0 can match only at the start, so this tests how the text begins. The
    // empty text of a hidden case matches whatever the panel holds, and the next check decides
    // that case.
    EXPECT_EQ(std::string(help->get_text()).rfind(c.starts, 0), 0u) << c.slot;
    EXPECT_EQ(help->visible != 0, *c.starts != 0) << c.slot;
    if (*c.starts) {
      EXPECT_FLOAT_EQ(help->y2, over->y2);
      // The panel is 0.4 high and ends level with the button's lower edge, so it moves along with
      // the hovered button.
      EXPECT_FLOAT_EQ(help->y1, over->y2 - 0.4f);
    }
  }
  page->hovered = 0;
  page->handler(page, event_frame);
  EXPECT_FALSE(help->visible);
}

}  // namespace
