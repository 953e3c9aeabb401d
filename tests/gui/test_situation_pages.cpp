// The situation pages on the headless driver, in a data tree of the test's
// own: the editor's record edits and file actions, Select Situation, the
// Load and Save dialogs, and the refusals that keep situation files whole.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/main_pages.h"
#include "platform/fs/fs.h"
#include "scene/scene.h"
#include "situations/situation.h"
#include "situations/situation_pages.h"
#include "support_gui.h"

namespace {

// The editor's button commands and answer codes.
enum : int32_t {
  // Each value is the index under which press() finds the button, through rect_slot(1, command).
  add_cmd = 2,
  save_cmd = 3,
  rename_cmd = 4,
  delete_cmd = 5,
  remove_cmd = 7,
  start_cmd = 8,
  zoom_in_cmd = 9,
  zoom_out_cmd = 10,
  new_cmd = 12,
  add_waypoint_cmd = 13,
  delete_waypoint_cmd = 14,
  next_waypoint_cmd = 15,
  move_to_point_cmd = 16,
};
// These travel in g_overlay.message_tag through answer() and are numbered apart from the commands:
// deleting is command 5 but answer code 3, so the two sets can't be swapped.
enum : int32_t { delete_code = 3, save_code = 4, rename_code = 5, new_code = 6, remove_code = 7 };

// Gives each test an empty situations folder, cleared world and situation records and a gui root
// of its own. The helpers drive a page by calling its handler with events, and tests then look at
// the files, the records and g_overlay.
class situation_pages_test : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = fs_working_folder();
    char pattern[] = "/tmp/korrin_situations_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder = pattern;
    // The program's own calls name files as "situations\\X.txt" relative to the working folder, so
    // moving that folder keeps the tests inside the temporary tree.
    ASSERT_TRUE(fs_set_working_folder(folder));
    std::filesystem::create_directories(folder + "/situations");
    g_world = scene_proxie{};
    g_situation = situation{};
    // The save page's tests depend on this: with the start screen up, a save under a good name is
    // still refused.
    g_app.at_start_screen = 1;
    g_app.paused = 0;
    root.kind = wk_panel;
  }
  // Pages go first, while the records they work on still hold the test's values. The working
  // folder is restored before the tree under it is removed, and the error_code overload keeps a
  // failed removal from throwing.
  void TearDown() override {
    root.clear();
    g_situation = situation{};
    g_app.at_start_screen = 0;
    g_app.paused = 0;
    g_overlay.gui_command = 0;
    fs_set_working_folder(previous);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  // The full host path for std::filesystem and streams, unlike the backslashed relative names
  // passed to write_situation and situation::read.
  std::string path(const std::string& name) const { return folder + "/situations/" + name; }
  bool exists(const std::string& name) const { return std::filesystem::exists(path(name)); }
  // Binary mode puts the bytes on disk as given, which matters for the CR LF pairs of a situation
  // file and for deliberately broken content.
  void write(const std::string& name, const std::string& bytes) {
    std::ofstream out(path(name), std::ios::binary);
    out << bytes;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // A situation of the named vehicles, the first the user's, written with
  // its notes; each vehicle 0.01 degrees east of the one before.
  void write_situation_file(const std::string& name, std::vector<std::string> vehicles = {"Launch", "Tug"},
                            const char* notes = "Morning in the bay", bool locked = false) {
    situation s;
    default_situation(s);
    for (size_t i = 0; i < vehicles.size(); ++i) {
      std::snprintf(s.vehicle_name[i].data(), situation_name_size, "%s", vehicles[i].c_str());
      // The first vehicle is at 5.00 east and the second at 5.01, the number by which a later test
      // tells whose position the camera took.
      s.vehicle_east[i] = 5.0f + 0.01f * static_cast<float>(i);
      s.vehicle_north[i] = 43.0f;
    }
    s.vehicle_count = static_cast<int32_t>(vehicles.size());
    // own_index counts from 0 and uses -1 for no vehicle. selected_vehicle counts from 1 and uses
    // 0 for none, so selected vehicle 2 is the one at index 1.
    s.own_index = vehicles.empty() ? -1 : 0;
    ASSERT_TRUE(write_situation(s, ("situations\\" + name + ".txt").c_str(), notes));
    if (!locked) return;
    std::string text = read(name + ".txt");
    const size_t at = text.find("\r\n@\r\n");
    ASSERT_NE(at, std::string::npos);
    // The offset of 2 steps past the first CR LF of the match, so the new line stands on its own
    // just above the "@" line: "...\r\n[protected]\r\n@\r\n".
    text.insert(at + 2, "[protected]\r\n");
    write(name + ".txt", text);
  }
  // The handler function serves as the page's key: it opens the page and then finds it again.
  // Callers check for null where they need to.
  gui_window* open(page_handler handler) {
    root.open_page(handler);
    return root.find_page(handler);
  }
  // A list window holds rects of other kinds too, so only those of kind rk_row are taken, in list
  // order.
  static std::vector<std::string> rows(const gui_window* list) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < list->rect_count; ++i)
      if (list->rect_at(i)->kind == rk_row) out.push_back(list->rect_at(i)->get_text());
    return out;
  }
  // Goes straight to the page's handler with the button marked as pressed, so it tests the page's
  // response to a command and not the pointer's hit test. A missing button fails with its command
  // number.
  static void press(gui_window* page, int32_t command) {
    gui_rect* r = page->rect_slot(1, command);
    ASSERT_NE(r, nullptr) << command;
    page->set_pressed_rect(r);
    page->handler(page, event_click);
  }
  // Plays a message box that was answered yes: the code tells the page which question it was, and
  // input is what was typed. No question has to be open, so tests can answer without pressing the
  // button first.
  static void answer(gui_window* page, int32_t code, const char* input = "") {
    g_overlay.message_tag = code;
    g_overlay.message_answer = 1;
    std::snprintf(g_overlay.message_input, sizeof g_overlay.message_input, "%s", input);
    page->handler(page, event_answered);
  }
  static void frames(gui_window* page, int n) {
    for (int i = 0; i < n; ++i) page->handler(page, event_frame);
  }
  // The page learns which list was pressed from its active child, so that is set between selecting
  // the row and sending the event. Rows count from 0.
  static void choose_row(gui_window* page, gui_window* list, int32_t row) {
    list->select_list_item(row);
    page->set_active_child(list);
    page->handler(page, event_child_pressed);
  }
  // Kind 1 is a notice with nothing to decide, and kind 0 a question. Tests that loop over cases
  // set the kind to -1 first, so a notice left by the previous case can't pass for a new one.
  static void expect_notice(const char* text) {
    EXPECT_EQ(g_overlay.message_kind, 1);
    EXPECT_STREQ(g_overlay.message_text, text);
  }

  std::string previous, folder;
  // Declared before root, so it is constructed first and destroyed after it.
  gui_driver driver;
  gui root;
};

