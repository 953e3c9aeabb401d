/*
 * Exercises object selection in design mode: the selected, hidden and ignored lists in g_world,
 * clicks and drag rectangles in the view, and deletion. The fixture builds a small scene under the
 * roots of g_scene; tests project world points to pixels with pixel_of, feed them to the picking
 * calls and compare selected() with the expected frames. A selected frame is marked by show_box, a
 * hidden one by active being off and an ignored one by pickable being off, so several tests check
 * the flag as well as the list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/globals.h"
#include "design/design_pages.h"
#include "gui/gui.h"
#include "platform/win/win.h"
#include "scene_graph/mesh.h"
#include "support_design.h"
#include "terrain/array.h"

namespace {

// The scene of the selection tests: two boxes under "objects", one under
// "anchors", a plain frame holding a shared box twice (two holders) under
// "transps", and a tile container holding a shared box under "roads".
class selection_test : public design_test {
 protected:
  void SetUp() override {
    design_test::SetUp();
    near_box = add_box(g_scene.objects, {0, 0, 0});
    side_box = add_box(g_scene.objects, {40, 0, 0});
    anchor_box = add_box(g_scene.anchors, {-40, 0, 0});
    // Made without a parent because the holders share it: no root of the scene has it as a direct
    // child, and TearDown deletes it separately.
    prototype = add_box(nullptr, {0, 0, 0}, {4, 4, 4});
    holder_a = add_holder(g_scene.transps, prototype, {-20, 0, 60});
    holder_b = add_holder(g_scene.transps, prototype, {20, 0, 60});
    container = add_holder(g_scene.roads, prototype, {80, 0, 60});
    container->not_selectable = true;
    g_world.design_mode = design_pick_bit;
  }
  void TearDown() override {
    // The page goes first, while the objects it may refer to still exist.
    g_gui.close_page(object_design_page);
    // The holders show the prototype: they go first, as the scene's roots
    // go before its prototype table.
    design_test::TearDown();
    // delete_frame takes a reference to a frame pointer, which a mesh pointer cannot bind to
    // without the cast.
    delete_frame(reinterpret_cast<frame*&>(prototype));
  }
  // Clicks the pixel a world point projects to. The fraction is cut off, so aim well inside an
  // object and not at its edge.
  void click_at(vec3 p) {
    float x = 0, y = 0;
    pixel_of(p, &x, &y);
    g_world.pick_design_object(static_cast<int32_t>(x), static_cast<int32_t>(y));
  }
  std::vector<frame*> selected() const {
    return {g_world.selection.begin(), g_world.selection.begin() + g_world.selection_count};
  }

  mesh* near_box = nullptr;
  mesh* side_box = nullptr;
  mesh* anchor_box = nullptr;
  mesh* prototype = nullptr;
  frame* holder_a = nullptr;
  frame* holder_b = nullptr;
  frame* container = nullptr;
};

TEST_F(selection_test, the_list_operations_keep_order_bounds_and_boxes) {
  g_world.add_to_selection(near_box);
  g_world.add_to_selection(side_box);
  // The second near_box is a duplicate and container is not selectable: both are refused and leave
  // side_box, the last one really added, as the current object.
  g_world.add_to_selection(near_box);
  g_world.add_to_selection(container);
  EXPECT_EQ(selected(), (std::vector<frame*>{near_box, side_box}));
  EXPECT_EQ(g_world.current_design_object, side_box);
  EXPECT_TRUE(near_box->show_box);
  EXPECT_FALSE(container->show_box);
  EXPECT_STREQ(g_world.status_text, "2 objects selected");

  // The replacement takes over slot 0 and the shown box, and becomes current although side_box was
  // current before.
  g_world.replace_in_selection(near_box, anchor_box);
  EXPECT_EQ(selected(), (std::vector<frame*>{anchor_box, side_box}));
  EXPECT_FALSE(near_box->show_box);
  EXPECT_TRUE(anchor_box->show_box);
  EXPECT_EQ(g_world.current_design_object, anchor_box);
  g_world.replace_in_selection(near_box, holder_a);  // not selected: nothing
  EXPECT_EQ(selected(), (std::vector<frame*>{anchor_box, side_box}));

  EXPECT_TRUE(g_world.remove_from_selection(anchor_box));
  EXPECT_FALSE(g_world.remove_from_selection(anchor_box));
  // Removing the current object leaves none current, even with side_box still selected.
  EXPECT_EQ(g_world.current_design_object, nullptr);
  EXPECT_TRUE(g_world.remove_from_selection(side_box));
  EXPECT_EQ(g_world.selection_count, 0);
  EXPECT_STREQ(g_world.status_text, "0 objects selected");

  g_world.add_to_selection(holder_a);
  g_world.clear_selection();
  EXPECT_EQ(g_world.selection_count, 0);
  EXPECT_FALSE(holder_a->show_box);
  EXPECT_EQ(g_world.current_design_object, nullptr);
}

TEST_F(selection_test, without_design_mode_the_lists_write_no_status) {
  g_world.design_mode = 0;
  g_world.add_to_selection(near_box);
  EXPECT_STREQ(g_world.status_text, "");
}

TEST_F(selection_test, every_list_stops_at_1024) {
  std::vector<frame*> many;
  // One frame more than fits: the last add must be refused without turning on that frame's box.
  for (int i = 0; i < selection_capacity + 1; ++i) {
    frame* f = nullptr;
    ASSERT_TRUE(create_frame(g_scene.objects, &f, "many"));
    many.push_back(f);
    g_world.add_to_selection(f);
  }
  EXPECT_EQ(g_world.selection_count, selection_capacity);
  EXPECT_FALSE(g_world.is_selected(many.back()));
  EXPECT_FALSE(many.back()->show_box);
  // The hidden and ignored lists have the same limit. A refused frame must keep its flags, since
  // no list would record that it needs restoring.
  for (frame* f : many) {
    g_world.hide_object(f);
    g_world.ignore_object(f);
  }
  EXPECT_EQ(g_world.hidden_count, selection_capacity);
  EXPECT_EQ(g_world.ignored_count, selection_capacity);
  // The one left out stays as it was.
  EXPECT_TRUE(many.back()->active);
  EXPECT_TRUE(many.back()->pickable);
  g_world.show_hidden_objects();
  g_world.reset_ignored_objects();
  EXPECT_TRUE(many.front()->active);
  EXPECT_TRUE(many.front()->pickable);
  EXPECT_EQ(g_world.hidden_count, 0);
  EXPECT_EQ(g_world.ignored_count, 0);
}

TEST_F(selection_test, the_design_click_table) {
  // The open design page answers "selection changed" by naming the current
  // object in the status text.
  struct click_case {
    const char* what;
    std::vector<frame*> before;  // selected before
    frame* target;               // null: empty ground
    bool ctrl;
    std::vector<frame*> after;
    bool page_names_it;
  };
  // A plain click selects the target alone, unless it is already selected, when nothing changes.
  // Ctrl toggles the target and appends a new one at the end: {side_box} becomes {side_box,
  // near_box}. On empty ground a plain click clears the list and ctrl keeps it. A plain click on
  // the unselectable container acts like one on empty ground.
  const click_case cases[] = {
      {"plain on unselected", {side_box}, near_box, false, {near_box}, true},
      {"plain on selected", {near_box, side_box}, near_box, false, {near_box, side_box}, false},
      {"ctrl on unselected", {side_box}, near_box, true, {side_box, near_box}, true},
      {"ctrl on selected", {near_box, side_box}, side_box, true, {near_box}, false},
      {"plain on empty ground", {near_box}, nullptr, false, {}, false},
      {"ctrl on empty ground", {near_box}, nullptr, true, {near_box}, false},
      {"plain on the anchors root", {}, anchor_box, false, {anchor_box}, true},
      {"plain on a shared model: its holder", {}, holder_a, false, {holder_a}, true},
      {"plain on a container", {near_box}, container, false, {}, false},
  };
  g_gui.open_page(object_design_page);
  ASSERT_TRUE(g_gui.page_open(object_design_page));
  // Set after opening the page, so the cases run in this mode whatever the opening did to it.
  g_world.design_mode = design_pick_bit;
  for (const click_case& c : cases) {
    g_world.clear_selection();
    for (frame* f : c.before) g_world.add_to_selection(f);
    set_key_state(VK_CONTROL, c.ctrl);
    // add_to_selection writes the status too, so it is blanked to leave what the click itself
    // causes.
    g_world.set_status_text("");
    // Aims 2 units above the target's origin. The null target uses a point far below and behind
    // the objects, so the click passes them by.
    click_at(c.target ? c.target->world_position() + vec3{0, 2, 0} : vec3{0, -150, 500});
    EXPECT_EQ(selected(), c.after) << c.what;
    EXPECT_EQ(std::strstr(g_world.status_text, " - box") != nullptr, c.page_names_it)
        << c.what << ": " << g_world.status_text;
  }
  // A closed page is not told.
  g_gui.close_page(object_design_page);
  g_world.design_mode = design_pick_bit;
  set_key_state(VK_CONTROL, false);
  click_at(side_box->world_position() + vec3{0, 2, 0});
  // The count stands, since no open page replaces it with the object's name.
  EXPECT_STREQ(g_world.status_text, "1 objects selected");
}

TEST_F(selection_test, ignored_and_hidden_objects_are_not_hit) {
  for (bool hide : {false, true}) {
    g_world.clear_selection();
    // A plain click that hits nothing clears the list, so a count of 0 shows that near_box was
    // passed over; hitting it would leave 1.
    g_world.add_to_selection(side_box);
    if (hide)
      g_world.hide_object(near_box);
    else
      g_world.ignore_object(near_box);
    click_at(near_box->world_position() + vec3{0, 2, 0});
    EXPECT_EQ(g_world.selection_count, 0) << hide;
    g_world.show_hidden_objects();
    g_world.reset_ignored_objects();
  }
}

TEST_F(selection_test, a_shift_click_is_the_rectangle_and_selects_nothing) {
  set_key_state(VK_SHIFT, true);
  click_at(near_box->world_position() + vec3{0, 2, 0});
  EXPECT_EQ(g_world.selection_count, 0);
}

TEST_F(selection_test, the_rectangle_adds_what_lies_strictly_inside) {
  struct rectangle_case {
    const char* what;
    vec3 from, to;  // world points at the corners
    std::vector<frame*> added;
  };
  // Camera at (0, 10, -100) looking along +z: the boxes stand in a row.
  const rectangle_case cases[] = {
      {"around the near box", {-5, 15, 0}, {5, -5, 0}, {near_box}},
      {"the whole row and the holders behind it", {-60, 30, 0}, {60, -10, 0},
       {near_box, side_box, anchor_box, holder_a, holder_b}},
      {"around the holders: the holders, not their shared model", {-30, 10, 60}, {30, -5, 60}, {holder_a, holder_b}},
      {"a corner that misses", {10, 15, 0}, {14, 12, 0}, {}},
  };
  for (const rectangle_case& c : cases) {
    g_world.clear_selection();
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    pixel_of(c.from, &x1, &y1);
    pixel_of(c.to, &x2, &y2);
    // The press point is the second corner and the movement leads back to the first, so these
    // rectangles are dragged in reverse. The case after the loop drags from the first corner to
    // the second, which covers both directions.
    g_scene.pointer.press_x = static_cast<int32_t>(x2);
    g_scene.pointer.press_y = static_cast<int32_t>(y2);
    g_scene.pointer.move_x = x1 - x2;
    g_scene.pointer.move_y = y1 - y2;
    g_world.select_objects_in_window();
    std::vector<frame*> got = selected();
    std::vector<frame*> expected = c.added;
    // The order in which the frames are found does not matter here, so both lists are sorted by
    // pointer.
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected) << c.what;
  }
  // It adds and never removes.
  g_world.clear_selection();
  g_world.add_to_selection(side_box);
  float x = 0, y = 0;
  pixel_of({-5, 15, 0}, &x, &y);
  g_scene.pointer.press_x = static_cast<int32_t>(x);
  g_scene.pointer.press_y = static_cast<int32_t>(y);
  pixel_of({5, -5, 0}, &x, &y);
  g_scene.pointer.move_x = x - static_cast<float>(g_scene.pointer.press_x);
  g_scene.pointer.move_y = y - static_cast<float>(g_scene.pointer.press_y);
  g_world.select_objects_in_window();
  // Order counts here: the old entry stays first and the new one is appended.
  EXPECT_EQ(selected(), (std::vector<frame*>{side_box, near_box}));
  EXPECT_STREQ(g_world.status_text, "2 objects selected");
}

TEST_F(selection_test, a_frame_behind_the_camera_is_not_mirrored_into_the_rectangle) {
  // A whole-view rectangle: everything in front is caught, the frame behind
  // the camera (whose projected position would land inside) is not.
  frame* behind = nullptr;
  ASSERT_TRUE(create_frame(g_scene.objects, &behind, "behind"));
  // The camera stands at z = -100, so this is 100 units behind it on its axis. Dividing by the
  // negative w would put the frame at the centre of the view.
  behind->set_position(0, 10, -200);
  behind->update_world();
  // From -1 to 1 is the whole view after projection. The window and view_projection are set by
  // hand because select_if_in_window is called directly here.
  g_world.selection_window = {-1, -1, 1, 1};
  g_designer.view_projection = mat4_multiply(view, projection);
  g_world.select_if_in_window(behind);
  EXPECT_FALSE(g_world.is_selected(behind));
  // World z exactly 0, in view: caught.
  g_world.select_if_in_window(near_box);
  // Confirms the premise of the case: a depth check on world z that took 0 for behind would show
  // up just with the box at exactly 0.
  EXPECT_EQ(near_box->world_z(), 0.0f);
  EXPECT_TRUE(g_world.is_selected(near_box));
}

TEST_F(selection_test, deleted_objects_leave_every_list) {
  g_world.add_to_selection(near_box);
  g_world.add_to_selection(holder_a);
  // near_box is also hidden and holder_a also ignored, so the deletion must take them out of those
  // lists too, or dangling pointers would remain. side_box is hidden but not selected, and
  // survives.
  g_world.hide_object(near_box);
  g_world.ignore_object(holder_a);
  g_world.hide_object(side_box);
  g_world.delete_selection();
  EXPECT_EQ(g_world.selection_count, 0);
  EXPECT_EQ(g_world.current_design_object, nullptr);
  ASSERT_EQ(g_world.hidden_count, 1);
  // near_box was hidden first, so side_box has moved up into slot 0.
  EXPECT_EQ(g_world.hidden_objects[0], side_box);
  EXPECT_EQ(g_world.ignored_count, 0);
  // The shared model stays with its other holder.
  EXPECT_EQ(holder_b->child_count, 1);
  g_world.show_hidden_objects();
  EXPECT_TRUE(side_box->active);
}

TEST_F(selection_test, delete_and_clear_keep_out_of_what_they_must_not_touch) {
  // Off, nothing is deleted.
  g_world.design_mode = 0;
  // Selecting works with the mode off; it is the deletion that is refused, so the count stays 1.
  g_world.add_to_selection(near_box);
  g_world.delete_selection();
  EXPECT_EQ(g_world.selection_count, 1);
  // The lists are emptied without touching the objects.
  g_world.hide_object(side_box);
  g_world.ignore_object(anchor_box);
  // Unlike clear_selection and show_hidden_objects, this drops the entries and leaves the flags
  // alone: near_box keeps its box, side_box stays inactive and anchor_box unpickable.
  g_world.clear_design_lists();
  EXPECT_EQ(g_world.selection_count + g_world.hidden_count + g_world.ignored_count, 0);
  EXPECT_TRUE(near_box->show_box);
  EXPECT_FALSE(side_box->active);
  EXPECT_FALSE(anchor_box->pickable);
}

TEST_F(selection_test, clear_all_objects_empties_the_roots_and_the_lists) {
  g_world.add_to_selection(near_box);
  g_world.hide_object(side_box);
  // The boxes and holders go with their roots' contents, so the fixture's pointers to them must
  // not be used afterwards. prototype was made without a parent and is left for TearDown.
  g_scene.clear_all_objects();
  // The roots themselves must survive, each without children.
  for (frame* root : {g_scene.objects, g_scene.anchors, g_scene.transps, g_scene.roads, g_scene.runways,
                      g_scene.effects}) {
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->child_count, 0) << root->name;
  }
  EXPECT_EQ(g_world.selection_count + g_world.hidden_count, 0);
  EXPECT_EQ(g_scene.object_count, 0);
  EXPECT_EQ(g_scene.mesh_count, 0);
}

}  // namespace
