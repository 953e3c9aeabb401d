// Mesh arrays by recorded draws: the scatter at load (within the radius, on
// the ground, dry), the draw order farthest first and its throttle, the far
// elements as one instanced draw of impostor quads and the near ones as the
// model at the model detail distance, the share drawn, the release, and
// the under-water draw against the array's.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "app/globals.h"
#include "scene/scene.h"
#include "scene/world_effects.h"
#include "scene_graph/mesh.h"
#include "support_array_frames.h"
#include "terrain/array.h"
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

// The registers and stages an under-water shader draw leaves on the device:
// vertex c0..c8, c16, c18..c25 (not the per-element c12..c15 and c17),
// pixel c4 and c5, and the stage 1 and 2 textures the quads were drawn with.
struct under_water_set_up {
  std::vector<vec4> vertex_rows;
  std::array<vec4, 2> water{};
  const gfx_base_texture* stage1 = nullptr;
  const gfx_base_texture* stage2 = nullptr;
};

under_water_set_up read_set_up(gfx_device* d, const std::vector<gfx_recorded_draw>& quads) {
  under_water_set_up s;
  std::array<vec4, 26> c{};
  d->get_vertex_shader_constant_f(0, &c[0].x, 26);
  for (int r : {0, 1, 2, 3, 4, 5, 6, 7, 8, 16, 18, 19, 20, 21, 22, 23, 24, 25})
    s.vertex_rows.push_back(c[static_cast<size_t>(r)]);
  d->get_pixel_shader_constant_f(4, &s.water[0].x, 2);
  if (!quads.empty()) {
    s.stage1 = quads.back().textures[1];
    s.stage2 = quads.back().textures[2];
  }
  return s;
}

TEST_F(mesh_array_test, under_water_the_billboards_read_what_the_arrays_shader_draw_sets) {
  gfx_vertex_shader*& vs = g_world.array_under_water_vertex_shader;
  gfx_pixel_shader*& ps = g_world.array_under_water_pixel_shader;
  ASSERT_EQ(device->create_vertex_shader_from_resource(array_under_water_vs_id, &vs), S_OK);
  ASSERT_EQ(device->create_pixel_shader_from_resource(array_under_water_ps_id, &ps), S_OK);
  gfx_texture* caustic = nullptr;
  gfx_texture* shadow = nullptr;
  gfx_texture* stray = nullptr;
  for (gfx_texture** t : {&caustic, &shadow, &stray})
    ASSERT_EQ(device->create_texture(4, 4, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, t), S_OK);
  g_world.caustic_frame = 2;
  g_world.wave_textures[2] = caustic;
  g_world.shadow_maps[3] = shadow;
  g_world.shadow_view[3] = mat4_translation(5, -7, 11);
  g_world.shadow_projection[3] = mat4_scaling(0.01f, 0.02f, 0.001f);
  g_world.sea_r = 40, g_world.sea_g = 120, g_world.sea_b = 160;
  g_world.fog_sea = 60.0f;
  g_app.shadow_mode = 2;
  detail_at(0);

  // The array of the same model, drawn under water first.
  array* field = nullptr;
  ASSERT_EQ(create_array(nullptr, &field), S_OK);
  field->count = 20;
  field->radius = 10;
  field->width = 2;
  field->height = 3;
  field->set_position(300, 0, 340);
  field->load("common\\shrub.x");
  field->update_world();
  mesh_array* a = make(20, 10);
  // The sea then rises over both (dry arrays would have dropped elements
  // under it at load).
  g_world.water_level = 40.0f;
  const under_water_set_up expected = read_set_up(device, quads(record([&] { field->render(); })));
  ASSERT_EQ(expected.stage1, caustic);
  ASSERT_EQ(expected.stage2, shadow);

  // Whatever an earlier draw left, the mesh array's billboards get the same.
  const std::vector<vec4> junk(26, vec4{9, 9, 9, 9});
  device->set_vertex_shader_constant_f(0, &junk[0].x, 26);
  device->set_pixel_shader_constant_f(4, &junk[0].x, 2);
  device->set_texture(1, stray);
  device->set_texture(2, stray);
  const auto drawn = quads(record([&] { a->render(); }));
  ASSERT_FALSE(drawn.empty());
  const under_water_set_up got = read_set_up(device, drawn);
  ASSERT_EQ(got.vertex_rows.size(), expected.vertex_rows.size());
  for (size_t r = 0; r < got.vertex_rows.size(); ++r) {
    EXPECT_FLOAT_EQ(got.vertex_rows[r].x, expected.vertex_rows[r].x) << r;
    EXPECT_FLOAT_EQ(got.vertex_rows[r].y, expected.vertex_rows[r].y) << r;
    EXPECT_FLOAT_EQ(got.vertex_rows[r].z, expected.vertex_rows[r].z) << r;
    EXPECT_FLOAT_EQ(got.vertex_rows[r].w, expected.vertex_rows[r].w) << r;
  }
  for (size_t k = 0; k < 2; ++k) {
    EXPECT_FLOAT_EQ(got.water[k].x, expected.water[k].x) << k;
    EXPECT_FLOAT_EQ(got.water[k].z, expected.water[k].z) << k;
  }
  EXPECT_EQ(got.stage1, caustic);
  EXPECT_EQ(got.stage2, shadow);
  // Both stages are emptied afterwards, as the array empties them.
  gfx_base_texture* left = nullptr;
  device->get_texture(1, &left);
  EXPECT_EQ(left, nullptr);
  if (left) left->release();
  device->get_texture(2, &left);
  EXPECT_EQ(left, nullptr);
  if (left) left->release();

  frame* f = field;
  delete_array(&f);
  g_world.wave_textures[2] = nullptr;
  g_world.shadow_maps[3] = nullptr;
  g_world.shadow_view[3] = g_world.shadow_projection[3] = mat4{};
  g_world.sea_r = g_world.sea_g = g_world.sea_b = 0;
  for (gfx_texture* t : {caustic, shadow, stray}) t->release();
  vs->release();
  vs = nullptr;
  ps->release();
  ps = nullptr;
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
