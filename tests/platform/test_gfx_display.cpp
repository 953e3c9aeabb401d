// The graphics device drawing through GL (Xvfb and llvmpipe): pixels read
// back and compared with what Direct3D 9 draws for the same calls.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support_gfx.h"

namespace {

// Matches FVF_XYZRHW | FVF_DIFFUSE: four floats, then the packed ARGB colour, 20 bytes with no
// padding. The draws pass sizeof as the stride, so the field order and the vertex format have to
// change together. Positions are already in pixels and skip the transforms.
struct rhw_vertex {
  float x, y, z, rhw;
  uint32_t colour;
};

// Matches FVF_XYZ | FVF_DIFFUSE, 16 bytes. Positions go through the world, view and projection
// transforms; with those at identity they are clip-space coordinates.
struct colour_vertex {
  float x, y, z;
  uint32_t colour;
};

// Opens a 64x64 device before each test and closes it afterwards, so a test may leave render
// states changed. Objects are different: every reference a test takes has to be released before
// its body ends.
struct gfx_display : ::testing::Test {
  gfx_test_context ctx;
  // A skip here keeps the test body from running, but googletest still calls TearDown, which is
  // why that one looks for a null device.
  void SetUp() override {
    gfx_reset_test_hooks();
    if (!gfx_open_test_device(64, 64, &ctx)) GTEST_SKIP() << "no display";
  }
  void TearDown() override {
    // Whatever a test made on the device it also lets go of: a forgotten
    // object keeps the device, and its window's GL context, alive.
    if (dev()) {
      // The one remaining reference is the context's own, so the count has to be read before the
      // device is closed. An EXPECT rather than an ASSERT lets the close below run even after a
      // leak.
      EXPECT_EQ(dev()->ref_count(), 1u) << "objects of this test still hold the device";
    }
    gfx_close_test_device(&ctx);
  }
  gfx_device* dev() { return ctx.device; }
  // Row 0 is the top row. The row length is the width of the test window, so this suits only
  // images 64 pixels wide; the tests with 32x32 or 4x4 surfaces compute their index by hand.
  uint32_t at(const std::vector<uint32_t>& p, uint32_t x, uint32_t y) { return p[y * ctx.width + x]; }
  // Makes a draw depend on its vertex colours and textures alone. Without lighting the diffuse
  // colour passes through, without the depth test the later draw wins and no depth clear is
  // needed, and without culling the winding of a quad does not matter.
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
  // Fatal on a mismatch, because the probes below index the vector without a bounds check.
  ASSERT_EQ(p.size(), 64u * 64u);
  EXPECT_EQ(at(p, 0, 0), 0xFF336699u);
  EXPECT_EQ(at(p, 63, 63), 0xFF336699u);
  // A clear is limited to the viewport.
  gfx_viewport vp{8, 16, 8, 4, 0, 1};
  // The rectangle starts at (8, 16) and is 8 wide and 4 high, so it holds columns 8..15 and rows
  // 16..19. The probes take its first and last pixel, then the neighbours just past the right,
  // bottom and left edges, which must keep the first clear's colour.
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
  // Strip order is top left, top right, bottom left, bottom right, so the two triangles share a
  // diagonal and leave no gap. The other quads in these tests use the same order.
  const rhw_vertex quad[4] = {{l, t, 0.5f, 1, 0xFF00FF00}, {r, t, 0.5f, 1, 0xFF00FF00},
                              {l, b, 0.5f, 1, 0xFF00FF00}, {r, b, 0.5f, 1, 0xFF00FF00}};
  dev()->begin_scene();
  ASSERT_EQ(dev()->draw_primitive_up(PT_TRIANGLESTRIP, 2, quad, sizeof(rhw_vertex)), S_OK);
  dev()->end_scene();
  auto p = gfx_read_target(dev());
  // Direct3D 9 puts pixel centres at whole coordinates, so column 10 is inside (9.5 < 10) and
  // column 20 is outside (20 > 19.5). GL has its centres at .5, so a device that left out the
  // half-pixel shift would put these edges exactly on pixel centres.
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
  // On the 64x64 target the corners land at (0, 0), (64, 0) and (0, 32). The slanted edge
  // therefore falls from row 32 at the left to row 0 at the right: at column 2 it is near row 31,
  // at column 60 near row 2, so (60, 30) is well below it.
  ASSERT_EQ(dev()->draw_primitive_up(PT_TRIANGLELIST, 1, top_half, sizeof(colour_vertex)), S_OK);
  dev()->end_scene();
  auto p = gfx_read_target(dev());
  EXPECT_EQ(at(p, 2, 2), 0xFFFF0000u);    // top left
  EXPECT_EQ(at(p, 2, 60), 0xFF000000u);   // bottom left
  EXPECT_EQ(at(p, 60, 30), 0xFF000000u);  // below the diagonal
}

namespace {

// Matches FVF_XYZ | FVF_NORMAL | FVF_TEX1, 32 bytes. There is no vertex colour, so the lit colour
// comes from the material.
struct lit_vertex {
  float x, y, z;
  float nx, ny, nz;
  float u, v;
};

// Matches FVF_XYZRHW | FVF_DIFFUSE | FVF_TEX1, 28 bytes. The vertex format fixes the order:
// position, then colour, then texture coordinates.
struct textured_rhw {
  float x, y, z, rhw;
  uint32_t colour;
  float u, v;
};

// A texture of w x h A8R8G8B8 texels, row 0 first.
gfx_texture* make_texture(gfx_device* d, uint32_t w, uint32_t h, const uint32_t* texels,
                          pixel_format format = FMT_A8R8G8B8) {
  // Returns null when the texture cannot be created; when only the lock fails, the texture comes
  // back unfilled. The caller owns the returned reference.
  gfx_texture* t = nullptr;
  if (failed(d->create_texture(w, h, 1, 0, format, POOL_MANAGED, &t))) return nullptr;
  gfx_locked_rect lr;
  if (succeeded(t->lock_rect(0, &lr, nullptr, 0))) {
    // Rows are copied one at a time because the pitch of the locked memory may be larger than w *
    // 4. The copy assumes four bytes a texel, so another format passed in has to have that size
    // too.
    for (uint32_t y = 0; y < h; ++y) std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch, texels + y * w, w * 4);
    t->unlock_rect(0);
  }
  return t;
}

// Takes pixel edges and moves them by half a pixel, so that l = 0, r = 32 becomes -0.5..31.5 and
// covers exactly columns 0..31. Texture coordinates run 0..1 over the quad, which puts pixel
// centres on texel centres when the sizes match. The vertex format stays set afterwards, and the
// caller has to be inside a scene.
void screen_quad(gfx_device* d, float l, float t, float r, float b, uint32_t colour) {
  const textured_rhw q[4] = {{l - 0.5f, t - 0.5f, 0.5f, 1, colour, 0, 0},
                             {r - 0.5f, t - 0.5f, 0.5f, 1, colour, 1, 0},
                             {l - 0.5f, b - 0.5f, 0.5f, 1, colour, 0, 1},
                             {r - 0.5f, b - 0.5f, 0.5f, 1, colour, 1, 1}};
  d->set_fvf(FVF_XYZRHW | FVF_DIFFUSE | FVF_TEX1);
  d->draw_primitive_up(PT_TRIANGLESTRIP, 2, q, sizeof(textured_rhw));
}

uint32_t pack(float r, float g, float b, float a) { return gfx_color_argb(r, g, b, a); }

// Written for row vectors: z' = z * 100/99 - 100/99 and w' = z. Depth 1 gives 0 / 1 = 0 and depth
// 100 gives 100 / 100 = 1. The entries not assigned here rely on a new mat4 being all zeros.
mat4 perspective_90() {
  // Direct3D's perspective projection, 90 degrees, square, near 1, far 100.
  mat4 m;
  m.m[0][0] = 1;
  m.m[1][1] = 1;
  m.m[2][2] = 100.0f / 99.0f;
  m.m[2][3] = 1;
  m.m[3][2] = -100.0f / 99.0f;
  return m;
}

}  // namespace

