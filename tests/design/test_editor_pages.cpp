#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <cmath>
#include <string>
#include <vector>

#include "../gui/support_gui.h"
#include "app/globals.h"
#include "design/design_pages.h"
#include "design/designer_views.h"
#include "design/editor_page_parts.h"
#include "design/grid_editing.h"
#include "design/scenery_design.h"
#include "gui/gui.h"
#include "gui/main_pages.h"
#include "gui/menu_bar.h"
#include "platform/gfx/gfx_device.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"
#include "support_scenery_designer.h"

namespace {

constexpr int32_t side = 64;  // matrix cells each way, 30 m each
constexpr float cell = 30.0f;

// An editor page as the GUI root over a null device of 1280 x 720, on a
// 64 x 64 matrix of 30 m cells with a 40 x 40 grid, the camera looking
// straight down on cell (32, 32) so that the screen's centre is that cell.
class editor_page_test : public scenery_designer_test {
 protected:
  void SetUp() override {
    scenery_designer_test::SetUp();
    ASSERT_EQ(gfx_create_null_device(1280, 720, &device), S_OK);
    g_app.device = device;
    g_app.present_parameters.back_buffer_width = 1280;
    g_app.present_parameters.back_buffer_height = 720;
    g_designer.grid_cols = g_designer.grid_rows = 40;
    std::snprintf(g_world.scenery_name, sizeof g_world.scenery_name, "%s", "Design");
    write_scenery(side, side, std::vector<int16_t>(side * side, 0), 0.0, side * cell / 111120.0);
    set_editor_camera(32, 32, 10, 1, editor_lowest_pitch, 0);
    g_overlay.mouse_buttons = 0;
    g_overlay.gui_command = 0;
    g_world.status_text[0] = 0;
  }
  void TearDown() override {
    root.close();
    root.clear();
    root.handler = nullptr;
    g_overlay.mouse_buttons = 0;
    g_overlay.gui_command = 0;
    editor_camera = {};
    g_scene.terrain.rows = g_scene.terrain.cols = 0;
    scenery_designer_test::TearDown();
    g_app.release_cached_textures();
    g_app.device = nullptr;
    if (device) device->release();
  }

  void open(page_handler page) {
    root.set_page(page);
    driver.refresh(root);
    // The draw places the grid's camera, which the picks look through.
    root.handler(&root, event_draw);
  }
  gui_rect* field(int32_t n) { return root.rect_slot(field_slots, n); }
  gui_rect* control(int32_t slot) { return root.rect_slot(0, slot); }
  void click(int32_t slot) { driver.click(root, root, *control(slot)); }
  // Commits a typed text and answers what the field shows.
  std::string commit(int32_t n, const char* typed) {
    field(n)->set_text(typed);
    root.handler(&root, event_enter);
    return field(n)->get_text();
  }
  // A press at the view's centre with the buttons given and its release.
  void press_view(int32_t buttons) {
    g_overlay.mouse_buttons = buttons;
    driver.press_at(root, root, 0, 0);
    driver.release(root);
  }
  // A press at the view's centre with the buttons given, then a move by
  // (dx, dy) GUI units.
  void drag(int32_t buttons, float dx, float dy) {
    g_overlay.mouse_buttons = buttons;
    driver.press_at(root, root, 0, 0);
    driver.move_to(root, root, dx, dy);
    driver.release(root);
  }
  // A Shift drag on the view: it moves, and strokes still pending are
  // written back first.
  void shift_drag() {
    driver.shift = true;
    drag(1, 0.0f, 0.1f);
    driver.shift = false;
  }
  static float highest_vertex() {
    float y = -1e9f;
    for (const grid_vertex& v : grid_vertices()) y = std::max(y, v.y);
    return y;
  }
  // The held matrix's height and texture index at cell (row, col).
  static int16_t height_at(int32_t row, int32_t col) { return held_heights()[static_cast<size_t>(row * side + col)]; }
  static int32_t texture_at(int32_t row, int32_t col) {
    return g_designer.texture_map[static_cast<size_t>(row * side + col)];
  }
  static int16_t highest_cell() {
    const std::vector<int16_t> h = held_heights();
    return h.empty() ? int16_t{0} : *std::max_element(h.begin(), h.end());
  }

