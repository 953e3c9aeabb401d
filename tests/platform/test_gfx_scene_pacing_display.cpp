// The GL side's pacing of the software rasteriser's scenes: a draw that
// samples a render target drawn just before settles once, with its own
// target, scissor and colour mask standing after it, and draws the same
// pixels as without the pacing; other draws do not settle.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gfx/gfx_system.h"
#include "platform/gfx/gfx_work_counts.h"
#include "support_gfx.h"

namespace {

struct paced_colour_vertex {
  float x, y, z;
  uint32_t colour;
};

struct paced_textured_rhw {
  float x, y, z, rhw;
  uint32_t colour;
  float u, v;
};

struct gfx_scene_pacing_display : ::testing::Test {
  gfx_test_context ctx;
  void SetUp() override {
    gfx_reset_test_hooks();
    if (!gfx_open_test_device(64, 64, &ctx)) GTEST_SKIP() << "no display";
  }
  void TearDown() override {
    g_gfx_scene_pacing = true;
    gfx_close_test_device(&ctx);
  }
  gfx_device* dev() { return ctx.device; }

  // A 32 x 32 render target texture, blue with its top half red.
  gfx_texture* drawn_target() {
    gfx_texture* t = nullptr;
    if (dev()->create_texture(32, 32, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT, &t) != S_OK) return nullptr;
    gfx_surface* surface = nullptr;
    t->get_surface_level(0, &surface);
    dev()->set_render_target(0, surface);
    dev()->clear(0, nullptr, CLEAR_TARGET, 0xFF0000FF, 1, 0);
    dev()->set_fvf(FVF_XYZ | FVF_DIFFUSE);
    const paced_colour_vertex top[4] = {{-1, 1, 0.5f, 0xFFFF0000}, {1, 1, 0.5f, 0xFFFF0000},
                                        {-1, 0, 0.5f, 0xFFFF0000}, {1, 0, 0.5f, 0xFFFF0000}};
    dev()->draw_primitive_up(PT_TRIANGLESTRIP, 2, top, sizeof(paced_colour_vertex));
    surface->release();
    return t;
  }

  void textured_screen_quad() {
    const paced_textured_rhw q[4] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                                     {63.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                                     {-0.5f, 63.5f, 0.5f, 1, 0xFFFFFFFF, 0, 1},
                                     {63.5f, 63.5f, 0.5f, 1, 0xFFFFFFFF, 1, 1}};
    dev()->set_fvf(FVF_XYZRHW | FVF_DIFFUSE | FVF_TEX1);
    dev()->draw_primitive_up(PT_TRIANGLESTRIP, 2, q, sizeof(paced_textured_rhw));
  }
};

}  // namespace

TEST_F(gfx_scene_pacing_display, a_drawn_target_sampled_settles_once_and_draws_as_without_pacing) {
  std::vector<uint32_t> pictures[2];
  for (int paced = 0; paced < 2; ++paced) {
    SCOPED_TRACE(paced ? "paced" : "not paced");
    g_gfx_scene_pacing = paced != 0;
    dev()->set_render_state(RS_LIGHTING, 0);
    dev()->set_render_state(RS_ZENABLE, 0);
    dev()->set_render_state(RS_CULLMODE, CULL_NONE);
    gfx_surface* back = nullptr;
    dev()->get_back_buffer(0, 0, 0, &back);
    gfx_texture* target = drawn_target();
    ASSERT_NE(target, nullptr);

    // Back on the back buffer: green, then the target's texture over the
    // left half only (scissor), writing red and alpha only.
    dev()->set_render_target(0, back);
    dev()->clear(0, nullptr, CLEAR_TARGET, 0xFF00FF00, 1, 0);
    const win_rect left{0, 0, 32, 64};
    dev()->set_scissor_rect(&left);
    dev()->set_render_state(RS_SCISSORTESTENABLE, 1);
    dev()->set_render_state(RS_COLORWRITEENABLE, COLORWRITE_RED | COLORWRITE_ALPHA);
    dev()->set_texture(0, target);
    dev()->set_texture_stage_state(0, TSS_COLOROP, TOP_SELECTARG1);
    const uint64_t before = gfx_scene_settles(dev());
    textured_screen_quad();
    EXPECT_EQ(gfx_scene_settles(dev()) - before, paced ? 1u : 0u);
    // Sampled again: nothing drawn into it since, no second settle.
    textured_screen_quad();
    EXPECT_EQ(gfx_scene_settles(dev()) - before, paced ? 1u : 0u);

    dev()->set_render_state(RS_SCISSORTESTENABLE, 0);
    dev()->set_render_state(RS_COLORWRITEENABLE, 0xF);
    dev()->set_texture(0, nullptr);
    pictures[paced] = gfx_read_target(dev());
    const std::vector<uint32_t>& p = pictures[paced];
    ASSERT_EQ(p.size(), 64u * 64u);
    EXPECT_EQ(p[5 * 64 + 10], 0xFFFFFF00u);   // red over green, top left
    EXPECT_EQ(p[58 * 64 + 10], 0xFF00FF00u);  // no red over green, bottom left
    EXPECT_EQ(p[5 * 64 + 50], 0xFF00FF00u);   // outside the scissor
    target->release();
    back->release();
  }
  EXPECT_EQ(pictures[0], pictures[1]);
}