TEST_F(gfx_display, lit_textured_fogged_quad_matches_the_reference) {
  // Top row red and green, bottom row blue and white, so a flip or a swap of either axis shows up
  // in at least one probe.
  const uint32_t texels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  gfx_texture* tex = make_texture(dev(), 2, 2, texels);
  ASSERT_NE(tex, nullptr);
  mat4 proj = perspective_90();
  // World and view stay at identity, so the vertex z below is the eye depth.
  dev()->set_transform(TS_PROJECTION, &proj);
  gfx_material m;
  m.diffuse = {0.8f, 0.6f, 0.4f, 1};
  m.ambient = {0.2f, 0.2f, 0.2f, 1};
  dev()->set_material(&m);
  gfx_light light;
  light.type = LIGHT_DIRECTIONAL;
  light.diffuse = {1, 1, 1, 1};
  light.ambient = {0.1f, 0.1f, 0.1f, 1};
  // The light travels along +z and the quad's normals point along -z, so the diffuse factor N.L is
  // exactly 1 and drops out of the expected value.
  light.direction = {0, 0, 1};
  dev()->set_light(0, &light);
  dev()->light_enable(0, true);
  dev()->set_render_state(RS_AMBIENT, 0xFF404040);
  dev()->set_render_state(RS_FOGENABLE, 1);
  dev()->set_render_state(RS_FOGTABLEMODE, FOG_EXP);
  // Render states carry 32-bit integers; a float state takes the bit pattern of the float, not its
  // value converted to an integer.
  dev()->set_render_state(RS_FOGDENSITY, gfx_float_bits(0.1f));
  dev()->set_render_state(RS_FOGCOLOR, 0xFF808080);
  dev()->set_texture(0, tex);
  dev()->set_fvf(FVF_XYZ | FVF_NORMAL | FVF_TEX1);
  // Facing the camera at eye depth 5: corners (-4, 4) top left with (u, v) = (0, 0).
  const lit_vertex quad[4] = {{-4, 4, 5, 0, 0, -1, 0, 0},
                              {4, 4, 5, 0, 0, -1, 1, 0},
                              {-4, -4, 5, 0, 0, -1, 0, 1},
                              {4, -4, 5, 0, 0, -1, 1, 1}};
  dev()->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000, 1, 0);
  dev()->begin_scene();
  ASSERT_EQ(dev()->draw_primitive_up(PT_TRIANGLESTRIP, 2, quad, sizeof(lit_vertex)), S_OK);
  dev()->end_scene();
  auto p = gfx_read_target(dev());

  // The fixed-function result by hand: lit colour, modulated, fogged.
  const float ambient = 0x40 / 255.0f + 0.1f;
  // The ambient sum is 0.251 + 0.1 = 0.351, scaled by the material's 0.2 to about 0.07. The
  // channels become 0.87, 0.67 and 0.47; none passes 1, so the sum needs no clamp here.
  const float lit[3] = {0.2f * ambient + 0.8f, 0.2f * ambient + 0.6f, 0.2f * ambient + 0.4f};
  // Exponential fog keeps e^(-depth * density) of the surface colour: e^-0.5 = 0.607. The depth is
  // the eye depth of 5, not the 0..1 value of the depth buffer.
  const float f = std::exp(-5 * 0.1f), fog = 0x80 / 255.0f;
  auto expected = [&](uint32_t texel) {
    float c[3];
    for (int i = 0; i < 3; ++i) {
      // Shifts of 16, 8 and 0 pick red, green and blue. For the red texel the red channel is 0.607
      // * 0.87 + 0.393 * 0.502 = 0.725. Its green channel has no surface part and gets the fog
      // share alone, 0.197.
      float t = ((texel >> (16 - 8 * i)) & 0xFF) / 255.0f;
      c[i] = f * (t * lit[i]) + (1 - f) * fog;
    }
    return pack(c[0], c[1], c[2], 1);
  };
  const struct {
    uint32_t x, y, texel;
  } probes[] = {{20, 20, texels[0]}, {44, 20, texels[1]}, {20, 44, texels[2]}, {44, 44, texels[3]}};
  // Two steps of tolerance absorb rounding in the lighting, filtering and fog arithmetic, which
  // need not match the float computation bit for bit.
  for (const auto& pr : probes)
    EXPECT_LE(gfx_color_distance(at(p, pr.x, pr.y), expected(pr.texel)), 2)
        << pr.x << "," << pr.y << " got " << std::hex << at(p, pr.x, pr.y) << " want " << expected(pr.texel);
  EXPECT_EQ(at(p, 2, 2), 0xFF000000u);  // outside the quad
  // Unbound before the release, because the device keeps a reference to a bound texture and the
  // texture would outlive the call below.
  dev()->set_texture(0, nullptr);
  tex->release();
}

TEST_F(gfx_display, alpha_test_and_blending) {
  flat_states();
  // Left texel alpha 0, right texel alpha 255.
  const uint32_t texels[2] = {0x00FF0000, 0xFFFF0000};
  // Stretched over 32 columns, the transparent texel covers columns 0..15 and the opaque one
  // 16..31; both are red, so only alpha decides which is seen.
  gfx_texture* tex = make_texture(dev(), 2, 1, texels);
  dev()->clear(0, nullptr, CLEAR_TARGET, 0xFFFFFFFF, 1, 0);
  dev()->begin_scene();
  dev()->set_texture(0, tex);
  dev()->set_render_state(RS_ALPHATESTENABLE, 1);
  dev()->set_render_state(RS_ALPHAFUNC, CMP_GREATEREQUAL);
  // With GREATEREQUAL and a reference of 1, alpha 0 is the one value that fails. The alpha tested
  // is the texture's, since stage 0 selects its first alpha argument by default and that is the
  // texture.
  dev()->set_render_state(RS_ALPHAREF, 1);
  screen_quad(dev(), 0, 0, 32, 16, 0xFFFFFFFF);
  dev()->set_render_state(RS_ALPHATESTENABLE, 0);
  dev()->set_texture(0, nullptr);
  // Untextured: the stage reads white, so alpha comes from the vertex when
  // the alpha operation modulates.
  dev()->set_texture_stage_state(0, TSS_ALPHAOP, TOP_MODULATE);
  dev()->set_render_state(RS_ALPHABLENDENABLE, 1);
  dev()->set_render_state(RS_SRCBLEND, BLEND_SRCALPHA);
  dev()->set_render_state(RS_DESTBLEND, BLEND_INVSRCALPHA);
  // Half-transparent blue over white: 0.502 * (0, 0, 1) + 0.498 * (1, 1, 1) gives about (0.498,
  // 0.498, 1), the 7F7FFF looked for below.
  screen_quad(dev(), 0, 32, 32, 48, 0x800000FF);
  dev()->set_render_state(RS_DESTBLEND, BLEND_ONE);
  screen_quad(dev(), 32, 32, 64, 48, 0xFF00FF00);  // additive onto white stays white-green
  dev()->end_scene();
  auto p = gfx_read_target(dev());
  EXPECT_EQ(at(p, 4, 8), 0xFFFFFFFFu);   // alpha 0: tested away
  EXPECT_EQ(at(p, 28, 8), 0xFFFF0000u);  // alpha 255: drawn
  EXPECT_LE(gfx_color_distance(at(p, 10, 40), 0xFF7F7FFF), 2) << std::hex << at(p, 10, 40);
  // The source alpha is 1, so green is added in full to a white that is already at the maximum.
  // The sum has to saturate; wrapping round would darken the green channel.
  EXPECT_EQ(at(p, 40, 40), 0xFFFFFFFFu);
  dev()->set_render_state(RS_ALPHABLENDENABLE, 0);
  tex->release();
}

TEST_F(gfx_display, texture_stage_operations) {
  flat_states();
  // The alpha of 0x80, about one half, matters only to the BLENDTEXTUREALPHA row; the other rows
  // work on colour alone.
  const uint32_t texel = 0x80406080;
  gfx_texture* tex = make_texture(dev(), 1, 1, &texel);
  dev()->set_texture(0, tex);
  dev()->set_render_state(RS_TEXTUREFACTOR, 0xFF204060);
  // One stage 0 colour operation with its two arguments and the RGB it should give for the diffuse
  // grey 0x808080, about 0.5. For example, ADD gives 0x40 + 0x20 = 0x60 in red, and MODULATE2X
  // gives 2 * 0x40 * 0.5 = 0x40, the texel again. BLENDTEXTUREALPHA mixes arg1 * alpha + arg2 * (1
  // - alpha): 0.063 + 0.25 in red, about 0x50.
  struct row {
    uint32_t op, arg1, arg2;
    uint32_t expected;
  } rows[] = {
      {TOP_SELECTARG1, TA_TEXTURE, TA_DIFFUSE, 0x406080},
      {TOP_SELECTARG2, TA_TEXTURE, TA_TFACTOR, 0x204060},
      {TOP_MODULATE, TA_TEXTURE, TA_DIFFUSE, pack(0x40 / 255.0f * 0.5f, 0x60 / 255.0f * 0.5f, 0x80 / 255.0f * 0.5f, 1)},
      {TOP_MODULATE2X, TA_TEXTURE, TA_DIFFUSE, 0x406080},
      {TOP_ADD, TA_TEXTURE, TA_TFACTOR, 0x60A0E0},
      {TOP_BLENDTEXTUREALPHA, TA_TFACTOR, TA_DIFFUSE,
       pack(0.5f * 0x20 / 255.0f + 0.5f * 0.5f, 0.5f * 0x40 / 255.0f + 0.25f, 0.5f * 0x60 / 255.0f + 0.25f, 1)},
      {TOP_SUBTRACT, TA_TEXTURE | TA_COMPLEMENT, TA_TFACTOR, pack(1 - 0x40 / 255.0f - 0x20 / 255.0f,
                                                                  1 - 0x60 / 255.0f - 0x40 / 255.0f,
                                                                  1 - 0x80 / 255.0f - 0x60 / 255.0f, 1)},
  };
  dev()->clear(0, nullptr, CLEAR_TARGET, 0xFF000000, 1, 0);
  dev()->begin_scene();
  for (uint32_t i = 0; i < std::size(rows); ++i) {
    dev()->set_texture_stage_state(0, TSS_COLOROP, rows[i].op);
    dev()->set_texture_stage_state(0, TSS_COLORARG1, rows[i].arg1);
    dev()->set_texture_stage_state(0, TSS_COLORARG2, rows[i].arg2);
    // Each row gets a cell of 8 columns. Seven rows use 56 of the 64; the target has room for one
    // more before the cells run off its right edge.
    float x = static_cast<float>(i * 8);
    screen_quad(dev(), x, 0, x + 8, 8, 0xFF808080);
  }
  dev()->end_scene();
  auto p = gfx_read_target(dev());
  // Column i * 8 + 4 is the middle of a cell, away from its neighbours. The expected values hold
  // no alpha, or an alpha of 1, so the full alpha is put in for the comparison.
  for (uint32_t i = 0; i < std::size(rows); ++i)
    EXPECT_LE(gfx_color_distance(at(p, i * 8 + 4, 4), 0xFF000000u | rows[i].expected), 2)
        << "row " << i << " got " << std::hex << at(p, i * 8 + 4, 4);
  dev()->set_texture(0, nullptr);
  tex->release();
}

