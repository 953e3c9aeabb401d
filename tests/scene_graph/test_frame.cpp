// The frame node: ownership and sharing, the child list, world matrices and
// the transform operations.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "app/globals.h"
#include "platform/math/math.h"
#include "support_scene_graph.h"

namespace {

// Each test gets a reset world and a fresh root without a parent, and TearDown deletes that root
// together with the children it owns. Frames that a test puts on the stack are not owned, so they
// have to leave the root's list before they go out of scope, or the root would be left holding
// pointers to dead objects.
class frame_test : public ::testing::Test {
 protected:
  frame* root = nullptr;
  void SetUp() override {
    reset_scene_graph_world();
    // A fatal failure here makes gtest skip the test body but still run TearDown, which then hands
    // delete_frame the null that root starts with.
    ASSERT_TRUE(create_frame(nullptr, &root, "root"));
  }
  void TearDown() override { delete_frame(root); }
};

TEST_F(frame_test, new_frame_starts_with_the_documented_values) {
  frame f;
  EXPECT_EQ(f.type, frame_type_plain);
  EXPECT_EQ(f.child_capacity, 256);
  EXPECT_EQ(f.child_count, 0);
  // The slots come with the first child.
  EXPECT_EQ(f.children, nullptr);
  // The child is declared after its parent and so is destroyed first, which is why it is removed
  // by hand further down.
  frame kid;
  f.add_child(&kid);
  ASSERT_NE(f.children, nullptr);
  EXPECT_EQ(f.children[0], &kid);
  // The first child brings a whole block of slots, and the unused ones must be null, not left
  // uninitialised.
  for (int i = 1; i < f.child_capacity; ++i) EXPECT_EQ(f.children[i], nullptr);
  f.remove_child(&kid);
  // A tolerance of 0 asks for the exact identity, since no arithmetic has touched these matrices
  // yet.
  expect_matrix_near(f.local, mat4_identity(), 0);
  expect_matrix_near(f.world, mat4_identity(), 0);
  EXPECT_EQ(f.max_view_distance, 1000000.0f);
  EXPECT_EQ(f.min_view_distance, -1.0f);
  EXPECT_TRUE(f.pickable && f.in_bounds && f.active && f.inverse_stale && f.visible);
  EXPECT_TRUE(f.casts_shadow && f.receives_shadow);
  EXPECT_FALSE(f.owned || f.night_only || f.remove_pending || f.scaled || f.show_box || f.never_cull);
  EXPECT_EQ(f.wind_jitter_gain, 0.05f);
  // The test pins only the range of the jitter, not a value, so each component may be anything
  // from -0.5 to 0.5.
  for (float j : {f.wind_jitter.x, f.wind_jitter.y, f.wind_jitter.z}) {
    EXPECT_GE(j, -0.5f);
    EXPECT_LE(j, 0.5f);
  }
}

TEST_F(frame_test, create_frame_attaches_names_and_owns) {
  frame* child = nullptr;
  ASSERT_TRUE(create_frame(root, &child, "graphics\\buoy.x"));
  EXPECT_EQ(child->parent, root);
  EXPECT_TRUE(child->owned);
  EXPECT_STREQ(child->name, "graphics\\buoy.x");
  ASSERT_EQ(root->child_count, 1);
  EXPECT_EQ(root->children[0], child);
}

TEST_F(frame_test, create_frame_cuts_an_overlong_name) {
  // The 300 characters have to exceed frame_name_size for the cut to happen. The kept length is
  // one less than the size because the last byte holds the terminator.
  std::string long_name(300, 'n');
  frame* child = nullptr;
  ASSERT_TRUE(create_frame(root, &child, long_name.c_str()));
  EXPECT_EQ(std::strlen(child->name), static_cast<size_t>(frame_name_size - 1));
  EXPECT_EQ(child->damage, 0);  // the field after the name is untouched
}

// The counters and flags tell two events apart: a release call on the frame and its destruction.
// The owned child must see both, the borrowed one only the release, because it lives on this
// function's stack and deleting it would be an error.
TEST_F(frame_test, parent_deletes_owned_children_and_only_releases_others) {
  int owned_releases = 0, borrowed_releases = 0;
  bool owned_gone = false, borrowed_gone = false;
  add_watched(root, &owned_releases, &owned_gone);
  watched_frame borrowed(&borrowed_releases, &borrowed_gone);
  root->add_child(&borrowed);

  // Releasing the root empties it but leaves the object alive, so TearDown can still delete it.
  // The count falls to 0 while the capacity is back at one block of 256.
  root->release();
  EXPECT_TRUE(owned_gone);
  EXPECT_EQ(owned_releases, 1);
  EXPECT_FALSE(borrowed_gone);
  EXPECT_EQ(borrowed_releases, 1);
  EXPECT_EQ(root->child_count, 0);
  EXPECT_EQ(root->child_capacity, 256);
}

TEST_F(frame_test, a_child_the_parent_does_not_own_is_left_without_a_parent) {
  bool gone = false;
  watched_frame borrowed(nullptr, &gone);
  frame* scenery_root = nullptr;
  ASSERT_TRUE(create_frame(nullptr, &scenery_root, "objects"));
  scenery_root->add_child(&borrowed);
  delete_frame(scenery_root);
  EXPECT_FALSE(gone);
  EXPECT_EQ(borrowed.parent, nullptr) << "nothing points into the deleted root";
  // Detaching a frame that has no parent must do nothing. Had the parent pointer survived, this
  // call and the next add_child would reach into the deleted root.
  borrowed.detach();
  root->add_child(&borrowed);
  EXPECT_EQ(borrowed.parent, root);
  // The frame is on the stack and dies before TearDown runs, so the root has to forget it here.
  root->remove_child(&borrowed);
}

// A watch_ref is registered with the frame it points to, and the frame's destructor sets the
// registered references to null. The test covers the ways a reference can join or leave that
// registration: construction, copying, reassignment, going out of scope and being set to null.
TEST_F(frame_test, references_read_null_once_their_frame_is_destroyed) {
  frame* branch = nullptr;
  frame* leaf = nullptr;
  ASSERT_TRUE(create_frame(root, &branch, "branch"));
  ASSERT_TRUE(create_frame(branch, &leaf, "leaf"));
  watch_ref<frame> to_leaf = leaf;
  watch_ref<frame> copy = to_leaf;
  watch_ref<frame> moved_on = leaf;
  // Reassignment has to move the registration from the leaf to the branch, so that it is the
  // branch's destruction that clears this reference.
  moved_on = branch;
  std::array<watch_ref<frame>, 3> list{leaf, branch, root};
  {
    watch_ref<frame> short_lived = leaf;  // unlinks itself first
  }
  EXPECT_TRUE(leaf->watchers.watched());
  EXPECT_EQ(copy, leaf);
  delete_frame(branch);  // the parent deletes the leaf with it
  EXPECT_EQ(to_leaf, nullptr);
  EXPECT_EQ(copy, nullptr);
  EXPECT_EQ(moved_on, nullptr);
  EXPECT_EQ(list[0], nullptr);
  EXPECT_EQ(list[1], nullptr);
  EXPECT_EQ(list[2], root);
  EXPECT_FALSE(delete_frame(to_leaf)) << "no second delete through a reference";
  // The root is still alive, so its reference was not cleared by a destructor. Setting it to null
  // takes away the last watcher, and watched() turns false.
  list[2] = nullptr;
  EXPECT_FALSE(root->watchers.watched());
}

TEST_F(frame_test, shared_child_survives_every_holder) {
  int releases = 0;
  bool gone = false;
  frame* model_parent = nullptr;
  create_frame(root, &model_parent, "cache");
  watched_frame* model = add_watched(model_parent, &releases, &gone);

  frame* holders[3] = {};
  for (frame*& h : holders) {
    create_frame(root, &h, "holder");
    // Passing true adds the model as a shared child: its share count goes up by one and its parent
    // stays the cache frame. Three holders therefore give a count of 3.
    h->add_child(model, true);
  }
  EXPECT_EQ(model->share_count, 3);
  EXPECT_EQ(model->parent, model_parent);

  // Deleting a holder only takes back its share, 3 to 2 here, without a release call or a delete.
  // Even at a count of 0 the model lives on, since the count does not decide its lifetime.
  delete_frame(holders[0]);
  EXPECT_EQ(model->share_count, 2);
  EXPECT_FALSE(gone);
  EXPECT_EQ(releases, 0);
  delete_frame(holders[1]);
  delete_frame(holders[2]);
  EXPECT_EQ(model->share_count, 0);
  EXPECT_FALSE(gone);

  // Its real parent still owns it.
  delete_frame(model_parent);
  EXPECT_TRUE(gone);
  EXPECT_EQ(releases, 1);
}

TEST_F(frame_test, delete_frame_deletes_even_an_unowned_frame) {
  bool gone = false;
  frame* f = new watched_frame(nullptr, &gone);
  // A plain add_child does not make the parent the owner. delete_frame ignores that flag: it takes
  // the frame out of the root's list, deletes it and nulls the caller's pointer, which is why the
  // second call finds null and returns false.
  root->add_child(f);
  EXPECT_FALSE(f->owned);
  EXPECT_TRUE(delete_frame(f));
  EXPECT_TRUE(gone);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(root->child_count, 0);
  EXPECT_FALSE(delete_frame(f));
}

TEST_F(frame_test, owning_attach_moves_a_child_between_parents) {
  frame *a = nullptr, *b = nullptr, *x = nullptr, *y = nullptr, *z = nullptr;
  create_frame(root, &a, "a");
  create_frame(root, &b, "b");
  b->set_position(100, 0, 0);
  create_frame(a, &x, "x");
  create_frame(a, &y, "y");
  create_frame(a, &z, "z");
  y->set_position(1, 2, 3);

  // Adding y to b takes it out of a first, closes the gap between x and z and nulls the freed slot
  // at the end. The world matrix is refreshed as part of the move: 100 from b plus y's own 1 gives
  // 101.
  b->add_child(y);
  ASSERT_EQ(a->child_count, 2);
  EXPECT_EQ(a->children[0], x);
  EXPECT_EQ(a->children[1], z);
  EXPECT_EQ(a->children[2], nullptr);
  EXPECT_EQ(y->parent, b);
  EXPECT_FLOAT_EQ(y->world_x(), 101.0f);

  // Again under the parent it has: it goes to the end.
  a->add_child(x);
  // The child is taken out before it is appended, so the list goes from x, z to z, x and the count
  // stays at 2 instead of listing x twice.
  ASSERT_EQ(a->child_count, 2);
  EXPECT_EQ(a->children[0], z);
  EXPECT_EQ(a->children[1], x);
}

TEST_F(frame_test, the_257th_child_grows_the_list_by_a_block) {
  frame* kids[257] = {};
  // The first 256 children fill the initial block. The 257th makes the capacity 256 + 256 = 512,
  // and the pointers already listed must keep their order when the list grows.
  for (int i = 0; i < 257; ++i) create_frame(root, &kids[i], "kid");
  EXPECT_EQ(root->child_capacity, 512);
  EXPECT_EQ(root->child_count, 257);
  for (int i = 0; i < 257; ++i) EXPECT_EQ(root->children[i], kids[i]);
}

TEST_F(frame_test, removing_a_child_listed_twice_clears_both_slots) {
  int releases = 0;
  watched_frame w(&releases, nullptr);
  // Overriding update_world lets the test count the calls while the base version still does the
  // work.
  struct counting : frame {
    int updates = 0;
    void update_world() override {
      ++updates;
      frame::update_world();
    }
  } twice;
  frame* other = nullptr;
  create_frame(root, &other, "other");
  root->add_child(&twice, true);
  root->add_child(&twice, true);
  root->add_child(&w);
  // Adding may itself have updated the world matrix, so the counter restarts here and shows only
  // what the removal does: one update for each of the two slots cleared.
  twice.updates = 0;

  root->remove_child(&twice);
  EXPECT_EQ(twice.updates, 2);
  ASSERT_EQ(root->child_count, 2);
  EXPECT_EQ(root->children[0], other);
  EXPECT_EQ(root->children[1], &w);
  EXPECT_EQ(twice.share_count, 2);  // removal leaves the share count alone
  root->remove_child(&w);
}

TEST_F(frame_test, insert_first_and_last_reorder_without_a_world_update) {
  frame *a = nullptr, *b = nullptr, *c = nullptr;
  create_frame(root, &a, "a");
  create_frame(root, &b, "b");
  create_frame(root, &c, "c");
  // The child is lifted out of its old slot before it is put back, so the order runs a, b, c, then
  // c, a, b, then c, b, a, with the count staying at 3.
  root->insert_child_first(c);
  EXPECT_EQ(root->children[0], c);
  EXPECT_EQ(root->children[1], a);
  EXPECT_EQ(root->children[2], b);
  root->insert_child_last(a);
  EXPECT_EQ(root->children[0], c);
  EXPECT_EQ(root->children[1], b);
  EXPECT_EQ(root->children[2], a);
  EXPECT_EQ(root->child_count, 3);
}

TEST_F(frame_test, insert_into_a_full_list_grows_it) {
  for (int i = 0; i < 256; ++i) {
    frame* k = nullptr;
    create_frame(root, &k, "kid");
  }
  frame* extra = new frame;
  // This frame comes from plain new instead of create_frame, so the flag is set by hand. Without
  // it the root would only release the frame at teardown and the memory would leak.
  extra->owned = true;
  root->insert_child_first(extra);
  EXPECT_EQ(root->child_capacity, 512);
  EXPECT_EQ(root->child_count, 257);
  EXPECT_EQ(root->children[0], extra);
  EXPECT_EQ(extra->parent, root);
}

TEST_F(frame_test, find_by_name_looks_at_file_names_and_honours_the_exclusion) {
  frame *group = nullptr, *shadow = nullptr, *hull = nullptr, *folder = nullptr;
  create_frame(root, &group, "group");
  // The creation order matters, because the search returns the first match. The deck has "boat"
  // only in its folder and is passed over, the shadow is the first file name containing "boat",
  // and excluding "shadow" leads on to the hull. "yacht" occurs in folders only and finds nothing.
  create_frame(group, &folder, "vehicles\\boat\\deck.x");
  create_frame(group, &shadow, "vehicles\\yacht\\boat_shadow.x");
  create_frame(group, &hull, "vehicles\\yacht\\boat.x");
  EXPECT_EQ(root->find_by_name("boat", "shadow"), hull);
  EXPECT_EQ(root->find_by_name("boat"), shadow);
  EXPECT_EQ(root->find_by_name("deck"), folder);
  EXPECT_EQ(root->find_by_name("yacht"), nullptr);
}

TEST_F(frame_test, world_matrices_through_three_levels) {
  frame *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
  create_frame(root, &a, "a");
  create_frame(a, &b, "b");
  create_frame(b, &c, "c");
  create_frame(b, &d, "d");
  d->position_only = true;

  a->set_position(10, 0, 0);
  a->set_rotation(math_half_pi, 0, 0);  // forward now along +x
  b->set_position(0, 0, 5);
  c->set_position(0, 0, 2);
  d->set_rotation(0.3f, 0, 0);
  d->set_position(0, 0, 2);

  // Matrices multiply from the child outward, local on the left. Along a's forward axis c lies 2 +
  // 5 = 7 away; that axis points along world +x and a stands at x = 10, so c ends at x = 17, z =
  // 0.
  expect_matrix_near(c->world, c->local * b->local * a->local * root->local);
  EXPECT_NEAR(c->world_x(), 17.0f, 1e-4f);
  EXPECT_NEAR(c->world_z(), 0.0f, 1e-4f);
  // Position-only: moved as c is, but keeping its own orientation.
  EXPECT_NEAR(d->world_x(), 17.0f, 1e-4f);
  EXPECT_NEAR(d->world_z(), 0.0f, 1e-4f);
  EXPECT_NEAR(frame_heading(d), 0.3f, 1e-5f);
  EXPECT_NEAR(frame_heading(c), math_half_pi, 1e-5f);
  EXPECT_TRUE(d->inverse_stale);
}

TEST_F(frame_test, inactive_frame_keeps_its_world_until_shown_again) {
  frame *a = nullptr, *b = nullptr;
  create_frame(root, &a, "a");
  create_frame(a, &b, "b");
  b->set_position(1, 0, 0);
  b->active = false;
  // Moving the parent passes over the inactive child, whose world position stays at 1.
  // set_visible(true) has to catch up on the missed update, giving 50 + 1 = 51.
  a->set_position(50, 0, 0);
  EXPECT_FLOAT_EQ(b->world_x(), 1.0f);
  b->set_visible(true);
  EXPECT_FLOAT_EQ(b->world_x(), 51.0f);
}

struct angle_case {
  float yaw, pitch, roll;
};

TEST_F(frame_test, heading_pitch_and_roll_read_back_from_the_world_matrix) {
  // These angles come first one at a time and then combined. The yaw of -2.5 lies beyond a quarter
  // turn, so a heading read without regard to the quadrant would fail. The frames have no parent,
  // so their world matrix is their local one.
  const angle_case cases[] = {
      {0, 0, 0}, {1.0f, 0, 0}, {-2.5f, 0, 0}, {0, 0.4f, 0}, {0, -0.7f, 0}, {0, 0, 0.3f}, {0.8f, 0.2f, -0.4f},
  };
  for (const angle_case& c : cases) {
    frame f;
    f.set_rotation(c.yaw, c.pitch, c.roll);
    // D3D pitch turns the nose down for positive angles.
    EXPECT_NEAR(frame_heading(&f), c.yaw, 1e-5f) << c.yaw << " " << c.pitch << " " << c.roll;
    EXPECT_NEAR(frame_pitch(&f), -c.pitch, 1e-5f) << c.yaw << " " << c.pitch << " " << c.roll;
    EXPECT_NEAR(frame_roll(&f), c.roll, 1e-5f) << c.yaw << " " << c.pitch << " " << c.roll;
  }
}

TEST_F(frame_test, scale_by_one_does_nothing_and_rotation_keeps_a_scale) {
  struct counting : frame {
    int world_updates = 0, boxes = 0;
    void update_world() override {
      ++world_updates;
      frame::update_world();
    }
    frame* compute_box() override {
      ++boxes;
      return frame::compute_box();
    }
  } f;
  f.scale_by(1, 1, 1);
  EXPECT_EQ(f.world_updates, 0);
  EXPECT_EQ(f.boxes, 0);
  EXPECT_FALSE(f.scaled);

  f.scale_by(2, 1, 1);
  EXPECT_TRUE(f.scaled);
  EXPECT_EQ(f.world_updates, 1);
  EXPECT_EQ(f.boxes, 1);
  // Rebuilding the axes from the angles alone would bring them back to length 1. The scale of 2 on
  // x must survive the turn, and the heading must still read 0.5 from the stretched axes.
  f.set_rotation(0.5f, 0, 0);
  EXPECT_NEAR(f.axis_length_x(), 2.0f, 1e-5f);
  EXPECT_NEAR(f.axis_length_y(), 1.0f, 1e-5f);
  EXPECT_NEAR(frame_heading(&f), 0.5f, 1e-5f);
}

TEST_F(frame_test, moves_along_parent_axes_and_own_axes) {
  frame f;
  f.set_rotation(math_half_pi, 0, 0);  // forward along +x, right along -z
  f.move_by(0, 0, 3);
  EXPECT_NEAR(f.local_z(), 3.0f, 1e-5f);
  // The frame's own forward axis is the parent's +x here, so 2 along own z changes local x to 2
  // and leaves the 3 from move_by in z alone.
  f.move_own_axes(0, 0, 2);
  EXPECT_NEAR(f.local_x(), 2.0f, 1e-5f);
  EXPECT_NEAR(f.local_z(), 3.0f, 1e-5f);
  f.set_scale(3, 3, 3);
  EXPECT_NEAR(f.axis_length_z(), 3.0f, 1e-5f);
  EXPECT_TRUE(f.scaled);
  f.reset_transform();
  expect_matrix_near(f.local, mat4_identity(), 0);
  EXPECT_FALSE(f.scaled);
}

TEST_F(frame_test, look_at_turns_the_forward_axis_toward_the_target) {
  frame *a = nullptr, *eye = nullptr, *target = nullptr;
  create_frame(root, &a, "a");
  a->set_rotation(1.0f, 0, 0);
  a->set_position(5, 0, 5);
  create_frame(a, &eye, "eye");
  create_frame(root, &target, "target");
  target->set_position(5, 0, 25);
  // The eye stands at world (5, 0, 5) and the target at (5, 0, 25), so the world direction is +z.
  // The parent is turned by 1 rad, and that turn has to be undone in the eye's local matrix for
  // the world forward axis to come out right.
  eye->look_at(target);
  vec3 f = eye->world_forward();
  EXPECT_NEAR(f.x, 0.0f, 1e-5f);
  EXPECT_NEAR(f.z, 1.0f, 1e-5f);
  EXPECT_NEAR(eye->world_x(), 5.0f, 1e-5f);
}

TEST_F(frame_test, set_orientation_builds_orthonormal_axes_and_survives_a_vertical_direction) {
  frame f;
  // The up vector has length 2 and must be normalised. Right is up cross forward, (0, 1, 0) x (1,
  // 0, 0) = (0, 0, -1).
  f.set_orientation({1, 0, 0}, {0, 2, 0});
  vec3 fw = f.world_forward(), up = f.up_axis(), right = f.world_right();
  EXPECT_NEAR(fw.x, 1.0f, 1e-6f);
  EXPECT_NEAR(up.y, 1.0f, 1e-6f);
  EXPECT_NEAR(right.z, -1.0f, 1e-6f);
  // Direction and up are parallel here, so their cross product is zero and normalising it would
  // divide by zero. The call must still leave a forward axis of length 1 and no NaN in the matrix.
  f.set_orientation({0, 1, 0}, {0, 1, 0});
  EXPECT_NEAR(vec3_length(f.world_forward()), 1.0f, 1e-6f);
  EXPECT_FALSE(std::isnan(f.world.m[0][0]));
}

TEST_F(frame_test, world_to_local_uses_a_fresh_inverse) {
  frame f;
  f.set_position(10, 0, 0);
  vec3 p{11, 0, 0};
  f.world_to_local(&p);
  EXPECT_NEAR(p.x, 1.0f, 1e-5f);
  EXPECT_FALSE(f.inverse_stale);
  // Moving only marks the inverse as stale; the next conversion recomputes it. With the old
  // inverse the point at 21 would come out as 11 instead of 1.
  f.set_position(20, 0, 0);
  EXPECT_TRUE(f.inverse_stale);
  vec3 q{21, 0, 0};
  f.world_to_local(&q);
  EXPECT_NEAR(q.x, 1.0f, 1e-5f);
}

TEST_F(frame_test, velocity_is_the_displacement_over_the_step) {
  frame f;
  // Dividing by the 0.5 s step gives 2 along x and -4 along z, and so a speed of sqrt(4 + 16) =
  // sqrt(20).
  f.displacement = {1, 0, -2};
  g_world.frame_time = 0.5f;
  EXPECT_FLOAT_EQ(f.velocity_x(), 2.0f);
  EXPECT_FLOAT_EQ(f.velocity_z(), -4.0f);
  EXPECT_NEAR(f.speed(), std::sqrt(20.0f), 1e-5f);
}

}  // namespace
