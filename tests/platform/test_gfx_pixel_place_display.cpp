// A pixel program's place on the screen: gl_FragCoord and the viewport the
// pixel programs see give the same place in the viewport as the clip
// position carried from the vertex program (before the device's half-pixel
// shift), in the back buffer and in a render-target texture, with the
// viewport away from the target's corner and under perspective.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gfx/gfx_effect.h"
#include "platform/math/math.h"
#include "support_gfx.h"

namespace {

// Technique Carried: the place from the clip position as a varying;
// technique FromPixel: from gl_FragCoord and u_viewport. Both put it into
// red and green, 0..1 from the viewport's top left.
const char place_effect[] = R"fx(
parameter matrix g_mWorldViewProjection

technique Carried
  pass vertex=place_vs pixel=carried_ps

technique FromPixel
  pass vertex=place_vs pixel=from_pixel_ps

@vertex
void place_vs() {
  gl_Position = g_mWorldViewProjection * vec4(a_position.xyz, 1.0);
  v_tex2 = gl_Position;
}

@pixel
vec4 carried_ps() {
  return vec4(v_tex2.x / v_tex2.w * 0.5 + 0.5, 0.5 - v_tex2.y / v_tex2.w * 0.5, 0.0, 1.0);
}

vec4 from_pixel_ps() {
  return vec4((gl_FragCoord.xy - u_viewport.xy - 0.5) / u_viewport.zw, 0.0, 1.0);
}
)fx";

struct place_vertex {
  float x, y, z;
};

struct gfx_pixel_place_display : ::testing::Test {
  gfx_test_context ctx;
  gfx_effect* fx = nullptr;
  void SetUp() override {
    gfx_reset_test_hooks();
    if (!gfx_open_test_device(64, 64, &ctx)) GTEST_SKIP() << "no display";
    ASSERT_EQ(gfx_create_effect_from_text(ctx.device, place_effect, sizeof place_effect - 1, &fx), S_OK);
  }
  void TearDown() override {
    if (fx) fx->release();
    gfx_close_test_device(&ctx);
  }

  // A quad leaning away from the eye that covers the viewport, drawn by
  // `technique` into the device's current target.
  void draw(const char* technique) {
    gfx_device* d = ctx.device;
    d->set_render_state(RS_LIGHTING, 0);
    d->set_render_state(RS_ZENABLE, 0);
    d->set_render_state(RS_CULLMODE, CULL_NONE);
    d->clear(0, nullptr, CLEAR_TARGET, 0xFF0000FF, 1, 0);
    const mat4 projection = mat4_perspective_fov_lh(1.2f, 1.0f, 0.1f, 100.0f);
    d->set_fvf(FVF_XYZ);
    const place_vertex quad[4] = {{-30, -2, 4}, {30, -2, 4}, {-30, 30, 60}, {30, 30, 60}};
    fx->set_matrix("g_mWorldViewProjection", &projection);
    ASSERT_EQ(fx->set_technique(technique), S_OK);
    d->begin_scene();
    uint32_t passes = 0;
    ASSERT_EQ(fx->begin(&passes, 0), S_OK);
    ASSERT_EQ(fx->begin_pass(0), S_OK);
    ASSERT_EQ(d->draw_primitive_up(PT_TRIANGLESTRIP, 2, quad, sizeof(place_vertex)), S_OK);
    fx->end_pass();
    fx->end();
    d->end_scene();
  }

  // Both techniques' pictures of `target` (the back buffer when null) in
  // viewport `vp`.
  void compare_in(gfx_surface* target, const gfx_viewport& vp, uint32_t side) {
    gfx_device* d = ctx.device;
    d->set_viewport(&vp);
    draw("Carried");
    const std::vector<uint32_t> carried = gfx_read_target(d, target);
    d->set_viewport(&vp);
    draw("FromPixel");
    const std::vector<uint32_t> from_pixel = gfx_read_target(d, target);
    ASSERT_EQ(carried.size(), static_cast<size_t>(side) * side);
    ASSERT_EQ(from_pixel.size(), carried.size());
    size_t drawn = 0;
    for (uint32_t y = 0; y < side; ++y)
      for (uint32_t x = 0; x < side; ++x) {
        const uint32_t a = carried[y * side + x], b = from_pixel[y * side + x];
        const bool inside = x >= vp.x && x < vp.x + vp.width && y >= vp.y && y < vp.y + vp.height;
        if (inside && a != 0xFF0000FFu) ++drawn;
        EXPECT_LE(gfx_color_distance(a, b), 1) << "at " << x << ", " << y << std::hex << ": " << a << " " << b;
      }
    // The quad covers most of the viewport, and the places run across it:
    // the viewport's first column is near 0, its last near 1.
    EXPECT_GT(drawn, static_cast<size_t>(vp.width) * vp.height / 2);
    const uint32_t row = vp.y + vp.height / 2;
    EXPECT_LE((from_pixel[row * side + vp.x] >> 16) & 0xFF, 8u);
    EXPECT_GE((from_pixel[row * side + vp.x + vp.width - 1] >> 16) & 0xFF, 247u);
  }
};

TEST_F(gfx_pixel_place_display, pixel_place_from_the_viewport_is_the_carried_clip_position_in_the_back_buffer) {
  compare_in(nullptr, gfx_viewport{8, 16, 40, 44, 0, 1}, 64);
}

TEST_F(gfx_pixel_place_display, pixel_place_from_the_viewport_is_the_carried_clip_position_in_a_texture) {
  gfx_device* d = ctx.device;
  gfx_texture* texture = nullptr;
  ASSERT_EQ(d->create_texture(48, 48, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT, &texture), S_OK);
  gfx_surface* surface = nullptr;
  gfx_surface* back = nullptr;
  texture->get_surface_level(0, &surface);
  d->get_back_buffer(0, 0, 0, &back);
  d->set_render_target(0, surface);
  compare_in(surface, gfx_viewport{5, 3, 36, 40, 0, 1}, 48);
  d->set_render_target(0, back);
  back->release();
  surface->release();
  texture->release();
}

}  // namespace
