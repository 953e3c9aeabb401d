// The elevation editor's page clicked and keyed through as a user does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support_editor_pages.h"

namespace {

TEST_F(editor_page_test, the_elevation_page_shows_the_scenery_and_its_depths_from_the_cell_size) {
  open(elevation_editor_page);
  EXPECT_NE(gui_driver::find(root, rk_label, "Edit Elevations - Design scenery"), nullptr);
  // With 30 m cells the two depths come out as one cell and a tenth of a cell below the sea.
  EXPECT_STREQ(field(3)->get_text(), "-30.0");
  EXPECT_STREQ(field(4)->get_text(), "-3.0");
  EXPECT_EQ(held_heights().size(), static_cast<size_t>(side * side));
}

// The caption and the help line of both editors each have a band of their
// own: neither is drawn over the other or over another control.
TEST_F(editor_page_test, the_caption_and_the_help_line_lie_clear_of_each_other_and_of_the_controls) {
  const char* help = "Pan - Right mouse button, Move - Left mouse button, Zoom - mouse wheel, Shift - move while editing";
  struct page_case {
    page_handler page;
    const char* caption;
  };
  for (const page_case& c : {page_case{elevation_editor_page, "Edit Elevations - Design scenery"},
                             page_case{texture_editor_page, "Edit Textures - Design scenery"}}) {
    SCOPED_TRACE(c.caption);
    open(c.page);
    const gui_rect* labels[] = {gui_driver::find(root, rk_label, c.caption), gui_driver::find(root, rk_label, help)};
    ASSERT_NE(labels[0], nullptr);
    ASSERT_NE(labels[1], nullptr);
    for (const gui_rect* label : labels) {
      float x1, y1, x2, y2;
      label->shown_corners(x1, y1, x2, y2);
      for (const auto& other : root.rects) {
        if (!other || other.get() == label || other.get() == root.first_rect() || !other->visible) continue;
        float ox1, oy1, ox2, oy2;
        other->shown_corners(ox1, oy1, ox2, oy2);
        // Two rectangles are apart when they are separated along one axis; shared edges are
        // allowed, so a band ending at 20 may meet one starting at 20. The other label is among
        // root.rects too, so the pair is compared as well.
        const bool apart = ox2 <= x1 || ox1 >= x2 || oy2 <= y1 || oy1 >= y2;
        EXPECT_TRUE(apart) << label->get_text() << " and " << other->get_text();
      }
    }
  }
}

TEST_F(editor_page_test, fields_are_committed_within_their_limits) {
  struct field_case {
    page_handler page;
    int32_t field;
    const char* typed;
    const char* shown;
  };
  // A figure out of range becomes the nearest limit, and text that is no number counts as 0. Field
  // numbers belong to a page: field 0 runs from 1 to 100 in the elevation editor and from 0.1 to 1
  // in the texture editor.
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
  // Forward turns take the step down to 1, then the altitude by 5 with a floor of 1, so 5 goes to
  // 1 and not to 0. Back turns raise the altitude by 5 from there, 46 to 50 at the ceiling, and
  // the step grows again at 50.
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
  // A stroke changes vertex heights, in grid units: 5 m over 30 m cells is 0.167. The matrix is
  // still 0.
  EXPECT_NEAR(highest_vertex(), 5.0f / cell, 1e-4f) << "Altitude Offset 5 m";
  EXPECT_EQ(highest_cell(), 0) << "strokes stay in the grid";
  const float row = editor_camera.target_row;
  // Moving refills the vertices from the matrix, so the stroke has to be written back first or it
  // would be lost.
  shift_drag();
  EXPECT_EQ(highest_cell(), 5);
  EXPECT_NE(editor_camera.target_row, row) << "Shift moves while a brush is chosen";
}

TEST_F(editor_page_test, a_right_drag_turns_only_in_move_mode_and_keeps_the_pitch_within_limits) {
  set_editor_camera(32, 32, 10, 1, -0.5f, 0);
  open(elevation_editor_page);
  // The pitch goes far past its range and has to stop at the limit, not be refused, while the
  // heading takes the 0.3 in the same drag.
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
  // Saving also writes the strokes back to the matrix, where the 0.4 grid units stand as 12 whole
  // metres again.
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
  // The stroke is in the matrix by now, so undo has to restore the heights themselves and not just
  // refill the grid.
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
  // A degree of latitude is taken as 111120 m, so 100 rows of 30 m span 0.027 degrees. At 60 north
  // a degree of longitude is half as long, hence the 0.5 further down: 200 columns span 0.054 /
  // 0.5 = 0.108 degrees.
  land.north = 60.0f + 100 * cell / 111120.0f;
  land.west = 10.0f;
  land.east = 10.0f + 200 * cell / 111120.0f / 0.5f;
  land.cell_size = cell;
  open(elevation_editor_page);
  editor_camera.target_col = 150;
  editor_camera.target_row = 40;
  click(7);  // "Edit Textures"
  EXPECT_EQ(g_overlay.gui_command, 14);
  // Distances count from the middle column, 100. The target lies 50 columns east of it, at
  // latitude 60.011, whose cosine is about 0.5, so about 125 is expected.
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
  constexpr int32_t side = editor_page_test::side;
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
  // The click commits the fields, writes the stroke back and sets the depths. The fields keep
  // their decimals while the matrix takes whole metres rounded down: -20.4 gives -21 and -2.6
  // gives -3.
  click(6);  // "Apply Water Depth"
  EXPECT_STREQ(field(3)->get_text(), "-20.4");
  EXPECT_STREQ(field(4)->get_text(), "-2.6");
  EXPECT_EQ(highest_cell(), 15) << "the stroke written back first";
  EXPECT_EQ(height_at(0, 0), -21) << "the floor, in whole metres below";
  EXPECT_EQ(height_at(10, 20), -21);
  // Row 31 is the last sea row before the land at 32, so it gets the shelf depth; row 10 is far
  // enough out for the floor.
  EXPECT_EQ(height_at(31, 20), -3) << "the shelf along the coast";
  EXPECT_EQ(height_at(40, 20), 10) << "the land stays";
  EXPECT_EQ(g_designer.lowest, -21);
}

TEST_F(editor_page_test, smooth_land_and_smooth_water_each_smooth_their_own_side) {
  std::vector<int16_t> h = coast(-10, 10);
  // One spike on land and one hole in the water, both far from the coast at row 32, so each shows
  // the work of its own side's button.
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
  // Land rises 2 m a column from 20 to 146 m, and a ridge under water in column 7 runs from -5 to
  // -36, so a mirrored or turned import would not match.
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
  // Proves that the matrix changed, or an import that did nothing would pass below.
  ASSERT_EQ(height_at(5, 20), -5);
  click(13);  // "Import Bitmaps"
  EXPECT_STREQ(g_world.status_text, "Height bitmaps read");
  const std::vector<int16_t> back = held_heights();
  // One grey level is 146 / 255 = 0.57 m of land or 40 / 255 = 0.16 m of sea, both inside the
  // tolerance of 1. Equal sizes keep the index below in range.
  ASSERT_EQ(back.size(), h.size());
  // Within the grey levels' steps: 146 m of land and 40 m of sea in 255.
  for (size_t k = 0; k < h.size(); ++k) EXPECT_NEAR(back[k], h[k], 1.0) << k;
}

}  // namespace
