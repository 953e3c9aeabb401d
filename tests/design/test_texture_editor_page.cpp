// The texture editor's page clicked and keyed through as a user does.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/image/image.h"
#include "support_editor_pages.h"
#include "terrain/texture_map_file.h"

namespace {

// The texture editor over a scenery.txt of `count` textures t0.jpg ...,
// texture i taking the ground from 100 x i to 100 x i + 99 m; the ground
// stands at 5 m, its north-east quarter at 150 m.
class texture_page_test : public editor_page_test {
 protected:
  // The page's own buttons.
  static constexpr int32_t slot_generate = 6, slot_clear_mapping = 7, slot_add_texture = 10, slot_apply_rules = 12;
  // Writes the ground and the rule list that a test opens the page on. Rows and columns from side
  // / 2 on stand at 150 m, so cells (60, 60) and (32, 32) are high and (16, 16) is low. With two
  // or more textures, texture 0 covers the low ground and texture 1 the high quarter.
  void write_rules(int32_t count) {
    std::vector<int16_t> h(side * side, 5);
    for (int32_t i = side / 2; i < side; ++i)
      for (int32_t j = side / 2; j < side; ++j) h[static_cast<size_t>(i * side + j)] = 150;
    write_scenery(side, side, h, 0.0, side * cell / 111120.0);
    std::string text = std::to_string(count) + " 256\n";
    // A line holds the altitude band, the slope band, the probability and the picture; for i = 1
    // it reads "100 199 0 5 1 t1.jpg". The altitude bands do not overlap, so at most one rule fits
    // a height.
    for (int32_t i = 0; i < count; ++i)
      text += std::to_string(100 * i) + " " + std::to_string(100 * i + 99) + " 0 5 1 t" + std::to_string(i) + ".jpg\n";
    write_file("scenery/Design/scenery.txt", text + "0\n");
  }
  std::string tile_text(int32_t i) { return root.rect_slot(tile_slots, i)->get_text(); }
  // The set brush with a tile's texture, and one stroke at the view's centre.
  void paint_view(int32_t tile) {
    // The stroke stays pending in the grid until a save or a camera move writes it into the map,
    // so texture_at does not show it straight after this call.
    click(slot_set);
    driver.click(root, root, *root.rect_slot(tile_slots, tile));
    press_view(1);
  }
  // Plays the user's reply to a message box by filling the overlay's answer fields and sending the
  // event to the page. The code says which question is answered: 2 removes the last texture, 3
  // adds the picture named in the text. A text longer than the input buffer is cut.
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
  // An unchanged child count after the click shows that no file choice was opened; the refusal is
  // seen in the status line alone.
  const int32_t children = root.child_count;
  click(10);  // "Add Texture"
  EXPECT_EQ(root.child_count, children) << "no file choice";
  EXPECT_STREQ(g_world.status_text, "At most eight textures can be edited");
  // The last texture is t9, which has no tile, so the count drops from 10 to 9 while all eight
  // tiles keep their texts.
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
  // The freed cell goes to texture 0 although that rule ends at 99 m and the cell stands at 150 m.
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
  // Picking tile 2 fills three fields at once: the brush value (2), the rule index (8) and the
  // rule's lowest altitude (3), which is 100 x 2.
  driver.click(root, root, *root.rect_slot(tile_slots, 2));
  EXPECT_STREQ(field(2)->get_text(), "2.0");
  EXPECT_STREQ(field(8)->get_text(), "2");
  EXPECT_STREQ(field(3)->get_text(), "200.00");
  press_view(1);
  // The grid carries the texture number in u1. No ground reaches the 200 m where rule 2 begins, so
  // a 2 can come only from the stroke.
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
  // Going to another page and back makes this one read its files anew, so the checks below test
  // what was written and not what was left in memory.
  open(texture_editor_page);
  EXPECT_EQ(g_designer.rules.texture_count, 3);
  EXPECT_EQ(tile_text(2), "2 - t2.jpg");
  EXPECT_EQ(texture_at(32, 32), 2);
  EXPECT_EQ(texture_at(60, 60), 1);
}

TEST_F(texture_page_test, generate_mapping_drops_the_strokes_and_maps_by_the_rules) {
  write_rules(2);
  // The camera looks at the low ground around (16, 16), where the rules give texture 0, so a
  // stroke of texture 1 that survived would show there.
  set_editor_camera(16, 16, 10, 1, editor_lowest_pitch, 0);
  open(texture_editor_page);
  // Clearing first sets the high quarter to 0, so the 1 found there later must come from the
  // generated mapping and not from the one made on opening.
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
  // The map must hold something other than 0 beforehand, or the check of every cell at the end
  // would prove nothing.
  ASSERT_EQ(texture_at(60, 60), 1);
  paint_view(1);
  click(slot_clear_mapping);
  shift_drag();
  for (int32_t k = 0; k < side * side; ++k) ASSERT_EQ(g_designer.texture_map[static_cast<size_t>(k)], 0) << k;
}

TEST_F(texture_page_test, apply_rules_with_index_7_and_three_textures_gives_rule_2) {
  write_rules(3);
  open(texture_editor_page);
  // These are copies, not references, so they still hold the values from before the rules are
  // applied.
  const texture_rule first = g_designer.rules.textures[0], second = g_designer.rules.textures[1];
  const char* typed[] = {"140", "160", "0", "5", "1"};
  for (int32_t i = 0; i < 5; ++i) field(3 + i)->set_text(typed[i]);
  // Field 8 names the rule that fields 3 to 7 are written to. With three textures the last index
  // is 2, so 7 is held to 2.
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
  // Rule 1 now covers 200 to 299 m, which leaves rule 2, at 140 to 160 m, as the only one that
  // fits 150 m.
  EXPECT_EQ(texture_at(60, 60), 2);
}

// "Apply Rules" on fields the user left as shown keeps the rule as it was
// read, though the fields show two decimals; a field typed anew is taken.
TEST_F(texture_page_test, apply_rules_keeps_what_the_fields_show_unchanged) {
  write_rules(1);
  // Replaces the list just written, keeping its ground. Four of the values have more than two
  // decimals, so reading them back from the fields would change them: 1234.567 would become
  // 1234.57.
  write_file("scenery/Design/scenery.txt", "1 256\n0.125 1234.567 0.333333 5 0.3 t0.jpg\n0\n");
  open(texture_editor_page);
  const texture_rule read = g_designer.rules.textures[0];
  EXPECT_EQ(field(4)->get_text(), std::string("1234.57"));
  click(slot_apply_rules);
  const texture_rule& r = g_designer.rules.textures[0];
  EXPECT_EQ(r.min_alt, read.min_alt);
  EXPECT_EQ(r.max_alt, read.max_alt);
  EXPECT_EQ(r.min_slope, read.min_slope);
  EXPECT_EQ(r.probability, read.probability);
  // The same text as shown counts as unchanged, so the exact value stays; 0.5 differs from the
  // shown text of 0.333333 and is taken.
  field(4)->set_text("1234.57");
  field(5)->set_text("0.5");
  click(slot_apply_rules);
  EXPECT_EQ(r.max_alt, read.max_alt) << "the text shown, typed again";
  EXPECT_FLOAT_EQ(r.min_slope, 0.5f);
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
  // The stroke is already in the map here, so dropping pending strokes would not be enough: Undo
  // has to bring the map back even though the texture list did not change.
  ASSERT_EQ(texture_at(16, 16), 1) << "written back by the move";
  click(slot_undo);
  EXPECT_EQ(texture_at(16, 16), 0);
  EXPECT_EQ(g_designer.rules.texture_count, 2);
  EXPECT_EQ(tile_text(1), "1 - t1.jpg");
}

// A txt.bmp the editor cannot read stays as it is when the page opens and
// on Undo: the page shows the map the rules make, says in the status line
// why the file was not read, and writes the file only when the user saves.
TEST_F(texture_page_test, a_txt_bmp_that_is_not_read_is_kept_until_the_user_saves) {
  image colour;
  ASSERT_EQ(image_create(colour, image_resource_type::texture, FMT_X8R8G8B8, side, side, 1, 1), S_OK);
  std::vector<uint8_t> colour_bmp;
  ASSERT_EQ(image_write_memory(colour, image_file_format::bmp, colour_bmp), S_OK);
  const std::vector<uint8_t> cells(side * side, 1);
  const std::vector<uint8_t> good = texture_map_bitmap(cells.data(), side, side);
  // The cut file lacks its last side bytes, one row of cells, while the long ones carry 70000 zero
  // bytes after a complete bitmap.
  std::vector<uint8_t> cut(good.begin(), good.end() - side), long_one = good, long_colour = colour_bmp;
  long_one.resize(good.size() + 70000, 0);
  long_colour.resize(colour_bmp.size() + 70000, 0);
  struct refused_case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* status;
  };
  // The last case breaks two rules at once and expects the message about the format, which
  // therefore comes before the one about the size.
  const refused_case cases[] = {
      {"24-bit", colour_bmp, "txt.bmp not read: it is not an uncompressed 8-bit bitmap"},
      {"another size", texture_map_bitmap(cells.data(), side, side / 2), "txt.bmp not read: its size is not the grid's"},
      {"cut short", cut, "txt.bmp not read: it is cut short"},
      {"too large", long_one, "txt.bmp not read: it is larger than a map of the grid"},
      {"24-bit and too large", long_colour, "txt.bmp not read: it is not an uncompressed 8-bit bitmap"},
  };
  for (const refused_case& c : cases) {
    SCOPED_TRACE(c.name);
    // The round before has saved, so both the rules and the bitmap are written again to give each
    // case the same start.
    write_rules(2);
    write_file("scenery/Design/txt.bmp", c.bytes);
    const std::string before = read_file("scenery/Design/txt.bmp");
    g_world.status_text[0] = 0;
    // Built, then drawn: the draw takes the status text into the page's
    // message box.
    root.set_page(texture_editor_page);
    EXPECT_STREQ(g_world.status_text, c.status);
    open(texture_editor_page);
    EXPECT_TRUE(read_file("scenery/Design/txt.bmp") == before) << "kept when the page opens";
    EXPECT_EQ(texture_at(60, 60), 1) << "the rules' map";
    // Emptied so that the message checked after Undo cannot be the one left from opening the page.
    g_world.status_text[0] = 0;
    click(slot_undo);
    EXPECT_TRUE(read_file("scenery/Design/txt.bmp") == before) << "kept on Undo";
    EXPECT_STREQ(g_world.status_text, c.status);
    click(slot_save);
    EXPECT_STREQ(g_world.status_text, "scenery.txt and txt.bmp written");
    EXPECT_TRUE(read_file("scenery/Design/txt.bmp") != before) << "written on Save";
    click(slot_undo);
    EXPECT_EQ(texture_at(60, 60), 1) << "the saved map read back";
    open(elevation_editor_page);
  }
}

}  // namespace