// ---- the editor

class situation_editor : public situation_pages_test {
 protected:
  // Opens the editor on the named situation, its lists refreshed.
  void open_editor(const char* name) {
    // The record's name is set before the page opens, since the page selects the row it names.
    std::snprintf(g_situation.situation_name, situation_name_size, "%s", name);
    page = open(situation_editor_page);
    ASSERT_NE(page, nullptr);
    // The page does part of its work on frame events, so a few are sent before its lists and texts
    // are read.
    frames(page, 3);
  }
  // Children and rects are found by a group and a number. In group 0 the children are the
  // situations 0, the vehicles 1, the map 3 and the heading slider 4, while the rects are the
  // notes 0 and the summary 1; buttons are in rect group 1.
  gui_window* situations() const { return page->child_slot(0, 0); }
  gui_window* vehicles() const { return page->child_slot(0, 1); }
  // Returns a copy, so the text a test holds stays as it was when the page rewrites its rect.
  std::string summary() const { return page->rect_slot(0, 1)->get_text(); }
  std::string notes() const { return page->rect_slot(0, 0)->get_text(); }
  gui_window* page = nullptr;
};

TEST_F(situation_editor, opens_on_the_records_situation_with_both_children_and_its_vehicles) {
  write_situation_file("Alpha");
  write_situation_file("Harbour.Evening", {"Sloop"}, "Dusk");
  // The lower case spelling has to find "Harbour.Evening", so names match regardless of case. The
  // dot in the name also shows that only the .txt ending is taken off.
  open_editor("harbour.evening");
  EXPECT_EQ(rows(situations()), (std::vector<std::string>{"Alpha", "Harbour.Evening"}));
  EXPECT_STREQ(situations()->selected_item_text(), "Harbour.Evening");
  // Position 0 means that the box begins with the notes, which leaves room for text after them.
  EXPECT_EQ(notes().find("Dusk"), 0u);
  EXPECT_EQ(rows(vehicles()), (std::vector<std::string>{"1) Sloop - My Boat"}));
  EXPECT_NE(page->find_page(situation_weather_panel), nullptr);
  EXPECT_NE(page->child_slot(0, 3), nullptr) << "the map child";
}

TEST_F(situation_editor, zoom_stays_within_its_limits) {
  write_situation_file("Alpha");
  open_editor("Alpha");
  struct zoom_case {
    float from;
    int32_t command;
    float to;
  };
  // Zooming out takes a quarter off, 100 to 75, so 1.2 would fall to 0.9 and is held at 1. Zooming
  // in stops at 1000000, whether it is reached from below or already there.
  const zoom_case cases[] = {{900000, zoom_in_cmd, 1000000},
                             {1000000, zoom_in_cmd, 1000000},
                             {1.2f, zoom_out_cmd, 1},
                             {100, zoom_out_cmd, 75}};
  for (const zoom_case& c : cases) {
    g_situation.map_zoom = c.from;
    // Cleared before each press, because a redraw is expected even when the zoom is already at its
    // limit and doesn't change.
    g_situation.map_redraw = false;
    press(page, c.command);
    EXPECT_FLOAT_EQ(g_situation.map_zoom, c.to) << c.from;
    EXPECT_TRUE(g_situation.map_redraw);
  }
}

