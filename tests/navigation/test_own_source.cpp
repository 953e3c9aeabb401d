// The displays' source: the own vehicle's main frame, heading and speed, or
// the camera's position, frame heading and forward speed without one.
#include <gtest/gtest.h>

#include "app/globals.h"
#include "navigation/own_source.h"
#include "platform/math/math.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"

namespace {

// Tests where the displays take position, heading and speed from: the own vehicle if it has a
// frame, otherwise the camera. The fixture saves the global scene and world values that a test
// overwrites and restores them afterwards. It raises the world origin by 1000 m, so an altitude
// that ignored the offset would show.
class own_source_test : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_world = g_scene.world;
    saved_motion = g_scene.motion;
    saved_frame_time = g_world.real_frame_time;
    g_world.origin_offset = {0, 1000, 0};
  }
  // The scene lets go of the vehicle before it is freed. Its frame is deleted separately and the
  // pointer cleared first, which also works when there was no frame.
  void TearDown() override {
    g_scene.own_vehicle = nullptr;
    if (boat) {
      delete boat->frame;
      boat->frame = nullptr;
      delete boat;
    }
    g_scene.world = saved_world;
    g_scene.motion = saved_motion;
    g_world.real_frame_time = saved_frame_time;
    g_world.origin_offset = {};
  }
  mat4 saved_world;
  std::array<float, 4> saved_motion{};
  float saved_frame_time = 0;
  vehicle* boat = nullptr;
};

TEST_F(own_source_test, the_camera_without_an_own_vehicle) {
  // Looking east-north-east: the frame turned 1.2 rad clockwise from north.
  g_scene.world = mat4_rotation_y(1.2f) * mat4_translation(10, 20, 30);
  g_scene.motion = {0, 0, 0.5f, 0};
  g_world.real_frame_time = 0.02f;
  const own_source_fix f = own_source();
  EXPECT_EQ(f.own, nullptr);
  EXPECT_FLOAT_EQ(f.position.x, 10);
  EXPECT_FLOAT_EQ(f.position.z, 30);
  EXPECT_FLOAT_EQ(f.altitude, 1020);
  EXPECT_NEAR(f.heading, 1.2f, 1e-5f);
  // Forward motion is a distance per frame: 0.5 m in 0.02 s makes 25 m/s.
  EXPECT_NEAR(f.speed, 25.0f, 1e-4f);
  float east = 0, north = 0;
  // The expected position comes from the same conversion applied to the camera's x and z.
  g_world.world_to_geo(&east, &north, 10, 30);
  EXPECT_FLOAT_EQ(f.east, east);
  EXPECT_FLOAT_EQ(f.north, north);
  EXPECT_NEAR(own_source_heading(), 1.2f, 1e-5f);
}

TEST_F(own_source_test, the_own_vehicle_when_there_is_one) {
  // The camera is put elsewhere, so a value taken from the wrong source would not match.
  g_scene.world = mat4_translation(10, 20, 30);
  boat = new vehicle;
  boat->frame = new frame;
  boat->frame->world = mat4_translation(-5, 1, 7);
  boat->heading = -0.4f;
  boat->speed = 3.0f;
  g_scene.own_vehicle = boat;
  const own_source_fix f = own_source();
  EXPECT_EQ(f.own, boat);
  EXPECT_FLOAT_EQ(f.position.x, -5);
  EXPECT_FLOAT_EQ(own_source_position().z, 7);
  EXPECT_FLOAT_EQ(f.altitude, 1001);
  // The frame isn't rotated, so this can only be the vehicle's own field, passed on without
  // wrapping to a positive angle.
  EXPECT_FLOAT_EQ(f.heading, -0.4f);
  EXPECT_FLOAT_EQ(f.speed, 3.0f);
}

TEST_F(own_source_test, a_vehicle_without_its_frame_falls_back_to_the_camera) {
  g_scene.world = mat4_translation(10, 20, 30);
  boat = new vehicle;
  g_scene.own_vehicle = boat;
  const own_source_fix f = own_source();
  // own is null although the scene has an own vehicle, so callers can tell the camera was used.
  EXPECT_EQ(f.own, nullptr);
  EXPECT_FLOAT_EQ(f.position.x, 10);
}

}  // namespace