// GL counts rows from the bottom, so a device may have to flip y for one kind of target and not
// for the other. A flip reverses the winding on screen, so each cull mode is tried on both the
// back buffer and a texture, with pre-transformed and with transformed vertices.
TEST_F(gfx_display, cull_modes_keep_direct3d_winding_in_window_and_texture) {
  gfx_texture* target = nullptr;
  // The same size as the window, so that at() and the pixel positions below hold for both targets.
  ASSERT_EQ(dev()->create_texture(64, 64, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT, &target), S_OK);
  gfx_surface* target_surface = nullptr;
  target->get_surface_level(0, &target_surface);
  gfx_surface* back = nullptr;
  dev()->get_back_buffer(0, 0, 0, &back);
  // Left triangle clockwise on screen, right one counter-clockwise.
  const rhw_vertex cw[3] = {{4, 4, 0.5f, 1, 0xFFFF0000}, {28, 4, 0.5f, 1, 0xFFFF0000}, {4, 28, 0.5f, 1, 0xFFFF0000}};
  const rhw_vertex ccw[3] = {
      {36, 4, 0.5f, 1, 0xFF00FF00}, {36, 28, 0.5f, 1, 0xFF00FF00}, {60, 4, 0.5f, 1, 0xFF00FF00}};
  // The same two in clip space (identity transforms) below them.
  const colour_vertex cw3[3] = {{-0.9f, -0.1f, 0.5f, 0xFFFF0000}, {-0.1f, -0.1f, 0.5f, 0xFFFF0000},
                                {-0.9f, -0.9f, 0.5f, 0xFFFF0000}};
  // In pixels the corners are about (35, 35), (35, 61) and (61, 35), so the probe at (40, 40) is
  // well inside. The clockwise twin sits 32 columns to the left, where the probe is (8, 40).
  const colour_vertex ccw3[3] = {{0.1f, -0.1f, 0.5f, 0xFF00FF00}, {0.1f, -0.9f, 0.5f, 0xFF00FF00},
                                 {0.9f, -0.1f, 0.5f, 0xFF00FF00}};
  // Direct3D names the winding that is removed, not the one that is kept: CULL_CW hides the
  // clockwise triangle and shows the other.
  struct row {
    uint32_t cull;
    bool cw_shown, ccw_shown;
  } rows[] = {{CULL_NONE, true, true}, {CULL_CW, false, true}, {CULL_CCW, true, false}};
  for (gfx_surface* rt : {back, target_surface}) {
    for (const row& r : rows) {
      dev()->set_render_target(0, rt);
      dev()->set_render_state(RS_LIGHTING, 0);
      dev()->set_render_state(RS_ZENABLE, 0);
      dev()->set_render_state(RS_CULLMODE, r.cull);
      // Cleared for every mode, or a triangle drawn under the previous mode would still be there
      // when this one should have culled it.
      dev()->clear(0, nullptr, CLEAR_TARGET, 0xFF000000, 1, 0);
      dev()->begin_scene();
      dev()->set_fvf(FVF_XYZRHW | FVF_DIFFUSE);
      dev()->draw_primitive_up(PT_TRIANGLELIST, 1, cw, sizeof(rhw_vertex));
      dev()->draw_primitive_up(PT_TRIANGLELIST, 1, ccw, sizeof(rhw_vertex));
      dev()->set_fvf(FVF_XYZ | FVF_DIFFUSE);
      dev()->draw_primitive_up(PT_TRIANGLELIST, 1, cw3, sizeof(colour_vertex));
      dev()->draw_primitive_up(PT_TRIANGLELIST, 1, ccw3, sizeof(colour_vertex));
      dev()->end_scene();
      // The surface is passed explicitly, and its pixels come back with row 0 at the top for a
      // texture as well as for the window.
      auto p = gfx_read_target(dev(), rt);
      SCOPED_TRACE(rt == back ? "back buffer" : "render target texture");
      SCOPED_TRACE(r.cull);
      EXPECT_EQ(at(p, 8, 8), r.cw_shown ? 0xFFFF0000u : 0xFF000000u);
      EXPECT_EQ(at(p, 40, 8), r.ccw_shown ? 0xFF00FF00u : 0xFF000000u);
      EXPECT_EQ(at(p, 8, 40), r.cw_shown ? 0xFFFF0000u : 0xFF000000u);
      EXPECT_EQ(at(p, 40, 40), r.ccw_shown ? 0xFF00FF00u : 0xFF000000u);
    }
  }
  // The device goes back to its own back buffer before the references are dropped; while the
  // texture's surface is the current target the device still holds it.
  dev()->set_render_target(0, back);
  back->release();
  target_surface->release();
  target->release();
}

// The same four vertices are drawn twice with a viewport change in between. Each draw has to use
// the viewport set at its own time: if the first were held back past the change, the pixels
// outside the small rectangle would stay black.
TEST_F(gfx_display, viewport_places_clip_space_between_draws) {
  flat_states();
  dev()->set_fvf(FVF_XYZ | FVF_DIFFUSE);
  const colour_vertex quad[4] = {{-1, 1, 0.5f, 0xFFFF00FF}, {1, 1, 0.5f, 0xFFFF00FF},
                                 {-1, -1, 0.5f, 0xFFFF00FF}, {1, -1, 0.5f, 0xFFFF00FF}};
  dev()->clear(0, nullptr, CLEAR_TARGET, 0xFF000000, 1, 0);
  dev()->begin_scene();
  dev()->draw_primitive_up(PT_TRIANGLESTRIP, 2, quad, sizeof(colour_vertex));  // the whole target
  // Columns 32..63 and rows 0..15. The probes below take two pixels inside it, then the row just
  // under it and the column just left of it, which must still show the first draw.
  gfx_viewport vp{32, 0, 32, 16, 0, 1};
  dev()->set_viewport(&vp);
  // Selecting the texture factor as the second argument changes the colour of the second draw
  // without touching the vertex data.
  dev()->set_texture_stage_state(0, TSS_COLOROP, TOP_SELECTARG2);
  dev()->set_texture_stage_state(0, TSS_COLORARG2, TA_TFACTOR);
  dev()->set_render_state(RS_TEXTUREFACTOR, 0xFF00FFFF);
  dev()->draw_primitive_up(PT_TRIANGLESTRIP, 2, quad, sizeof(colour_vertex));  // the top right only
  dev()->end_scene();
  auto p = gfx_read_target(dev());
  EXPECT_EQ(at(p, 40, 8), 0xFF00FFFFu);
  EXPECT_EQ(at(p, 63, 15), 0xFF00FFFFu);
  EXPECT_EQ(at(p, 40, 16), 0xFFFF00FFu);
  EXPECT_EQ(at(p, 31, 8), 0xFFFF00FFu);
}

