// Ray, ground-height and point queries against known geometry: a floor and
// a roof one above the other, placed, scaled and turned meshes, and the pick
// state of the world.
#include <gtest/gtest.h>

#include <cmath>

#include "app/globals.h"
#include "platform/math/math.h"
#include "scene_graph/mesh.h"
#include "support_models.h"

namespace {

struct mesh_query_test : model_test {
  frame* root = nullptr;
  void SetUp() override {
    model_test::SetUp();
    ASSERT_TRUE(create_frame(nullptr, &root, "root"));
    root->radius = 10000;
  }
  void TearDown() override {
    delete_frame(root);
    model_test::TearDown();
  }
  // A building of two level squares 10 m across: a floor at `floor` and a
  // roof at `roof`, both facing up.
  mesh* building(float floor, float roof, const char* path = "models\\building.x") {
    x_mesh b;
    b.materials = {plain_material(1, 1, 1, 1)};
    add_level_quad(b, -5, -5, 5, 5, floor, true, 0);
    add_level_quad(b, -5, -5, 5, 5, roof, true, 0);
    write_model(path, single_mesh_scene(b));
    mesh* m = nullptr;
    EXPECT_EQ(create_mesh(root, &m), S_OK);
    EXPECT_TRUE(m->load(path));
    return m;
  }
};

const vec3 down{0, -1, 0};

TEST_F(mesh_query_test, a_ray_reports_the_nearer_face_of_one_mesh_as_a_negative_distance) {
  mesh* m = building(0, 3);
  frame* out = nullptr;
  float distance = 0;
  EXPECT_TRUE(m->intersect_ray(down, {1, 10, 1}, &out, &distance));
  EXPECT_EQ(out, m);
  EXPECT_NEAR(distance, -7, 1e-5f);
  EXPECT_NEAR(g_world.hit_normal.y, 1, 1e-5f);
  // From below, the one-sided faces are not seen.
  out = nullptr;
  EXPECT_FALSE(m->intersect_ray({0, 1, 0}, {1, -10, 1}, &out, &distance));
  EXPECT_EQ(out, nullptr);
}

TEST_F(mesh_query_test, distances_are_in_world_units_on_scaled_and_placed_meshes) {
  mesh* m = building(0, 1);
  m->set_scale(2, 2, 2);
  m->set_position(100, 5, 0);
  frame* out = nullptr;
  float distance = 0;
  // The roof at 5 + 2 x 1 = 7; a ray from 20 m up.
  EXPECT_TRUE(m->intersect_ray(down, {103, 20, 4}, &out, &distance));
  EXPECT_NEAR(distance, -13, 1e-4f);
  // 11 m out on x lies beyond the scaled square (half width 10).
  out = nullptr;
  EXPECT_FALSE(m->intersect_ray(down, {111, 20, 0}, &out, &distance));
  EXPECT_EQ(out, nullptr);
}

TEST_F(mesh_query_test, nearest_mode_leaves_the_nearer_of_two_meshes) {
  mesh* low = building(0, 1, "models\\low.x");
  mesh* high = building(4, 6, "models\\high.x");
  (void)low;
  g_world.pick_nearest = 1;
  g_world.nearest_distance = 1000000;
  frame* out = nullptr;
  float distance = 0;
  root->intersect_ray(down, {0, 50, 0}, &out, &distance);
  EXPECT_EQ(out, high);
  EXPECT_NEAR(g_world.nearest_distance, 44, 1e-4f);
}

TEST_F(mesh_query_test, ground_height_takes_the_highest_upward_face) {
  const struct {
    float floor, roof;
    float start;
    float expected;
  } cases[] = {
      {0, 3, -1000, 3},     // roof over floor: the roof
      {-8, -2, -1000, -2},  // both below height 0: the higher one
      {0, 3, 10, 10},       // a height already above both stays
  };
  for (const auto& c : cases) {
    mesh* m = building(c.floor, c.roof);
    float height = c.start;
    frame* out = nullptr;
    m->height_below(2, -3, &height, &out);
    EXPECT_NEAR(height, c.expected, 1e-5f) << c.floor << " " << c.roof;
    EXPECT_EQ(out, c.start < c.expected ? m : nullptr);
    delete_mesh(m);
  }
}

TEST_F(mesh_query_test, ground_height_under_a_raised_and_tilted_mesh) {
  mesh* m = building(0, 0);
  m->set_position(0, 20, 0);
  m->set_rotation(0.3f, 0, 0.2f);
  // The plane through the mesh's origin across its up axis.
  const vec3 n = m->up_axis();
  const float x = -3, z = 1;
  float height = -1000;
  frame* out = nullptr;
  m->height_below(x, z, &height, &out);
  EXPECT_NEAR(height, 20 - (n.x * x + n.z * z) / n.y, 1e-4f);
  EXPECT_NE(std::fabs(height - 20), 0);
  EXPECT_EQ(out, m);
}

TEST_F(mesh_query_test, points_hit_faces_and_corners_within_the_margin) {
  mesh* m = building(0, 3);
  m->set_position(10, 0, 0);
  g_world.hit_margin = 0.5f;
  const struct {
    vec3 point;
    bool hit;
  } cases[] = {
      {{11, 0, 1}, true},          // on the floor
      {{11, 0.1f, 1}, true},       // just above it
      {{11, 1.5f, 1}, false},      // between floor and roof
      {{5.2f, 3.3f, 5.1f}, true},  // near a roof corner, off its plane
      {{20, 0, 0}, false},         // beyond the building
  };
  for (const auto& c : cases) {
    frame* out = nullptr;
    EXPECT_EQ(m->hit_point(c.point.x, c.point.y, c.point.z, &out), c.hit)
        << c.point.x << " " << c.point.y << " " << c.point.z;
    EXPECT_EQ(out, c.hit ? m : nullptr);
  }
}

}  // namespace
