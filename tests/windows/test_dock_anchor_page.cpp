// The docking panel on a hand-made boat: which buttons show in docking and
// anchoring, Dock All and Dock None, "+" and "-" beside the hovered line and
// held, the re-apply of every other click, the indicators' colours, the
// mirror of lines made elsewhere, the cockpit form and the anchor mark.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "platform/gfx/gfx_device.h"
#include "platform/xfile/x_writer.h"
#include "scene_graph/frame.h"
#include "scene_graph/mesh.h"
#include "tools/datagen/animated_models.h"
#include "support_windows.h"
#include "windows/sim_pages.h"
#include "windows/vehicle_panels.h"

namespace {

// The indicator test compares a vertex colour with these values exactly, so a shade changed in the
// page has to be changed here too, or its counts fall to zero.
constexpr uint32_t anchor_orange = 0xFFFF8000u, anchor_yellow = 0xFFFFF000u;

// The tests reach the page in two ways: through the gui driver, which clicks and hovers rects, and
// by sending it single events. A draw copies the boat's state into the buttons and a frame event
// works the "+" and "-" rects, so a test that changes the boat behind an open page has to draw
// before it reads a button.
class dock_page_test : public vehicle_panel_test {
 protected:
  void SetUp() override {
    vehicle_panel_test::SetUp();
    // The mode is a global that outlives the page, so it is set back to docking (1) before each
    // test; otherwise a test that ended in anchoring would change which buttons the next one sees.
    dock_anchor_mode = 1;
    dock_current_slot = -1;
  }
  gui_window* open_dock() { return open(dock_anchor_page); }
  // Hidden buttons are found as well, so a result other than null says nothing about visibility.
  // Looking the text up at each use also keeps no pointer across a rebuild of the page.
  gui_rect* button(const char* text) { return gui_driver::find(*page, rk_picture_button_white, text); }
  // Slots 21 and 20 are bound to the page's layout; a rect moved there needs the same change here.
  gui_rect* plus() { return page->rect_slot(0, 21); }
  gui_rect* minus() { return page->rect_slot(0, 20); }
  // The texts of the visible kind-36 buttons.
  std::vector<std::string> shown() {
    std::vector<std::string> out;
    for (int32_t i = 0; i < page->rect_count; ++i) {
      const gui_rect* r = page->rect_at(i);
      if (r->visible && r->kind == rk_picture_button_white) out.emplace_back(r->get_text());
    }
    return out;
  }
  // Calls the handler directly instead of drawing the root, so the test sees the page's own answer
  // to the event.
  void draw() { dock_anchor_page(page, event_draw); }
  // One call stands for one frame of a held "+" or "-"; the hold test counts these calls as steps
  // of the line length.
  void tick() { dock_anchor_page(page, event_frame); }
};

// Compares whole texts, so "Dock 1" is not found through "Dock 13".
bool has(const std::vector<std::string>& list, const std::string& text) {
  for (const std::string& s : list)
    if (s == text) return true;
  return false;
}

// With the fixture's anchor mask, points 1 to 8 and 13 to 16 show while docking and 9 to 12 while
// anchoring; the animation row belongs to anchoring alone.
TEST_F(dock_page_test, docking_shows_the_dock_points_and_anchoring_the_anchors_and_animations) {
  ASSERT_NE(open_dock(), nullptr);
  ASSERT_NE(gui_driver::find(*page, rk_caption, "DOCKING PANEL"), nullptr);
  std::vector<std::string> dock = shown();
  for (int p : {1, 2, 3, 4, 5, 6, 7, 8, 13, 14, 15, 16}) EXPECT_TRUE(has(dock, "Dock " + std::to_string(p))) << p;
  for (int p : {9, 10, 11, 12}) EXPECT_FALSE(has(dock, "Anchor " + std::to_string(p))) << p;
  EXPECT_FALSE(has(dock, "Anim 1"));
  click(button("Anchoring"));
  EXPECT_EQ(dock_anchor_mode, 0);
  const std::vector<std::string> anchor = shown();
  for (int p : {9, 10, 11, 12}) EXPECT_TRUE(has(anchor, "Anchor " + std::to_string(p))) << p;
  // 15 and 16 matter most here: they share their place with Anchor 11 and 12, so showing both
  // kinds at once would lay two buttons on one spot.
  for (int p : {1, 8, 13, 15, 16}) EXPECT_FALSE(has(anchor, "Dock " + std::to_string(p))) << p;
  for (const char* a : {"Anim 1", "Anim 2", "Anim 3", "Anim 4", "Anim 5", "Anim G"}) EXPECT_TRUE(has(anchor, a)) << a;
  // The two mode buttons exclude each other: a click on one clears the other.
  EXPECT_FALSE(button("Docking")->checked);
  // Points 15 and 16 sit where anchor points 11 and 12 sit.
  for (const auto& [dock_text, anchor_text] : {std::pair{"Dock 15", "Anchor 11"}, std::pair{"Dock 16", "Anchor 12"}}) {
    const gui_rect* d = button(dock_text);
    const gui_rect* a = button(anchor_text);
    EXPECT_EQ(d->x1, a->x1);
    EXPECT_EQ(d->y1, a->y1);
    EXPECT_EQ(d->x2, a->x2);
    EXPECT_EQ(d->y2, a->y2);
  }
  // The mode outlives the page; "Docking" clicked while checked stays so.
  root.clear();
  open_dock();
  EXPECT_TRUE(has(shown(), "Anchor 9"));
  click(button("Docking"));
  click(button("Docking"));
  EXPECT_TRUE(button("Docking")->checked);
  EXPECT_FALSE(button("Anchoring")->checked);
  EXPECT_EQ(dock_anchor_mode, 1);
}

// Bit p - 1 of the mask stands for point p, so 0x3 makes anchors of 1 and 2 and turns point 9, an
// anchor in the test above, into a dock point. The labels are settled while the page is built, so
// the mask is set before the page opens.
TEST_F(dock_page_test, a_changed_anchor_mask_labels_the_points_on_the_next_build) {
  boat->anchor_lines = 0x3;  // points 1 and 2
  open_dock();
  EXPECT_EQ(dock_anchor_mask, 0x3);
  EXPECT_NE(button("Anchor 1"), nullptr);
  EXPECT_FALSE(button("Anchor 1")->visible) << "anchor points hide while docking";
  EXPECT_NE(button("Dock 9"), nullptr);
  EXPECT_TRUE(button("Dock 9")->visible);
  EXPECT_NE(button("Dock 15"), nullptr) << "15 and 16 are always dock points";
}

TEST_F(dock_page_test, dock_all_ties_lines_one_to_four_and_freezes_dock_none_lets_go) {
  boat->apply_dock_flags((1 << 4) | (1 << 8));
  // Bits 4 and 8 make 0x110. If these two lines were missing here, the 0xF below would also hold
  // for a Dock All that merely added lines.
  ASSERT_EQ(boat->dock_line_mask(), 0x110);
  open_dock();
  click(button("Dock All"));
  EXPECT_EQ(boat->dock_line_mask(), 0xF);
  EXPECT_TRUE(boat->main_element->frozen);
  EXPECT_TRUE(boat->docked);
  click(button("Dock None"));
  EXPECT_EQ(boat->dock_line_mask(), 0);
  EXPECT_FALSE(boat->main_element->frozen);
}

TEST_F(dock_page_test, plus_and_minus_show_beside_a_hovered_button_whose_line_is_out) {
  open_dock();
  hover(button("Dock 3"));
  tick();
  EXPECT_FALSE(plus()->visible) << "no line 3";
  EXPECT_FALSE(minus()->visible);
  boat->apply_dock_flags(1 << 2);
  draw();
  // Hovered again after the draw, so that the next tick does not depend on the hover having
  // survived it.
  hover(button("Dock 3"));
  tick();
  const gui_rect* d = button("Dock 3");
  EXPECT_TRUE(plus()->visible);
  EXPECT_TRUE(minus()->visible);
  // "-" ends where the button begins and "+" begins where it ends, each 0.1 wide; "+" is also
  // inset by 0.04 at both y edges.
  EXPECT_FLOAT_EQ(minus()->x1, d->x1 - 0.1f);
  EXPECT_FLOAT_EQ(minus()->x2, d->x1);
  EXPECT_FLOAT_EQ(plus()->x1, d->x2);
  EXPECT_FLOAT_EQ(plus()->x2, d->x2 + 0.1f);
  EXPECT_FLOAT_EQ(plus()->y1, d->y1 + 0.04f);
  EXPECT_FLOAT_EQ(plus()->y2, d->y2 - 0.04f);
  // "+" itself keeps them; the row under the hull hides them.
  hover(plus());
  // The pointer leaves the dock button to reach "+"; if the pair hid at that moment, it could not
  // be clicked.
  tick();
  EXPECT_TRUE(plus()->visible);
  hover(button("Dock All"));
  tick();
  EXPECT_FALSE(plus()->visible);
}

TEST_F(dock_page_test, held_plus_shortens_each_frame_down_to_a_tenth_of_a_metre_and_minus_gives_line) {
  boat->apply_dock_flags(1);
  rigid_body* line = boat->dock_lines[0];
  ASSERT_NE(line, nullptr);
  open_dock();
  draw();
  // The order matters: the hover and the tick bring up "+", and only then is there a visible rect
  // to press.
  hover(button("Dock 1"));
  tick();
  ASSERT_TRUE(plus()->visible);
  // Set by hand, so the expected lengths do not depend on how far the boat lies from its anchor.
  line->rest_length = 1.0f;
  // Held: pressed and hovered, frame after frame; a step is 0.001 x 6 m.
  ASSERT_TRUE(driver.press(root, *page, *plus()));
  hover(plus());
  for (int i = 0; i < 10; ++i) tick();
  EXPECT_NEAR(line->rest_length, 0.94f, 1e-5f);
  // From 0.94 m, 1000 steps of 0.006 m would end at -5.06 m; the floor is what stops the length.
  for (int i = 0; i < 1000; ++i) tick();
  EXPECT_FLOAT_EQ(line->rest_length, dock_line_least_rest) << "never below the floor, never negative";
  // The release ends the hold with one more step of the click.
  driver.release(root);
  EXPECT_FLOAT_EQ(line->rest_length, dock_line_least_rest);
  ASSERT_TRUE(driver.press(root, *page, *minus()));
  hover(minus());
  for (int i = 0; i < 5; ++i) tick();
  EXPECT_NEAR(line->rest_length, dock_line_least_rest + 0.03f, 1e-5f);
  driver.release(root);
  // Five frames and the click of the release make six steps, 6 x 0.006 = 0.036 m. The release of
  // "+" above changed nothing because the length was already at the floor.
  EXPECT_NEAR(line->rest_length, dock_line_least_rest + 0.036f, 1e-5f);
}

TEST_F(dock_page_test, other_rects_reapply_the_buttons_and_play_the_check_sound) {
  boat->apply_dock_flags(1 << 2);
  open_dock();
  draw();
  // The list of sounds is emptied before each click whose sound is checked, or the first click's
  // sound would also satisfy the check after the caption.
  forget_sounds();
  click(button("Freeze Motion"));
  EXPECT_TRUE(boat->main_element->frozen);
  EXPECT_EQ(boat->dock_line_mask(), 1 << 2) << "the hidden and shown lines kept";
  EXPECT_TRUE(played(5));
  forget_sounds();
  // The caption is none of the named buttons: the same state again.
  click(gui_driver::find(*page, rk_caption, "DOCKING PANEL"));
  EXPECT_EQ(boat->dock_line_mask(), 1 << 2);
  EXPECT_TRUE(boat->main_element->frozen);
  EXPECT_TRUE(played(5));
  // A dock button toggles its line; the animation row sets the parts.
  click(button("Dock 5"));
  EXPECT_EQ(boat->dock_line_mask(), (1 << 2) | (1 << 4));
  click(button("Anchoring"));
  click(button("Anim 2"));
  click(button("Anim G"));
  EXPECT_EQ(boat->animation_on[1], 1);
  EXPECT_EQ(boat->animation_on[0], 0);
  // "Anim G" runs opposite to its field: the button checked means gear_down is 0, and the draw in
  // the next test reads it the same way.
  EXPECT_EQ(boat->gear_down, 0);
  EXPECT_EQ(boat->dock_line_mask(), (1 << 2) | (1 << 4)) << "the hidden dock buttons keep their lines";
}

TEST_F(dock_page_test, lines_made_elsewhere_show_at_the_next_draw) {
  open_dock();
  boat->apply_dock_flags(0x10000 | (1 << 12));
  boat->animation_on[3] = 1;
  boat->gear_down = 0;
  // Still unchecked: the page learns of the new line from the draw and not from the boat.
  EXPECT_FALSE(button("Dock 13")->checked);
  draw();
  EXPECT_TRUE(button("Dock 13")->checked);
  EXPECT_TRUE(button("Freeze Motion")->checked);
  EXPECT_TRUE(button("Anim 4")->checked);
  EXPECT_TRUE(button("Anim G")->checked);
  boat->apply_dock_flags(0);
  draw();
  EXPECT_FALSE(button("Dock 13")->checked);
  EXPECT_FALSE(button("Freeze Motion")->checked);
}

// A line counts as stretched when line_length is greater than rest_length. Equal lengths are slack
// and yellow, while 0.01 m more is already enough for orange.
TEST_F(dock_page_test, indicators_are_orange_when_stretched_and_yellow_when_slack) {
  boat->apply_dock_flags(0x3);
  open_dock();
  // Records a single draw of the page and counts the draw calls whose first vertex has the colour.
  // The old recording is cleared first, or squares of an earlier call would be counted again.
  auto squares = [&](uint32_t colour) {
    device->clear_recording();
    device->set_recording(true);
    draw();
    device->set_recording(false);
    int n = 0;
    for (const gfx_recorded_draw& d : device->recorded_draws()) {
      const auto v = d.expanded();
      // The empty check has to come first, since front() of an empty vector is undefined.
      if (!v.empty() && v.front().diffuse == colour) ++n;
    }
    return n;
  };
  boat->dock_lines[0]->line_length = boat->dock_lines[0]->rest_length + 0.5f;
  boat->dock_lines[1]->line_length = boat->dock_lines[1]->rest_length;
  EXPECT_EQ(squares(anchor_orange), 1);
  EXPECT_EQ(squares(anchor_yellow), 1);
  boat->dock_lines[1]->line_length = boat->dock_lines[1]->rest_length + 0.01f;
  EXPECT_EQ(squares(anchor_orange), 2);
  EXPECT_EQ(squares(anchor_yellow), 0);
}

TEST_F(dock_page_test, the_dialog_keeps_the_pick_alive_and_marks_only_the_clicked_lines_anchor) {
  // A scenery object marked by someone else keeps its mark.
  frame* crate = nullptr;
  create_frame(g_scene.objects, &crate, "crate");
  crate->show_box = true;
  boat->apply_dock_flags(0x3);
  open_dock();
  draw();
  // The draw puts the end of the pick 200 ms past the current time, so further draws have to renew
  // it.
  EXPECT_EQ(g_world.pick_until_ms, g_world.now_ms + 200);
  click(button("Dock 2"));  // line 2 goes in
  click(button("Dock 2"));  // and out again: its anchor is marked
  // Read after both clicks, because taking the line in and out again can leave another body in the
  // slot. For the same reason the checks after the later clicks go back to dock_lines[1].
  const rigid_body* line = boat->dock_lines[1];
  ASSERT_NE(line, nullptr);
  ASSERT_NE(line->attached_frame, nullptr);
  EXPECT_TRUE(line->attached_frame->show_box);
  EXPECT_FALSE(boat->dock_lines[0]->attached_frame->show_box);
  click(button("Dock 1"));  // line 1 goes in; line 2's mark is cleared
  EXPECT_FALSE(line->attached_frame->show_box);
  EXPECT_TRUE(crate->show_box);
  click(button("Dock 2"));
  click(button("Dock 2"));
  ASSERT_TRUE(boat->dock_lines[1]->attached_frame->show_box);
  root.close_page(dock_anchor_page);
  EXPECT_FALSE(boat->dock_lines[1]->attached_frame->show_box) << "closing clears the mark";
  EXPECT_TRUE(crate->show_box);
}

// Built without a parent, the page still mirrors and toggles the lines, but the hint label, the
// pick time and the anchor mark belong to the dialog form.
TEST_F(dock_page_test, on_a_cockpit_panel_there_is_no_hint_no_pick_and_no_mark) {
  boat->apply_dock_flags(0x3);
  build_parentless(dock_anchor_page);
  EXPECT_EQ(gui_driver::find(*page, rk_label), nullptr);
  draw();
  EXPECT_EQ(g_world.pick_until_ms, 0);
  EXPECT_TRUE(button("Dock 1")->checked);
  click(button("Dock 2"));
  click(button("Dock 2"));
  ASSERT_NE(boat->dock_lines[1], nullptr);
  EXPECT_FALSE(boat->dock_lines[1]->attached_frame->show_box);
  EXPECT_NE(gui_driver::find(*open_dock(), rk_label), nullptr) << "the dialog has the hint";
}

// The boat still exists here but is not the own vehicle, so its line mask shows whether a click
// reached a vehicle it should have left alone.
TEST_F(dock_page_test, without_an_own_vehicle_it_draws_the_hull_and_ignores_clicks) {
  own(nullptr);
  open_dock();
  draw();
  click(button("Dock All"));
  hover(button("Dock 1"));
  tick();
  EXPECT_EQ(boat->dock_line_mask(), 0);
  EXPECT_FALSE(plus()->visible);
}

}  // namespace

