// The ejected pilot's canopy, its landing, and the vehicle's own rescue
// parachute.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "platform/gfx/gfx_device.h"
#include "scene_graph/sframe.h"
#include "support_armed.h"
#include "support_world.h"
#include "vehicle/ejector.h"

namespace {

// Follows two parachutes through their lives: the canopy of an ejected pilot, from opening to
// landing, and the rescue parachute that a vehicle puts out and takes in. The ejector tests load a
// pilot high up, write the air speed or ground contact straight onto its body and call update()
// once per step. The rescue tests set parachute_on and call deploy_parachute(), which acts on a
// change of that switch. The last fixture adds a model file and a null graphics device, so that a
// canopy with an animation can be loaded and flown.
struct ejector_test : world_test {
  void TearDown() override {
    g_world.status_text[0] = 0;
    world_test::TearDown();
  }
  static std::unique_ptr<ejector> falling(float air_speed) {
    auto e = std::make_unique<ejector>();
    mat4 start = mat4_translation(0, 500, 0);
    // There is no model for this pilot, so the load logs a failure and leaves the body and canopy
    // to be tested without a figure. The velocity points down.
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
  // The flow is written directly because update() reads it from the body. At 80 the canopy gets no
  // further than 0.625, far below its full 35.
  e->body->air_velocity = {0, 80, 0};
  e->update();
  EXPECT_NEAR(e->parachute->wing_sur, 0.625f, 1e-5);

  g_world.frame_time = 0.1f;
  e->parachute->wing_sur = 10;
  e->body->air_velocity = {0, 40, 0};
  e->update();
  // One step of 0.1 s adds 8.75 * 0.1 = 0.875. From 34.9 the same step would give 35.775, so the
  // area is cut to 35.
  EXPECT_NEAR(e->parachute->wing_sur, 10.875f, 1e-4) << "8.75 m2 a second";
  e->parachute->wing_sur = 34.9f;
  e->body->air_velocity = {0, 40, 0};
  e->update();
  EXPECT_FLOAT_EQ(e->parachute->wing_sur, 35) << "up to the whole canopy";
}

// Contact first sets landing, and with no animation to play, the following update sets landed. Two
// calls are needed even here, so callers see the landing state for one step.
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
  // A refused name is no failure of the load: it returns true and the body is made, just without a
  // figure.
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
  // A given scale is used as it stands. With scale 0 a tenth of the model size is taken, but not
  // less than 0.1: size 12 gives 1.2, while size 0.5 would give 0.05 and is raised to 0.1.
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
    // The area grows with the square of the scale: 30 * 1.2 * 1.2 = 43.2 for the first case, 0.3
    // for the second and 120 for the third.
    EXPECT_NEAR(first->wing_sur, 30 * c.expected_scale * c.expected_scale, 1e-4);
    // Row 3 of the matrix holds the translation, so the element sits at the hook's x.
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
    // Closing puts the opening clock back to its packed value, ready for another opening; a
    // further call while off leaves it there.
    EXPECT_FLOAT_EQ(v->parachute_time, 0.01f);
    v->deploy_parachute();
    EXPECT_FLOAT_EQ(v->parachute_time, 0.01f) << "nothing to take away";
  }
}

// The rescue parachute in a working folder: a canopy model whose opening
// runs two units of its clock, on a vehicle falling from 500 m.
struct rescue_test : armed_test {
  gfx_device* device = nullptr;
  void SetUp() override {
    armed_test::SetUp();
    // The canopy's mesh is made on a device.
    ASSERT_EQ(gfx_create_null_device(64, 64, &device), S_OK);
    g_app.device = device;
    // The animation has two position keys, at 0 and 2, which raise the canopy frame from y 0 to y
    // 1. The last key sets the length of 2 that the test expects.
    write("vehicles/Para/chute.x",
          "xof 0303txt 0032\n"
          "Frame canopy {\n"
          " FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\n"
          " Mesh { 3; -1;0;0;, 1;0;0;, 0;0;1;; 1; 3;0,1,2;;\n"
          "  MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }\n"
          "}\n"
          "AnimationSet open {\n"
          " Animation { {canopy} AnimationKey { 2; 2; 0;3;0,0,0;;, 2;3;0,1,0;;; } }\n"
          "}\n");
  }
  void TearDown() override {
    // Cached textures go while the device still exists, and the global pointer is cleared before
    // the device is released.
    g_app.release_cached_textures();
    g_app.device = nullptr;
    if (device) device->release();
    device = nullptr;
    armed_test::TearDown();
  }
};

TEST_F(rescue_test, the_canopy_unfolds_and_turns_into_the_airflow_as_the_vehicle_falls) {
  auto v = make_vehicle(vehicle_airplane, 0, 500, 0);
  // The name leads to the folder vehicles/Para, where the fixture wrote chute.x.
  std::snprintf(v->vehicle_name, sizeof v->vehicle_name, "Para");
  v->model_size = 10;
  v->is_visible = 1;
  // The camera 20 m behind: near enough for the parts to animate.
  const view_pointers kept = g_world.view_globals;
  mat4 camera = mat4_translation(0, 500, -20);
  g_world.view_globals.world = &camera;
  v->parachute_on = true;
  v->deploy_parachute();
  SHierarchy* canopy = v->parachute_model;
  ASSERT_NE(canopy, nullptr);
  ASSERT_NE(v->parachute_element, nullptr);
  ASSERT_FLOAT_EQ(canopy->anim_length, 2);
  EXPECT_FLOAT_EQ(v->parachute_time, 0.01f) << "packed as it opens";
  run(*v, 1.0f);
  EXPECT_FLOAT_EQ(v->parachute_time, 1.999f) << "open at the end of its clock less 1 ms";
  EXPECT_FLOAT_EQ(canopy->last_time, 1.999f);
  // The canopy's forward axis follows the flow round its drag element.
  const vec3 flow = v->parachute_element->air_velocity;
  // The direction of the flow means something only once the vehicle is really falling, so this is
  // checked before the two axes are compared.
  ASSERT_GT(vec3_length(flow), 1.0f) << "falling";
  const float along = vec3_dot(vec3_normalize(canopy->world_forward()), vec3_normalize(flow));
  // Both vectors have length 1, so the dot product is the cosine of the angle between them, which
  // must be under 0.05 radians, about 3 degrees.
  EXPECT_GT(along, std::cos(0.05f));
  g_world.view_globals = kept;
}

TEST_F(rescue_test, a_pilot_model_that_does_not_load_is_logged) {
  // The face names vertex 7 of a mesh with three vertices, so the file exists but cannot be
  // loaded.
  write("pilots/broken/pilot.x", "xof 0303txt 0032\nFrame broken {\n Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,7;; }\n}\n");
  g_app.log_text[0] = 0;
  ejector e;
  EXPECT_TRUE(e.load("broken", mat4_translation(0, 50, 0), {}));
  EXPECT_NE(std::strstr(g_app.log_text, "Failed to load pilots\\broken\\pilot.x"), nullptr) << g_app.log_text;
  EXPECT_NE(e.body, nullptr) << "it falls all the same";
}

}  // namespace
