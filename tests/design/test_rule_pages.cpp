// The texture and vegetation design pages driven with events over a small
// grid: rules added, set, applied and removed, the slider's steps, typed
// numbers that are not, and what each page's save writes and says.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <thread>

#include "app/globals.h"
#include "design/design_pages.h"
#include "design/rule_page_parts.h"
#include "gui/gui.h"
#include "support_design.h"
#include "terrain/array.h"
#include "tests/gui/support_gui.h"

namespace {

constexpr const char* rules_scenery = "Rules";
constexpr int32_t grid_side = 8;

// Drives a design page as the user would: a helper sets the pressed field, the list row or the
// message answer, then passes the matching event to the page's handler. The results are read from
// the terrain's rules, the page's fields and the status text.
class rule_page_test : public design_test {
 protected:
  void SetUp() override {
    design_test::SetUp();
    std::snprintf(g_world.scenery_name, sizeof g_world.scenery_name, "%s", rules_scenery);
    // Empty files will do, as the pages' lists are checked by file name alone. Two pictures lie in
    // the scenery folder and one in the shared graphics folder, so the test can tell the two
    // sources apart.
    for (const char* f : {"sand.jpg", "rock.jpg"}) folder.write(in_scenery(f), "");
    folder.write("graphics/grass.jpg", "");
    folder.write("common/pine_array.dds", "");
    folder.write("common/bush_decal.dds", "");
    terrain& t = g_scene.terrain;
    t.cols = t.rows = grid_side;
    t.cell_size = 30.0f;
    t.elevations.reset(new int16_t[grid_side * grid_side]());
    // The elevations run from 0 to 63 in storage order, so the cells differ in height when the
    // rules are evaluated. The texture map is generated only after size, cell size and elevations
    // are in place.
    for (int32_t k = 0; k < grid_side * grid_side; ++k) t.elevations[static_cast<size_t>(k)] = static_cast<int16_t>(k);
    t.generate_texture_map();
  }
  void TearDown() override {
    if (page) g_gui.close_page(page->handler);
    terrain& t = g_scene.terrain;
    // A texture save runs in the background, so it must have ended before the names, rules and
    // maps below are cleared.
    t.saver.wait();
    t.remove_arrays();
    t.texture_count = 0;
    t.texture_rules = {};
    for (auto& n : t.texture_names) n.fill(0);
    t.array_rules = {};
    t.array_texture_bits.fill(0);
    t.cols = t.rows = 0;
    t.elevations.reset();
    t.texture_map.reset();
    t.levelled_map.reset();
    design_test::TearDown();
  }
  // A failed assertion leaves only this helper. TearDown closes the page if one was found.
  void open(page_handler handler) {
    g_gui.open_page(handler);
    page = g_gui.find_page(handler);
    ASSERT_NE(page, nullptr);
  }
  static std::string in_scenery(const char* file) { return std::string("scenery/") + rules_scenery + "/" + file; }
  // The handler learns which field was clicked from the pressed rectangle, so that has to be set
  // before the event is sent.
  void click(int32_t slot) {
    page->set_pressed_rect(page->rect_slot(0, slot));
    page->handler(page, event_click);
  }
  // The row is selected first and the list made the active child, which tells the handler which of
  // the page's lists has changed.
  void choose(int32_t child, int32_t row) {
    gui_window* list = page->child_slot(0, child);
    list->select_list_item(row);
    page->set_active_child(list);
    page->handler(page, event_child_changed);
  }
  void choose_available(const char* name) {
    gui_window* list = page->child_slot(0, rule_child_available);
    list->select_list_item_by_text(name);
    // Stops a name that is not in the list from being passed on as the previous choice.
    ASSERT_STREQ(list->selected_item_text(), name);
    page->set_active_child(list);
    page->handler(page, event_child_changed);
  }
  gui_rect* field(int32_t index) { return page->rect_slot(0, rule_slot_fields + index); }
  void type(int32_t index, const char* text) { field(index)->set_text(text); }
  // Plays the reply to a message box without showing one: the tag names the question and the
  // answer 1 agrees to it.
  void answer(int32_t code) {
    g_overlay.message_tag = code;
    g_overlay.message_answer = 1;
    page->handler(page, event_answered);
  }
  gui_window* page = nullptr;
};

// ---------------------------------------------------------------- textures

TEST_F(rule_page_test, texture_rules_are_added_set_applied_and_removed) {
  open(texture_design_page);
  const std::vector<std::string> available = list_rows(*page->child_slot(0, rule_child_available));
  // The scenery's own pictures come first, in alphabetical order, and the shared one follows them.
  EXPECT_EQ(available, (std::vector<std::string>{"rock.jpg", "sand.jpg", "grass.jpg"}));
  terrain& t = g_scene.terrain;

  choose_available("sand.jpg");
  click(rule_slot_add);
  ASSERT_EQ(t.texture_count, 1);
  EXPECT_STREQ(t.texture_names[0].data(), "sand.jpg");
  // Refers to the rule's slot itself, so the checks further down see what Apply has written there.
  const texture_rule& r = t.texture_rules[0];
  EXPECT_FLOAT_EQ(r.min_alt, 0);
  EXPECT_FLOAT_EQ(r.max_alt, 10000);
  EXPECT_FLOAT_EQ(r.min_slope, 0);
  // Slopes are held multiplied by the cell size and squared: the default 50 becomes (50 * 30)^2 =
  // 2,250,000 and is shown in its field as 50.00.
  EXPECT_FLOAT_EQ(r.max_slope, 50.0f * 30 * 50.0f * 30);
  EXPECT_FLOAT_EQ(r.probability, 1);

  choose_available("rock.jpg");
  click(rule_slot_add);
  choose(rule_child_used, 0);
  EXPECT_STREQ(field(0)->get_text(), "0.0");
  EXPECT_STREQ(field(1)->get_text(), "10000.0");
  EXPECT_STREQ(field(3)->get_text(), "50.00");
  EXPECT_STREQ(field(4)->get_text(), "1.00");
  EXPECT_STREQ(page->rect_slot(0, rule_slot_name)->get_text(), "sand.jpg");

  // A slope of 1 is held as the cell size squared and shown again as 1.00;
  // a rule never holds a value that is not finite.
  type(0, "nan");
  type(1, "inf");
  type(2, "1");
  type(3, "1e30");
  type(4, "0.5x");
  // "nan" and "inf" are stored as 0, and "0.5x" keeps the number before the letter. The slope 1
  // becomes (1 * 30)^2 = 900. The slope 1e30 fits a float, but its square would not, so the stored
  // value has to be kept finite.
  click(rule_slot_apply);
  EXPECT_FLOAT_EQ(r.min_alt, 0);
  EXPECT_FLOAT_EQ(r.max_alt, 0);
  EXPECT_FLOAT_EQ(r.min_slope, 900);
  EXPECT_TRUE(std::isfinite(r.max_slope));
  EXPECT_FLOAT_EQ(r.probability, 0.5f);
  // Choosing another rule and coming back refills the fields from the stored rule, so the next
  // check does not see the typed text.
  choose(rule_child_used, 1);
  choose(rule_child_used, 0);
  EXPECT_STREQ(field(2)->get_text(), "1.00");

  choose_available("grass.jpg");
  choose(rule_child_used, 1);
  // Set gives the chosen rule the picture chosen in the other list, without adding a rule.
  click(rule_slot_set);
  EXPECT_STREQ(t.texture_names[1].data(), "grass.jpg");

  choose(rule_child_used, 1);
  click(rule_slot_remove);
  EXPECT_EQ(t.texture_count, 1);
  EXPECT_STREQ(t.texture_names[0].data(), "sand.jpg");
  choose(rule_child_used, 0);
  click(rule_slot_remove);
  EXPECT_EQ(t.texture_count, 0);
  EXPECT_TRUE(list_rows(*page->child_slot(0, rule_child_used)).empty());
  click(rule_slot_remove);
  EXPECT_EQ(t.texture_count, 0) << "nothing chosen, nothing removed";
}

TEST_F(rule_page_test, the_slider_steps_each_field_and_returns_to_its_middle) {
  open(texture_design_page);
  gui_window* slider = page->child_slot(0, rule_child_extra);
  ASSERT_NE(slider, nullptr);
  EXPECT_FALSE(slider->open);
  // Dragging sends its own event and may be repeated. The drag ends only with the release below,
  // which sends event_child_changed.
  const auto drag_to = [&](float v) {
    slider->set_slider_value(v);
    page->set_active_child(slider);
    page->handler(page, event_child_dragged);
  };
  const auto release = [&] {
    page->set_active_child(slider);
    page->handler(page, event_child_changed);
  };

  type(2, "1.5");
  click(rule_slot_fields + 2);
  EXPECT_TRUE(slider->open);
  // For a slope one slider unit is 0.02: the field's 1.5 puts the slider at 75, and positions 3
  // and 128 give 0.06 and 2.56.
  EXPECT_NEAR(slider->slider_value(), 75, 1e-3);
  drag_to(3);
  EXPECT_STREQ(field(2)->get_text(), "0.06");
  release();
  // The release moves the slider to the middle of its range from 0 to 255, but the field keeps its
  // value.
  EXPECT_NEAR(slider->slider_value(), 127.5, 1e-3);
  drag_to(128);
  EXPECT_STREQ(field(2)->get_text(), "2.56");

  type(0, "100");
  click(rule_slot_fields);
  EXPECT_TRUE(g_world.show_ground_grid);
  EXPECT_FLOAT_EQ(g_world.ground_grid_height, 100);
  EXPECT_NEAR(slider->slider_value(), 127.5, 1e-3);
  // An altitude moves by 5 for each unit away from the middle, counted from the value at the start
  // of the drag: 100 + 127.5 * 5 = 737.5. Position 0 in the same drag gives 100 - 637.5 = -537.5,
  // not a value counted from 737.5.
  drag_to(255);
  EXPECT_STREQ(field(0)->get_text(), "737.5");
  EXPECT_NEAR(g_world.ground_grid_height, 737.5f, 1e-2);
  drag_to(0);
  EXPECT_STREQ(field(0)->get_text(), "-537.5");
  release();
  // After the release -537.5 is the new start, so two units above the middle add 10.
  drag_to(127.5f + 2);
  EXPECT_STREQ(field(0)->get_text(), "-527.5") << "the next drag starts where the last ended";

  click(rule_slot_apply);
  EXPECT_FALSE(g_world.show_ground_grid) << "a click elsewhere ends the guide";
  EXPECT_FALSE(slider->open);
}

TEST_F(rule_page_test, the_texture_save_runs_once_and_its_end_is_told) {
  open(texture_design_page);
  terrain& t = g_scene.terrain;
  choose_available("sand.jpg");
  click(rule_slot_add);

  // While a save runs, a second one starts nothing.
  std::atomic<bool> go{false};
  // Keeps the saver busy until go is set. The job refers to the local flag, so wait() has to
  // return before the test can end.
  t.saver.start([&go]() -> int32_t {
    while (!go.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return texture_save_done;
  });
  answer(rule_save_code);
  go.store(true);
  t.saver.wait();
  // The first job writes no file, so a scenery.txt here could only come from the second save.
  EXPECT_FALSE(folder.exists(in_scenery("scenery.txt")));
  // Takes up the result of the first job, so the next report can speak only of the save started
  // below.
  t.report_texture_save();

  g_world.set_status_text("");
  answer(rule_save_code);
  EXPECT_STREQ(g_world.status_text, "") << "told by the first frame after the save, not before";
  t.saver.wait();
  t.report_texture_save();
  EXPECT_STREQ(g_world.status_text, "[scenery.txt] and [txt.bmp] saved");
  EXPECT_TRUE(folder.exists(in_scenery("txt.bmp")));
  EXPECT_NE(folder.read(in_scenery("scenery.txt")).find("sand.jpg"), std::string::npos);
  t.report_texture_save();
  EXPECT_STREQ(g_world.status_text, "[scenery.txt] and [txt.bmp] saved");

  // The file is made read-only, so this save cannot write it and has to report the failure
  // instead.
  ASSERT_EQ(::chmod((folder.path() + "/" + in_scenery("scenery.txt")).c_str(), 0444), 0);
  answer(rule_save_code);
  t.saver.wait();
  t.report_texture_save();
  EXPECT_STREQ(g_world.status_text, "Failed to save [scenery.txt]");
}

// ---------------------------------------------------------------- vegetation

TEST_F(rule_page_test, a_new_array_grows_on_the_first_eight_textures) {
  open(vegetation_design_page);
  // Arrays are listed before decals; alphabetical order alone would put the bush first.
  EXPECT_EQ(list_rows(*page->child_slot(0, rule_child_available)),
            (std::vector<std::string>{"pine_array.dds", "bush_decal.dds"}));
  choose_available("pine_array.dds");
  click(rule_slot_add);
  terrain& t = g_scene.terrain;
  ASSERT_EQ(t.array_count, 1);
  EXPECT_STREQ(t.array_names[0].data(), "pine_array.dds");
  // 255 sets the lowest eight bits, one for each texture slot, although no texture has been added
  // in this test.
  EXPECT_EQ(t.array_texture_bits[0], 255u);
  EXPECT_FLOAT_EQ(t.array_rules[0].width, 5);
  EXPECT_FLOAT_EQ(t.array_rules[0].height, 10);
  EXPECT_FLOAT_EQ(t.array_rules[0].array_size, 200);
  EXPECT_FLOAT_EQ(t.array_rules[0].elements, 1000);
  EXPECT_NE(t.arrays[0], nullptr);

  choose(rule_child_used, 0);
  EXPECT_STREQ(field(3)->get_text(), "1000.0");
  type(0, "nan");
  type(1, "inf");
  type(2, "1e99");
  type(3, "2000");
  // "nan", "inf" and "1e99", which is beyond the range of a float, are each stored as 0, while
  // 2000 is taken as typed.
  click(rule_slot_apply);
  EXPECT_FLOAT_EQ(t.array_rules[0].width, 0);
  EXPECT_FLOAT_EQ(t.array_rules[0].height, 0);
  EXPECT_FLOAT_EQ(t.array_rules[0].array_size, 0);
  EXPECT_FLOAT_EQ(t.array_rules[0].elements, 2000);
}

TEST_F(rule_page_test, a_texture_flip_is_lost_by_choosing_another_array_and_kept_by_apply) {
  terrain& t = g_scene.terrain;
  // The textures are put in place before the page opens, as the rows of its texture list are made
  // from them.
  t.texture_count = 2;
  std::snprintf(t.texture_names[0].data(), rule_name_size, "%s", "sand.jpg");
  std::snprintf(t.texture_names[1].data(), rule_name_size, "%s", "rock.jpg");
  open(vegetation_design_page);
  choose_available("pine_array.dds");
  click(rule_slot_add);
  // A second click adds the same file again, so the two arrays share a name and are told apart
  // only by their row.
  click(rule_slot_add);

  choose(rule_child_used, 0);
  EXPECT_EQ(list_rows(*page->child_slot(0, rule_child_extra)),
            (std::vector<std::string>{"sand.jpg - Yes", "rock.jpg - Yes"}));
  // Choosing a texture row flips its mark on the page only; the array's stored bits change with
  // Apply.
  choose(rule_child_extra, 1);
  EXPECT_EQ(list_rows(*page->child_slot(0, rule_child_extra)), (std::vector<std::string>{"sand.jpg - Yes", "rock.jpg"}));
  choose(rule_child_used, 1);
  choose(rule_child_used, 0);
  EXPECT_EQ(list_rows(*page->child_slot(0, rule_child_extra)),
            (std::vector<std::string>{"sand.jpg - Yes", "rock.jpg - Yes"}));
  EXPECT_EQ(t.array_texture_bits[0], 255u);

  choose(rule_child_extra, 0);
  click(rule_slot_apply);
  // Texture 0 is bit 0, so clearing it turns 255 into 254. The second array keeps its own bits.
  EXPECT_EQ(t.array_texture_bits[0], 254u);
  EXPECT_EQ(t.array_texture_bits[1], 255u);
}

TEST_F(rule_page_test, removing_an_array_keeps_the_others_in_order_and_the_save_writes_scenery_txt_only) {
  open(vegetation_design_page);
  terrain& t = g_scene.terrain;
  for (const char* name : {"pine_array.dds", "bush_decal.dds", "pine_array.dds"}) {
    choose_available(name);
    click(rule_slot_add);
  }
  // Marks the third array, which has the same name as the first, so that its rule can be
  // recognised after moving down to slot 1.
  t.array_rules[2].width = 7;
  array* first = t.arrays[0];
  array* last = t.arrays[2];
  choose(rule_child_used, 1);
  click(rule_slot_remove);
  ASSERT_EQ(t.array_count, 2);
  EXPECT_EQ(t.arrays[0], first);
  // The same pointer in its new slot shows that the array was moved rather than built again, and
  // the slot left free at the end must be null.
  EXPECT_EQ(t.arrays[1], last);
  EXPECT_EQ(t.arrays[2], nullptr);
  EXPECT_STREQ(t.array_names[1].data(), "pine_array.dds");
  EXPECT_FLOAT_EQ(t.array_rules[1].width, 7);
  EXPECT_EQ(list_rows(*page->child_slot(0, rule_child_used)),
            (std::vector<std::string>{"pine_array.dds", "pine_array.dds"}));

  answer(rule_save_code);
  // The text is there as soon as the answer has been handled, with no waiting or reporting as for
  // the texture save.
  EXPECT_STREQ(g_world.status_text, "[scenery.txt] saved");
  EXPECT_NE(folder.read(in_scenery("scenery.txt")).find("pine_array.dds"), std::string::npos);
  EXPECT_FALSE(folder.exists(in_scenery("txt.bmp")));
  ASSERT_EQ(::chmod((folder.path() + "/" + in_scenery("scenery.txt")).c_str(), 0444), 0);
  answer(rule_save_code);
  EXPECT_STREQ(g_world.status_text, "Failed to save [scenery.txt]");
}

}  // namespace