// A click on a situation gives the list the keys; the wheel turned over the
// map then zooms the map about the point marked on it, and the situation
// stays the one chosen. Over the list the wheel still steps through it.
TEST_F(situation_editor, the_wheel_over_the_map_zooms_it_after_a_situation_was_chosen) {
  write_situation_file("Alpha");
  write_situation_file("Beta", {"Sloop"});
  open_editor("Alpha");
  gui_window* list = situations();
  gui_rect* beta = gui_driver::find(*list, rk_row, "Beta");
  ASSERT_NE(beta, nullptr);
  // Goes through the driver's pointer press and not through choose_row, because the root has to
  // hand the list the key focus for the case to arise.
  ASSERT_TRUE(driver.press(root, *list, *beta));
  driver.release(root);
  frames(page, 3);
  ASSERT_TRUE(g_gui_context.key_focus) << "the click gave the list the keys";

  gui_window* map = page->child_slot(0, 3);
  ASSERT_NE(map, nullptr);
  gui_rect* chart = map->rect_slot(0, 1);
  ASSERT_NE(chart, nullptr);
  // The pointer rests over the map, a quarter of the way in from its corner.
  const auto rest_over = [this](gui_window& w, float x, float y) {
    driver.refresh(root);
    float rx, ry;
    // The map and the list are child windows with coordinates of their own, so the point is
    // converted to the root's before use.
    gui_driver::to_root(w, x, y, rx, ry);
    root.hover(rx, ry);
    // The overlay's pointer is set to the same point as the hover, so code that reads either one
    // finds the pointer in the same place.
    g_overlay.pointer_x = rx;
    g_overlay.pointer_y = ry;
  };
  float x1, y1, x2, y2;
  chart->shown_corners(x1, y1, x2, y2);
  rest_over(*map, x1 + 0.25f * (x2 - x1), y1 + 0.25f * (y2 - y1));
  const float zoom = g_situation.map_zoom;
  const auto wheel_forward = [this] {
    // The high word of a wheel message's wparam is the distance turned, and 120 is one notch
    // forward.
    root.on_key_message(nullptr, WM_MOUSEWHEEL, static_cast<wparam>(120u << 16), 0);
    // Past the type-ahead's wait, when a list that took the keys reads its row.
    driver.advance(2000);
    root.update();
    frames(page, 3);
  };
  wheel_forward();
  EXPECT_FLOAT_EQ(g_situation.map_zoom, zoom * 1.25f) << "the map zoomed";
  EXPECT_STREQ(list->selected_item_text(), "Beta");
  // Checked besides the list's row, because the record could change even while the list still
  // shows Beta.
  EXPECT_STREQ(g_situation.situation_name, "Beta") << "the chosen situation stays";

  beta->shown_corners(x1, y1, x2, y2);
  rest_over(*list, 0.5f * (x1 + x2), 0.5f * (y1 + y2));
  wheel_forward();
  // Alpha is the row above Beta, so one notch forward moves up by one.
  EXPECT_STREQ(list->selected_item_text(), "Alpha") << "over the list the wheel steps through it";
  // Still one step of 1.25; had this notch reached the map as well, the factor would be 1.5625.
  EXPECT_FLOAT_EQ(g_situation.map_zoom, zoom * 1.25f);
}

// A click on the map chooses the scenery under it; the summary names it
// from the next frames on, as it names the scenery a file gave.
TEST_F(situation_editor, the_summary_names_the_scenery_the_map_chose) {
  write_situation_file("Alpha");
  open_editor("Alpha");
  g_world.scenery_count = 1;
  std::snprintf(g_world.scenery_names[0].data(), g_world.scenery_names[0].size(), "Sample Bay");
  EXPECT_NE(summary().find("You are in global scenery."), std::string::npos) << summary();
  // Set directly, as a click on the map would leave it. The index counts from 1, so 1 is
  // scenery_names[0] and 0 is the global scenery.
  g_situation.scenery_index = 1;
  // No event reports the change to the page, so the summary has to pick it up from the record on a
  // frame.
  frames(page, 3);
  EXPECT_NE(summary().find("You are in Sample Bay scenery."), std::string::npos) << summary();
  g_situation.scenery_index = 0;
  frames(page, 3);
  EXPECT_NE(summary().find("You are in global scenery."), std::string::npos) << summary();
}

TEST_F(situation_editor, waypoints_are_added_deleted_and_chosen_as_next) {
  write_situation_file("Alpha");
  open_editor("Alpha");
  // A reference, so what the test sets is what the page works on, and what the page does is seen
  // without reading anything back.
  situation& s = g_situation;
  // No selection: every vehicle takes the cursor point and heads for it.
  s.selected_vehicle = 0;
  s.own_index = -1;
  s.cursor_east = 5.5f;
  s.cursor_north = 43.5f;
  press(page, add_waypoint_cmd);
  for (size_t k : {0u, 1u}) {
    EXPECT_EQ(s.waypoint_count[k], 1);
    // The next waypoint counts from 1, so 1 heads for vehicle_waypoint[k][0], and 0 means that the
    // route has none.
    EXPECT_EQ(s.vehicle_next_waypoint[k], 1);
    EXPECT_FLOAT_EQ(s.vehicle_waypoint[k][0].x, 5.5f);
    EXPECT_FLOAT_EQ(s.vehicle_waypoint[k][0].y, 43.5f);
  }
  // One selected vehicle of three waypoints heading for the third.
  s.selected_vehicle = 2;
  press(page, add_waypoint_cmd);
  press(page, add_waypoint_cmd);
  // The second vehicle has three waypoints by now, one from the press for every vehicle and two of
  // its own. Deleting the last leaves two, so a target of 3 would point past the route and has to
  // come down to 2.
  s.vehicle_next_waypoint[1] = 3;
  press(page, delete_waypoint_cmd);
  EXPECT_EQ(s.waypoint_count[1], 2);
  EXPECT_EQ(s.vehicle_next_waypoint[1], 2);
  EXPECT_EQ(s.waypoint_count[0], 1) << "the other vehicle keeps its route";
  s.selected_waypoint = 1;
  press(page, next_waypoint_cmd);
  EXPECT_EQ(s.vehicle_next_waypoint[1], 1);
  // A full route takes no more; an empty one loses none.
  s.waypoint_count[1] = situation_max_waypoints;
  press(page, add_waypoint_cmd);
  EXPECT_EQ(s.waypoint_count[1], situation_max_waypoints);
  // Count and target are both zeroed, so the delete starts from a consistent empty route and any
  // negative value would come from the page.
  s.waypoint_count[1] = 0;
  s.vehicle_next_waypoint[1] = 0;
  press(page, delete_waypoint_cmd);
  EXPECT_EQ(s.waypoint_count[1], 0);
  EXPECT_EQ(s.vehicle_next_waypoint[1], 0);
}