  gfx_device* device = nullptr;
  gui_driver driver;
  gui root;
};

TEST_F(editor_page_test, the_elevation_page_shows_the_scenery_and_its_depths_from_the_cell_size) {
  open(elevation_editor_page);
  EXPECT_NE(gui_driver::find(root, rk_label, "Edit Elevations - Design scenery"), nullptr);
  EXPECT_STREQ(field(3)->get_text(), "-30.0");
  EXPECT_STREQ(field(4)->get_text(), "-3.0");
  EXPECT_EQ(held_heights().size(), static_cast<size_t>(side * side));
}

TEST_F(editor_page_test, fields_are_committed_within_their_limits) {
  struct field_case {
    page_handler page;
    int32_t field;
    const char* typed;
    const char* shown;
  };
  const field_case cases[] = {
      {elevation_editor_page, 1, "12", "8"},        {elevation_editor_page, 1, "0", "1"},
      {elevation_editor_page, 0, "0.5", "1.00"},    {elevation_editor_page, 0, "250", "100.00"},
      {elevation_editor_page, 3, "40", "0.0"},      {elevation_editor_page, 2, "x", "0.0"},
      {texture_editor_page, 0, "3", "1.00"},        {texture_editor_page, 0, "0.05", "0.10"},
      {texture_editor_page, 2, "-2", "0.0"},        {texture_editor_page, 1, "9", "8"},
  };
  for (const field_case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " in field " + std::to_string(c.field));
    open(c.page);
    EXPECT_EQ(commit(c.field, c.typed), c.shown);
  }
}

TEST_F(editor_page_test, the_wheel_lowers_the_step_then_the_camera_and_raises_them_the_other_way_round) {
  g_designer.view_step = 3;
  g_designer.view_altitude = 10;
  open(elevation_editor_page);
  struct turn {
    bool forward;
    float step, altitude;
  };
  const turn turns[] = {{true, 2, 10}, {true, 1, 10}, {true, 1, 5},  {true, 1, 1},   {false, 1, 6},
                        {false, 1, 11}, {false, 1, 16}, {false, 1, 21}, {false, 1, 26}, {false, 1, 31},
                        {false, 1, 36}, {false, 1, 41}, {false, 1, 46}, {false, 1, 50}, {false, 2, 50}};
  for (const turn& t : turns) {
    root.handler(&root, t.forward ? event_wheel_forward : event_wheel_back);
    EXPECT_EQ(g_designer.view_step, t.step);
    EXPECT_EQ(g_designer.view_altitude, t.altitude);
  }
  EXPECT_EQ(g_designer.step, 2) << "the grid follows the step";
}

TEST_F(editor_page_test, a_brush_paints_in_the_grid_and_a_shift_drag_writes_it_back_and_moves) {
  open(elevation_editor_page);
  field(1)->set_text("1");
  commit(0, "5");
  click(slot_add);
  press_view(1);
  EXPECT_NEAR(highest_vertex(), 5.0f / cell, 1e-4f) << "Altitude Offset 5 m";
  EXPECT_EQ(highest_cell(), 0) << "strokes stay in the grid";
  const float row = editor_camera.target_row;
  shift_drag();
  EXPECT_EQ(highest_cell(), 5);
  EXPECT_NE(editor_camera.target_row, row) << "Shift moves while a brush is chosen";
}

TEST_F(editor_page_test, a_right_drag_turns_only_in_move_mode_and_keeps_the_pitch_within_limits) {
  set_editor_camera(32, 32, 10, 1, -0.5f, 0);
  open(elevation_editor_page);
  drag(2, 0.3f, -10.0f);
  EXPECT_FLOAT_EQ(g_designer.view_pitch, editor_highest_pitch);
  EXPECT_FLOAT_EQ(editor_camera.heading, 0.3f);
  drag(2, 0.0f, 20.0f);
  EXPECT_FLOAT_EQ(g_designer.view_pitch, editor_lowest_pitch);
  click(slot_subtract);
  drag(2, 0.5f, -1.0f);
  EXPECT_FLOAT_EQ(g_designer.view_pitch, editor_lowest_pitch) << "a brush is chosen";
  EXPECT_FLOAT_EQ(editor_camera.heading, 0.3f);
}

