// Values set again unchanged are not uploaded again; changed values are, and
// the picture follows them. Each case draws a quad, sets one value either
// to what it holds or to something new, and draws again.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "platform/gfx/gfx_effect.h"
#include "platform/gfx/gfx_state_filter.h"
#include "support_gfx.h"

namespace {

// Checks state filtering by drawing one quad twice on a 16 by 16 target, comparing the centre
// pixel and the growth of the device's uniform upload counter. The fixture opens the device, the
// effect and a one-texel white texture. The case table supplies a pair of callbacks per value, and
// a flag choosing the fixed-function or the effect draw. The test runs each case with filtering on
// and off, and with the value repeated and replaced. Cases share one device, so whatever a round
// leaves set carries over into the next.
struct filter_lit_vertex {
  float x, y, z;
  float nx, ny, nz;
};
// Strip order: top left, top right, bottom left, bottom right. With identity matrices, x and y
// from -1 to 1 cover the whole target.
const filter_lit_vertex quad[4] = {
    {-1, 1, 0.5f, 0, 0, -1}, {1, 1, 0.5f, 0, 0, -1}, {-1, -1, 0.5f, 0, 0, -1}, {1, -1, 0.5f, 0, 0, -1}};

struct coloured_vertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};
// White at each vertex, like the one-texel texture, so that neither tints the expected colour.
const coloured_vertex textured_quad[4] = {{-1, 1, 0.5f, 0xFFFFFFFF, 0, 0},
                                          {1, 1, 0.5f, 0xFFFFFFFF, 1, 0},
                                          {-1, -1, 0.5f, 0xFFFFFFFF, 0, 1},
                                          {1, -1, 0.5f, 0xFFFFFFFF, 1, 1}};

mat4 identity() {
  mat4 m{};
  for (int i = 0; i < 4; ++i) m.m[i][i] = 1;
  return m;
}

gfx_material emissive(float r, float g, float b) {
  gfx_material m{};
  m.emissive = {r, g, b, 1};
  m.diffuse = {0, 0, 0, 1};
  return m;
}

struct gfx_state_filter_display : ::testing::Test {
  gfx_test_context ctx;
  gfx_effect* effect = nullptr;
  gfx_texture* white = nullptr;
  void SetUp() override {
    gfx_reset_test_hooks();
    // The switch takes no device, and the test's last round leaves it off, so it is turned on both
    // here and in TearDown.
    gfx_set_state_filtering(true);
    if (!gfx_open_test_device(16, 16, &ctx)) GTEST_SKIP() << "no display";
    ASSERT_EQ(gfx_create_effect_from_resource_name(ctx.device, "gfx_selftest", &effect), S_OK);
    ASSERT_EQ(ctx.device->create_texture(1, 1, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &white), S_OK);
    gfx_locked_rect lr;
    ASSERT_EQ(white->lock_rect(0, &lr, nullptr, 0), S_OK);
    const uint32_t texel = 0xFFFFFFFFu;
    std::memcpy(lr.bits, &texel, 4);
    white->unlock_rect(0);
  }
  void TearDown() override {
    gfx_set_state_filtering(true);
    // TearDown also runs after a skipped or failed SetUp, when these pointers may still be null.
    // Both objects are released before their device is closed.
    if (white) white->release();
    if (effect) effect->release();
    gfx_close_test_device(&ctx);
  }

  // The fixed-function quad, lit by its material's emissive colour alone.
  void draw_fixed() {
    gfx_device* d = ctx.device;
    // Both draws of a round repeat these sets with equal values, so with filtering on they too
    // must add no upload to the second draw.
    d->set_render_state(RS_LIGHTING, 1);
    d->set_render_state(RS_AMBIENT, 0);
    d->set_render_state(RS_ZENABLE, 0);
    d->set_render_state(RS_CULLMODE, CULL_NONE);
    d->set_render_state(RS_FOGENABLE, 0);
    d->set_texture(0, nullptr);
    d->set_fvf(FVF_XYZ | FVF_NORMAL);
    d->begin_scene();
    d->draw_primitive_up(PT_TRIANGLESTRIP, 2, quad, sizeof(filter_lit_vertex));
    d->end_scene();
  }
  // The quad through the effect's plain technique, coloured by its
  // MaterialColor.
  void draw_effect() {
    gfx_device* d = ctx.device;
    d->set_render_state(RS_ZENABLE, 0);
    d->set_render_state(RS_CULLMODE, CULL_NONE);
    d->set_fvf(FVF_XYZ | FVF_DIFFUSE | FVF_TEX1);
    effect->set_technique("Plain");
    d->begin_scene();
    uint32_t passes = 0;
    effect->begin(&passes, 0);
    effect->begin_pass(0);
    d->draw_primitive_up(PT_TRIANGLESTRIP, 2, textured_quad, sizeof(coloured_vertex));
    effect->end_pass();
    effect->end();
    d->end_scene();
  }
  // Row 8, column 8 of a 16-wide target, index 136; the arithmetic depends on the size opened in
  // SetUp.
  uint32_t centre() { return gfx_read_target(ctx.device)[8 * 16 + 8]; }
};

