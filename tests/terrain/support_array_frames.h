#pragma once
// Helpers of the object frame tests (arrays, decals, blinkers, mesh
// arrays): the terrain test's private folder with the scene's terrain on a
// flat fixture grid whose texture map the test paints, a null device that
// records draws, and a camera the frames read through the view pointers.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gfx/gfx.h"
#include "platform/math/math.h"
#include "support_terrain.h"

// A camera standing somewhere, looking along its heading (rad, 0 towards
// +z), level.
struct fixture_camera {
  mat4 world = mat4_identity();
  mat4 view = mat4_identity();
  mat4 projection = mat4_identity();
  mat4 rotation_y = mat4_identity();
  float fov = 1.0f;
  void place(vec3 position, float heading);
};

class array_frames_test : public terrain_test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Grid lines a side, cell size (m) and height (m) of the fixture ground.
  static constexpr int32_t grid_side = 64;
  static constexpr float grid_cell = 10.0f;
  static constexpr float ground_height = 20.0f;

  // Paints the texture rule of every grid corner by a rule of its column
  // and row.
  void paint(const std::function<uint8_t(int32_t column, int32_t row)>& rule);
  // The draws `draw` makes on the null device.
  std::vector<gfx_recorded_draw> record(const std::function<void()>& draw);
  // Draws kept from recording that are triangle lists (element quads).
  static std::vector<gfx_recorded_draw> quads(const std::vector<gfx_recorded_draw>& draws);
  // Quads drawn: instances of instanced draws plus single draws.
  static uint32_t quad_count(const std::vector<gfx_recorded_draw>& draws);

  gfx_device* device = nullptr;
  fixture_camera camera;
};

// A small model (one quad 2 m wide and 2 m high, with a material) at a
// data-tree path given with '/', under the working folder.
void write_quad_model(const std::string& root, const std::string& relative);