TEST_F(editor_page_test, the_set_brush_paints_the_altitude_value_in_grid_units) {
  open(elevation_editor_page);
  field(2)->set_text("12");
  click(slot_set);
  press_view(1);
  EXPECT_NEAR(highest_vertex(), 0.4f, 1e-5f) << "12 m at step 1 and 30 m cells";
  click(slot_save);
  EXPECT_EQ(highest_cell(), 12);
  EXPECT_TRUE(file_exists("scenery/Design/map.jpg"));
  EXPECT_STREQ(g_world.status_text, "Elevation matrix, header and maps written");
}

TEST_F(editor_page_test, undo_drops_unsaved_strokes_from_the_matrix) {
  open(elevation_editor_page);
  field(1)->set_text("1");
  commit(0, "5");
  click(slot_add);
  press_view(1);
  // Up to altitude 50, then a step further out.
  for (int i = 0; i < 9; ++i) root.handler(&root, event_wheel_back);
  ASSERT_EQ(highest_cell(), 5) << "written back by the step change";
  click(slot_undo);
  EXPECT_EQ(highest_cell(), 0);
}

TEST_F(editor_page_test, switching_editors_keeps_the_target_on_the_same_ground) {
  // A scenery at 60 degrees north, 200 x 100 cells: the rows of the
  // textures' matrix are half as wide.
  terrain& land = g_scene.terrain;
  land.cols = 200;
  land.rows = 100;
  land.south = 60.0f;
  land.north = 60.0f + 100 * cell / 111120.0f;
  land.west = 10.0f;
  land.east = 10.0f + 200 * cell / 111120.0f / 0.5f;
  land.cell_size = cell;
  open(elevation_editor_page);
  editor_camera.target_col = 150;
  editor_camera.target_row = 40;
  click(7);  // "Edit Textures"
  EXPECT_EQ(g_overlay.gui_command, 14);
  EXPECT_NEAR(editor_camera.target_col, 100 + 50 * std::cos((60.0 + 40 * cell / 111120.0) * M_PI / 180), 1.0);
  EXPECT_NEAR(editor_camera.target_row, 40, 1.0);
  open(texture_editor_page);
  click(13);  // "Edit Elevations"
  EXPECT_EQ(g_overlay.gui_command, 13);
  EXPECT_NEAR(editor_camera.target_col, 150, 1.0);
  EXPECT_NEAR(editor_camera.target_row, 40, 1.0);
}

// The elevation editor over a coast: sea in the southern half of the
// matrix, land in the northern half (rows 32 up).
std::vector<int16_t> coast(int16_t sea, int16_t land) {
  std::vector<int16_t> h(side * side, sea);
  for (int32_t i = side / 2; i < side; ++i)
    for (int32_t j = 0; j < side; ++j) h[static_cast<size_t>(i * side + j)] = land;
  return h;
}

TEST_F(editor_page_test, apply_water_depth_writes_the_strokes_back_and_takes_the_typed_depths_in_whole_metres) {
  write_scenery(side, side, coast(0, 10), 0.0, side * cell / 111120.0);
  open(elevation_editor_page);
  field(1)->set_text("1");
  commit(0, "5");
  click(slot_add);
  press_view(1);
  // Typed, not yet committed: the button commits them.
  field(3)->set_text("-20.4");
  field(4)->set_text("-2.6");
  click(6);  // "Apply Water Depth"
  EXPECT_STREQ(field(3)->get_text(), "-20.4");
  EXPECT_STREQ(field(4)->get_text(), "-2.6");
  EXPECT_EQ(highest_cell(), 15) << "the stroke written back first";
  EXPECT_EQ(height_at(0, 0), -21) << "the floor, in whole metres below";
  EXPECT_EQ(height_at(10, 20), -21);
  EXPECT_EQ(height_at(31, 20), -3) << "the shelf along the coast";
  EXPECT_EQ(height_at(40, 20), 10) << "the land stays";
  EXPECT_EQ(g_designer.lowest, -21);
}

