// The scenery map editor opened by command 55 on a loaded scenery: its
// layout, picking and deleting, adding positions and titles, Save All's
// lines and the scene's places that follow, files it keeps, typed names,
// the zoom buttons and a switch to a neighbouring scenery.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "support_scenery_map.h"
#include "windows/scenery_maps.h"

namespace {

class scenery_map_editor_page_test : public scenery_map_test {
 protected:
  void SetUp() override {
    scenery_map_test::SetUp();
    // The two sceneries share the edge at 5 east. The camera set below lies inside the first,
    // which is also the loaded one, so the editor opens on entry 1.
    set_index({{"Pier Bay", 4, 52, 5, 53}, {"Next Bay", 5, 52, 6, 53}});
    std::snprintf(g_world.scenery_name, sizeof g_world.scenery_name, "%s", "Pier Bay");
    g_world.scenery_loaded = 1;
    saved_camera_east = g_world.camera_east;
    saved_camera_north = g_world.camera_north;
    g_world.camera_east = 4.5f;
    g_world.camera_north = 52.25f;
    folder.make_folder("scenery/Pier Bay");
    folder.make_folder("scenery/Next Bay");
  }
  void TearDown() override {
    g_world.camera_east = saved_camera_east;
    g_world.camera_north = saved_camera_north;
    scenery_map_test::TearDown();
  }
  // The command takes effect in root.update, so the page can only be looked up after it. The lists
  // are read as the editor opens, so a test must write its files first. The view matches the
  // camera from SetUp.
  void open_editor() {
    g_overlay.gui_command = 55;
    root.update();
    page = root.find_page(scenery_map_editor_page);
    ASSERT_NE(page, nullptr);
    page->handler(page, event_frame);
    v = view_centred_on(4.5f, 52.25f);
  }
  void button(const char* text) { click(gui_driver::find(*page, rk_button, text)); }
  // Stands in for the user closing the message box: the reply is placed in the overlay's fields,
  // then the page is told. By default it is a confirmed answer to box 1, the one Add Title opens.
  void answer_title(const char* typed, int32_t answer = 1, int32_t tag = 1) {
    g_overlay.message_tag = tag;
    g_overlay.message_answer = answer;
    std::snprintf(g_overlay.message_input, sizeof g_overlay.message_input, "%s", typed);
    page->handler(page, event_answered);
  }
  std::string saved(const char* file) { return file_text((std::string("scenery/Pier Bay/") + file).c_str()); }
  scenery_map_view v;
  float saved_camera_east = 0, saved_camera_north = 0;
};

TEST_F(scenery_map_editor_page_test, command_55_opens_the_map_of_the_loaded_scenery_on_the_camera) {
  write("Pier Bay", "titles.txt", "4.500000   52.250000   Pier\n");
  open_editor();
  EXPECT_NE(gui_driver::find(*page, rk_caption, "Map of the Pier Bay scenery"), nullptr);
  const char* order[] = {"Zoom In", "Zoom Out", "Add Title", "Add Pos", "Delete Pos", "Save All"};
  // Starts above the first button, so that each button's upper edge can be compared with that of
  // the one before it.
  float above = 2;
  for (const char* text : order) {
    const gui_rect* r = gui_driver::find(*page, rk_button, text);
    ASSERT_NE(r, nullptr) << text;
    EXPECT_LT(r->y2, above) << text;
    above = r->y2;
  }
  EXPECT_EQ(map_rect(page)->x1, -1.0f);
  EXPECT_EQ(g_situation.scenery_index, 1);
  press_at(v, 4.5f, 52.25f);
  EXPECT_EQ(g_situation.selected_waypoint, 1) << "the title is picked";
  // Over its map the wheel belongs to the page.
  g_app.gui_has_wheel = 0;
  // hovered holds the rect's index plus one. The page claims the wheel in its frame event, so that
  // event has to follow.
  page->hovered = page->index_of(map_rect(page)) + 1;
  page->handler(page, event_frame);
  EXPECT_EQ(g_app.gui_has_wheel, 1);
  g_app.gui_has_wheel = 0;
}

TEST_F(scenery_map_editor_page_test, add_pos_then_delete_pos) {
  open_editor();
  mark(v, 4.6f, 52.3f);
  button("Add Pos");
  ASSERT_EQ(g_situation.selected_mark, 1);
  button("Save All");
  char line[64];
  // Formatted from the same floats the page stores: 52.3f prints as 52.299999 with six decimals,
  // so a typed-out 52.300000 would not match.
  std::snprintf(line, sizeof line, "%8.6f   %8.6f   0.000\n", 4.6f, 52.3f);
  EXPECT_EQ(saved("locations.txt"), line);
  button("Delete Pos");
  EXPECT_EQ(g_situation.selected_mark, 0);
  button("Save All");
  EXPECT_EQ(saved("locations.txt"), "");
}

// Locations and titles have separate selections, so one press can set both. Delete Pos then takes
// one per click: the location first, while the title stays picked, and the title on the second
// click.
TEST_F(scenery_map_editor_page_test, a_title_and_a_location_at_one_press_are_both_picked_and_the_location_goes_first) {
  write("Pier Bay", "titles.txt", "4.500000   52.250000   Pier\n4.750000   52.500000   Far\n");
  write("Pier Bay", "locations.txt", "4.500000   52.250000   1.500\n");
  open_editor();
  // Slightly off both entries, so the pick has to work by tolerance and not by equal coordinates.
  press_at(v, 4.5005f, 52.2505f);
  EXPECT_EQ(g_situation.selected_mark, 1);
  EXPECT_EQ(g_situation.selected_waypoint, 1);
  EXPECT_FLOAT_EQ(g_situation.cursor_value, 1.5f);
  button("Delete Pos");
  EXPECT_EQ(g_situation.selected_mark, 0);
  EXPECT_EQ(g_situation.selected_waypoint, 1);
  button("Save All");
  EXPECT_EQ(saved("locations.txt"), "");
  EXPECT_EQ(saved("titles.txt"), "4.500000   52.250000   Pier\n4.750000   52.500000   Far\n");
  button("Delete Pos");
  button("Save All");
  EXPECT_EQ(saved("titles.txt"), "4.750000   52.500000   Far\n");
  // Nothing picked: nothing happens.
  button("Delete Pos");
  button("Save All");
  EXPECT_EQ(saved("titles.txt"), "4.750000   52.500000   Far\n");
}

// One mark serves both buttons, so the title and the location get the same coordinates. The title
// is only added once the message box is answered.
TEST_F(scenery_map_editor_page_test, save_all_writes_the_lines_and_the_scene_takes_them_once) {
  open_editor();
  mark(v, 4.5f, 52.25f);
  button("Add Title");
  EXPECT_EQ(g_overlay.message_tag, 1);
  EXPECT_STREQ(g_overlay.message_input, "New Position");
  answer_title("Pier");
  EXPECT_EQ(g_situation.selected_waypoint, 1);
  button("Add Pos");
  button("Save All");
  EXPECT_EQ(saved("titles.txt"), "4.500000   52.250000   Pier\n");
  EXPECT_EQ(saved("locations.txt"), "4.500000   52.250000   0.000\n");
  EXPECT_EQ(g_scene.title_count, 1);
  EXPECT_EQ(g_scene.location_count, 1);
  // Each save makes the scene reload its places from the files. Without clearing the old ones
  // first, the second save would leave two of each.
  button("Save All");
  EXPECT_EQ(g_scene.title_count, 1) << "the reload never doubles the places";
  EXPECT_EQ(g_scene.location_count, 1);
  EXPECT_STREQ(g_scene.title_names[0].data(), "Pier");

  // A heading read from the file is written with three decimals.
  write("Pier Bay", "locations.txt", "4.5 52.25 1.5\n");
  // Closing and showing the page again makes it read the file just written; a save before that
  // would overwrite it from the old list.
  page->handler(page, event_close);
  page->handler(page, event_reshown);
  button("Save All");
  EXPECT_EQ(saved("locations.txt"), "4.500000   52.250000   1.500\n");
  EXPECT_STREQ(g_world.status_text, "");
}

// In each case the list holds less than the file: a row that cannot be read ends the reading, a
// 60-letter name is cut, or a (0, 0) row ends the titles. Writing the list back would lose the
// user's lines, so Save All must leave that file alone and name it in the status text.
TEST_F(scenery_map_editor_page_test, files_holding_more_than_the_lists_are_kept) {
  struct kept_case {
    const char* name;
    const char* file;
    std::string text;
  };
  const kept_case cases[] = {
      {"locations stopped early", "locations.txt", "4.5 52.25 1.5\nbroken line\n4.6 52.3 0\n"},
      {"a title name cut", "titles.txt", "4.5 52.25 " + std::string(60, 'n') + "\n"},
      {"titles stopped at (0, 0)", "titles.txt", "4.5 52.25 A\n0 0 B\n4.6 52.3 C\n"},
  };
  for (const kept_case& c : cases) {
    // Both files are emptied first, so the previous case's text cannot be the reason a file is
    // kept.
    write("Pier Bay", "titles.txt", "");
    write("Pier Bay", "locations.txt", "");
    write("Pier Bay", c.file, c.text);
    open_editor();
    mark(v, 4.55f, 52.2f);
    // Gives the editor an unsaved change, so a kept file is not simply one with nothing new to
    // write.
    button("Add Pos");
    g_world.status_text[0] = 0;
    button("Save All");
    EXPECT_EQ(saved(c.file), c.text) << c.name;
    EXPECT_NE(std::strstr(g_world.status_text, c.file), nullptr) << c.name << ": " << g_world.status_text;
    page->handler(page, event_close);
  }
}

TEST_F(scenery_map_editor_page_test, a_file_that_cannot_be_replaced_is_named_and_the_other_still_written) {
  // A folder where titles.txt should be: no one can replace it by a file.
  folder.make_folder("scenery/Pier Bay/titles.txt");
  write("Pier Bay", "locations.txt", "4.5 52.25 1.5\n");
  open_editor();
  mark(v, 4.5f, 52.25f);
  button("Add Pos");
  button("Save All");
  EXPECT_TRUE(folder.exists("scenery/Pier Bay/titles.txt"));
  // The location read from the file comes first and the added one follows with heading 0, so
  // failing on the titles did not stop this write.
  EXPECT_EQ(saved("locations.txt"), "4.500000   52.250000   1.500\n4.500000   52.250000   0.000\n");
  EXPECT_NE(std::strstr(g_world.status_text, "scenery/Pier Bay/titles.txt not written"), nullptr) << g_world.status_text;
  EXPECT_EQ(std::strstr(g_world.status_text, "locations.txt"), nullptr) << g_world.status_text;
}

// The long name keeps 39 characters. A name also ends at the first control character, tab
// included, and if that leaves nothing, no title is added. A cancelled box or an answer carrying
// another tag is ignored even with good text in it.
TEST_F(scenery_map_editor_page_test, typed_names_are_cut_to_their_slot_and_their_first_line) {
  struct typed_case {
    const char* typed;
    int32_t answer, tag;
    const char* added;  // null: nothing added
  };
  const typed_case cases[] = {
      {"Pier", 1, 1, "Pier"},
      {"An exceedingly long harbour name that runs on", 1, 1, "An exceedingly long harbour name that r"},
      {"Two\nlines", 1, 1, "Two"},
      {"Tab\there", 1, 1, "Tab"},
      {"", 1, 1, nullptr},
      {"\nLeading break", 1, 1, nullptr},
      {"Cancelled", 0, 1, nullptr},
      {"Other box", 1, 2, nullptr},
  };
  open_editor();
  mark(v, 4.5f, 52.25f);
  for (const typed_case& c : cases) {
    // Cleared so that a 1 after the answer can only be the title just added.
    g_situation.selected_waypoint = 0;
    answer_title(c.typed, c.answer, c.tag);
    write("Pier Bay", "titles.txt", "");
    button("Save All");
    const std::string expected = c.added ? std::string("4.500000   52.250000   ") + c.added + "\n" : "";
    EXPECT_EQ(saved("titles.txt"), expected) << c.typed;
    if (c.added) {
      EXPECT_EQ(g_situation.selected_waypoint, 1) << c.typed;
      // Empties the list again, so the next case's file holds its own title alone.
      button("Delete Pos");
    }
  }
}

// Each start is so near its limit that one zoom step would overshoot: 900000 is held at 1000000,
// and 1.2 at 1.
TEST_F(scenery_map_editor_page_test, the_zoom_buttons_stop_at_their_limits) {
  open_editor();
  g_situation.map_zoom = 900000;
  button("Zoom In");
  EXPECT_FLOAT_EQ(g_situation.map_zoom, 1000000);
  EXPECT_TRUE(g_situation.map_redraw);
  g_situation.map_zoom = 1.2f;
  button("Zoom Out");
  EXPECT_FLOAT_EQ(g_situation.map_zoom, 1);
}

TEST_F(scenery_map_editor_page_test, a_press_on_the_neighbouring_scenery_switches_to_it_and_drops_edits) {
  write("Next Bay", "titles.txt", "5.500000   52.500000   Next\n");
  // Set before the editor opens, and wide enough for 5.5 east, a whole degree from the centre, to
  // be on the map.
  g_situation.map_zoom = 100;
  open_editor();
  mark(v, 4.6f, 52.3f);
  button("Add Pos");
  // The first press only switches sceneries, although it lands right on the neighbour's title;
  // picking it takes the second press. The position added above was never saved and is gone.
  press_at(v, 5.5f, 52.5f);
  EXPECT_EQ(g_situation.scenery_index, 2);
  EXPECT_EQ(g_situation.selected_mark, 0);
  EXPECT_EQ(g_situation.selected_waypoint, 0) << "the picked title goes with the old titles";
  press_at(v, 5.5f, 52.5f);
  EXPECT_EQ(g_situation.selected_waypoint, 1);
  button("Save All");
  EXPECT_EQ(file_text("scenery/Next Bay/titles.txt"), "5.500000   52.500000   Next\n");
  // Had the dropped position been carried over, it would have been written into the neighbour's
  // file here.
  EXPECT_EQ(file_text("scenery/Next Bay/locations.txt"), "");
  EXPECT_EQ(g_scene.title_count, 0) << "another scenery: the scene's places stay";
}

}  // namespace
