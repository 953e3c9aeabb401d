// The world's targets made smaller keep the picture: the harbour departure's
// frame (1280 x 720 on a real window under Xvfb, the world held still)
// drawn with one-channel shadow maps and with the four-channel maps they
// replace agrees within 1/255 per channel on at least 99.9 % of the pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/globals.h"
#include "gui/main_pages.h"
#include "gui/start_screen.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_hand_back.h"
#include "platform/gfx/gfx_live_counts.h"
#include "run_together.h"
#include "support_world_frame.h"

namespace {

// The tests share the harbour's world: each draws with the world held
// still and leaves the shadow maps one-channel again, as the world makes
// them.
[[maybe_unused]] const bool world_memory_together = run_suite_together("world_memory_display");

struct world_memory_display : shared_world_test {
  void TearDown() override {
    if (g_world.shadow_map_format != FMT_R32F && g_app.device) shadows_in(FMT_R32F);
  }

  static bool start_world(const char* situation) { return use_world("world_memory_display", situation, true); }

  // The shadow targets made again in the format, and every shadow map drawn.
  static void shadows_in(pixel_format format) {
    for (gfx_texture*& t : g_world.shadow_maps)
      if (t) t->release(), t = nullptr;
    if (g_world.shadow_renderer) g_world.shadow_renderer->release(), g_world.shadow_renderer = nullptr;
    g_world.render_passes_made &= ~(pass_shadow_cascades | pass_shadow_map);
    g_world.shadow_map_format = format;
    g_world.make_render_targets(pass_shadow_cascades | pass_shadow_map);
    g_world.render_passes_made |= pass_shadow_cascades | pass_shadow_map;
    g_scene.update_shadow_cascades(true);
    g_scene.place_shadow_map_light();
    g_scene.render_shadow_map();
    g_scene.set_view_transforms(true);
  }
  static std::vector<uint32_t> frame_now() {
    g_scene.render_scene();
    return back_buffer_pixels();
  }
};

pixel_format format_of(gfx_texture* t) {
  gfx_surface_desc d{};
  return t && t->get_level_desc(0, &d) == S_OK ? d.format : FMT_UNKNOWN;
}

TEST_F(world_memory_display, one_channel_shadow_maps_draw_the_frame_of_four_channel_ones) {
  if (!start_world("situations\\Harbour Departure.txt")) GTEST_SKIP() << "no GL device";
  ASSERT_TRUE(g_world.shadows_on) << "the default settings draw shadows";
  ASSERT_NE(g_scene.own_vehicle, nullptr);

  shadows_in(FMT_A32B32G32R32F);
  ASSERT_EQ(format_of(g_world.shadow_maps[0]), FMT_A32B32G32R32F);
  const std::vector<uint32_t> four = frame_now();
  shadows_in(FMT_R32F);
  ASSERT_EQ(format_of(g_world.shadow_maps[0]), FMT_R32F);
  ASSERT_EQ(format_of(g_world.shadow_maps[3]), FMT_R32F);
  const std::vector<uint32_t> one = frame_now();
  const std::vector<uint32_t> one_again = frame_now();

  ASSERT_EQ(four.size(), static_cast<size_t>(world_view_width) * world_view_height);
  ASSERT_GE(share_alike(one, one_again), 0.999) << "the world stood still";
  EXPECT_GE(share_alike(four, one), 0.999);

}

// The red channel of a shadow map's level 0, read back.
std::vector<float> depths_of(gfx_texture* map) {
  const std::vector<float> texels = float_target_texels(map);
  // A32B32G32R32F lies in memory as R, G, B, A floats: red first.
  const size_t channels = format_of(map) == FMT_R32F ? 1 : 4;
  std::vector<float> red;
  for (size_t i = 0; i < texels.size(); i += channels) red.push_back(texels[i]);
  return red;
}

TEST_F(world_memory_display, one_channel_shadow_maps_hold_the_depths_of_four_channel_ones) {
  if (!start_world("situations\\Harbour Departure.txt")) GTEST_SKIP() << "no GL device";
  ASSERT_TRUE(g_world.shadows_on);
  std::vector<std::vector<float>> four, one;
  shadows_in(FMT_A32B32G32R32F);
  for (gfx_texture* t : g_world.shadow_maps) four.push_back(depths_of(t));
  shadows_in(FMT_R32F);
  for (gfx_texture* t : g_world.shadow_maps) one.push_back(depths_of(t));
  size_t casters = 0;
  for (size_t k = 0; k < four.size(); ++k) {
    ASSERT_EQ(four[k].size(), 1024u * 1024u) << k;
    ASSERT_EQ(one[k].size(), four[k].size()) << k;
    size_t differ = 0;
    for (size_t i = 0; i < one[k].size(); ++i) {
      if (std::fabs(one[k][i] - four[k][i]) > 1e-6f) ++differ;
      if (one[k][i] > 0.0f) ++casters;
    }
    EXPECT_EQ(differ, 0u) << "map " << k;
  }
  EXPECT_GT(casters, 0u) << "casters were drawn into the maps";
}


// A cruise ended: the start screen holds the device's textures of a start
// screen that never had a cruise, not the targets of the cruise's passes.
struct cruise_end_display : world_window_test {
  cruise_end_display() : world_window_test("cruise_end_display", true) {}