TEST_F(editor_page_test, smooth_land_and_smooth_water_each_smooth_their_own_side) {
  std::vector<int16_t> h = coast(-10, 10);
  h[static_cast<size_t>(48 * side + 48)] = 100;
  h[static_cast<size_t>(16 * side + 16)] = -100;
  write_scenery(side, side, h, 0.0, side * cell / 111120.0);
  open(elevation_editor_page);
  click(10);  // "Smooth Land"
  EXPECT_GT(height_at(48, 48), 10);
  EXPECT_LT(height_at(48, 48), 100) << "the peak smoothed";
  EXPECT_EQ(height_at(16, 16), -100) << "the water left";
  click(11);  // "Smooth Water"
  EXPECT_GT(height_at(16, 16), -100) << "the hole smoothed";
  EXPECT_LT(height_at(16, 16), -10);
  EXPECT_EQ(height_at(0, 0), -10) << "the border never changes";
}

TEST_F(editor_page_test, exported_bitmaps_import_back_into_the_matrix) {
  std::vector<int16_t> h = coast(-40, 20);
  for (int32_t i = side / 2; i < side; ++i)
    for (int32_t j = 0; j < side; ++j) h[static_cast<size_t>(i * side + j)] = static_cast<int16_t>(20 + 2 * j);
  for (int32_t i = 0; i < side / 2; ++i) h[static_cast<size_t>(i * side + 7)] = static_cast<int16_t>(-5 - i);
  write_scenery(side, side, h, 0.0, side * cell / 111120.0);
  open(elevation_editor_page);
  click(12);  // "Export Bitmaps"
  EXPECT_STREQ(g_world.status_text, "Height bitmaps written");
  for (const char* file : {"elevation.bmp", "depth.bmp", "export_params.txt"})
    EXPECT_TRUE(file_exists(std::string("scenery/Design/") + file)) << file;
  // The sea made 5 m deep everywhere, then the bitmaps read back.
  field(3)->set_text("-5");
  field(4)->set_text("-1");
  click(6);
  ASSERT_EQ(height_at(5, 20), -5);
  click(13);  // "Import Bitmaps"
  EXPECT_STREQ(g_world.status_text, "Height bitmaps read");
  const std::vector<int16_t> back = held_heights();
  ASSERT_EQ(back.size(), h.size());
  // Within the grey levels' steps: 146 m of land and 40 m of sea in 255.
  for (size_t k = 0; k < h.size(); ++k) EXPECT_NEAR(back[k], h[k], 1.0) << k;
}

// The texture editor over a scenery.txt of `count` textures t0.jpg ...,
// texture i taking the ground from 100 x i to 100 x i + 99 m; the ground
// stands at 5 m, its north-east quarter at 150 m.
class texture_page_test : public editor_page_test {
 protected:
  // The page's own buttons.
  static constexpr int32_t slot_generate = 6, slot_clear_mapping = 7, slot_add_texture = 10, slot_apply_rules = 12;
  void write_rules(int32_t count) {
    std::vector<int16_t> h(side * side, 5);
    for (int32_t i = side / 2; i < side; ++i)
      for (int32_t j = side / 2; j < side; ++j) h[static_cast<size_t>(i * side + j)] = 150;
    write_scenery(side, side, h, 0.0, side * cell / 111120.0);
    std::string text = std::to_string(count) + " 256\n";
    for (int32_t i = 0; i < count; ++i)
      text += std::to_string(100 * i) + " " + std::to_string(100 * i + 99) + " 0 5 1 t" + std::to_string(i) + ".jpg\n";
    write_file("scenery/Design/scenery.txt", text + "0\n");
  }
  std::string tile_text(int32_t i) { return root.rect_slot(tile_slots, i)->get_text(); }
  // The set brush with a tile's texture, and one stroke at the view's centre.
  void paint_view(int32_t tile) {
    click(slot_set);
    driver.click(root, root, *root.rect_slot(tile_slots, tile));
    press_view(1);
  }
  void answer(int32_t code, const char* text) {
    g_overlay.message_tag = code;
    g_overlay.message_answer = 1;
    std::snprintf(g_overlay.message_input, sizeof g_overlay.message_input, "%s", text);
    root.handler(&root, event_answered);
  }
};

TEST_F(texture_page_test, ten_textures_show_eight_tiles_and_only_they_are_touched) {
  write_rules(10);
  open(texture_editor_page);
  ASSERT_EQ(g_designer.rules.texture_count, 10);
  EXPECT_EQ(tile_text(0), "0 - t0.jpg");
  EXPECT_EQ(tile_text(7), "7 - t7.jpg");
  const int32_t children = root.child_count;
  click(10);  // "Add Texture"
  EXPECT_EQ(root.child_count, children) << "no file choice";
  EXPECT_STREQ(g_world.status_text, "At most eight textures can be edited");
  answer(2, "");  // remove the last
  EXPECT_EQ(g_designer.rules.texture_count, 9);
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(tile_text(i), std::to_string(i) + " - t" + std::to_string(i) + ".jpg");
}

