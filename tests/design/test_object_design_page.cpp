// The Scenery Object Design page driven by presses and releases: the tool
// state its buttons make, Add Object and Clone, the sister tabs and the
// close box, every type's list and the previews.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/globals.h"
#include "design/design_pages.h"
#include "gui/gui.h"
#include "platform/gfx/gfx_device.h"
#include "scene_graph/mesh.h"
#include "support_design.h"
#include "tests/gui/support_gui.h"

namespace {

// Doubles as the folder name under scenery/ where one test puts the scenery's own files.
constexpr const char* scenery = "Page Test";

// The page's controls in its slot array 0, in the order it builds them.
enum control : int32_t {
  // These numbers are positions, so a control added to the page or moved within it shifts all that
  // follow and this list has to change with it.
  preview_picture = 0,
  name_heading,
  pick_box,
  add_button,
  delete_button,
  x_box,
  y_box,
  z_box,
  move_button,
  rotate_button,
  scale_button,
  clone_button,
  files_tab,
  manage_tab,
};
// Its child slots: the types drop-down and the names list.
constexpr int32_t types_slot = 0, names_slot = 1;
// Rows of the types drop-down counted from 0; they are the last two of its twelve.
constexpr int32_t weapons_type = 10, others_type = 11;
// The model of the box that SetUp adds, and so the one model that is in the list without a test
// writing it.
constexpr const char* box_model = "box_10_20_10.x";

// Opens the page on a scene with one box and works it through its own controls. Buttons are
// pressed through the driver; list choices are made on the child window and then reported to the
// page's handler. Design mode, the selection, hidden and ignored objects and the pending command
// are global, so they are reset around each test.
class object_design_page_test : public design_test {
 protected:
  void SetUp() override {
    design_test::SetUp();
    std::snprintf(g_world.scenery_name, sizeof g_world.scenery_name, "%s", scenery);
    // An empty configuration file is enough for the folder to be listed as cannon.wpn.
    folder.write("weapons/cannon/weapon.cfg", "");
    // Written before the page lists the models.
    box = add_box(g_scene.objects, {0, 0, 0});
    g_overlay.gui_command = 0;
    open();
  }
  void TearDown() override {
    // Both pages are closed, since a test may end with either one open. Hidden and ignored objects
    // are restored while the scene still exists, before the base class takes it down.
    for (page_handler p : {object_design_page, objects_management_page}) g_gui.close_page(p);
    g_world.show_hidden_objects();
    g_world.reset_ignored_objects();
    g_world.clear_selection();
    g_world.design_mode = 0;
    g_overlay.gui_command = 0;
    design_test::TearDown();
  }
  // An ASSERT here ends only this function, not the test that called it.
  void open() {
    g_gui.open_page(object_design_page);
    page = g_gui.find_page(object_design_page);
    ASSERT_NE(page, nullptr);
  }
  // Inside the class this name hides the enum, so slots are passed as plain integers.
  gui_rect* control(int32_t slot) const { return page->rect_slot(0, slot); }
  bool pressed(int32_t slot) const { return control(slot)->checked != 0; }
  // A press and release on the control, as the mouse makes them.
  void click(int32_t slot) { driver.click(g_gui, *page, *control(slot)); }
  gui_window* names() const { return page->child_slot(0, names_slot); }
  // Choosing a row in code doesn't tell the page anything. The drop-down is made the active child
  // and the event sent by hand, which makes the page fill the names list that is then read.
  std::vector<std::string> rows_of_type(int32_t type) {
    gui_window* types = page->child_slot(0, types_slot);
    types->select_combo_item(type);
    page->set_active_child(types);
    page->handler(page, event_child_changed);
    return list_rows(*names());
  }
  // Checks that the row was really found before reporting it, so a missing name fails here and not
  // later as a wrong object or picture.
  void choose_name(const char* row) {
    names()->select_list_item_by_text(row);
    ASSERT_STREQ(names()->selected_item_text(), row);
    page->set_active_child(names());
    page->handler(page, event_child_changed);
  }
  size_t recorded_draws() const { return device.device()->recorded_draws().size(); }
  // Clears the older draws first, so the count covers only what follows.
  void start_recording() {
    device.device()->clear_recording();
    device.device()->set_recording(true);
  }

