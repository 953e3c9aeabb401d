// Culling by distance and view cone, the render walk, the bounding volumes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/globals.h"
#include "platform/gfx/gfx_device.h"
#include "platform/math/math.h"
#include "scene_graph/camera.h"
#include "support_scene_graph.h"

namespace {

// A camera at the origin looking along +z, field of view 1 rad, square view.
class culling_test : public ::testing::Test {
 protected:
  camera* eye = nullptr;
  frame* root = nullptr;
  void SetUp() override {
    reset_scene_graph_world();
    eye = new camera;
    // The inverse is taken from the world matrix, so that matrix has to be updated first. The view
    // setup comes last, when both are ready.
    eye->update_world();
    mat4_inverse(eye->inverse_world, eye->world);
    eye->set_view_transforms(true);
    create_frame(nullptr, &root, "root");
  }
  void TearDown() override {
    delete_frame(root);
    delete eye;
  }
  // The radius is set directly, without computing a box, so a test decides exactly how far the
  // object reaches. The root owns the frame and deletes it in TearDown.
  frame* at(vec3 p, float radius) {
    frame* f = nullptr;
    create_frame(root, &f, "object");
    f->radius = radius;
    f->set_position(p.x, p.y, p.z);
    return f;
  }
};

struct visibility_case {
  const char* what;
  vec3 position;
  float radius;
  float min_view, max_view;
  bool visible;
};

// Most rows come in pairs around a limit. The radius counts toward the viewer: at 505 with radius
// 10 the object starts at 495 and is inside its 500, while at 600 it starts at 590 and is outside.
// A minimum of -1 never applies, as no distance is negative. Sideways, 500 over 1000 is an angle
// of 0.46 rad, just under half the 1 rad field of view.
const visibility_case visibility_cases[] = {
    {"ahead", {0, 0, 1000}, 1, -1, 1e6f, true},
    {"200 m behind, inside the near margin", {0, 0, -200}, 1, -1, 1e6f, true},
    {"300 m behind, small", {0, 0, -300}, 10, -1, 1e6f, false},
    {"300 m behind, large", {0, 0, -300}, 200, -1, 1e6f, true},
    {"far off to the side", {3000, 0, 1000}, 10, -1, 1e6f, false},
    {"just inside the edge of the cone", {500, 0, 1000}, 10, -1, 1e6f, true},
    {"above the view", {0, 3000, 1000}, 10, -1, 1e6f, false},
    {"beyond the object range", {0, 0, 8000}, 10, -1, 1e6f, false},
    {"object range reached by the radius", {0, 0, 7005}, 10, -1, 1e6f, true},
    {"beyond its own view distance", {0, 0, 600}, 10, -1, 500, false},
    {"within its own view distance by the radius", {0, 0, 505}, 10, -1, 500, true},
    {"nearer than its minimum distance", {0, 0, 0.5f}, 1, 0.65f, 1e6f, false},
    {"farther than its minimum distance", {0, 0, 1}, 1, 0.65f, 1e6f, true},
};

TEST_F(culling_test, distance_and_view_cone) {
  for (const visibility_case& c : visibility_cases) {
    frame* f = at(c.position, c.radius);
    f->min_view_distance = c.min_view;
    f->max_view_distance = c.max_view;
    // The call returns the frame itself, both when it is visible and when it is culled.
    EXPECT_EQ(f->update_visibility(), f);
    EXPECT_EQ(f->visible, c.visible) << c.what;
    EXPECT_NEAR(f->camera_distance, vec3_length(c.position), 1e-2f) << c.what;
  }
}

// The walk takes the camera and the switches once and must decide every
// frame as the single-frame test does.
TEST_F(culling_test, the_subtree_walk_decides_as_the_single_frame_test) {
  std::vector<frame*> frames;
  for (const visibility_case& c : visibility_cases) {
    frame* f = at(c.position, c.radius);
    f->min_view_distance = c.min_view;
    f->max_view_distance = c.max_view;
    // Each frame starts with the opposite of the expected answer, so a frame that the walk forgets
    // fails the test.
    f->visible = !c.visible;
    frames.push_back(f);
  }
  // A shared model is tested in its holder's place, as the render walk draws
  // it: ahead of the camera where it was made, behind it where it is held.
  frame* model = nullptr;
  // The model has no parent and so no owner, which is why the test deletes it itself at the end.
  create_frame(nullptr, &model, "model");
  model->radius = 1;
  model->set_position(0, 0, 500);
  frame* holder = at({0, 0, -1000}, 1);
  holder->add_child(model, true);

  root->update_subtree_visibility();
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i]->visible, visibility_cases[i].visible) << visibility_cases[i].what;
    EXPECT_NEAR(frames[i]->camera_distance, vec3_length(visibility_cases[i].position), 1e-2f)
        << visibility_cases[i].what;
  }
  // The walk places the shared model relative to its holder before testing it: -1000 + 500 = -500,
  // behind the camera, although at its own position of 500 it would be in view.
  EXPECT_NEAR(model->world_z(), -500.0f, 1e-2f);
  EXPECT_FALSE(model->visible);

  // The switches are read afresh by each walk: behind the camera only while set.
  frame* behind = at({0, 0, -5000}, 1);
  g_app.always_in_view = 1;
  root->update_subtree_visibility();
  EXPECT_TRUE(behind->visible);
  g_app.always_in_view = 0;
  root->update_subtree_visibility();
  EXPECT_FALSE(behind->visible);

  // The model leaves the holder's list before it is deleted, so that the holder does not keep a
  // pointer to a dead frame.
  holder->remove_child(model);
  delete_frame(model);
}