TEST_F(texture_page_test, removing_a_texture_frees_its_cells_and_undo_brings_both_back) {
  write_rules(2);
  open(texture_editor_page);
  ASSERT_EQ(g_designer.texture_map[static_cast<size_t>(60 * side + 60)], 1) << "the high quarter";
  answer(2, "");
  EXPECT_EQ(g_designer.rules.texture_count, 1);
  EXPECT_EQ(tile_text(1), "");
  EXPECT_EQ(g_designer.texture_map[static_cast<size_t>(60 * side + 60)], 0);
  click(slot_undo);
  EXPECT_EQ(g_designer.rules.texture_count, 2);
  EXPECT_EQ(tile_text(1), "1 - t1.jpg");
  EXPECT_EQ(g_designer.texture_map[static_cast<size_t>(60 * side + 60)], 1);
}

TEST_F(texture_page_test, a_tile_sets_the_value_and_the_rule_fields) {
  write_rules(3);
  open(texture_editor_page);
  click(slot_set);
  driver.click(root, root, *root.rect_slot(tile_slots, 2));
  EXPECT_STREQ(field(2)->get_text(), "2.0");
  EXPECT_STREQ(field(8)->get_text(), "2");
  EXPECT_STREQ(field(3)->get_text(), "200.00");
  press_view(1);
  float painted = 0;
  for (const grid_vertex& v : grid_vertices()) painted = std::max(painted, v.u1);
  EXPECT_EQ(painted, 2.0f);
}

TEST_F(texture_page_test, save_writes_the_strokes_into_txt_bmp_and_the_list_into_scenery_txt) {
  write_rules(3);
  open(texture_editor_page);
  paint_view(2);
  EXPECT_EQ(texture_at(32, 32), 1) << "strokes stay in the grid";
  click(slot_save);
  EXPECT_STREQ(g_world.status_text, "scenery.txt and txt.bmp written");
  EXPECT_EQ(texture_at(32, 32), 2);
  // As the page reads them when it opens again.
  open(elevation_editor_page);
  open(texture_editor_page);
  EXPECT_EQ(g_designer.rules.texture_count, 3);
  EXPECT_EQ(tile_text(2), "2 - t2.jpg");
  EXPECT_EQ(texture_at(32, 32), 2);
  EXPECT_EQ(texture_at(60, 60), 1);
}

TEST_F(texture_page_test, generate_mapping_drops_the_strokes_and_maps_by_the_rules) {
  write_rules(2);
  set_editor_camera(16, 16, 10, 1, editor_lowest_pitch, 0);
  open(texture_editor_page);
  click(slot_clear_mapping);
  ASSERT_EQ(texture_at(60, 60), 0);
  paint_view(1);
  click(slot_generate);
  EXPECT_EQ(texture_at(60, 60), 1) << "the high quarter by its rule";
  EXPECT_EQ(texture_at(16, 16), 0);
  // A move writes back strokes still pending: there are none.
  shift_drag();
  EXPECT_EQ(texture_at(16, 16), 0);
}

TEST_F(texture_page_test, clear_mapping_drops_the_strokes_and_gives_every_cell_the_first_texture) {
  write_rules(2);
  set_editor_camera(16, 16, 10, 1, editor_lowest_pitch, 0);
  open(texture_editor_page);
  ASSERT_EQ(texture_at(60, 60), 1);
  paint_view(1);
  click(slot_clear_mapping);
  shift_drag();
  for (int32_t k = 0; k < side * side; ++k) ASSERT_EQ(g_designer.texture_map[static_cast<size_t>(k)], 0) << k;
}