TEST_F(gfx_scene_pacing_display, only_draws_whose_program_samples_a_drawn_target_settle) {
  dev()->set_render_state(RS_LIGHTING, 0);
  dev()->set_render_state(RS_ZENABLE, 0);
  dev()->set_render_state(RS_CULLMODE, CULL_NONE);
  gfx_surface* back = nullptr;
  dev()->get_back_buffer(0, 0, 0, &back);
  gfx_texture* plain = nullptr;
  ASSERT_EQ(dev()->create_texture(4, 4, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &plain), S_OK);
  gfx_texture* target = drawn_target();
  ASSERT_NE(target, nullptr);
  dev()->set_render_target(0, back);

  struct draw_case {
    const char* name;
    gfx_texture* stage0;
    gfx_texture* stage1;  // bound to a stage that is switched off
    uint64_t settles;
  };
  const draw_case cases[] = {
      {"a texture never drawn into", plain, nullptr, 0},
      {"the drawn target on a stage not sampled", plain, target, 0},
      {"the drawn target sampled", target, nullptr, 1},
  };
  for (const draw_case& c : cases) {
    SCOPED_TRACE(c.name);
    dev()->set_texture(0, c.stage0);
    dev()->set_texture(1, c.stage1);
    dev()->set_texture_stage_state(0, TSS_COLOROP, TOP_SELECTARG1);
    dev()->set_texture_stage_state(1, TSS_COLOROP, TOP_DISABLE);
    const uint64_t before = gfx_scene_settles(dev());
    textured_screen_quad();
    EXPECT_EQ(gfx_scene_settles(dev()) - before, c.settles);
  }
  dev()->set_texture(0, nullptr);
  dev()->set_texture(1, nullptr);
  plain->release();
  target->release();
  back->release();
}

TEST_F(gfx_scene_pacing_display, the_first_chunk_after_a_present_goes_to_the_rasteriser_sooner) {
  if (!gfx_is_software_renderer(gfx_adapter_renderer())) GTEST_SKIP() << "a GPU: no pacing";
  dev()->set_render_state(RS_LIGHTING, 0);
  dev()->set_render_state(RS_ZENABLE, 0);
  dev()->set_render_state(RS_CULLMODE, CULL_NONE);
  dev()->set_fvf(FVF_XYZ | FVF_DIFFUSE);
  // 25,000 vertices of one-pixel triangles: over a frame's first chunk,
  // well under the chunks that follow it.
  std::vector<paced_colour_vertex> many(25002, paced_colour_vertex{0, 0, 0.5f, 0xFFFFFFFF});
  for (size_t i = 0; i < many.size(); i += 3) many[i].x = 0.03f;
  auto chunks_of_a_draw = [&] {
    const uint64_t before = gfx_scene_chunks(dev());
    dev()->draw_primitive_up(PT_TRIANGLELIST, static_cast<uint32_t>(many.size() / 3), many.data(),
                             sizeof(paced_colour_vertex));
    return gfx_scene_chunks(dev()) - before;
  };
  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame);
    dev()->begin_scene();
    EXPECT_EQ(chunks_of_a_draw(), 1u) << "the frame's first chunk";
    EXPECT_EQ(chunks_of_a_draw(), 0u) << "the next waits for a whole chunk";
    dev()->end_scene();
    dev()->present(nullptr, nullptr, nullptr, nullptr);
  }
}