  static void frames(int n) { run_world_frames(n); }
};

TEST_F(cruise_end_display, the_start_screen_after_a_cruise_holds_the_textures_of_a_fresh_one) {
  if (!start_world()) GTEST_SKIP() << "no GL device";
  const int64_t fresh = gfx_live().textures;
  ASSERT_TRUE(g_scene.load_situation("situations\\Harbour Departure.txt"));
  frames(10);
  ASSERT_NE(g_world.render_passes_made, 0u) << "the cruise drew its passes";
  const int64_t cruising = gfx_live().textures;
  g_world.end_cruise();
  frames(3);
  ASSERT_TRUE(g_app.at_start_screen);
  EXPECT_LE(gfx_live().textures, fresh) << "of " << cruising << " while cruising";
  EXPECT_EQ(g_world.shadow_maps[0], nullptr);
  EXPECT_EQ(g_world.reflection_texture, nullptr);
  EXPECT_EQ(g_world.shadows_on, 0);
  // The next cruise makes its targets again before drawing into them.
  ASSERT_TRUE(g_scene.load_situation("situations\\Harbour Departure.txt"));
  g_app.at_start_screen = 0;
  frames(3);
  EXPECT_EQ(g_world.shadows_on, 1);
  EXPECT_NE(g_world.shadow_maps[0], nullptr);
  EXPECT_NE(g_world.reflection_texture, nullptr);
}

// What the graphics layer holds for a cruise (the programs linked for its
// states, the stream buffers its large draws grew, the driver's stores of
// buffers whose owners outlive it) goes when the cruise ends: the start
// screen after it holds what a fresh start screen holds.
TEST_F(cruise_end_display, the_start_screen_after_a_cruise_holds_the_graphics_memory_of_a_fresh_one) {
  // The program's start: the start screen before any world frame.
  if (!g_scene.start_up() || g_app.device->is_null()) GTEST_SKIP() << "no GL device";
  g_gui.set_page(start_screen);
  frames(3);
  ASSERT_TRUE(g_app.at_start_screen);
  const gfx_live_counts fresh = gfx_live();
  // Entered from the start screen, as the user does.
  ASSERT_TRUE(start_cruise_from_file(&g_gui, "situations\\Sample Bay Fleet.txt"));
  ASSERT_FALSE(g_app.at_start_screen);
  frames(10);
  const gfx_live_counts cruising = gfx_live();
  ASSERT_GT(cruising.programs, fresh.programs) << "the cruise linked programs of its own";
  g_world.end_cruise();
  frames(3);
  ASSERT_TRUE(g_app.at_start_screen);
  const gfx_live_counts after = gfx_live();
  EXPECT_LE(after.programs, fresh.programs) << "of " << cruising.programs << " while cruising";
  EXPECT_LE(after.stream_bytes, fresh.stream_bytes) << "of " << cruising.stream_bytes << " while cruising";
  // A buffer drawn since holds its contents in the driver's store in place
  // of its system copy, but not in both.
  const auto buffer_bytes = [](const gfx_live_counts& c) { return c.buffer_copy_bytes + c.buffer_store_bytes; };
  EXPECT_LE(buffer_bytes(after), buffer_bytes(fresh)) << "of " << buffer_bytes(cruising) << " while cruising";
  EXPECT_LE(after.vertex_buffers + after.index_buffers, fresh.vertex_buffers + fresh.index_buffers);
  // No target of the cruise's passes lives on in a binding of the device
  // or of an effect once its owner let it go.
  size_t unowned = 0;
  for (gfx_base_texture* t : g_app.device->state_.textures)
    if (t && t->ref_count() == 0) ++unowned;
  gfx_for_each_effect(g_app.device, [&](gfx_effect* e) {
    for (gfx_base_texture* t : e->textures_)
      if (t && t->ref_count() == 0) ++unowned;
  });
  EXPECT_EQ(unowned, 0u) << "textures only a binding keeps";
  // The next cruise links what it draws with again.
  ASSERT_TRUE(start_cruise_from_file(&g_gui, "situations\\Sample Bay Fleet.txt"));
  frames(3);
  EXPECT_GT(gfx_live().programs, fresh.programs);
}

}  // namespace