TEST_F(texture_page_test, apply_rules_with_index_7_and_three_textures_gives_rule_2) {
  write_rules(3);
  open(texture_editor_page);
  const texture_rule first = g_designer.rules.textures[0], second = g_designer.rules.textures[1];
  const char* typed[] = {"140", "160", "0", "5", "1"};
  for (int32_t i = 0; i < 5; ++i) field(3 + i)->set_text(typed[i]);
  field(8)->set_text("7");
  click(slot_apply_rules);
  const texture_rule& r = g_designer.rules.textures[2];
  EXPECT_FLOAT_EQ(r.min_alt, 140);
  EXPECT_FLOAT_EQ(r.max_alt, 160);
  EXPECT_FLOAT_EQ(r.min_slope, 0);
  EXPECT_FLOAT_EQ(r.max_slope, 5);
  EXPECT_FLOAT_EQ(r.probability, 1);
  EXPECT_FLOAT_EQ(g_designer.rules.textures[0].min_alt, first.min_alt);
  EXPECT_FLOAT_EQ(g_designer.rules.textures[1].max_alt, second.max_alt);
  EXPECT_EQ(texture_at(60, 60), 1) << "rule 1 still comes first at 150 m";
  // Rule 1 moved above the high quarter: rule 2 takes it.
  const char* moved[] = {"200", "299", "0", "5", "1"};
  for (int32_t i = 0; i < 5; ++i) field(3 + i)->set_text(moved[i]);
  field(8)->set_text("1");
  click(slot_apply_rules);
  EXPECT_EQ(texture_at(60, 60), 2);
}

TEST_F(texture_page_test, add_texture_asks_for_a_picture_and_undo_brings_the_saved_list_back) {
  write_rules(3);
  open(texture_editor_page);
  click(slot_add_texture);
  EXPECT_STREQ(g_overlay.message_text, "Select Texture To Add");
  EXPECT_EQ(g_overlay.message_kind, 5) << "a file choice";
  EXPECT_EQ(g_overlay.message_tag, 3);
  answer(3, "t3.jpg");
  EXPECT_EQ(g_designer.rules.texture_count, 4);
  EXPECT_EQ(tile_text(3), "3 - t3.jpg");
  click(slot_undo);
  EXPECT_EQ(g_designer.rules.texture_count, 3);
  EXPECT_EQ(tile_text(3), "");
}

TEST_F(texture_page_test, undo_with_the_list_unchanged_reads_the_saved_map_again) {
  write_rules(2);
  set_editor_camera(16, 16, 10, 1, editor_lowest_pitch, 0);
  open(texture_editor_page);
  paint_view(1);
  shift_drag();
  ASSERT_EQ(texture_at(16, 16), 1) << "written back by the move";
  click(slot_undo);
  EXPECT_EQ(texture_at(16, 16), 0);
  EXPECT_EQ(g_designer.rules.texture_count, 2);
  EXPECT_EQ(tile_text(1), "1 - t1.jpg");
}

// The Design menu over the editor test's scenery.
class design_menu_test : public editor_page_test {
 protected:
  void choose(const char* entry) {
    root.set_page(main_menu_bar);
    gui_window* design = root.child_at(3);
    ASSERT_NE(design, nullptr);
    for (int32_t i = 0; i < design->rect_count; ++i)
      if (std::string(design->rect_at(i)->get_text()) == entry) design->pressed = i + 1;
    menu_design(design, event_click);
  }
  // A boat of the scene, its frames made, not yet the own vehicle.
  void own_boat() {
    write_file("vehicles/Launch/vehicle.cfg", "boat [type]\n1200 [mass]\n");
    boat = std::make_unique<vehicle>();
    std::snprintf(boat->vehicle_name, sizeof boat->vehicle_name, "%s", "Launch");
    ASSERT_TRUE(boat->load_vehicle_cfg());
    ASSERT_TRUE(create_frame(nullptr, &boat->frame, "mass_frame"));
    ASSERT_TRUE(create_frame(boat->frame, &boat->model_frame, "body_frame"));
    ASSERT_TRUE(create_frame(boat->model_frame, &boat->view_frame, "view_frame"));
    g_scene.vehicles[0] = boat.get();
    g_scene.vehicle_count = 1;
  }
  void TearDown() override {
    // An editor left open is told of its close while its controls stand.
    root.close();
    root.clear();
    if (boat) {
      g_scene.attach_camera(false);
      g_scene.own_vehicle = nullptr;
      g_scene.vehicles[0] = nullptr;
      g_scene.vehicle_count = 0;
      boat.reset();
    }
    g_scene.terrain.cell_size = 30.0f;
    editor_page_test::TearDown();
  }
  std::unique_ptr<vehicle> boat;
};