TEST_F(gfx_display, user_clip_plane_cuts_a_quad) {
  flat_states();
  dev()->set_fvf(FVF_XYZ | FVF_DIFFUSE);
  const colour_vertex quad[4] = {{-1, 1, 0.5f, 0xFFFFFF00}, {1, 1, 0.5f, 0xFFFFFF00},
                                 {-1, -1, 0.5f, 0xFFFFFF00}, {1, -1, 0.5f, 0xFFFFFF00}};
  // World space (identity transforms): keep x >= 0.25.
  const float plane[4] = {1, 0, 0, -0.25f};
  // A point is kept where a*x + b*y + c*z + d >= 0, here x - 0.25 >= 0. The right part of the quad
  // survives.
  dev()->set_clip_plane(0, plane);
  // The value is a bit mask with one bit for each plane: 1 enables plane 0, while plane 1 would
  // need 2.
  dev()->set_render_state(RS_CLIPPLANEENABLE, 1);
  dev()->clear(0, nullptr, CLEAR_TARGET, 0xFF000000, 1, 0);
  dev()->begin_scene();
  dev()->draw_primitive_up(PT_TRIANGLESTRIP, 2, quad, sizeof(colour_vertex));
  dev()->end_scene();
  auto p = gfx_read_target(dev());
  // x = 0.25 is pixel column 40.
  EXPECT_EQ(at(p, 38, 32), 0xFF000000u);
  // Clip x maps to (x + 1) * 32, so 0.25 gives 40. The probes stand two columns either side of
  // that, clear of any rounding at the cut.
  EXPECT_EQ(at(p, 42, 32), 0xFFFFFF00u);
  EXPECT_EQ(at(p, 10, 10), 0xFF000000u);
  dev()->set_render_state(RS_CLIPPLANEENABLE, 0);
}

TEST_F(gfx_display, render_target_texture_reads_back_and_textures_upright) {
  gfx_texture* target = nullptr;
  ASSERT_EQ(dev()->create_texture(32, 32, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT, &target), S_OK);
  gfx_surface* surface = nullptr;
  target->get_surface_level(0, &surface);
  gfx_surface* back = nullptr;
  dev()->get_back_buffer(0, 0, 0, &back);
  // Into the texture: the top half red by clip space.
  dev()->set_render_target(0, surface);
  // Called after the target has changed, but these are device states and hold for the back buffer
  // pass further down as well.
  flat_states();
  dev()->clear(0, nullptr, CLEAR_TARGET, 0xFF0000FF, 1, 0);
  dev()->set_fvf(FVF_XYZ | FVF_DIFFUSE);
  // Clip y from 1 down to 0 is the upper half, rows 0..15 of the 32. An image stored upside down
  // would swap the red and blue read back below.
  const colour_vertex top[4] = {{-1, 1, 0.5f, 0xFFFF0000}, {1, 1, 0.5f, 0xFFFF0000},
                                {-1, 0, 0.5f, 0xFFFF0000}, {1, 0, 0.5f, 0xFFFF0000}};
  dev()->begin_scene();
  dev()->draw_primitive_up(PT_TRIANGLESTRIP, 2, top, sizeof(colour_vertex));
  dev()->end_scene();
  auto p = gfx_read_target(dev(), surface);
  // This image is 32 wide, so the probes multiply the row by 32 instead of going through at().
  ASSERT_EQ(p.size(), 32u * 32u);
  EXPECT_EQ(p[2 * 32 + 2], 0xFFFF0000u);   // row 2: top
  EXPECT_EQ(p[29 * 32 + 2], 0xFF0000FFu);  // row 29: bottom

  // The texture on the back buffer: v = 0 at its top row.
  dev()->set_render_target(0, back);
  dev()->clear(0, nullptr, CLEAR_TARGET, 0xFF000000, 1, 0);
  dev()->set_texture(0, target);
  // Takes the texture colour alone, with no influence from the white vertex colour.
  dev()->set_texture_stage_state(0, TSS_COLOROP, TOP_SELECTARG1);
  dev()->begin_scene();
  screen_quad(dev(), 0, 0, 64, 64, 0xFFFFFFFF);
  dev()->end_scene();
  // The texture is a copy destination next, so it must no longer be bound for sampling; unbinding
  // also drops the device's reference before the release at the end.
  dev()->set_texture(0, nullptr);
  p = gfx_read_target(dev());
  EXPECT_EQ(at(p, 10, 5), 0xFFFF0000u);
  EXPECT_EQ(at(p, 10, 58), 0xFF0000FFu);

  // A copy of the back buffer's top left into the texture, scaled down.
  win_rect src{0, 0, 64, 64};
  // The source rectangle is the whole 64x64 back buffer and the null destination means the whole
  // 32x32 surface, so each texel stands for a 2x2 block. Texel row 1 comes from around row 3, in
  // the red half, and row 30 from around row 61, in the blue one.
  ASSERT_EQ(dev()->stretch_rect(back, &src, surface, nullptr, TEXF_POINT), S_OK);
  p = gfx_read_target(dev(), surface);
  EXPECT_EQ(p[1 * 32 + 1], 0xFFFF0000u);
  EXPECT_EQ(p[30 * 32 + 1], 0xFF0000FFu);
  back->release();
  surface->release();
  target->release();
}

TEST_F(gfx_display, cube_map_reflection_from_camera_space_texgen) {
  gfx_cube_texture* cube = nullptr;
  ASSERT_EQ(dev()->create_cube_texture(1, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &cube), S_OK);
  // In the order of Direct3D's face numbers: +X, -X, +Y, -Y, +Z, -Z. Every face has its own
  // colour, so a wrong face can be told from the pixel.
  const uint32_t faces[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFFFFFFFF, 0xFFFF00FF};
  for (uint32_t f = 0; f < 6; ++f) {
    gfx_locked_rect lr;
    ASSERT_EQ(cube->lock_rect(f, 0, &lr, nullptr, 0), S_OK);
    std::memcpy(lr.bits, &faces[f], 4);
    cube->unlock_rect(f, 0);
  }
  mat4 proj = perspective_90();
  dev()->set_transform(TS_PROJECTION, &proj);
  // The normals in these vertices feed only the generated coordinates. With lighting off they have
  // no effect on the colour.
  dev()->set_render_state(RS_LIGHTING, 0);
  dev()->set_texture(0, cube);
  dev()->set_texture_stage_state(0, TSS_COLOROP, TOP_SELECTARG1);
  // The coordinates are computed from the camera-space position and normal, so the vertices carry
  // none of their own. COUNT3 passes all three components on; a cube map needs a full direction.
  dev()->set_texture_stage_state(0, TSS_TEXCOORDINDEX, TSS_TCI_CAMERASPACEREFLECTIONVECTOR);
  dev()->set_texture_stage_state(0, TSS_TEXTURETRANSFORMFLAGS, TTFF_COUNT3);
  dev()->set_fvf(FVF_XYZ | FVF_NORMAL);
  struct pn {
    float x, y, z, nx, ny, nz;
  };
  const float s = 0.70710678f;
  // Left: facing the camera, reflects back along -z. Right: turned 45
  // degrees, reflects the view ray to +x.
  const pn left[4] = {{-4, 2, 5, 0, 0, -1}, {-1, 2, 5, 0, 0, -1}, {-4, -2, 5, 0, 0, -1}, {-1, -2, 5, 0, 0, -1}};
  // With normal (s, 0, -s), a view ray (x, y, z) reflects to (z, y, x). At the middle of the quad
  // (2.5, 0, 5) becomes (5, 0, 2.5). Its largest part is +x, and that stays so over the whole
  // quad, since z is 5 while |x| and |y| are at most 4 and 2.
  const pn right[4] = {{1, 2, 5, s, 0, -s}, {4, 2, 5, s, 0, -s}, {1, -2, 5, s, 0, -s}, {4, -2, 5, s, 0, -s}};
  dev()->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000, 1, 0);
  dev()->begin_scene();
  dev()->set_render_state(RS_CULLMODE, CULL_NONE);
  dev()->draw_primitive_up(PT_TRIANGLESTRIP, 2, left, sizeof(pn));
  dev()->draw_primitive_up(PT_TRIANGLESTRIP, 2, right, sizeof(pn));
  dev()->end_scene();
  auto p = gfx_read_target(dev());
  // Column 12 is eye x = -3 at depth 5, inside the left quad; column 52 is about 3.2, inside the
  // right one.
  EXPECT_EQ(at(p, 12, 32), faces[CUBEMAP_FACE_NEGATIVE_Z]) << std::hex << at(p, 12, 32);
  EXPECT_EQ(at(p, 52, 32), faces[CUBEMAP_FACE_POSITIVE_X]) << std::hex << at(p, 52, 32);
  // Puts coordinate generation and the texture transform back to the stage's normal use before the
  // cube map is unbound.
  dev()->set_texture_stage_state(0, TSS_TEXCOORDINDEX, 0);
  dev()->set_texture_stage_state(0, TSS_TEXTURETRANSFORMFLAGS, TTFF_DISABLE);
  dev()->set_texture(0, nullptr);
  cube->release();
}

