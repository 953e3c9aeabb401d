// Mesh arrays by recorded draws: the scatter at load (within the radius, on
// the ground, dry), the draw order farthest first and its throttle, the far
// elements as one instanced draw of impostor quads and the near ones as the
// model at the model detail distance, the share drawn, and the release.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "app/globals.h"
#include "scene/scene.h"
#include "scene_graph/mesh.h"
#include "support_array_frames.h"
#include "terrain/mesh_array.h"

namespace {

class mesh_array_test : public array_frames_test {
 protected:
  void SetUp() override {
    array_frames_test::SetUp();
    write_quad_model(root, "common/shrub.x");
  }
  void TearDown() override {
    frame* f = made;
    delete_array(&f);
    made = nullptr;
    g_scene.release_mesh_cache();
    g_world.dense_alt = 1000.0f;
    g_world.water_level = 0;
    array_frames_test::TearDown();
  }
  // n shrubs 2 m wide and 3 m high within `spread` of (300, 340).
  mesh_array* make(int32_t n, float spread) {
    EXPECT_EQ(create_mesh_array(nullptr, &made), S_OK);
    made->count = n;
    made->radius = spread;
    made->width = 2;
    made->height = 3;
    made->set_position(300, 0, 340);
    EXPECT_TRUE(made->load("common\\shrub.x"));
    made->update_world();
    return made;
  }
  // Impostor quads (instances) and model draws of one render.
  std::pair<uint32_t, uint32_t> quads_and_models() {
    const auto draws = record([&] { made->render(); });
    uint32_t quads = 0, models = 0;
    for (const gfx_recorded_draw& r : draws) {
      if (r.fvf == quad_vertex_fvf)
        quads += r.instance_count;
      else
        ++models;
    }
    return {quads, models};
  }
  // Sets the model detail distance (0.5 x [dense_alt] at zoom 1), m.
  static void detail_at(float metres) { g_world.dense_alt = 2.0f * metres; }
  mesh_array* made = nullptr;
};

TEST_F(mesh_array_test, the_scatter_stands_every_element_on_the_ground_within_the_radius) {
  mesh_array* a = make(200, 30);
  ASSERT_EQ(a->count, 200);
  ASSERT_TRUE(a->model);
  // The quad model is 2 m each way: scaled to 2 x 3 x 2.
  EXPECT_FLOAT_EQ(a->model_scale.m[0][0], 1.0f);
  EXPECT_FLOAT_EQ(a->model_scale.m[1][1], 1.5f);
  for (int32_t i = 0; i < a->count; ++i) {
    const size_t k = static_cast<size_t>(i);
    const vec3 p = a->positions[k];
    EXPECT_LE(std::fabs(p.x), 30.0f);
    EXPECT_LE(std::fabs(p.z), 30.0f);
    EXPECT_NEAR(p.y + a->world_y(), ground_height, 1e-3f);
    EXPECT_NEAR(std::hypot(a->sway_sin[k], a->sway_cos[k]), 0.5f, 1e-4f);
    EXPECT_GE(a->scale[k], 0.75f);
    EXPECT_LE(a->scale[k], 1.25f);
    EXPECT_EQ(a->sort_entries[k].element, i);
  }
  EXPECT_FLOAT_EQ(a->box_max.y, ground_height - a->world_y() + 3.0f);
  EXPECT_FLOAT_EQ(a->sway_rate, std::sqrt(10.0f / 3.0f));
}

TEST_F(mesh_array_test, a_dry_array_under_the_sea_keeps_no_element) {
  g_world.water_level = ground_height + 5;
  EXPECT_EQ(make(50, 30)->count, 0);
  // With no elements nothing is drawn.
  const auto drawn = quads_and_models();
  EXPECT_EQ(drawn.first, 0u);
  EXPECT_EQ(drawn.second, 0u);
}

TEST_F(mesh_array_test, the_order_is_farthest_first_and_refreshed_after_its_interval) {
  mesh_array* a = make(60, 30);
  detail_at(0);
  a->render();
  ASSERT_EQ(a->drawn_count, 60);
  for (int32_t j = 1; j < a->drawn_count; ++j)
    EXPECT_GE(a->sort_entries[static_cast<size_t>(j - 1)].depth, a->sort_entries[static_cast<size_t>(j)].depth);
  // Turned round, the camera sees the order reversed only once the sort
  // falls due: 200 ms plus a millisecond a metre of distance.
  const int32_t first = a->sort_entries[0].element;
  camera.place({300, 30, 400}, 3.1415927f);
  a->update();
  EXPECT_EQ(a->sort_entries[0].element, first) << "not yet due";
  g_world.now_ms = a->next_sort_time + 100;
  a->update();
  EXPECT_NE(a->sort_entries[0].element, first);
  for (int32_t j = 1; j < a->drawn_count; ++j)
    EXPECT_GE(a->sort_entries[static_cast<size_t>(j - 1)].depth, a->sort_entries[static_cast<size_t>(j)].depth);
}

TEST_F(mesh_array_test, detail_distance_0_draws_only_billboards_and_beyond_the_farthest_only_models) {
  mesh_array* a = make(40, 10);
  detail_at(0);
  auto drawn = quads_and_models();
  EXPECT_EQ(drawn.first, 40u) << "every element an impostor quad";
  EXPECT_EQ(drawn.second, 0u);
  EXPECT_EQ(a->billboards_drawn, 40);
  EXPECT_EQ(a->models_drawn, 0);
  // The camera 30 m south of the field's centre: the farthest element lies
  // within 60 m. Every element in the view cone becomes the model.
  detail_at(1000);
  a->next_sort_time = 0;
  drawn = quads_and_models();
  EXPECT_EQ(drawn.first, 0u);
  EXPECT_EQ(a->billboards_drawn, 0);
  int32_t in_view = 0;
  for (int32_t i = 0; i < a->count; ++i)
    in_view += mesh_array::in_view_cone(a->world_position() + a->positions[static_cast<size_t>(i)], 3.0f);
  EXPECT_GT(in_view, 0);
  EXPECT_EQ(a->models_drawn, in_view);
}

TEST_F(mesh_array_test, an_element_exactly_at_the_detail_distance_is_a_billboard) {
  mesh_array* a = make(1, 0.0f);
  a->render();
  const float depth = a->sort_entries[0].depth;
  ASSERT_GT(depth, 0.0f);
  detail_at(depth);
  ASSERT_FLOAT_EQ(model_detail_distance(), depth);
  auto drawn = quads_and_models();
  EXPECT_EQ(drawn.first, 1u);
  EXPECT_EQ(a->models_drawn, 0);
  detail_at(depth * 1.01f);
  drawn = quads_and_models();
  EXPECT_EQ(drawn.first, 0u);
  EXPECT_EQ(a->models_drawn, 1);
}

TEST_F(mesh_array_test, half_complexity_draws_half_and_the_billboards_are_one_instanced_draw) {
  g_world.array_complexity = 0.5f;
  g_world.wind_x = 3.0f;
  mesh_array* a = make(101, 20);
  detail_at(0);
  const auto together = quads(record([&] { a->render(); }));
  ASSERT_EQ(together.size(), 1u);
  EXPECT_EQ(together[0].instance_count, 50u);
  EXPECT_EQ(a->drawn_count, 50);
  // One by one: the same places and sway rows, one draw each.
  a->one_by_one = true;
  const auto single = quads(record([&] { a->render(); }));
  ASSERT_EQ(single.size(), 50u);
  for (size_t i = 0; i < single.size(); ++i) {
    const gfx_instance& in = together[0].instances[i];
    EXPECT_FLOAT_EQ(single[i].world.m[3][0], in.x);
    EXPECT_FLOAT_EQ(single[i].world.m[3][2], in.z);
    EXPECT_FLOAT_EQ(single[i].world.m[1][0], in.up_x);
    EXPECT_FLOAT_EQ(single[i].world.m[1][1], in.up_y);
  }
}

TEST_F(mesh_array_test, release_returns_the_model_and_frees_the_elements) {
  mesh_array* a = make(30, 10);
  ASSERT_TRUE(a->model);
  a->release();
  EXPECT_EQ(a->model, nullptr);
  EXPECT_EQ(a->count, 0);
  EXPECT_EQ(a->capacity, 0);
  EXPECT_FALSE(a->positions);
  EXPECT_FALSE(a->sort_entries);
  // Released, it draws and updates nothing and is still deleted cleanly.
  const auto drawn = quads_and_models();
  EXPECT_EQ(drawn.first + drawn.second, 0u);
  a->update();
  // The shared model stays in the scene's cache for other users.
  mesh* again = nullptr;
  EXPECT_NE(g_world.find_or_load_mesh(&again, "common\\shrub.x"), nullptr);
}

}  // namespace
