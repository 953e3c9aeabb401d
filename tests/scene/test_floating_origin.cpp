// The floating origin under a moving vehicle: when the vehicle the camera
// rides or chases crosses the edge of the camera's cell, the origin moves
// once and every vehicle keeps its place on the globe, the driven one going
// on from where it was.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "scene/scene_services.h"
#include "scene_graph/frame.h"
#include "support_update.h"
#include "vehicle/vehicle.h"

namespace {

// s: the step of every frame; m/s: the launch's speed east.
constexpr float step_seconds = 0.25f;
constexpr float launch_speed = 4.0f;

vec3 absolute(const vehicle& v) { return v.frame->world_position() + g_world.origin_offset; }

// The vehicle model in its least form: the body moves at its velocity and
// the frame takes the body's pose, as every model's tail does.
void drive(vehicle* v) {
  rigid_body* body = v->main_element;
  if (!body) return;
  body->move_by(v->velocity.x * step_seconds, v->velocity.y * step_seconds, v->velocity.z * step_seconds);
  v->frame->local = body->local;
  v->frame->update_world();
}

class floating_origin_test : public update_test {
 protected:
  void SetUp() override {
    update_test::SetUp();
    drive_under_the_real_camera();
  }

  // The real camera with its floating origin; the vehicles driven at their
  // velocities; a fixed frame step.
  static void drive_under_the_real_camera() {
    record_neighbours();
    g_scene_services.camera_update = real_scene_services().camera_update;
    g_scene_services.vehicle_update = drive;
    g_scene_services.update_frame_timer = [] { g_world.frame_time = g_world.real_frame_time = step_seconds; };
  }

  static vehicle* add_at(const char* name, vec3 at) {
    EXPECT_TRUE(g_scene.add_vehicle(name));
    vehicle* v = g_scene.vehicles[static_cast<size_t>(g_scene.vehicle_count - 1)];
    v->frame->set_position(at.x, at.y, at.z);
    v->main_element = new rigid_body;
    v->main_element->kind = element_body;
    v->sync_body_matrices();
    return v;
  }
};

TEST_F(floating_origin_test, the_origin_moves_once_under_a_vehicle_crossing_the_cell_edge_with_the_camera_on_it) {
  struct camera_case {
    const char* what;
    int32_t camera_mode;
  };
  const camera_case cases[] = {{"on board", 0}, {"chasing", 1}};
  for (const camera_case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_world_for_update();
    drive_under_the_real_camera();
    vehicle* launch = add_at("launch", {990, 0, 0});
    vehicle* moored = add_at("moored", {400, 0, 300});
    launch->velocity = {launch_speed, 0, 0};
    g_scene.select_vehicle(0, c.camera_mode);
    g_scene.update_world();

    const vec3 moored_at = absolute(*moored);
    std::vector<float> offsets;
    for (int i = 1; i <= 30; ++i) {
      g_scene.update();
      // The launch goes on one step east of where it was, wherever the
      // origin stands; the moored boat stays.
      EXPECT_NEAR(absolute(*launch).x, 990 + launch_speed * step_seconds * static_cast<float>(i), 1e-3f) << i;
      EXPECT_NEAR(vec3_length(absolute(*moored) - moored_at), 0, 1e-3f) << i;
      // The shift is decided before the camera's own motion of the step.
      EXPECT_LE(std::fabs(g_scene.world_x()), g_scene.cell_size + launch_speed * step_seconds) << i;
      EXPECT_NEAR(vec3_length(launch->main_element->position - launch->frame->world_position()), 0, 1e-3f) << i;
      if (offsets.empty() || offsets.back() != g_world.origin_offset.x) offsets.push_back(g_world.origin_offset.x);
    }
    EXPECT_EQ(offsets, (std::vector<float>{0.0f, 1000.0f})) << "one shift of one cell";
  }
}

// A body that is not a number for a frame (its step is refreshing it) takes
// the camera that chases it nowhere; the origin stays where it is, and the
// world is whole again once the body is.
TEST_F(floating_origin_test, a_camera_whose_place_is_not_a_number_moves_no_origin) {
  vehicle* launch = add_at("launch", {990, 0, 0});
  vehicle* moored = add_at("moored", {400, 0, 300});
  g_scene.select_vehicle(0, 1);
  g_scene.update();
  const vec3 origin = g_world.origin_offset;
  const vec3 moored_at = absolute(*moored);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  launch->main_element->local.m[3][0] = nan;
  launch->frame->set_position(nan, nan, nan);
  launch->frame->update_world();
  g_scene.update();
  g_scene.update();
  EXPECT_TRUE(std::isfinite(g_world.origin_offset.x) && std::isfinite(g_world.origin_offset.z));
  EXPECT_EQ(vec3_length(g_world.origin_offset - origin), 0.0f);
  // The body is put back where it last was a number.
  launch->main_element->local.m[3][0] = 990;
  launch->frame->set_position(990, 0, 0);
  launch->frame->update_world();
  for (int i = 0; i < 3; ++i) g_scene.update();
  EXPECT_NEAR(vec3_length(absolute(*moored) - moored_at), 0, 1e-3f);
  EXPECT_NEAR(absolute(*launch).x, 990, 1e-3f);
  EXPECT_TRUE(std::isfinite(g_scene.world_x()) && std::isfinite(g_world.camera_east));
}

TEST_F(floating_origin_test, a_shift_moves_every_vehicle_with_the_world_and_the_sky_once) {
  vehicle* a = add_at("a", {1200, 5, -300});
  vehicle* b = add_at("b", {-40, 0, 2500});
  const vec3 a_at = absolute(*a), b_at = absolute(*b);
  auto clouds_at = [] {
    const mat4& m = g_scene.sky.clouds.world;
    return vec3{m.m[3][0], m.m[3][1], m.m[3][2]} + g_world.origin_offset;
  };
  const vec3 clouds_before = clouds_at();
  g_world.shift_origin(1000, 0, 2000);
  EXPECT_NEAR(vec3_length(absolute(*a) - a_at), 0, 1e-3f);
  EXPECT_NEAR(vec3_length(absolute(*b) - b_at), 0, 1e-3f);
  EXPECT_NEAR(vec3_length(a->main_element->position - a->frame->world_position()), 0, 1e-3f);
  EXPECT_NEAR(vec3_length(clouds_at() - clouds_before), 0, 1e-3f) << "the clouds stay over the same ground";
  EXPECT_EQ(g_world.no_origin_shift, 0) << "no velocity is derived across the jump";
}

}  // namespace