TEST_F(gfx_display, volume_texture_slice) {
  gfx_volume_texture* vol = nullptr;
  ASSERT_EQ(dev()->create_volume_texture(2, 2, 4, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &vol), S_OK);
  const uint32_t slices[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  gfx_locked_box lb;
  // A volume lock has two strides: row_pitch from row to row and slice_pitch from slice to slice.
  // Either may be larger than the packed size, so the loops below address every texel through
  // both.
  ASSERT_EQ(vol->lock_box(0, &lb, nullptr, 0), S_OK);
  for (uint32_t z = 0; z < 4; ++z)
    for (uint32_t y = 0; y < 2; ++y)
      for (uint32_t x = 0; x < 2; ++x)
        std::memcpy(static_cast<uint8_t*>(lb.bits) + z * lb.slice_pitch + y * lb.row_pitch + x * 4, &slices[z], 4);
  vol->unlock_box(0);
  flat_states();
  dev()->set_texture(0, vol);
  dev()->set_texture_stage_state(0, TSS_COLOROP, TOP_SELECTARG1);
  // 28 bytes: a pre-transformed position and one set of three texture coordinates. The stride
  // alone does not tell the device about the third coordinate; the size flag in the vertex format
  // does, as a set has two by default.
  struct v3 {
    float x, y, z, rhw, u, v, w;
  };
  dev()->set_fvf(FVF_XYZRHW | FVF_TEX1 | fvf_texcoord_size3(0));
  dev()->clear(0, nullptr, CLEAR_TARGET, 0xFF000000, 1, 0);
  dev()->begin_scene();
  for (uint32_t z = 0; z < 4; ++z) {
    // (z + 0.5) / 4 is the centre of a slice: 0.125, 0.375, 0.625, 0.875. At a centre the
    // neighbouring slices have no share even under linear filtering. Each quad is 16 pixels wide,
    // so the four fill the 64 columns side by side.
    float w = (z + 0.5f) / 4, l = z * 16.0f - 0.5f, r = l + 16;
    const v3 q[4] = {{l, -0.5f, 0.5f, 1, 0, 0, w}, {r, -0.5f, 0.5f, 1, 1, 0, w},
                     {l, 15.5f, 0.5f, 1, 0, 1, w}, {r, 15.5f, 0.5f, 1, 1, 1, w}};
    dev()->draw_primitive_up(PT_TRIANGLESTRIP, 2, q, sizeof(v3));
  }
  dev()->end_scene();
  auto p = gfx_read_target(dev());
  for (uint32_t z = 0; z < 4; ++z) EXPECT_EQ(at(p, z * 16 + 8, 8), slices[z]) << "slice " << z;
  dev()->set_texture(0, nullptr);
  vol->release();
}

TEST_F(gfx_display, point_sprite_quad) {
  const uint32_t texels[4] = {0xFFFF0000, 0xFFFF0000, 0xFF0000FF, 0xFF0000FF};  // top red, bottom blue
  gfx_texture* tex = make_texture(dev(), 2, 2, texels);
  flat_states();
  dev()->set_texture(0, tex);
  dev()->set_texture_stage_state(0, TSS_COLOROP, TOP_SELECTARG1);
  // With sprites on, the texture coordinates run 0..1 across the point, v growing downwards, and
  // replace any from the vertex. A v growing upwards would exchange the red and the blue half.
  dev()->set_render_state(RS_POINTSPRITEENABLE, 1);
  dev()->set_render_state(RS_POINTSIZE, gfx_float_bits(16.0f));
  dev()->set_fvf(FVF_XYZ | FVF_DIFFUSE);
  // Clip-space origin, the middle of the target at about (32, 32). A size of 16 reaches 8 pixels
  // each way, to about 24..40, so row 18 and column 45 are outside.
  const colour_vertex point = {0, 0, 0.5f, 0xFFFFFFFF};
  dev()->clear(0, nullptr, CLEAR_TARGET, 0xFF000000, 1, 0);
  dev()->begin_scene();
  ASSERT_EQ(dev()->draw_primitive_up(PT_POINTLIST, 1, &point, sizeof(colour_vertex)), S_OK);
  dev()->end_scene();
  auto p = gfx_read_target(dev());
  EXPECT_EQ(at(p, 32, 27), 0xFFFF0000u);  // upper half of the sprite
  EXPECT_EQ(at(p, 32, 37), 0xFF0000FFu);  // lower half
  EXPECT_EQ(at(p, 32, 18), 0xFF000000u);  // outside its 16 pixels
  EXPECT_EQ(at(p, 45, 32), 0xFF000000u);
  dev()->set_render_state(RS_POINTSPRITEENABLE, 0);
  dev()->set_texture(0, nullptr);
  tex->release();
}

TEST_F(gfx_display, same_scene_presented_into_two_windows) {
  // The second window belongs to this test and not to the context, so the test closes it itself.
  void* second = gfx_open_test_window(64, 64);
  ASSERT_NE(second, nullptr);
  flat_states();
  dev()->clear(0, nullptr, CLEAR_TARGET, 0xFF204080, 1, 0);
  dev()->begin_scene();
  screen_quad(dev(), 0, 0, 32, 32, 0xFFFFFF00);
  dev()->end_scene();
  // The scene is drawn once and presented twice, so a present must leave the back buffer's
  // contents as they are for the next window.
  for (void* w : {ctx.window, second}) {
    // Each window is read right after its present: what a window shows is
    // only readable until the context moves on.
    ASSERT_EQ(dev()->present_to_native(w), S_OK);
    auto p = gfx_read_window(dev(), w, 64, 64);
    ASSERT_EQ(p.size(), 64u * 64u);
    EXPECT_EQ(p[4 * 64 + 4], 0xFFFFFF00u);    // top left quad
    EXPECT_EQ(p[60 * 64 + 60], 0xFF204080u);  // cleared colour
  }
  gfx_close_test_window(second);
}

TEST_F(gfx_display, texture_formats_sample_as_direct3d) {
  // A texel as its bytes lie in memory, and the colour a shader stage should see. Unlisted bytes
  // are zero.
  struct row {
    pixel_format format;
    uint8_t texel[16];  // one texel, or one 4x4 block for DXT
    uint32_t expected;  // ARGB as sampled
  };
  // The expected values also settle what channels missing from a format read as: the X8R8G8B8 row
  // has alpha 255 in spite of its zero byte, A8 reads black with its own alpha, and R32F reads 255
  // in green and blue.
  const row rows[] = {
      {FMT_A8R8G8B8, {0x30, 0x20, 0x10, 0x80}, 0x80102030},
      {FMT_X8R8G8B8, {0x30, 0x20, 0x10, 0x00}, 0xFF102030},
      {FMT_R5G6B5, {0x1F, 0xF8}, 0xFFFF00FF},
      {FMT_A1R5G5B5, {0x00, 0x7C}, 0x00FF0000},
      {FMT_A4R4G4B4, {0x0F, 0x8F}, 0x88FF00FF},
      {FMT_L8, {0x40}, 0xFF404040},
      {FMT_A8, {0x40}, 0x40000000},
      {FMT_V8U8, {0x7F, 0x00}, 0xFFFF00FF},
      {FMT_R32F, {0x00, 0x00, 0x00, 0x3F}, 0xFF80FFFF},
      {FMT_A32B32G32R32F, {0, 0, 0x80, 0x3E, 0, 0, 0, 0x3F, 0, 0, 0x40, 0x3F, 0, 0, 0x80, 0x3F}, 0xFF4080BF},
      {FMT_DXT1, {0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0}, 0xFFFF0000},
      {FMT_DXT3, {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0}, 0x88FF0000},
      {FMT_DXT5, {0x40, 0x20, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0}, 0x40FF0000},
  };
  flat_states();
  dev()->set_texture_stage_state(0, TSS_COLOROP, TOP_SELECTARG1);
  for (const row& r : rows) {
    SCOPED_TRACE(r.format);
    gfx_texture* t = nullptr;
    // 4x4 is exactly one DXT block, so a compressed texture is filled by a single copy.
    ASSERT_EQ(dev()->create_texture(4, 4, 1, 0, r.format, POOL_MANAGED, &t), S_OK);
    gfx_locked_rect lr;
    ASSERT_EQ(t->lock_rect(0, &lr, nullptr, 0), S_OK);
    if (pixel_format_is_dxt(r.format)) {
      // A DXT1 block takes 8 bytes; DXT3 and DXT5 add 8 bytes of alpha in front of the colours.
      std::memcpy(lr.bits, r.texel, r.format == FMT_DXT1 ? 8 : 16);
    } else {
      // Bytes for one texel, from 1 for the 8-bit formats up to 16 for four floats; the texel
      // array is sized for the largest.
      uint32_t bpp = pixel_format_bits(r.format) / 8;
      for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x) std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch + x * bpp, r.texel, bpp);
    }
    t->unlock_rect(0);
    dev()->set_texture(0, t);
    dev()->clear(0, nullptr, CLEAR_TARGET, 0xFF000000, 1, 0);
    dev()->begin_scene();
    dev()->set_texture_stage_state(0, TSS_COLORARG1, TA_TEXTURE);
    screen_quad(dev(), 0, 0, 16, 16, 0xFFFFFFFF);
    // The second quad shows the sampled alpha as grey, so alpha is checked through the colour
    // channels and does not depend on what the target does with its own. For an alpha of 0x88 the
    // pixel should be 0xFF888888.
    dev()->set_texture_stage_state(0, TSS_COLORARG1, TA_TEXTURE | TA_ALPHAREPLICATE);
    screen_quad(dev(), 16, 0, 32, 16, 0xFFFFFFFF);
    dev()->end_scene();
    auto p = gfx_read_target(dev());
    uint32_t alpha = r.expected >> 24;
    EXPECT_LE(gfx_color_distance(at(p, 8, 8), 0xFF000000u | r.expected), 2) << std::hex << at(p, 8, 8);
    EXPECT_LE(gfx_color_distance(at(p, 24, 8), 0xFF000000u | alpha << 16 | alpha << 8 | alpha), 2)
        << std::hex << at(p, 24, 8);
    // Unbound on every round, so that each texture goes away before the next format is tried.
    dev()->set_texture(0, nullptr);
    t->release();
  }
}