struct filter_case {
  const char* name;
  bool through_effect;
  // Sets the value the first draw uses; `again` sets it a second time:
  // unchanged when `same`, else to the other colour.
  std::function<void(gfx_device*, gfx_effect*, gfx_texture*)> first;
  std::function<void(gfx_device*, gfx_effect*, gfx_texture*, bool same)> again;
  uint32_t first_colour, other_colour;
};

const mat4 unit = identity();
const vec4 red_vector{1, 0, 0, 1}, green_vector{0, 1, 0, 1};

const filter_case cases[] = {
    {"material", false,
     [](gfx_device* d, gfx_effect*, gfx_texture*) {
       const gfx_material m = emissive(1, 0, 0);
       d->set_material(&m);
     },
     [](gfx_device* d, gfx_effect*, gfx_texture*, bool same) {
       // The material is a fresh local on each call, so a repeat can be recognised only by its
       // contents.
       const gfx_material m = same ? emissive(1, 0, 0) : emissive(0, 1, 0);
       d->set_material(&m);
     },
     0xFFFF0000u, 0xFF00FF00u},
    {"world transform", false,
     [](gfx_device* d, gfx_effect*, gfx_texture*) {
       // Set again here because the material case's last round leaves green behind.
       const gfx_material m = emissive(1, 0, 0);
       d->set_material(&m);
       d->set_transform(TS_WORLD, &unit);
     },
     [](gfx_device* d, gfx_effect*, gfx_texture*, bool same) {
       // Moved off the screen when changed: the centre shows the clear colour.
       mat4 away = unit;
       // Row 3 holds the translation: x from -1..1 becomes 4..6, wholly outside the clip range.
       away.m[3][0] = 5;
       d->set_transform(TS_WORLD, same ? &unit : &away);
     },
     0xFFFF0000u, 0xFF000000u},
    {"effect constant", true,
     [](gfx_device*, gfx_effect* e, gfx_texture* t) {
       e->set_matrix("g_mWorldViewProjection", &unit);
       e->set_float("g_alpha", 1.0f);
       e->set_texture("g_MeshTexture", t);
       // Puts red back after a changed round has left green.
       e->set_vector("MaterialColor", &red_vector);
     },
     [](gfx_device*, gfx_effect* e, gfx_texture*, bool same) {
       e->set_vector("MaterialColor", same ? &red_vector : &green_vector);
     },
     0xFFFF0000u, 0xFF00FF00u},
    {"effect texture", true,
     [](gfx_device*, gfx_effect* e, gfx_texture* t) {
       e->set_matrix("g_mWorldViewProjection", &unit);
       e->set_float("g_alpha", 1.0f);
       e->set_texture("g_MeshTexture", t);
       e->set_vector("MaterialColor", &red_vector);
     },
     // The texture reaches the program through its unit: set again, or to
     // nothing and back, it marks no constant for upload.
     [](gfx_device*, gfx_effect* e, gfx_texture* t, bool same) {
       if (!same) e->set_texture("g_MeshTexture", nullptr);
       e->set_texture("g_MeshTexture", t);
     },
     0xFFFF0000u, 0xFFFF0000u},
};

}  // namespace

TEST_F(gfx_state_filter_display, values_set_again_unchanged_are_not_uploaded_again_and_changes_are) {
  if (IsSkipped() || HasFatalFailure()) return;
  gfx_device* d = ctx.device;
  d->set_transform(TS_VIEW, &unit);
  d->set_transform(TS_PROJECTION, &unit);
  d->set_transform(TS_WORLD, &unit);
  for (const filter_case& c : cases)
    for (bool filtering : {true, false})
      for (bool same : {true, false}) {
        SCOPED_TRACE(testing::Message() << c.name << (filtering ? ", filtered" : ", every set sent")
                                        << (same ? ", same value" : ", changed value"));
        gfx_set_state_filtering(filtering);
        d->clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1, 0);
        c.first(d, effect, white);
        c.through_effect ? draw_effect() : draw_fixed();
        EXPECT_EQ(gfx_color_distance(centre(), c.first_colour), 0);
        // Taken after the first draw, so its uploads are left out and only the second set and draw
        // are counted.
        const uint64_t uploads = d->counters_.uniform_uploads;
        d->clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1, 0);
        c.again(d, effect, white, same);
        c.through_effect ? draw_effect() : draw_fixed();
        const uint64_t sent = d->counters_.uniform_uploads - uploads;
        EXPECT_EQ(gfx_color_distance(centre(), same ? c.first_colour : c.other_colour), 0);
        // Matched by name: if the table entry is renamed, its filtered, changed round would
        // wrongly expect uploads.
        const bool texture_only = std::strcmp(c.name, "effect texture") == 0;
        // With filtering off even an equal value must be sent, which shows that the counter moves
        // and that a zero means something.
        if (filtering && (same || texture_only))
          EXPECT_EQ(sent, 0u);
        else
          EXPECT_GT(sent, 0u);
        // Undoes the off-screen move; the material case sets no world matrix itself and would draw
        // nothing at the centre if it ran next.
        d->set_transform(TS_WORLD, &unit);
      }
}