TEST_F(situation_editor, move_to_point_keeps_the_routes_shape) {
  write_situation_file("Alpha");
  open_editor("Alpha");
  situation& s = g_situation;
  s.selected_vehicle = 1;
  // The vehicle is at 5.0, 43.0 from the file, and moving it to 6.0, 44.0 shifts it by one degree
  // each way. Each waypoint gets the same shift, so 5.1, 43.1 becomes 6.1, 44.1.
  s.waypoint_count[0] = 2;
  s.vehicle_waypoint[0][0] = vec3{5.1f, 43.1f, 7};
  s.vehicle_waypoint[0][1] = vec3{5.2f, 43.0f, 8};
  s.cursor_east = 6.0f;
  s.cursor_north = 44.0f;
  press(page, move_to_point_cmd);
  EXPECT_FLOAT_EQ(s.vehicle_east[0], 6.0f);
  EXPECT_FLOAT_EQ(s.vehicle_north[0], 44.0f);
  EXPECT_NEAR(s.vehicle_waypoint[0][0].x, 6.1f, 1e-5f);
  EXPECT_NEAR(s.vehicle_waypoint[0][0].y, 44.1f, 1e-5f);
  EXPECT_NEAR(s.vehicle_waypoint[0][1].x, 6.2f, 1e-5f);
  EXPECT_NEAR(s.vehicle_waypoint[0][1].y, 44.0f, 1e-5f);
  // The move is sideways only, so the waypoint's third coordinate stays as it was.
  EXPECT_FLOAT_EQ(s.vehicle_waypoint[0][1].z, 8.0f);
  EXPECT_FLOAT_EQ(s.camera_east, 6.0f);
  // Without a selection only the camera goes.
  s.selected_vehicle = 0;
  s.cursor_east = 7.0f;
  press(page, move_to_point_cmd);
  EXPECT_FLOAT_EQ(s.camera_east, 7.0f);
  // Still 6.0 from the first move, while the camera has gone on to 7.0.
  EXPECT_FLOAT_EQ(s.vehicle_east[0], 6.0f);
}

TEST_F(situation_editor, a_vehicle_row_makes_that_vehicle_the_users) {
  // The world's vehicle index has to know both names before the editor opens, as the summary line
  // checked below gives the vehicle's kind beside its name.
  g_world.vehicle_index_count = 2;
  std::snprintf(g_world.vehicle_names[0].data(), g_world.vehicle_names[0].size(), "Launch");
  std::snprintf(g_world.vehicle_names[1].data(), g_world.vehicle_names[1].size(), "Tug");
  g_world.vehicle_types[0] = g_world.vehicle_types[1] = 11;
  write_situation_file("Alpha");
  open_editor("Alpha");
  // Row 1 is the second vehicle: own_index becomes 1, selected_vehicle becomes 2, and the camera
  // goes to its 5.01 east.
  choose_row(page, vehicles(), 1);
  EXPECT_EQ(g_situation.own_index, 1);
  EXPECT_EQ(g_situation.selected_vehicle, 2);
  EXPECT_FLOAT_EQ(g_situation.camera_east, 5.01f);
  // The record changes at the press, but the "My Boat" mark in the rows moves on the next frame.
  frames(page, 1);
  EXPECT_EQ(rows(vehicles()), (std::vector<std::string>{"1) Launch", "2) Tug - My Boat"}));
  EXPECT_NE(summary().find("2) Boat - Tug - My Boat"), std::string::npos) << summary();
}

TEST_F(situation_editor, a_stale_map_selection_means_no_users_vehicle) {
  write_situation_file("Alpha");
  open_editor("Alpha");
  // Only two vehicles exist, so 9 points at none of them. The page has to clear both the selection
  // and the user's vehicle instead of using 9 as an index.
  g_situation.selected_vehicle = 9;
  frames(page, 2);
  EXPECT_EQ(g_situation.own_index, -1);
  EXPECT_EQ(g_situation.selected_vehicle, 0);
  EXPECT_EQ(rows(vehicles()), (std::vector<std::string>{"1) Launch", "2) Tug"}));
  // The map choosing the second vehicle makes it the user's.
  g_situation.selected_vehicle = 2;
  frames(page, 2);
  EXPECT_EQ(g_situation.own_index, 1);
}