  gui_driver driver;
  mesh* box = nullptr;
  gui_window* page = nullptr;
};

TEST_F(object_design_page_test, the_keywords_and_the_weapon_folders_fill_the_list_sorted) {
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(g_world.design_mode, design_pick_bit);
  const std::vector<std::string> others = rows_of_type(others_type);
  ASSERT_EQ(others.size(), 16u);
  EXPECT_EQ(others[0], "[Beam]");
  EXPECT_EQ(others[1], "[Blink]");

  // The folder made in SetUp shows up with .wpn added to its name, and nothing of another kind is
  // mixed in.
  const std::vector<std::string> weapons = rows_of_type(weapons_type);
  EXPECT_NE(std::find(weapons.begin(), weapons.end(), "cannon.wpn"), weapons.end());
  for (const std::string& row : weapons) EXPECT_EQ(row.substr(row.size() - 4), ".wpn") << row;
}

TEST_F(object_design_page_test, the_tool_state_follows_the_buttons) {
  struct state_case {
    std::vector<int32_t> clicks;
    int32_t state;
    bool keeps_selection;
    const char* x_caption;
  };
  // The tool is a sum. Taking X away turns 7 into 6, so X counts 1, and Y and Z make up the other
  // 6. Rotate with only Y gives 8 + 2 = 10, and scale with all three gives 16 + 7 = 23. With
  // neither a tool nor picking, the mode is design_on_bit and not 0, the value the close box
  // leaves. The caption "Move X " with its last space is the one the page opens with; a mode
  // button writes it without.
  const state_case cases[] = {
      {{}, design_pick_bit, true, "Move X "},
      {{move_button}, design_pick_bit | 7, true, "Move X"},
      // Released, a mode button clears the selection and leaves no tool.
      {{move_button, move_button}, design_pick_bit, false, "Move X"},
      {{pick_box}, design_on_bit, true, "Move X "},
      {{pick_box, move_button, move_button}, design_on_bit, false, "Move X"},
      // Rotate takes over from Move with only the Y box: tool 10.
      {{move_button, rotate_button}, design_pick_bit | 10, true, "NA"},
      {{rotate_button, rotate_button}, design_pick_bit, false, "NA"},
      {{scale_button}, design_pick_bit | 23, true, "Scale X"},
      {{rotate_button, scale_button}, design_pick_bit | 23, true, "Scale X"},
      // An axis box narrows the tool.
      {{move_button, x_box}, design_pick_bit | 6, true, "Move X"},
      // Picking goes on and off beside a tool.
      {{move_button, pick_box}, 7, true, "Move X"},
      {{pick_box, move_button, pick_box}, design_pick_bit | 7, true, "Move X"},
  };
  for (const state_case& c : cases) {
    // Reopening brings the buttons and captions back to their first state. The box is selected
    // only after that, so each case starts with exactly one selected object.
    g_gui.close_page(object_design_page);
    open();
    g_world.add_to_selection(box);
    std::string trace;
    for (int32_t slot : c.clicks) {
      // The text is read before the click, because a click can change it.
      trace += control(slot)->get_text();
      trace += " ";
      click(slot);
    }
    SCOPED_TRACE(trace);
    EXPECT_EQ(g_world.design_mode, c.state);
    EXPECT_EQ(g_world.selection_count, c.keeps_selection ? 1 : 0);
    EXPECT_STREQ(control(x_box)->get_text(), c.x_caption);
    // At most one mode button stays pressed.
    EXPECT_LE(pressed(move_button) + pressed(rotate_button) + pressed(scale_button), 1);
  }
}

// Both buttons end in mode 7, which is move on all three axes without the pick bit, so the next
// drag moves the new object instead of selecting another.
TEST_F(object_design_page_test, add_object_and_clone_leave_the_move_tool_with_picking_off) {
  choose_name(box_model);
  const int32_t before = g_scene.objects->child_count;
  click(add_button);
  ASSERT_EQ(g_scene.objects->child_count, before + 1);
  ASSERT_EQ(g_world.selection_count, 1);
  // Kept to show later that Clone made a different object current.
  frame* added = g_world.current_design_object;
  EXPECT_NE(added, box);
  EXPECT_EQ(g_world.design_mode, 7);
  EXPECT_TRUE(pressed(move_button));
  EXPECT_FALSE(pressed(pick_box));

  // Picking on and a rotation; Clone goes back to moving the new copy.
  click(pick_box);
  click(rotate_button);
  EXPECT_EQ(g_world.design_mode, design_pick_bit | 10);
  click(clone_button);
  EXPECT_EQ(g_scene.objects->child_count, before + 2);
  EXPECT_NE(g_world.current_design_object, added);
  EXPECT_EQ(g_world.design_mode, 7);
  EXPECT_TRUE(pressed(move_button) && pressed(x_box) && pressed(y_box) && pressed(z_box));
  EXPECT_FALSE(pressed(rotate_button) || pressed(scale_button) || pressed(pick_box));

  // No row chosen: nothing is made and nothing stays selected.
  names()->select_list_item(-1);
  click(add_button);
  EXPECT_EQ(g_scene.objects->child_count, before + 2);
  EXPECT_EQ(g_world.selection_count, 0);
}

TEST_F(object_design_page_test, the_tabs_keep_design_mode_and_the_close_box_restores_everything) {
  // Hiding and ignoring act on the selection and take the object out of it. Each object is
  // therefore selected and dealt with in turn, and only the box, added last, is still selected
  // when the tab is pressed.
  mesh* hidden = add_box(g_scene.objects, {30, 0, 0});
  mesh* ignored = add_box(g_scene.objects, {60, 0, 0});
  g_world.add_to_selection(hidden);
  g_world.hide_selection();
  g_world.add_to_selection(ignored);
  g_world.ignore_selection();
  g_world.add_to_selection(box);

  // To the management page and back by its "Design" tab.
  click(manage_tab);
  EXPECT_EQ(page->open, 0);
  // The tab only closes this page and leaves a command number; the other page opens when
  // run_command carries it out.
  EXPECT_EQ(g_overlay.gui_command, 30);
  g_gui.run_command();
  gui_window* manage = g_gui.find_page(objects_management_page);
  ASSERT_NE(manage, nullptr);
  EXPECT_EQ(g_world.selection_count, 1);
  EXPECT_FALSE(hidden->active);
  gui_rect* design_tab = gui_driver::find(*manage, rk_tab, "Design");
  ASSERT_NE(design_tab, nullptr);
  driver.click(g_gui, *manage, *design_tab);
  g_gui.run_command();
  // The same window is opened again, so the pointer from SetUp is still good for the close box
  // below.
  ASSERT_EQ(g_gui.find_page(object_design_page), page);
  EXPECT_EQ(page->open, 1);
  EXPECT_EQ(g_world.design_mode, design_pick_bit);
  EXPECT_EQ(g_world.current_design_object, box);
  EXPECT_FALSE(hidden->active);
  EXPECT_FALSE(ignored->pickable);

  // Back on this page, its close box ends design mode.
  gui_rect* close_box = page->find_rect_by_kind(rk_close_box);
  // Unlike the tabs, the close box ends design mode: it clears the selection, shows the hidden
  // object and makes the ignored one pickable again.
  ASSERT_NE(close_box, nullptr);
  driver.click(g_gui, *page, *close_box);
  EXPECT_EQ(g_world.design_mode, 0);
  EXPECT_EQ(g_world.selection_count, 0);
  EXPECT_TRUE(hidden->active);
  EXPECT_TRUE(ignored->pickable);
}

TEST_F(object_design_page_test, every_type_lists_its_files_sorted_with_the_first_chosen) {
  const std::string own = std::string("scenery/") + scenery + "/";
  // Empty files will do, as the lists go by name and place. Each name carries the word or
  // extension that puts it under its type.
  for (const char* f : {"common/buoy_anim.x", "common/Zeta.x", "common/reed_array.dds", "common/light_decal.dds",
                        "common/dirt_road.jpg", "common/sand_track.jpg", "common/harbour_patch.jpg",
                        "common/grass_runway.jpg", "common/blink_red.def", "common/horn.wav", "sounds/bell.wav"})
    folder.write(f, "");
  for (const char* f : {"alpha.xx", "quay_patch.jpg", "Gong.wav"}) folder.write(own + f, "");
  struct type_case {
    int32_t type;
    const char* name;
    std::vector<std::string> rows;
  };
  // Files from common and from the scenery's own folder are merged into one list, and sounds also
  // come from the sounds folder. Sorting ignores case: Gong.wav stands between bell and horn,
  // where plain byte order would put it first. buoy_anim.x is listed both as a model and as an
  // animation.
  const type_case cases[] = {
      {0, "Models", {"alpha.xx", box_model, "buoy_anim.x", "Zeta.x"}},
      {1, "Animations", {"buoy_anim.x"}},
      {2, "Arrays", {"reed_array.dds"}},
      {3, "Decals", {"light_decal.dds"}},
      {4, "Roads", {"dirt_road.jpg"}},
      {5, "Tracks", {"sand_track.jpg"}},
      {6, "Patches", {"harbour_patch.jpg", "quay_patch.jpg"}},
      {7, "Runways", {"grass_runway.jpg"}},
      {8, "Beacons", {"blink_red.def"}},
      {9, "Sounds", {"bell.wav", "Gong.wav", "horn.wav"}},
  };
  for (const type_case& c : cases) {
    EXPECT_EQ(rows_of_type(c.type), c.rows) << c.name;
    EXPECT_EQ(names()->selected_list_index(), 0) << c.name;
    EXPECT_STREQ(page->child_slot(0, types_slot)->first_rect()->get_text(), c.name);
  }
}

TEST_F(object_design_page_test, the_types_box_shows_models_and_all_twelve_rows) {
  gui_window* types = page->child_slot(0, types_slot);
  EXPECT_STREQ(types->first_rect()->get_text(), "Models");
  EXPECT_EQ(types->combo_selected_index(), 0);
  const gui_window* list = types->last_child();
  ASSERT_EQ(list->list_item_count(), 12);
  // The list is as tall as all twelve rows together, so none has to be scrolled to.
  EXPECT_NEAR(list->height, list->row_height * 0.08f * 12, 1e-4f);
  EXPECT_EQ(list_rows(*names()).front(), box_model);
}

// Chosen rows and the selected object are pictured by their kind: models
// (also a beacon's) are drawn into the picture, a sound gives none.
TEST_F(object_design_page_test, the_previews_draw_models_and_leave_sounds_unpictured) {
  // The first beacon names one model, without its extension; blink_bare.def names none, so there
  // is nothing to draw for it.
  folder.write("common/blink_boxed.def", "0\n0\n1 box_10_20_10\n");
  folder.write("common/horn.wav", "");
  folder.write("common/blink_bare.def", "0\n0\n0\n");
  struct preview_case {
    int32_t type;
    const char* row;
    bool drawn;
  };
  const preview_case cases[] = {
      {0, box_model, true},
      {8, "blink_boxed.def", true},
      {8, "blink_bare.def", false},
      {9, "horn.wav", false},
  };
  for (const preview_case& c : cases) {
    // Changing the type already chooses its first row, which may draw a picture. Recording
    // therefore starts after this, and only the chosen row is counted.
    rows_of_type(c.type);
    start_recording();
    choose_name(c.row);
    device.device()->set_recording(false);
    EXPECT_EQ(recorded_draws() > 0, c.drawn) << c.row;
    // The bare beacon comes right after one that was drawn, so this also shows that the earlier
    // picture is taken away.
    EXPECT_EQ(control(preview_picture)->texture != nullptr, c.drawn) << c.row;
    EXPECT_STREQ(control(name_heading)->get_text(), c.row);
  }

  // The object picked in the view.
  g_world.add_to_selection(box);
  start_recording();
  // The last row chosen was a sound without a picture, so the draws, the texture and the heading
  // checked below come from this event alone.
  page->handler(page, event_selection_changed);
  device.device()->set_recording(false);
  EXPECT_GT(recorded_draws(), 0u);
  EXPECT_NE(control(preview_picture)->texture, nullptr);
  EXPECT_STREQ(control(name_heading)->get_text(), box_model);
  EXPECT_STREQ(g_world.status_text, "1 objects selected - box_10_20_10.x");
}

}  // namespace
