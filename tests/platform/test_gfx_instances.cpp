// The indexed instanced draw on the null device: what it records and what
// it refuses.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_system.h"

namespace {

// Draws a four-corner quad as an indexed triangle list with per-instance data, then checks the
// recorded draw or the refusal. SetUp gives each test a fresh device and sets the vertex format
// that matches the layout of corner, so the tests only turn recording on and draw. TearDown
// expects release to return 0, so a device reference left behind fails the test.
struct instance_device : ::testing::Test {
  gfx_device* device = nullptr;
  void SetUp() override {
    gfx_reset_test_hooks();
    ASSERT_EQ(gfx_create_null_device(320, 240, &device), S_OK);
    device->set_fvf(FVF_XYZ | FVF_DIFFUSE);
  }
  void TearDown() override {
    if (device) {
      EXPECT_EQ(device->release(), 0u);
    }
    gfx_reset_test_hooks();
  }
};

struct corner {
  float x, y, z;
  uint32_t colour;
};

const corner quad[4] = {
    {-1, 2, 0, 0xFFFFFFFFu}, {1, 2, 0, 0xFFFFFFFFu}, {-1, 0, 0, 0xFFFFFFFFu}, {1, 0, 0, 0xFFFFFFFFu}};
const uint16_t quad_indices[6] = {0, 1, 2, 3, 2, 1};

}  // namespace

TEST_F(instance_device, records_every_instance_in_order_with_the_indexed_corners) {
  std::vector<gfx_instance> in(5);
  for (size_t i = 0; i < in.size(); ++i) in[i].x = static_cast<float>(i) * 1000.0f;  // most far outside any view
  device->set_recording(true);
  ASSERT_EQ(device->draw_indexed_primitive_up_instanced(PT_TRIANGLELIST, 4, 2, quad_indices, quad, sizeof(corner),
                                                        in.data(), 5),
            S_OK);
  const auto& draws = device->recorded_draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].instance_count, 5u);
  // Must hold before the loop below, which indexes the recorded instances by the size of the
  // input.
  ASSERT_EQ(draws[0].instances.size(), 5u);
  for (size_t i = 0; i < in.size(); ++i) EXPECT_FLOAT_EQ(draws[0].instances[i].x, in[i].x);
  EXPECT_EQ(draws[0].num_vertices, 4u);
  ASSERT_EQ(draws[0].indices.size(), 6u);
  for (size_t k = 0; k < 6; ++k) EXPECT_EQ(draws[0].indices[k], quad_indices[k]);
}

TEST_F(instance_device, refuses_indices_beyond_the_vertices_and_empty_draws) {
  const gfx_instance one;
  const uint16_t beyond[6] = {0, 1, 2, 4, 2, 1};
  device->set_recording(true);
  struct refused {
    uint32_t vertices, primitives;
    const uint16_t* indices;
    const gfx_instance* instances;
    uint32_t instance_count;
  };
  // Each row breaks one rule and keeps the rest valid: index 4 where the vertices are 0 to 3, null
  // instances, no instances, no vertices, no primitives, and 65537 vertices, one more than 16-bit
  // indices can address (0 to 65535).
  for (const refused& r : {refused{4, 2, beyond, &one, 1}, refused{4, 2, quad_indices, nullptr, 1},
                           refused{4, 2, quad_indices, &one, 0}, refused{0, 2, quad_indices, &one, 1},
                           refused{4, 0, quad_indices, &one, 1}, refused{65537, 2, quad_indices, &one, 1}})
    EXPECT_EQ(device->draw_indexed_primitive_up_instanced(PT_TRIANGLELIST, r.vertices, r.primitives, r.indices, quad,
                                                          sizeof(corner), r.instances, r.instance_count),
              D3DERR_INVALIDCALL);
  EXPECT_TRUE(device->recorded_draws().empty());
}