TEST_F(culling_test, the_switches_that_put_everything_in_view) {
  frame* behind = at({0, 0, -5000}, 1);
  behind->update_visibility();
  EXPECT_FALSE(behind->visible);
  g_app.always_in_view = 1;
  behind->update_visibility();
  EXPECT_TRUE(behind->visible);
  g_app.always_in_view = 0;
  behind->never_cull = true;
  behind->update_visibility();
  EXPECT_TRUE(behind->visible);
  // The switches skip the cone, not the distances.
  frame* far = at({0, 0, 9000}, 1);
  far->never_cull = true;
  far->update_visibility();
  EXPECT_FALSE(far->visible);
}

TEST_F(culling_test, render_culls_subtrees_and_no_culling_draws_them) {
  frame* pilot = at({0, 0, 0.5f}, 0.5f);
  pilot->min_view_distance = 0.65f;
  frame* seat = nullptr;
  create_frame(pilot, &seat, "seat");
  // The seat is preset to false although nothing would cull it on its own. Had the walk gone below
  // the culled pilot, the flag would have turned true, as it does once no_culling is set.
  seat->visible = false;

  root->render();
  EXPECT_FALSE(pilot->visible);
  EXPECT_FALSE(seat->visible);  // not visited

  g_app.no_culling = 1;
  root->render();
  EXPECT_TRUE(pilot->visible);
  EXPECT_TRUE(seat->visible);
}

TEST_F(culling_test, render_marks_inactive_frames_invisible_and_shared_frames_visible) {
  frame* off = at({0, 0, 10}, 1);
  off->active = false;
  // The order in the list matters: the root first draws this frame in its own place and culls it,
  // then reaches it again through the holder. There it is marked visible without a distance test,
  // since even at z = -8990 it is far beyond the object range.
  frame* far = at({0, 0, -9000}, 1);
  frame* holder = at({0, 0, 10}, 1);
  holder->add_child(far, true);
  root->render();
  EXPECT_FALSE(off->visible);
  // Seen through its holder, in the holder's place.
  EXPECT_TRUE(far->visible);
  EXPECT_NEAR(far->world_z(), 10.0f - 9000.0f, 1e-2f);
}

TEST_F(culling_test, render_sets_the_fog_for_the_frames_height) {
  gfx_device* device = nullptr;
  ASSERT_EQ(gfx_create_null_device(64, 64, &device), S_OK);
  g_app.device = device;
  frame* f = at({0, 0, 50}, 1);
  f->render();
  uint32_t density = 0;
  device->get_render_state(RS_FOGDENSITY, &density);
  // The render state is an integer slot holding the bits of a float, so it has to be converted
  // back before comparing. The frame stands at height 0, and so does the visibility it is compared
  // with.
  EXPECT_FLOAT_EQ(gfx_bits_float(density), 2.3f / g_world.visibility_at_altitude(0));
  // The global pointer is cleared before the device is released, so nothing can reach the device
  // afterwards through g_app.
  g_app.device = nullptr;
  device->release();
}

TEST_F(culling_test, a_shown_box_is_drawn_in_the_frames_axes_with_its_drop_line_to_sea_level) {
  gfx_device* device = nullptr;
  ASSERT_EQ(gfx_create_null_device(64, 64, &device), S_OK);
  g_app.device = device;
  device->set_recording(true);
  g_world.origin_offset = {0, 7, 0};
  frame* f = at({5, 20, 50}, 1);
  f->box_min = {-1, -2, -3};
  f->box_max = {1, 2, 3};

  f->render();
  EXPECT_EQ(device->recorded_draw_count(), 0u);
  f->show_box = true;
  f->render();
  // The box and its drop line are two separate draws, with the box first.
  ASSERT_EQ(device->recorded_draws().size(), 2u);
  const gfx_recorded_draw& box = device->recorded_draws()[0];
  EXPECT_EQ(box.primitive_type, PT_LINESTRIP);
  expect_matrix_near(box.world, f->world);
  EXPECT_EQ(box.render_states[RS_LIGHTING], 0u);
  for (const gfx_decoded_vertex& v : box.expanded()) {
    EXPECT_EQ(v.diffuse, 0xFFFFFF00u);
    // The vertices stay in the frame's own axes, at the box limits of 1 and 3, and the world
    // matrix recorded with the draw puts them in place.
    EXPECT_EQ(std::fabs(v.position.x), 1.0f);
    EXPECT_EQ(std::fabs(v.position.z), 3.0f);
  }
  const gfx_recorded_draw& drop = device->recorded_draws()[1];
  std::vector<gfx_decoded_vertex> line = drop.expanded();
  ASSERT_EQ(line.size(), 2u);
  // The line starts at the frame's height of 20. The origin offset of 7 means that absolute height
  // 0 lies at -7 in world terms, and that is where the line ends.
  EXPECT_FLOAT_EQ(line[0].position.y, 20.0f);
  EXPECT_FLOAT_EQ(line[1].position.y, -7.0f);  // absolute height 0
  uint32_t lighting = 0;
  device->get_render_state(RS_LIGHTING, &lighting);
  // Lighting is off for the box only; the draw must turn it on again for whatever is rendered
  // next.
  EXPECT_EQ(lighting, 1u);

  // The designer's boxes stay hidden in passes drawn without culling; in
  // wireframe every frame shows its box.
  device->clear_recording();
  g_app.no_culling = 1;
  f->render();
  EXPECT_EQ(device->recorded_draw_count(), 0u);
  g_app.no_culling = 0;
  // The frame's own flag is cleared, so the two draws that follow can come only from the wireframe
  // switch.
  f->show_box = false;
  g_app.wireframe = 1;
  f->render();
  EXPECT_EQ(device->recorded_draw_count(), 2u);

  g_app.device = nullptr;
  device->release();
}