TEST_F(design_menu_test, elevations_saves_the_last_position_and_leaves_the_cruise_for_the_editor) {
  write_file("situations/.keep", "");
  g_app.at_start_screen = 0;
  g_world.camera_east = 0.01f;
  g_world.camera_north = 0.02f;
  choose("Elevations");
  EXPECT_TRUE(file_exists("situations/# Last Position.txt"));
  EXPECT_EQ(g_app.at_start_screen, 1);
  EXPECT_EQ(g_overlay.gui_command, 13);
  // No scenery loaded: a degree is 111120 m, the terrain's cells 30 m.
  EXPECT_NEAR(editor_camera.target_col, 0.01f * 111120 / 30, 0.01);
  EXPECT_NEAR(editor_camera.target_row, 0.02f * 111120 / 30, 0.01);
  g_app.at_start_screen = 0;
}

TEST_F(design_menu_test, objects_takes_the_camera_off_the_own_vehicle_and_hides_the_panel) {
  own_boat();
  g_scene.select_vehicle(0, 0);
  ASSERT_EQ(g_scene.own_vehicle, boat.get());
  ASSERT_NE(g_scene.parent, nullptr);
  g_app.panel_shown = 1;
  choose("Objects");
  EXPECT_EQ(g_scene.own_vehicle, nullptr);
  EXPECT_EQ(g_scene.parent, nullptr);
  EXPECT_EQ(g_app.panel_shown, 0);
  EXPECT_NE(root.find_page(object_design_page), nullptr);
}

// Design > Elevations, leave; Design > Textures, leave: the camera stood
// away from the own vehicle (over the quay, say), where the editors began.
TEST_F(design_menu_test, a_round_trip_through_both_editors_leaves_the_own_vehicle_where_it_was) {
  write_file("situations/.keep", "");
  own_boat();
  g_scene.own_vehicle = boat.get();
  g_scene.terrain.cell_size = cell;
  boat->frame->set_position(100, 0.5f, 200);
  boat->frame->update_world();
  const vec3 was = boat->frame->world_position();
  const vec3 origin = g_world.origin_offset;
  g_world.camera_east = 0.01f;
  g_world.camera_north = 0.02f;
  for (const char* entry : {"Elevations", "Textures"}) {
    choose(entry);
    open(std::string(entry) == "Elevations" ? elevation_editor_page : texture_editor_page);
    click(slot_exit);
    EXPECT_EQ(g_overlay.gui_command, 1) << entry;
    const vec3 at = boat->frame->world_position();
    EXPECT_EQ(at.x, was.x) << entry;
    EXPECT_EQ(at.y, was.y) << entry;
    EXPECT_EQ(at.z, was.z) << entry;
    EXPECT_EQ(g_world.origin_offset.y, origin.y) << entry;
  }
  g_app.at_start_screen = 0;
}

TEST_F(design_menu_test, leaving_an_editor_turns_the_view_to_the_editors_look) {
  own_boat();
  g_scene.own_vehicle = boat.get();
  leave_editor(true);
  EXPECT_FLOAT_EQ(g_scene.pointer.look_pitch, g_designer.view_pitch) << "a free camera looks down by the pitch";
  g_scene.target = boat->view_frame;
  leave_editor(true);
  EXPECT_FLOAT_EQ(g_scene.pointer.look_pitch, -g_designer.view_pitch) << "a chase camera stays above its target";
  g_scene.target = nullptr;
}

TEST_F(design_menu_test, leaving_an_editor_without_an_own_vehicle_takes_the_camera_to_the_editors_spot) {
  g_scene.terrain.cell_size = cell;
  editor_camera.target_col = 10;
  editor_camera.target_row = 20;
  g_designer.view_altitude = 2;
  leave_editor(true);
  // No scenery loaded: grid metres are world metres.
  const vec3 at = g_scene.world_position();
  EXPECT_NEAR(at.x + g_world.origin_offset.x, 10 * cell, 0.5f);
  EXPECT_NEAR(at.z + g_world.origin_offset.z, 20 * cell, 0.5f);
  EXPECT_NEAR(at.y + g_world.origin_offset.y, 2 * cell, 0.01f);
  EXPECT_EQ(g_overlay.gui_command, 1);
}

}  // namespace
