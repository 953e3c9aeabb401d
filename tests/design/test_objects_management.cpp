// The Objects Management page's operations on the design lists and the
// scenery's object entries: Next and Prev, Set Back and Set Front, Hide,
// Ignore and their restoring, and the page's own state.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/globals.h"
#include "design/design_pages.h"
#include "gui/gui.h"
#include "scene_graph/mesh.h"
#include "support_design.h"

namespace {

// Puts three boxes directly under the objects root at 0, 20 and 40 on the first axis, with picking
// switched on. The tests put frames into g_world's selection, call one operation and then read
// back the selection, the child lists or the frames' flags.
class management_test : public design_test {
 protected:
  void SetUp() override {
    design_test::SetUp();
    for (int i = 0; i < 3; ++i) boxes.push_back(add_box(g_scene.objects, {20.0f * static_cast<float>(i), 0, 0}));
    g_world.design_mode = design_pick_bit;
  }
  // g_world and g_gui are globals that outlive a test, so whatever a test hid, ignored or selected
  // is undone before the base class takes its own setup down.
  void TearDown() override {
    g_gui.close_page(objects_management_page);
    g_world.show_hidden_objects();
    g_world.reset_ignored_objects();
    g_world.clear_selection();
    g_world.design_mode = 0;
    design_test::TearDown();
  }
  // Entries showing the frames in order (null: an entry not loaded).
  void set_entries(const std::vector<frame*>& frames) {
    // Room has to be reserved before the loop writes by index. A failed assertion here leaves only
    // this helper, not the calling test.
    ASSERT_TRUE(g_scene.reserve_object_entries(static_cast<int32_t>(frames.size())));
    // One mesh is declared because every entry below gets mesh index 0.
    g_scene.mesh_count = 1;
    g_scene.object_count = static_cast<int32_t>(frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
      g_scene.object_mesh_index[i] = 0;
      g_scene.object_frames[i] = frames[i];
    }
  }
  void select_only(frame* f) {
    g_world.clear_selection();
    g_world.add_to_selection(f);
  }
  frame* selected_first() const { return g_world.selection_count > 0 ? g_world.selection[0] : nullptr; }
  // Returns a copy of the pointers, so a list taken earlier does not follow later changes of
  // order.
  std::vector<frame*> children(const frame* root) const {
    return {root->children, root->children + root->child_count};
  }