TEST_F(situation_editor, remove_takes_out_the_users_vehicle) {
  write_situation_file("Alpha");
  open_editor("Alpha");
  // The press only asks, and its question quotes the row of the user's vehicle, here the first.
  // The vehicle goes when the answer arrives.
  press(page, remove_cmd);
  EXPECT_STREQ(g_overlay.message_text, "OK to remove 1) Launch - My Boat");
  answer(page, remove_code);
  frames(page, 1);
  EXPECT_EQ(g_situation.vehicle_count, 1);
  EXPECT_EQ(rows(vehicles()).size(), 1u);
}

TEST_F(situation_editor, new_rename_and_save_take_only_good_names) {
  write_situation_file("Alpha");
  write_situation_file("Beta");
  write("Alpha.jpg", "picture");
  open_editor("Alpha");
  const std::string beta = read("Beta.txt");
  struct name_case {
    int32_t code;
    std::string name;
    std::string notice;
  };
  // One character more than the 39 a name may have.
  const std::string forty(40, 'x');
  const name_case cases[] = {
      {new_code, "../escape", "Situation name is not valid - ../escape"},
      {new_code, forty, "Situation name is not valid - " + forty},
      {rename_code, "a\\b", "Situation name is not valid - a\\b"},
      {rename_code, forty, "Situation name is not valid - " + forty},
      {rename_code, "Beta", "Situation exists - Beta"},
      {new_code, "Beta", "Situation exists - Beta"},
  };
  for (const name_case& c : cases) {
    // Several cases expect similar notices, so resetting the kind proves that each answer raised
    // one of its own.
    g_overlay.message_kind = -1;
    answer(page, c.code, c.name.c_str());
    expect_notice(c.notice.c_str());
  }
  EXPECT_EQ(read("Beta.txt"), beta);
  EXPECT_FALSE(exists(forty + ".txt"));
  // "../escape" would land one level above the situations folder, which is why the check looks
  // there.
  EXPECT_FALSE(std::filesystem::exists(folder + "/escape.txt"));
  // The refused renames also have to leave their source and its picture in place.
  EXPECT_TRUE(exists("Alpha.txt"));
  EXPECT_TRUE(exists("Alpha.jpg"));
}

TEST_F(situation_editor, rename_moves_the_picture_along_when_there_is_one) {
  write_situation_file("Alpha");
  write_situation_file("Bare");
  write("Alpha.jpg", "picture");
  open_editor("Alpha");
  answer(page, rename_code, "Gamma");
  EXPECT_TRUE(exists("Gamma.txt"));
  EXPECT_TRUE(exists("Gamma.jpg"));
  EXPECT_FALSE(exists("Alpha.txt"));
  EXPECT_FALSE(exists("Alpha.jpg"));
  EXPECT_STREQ(situations()->selected_item_text(), "Gamma");
  // After the rename the sorted list is Bare, Gamma, so row 0 is the situation without a picture.
  // The missing picture must neither stop its rename nor bring one into being.
  choose_row(page, situations(), 0);
  ASSERT_STREQ(situations()->selected_item_text(), "Bare");
  answer(page, rename_code, "Delta");
  EXPECT_TRUE(exists("Delta.txt"));
  EXPECT_FALSE(exists("Delta.jpg"));
}

TEST_F(situation_editor, new_writes_a_default_situation_and_an_empty_name_writes_nothing) {
  write_situation_file("Alpha");
  open_editor("Alpha");
  // An empty name is dropped without effect, so the rows before and after have to be equal.
  const auto before = rows(situations());
  answer(page, new_code, "");
  EXPECT_EQ(rows(situations()), before);
  answer(page, new_code, "Fresh");
  EXPECT_TRUE(exists("Fresh.txt"));
  EXPECT_STREQ(situations()->selected_item_text(), "Fresh");
  // Alpha had two vehicles, so a count of 0 shows that the record now holds the new situation and
  // not the old one under a new name.
  EXPECT_EQ(g_situation.vehicle_count, 0);
}

TEST_F(situation_editor, a_protected_situation_is_neither_saved_renamed_nor_deleted) {
  write_situation_file("Harbour Departure", {"Launch"}, "Morning", true);
  open_editor("Harbour Departure");
  const std::string before = read("Harbour Departure.txt");
  // Each press has to end in a notice of kind 1. A question of kind 0 would mean that the page was
  // ready to go on with a protected file.
  for (int32_t command : {save_cmd, rename_cmd, delete_cmd}) {
    g_overlay.message_kind = -1;
    press(page, command);
    expect_notice("Situation is protected - Harbour Departure");
  }
  EXPECT_EQ(read("Harbour Departure.txt"), before);
}