TEST_F(gfx_display, mip_levels_render_targets_and_updates) {
  // A managed texture with two levels given: a smaller quad samples level 1.
  gfx_texture* t = nullptr;
  ASSERT_EQ(dev()->create_texture(8, 8, 2, 0, FMT_A8R8G8B8, POOL_MANAGED, &t), S_OK);
  for (uint32_t level = 0; level < 2; ++level) {
    gfx_locked_rect lr;
    ASSERT_EQ(t->lock_rect(level, &lr, nullptr, 0), S_OK);
    // Level 0 is 8x8 red and level 1 is 4x4 green, so the colour of a pixel tells which level was
    // sampled.
    uint32_t c = level == 0 ? 0xFFFF0000 : 0xFF00FF00, n = 8 >> level;
    for (uint32_t y = 0; y < n; ++y)
      for (uint32_t x = 0; x < n; ++x) std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch + x * 4, &c, 4);
    t->unlock_rect(level);
  }
  flat_states();
  dev()->set_texture(0, t);
  dev()->set_texture_stage_state(0, TSS_COLOROP, TOP_SELECTARG1);
  // The default mip filter is none, which samples level 0 at any size; the small quad would then
  // come out red.
  dev()->set_sampler_state(0, SAMP_MIPFILTER, TEXF_POINT);
  dev()->clear(0, nullptr, CLEAR_TARGET, 0xFF000000, 1, 0);
  dev()->begin_scene();
  screen_quad(dev(), 0, 0, 8, 8, 0xFFFFFFFF);    // one texel a pixel: level 0
  // Eight texels over four pixels is two texels a pixel, and log2(2) = 1 selects level 1.
  screen_quad(dev(), 16, 0, 20, 4, 0xFFFFFFFF);  // half size: level 1
  dev()->end_scene();
  auto p = gfx_read_target(dev());
  EXPECT_EQ(at(p, 4, 4), 0xFFFF0000u);
  EXPECT_EQ(at(p, 18, 2), 0xFF00FF00u);
  dev()->set_texture(0, nullptr);
  t->release();

  // A system-memory surface copied into a render target with update_surface.
  gfx_surface* rt = nullptr;
  gfx_surface* sys = nullptr;
  // The surface is created lockable, which the read-only lock further down depends on.
  ASSERT_EQ(dev()->create_render_target(4, 4, FMT_A8R8G8B8, MULTISAMPLE_NONE, 0, true, &rt), S_OK);
  ASSERT_EQ(dev()->create_offscreen_plain_surface(4, 4, FMT_A8R8G8B8, POOL_SYSTEMMEM, &sys), S_OK);
  ASSERT_EQ(dev()->color_fill(rt, nullptr, 0xFF0000FF), S_OK);
  gfx_locked_rect lr;
  ASSERT_EQ(sys->lock_rect(&lr, nullptr, 0), S_OK);
  const uint32_t yellow = 0xFFFFFF00;
  // Only texel (0, 0) is written, and only that one is copied, so the rest of the system-memory
  // surface does not matter.
  std::memcpy(lr.bits, &yellow, 4);
  sys->unlock_rect();
  win_rect one{0, 0, 1, 1};
  // Column 2, row 3. In the packed 4x4 readback that is index 3 * 4 + 2 = 14, and index 0 must
  // keep the fill colour.
  win_point to{2, 3};
  ASSERT_EQ(dev()->update_surface(sys, &one, rt, &to), S_OK);
  p = gfx_read_target(dev(), rt);
  EXPECT_EQ(p[3 * 4 + 2], 0xFFFFFF00u);
  EXPECT_EQ(p[0], 0xFF0000FFu);
  // A lockable render target locks through a readback.
  ASSERT_EQ(rt->lock_rect(&lr, nullptr, LOCK_READONLY), S_OK);
  // Read at three rows of pitch plus 8 bytes, the same column 2 at four bytes a texel. The pitch
  // of the lock is used here, since it need not be the packed 16 bytes.
  uint32_t texel;
  std::memcpy(&texel, static_cast<uint8_t*>(lr.bits) + 3 * lr.pitch + 8, 4);
  EXPECT_EQ(texel, 0xFFFFFF00u);
  rt->unlock_rect();
  rt->release();
  sys->release();
}

#include "platform/gfx/gfx_effect.h"

namespace {

// Matches FVF_XYZ | FVF_DIFFUSE | FVF_TEX1, 24 bytes; it feeds both the effect and the shader
// pair.
struct textured_vertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};

// Covers the whole of clip space in white, so the matrix of each test alone decides where the quad
// lands.
const textured_vertex full_quad[4] = {{-1, 1, 0.5f, 0xFFFFFFFF, 0, 0},
                                      {1, 1, 0.5f, 0xFFFFFFFF, 1, 0},
                                      {-1, -1, 0.5f, 0xFFFFFFFF, 0, 1},
                                      {1, -1, 0.5f, 0xFFFFFFFF, 1, 1}};

// Sets only the diagonal and relies on a new mat4 starting as zeros.
mat4 identity_matrix() {
  mat4 m;
  for (int i = 0; i < 4; ++i) m.m[i][i] = 1;
  return m;
}

}  // namespace

TEST_F(gfx_display, effect_techniques_parameters_and_states) {
  gfx_effect* fx = nullptr;
  ASSERT_EQ(gfx_create_effect_from_resource_name(dev(), "gfx_selftest", &fx), S_OK);
  const uint32_t white = 0xFFFFFFFF;
  gfx_texture* tex = make_texture(dev(), 1, 1, &white);
  mat4 half = identity_matrix();
  half.m[0][0] = 0.5f;  // the quad covers the middle half across
  vec4 colour{1, 0.5f, 0, 1};
  ASSERT_TRUE(fx->get_parameter_by_name(gfx_handle{}, "MaterialColor"));
  EXPECT_FALSE(fx->get_parameter_by_name(gfx_handle{}, "no_such_parameter"));
  ASSERT_EQ(fx->set_matrix("g_mWorldViewProjection", &half), S_OK);
  ASSERT_EQ(fx->set_vector("MaterialColor", &colour), S_OK);
  ASSERT_EQ(fx->set_float("g_alpha", 1.0f), S_OK);
  ASSERT_EQ(fx->set_texture("g_MeshTexture", tex), S_OK);
  // A failed call must not spoil the effect: the valid name on the next line still has to be
  // accepted.
  EXPECT_EQ(fx->set_technique("NoSuchTechnique"), D3DERR_INVALIDCALL);
  ASSERT_EQ(fx->set_technique("Plain"), S_OK);
  // The effect replaces the shaders and the states its passes name; depth test and culling are set
  // here so they cannot hide the quads.
  flat_states();
  dev()->set_fvf(FVF_XYZ | FVF_DIFFUSE | FVF_TEX1);
  dev()->clear(0, nullptr, CLEAR_TARGET, 0xFF0000FF, 1, 0);
  dev()->begin_scene();
  uint32_t passes = 0;
  // begin hands back the number of passes. Each begin_pass is closed by end_pass before end, and
  // the technique and parameters below are changed only after end.
  ASSERT_EQ(fx->begin(&passes, 0), S_OK);
  EXPECT_EQ(passes, 1u);
  ASSERT_EQ(fx->begin_pass(0), S_OK);
  ASSERT_EQ(dev()->draw_primitive_up(PT_TRIANGLESTRIP, 2, full_quad, sizeof(textured_vertex)), S_OK);
  fx->end_pass();
  fx->end();
  // Blended: alpha 0.5 over what is there, states restored at end.
  fx->set_technique("Blended");
  fx->set_float("g_alpha", 0.5f);
  colour = vec4{0, 1, 0, 1};
  fx->set_vector("MaterialColor", &colour);
  // Both axes scaled to a quarter: clip -0.25..0.25 is pixels 24..39, inside the first quad's
  // columns 16..47.
  mat4 small = identity_matrix();
  small.m[0][0] = 0.25f;
  small.m[1][1] = 0.25f;
  fx->set_matrix("g_mWorldViewProjection", &small);
  fx->begin(&passes, 0);
  fx->begin_pass(0);
  uint32_t blend = 0;
  // Read while the pass is active, where blending has to be on. The same state is read again after
  // end, where it has to be off as it was before the effect began.
  dev()->get_render_state(RS_ALPHABLENDENABLE, &blend);
  EXPECT_EQ(blend, 1u);
  dev()->draw_primitive_up(PT_TRIANGLESTRIP, 2, full_quad, sizeof(textured_vertex));
  fx->end_pass();
  fx->end();
  dev()->end_scene();
  dev()->get_render_state(RS_ALPHABLENDENABLE, &blend);
  EXPECT_EQ(blend, 0u);
  gfx_vertex_shader* vs = nullptr;
  dev()->get_vertex_shader(&vs);
  // The effect's vertex shader has to be gone as well, or later fixed-function draws would still
  // run through it. A null result also leaves no reference to release.
  EXPECT_EQ(vs, nullptr);
  auto p = gfx_read_target(dev());
  EXPECT_EQ(at(p, 4, 32), 0xFF0000FFu);  // outside: cleared
  // Column 20 is inside the first quad and row 10 is above the small one, so this is the plain
  // technique's (1, 0.5, 0) unblended.
  EXPECT_LE(gfx_color_distance(at(p, 20, 10), 0xFFFF8000), 2) << std::hex << at(p, 20, 10);
  // Half of green (0, 1, 0) and half of orange (1, 0.5, 0) make (0.5, 0.75, 0).
  EXPECT_LE(gfx_color_distance(at(p, 32, 32), 0xFF80C000), 2) << std::hex << at(p, 32, 32);  // green over orange
  dev()->set_texture(0, nullptr);
  fx->release();
  tex->release();
}

