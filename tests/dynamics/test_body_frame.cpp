/*
 * Creates bodies as scene frames and checks the link between each frame and the rigid_body tree
 * under its root. Updating the body steps the tree, and the frame then takes its place from it.
 * Loading a model names the root after the file and hangs contact points from it, which the last
 * test then drops on the ground. The tests share g_app, so the device set there is cleared again
 * at the end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/globals.h"
#include "dynamics/body_frame.h"
#include "platform/gfx/gfx.h"
#include "platform/xfile/x_writer.h"
#include "support_dynamics.h"

namespace {

using body_frame = dynamics_test;

TEST_F(body_frame, a_new_body_owns_a_root_of_kind_body) {
  frame parent;
  body* b = nullptr;
  ASSERT_EQ(create_body(&parent, &b), S_OK);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->type, frame_type_body);
  EXPECT_TRUE(b->owned);
  EXPECT_EQ(b->parent, &parent);
  ASSERT_NE(b->root, nullptr);
  EXPECT_EQ(b->root->kind, element_body);
  frame* f = b;
  EXPECT_EQ(delete_body(&f), S_OK);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(parent.child_count, 0);
  // The first delete left f null, and deleting through a null pointer still succeeds.
  EXPECT_EQ(delete_body(&f), S_OK);
}

TEST_F(body_frame, the_frame_follows_its_tree_unless_paused) {
  body* b = nullptr;
  ASSERT_EQ(create_body(&b), S_OK);
  b->set_position(5, 200, 0);
  b->root->velocity = {0, -10, 0};
  b->update();
  // Only the starting velocity shows in the first step, 200 - 0.1 = 199.9, because the weight
  // computed in it moves the body one step later.
  EXPECT_NEAR(b->local_y(), 200 - 10 * 0.01f, 1e-4);
  EXPECT_NEAR(b->world_y(), b->local_y(), 1e-6);
  EXPECT_FLOAT_EQ(b->local_x(), 5);
  g_app.paused = 1;
  const float y = b->local_y();
  b->update();
  EXPECT_FLOAT_EQ(b->local_y(), y);
  frame* f = b;
  delete_body(&f);
}

// A model of a box from (-1, 0, -2) to (1, 0.5, 2), written by the project's
// own writer.
x_scene crate_model() {
  x_mesh m;
  m.name = "crate";
  // Bits 0, 1 and 2 of i choose the x, y and z side, so corner 5 is (1, 0, 2).
  for (int i = 0; i < 8; ++i)
    m.positions.push_back({(i & 1) ? 1.0f : -1.0f, (i & 2) ? 0.5f : 0.0f, (i & 4) ? 2.0f : -2.0f});
  // Each side lists its corners so that the cross product of its first two edges points out of the
  // box; keep that order when changing one.
  const uint32_t sides[6][4] = {{0, 2, 3, 1}, {5, 7, 6, 4}, {4, 6, 2, 0}, {1, 3, 7, 5}, {4, 0, 1, 5}, {2, 6, 7, 3}};
  for (const auto& s : sides) x_mesh_add_face(m, {s[0], s[1], s[2], s[3]});
  x_material grey;
  grey.diffuse = {0.5f, 0.5f, 0.5f, 1};
  grey.specular = {0, 0, 0, 1};
  grey.emissive = {0, 0, 0, 1};
  m.materials.push_back(grey);
  m.face_materials.assign(6, 0);
  x_scene s;
  x_add_mesh(s, m, x_none);
  return s;
}

TEST_F(body_frame, loading_a_model_adds_the_eight_corners_of_its_box) {
  char pattern[] = "/tmp/korrin_body_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path dir = pattern;
  const std::filesystem::path old = std::filesystem::current_path();
  // The model is written and loaded by the same relative path, so the scratch directory has to be
  // the current one first.
  std::filesystem::current_path(dir);
  std::filesystem::create_directory("models");
  gfx_device* device = nullptr;
  ASSERT_EQ(gfx_create_null_device(64, 64, &device), S_OK);
  g_app.device = device;

  ASSERT_TRUE(x_write_scene_file("models\\crate.x", crate_model(), x_write_format::text));
  body* b = nullptr;
  ASSERT_EQ(create_body(&b), S_OK);
  b->load("models\\crate.x");
  EXPECT_STREQ(b->root->name, "models\\crate.x");
  std::vector<vec3> corners;
  for (const rigid_body* p = b->root->first_child; p; p = p->next_sibling) {
    EXPECT_STREQ(p->name, "box_point");
    EXPECT_EQ(p->kind, element_point);
    corners.push_back(p->position);
  }
  // Compared by index, so order counts: x changes fastest, then z, then y, unlike the vertices of
  // crate_model.
  const std::vector<vec3> want = {{-1, 0, -2}, {1, 0, -2}, {-1, 0, 2}, {1, 0, 2},
                                  {-1, 0.5f, -2}, {1, 0.5f, -2}, {-1, 0.5f, 2}, {1, 0.5f, 2}};
  ASSERT_EQ(corners.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(corners[i].x, want[i].x, 1e-4) << i;
    EXPECT_NEAR(corners[i].y, want[i].y, 1e-4) << i;
    EXPECT_NEAR(corners[i].z, want[i].z, 1e-4) << i;
  }
  // Dropped on flat ground, it comes to rest on its lower corners.
  b->set_position(0, 1, 0);
  for (int i = 0; i < 300; ++i) b->update();
  EXPECT_TRUE(b->root->point_contact);
  EXPECT_NEAR(b->root->velocity.y, 0, 0.05f);
  // The springs push only once a point is below the surface, so the resting origin, level with the
  // lower corners, lies slightly under zero.
  EXPECT_LT(b->world_y(), 0);

  frame* f = b;
  delete_body(&f);
  g_app.device = nullptr;
  device->release();
  std::filesystem::current_path(old);
  std::filesystem::remove_all(dir);
}

}  // namespace