TEST_F(situation_editor, save_and_delete_ask_and_act_on_the_selected_situation) {
  write_situation_file("Alpha");
  write("Alpha.jpg", "picture");
  open_editor("Alpha");
  // This waypoint exists only in the record, so finding it in the file afterwards proves that the
  // save wrote the edited state.
  g_situation.waypoint_count[0] = 1;
  g_situation.vehicle_waypoint[0][0] = vec3{5.3f, 43.3f, 0};
  press(page, save_cmd);
  EXPECT_EQ(g_overlay.message_kind, 0);
  EXPECT_STREQ(g_overlay.message_text, "OK to save - Alpha");
  answer(page, save_code);
  // A separate record read from disk, so the check doesn't just see g_situation again.
  situation back;
  ASSERT_TRUE(back.read("situations\\Alpha.txt"));
  EXPECT_EQ(back.waypoint_count[0], 1);
  press(page, delete_cmd);
  EXPECT_STREQ(g_overlay.message_text, "OK to delete Alpha");
  answer(page, delete_code);
  EXPECT_FALSE(exists("Alpha.txt"));
  // Deleting takes the picture of the same name along with the situation file.
  EXPECT_FALSE(exists("Alpha.jpg"));
  EXPECT_TRUE(rows(situations()).empty());
}

// The notes box holds 2046 characters; notes longer than that are kept
// whole, and a situation saved as it was read is written as it was.
TEST_F(situation_editor, save_writes_the_notes_whole_and_the_file_as_it_was) {
  std::string long_notes;
  // Adds lines until the text reaches 3000 characters, well past what the box holds, so a save
  // made from the box's text would lose the end.
  for (int i = 0; long_notes.size() < 3000; ++i) long_notes += "Line " + std::to_string(i) + " of the harbour notes.\n";
  long_notes += "The last line, beyond the box.";
  for (const std::string& notes : {std::string("Morning in the bay"), long_notes}) {
    write_situation_file("Alpha", {"Launch", "Tug"}, notes.c_str());
    const std::string before = read("Alpha.txt");
    open_editor("Alpha");
    press(page, save_cmd);
    answer(page, save_code);
    // The whole file is compared byte by byte, so a lost note, a changed number or a different
    // line ending would all show.
    EXPECT_EQ(read("Alpha.txt"), before) << notes.size();
    // Closes the page, so the second pass opens a new editor on the rewritten file instead of
    // reusing one that holds the short notes.
    root.clear();
  }
}

TEST_F(situation_editor, an_unreadable_file_blanks_the_page_and_cannot_be_saved_over) {
  write_situation_file("Alpha");
  // The explicit length makes the file exactly these two bytes, and the same value is compared
  // after the refused save.
  write("Broken.txt", std::string("\xff\xfe", 2));
  open_editor("Alpha");
  // Broken sorts after Alpha, so it is row 1. The editor starts on a good file, and the blank
  // notes therefore show that the old text was cleared.
  choose_row(page, situations(), 1);
  ASSERT_STREQ(situations()->selected_item_text(), "Broken");
  EXPECT_EQ(notes(), "");
  EXPECT_EQ(summary(), "Cannot read situation - Broken");
  // Refused with a notice straight away: with nothing read, a save would replace the file with an
  // empty record.
  press(page, save_cmd);
  expect_notice("Cannot read situation - Broken");
  EXPECT_EQ(read("Broken.txt"), std::string("\xff\xfe", 2));
  // Rename and Delete still act on it.
  answer(page, rename_code, "Mended");
  EXPECT_TRUE(exists("Mended.txt"));
}

TEST_F(situation_editor, a_failed_delete_is_told) {
  write_situation_file("Alpha");
  open_editor("Alpha");
  // The file goes while the page still lists it, so the delete itself fails and the page has to
  // say so.
  std::filesystem::remove(path("Alpha.txt"));
  answer(page, delete_code);
  expect_notice("Situation could not be deleted - Alpha");
}

TEST_F(situation_editor, heading_slider_turns_the_selected_vehicle_or_the_camera) {
  write_situation_file("Alpha");
  open_editor("Alpha");
  gui_window* slider = page->child_slot(0, 4);
  ASSERT_NE(slider, nullptr);
  // 127.5 stands for half a turn, about 3.14159 radians, on the vehicle as well as on the camera.
  slider->set_slider_value(127.5f);
  page->set_active_child(slider);
  g_situation.selected_vehicle = 1;
  page->handler(page, event_child_dragged);
  EXPECT_NEAR(g_situation.vehicle_beta[0], 3.14159f, 1e-3f);
  // The same drag is sent again with no vehicle selected, and the heading now goes to the camera.
  g_situation.selected_vehicle = 0;
  page->handler(page, event_child_dragged);
  EXPECT_NEAR(g_situation.camera_beta, 3.14159f, 1e-3f);
}

// ---- Select Situation

class select_situation : public situation_pages_test {};

TEST_F(select_situation, lists_dotted_names_whole_and_shows_the_first) {
  write_situation_file("Open Sea");
  write_situation_file("harbour.v2", {"Launch"}, "Second try");
  write("Harbour.v2.jpg", "x");
  write("notes.dat", "x");
  gui_window* page = open(select_situation_page);
  ASSERT_NE(page, nullptr);
  gui_window* list = page->child_slot(0, 0);
  // Sorting ignores case: by plain byte values "Open Sea" would come before "harbour.v2". The .jpg
  // and .dat files don't appear, since only .txt files are situations.
  EXPECT_EQ(rows(list), (std::vector<std::string>{"harbour.v2", "Open Sea"}));
  EXPECT_EQ(std::string(page->rect_slot(0, 1)->get_text()).find("Second try"), 0u);
  // The record was blank before, so the page itself chose the first row and wrote its name there.
  EXPECT_STREQ(g_situation.situation_name, "harbour.v2");
  EXPECT_NE(std::string(page->rect_slot(0, 2)->get_text()).find("Launch"), std::string::npos);
}