// Every kind of resource deletes its own GL object when its last reference
// goes: textures and plain render targets are GL textures, depth buffers
// renderbuffers, vertex and index buffers GL buffers.
TEST_F(gfx_display, released_resources_delete_their_gl_objects) {
  enum gl_kind { texture, renderbuffer, buffer };
  // A resource with the kind of GL object expected behind it, which decides the query used to look
  // for it.
  struct made {
    const char* what;
    gfx_resource* resource;
    gl_kind kind;
  };
  gfx_texture* tex = nullptr;
  gfx_texture* target = nullptr;
  gfx_cube_texture* cube = nullptr;
  gfx_surface* colour = nullptr;
  gfx_surface* depth = nullptr;
  gfx_vertex_buffer* vb = nullptr;
  gfx_index_buffer* ib = nullptr;
  ASSERT_EQ(dev()->create_texture(8, 8, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &tex), S_OK);
  ASSERT_EQ(dev()->create_texture(16, 16, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT, &target), S_OK);
  ASSERT_EQ(dev()->create_cube_texture(8, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &cube), S_OK);
  ASSERT_EQ(dev()->create_render_target(16, 16, FMT_A8R8G8B8, MULTISAMPLE_NONE, 0, false, &colour), S_OK);
  ASSERT_EQ(dev()->create_depth_stencil_surface(16, 16, FMT_D24S8, MULTISAMPLE_NONE, 0, true, &depth), S_OK);
  ASSERT_EQ(dev()->create_vertex_buffer(64, 0, FVF_XYZ, POOL_MANAGED, &vb), S_OK);
  ASSERT_EQ(dev()->create_index_buffer(64, 0, FMT_INDEX16, POOL_MANAGED, &ib), S_OK);
  const made cases[] = {{"texture", tex, texture},          {"render-target texture", target, texture},
                        {"cube texture", cube, texture},     {"render target", colour, texture},
                        {"depth buffer", depth, renderbuffer}, {"vertex buffer", vb, buffer},
                        {"index buffer", ib, buffer}};
  // GL answers yes only when the name currently stands for an object of that kind. A name that was
  // generated but never bound does not count, so the check before the release also proves that the
  // object was really made. The device's context has to be current.
  auto exists = [](gl_kind kind, GLuint name) {
    switch (kind) {
      case texture:
        return glIsTexture(name) == GL_TRUE;
      case renderbuffer:
        return glIsRenderbuffer(name) == GL_TRUE;
      default:
        return glIsBuffer(name) == GL_TRUE;
    }
  };
  for (const made& m : cases) {
    // Copied before the release, since the resource may not be touched once its last reference is
    // gone.
    GLuint name = m.resource->gl_name_;
    ASSERT_NE(name, 0u) << m.what;
    EXPECT_TRUE(exists(m.kind, name)) << m.what;
    // Zero means this was the last reference, so the object really should be gone. A higher count
    // would point to another holder instead of a missing delete.
    EXPECT_EQ(m.resource->release(), 0u) << m.what;
    EXPECT_FALSE(exists(m.kind, name)) << m.what << " left its GL object behind";
  }
}

TEST_F(gfx_display, shader_pair_from_resources_takes_constants_by_register) {
  gfx_vertex_shader* vs = nullptr;
  gfx_pixel_shader* ps = nullptr;
  ASSERT_EQ(dev()->create_vertex_shader_from_resource(9901, &vs), S_OK);
  ASSERT_EQ(dev()->create_pixel_shader_from_resource(9902, &ps), S_OK);
  gfx_pixel_shader* missing = nullptr;
  // An unknown resource id has its own error code and must leave the pointer null.
  EXPECT_EQ(dev()->create_pixel_shader_from_resource(1, &missing), D3DERR_NOTFOUND);
  EXPECT_EQ(missing, nullptr);
  const uint32_t grey = 0xFF808080;
  gfx_texture* tex = make_texture(dev(), 1, 1, &grey);
  // c0..c3: the transpose of a matrix that moves the quad right by half.
  mat4 m = identity_matrix();
  // x becomes 0.5 * x + 0.5, so the quad spans clip 0..1, columns 32..63; y is only halved and
  // gives rows 16..47.
  m.m[0][0] = 0.5f;
  m.m[1][1] = 0.5f;
  m.m[3][0] = 0.5f;
  float rows[16];
  // Each register holds one column of the matrix, so the shader can form an output component as a
  // dot product. The shift m[3][0] = 0.5 ends up in rows[3], the last component of c0, where it
  // meets the position's w of 1.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) rows[r * 4 + c] = m.m[c][r];
  dev()->set_vertex_shader_constant_f(0, rows, 4);
  const float scale[4] = {1, 0, 0, 1};
  dev()->set_vertex_shader_constant_f(4, scale, 1);
  const float add[4] = {0, 0.5f, 0, 0};
  // Vertex and pixel shaders have separate registers: this c0 leaves the matrix in the vertex
  // shader's c0 alone. Together with the vertex c4 it gives (1, 0, 0) + (0, 0.5, 0) = (1, 0.5, 0).
  dev()->set_pixel_shader_constant_f(0, add, 1);
  flat_states();
  dev()->set_texture(0, tex);
  dev()->set_vertex_shader(vs);
  dev()->set_pixel_shader(ps);
  // The vertex format still describes the input when a vertex shader is set.
  dev()->set_fvf(FVF_XYZ | FVF_DIFFUSE | FVF_TEX1);
  dev()->clear(0, nullptr, CLEAR_TARGET, 0xFF000000, 1, 0);
  dev()->begin_scene();
  ASSERT_EQ(dev()->draw_primitive_up(PT_TRIANGLESTRIP, 2, full_quad, sizeof(textured_vertex)), S_OK);
  dev()->end_scene();
  // Unbound so that the device drops its references and the releases at the end are the last ones.
  dev()->set_vertex_shader(nullptr);
  dev()->set_pixel_shader(nullptr);
  dev()->set_texture(0, nullptr);
  auto p = gfx_read_target(dev());
  // (1, 0.5, 0) times the grey texture, in the right half only.
  EXPECT_LE(gfx_color_distance(at(p, 48, 32), 0xFF804000), 2) << std::hex << at(p, 48, 32);
  EXPECT_EQ(at(p, 12, 32), 0xFF000000u);
  vs->release();
  ps->release();
  tex->release();
}