namespace {

// The anchor pick and drag of the view while the panel is open: the camera
// at the origin looking north (+z), one unit of projection each way.
class anchor_drag_test : public dock_page_test {
 protected:
  void SetUp() override {
    dock_page_test::SetUp();
    // This size puts the centre at pixel (640, 360), whose ray runs along +z through the crate and
    // the anchor, and supplies the 1280 in the drag's sum.
    g_app.present_parameters.back_buffer_width = 1280;
    g_app.present_parameters.back_buffer_height = 720;
    // A 2 m box stands for the anchor model, and for a crate.
    x_scene s;
    x_mesh m;
    m.materials = {model_material(0.2f, 0.2f, 0.2f)};
    add_model_box(m, {-1, -1, -1}, {1, 1, 1}, 0);
    x_add_mesh(s, std::move(m), x_none);
    folder.make_folder("common");
    ASSERT_TRUE(x_write_scene_file((folder.path() + "/common/anchor.x").c_str(), s, x_write_format::text));
    boat->apply_dock_flags(1);
    ASSERT_NE(boat->dock_lines[0], nullptr);
    anchor = boat->dock_lines[0]->attached_frame;
    ASSERT_NE(anchor, nullptr);
    place(anchor, 10);
    ASSERT_EQ(create_mesh(g_scene.objects, &crate), S_OK);
    crate->load("common\\anchor.x");
    // At 5 m the crate stands in front of the anchor at 10 m, so a pick that simply took the
    // nearest object would choose the crate.
    place(crate, 5);
  }
  static void place(frame* f, float z) {
    // A new local position has to be followed by update_world, or the world matrix would still
    // hold the old place.
    f->set_position(0, 0, z);
    f->update_world();
  }
  work_folder folder;
  frame* anchor = nullptr;
  mesh* crate = nullptr;
};

TEST_F(anchor_drag_test, a_press_picks_the_own_vehicles_anchor_and_never_a_scenery_object) {
  g_world.pick_object(640, 360);  // through the crate, then the anchor
  EXPECT_TRUE(anchor->show_box);
  EXPECT_FALSE(crate->show_box);
  g_world.pick_object(0, 0);
  EXPECT_FALSE(anchor->show_box) << "a press beside it lets it go";
}

// The new pixel comes first in the call and the old one second, so 704 after 640 is a move to the
// right. The second drag is just as long but finds the mark gone, and the anchor keeps its x of 1
// m.
TEST_F(anchor_drag_test, a_drag_moves_the_picked_anchor_along_the_water_and_resets_its_line) {
  rigid_body* line = boat->dock_lines[0];
  anchor->show_boxes();
  // The crate is marked too, so its staying put shows that the mark alone does not make an object
  // draggable.
  crate->show_box = true;
  // 64 pixels right at 10 m: 2 x 10 x 64 / 1280 = 1 m east.
  g_world.drag_picked_objects(704, 360, 640, 360);
  EXPECT_NEAR(anchor->local_x(), 1.0f, 1e-4f);
  EXPECT_NEAR(anchor->local_z(), 10.0f, 1e-4f);
  // Row 3 of the world matrix holds the translation. The rest length becomes the distance from
  // there to the anchor's new place, which leaves the line neither stretched nor slack.
  const vec3 end{line->world.m[3][0], line->world.m[3][1], line->world.m[3][2]};
  EXPECT_NEAR(line->rest_length, vec3_length(anchor->world_position() - end), 1e-4f);
  EXPECT_EQ(crate->local_x(), 0.0f) << "the crate stays";
  anchor->hide_boxes();
  g_world.drag_picked_objects(768, 360, 704, 360);
  EXPECT_NEAR(anchor->local_x(), 1.0f, 1e-4f) << "an anchor not picked stays";
}

// Ground at 4 m lifts the anchor to 4. Over a bed at -20, a start at 0 or -4 ends afloat at 0,
// while a start at -6 is deeper than 5 m and ends on the bed at -20.
TEST_F(anchor_drag_test, a_dragged_anchor_rests_on_land_floats_on_the_sea_or_follows_the_bed) {
  struct rest_case {
    const char* what;
    float ground;  // everywhere, m (no terrain: the out-of-grid altitude)
    float start_y;
    float y;
    bool floats;
  };
  const rest_case cases[] = {
      {"over land", 4, 0, 4, false},
      {"onto the surface", -20, 0, 0, true},
      {"from just under the surface", -20, -4, 0, true},
      {"more than 5 m under: along the bed", -20, -6, -20, false},
  };
  for (const rest_case& c : cases) {
    g_world.default_ground_height = c.ground;
    // Each case starts again from x 0 and its own height, so nothing of the previous drag carries
    // over.
    anchor->set_position(0, c.start_y, 10);
    anchor->update_world();
    anchor->show_boxes();
    g_world.drag_picked_objects(704, 360, 640, 360);
    EXPECT_NEAR(anchor->world_y(), c.y, 1e-3f) << c.what;
    EXPECT_EQ(anchor->floating, c.floats) << c.what;
  }
}

}  // namespace