TEST_F(select_situation, start_without_a_row_is_a_selection_error) {
  // The folder is empty, so the list has no row to select. gui_command stays 0, which means that
  // no start was passed on.
  gui_window* page = open(select_situation_page);
  press(page, 2);
  expect_notice("No situation was selected");
  EXPECT_EQ(g_overlay.gui_command, 0);
}

TEST_F(select_situation, new_replaces_new_situation_unless_it_is_protected) {
  write_situation_file("New Situation", {"Launch"});
  gui_window* page = open(select_situation_page);
  press(page, 6);
  // The page closes and leaves a command number for the code that runs the interface. Edit leaves
  // the same 54, so a new situation goes the same way as an edited one.
  EXPECT_EQ(g_overlay.gui_command, 54);
  EXPECT_EQ(page->open, 0);
  situation back;
  ASSERT_TRUE(back.read("situations\\New Situation.txt"));
  // The file held one vehicle before, so 0 shows that it was replaced and not merely opened.
  EXPECT_EQ(back.vehicle_count, 0);
  EXPECT_NE(read("New Situation.txt").find("New Empty Situation"), std::string::npos);

  root.clear();
  // Still 54 from the first half, and the refusal below has to be seen leaving it at 0.
  g_overlay.gui_command = 0;
  write_situation_file("New Situation", {"Launch"}, "Kept", true);
  const std::string before = read("New Situation.txt");
  page = open(select_situation_page);
  press(page, 6);
  expect_notice("Situation is protected - New Situation");
  EXPECT_EQ(g_overlay.gui_command, 0);
  EXPECT_EQ(read("New Situation.txt"), before);
}

TEST_F(select_situation, delete_refuses_a_protected_file_and_empties_the_list_after_the_only_one) {
  write_situation_file("Harbour Departure", {"Launch"}, "Morning", true);
  gui_window* page = open(select_situation_page);
  press(page, 5);
  expect_notice("Situation is protected - Harbour Departure");
  EXPECT_TRUE(exists("Harbour Departure.txt"));

  // The second half needs a list of exactly one situation, so the protected one is removed
  // directly and the page opened afresh.
  root.clear();
  std::filesystem::remove(path("Harbour Departure.txt"));
  write_situation_file("Only", {"Launch"}, "Alone");
  write("Only.jpg", "x");
  page = open(select_situation_page);
  press(page, 5);
  EXPECT_STREQ(g_overlay.message_text, "OK to delete Only");
  answer(page, delete_code);
  EXPECT_FALSE(exists("Only.txt"));
  EXPECT_FALSE(exists("Only.jpg"));
  EXPECT_TRUE(rows(page->child_slot(0, 0)).empty());
  EXPECT_EQ(std::string(page->rect_slot(0, 1)->get_text()).find("Alone"), 0u) << "the notes stay";
}

TEST_F(select_situation, a_failed_delete_is_told_and_keeps_the_picture) {
  write_situation_file("Alpha");
  write("Alpha.jpg", "x");
  gui_window* page = open(select_situation_page);
  press(page, 5);
  // The file disappears between the question and the answer, so the delete fails after it was
  // agreed to. The picture is kept, since it may go only once its situation is gone.
  std::filesystem::remove(path("Alpha.txt"));
  answer(page, delete_code);
  expect_notice("Situation could not be deleted - Alpha");
  EXPECT_TRUE(exists("Alpha.jpg"));
}

TEST_F(select_situation, edit_hands_the_selected_situation_to_the_editor) {
  write_situation_file("Alpha");
  write_situation_file("Beta", {"Sloop"});
  gui_window* page = open(select_situation_page);
  choose_row(page, page->child_slot(0, 0), 1);
  press(page, 3);
  EXPECT_EQ(g_overlay.gui_command, 54);
  EXPECT_EQ(page->open, 0);
  // Nothing here carries out gui_command, so the test opens the editor itself. It has to land on
  // Beta through the name left in the record.
  gui_window* editor = open(situation_editor_page);
  EXPECT_STREQ(editor->child_slot(0, 0)->selected_item_text(), "Beta");
}

// ---- Load Situation

class load_situation_page_test : public situation_pages_test {};

TEST_F(load_situation_page_test, the_caption_follows_the_row_and_load_needs_one) {
  // Opened on an empty folder first, so pressing load has no row to act on.
  gui_window* page = open(load_situation_page);
  press(page, 1);
  expect_notice("No situation was selected");
  root.clear();

  write_situation_file("Alpha", {"Launch"}, "First notes");
  write_situation_file("Beta.Two", {"Launch"}, "Second notes");
  page = open(load_situation_page);
  gui_window* list = page->child_slot(0, 0);
  EXPECT_EQ(rows(list), (std::vector<std::string>{"Alpha", "Beta.Two"}));
  EXPECT_STREQ(page->find_rect_by_kind(rk_caption)->get_text(), "Load Situation - Alpha");
  choose_row(page, list, 1);
  EXPECT_STREQ(page->find_rect_by_kind(rk_caption)->get_text(), "Load Situation - Beta.Two");
  // Command 2 closes the page without loading, whatever row is selected.
  press(page, 2);
  EXPECT_EQ(page->open, 0);
}