TEST_F(gfx_display, render_to_surface_has_its_own_depth_and_restores_the_target) {
  gfx_texture* target = nullptr;
  ASSERT_EQ(dev()->create_texture(32, 32, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT, &target), S_OK);
  gfx_surface* surface = nullptr;
  target->get_surface_level(0, &surface);
  gfx_render_to_surface* rts = nullptr;
  ASSERT_EQ(gfx_create_render_to_surface(dev(), 32, 32, FMT_A8R8G8B8, true, FMT_D16, &rts), S_OK);
  gfx_surface* back = nullptr;
  dev()->get_back_buffer(0, 0, 0, &back);
  // The null viewport stands for the whole surface, which the width of 32 read below confirms.
  ASSERT_EQ(rts->begin_scene(surface, nullptr), S_OK);
  dev()->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF00FF00, 1, 0);
  gfx_viewport vp;
  dev()->get_viewport(&vp);
  EXPECT_EQ(vp.width, 32u);
  // A near quad first, then a far one: the depth test keeps the near one.
  dev()->set_render_state(RS_LIGHTING, 0);
  // flat_states would switch the depth test off, so the states are set one by one here.
  dev()->set_render_state(RS_ZENABLE, 1);
  dev()->set_render_state(RS_CULLMODE, CULL_NONE);
  dev()->set_fvf(FVF_XYZ | FVF_DIFFUSE);
  const colour_vertex near_q[4] = {{-1, 1, 0.2f, 0xFFFF0000}, {1, 1, 0.2f, 0xFFFF0000},
                                   {-1, -1, 0.2f, 0xFFFF0000}, {1, -1, 0.2f, 0xFFFF0000}};
  // At 0.8 these fail against the 0.2 already in the depth buffer. Were there no depth buffer, the
  // later white quad would cover the red one.
  const colour_vertex far_q[4] = {{-1, 1, 0.8f, 0xFFFFFFFF}, {1, 1, 0.8f, 0xFFFFFFFF},
                                  {-1, -1, 0.8f, 0xFFFFFFFF}, {1, -1, 0.8f, 0xFFFFFFFF}};
  dev()->draw_primitive_up(PT_TRIANGLESTRIP, 2, near_q, sizeof(colour_vertex));
  dev()->draw_primitive_up(PT_TRIANGLESTRIP, 2, far_q, sizeof(colour_vertex));
  ASSERT_EQ(rts->end_scene(D3DX_FILTER_NONE), S_OK);
  gfx_surface* now = nullptr;
  dev()->get_render_target(0, &now);
  EXPECT_EQ(now, back);
  // get_render_target adds a reference even when it returns the back buffer already held here.
  now->release();
  dev()->get_viewport(&vp);
  EXPECT_EQ(vp.width, 64u);
  auto p = gfx_read_target(dev(), surface);
  EXPECT_EQ(p[16 * 32 + 16], 0xFFFF0000u);
  // Its depth buffer is a default-pool object: released before a reset.
  gfx_present_parameters params = gfx_windowed_present_parameters(64, 64);
  // The test's own default-pool references go first. The refusal that follows is then down to the
  // helper's depth buffer and nothing else.
  surface->release();
  target->release();
  back->release();
  EXPECT_EQ(dev()->reset(&params), D3DERR_INVALIDCALL);
  // Lets go of the default-pool objects so the reset can succeed; on_reset_device has to follow
  // once the device is back.
  rts->on_lost_device();
  EXPECT_EQ(dev()->reset(&params), S_OK);
  EXPECT_EQ(rts->on_reset_device(), S_OK);
  rts->release();
}

// Does not use the fixture, whose SetUp would open a device without multisampling, and before the
// variable below is set.
TEST(gfx_display_multisample, four_samples_resolve_for_readback_and_present) {
  // Xvfb's software rasteriser offers multisampling only when the user asks.
  const char* variable = std::getenv("KORRIN_SOFTWARE_MSAA");
  // A copy, because the pointer from getenv need not stay valid once setenv changes the variable.
  // An unset variable also gives an empty string, so whether it was set is remembered separately.
  const std::string before = variable ? variable : "";
  setenv("KORRIN_SOFTWARE_MSAA", "1", 1);
  // Puts the variable back on every way out, including the skip and a failed ASSERT, which both
  // return early. It refers to the string above, which is declared first and so outlives it.
  struct restore {
    bool had;
    const std::string& value;
    ~restore() {
      if (had)
        setenv("KORRIN_SOFTWARE_MSAA", value.c_str(), 1);
      else
        unsetenv("KORRIN_SOFTWARE_MSAA");
    }
  } restore_variable{variable != nullptr, before};
  gfx_test_context ctx;
  if (!gfx_open_test_device(32, 32, &ctx, MULTISAMPLE_4_SAMPLES)) GTEST_SKIP() << "no display";
  gfx_device* d = ctx.device;
  d->set_render_state(RS_LIGHTING, 0);
  d->set_render_state(RS_CULLMODE, CULL_NONE);
  // The depth test stays on in this test, so the depth buffer is cleared too; the quad at 0.5
  // passes against 1.
  d->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000, 1, 0);
  d->set_fvf(FVF_XYZ | FVF_DIFFUSE);
  // Clip x from -1 to 0 is columns 0..15 of the 32.
  const colour_vertex left[4] = {{-1, 1, 0.5f, 0xFFFFFFFF}, {0, 1, 0.5f, 0xFFFFFFFF},
                                 {-1, -1, 0.5f, 0xFFFFFFFF}, {0, -1, 0.5f, 0xFFFFFFFF}};
  d->begin_scene();
  ASSERT_EQ(d->draw_primitive_up(PT_TRIANGLESTRIP, 2, left, sizeof(colour_vertex)), S_OK);
  d->end_scene();
  auto p = gfx_read_target(d);
  ASSERT_EQ(p.size(), 32u * 32u);
  // Columns 4 and 28 are far from the edge at 16, where a resolved pixel may be a mix of both
  // colours.
  EXPECT_EQ(p[16 * 32 + 4], 0xFFFFFFFFu);
  EXPECT_EQ(p[16 * 32 + 28], 0xFF000000u);
  // A second path for the samples: the present has to resolve them for the window just as the
  // readback did.
  ASSERT_EQ(d->present_to_native(ctx.window), S_OK);
  auto w = gfx_read_window(d, ctx.window, 32, 32);
  ASSERT_EQ(w.size(), 32u * 32u);
  EXPECT_EQ(w[16 * 32 + 4], 0xFFFFFFFFu);
  gfx_close_test_device(&ctx);
}

TEST_F(gfx_display, point_light_in_world_space_with_attenuation_and_range) {
  mat4 proj = perspective_90();
  dev()->set_transform(TS_PROJECTION, &proj);
  mat4 view = identity_matrix();
  view.m[3][2] = 5;  // camera at world (0, 0, -5) looking along +z
  dev()->set_transform(TS_VIEW, &view);
  // The material's ambient colour is not set, nor is the light's; the expected values below count
  // on both adding nothing.
  gfx_material m;
  m.diffuse = {0.5f, 0.5f, 0.5f, 1};
  dev()->set_material(&m);
  gfx_light light;
  light.type = LIGHT_POINT;
  light.diffuse = {1, 1, 1, 1};
  light.position = {0, 0, -2};  // 2 in front of the quad's centre
  light.attenuation0 = 1;
  light.attenuation2 = 0.25f;  // 1 / (1 + 0.25 * 2^2) = 0.5 at the centre
  light.range = 100;
  // Light 3 is used with 0 to 2 never set: lights are found by index and need not start at 0 or be
  // consecutive.
  dev()->set_light(3, &light);
  dev()->light_enable(3, true);
  dev()->set_render_state(RS_CULLMODE, CULL_NONE);
  dev()->set_fvf(FVF_XYZ | FVF_NORMAL);
  struct pn {
    float x, y, z, nx, ny, nz;
  };
  // A fan around a centre vertex: lighting is per vertex.
  const pn fan[6] = {{0, 0, 0, 0, 0, -1},  {-4, 4, 0, 0, 0, -1}, {4, 4, 0, 0, 0, -1},
                     {4, -4, 0, 0, 0, -1}, {-4, -4, 0, 0, 0, -1}, {-4, 4, 0, 0, 0, -1}};
  // One sample of the middle from each pass, the first within the light's range and the second
  // beyond it.
  uint32_t centre[2];
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) {
      // The light is 2 away from the centre and further from the corners, so at 1.5 no vertex is
      // lit. Changing the struct has no effect until set_light hands it over again.
      light.range = 1.5f;  // the quad's centre now lies beyond the light's reach
      dev()->set_light(3, &light);
    }
    dev()->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF0000FF, 1, 0);
    dev()->begin_scene();
    // Four triangles around the centre: six vertices, the last repeating the second to close the
    // ring.
    ASSERT_EQ(dev()->draw_primitive_up(PT_TRIANGLEFAN, 4, fan, sizeof(pn)), S_OK);
    dev()->end_scene();
    centre[pass] = at(gfx_read_target(dev()), 32, 32);
  }
  // Diffuse 0.5 times attenuation 0.5, with the light straight in front of the centre, gives 0.25,
  // about 0x40.
  EXPECT_LE(gfx_color_distance(centre[0], 0xFF404040), 3) << std::hex << centre[0];
  // Black, not the blue of the clear: the quad is still drawn, only without any light.
  EXPECT_LE(gfx_color_distance(centre[1], 0xFF000000), 3) << std::hex << centre[1];
}
