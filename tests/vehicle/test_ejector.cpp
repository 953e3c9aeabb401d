// The ejected pilot's canopy, its landing, and the vehicle's own rescue
// parachute.
#include <gtest/gtest.h>

#include <cstring>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "support_world.h"
#include "vehicle/ejector.h"

namespace {

struct ejector_test : world_test {
  void TearDown() override {
    g_world.status_text[0] = 0;
    world_test::TearDown();
  }
  static std::unique_ptr<ejector> falling(float air_speed) {
    auto e = std::make_unique<ejector>();
    mat4 start = mat4_translation(0, 500, 0);
    e->load("nobody", start, {0, -air_speed, 0});
    return e;
  }
};

TEST_F(ejector_test, the_canopy_holds_back_at_speed_and_grows_below_fifty) {
  auto e = falling(80);
  ASSERT_NE(e->body, nullptr);
  ASSERT_NE(e->parachute, nullptr);
  EXPECT_STREQ(e->parachute->name, "canopy");
  EXPECT_FLOAT_EQ(e->parachute->wing_sur, 0.1f);
  EXPECT_FLOAT_EQ(e->radius, 10);
  EXPECT_EQ(e->parent, g_scene.effects);
  EXPECT_FALSE(e->owned) << "the vehicle deletes it, not the root";
  EXPECT_NE(std::strstr(g_app.log_text, "Failed to load pilots\\nobody\\pilot.x"), nullptr);
  e->body->air_velocity = {0, 80, 0};
  e->update();
  EXPECT_NEAR(e->parachute->wing_sur, 0.625f, 1e-5);

  g_world.frame_time = 0.1f;
  e->parachute->wing_sur = 10;
  e->body->air_velocity = {0, 40, 0};
  e->update();
  EXPECT_NEAR(e->parachute->wing_sur, 10.875f, 1e-4) << "8.75 m2 a second";
  e->parachute->wing_sur = 34.9f;
  e->body->air_velocity = {0, 40, 0};
  e->update();
  EXPECT_FLOAT_EQ(e->parachute->wing_sur, 35) << "up to the whole canopy";
}

TEST_F(ejector_test, without_animation_sets_the_landing_ends_the_step_after_touch_down) {
  auto e = falling(5);
  e->body->point_contact = true;
  e->update();
  EXPECT_TRUE(e->landing);
  EXPECT_FALSE(e->landed);
  e->update();
  EXPECT_TRUE(e->landed);
}

TEST_F(ejector_test, a_pilot_name_that_is_no_plain_name_loads_no_figure) {
  auto e = std::make_unique<ejector>();
  g_app.log_text[0] = 0;
  EXPECT_TRUE(e->load("..\\..\\x", mat4_translation(0, 50, 0), {}));
  EXPECT_EQ(e->figure, nullptr);
  EXPECT_NE(std::strstr(g_app.log_text, "refused"), nullptr);
  EXPECT_NE(e->body, nullptr) << "it falls all the same";
}

struct parachute_case {
  float scale, size;
  float expected_scale;
};

TEST_F(ejector_test, the_rescue_parachute_opens_once_and_closes) {
  const parachute_case cases[] = {{0, 12, 1.2f}, {0, 0.5f, 0.1f}, {2, 12, 2}};
  for (const parachute_case& c : cases) {
    SCOPED_TRACE(c.size);
    auto v = make_vehicle(vehicle_airplane, 0, 100, 0);
    v->parachute_scale = c.scale;
    v->model_size = c.size;
    v->hook_x = 0.5f;
    v->hook_y = 2;
    v->parachute_on = true;
    v->deploy_parachute();
    ASSERT_NE(v->parachute_element, nullptr);
    rigid_body* first = v->parachute_element;
    EXPECT_STREQ(first->name, "main_chute");
    EXPECT_NEAR(first->wing_sur, 30 * c.expected_scale * c.expected_scale, 1e-4);
    EXPECT_FLOAT_EQ(first->local.m[3][0], 0.5f);
    EXPECT_TRUE(first->not_saved);
    v->deploy_parachute();
    EXPECT_EQ(v->parachute_element, first) << "a second \"on\" changes nothing";
    int chutes = 0;
    for (rigid_body* n = v->main_element->first_child; n; n = n->next_sibling) chutes += n == first;
    EXPECT_EQ(chutes, 1);
    v->parachute_on = false;
    v->deploy_parachute();
    EXPECT_EQ(v->parachute_element, nullptr);
    EXPECT_EQ(v->parachute_model, nullptr);
    EXPECT_FLOAT_EQ(v->parachute_time, 0.01f);
    v->deploy_parachute();
    EXPECT_FLOAT_EQ(v->parachute_time, 0.01f) << "nothing to take away";
  }
}

}  // namespace
