// The GL side's work counts: vertices handed to the vertex stage, and the
// samples a draw writes, which the depth test and a covered area bound.
#include <gtest/gtest.h>

#include "platform/gfx/gfx_work_counts.h"
#include "support_gfx.h"

namespace {

struct counted_rhw_vertex {
  float x, y, z, rhw;
  uint32_t colour;
};

struct gfx_work_counts_display : ::testing::Test {
  gfx_test_context ctx;
  void SetUp() override {
    gfx_reset_test_hooks();
    if (!gfx_open_test_device(64, 64, &ctx)) GTEST_SKIP() << "no display";
  }
  void TearDown() override { gfx_close_test_device(&ctx); }
  gfx_device* dev() { return ctx.device; }
};

// A screen quad over pixels [x0, x1) x [y0, y1) at depth z.
void draw_quad(gfx_device* d, float x0, float y0, float x1, float y1, float z) {
  const float l = x0 - 0.5f, t = y0 - 0.5f, r = x1 - 0.5f, b = y1 - 0.5f;
  const counted_rhw_vertex quad[4] = {{l, t, z, 1, 0xFF00FF00}, {r, t, z, 1, 0xFF00FF00},
                              {l, b, z, 1, 0xFF00FF00}, {r, b, z, 1, 0xFF00FF00}};
  d->draw_primitive_up(PT_TRIANGLESTRIP, 2, quad, sizeof(counted_rhw_vertex));
}

}  // namespace

TEST_F(gfx_work_counts_display, pixels_counted_are_those_that_pass_the_depth_test) {
  gfx_device* d = dev();
  d->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000, 1, 0);
  d->set_render_state(RS_LIGHTING, 0);
  d->set_render_state(RS_CULLMODE, CULL_NONE);
  d->set_render_state(RS_ZENABLE, ZB_TRUE);
  d->set_fvf(FVF_XYZRHW | FVF_DIFFUSE);
  d->begin_scene();
  const uint64_t vertices_before = gfx_vertices_drawn(d);
  gfx_begin_pixel_count(d);
  draw_quad(d, 0, 0, 32, 16, 0.25f);  // 512 pixels, nearest
  const uint64_t near_quad = gfx_end_pixel_count(d);
  gfx_begin_pixel_count(d);
  // Half of it lies behind the first quad: only the other half is written.
  draw_quad(d, 16, 0, 48, 16, 0.5f);
  const uint64_t behind = gfx_end_pixel_count(d);
  d->end_scene();
  EXPECT_EQ(near_quad, 512u);
  EXPECT_EQ(behind, 256u);
  EXPECT_EQ(gfx_vertices_drawn(d) - vertices_before, 8u) << "two strips of four vertices";
  // An end without a begin counts nothing.
  EXPECT_EQ(gfx_end_pixel_count(d), 0u);
}

TEST(gfx_work_counts, a_null_device_counts_nothing) {
  gfx_device* d = nullptr;
  ASSERT_EQ(gfx_create_null_device(16, 16, &d), S_OK);
  gfx_begin_pixel_count(d);
  EXPECT_EQ(gfx_end_pixel_count(d), 0u);
  EXPECT_EQ(gfx_vertices_drawn(d), 0u);
  d->release();
  EXPECT_EQ(gfx_vertices_drawn(nullptr), 0u);
}
