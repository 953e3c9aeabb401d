// The graphics device drawing through GL (Xvfb and llvmpipe): pixels read
// back and compared with what Direct3D 9 draws for the same calls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "support_gfx.h"

namespace {

struct rhw_vertex {
  float x, y, z, rhw;
  uint32_t colour;
};

struct colour_vertex {
  float x, y, z;
  uint32_t colour;
};

struct gfx_display : ::testing::Test {
  gfx_test_context ctx;
  void SetUp() override {
    gfx_reset_test_hooks();
    if (!gfx_open_test_device(64, 64, &ctx)) GTEST_SKIP() << "no display";
  }
  void TearDown() override { gfx_close_test_device(&ctx); }
  gfx_device* dev() { return ctx.device; }
  uint32_t at(const std::vector<uint32_t>& p, uint32_t x, uint32_t y) { return p[y * ctx.width + x]; }
  void flat_states() {
    dev()->set_render_state(RS_LIGHTING, 0);
    dev()->set_render_state(RS_ZENABLE, 0);
    dev()->set_render_state(RS_CULLMODE, CULL_NONE);
  }
};

}  // namespace

TEST_F(gfx_display, clear_colour_reads_back) {
  ASSERT_EQ(dev()->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF336699, 1, 0), S_OK);
  auto p = gfx_read_target(dev());
  ASSERT_EQ(p.size(), 64u * 64u);
  EXPECT_EQ(at(p, 0, 0), 0xFF336699u);
  EXPECT_EQ(at(p, 63, 63), 0xFF336699u);
  // A clear is limited to the viewport.
  gfx_viewport vp{8, 16, 8, 4, 0, 1};
  ASSERT_EQ(dev()->set_viewport(&vp), S_OK);
  ASSERT_EQ(dev()->clear(0, nullptr, CLEAR_TARGET, 0xFFFF0000, 1, 0), S_OK);
  p = gfx_read_target(dev());
  EXPECT_EQ(at(p, 8, 16), 0xFFFF0000u);
  EXPECT_EQ(at(p, 15, 19), 0xFFFF0000u);
  EXPECT_EQ(at(p, 16, 19), 0xFF336699u);
  EXPECT_EQ(at(p, 8, 20), 0xFF336699u);
  EXPECT_EQ(at(p, 7, 16), 0xFF336699u);
}

TEST_F(gfx_display, pre_transformed_quad_covers_pixels_as_direct3d) {
  dev()->clear(0, nullptr, CLEAR_TARGET, 0xFF000000, 1, 0);
  flat_states();
  dev()->set_fvf(FVF_XYZRHW | FVF_DIFFUSE);
  // The usual screen quad of Direct3D 9: edges at -0.5 cover pixels 10..19 and 4..7.
  const float l = 9.5f, t = 3.5f, r = 19.5f, b = 7.5f;
  const rhw_vertex quad[4] = {{l, t, 0.5f, 1, 0xFF00FF00}, {r, t, 0.5f, 1, 0xFF00FF00},
                              {l, b, 0.5f, 1, 0xFF00FF00}, {r, b, 0.5f, 1, 0xFF00FF00}};
  dev()->begin_scene();
  ASSERT_EQ(dev()->draw_primitive_up(PT_TRIANGLESTRIP, 2, quad, sizeof(rhw_vertex)), S_OK);
  dev()->end_scene();
  auto p = gfx_read_target(dev());
  EXPECT_EQ(at(p, 10, 4), 0xFF00FF00u);
  EXPECT_EQ(at(p, 19, 7), 0xFF00FF00u);
  EXPECT_EQ(at(p, 9, 4), 0xFF000000u);
  EXPECT_EQ(at(p, 20, 4), 0xFF000000u);
  EXPECT_EQ(at(p, 10, 3), 0xFF000000u);
  EXPECT_EQ(at(p, 10, 8), 0xFF000000u);
}

TEST_F(gfx_display, transformed_triangle_lands_upright) {
  dev()->clear(0, nullptr, CLEAR_TARGET, 0xFF000000, 1, 0);
  flat_states();
  dev()->set_fvf(FVF_XYZ | FVF_DIFFUSE);
  // Identity transforms: clip space is Direct3D's, +y at the top.
  const colour_vertex top_half[3] = {{-1, 1, 0.5f, 0xFFFF0000}, {1, 1, 0.5f, 0xFFFF0000}, {-1, 0, 0.5f, 0xFFFF0000}};
  dev()->begin_scene();
  ASSERT_EQ(dev()->draw_primitive_up(PT_TRIANGLELIST, 1, top_half, sizeof(colour_vertex)), S_OK);
  dev()->end_scene();
  auto p = gfx_read_target(dev());
  EXPECT_EQ(at(p, 2, 2), 0xFFFF0000u);    // top left
  EXPECT_EQ(at(p, 2, 60), 0xFF000000u);   // bottom left
  EXPECT_EQ(at(p, 60, 30), 0xFF000000u);  // below the diagonal
}