// A player in another's session loads a situation of its own only once it
// has left the session, asked first: loaded while joined, the situation
// replaced the host's vehicles with its own, the host's user's vehicle
// with them, and moved every player's own vehicle to its place.
TEST_F(load_situation_page_test, a_player_in_a_session_is_asked_to_leave_it_first) {
  write_situation_file("Alpha", {"Launch"}, "First notes");
  // The session has to be up before load is pressed, because that is what turns the load into a
  // question.
  ASSERT_TRUE(g_netplay.start(false, "pilot", "127.0.0.1", "9"));
  gui_window* page = open(load_situation_page);
  press(page, 1);
  EXPECT_EQ(g_overlay.message_kind, 0) << "a question";
  EXPECT_STREQ(g_overlay.message_text, "Loading a situation leaves the session - OK to load Alpha");
  EXPECT_TRUE(g_netplay.network_up) << "nothing happens before the answer";
  EXPECT_EQ(page->open, 1);
  // Codes belong to the page that asked: 4 confirms the load here, while the editor uses the same
  // number for saving.
  answer(page, 4);
  EXPECT_FALSE(g_netplay.network_up) << "the session is left";
  EXPECT_STREQ(g_world.messages[0].data(), "You have left the session");
  // The fixture's TearDown doesn't touch the network, so the test closes it itself.
  g_netplay.close();
}

// ---- Save situation

class save_situation_page_test : public situation_pages_test {};

TEST_F(save_situation_page_test, proposes_the_first_free_number_and_pauses) {
  struct number_case {
    std::vector<std::string> present;
    const char* proposed;
  };
  // The lowest free number is proposed, not the one after the highest: with 000 and 001 taken it
  // is 002, but with only 001 taken it is 000.
  const number_case cases[] = {{{"Situation 000", "Situation 001"}, "Situation 002"},
                               {{"Situation 001"}, "Situation 000"}};
  for (const number_case& c : cases) {
    // The cases share one folder, so files left by the case before would count as taken numbers.
    for (const auto& entry : std::filesystem::directory_iterator(folder + "/situations"))
      std::filesystem::remove(entry.path());
    // One byte is enough, since the proposal depends on the names present and not on what the
    // files hold.
    for (const std::string& name : c.present) write(name + ".txt", "x");
    gui_window* page = open(save_situation_page);
    ASSERT_NE(page, nullptr);
    EXPECT_STREQ(page->rect_slot(0, 1)->get_text(), c.proposed);
    EXPECT_STREQ(page->rect_slot(0, 2)->get_text(), "Saved in the global scenery\n");
    // The simulation is held while the dialog is open, and cancelling with command 2 has to let it
    // run again.
    EXPECT_EQ(g_app.paused, 1);
    press(page, 2);
    EXPECT_EQ(page->open, 0);
    EXPECT_EQ(g_app.paused, 0);
    root.clear();
  }
}

TEST_F(save_situation_page_test, refuses_bad_names_protected_files_and_a_save_that_fails) {
  write_situation_file("Harbour Departure", {"Launch"}, "Morning", true);
  const std::string before = read("Harbour Departure.txt");
  gui_window* page = open(save_situation_page);
  struct save_case {
    std::string name;
    std::string notice;
  };
  const std::string forty(40, 'y');
  const save_case cases[] = {
      {"../up", "Situation name is not valid - ../up"},
      {forty, "Situation name is not valid - " + forty},
      {"Harbour Departure", "Situation is protected - Harbour Departure"},
      // The start screen stands in for the simulation: nothing to save.
      {"Fine Name", "The situation could not be saved"},
  };
  for (const save_case& c : cases) {
    g_overlay.message_kind = -1;
    // Replaces the proposed name, as typing in the box would.
    page->rect_slot(0, 1)->set_text(c.name.c_str());
    press(page, 1);
    expect_notice(c.notice.c_str());
    // A refusal leaves the dialog open, so another name can be tried.
    EXPECT_EQ(page->open, 1);
  }
  EXPECT_EQ(read("Harbour Departure.txt"), before);
  EXPECT_FALSE(exists("Fine Name.txt"));
  EXPECT_FALSE(exists("Fine Name.jpg")) << "no picture without its situation";
}

TEST_F(save_situation_page_test, names_are_one_plain_file_name_of_at_most_39_characters) {
  struct name_case {
    std::string name;
    bool ok;
  };
  const name_case cases[] = {
      {"Harbour at Dusk", true}, {"", false},       {"a/b", false},         {"a\\b", false},
      {"..", false},             {"x..y", false},   {"me@home", false},     {"tab\there", false},
      {"c:d", false},            {"new\nline", false}, {std::string(39, 'z'), true}, {std::string(40, 'z'), false},
  };
  // Needs no page, as the check looks only at the text. The two z cases mark the limit, with 39
  // characters taken and 40 refused, and "x..y" shows that two dots in a row are refused even
  // inside a name.
  for (const name_case& c : cases) EXPECT_EQ(typed_situation_name(c.name.c_str()), c.ok) << c.name;
}

}  // namespace