  std::vector<frame*> boxes;
};

TEST_F(management_test, next_and_prev_step_over_entries_without_a_live_object) {
  // This box hangs under the anchors root, so only a walk by entries can reach it from boxes[0]; a
  // walk over one root's children could not.
  mesh* outside = add_box(g_scene.anchors, {0, 0, 60});
  set_entries({boxes[0], nullptr, boxes[2], outside});
  // Entry 1 has a mesh index but no frame, and entry 2 has a frame but index -1. Either one alone
  // must make an entry be skipped.
  g_scene.object_mesh_index[2] = -1;  // deleted: stepped over as well
  struct step {
    frame* from;
    bool next;
    frame* expected;
  };
  // Next from entry 0 passes 1 and 2 and lands on 3, and Prev makes the same jump back. At either
  // end the selection stays where it is.
  const step steps[] = {
      {boxes[0], true, outside},  {outside, false, boxes[0]}, {boxes[0], false, boxes[0]},
      {outside, true, outside},
  };
  for (const step& s : steps) {
    select_only(s.from);
    if (s.next)
      g_world.select_next_object();
    else
      g_world.select_previous_object();
    EXPECT_EQ(selected_first(), s.expected);
    EXPECT_EQ(g_world.selection_count, 1);
  }
}

TEST_F(management_test, next_and_prev_walk_the_top_frames_children_for_objects_of_no_entry) {
  // This test sets up no entries, so the steps follow the child order under the objects root.
  select_only(boxes[0]);
  g_world.select_next_object();
  EXPECT_EQ(selected_first(), boxes[1]);
  g_world.select_next_object();
  EXPECT_EQ(selected_first(), boxes[2]);
  g_world.select_next_object();  // the last stays
  EXPECT_EQ(selected_first(), boxes[2]);
  g_world.select_previous_object();
  EXPECT_EQ(selected_first(), boxes[1]);
  g_world.select_previous_object();
  g_world.select_previous_object();  // the first stays
  EXPECT_EQ(selected_first(), boxes[0]);
}

TEST_F(management_test, set_back_and_set_front_change_the_drawing_order) {
  select_only(boxes[2]);
  // Back makes the box the first child, giving 2, 0, 1, and Front makes it the last again.
  g_world.send_selection_back();
  EXPECT_EQ(children(g_scene.objects), (std::vector<frame*>{boxes[2], boxes[0], boxes[1]}));
  select_only(boxes[2]);
  g_world.bring_selection_front();
  EXPECT_EQ(children(g_scene.objects), (std::vector<frame*>{boxes[0], boxes[1], boxes[2]}));

  // A grandchild of the root moves directly under it, last.
  mesh* inner = add_box(boxes[0], {0, 5, 0});
  select_only(inner);
  g_world.bring_selection_front();
  EXPECT_EQ(inner->parent, g_scene.objects);
  EXPECT_EQ(children(g_scene.objects).back(), inner);
  // Taken after the move, to show that the old parent no longer lists the box; otherwise it would
  // hang in two child lists at once.
  const std::vector<frame*> left = children(boxes[0]);
  EXPECT_EQ(std::find(left.begin(), left.end(), inner), left.end());

  // A root is its own top frame: it stays where it is.
  g_world.clear_selection();
  // The root is written into the selection by hand, slot and count together, and taken out the
  // same way at the end. Its parent must stay null, as a root placed under itself would close a
  // loop in the tree.
  g_world.selection[0] = g_scene.objects;
  g_world.selection_count = 1;
  g_world.bring_selection_front();
  g_world.send_selection_back();
  EXPECT_EQ(g_scene.objects->parent, nullptr);
  g_world.selection[0] = nullptr;
  g_world.selection_count = 0;
}

TEST_F(management_test, hide_and_ignore_clear_the_selection_and_are_restored) {
  for (frame* b : boxes) g_world.add_to_selection(b);
  g_world.hide_selection();
  EXPECT_EQ(g_world.selection_count, 0);
  EXPECT_STREQ(g_world.status_text, "0 objects selected");
  for (frame* b : boxes) EXPECT_FALSE(b->active);
  g_world.show_hidden_objects();
  for (frame* b : boxes) EXPECT_TRUE(b->active);

  select_only(boxes[1]);
  g_world.ignore_selection();
  // Ignore clears only the pickable flag and leaves the object active, whereas Hide clears the
  // active flag.
  EXPECT_FALSE(boxes[1]->pickable);
  EXPECT_TRUE(boxes[1]->active);
  g_world.reset_ignored_objects();
  EXPECT_TRUE(boxes[1]->pickable);
}

TEST_F(management_test, a_full_list_leaves_the_object_as_it_is_and_says_so) {
  // Only the counts make the lists full. The slots are filled with a live box so that code walking
  // them meets valid frames.
  g_world.hidden_count = selection_capacity;
  g_world.ignored_count = selection_capacity;
  for (auto* list : {&g_world.hidden_objects, &g_world.ignored_objects}) list->fill(boxes[2]);
  select_only(boxes[0]);
  g_world.hide_selection();
  EXPECT_TRUE(boxes[0]->active);
  EXPECT_STREQ(g_world.status_text, "The list of hidden objects is full");
  select_only(boxes[0]);
  g_world.ignore_selection();
  EXPECT_TRUE(boxes[0]->pickable);
  EXPECT_STREQ(g_world.status_text, "The list of ignored objects is full");
  // The made-up entries are removed here, before TearDown restores hidden and ignored objects from
  // these same lists.
  g_world.hidden_objects.fill(nullptr);
  g_world.ignored_objects.fill(nullptr);
  g_world.hidden_count = g_world.ignored_count = 0;
}

TEST_F(management_test, the_page_opens_in_pick_mode_and_its_close_box_ends_design_mode) {
  // SetUp has already switched picking on, so it is cleared first to show that opening the page
  // sets it.
  g_world.design_mode = 0;
  g_gui.open_page(objects_management_page);
  gui_window* page = g_gui.find_page(objects_management_page);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(g_world.design_mode, design_pick_bit);
  EXPECT_STREQ(g_world.status_text, "Design mode enabled");

  select_only(boxes[1]);
  page->handler(page, event_selection_changed);
  // A result of 0 from rfind with start 0 means that the text begins with these words; what
  // follows the dash is left open.
  EXPECT_EQ(std::string(g_world.status_text).rfind("1 objects selected - ", 0), 0u);

  // One box is hidden and another ignored while the page is open, so closing it has to restore
  // both kinds and empty both lists.
  g_world.hide_selection();
  select_only(boxes[2]);
  g_world.ignore_selection();
  g_gui.close_page(objects_management_page);
  EXPECT_EQ(g_world.design_mode, 0);
  EXPECT_TRUE(boxes[1]->active);
  EXPECT_TRUE(boxes[2]->pickable);
  EXPECT_EQ(g_world.hidden_count, 0);
  EXPECT_EQ(g_world.ignored_count, 0);
}

}  // namespace
