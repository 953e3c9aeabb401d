// Lights: colours and range, the table of device indices, per-view enabling
// by distance with the adaptive light distance, and picking.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/globals.h"
#include "scene_graph/light.h"
#include "support_models.h"

namespace {

// Exercises lights through the test device: default colours, the table that gives each light its
// device index, per-view enabling and picking. Lights are hung below one root frame, and rendering
// that root after raising the view counter makes one view. What is lit is then read back from the
// device rather than from the light object. The tables light_table and light_view are shared, so a
// result can depend on lights released and views rendered earlier in the same test.
struct light_test : model_test {
  frame* root = nullptr;
  std::vector<light*> lights;
  void SetUp() override {
    model_test::SetUp();
    ASSERT_TRUE(create_frame(nullptr, &root, "root"));
    // Culling is off for the root and the lights, so that lamps many kilometres away still reach
    // the enabling code.
    root->never_cull = true;
  }
  void TearDown() override {
    delete_frame(root);
    model_test::TearDown();
  }
  light* add(float x, float z, float range = 1000) {
    light* l = nullptr;
    EXPECT_EQ(create_light(root, &l), S_OK);
    l->set_range(range);
    l->set_position(x, 0, z);
    l->never_cull = true;
    // The list owns nothing. A test that deletes a light must not walk the list afterwards without
    // clearing it.
    lights.push_back(l);
    return l;
  }
  // One view: the counter moves as a camera's view set-up moves it.
  int view() {
    ++g_world.view_count;
    root->render();
    return light_view.enabled_count;
  }
  bool is_on(const light* l) const {
    bool on = false;
    device->get_light_enable(static_cast<uint32_t>(l->table_index), &on);
    return on;
  }
};

TEST_F(light_test, a_new_light_is_a_white_point_light_of_1000_m) {
  light* l = add(0, 0);
  EXPECT_STREQ(l->name, "[Light]");
  EXPECT_EQ(l->type, frame_type_light);
  EXPECT_EQ(l->d3d_light.type, LIGHT_POINT);
  EXPECT_FLOAT_EQ(l->d3d_light.diffuse.r, 0.8f);
  EXPECT_FLOAT_EQ(l->d3d_light.specular.g, 0.5f);
  EXPECT_FLOAT_EQ(l->d3d_light.ambient.b, 0.5f);
  EXPECT_FLOAT_EQ(l->radius, 5);
  l->set_range(50);
  EXPECT_FLOAT_EQ(l->d3d_light.attenuation0, 1);
  EXPECT_FLOAT_EQ(l->d3d_light.attenuation1, 0.2f);
  l->set_diffuse(1, 0, 0);
  // The colour is scaled by 0.8, so full red is stored as the 0.8 that the white default has;
  // alpha stays 1.
  EXPECT_FLOAT_EQ(l->d3d_light.diffuse.r, 0.8f);
  EXPECT_FLOAT_EQ(l->d3d_light.diffuse.g, 0);
  EXPECT_FLOAT_EQ(l->d3d_light.diffuse.a, 1);
}

TEST_F(light_test, the_device_light_follows_the_frame) {
  light* l = add(3, 4);
  // No view is rendered in this test: moving and turning the light is enough to update the
  // device's copy.
  l->set_orientation({1, 0, 0}, {0, 1, 0});
  gfx_light on_device;
  ASSERT_EQ(device->get_light(static_cast<uint32_t>(l->table_index), &on_device), S_OK);
  EXPECT_FLOAT_EQ(on_device.position.x, 3);
  EXPECT_FLOAT_EQ(on_device.position.z, 4);
  EXPECT_FLOAT_EQ(on_device.direction.x, 1);
}

TEST_F(light_test, table_entries_are_taken_lowest_first_and_given_back) {
  light* a = add(0, 0);
  light* b = add(0, 0);
  light* c = add(0, 0);
  EXPECT_EQ(a->table_index, 0);
  EXPECT_EQ(b->table_index, 1);
  EXPECT_EQ(c->table_index, 2);
  // Frees index 1 while 2 is still taken, so the next light must fill the gap instead of taking 3.
  delete_light(b);
  light* d = add(0, 0);
  EXPECT_EQ(d->table_index, 1);
}

TEST_F(light_test, a_second_release_leaves_a_reused_entry_alone) {
  light* a = add(0, 0);
  a->release();
  light* b = add(0, 0);
  EXPECT_EQ(b->table_index, 0);
  a->release();
  // Entry 0 now belongs to b. Had the first release not forgotten a's index, the second would free
  // the entry under b and a later light could share it.
  EXPECT_EQ(light_table[0].used, 1);
}

TEST_F(light_test, a_full_table_refuses_new_lights) {
  // The entries are marked by hand, so the refusal is tested without creating a light for each.
  for (light_entry& e : light_table) e.used = 1;
  light* l = nullptr;
  EXPECT_EQ(new_light(&l), E_FAIL);
  EXPECT_EQ(l, nullptr);
}

TEST_F(light_test, the_light_distance_shrinks_until_the_device_limit_holds_and_grows_back) {
  // Twelve lamps from 1100 m to 4400 m away, the device allows eight.
  for (int i = 0; i < 12; ++i) add(0, 1100.0f + 300.0f * static_cast<float>(i), 10000);
  // The first view still enables all twelve: the distance shrinks over the following views, and
  // the cap of 200 ends the loop if it never does.
  int enabled = view();
  EXPECT_EQ(enabled, 12);
  int views = 1;
  while (enabled > 8 && views < 200) {
    enabled = view();
    ++views;
  }
  EXPECT_LE(enabled, 8);
  // Eight lamps lie within 3200 m (1100 + 7 x 300); one step of 50 m more
  // would have let the ninth in.
  EXPECT_LE(light_view.light_distance, 3500);
  // The eighth lamp is at 3200 m and the ninth at 1100 + 8 x 300 = 3500 m, so shrinking should
  // stop between them, give or take one step.
  EXPECT_GT(light_view.light_distance, 3200 - 50);
  int on = 0;
  for (light* l : lights) on += is_on(l);
  EXPECT_EQ(on, enabled);

  // The camera moves far away: nothing is near, the distance grows back.
  for (light* l : lights) l->set_position(0, 0, 100000);
  for (int i = 0; i < 100; ++i) view();
  EXPECT_FLOAT_EQ(light_view.light_distance, light_distance_max);
}

TEST_F(light_test, small_lamps_show_from_1000_m_and_always_on_lights_from_anywhere) {
  // A lamp shows within the larger of 1000 m and its own range: with range 200 it is on at 900 and
  // off at 1100, with range 3000 it is on at 2000.
  const struct {
    float distance, range;
    bool always_on, active;
    bool on;
  } cases[] = {
      {900, 200, false, true, true},  // the 1000 m floor
      {1100, 200, false, true, false}, {2000, 3000, false, true, true}, {20000, 1000, true, true, true},  // always on
      {10, 1000, true, false, false},  // always on but inactive
  };
  for (const auto& c : cases) {
    light* l = add(0, c.distance, c.range);
    l->set_enabled(c.always_on);
    l->active = c.active;
    view();
    EXPECT_EQ(is_on(l), c.on) << c.distance << " " << c.range;
    delete_light(l);
    // The deleted light's pointer would otherwise stay in the list.
    lights.clear();
  }
}

TEST_F(light_test, picking_reports_the_light_or_the_nearest_one) {
  light* near = add(0, 20);
  light* far = add(0.5f, 60);
  frame* out = nullptr;
  float distance = 0;
  EXPECT_TRUE(far->intersect_ray({0, 0, 1}, {0, 0, 0}, &out, &distance));
  EXPECT_EQ(out, far);
  // The distance is positive and runs to the light's centre, which is half a metre off the ray;
  // the light's radius is not taken off.
  EXPECT_NEAR(distance, std::sqrt(60.0f * 60.0f + 0.25f), 1e-3f);
  out = nullptr;
  EXPECT_FALSE(far->intersect_ray({0, 0, 1}, {0, 10, 0}, &out, &distance));  // 10 m off the ray
  g_world.pick_nearest = 1;
  g_world.nearest_distance = 1000000;
  out = nullptr;
  // The return value is ignored because nearest-hit mode answers through out and g_world.
  root->intersect_ray({0, 0, 1}, {0, 0, 0}, &out, &distance);
  EXPECT_EQ(out, near);
  EXPECT_FLOAT_EQ(g_world.nearest_distance, 20);
}

}  // namespace