TEST_F(culling_test, point_in_view_cone_compares_the_angle_with_the_field_of_view) {
  EXPECT_TRUE(point_in_view_cone(0, 0, 100));
  // The sideways offset over the depth is compared with the field of view of 1: 90 / 100 = 0.9
  // passes and 110 / 100 = 1.1 does not. For the last point, 4 / 1 would fail, but over the least
  // depth of 5 it is 0.8 and passes.
  EXPECT_TRUE(point_in_view_cone(90, 0, 100));
  EXPECT_FALSE(point_in_view_cone(110, 0, 100));
  EXPECT_FALSE(point_in_view_cone(0, 0, -100));
  // Near the eye the ratio is taken over at least 5 m.
  EXPECT_TRUE(point_in_view_cone(4, 0, 1));
}

TEST_F(culling_test, box_of_a_plain_frame_spans_its_children_and_is_kept_as_its_own) {
  frame* group = at({0, 0, 0}, 0);
  // The parts sit at -5 and 5 and each reaches 1 further, so the group spans -6 to 6 in x and only
  // -1 to 1 in y. Its radius is the distance to a part plus that part's radius, 5 + 1 = 6.
  for (float x : {-5.0f, 5.0f}) {
    frame* part = nullptr;
    create_frame(group, &part, "part");
    part->type = frame_type_mesh;  // geometry: keeps the loader's box
    part->local_box_min = {-1, -1, -1};
    part->local_box_max = {1, 1, 1};
    part->local_radius = 1;
    part->set_position(x, 0, 0);
  }
  group->compute_box();
  EXPECT_FLOAT_EQ(group->box_min.x, -6.0f);
  EXPECT_FLOAT_EQ(group->box_max.x, 6.0f);
  EXPECT_FLOAT_EQ(group->box_min.y, -1.0f);
  // A plain frame has no geometry of its own, so the result is stored as its local box as well.
  EXPECT_FLOAT_EQ(group->local_box_min.x, -6.0f);
  EXPECT_FLOAT_EQ(group->local_box_max.x, 6.0f);
  group->compute_radius();
  EXPECT_FLOAT_EQ(group->radius, 6.0f);
  EXPECT_FLOAT_EQ(group->local_radius, 6.0f);
}

TEST_F(culling_test, box_leaves_out_frames_outside_the_bounds_but_radius_does_not) {
  frame* group = at({0, 0, 0}, 0);
  frame* flag = nullptr;
  create_frame(group, &flag, "flag");
  flag->type = frame_type_mesh;
  flag->local_box_min = {-1, -1, -1};
  flag->local_box_max = {1, 1, 1};
  flag->local_radius = 1;
  flag->set_position(0, 20, 0);
  // The flag is the group's only child, so without it the box stays empty at 0. The radius still
  // takes it in, 20 + 1 = 21, which keeps the group from being culled while the flag is in view.
  flag->in_bounds = false;
  group->compute_box();
  group->compute_radius();
  EXPECT_FLOAT_EQ(group->box_max.y, 0.0f);
  EXPECT_FLOAT_EQ(group->radius, 21.0f);
}

TEST_F(culling_test, scaled_frame_scales_its_box_and_radius) {
  frame* f = at({0, 0, 0}, 0);
  f->type = frame_type_mesh;
  f->local_box_min = {-1, -2, -3};
  f->local_box_max = {1, 2, 3};
  f->local_radius = 4;
  // scale_by recomputes the box and the radius itself, so no compute call follows. Only x is
  // stretched: the box goes from -1 to -2 there and keeps its 3 in z, while the radius grows by
  // the full factor, 4 x 2 = 8, so that it still covers the stretched axis.
  f->scale_by(2, 1, 1);
  EXPECT_FLOAT_EQ(f->box_min.x, -2.0f);
  EXPECT_FLOAT_EQ(f->box_max.z, 3.0f);
  EXPECT_FLOAT_EQ(f->radius, 8.0f);
}

}  // namespace
