// The world's targets made smaller keep the picture: the harbour departure's
// frame (1280 x 720 on a real window under Xvfb, the world held still)
// drawn with one-channel shadow maps and with the four-channel maps they
// replace agrees within 1/255 per channel on at least 99.9 % of the pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/globals.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/gfx_device.h"
#include "support_scene.h"

namespace {

namespace stdfs = std::filesystem;

constexpr int view_width = 1280, view_height = 720;
constexpr int settle_frames = 6;

std::string data_tree() {
  std::error_code e;
  const stdfs::path self = stdfs::read_symlink("/proc/self/exe", e);
  return (self.parent_path().parent_path() / "run").string();
}

std::vector<uint32_t> back_buffer_pixels() {
  std::vector<uint32_t> pixels;
  gfx_device* d = g_app.device;
  gfx_surface* back = nullptr;
  gfx_surface* target = nullptr;
  gfx_surface* copy = nullptr;
  if (d->get_back_buffer(0, 0, 0, &back) == S_OK &&
      d->create_render_target(view_width, view_height, FMT_A8R8G8B8, MULTISAMPLE_NONE, 0, false, &target) == S_OK &&
      d->create_offscreen_plain_surface(view_width, view_height, FMT_A8R8G8B8, POOL_SYSTEMMEM, &copy) == S_OK &&
      d->stretch_rect(back, nullptr, target, nullptr, TEXF_NONE) == S_OK &&
      d->get_render_target_data(target, copy) == S_OK) {
    gfx_locked_rect locked;
    if (copy->lock_rect(&locked, nullptr, LOCK_READONLY) == S_OK) {
      pixels.resize(static_cast<size_t>(view_width) * view_height);
      for (int y = 0; y < view_height; ++y)
        std::memcpy(&pixels[static_cast<size_t>(y) * view_width],
                    static_cast<const uint8_t*>(locked.bits) + static_cast<size_t>(y) * locked.pitch, view_width * 4);
      copy->unlock_rect();
    }
  }
  for (gfx_surface* s : {back, target, copy})
    if (s) s->release();
  return pixels;
}

double share_alike(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.empty() || a.size() != b.size()) return 0;
  size_t alike = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    bool close = true;
    for (int shift : {0, 8, 16}) {
      const int x = static_cast<int>(a[i] >> shift & 0xFF), y = static_cast<int>(b[i] >> shift & 0xFF);
      if (std::abs(x - y) > 1) close = false;
    }
    if (close) ++alike;
  }
  return static_cast<double>(alike) / static_cast<double>(a.size());
}

struct world_memory_display : ::testing::Test {
  void SetUp() override {
    set_headless(false);
    if (!win_init()) GTEST_SKIP() << "no display";
    const std::string tree = data_tree();
    ASSERT_TRUE(stdfs::exists(stdfs::path(tree) / "scenery")) << "no data tree at " << tree;
    // Links to the data tree's entries; the scenery folder is copied, since
    // loading a scenery writes its place lists into it.
    std::error_code e;
    for (const stdfs::directory_entry& entry : stdfs::directory_iterator(tree, e)) {
      const stdfs::path name = entry.path().filename();
      if (name == "qorn.ini") continue;
      if (name == "scenery")
        stdfs::copy(entry.path(), stdfs::path(folder.path()) / name, stdfs::copy_options::recursive, e);
      else
        stdfs::create_symlink(entry.path(), stdfs::path(folder.path()) / name, e);
      ASSERT_FALSE(e) << entry.path();
    }
    reset_setting_owners();
    gfx_reset_test_hooks();
    window_class cls;
    cls.proc = def_window_proc;
    std::strcpy(cls.class_name, "world_memory_display");
    register_class(cls);
    g_app.main_window = create_window(0, "world_memory_display", "Marivane", WS_POPUP | WS_VISIBLE, 0, 0, view_width,
                                      view_height, nullptr);
    ASSERT_NE(g_app.main_window, nullptr);
  }
  void TearDown() override {
    g_world.shadow_map_format = FMT_R32F;
    if (g_app.device) g_scene.shut_down();
    g_world.release_effects();
    g_world.sun_light = nullptr;
    if (g_app.main_window) destroy_window(g_app.main_window);
    unregister_class("world_memory_display");
    reset_setting_owners();
  }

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

  temp_work_folder folder;
};

pixel_format format_of(gfx_texture* t) {
  gfx_surface_desc d{};
  return t && t->get_level_desc(0, &d) == S_OK ? d.format : FMT_UNKNOWN;
}

TEST_F(world_memory_display, one_channel_shadow_maps_draw_the_frame_of_four_channel_ones) {
  if (!g_scene.start_up() || g_app.device->is_null()) GTEST_SKIP() << "no GL device";
  g_scene.load_situation("situations\\Harbour Departure.txt");
  for (int i = 0; i < settle_frames; ++i) {
    g_scene.update();
    g_scene.render_scene();
  }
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

  ASSERT_EQ(four.size(), static_cast<size_t>(view_width) * view_height);
  ASSERT_GE(share_alike(one, one_again), 0.999) << "the world stood still";
  EXPECT_GE(share_alike(four, one), 0.999);

}

// The red channel of a shadow map's level 0, read back.
std::vector<float> depths_of(gfx_texture* map) {
  std::vector<float> red;
  gfx_device* d = g_app.device;
  gfx_surface_desc desc{};
  gfx_surface* level = nullptr;
  gfx_surface* copy = nullptr;
  if (map && map->get_level_desc(0, &desc) == S_OK && map->get_surface_level(0, &level) == S_OK &&
      d->create_offscreen_plain_surface(desc.width, desc.height, desc.format, POOL_SYSTEMMEM, &copy) == S_OK &&
      d->get_render_target_data(level, copy) == S_OK) {
    gfx_locked_rect locked;
    const size_t channels = desc.format == FMT_A32B32G32R32F ? 4 : 1;
    if (copy->lock_rect(&locked, nullptr, LOCK_READONLY) == S_OK) {
      for (uint32_t y = 0; y < desc.height; ++y) {
        const float* row = reinterpret_cast<const float*>(static_cast<const uint8_t*>(locked.bits) +
                                                          static_cast<size_t>(y) * locked.pitch);
        // A32B32G32R32F lies in memory as R, G, B, A floats: red first.
        for (uint32_t x = 0; x < desc.width; ++x) red.push_back(row[x * channels]);
      }
      copy->unlock_rect();
    }
  }
  for (gfx_surface* s : {level, copy})
    if (s) s->release();
  return red;
}

TEST_F(world_memory_display, one_channel_shadow_maps_hold_the_depths_of_four_channel_ones) {
  if (!g_scene.start_up() || g_app.device->is_null()) GTEST_SKIP() << "no GL device";
  g_scene.load_situation("situations\\Harbour Departure.txt");
  for (int i = 0; i < settle_frames; ++i) {
    g_scene.update();
    g_scene.render_scene();
  }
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

}  // namespace
