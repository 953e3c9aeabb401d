#pragma once
// The design tests' scene: no terrain (the ground lies at the out-of-grid
// altitude, the sea at 0), the object roots, and a camera the tests place,
// over a null device of 800 x 600 in a private working folder holding box
// models.
#include <gtest/gtest.h>

#include "app/globals.h"
#include "scene/support_scene.h"

class frame;
struct mesh;

class design_test : public ::testing::Test {
 protected:
  static constexpr float view_width = 800, view_height = 600;

  void SetUp() override;
  void TearDown() override;

  // The camera at `position`, turned by heading (about y) and pitch (down
  // negative), radians; the view, projection and world follow.
  void place_camera(vec3 position, float heading = 0, float pitch = 0);
  // A box model of the size (m, standing on its base) under a root, its
  // base's centre at (x, y, z).
  mesh* add_box(frame* root, vec3 at, vec3 size = {10, 20, 10});
  // A plain frame holding `model` as a shared child, at (x, y, z).
  frame* add_holder(frame* root, frame* model, vec3 at);
  // The pixel where a world point shows.
  void pixel_of(vec3 p, float* x, float* y) const;

  temp_work_folder folder;
  null_device_session device{static_cast<uint32_t>(view_width), static_cast<uint32_t>(view_height)};
  mat4 eye, view, projection;
  float camera_heading = 0;
};
