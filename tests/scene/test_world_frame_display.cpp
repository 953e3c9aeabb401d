// The default scene's frame (Sample Bay from the start-up camera, at
// 1280 x 720 on a real window under Xvfb) drawn by the faster paths and by
// the paths they replace, with the world held still between the two: the
// read-back pictures agree within 1/255 per channel on at least 99.9 % of
// the pixels.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/globals.h"
#include "ocean_sky/sea_tile_view.h"
#include "scene/render_passes.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/gfx_device.h"
#include "support_scene.h"

namespace {

namespace stdfs = std::filesystem;

constexpr int view_width = 1280, view_height = 720;
// Frames the world runs before the picture is taken: the sea has stepped,
// the water maps and shadows have been drawn.
constexpr int settle_frames = 6;

// The default data tree the build generates beside the test programs.
std::string data_tree() {
  std::error_code e;
  const stdfs::path self = stdfs::read_symlink("/proc/self/exe", e);
  return (self.parent_path().parent_path() / "run").string();
}

// The back buffer, row by row from its top.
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

// The texels of a four-channel float render target, row by row from its top.
std::vector<float> float_target_texels(gfx_texture* target) {
  std::vector<float> texels;
  gfx_device* d = g_app.device;
  gfx_surface* level = nullptr;
  gfx_surface* copy = nullptr;
  gfx_surface_desc desc{};
  if (target && target->get_level_desc(0, &desc) == S_OK && target->get_surface_level(0, &level) == S_OK) {
    // One float a texel for the one-channel targets, four for the others.
    const uint32_t channels = desc.format == FMT_R32F ? 1 : 4;
    const uint32_t w = target->level_width(0), h = target->level_height(0);
    if (d->create_offscreen_plain_surface(w, h, desc.format, POOL_SYSTEMMEM, &copy) == S_OK &&
        d->get_render_target_data(level, copy) == S_OK) {
      gfx_locked_rect locked;
      if (copy->lock_rect(&locked, nullptr, LOCK_READONLY) == S_OK) {
        texels.resize(static_cast<size_t>(w) * h * channels);
        for (uint32_t y = 0; y < h; ++y)
          std::memcpy(&texels[static_cast<size_t>(y) * w * channels],
                      static_cast<const uint8_t*>(locked.bits) + static_cast<size_t>(y) * locked.pitch,
                      static_cast<size_t>(w) * channels * sizeof(float));
        copy->unlock_rect();
      }
    }
  }
  for (gfx_surface* s : {level, copy})
    if (s) s->release();
  return texels;
}

// The share of pixels whose channels all lie within 1/255 of the other's.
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

struct world_frame_display : ::testing::Test {
  void SetUp() override {
    set_headless(false);
    if (!win_init()) GTEST_SKIP() << "no display";
    const std::string tree = data_tree();
    ASSERT_TRUE(stdfs::exists(stdfs::path(tree) / "scenery")) << "no data tree at " << tree;
    // The data tree through links, with a settings file of this folder's
    // own (absent: every setting at its default).
    std::error_code e;
    for (const stdfs::directory_entry& entry : stdfs::directory_iterator(tree, e)) {
      if (entry.path().filename() == "qorn.ini") continue;
      stdfs::create_symlink(entry.path(), stdfs::path(folder.path()) / entry.path().filename(), e);
      ASSERT_FALSE(e) << entry.path();
    }
    reset_setting_owners();
    gfx_reset_test_hooks();
    window_class cls;
    cls.proc = def_window_proc;
    std::strcpy(cls.class_name, "world_frame_display");
    register_class(cls);
    g_app.main_window = create_window(0, "world_frame_display", "Marivane", WS_POPUP | WS_VISIBLE, 0, 0, view_width,
                                      view_height, nullptr);
    ASSERT_NE(g_app.main_window, nullptr);
  }
  void TearDown() override {
    g_sea_tiles_unculled = false;
    g_shadow_land_in_colour = false;
    if (g_app.device) g_scene.shut_down();
    g_world.release_effects();
    g_world.sun_light = nullptr;
    if (g_app.main_window) destroy_window(g_app.main_window);
    unregister_class("world_frame_display");
    reset_setting_owners();
  }

  // Starts the scene and lets the world run a few frames; false without a
  // GL device.
  static bool start_world() {
    if (!g_scene.start_up() || g_app.device->is_null()) return false;
    for (int i = 0; i < settle_frames; ++i) {
      g_scene.update();
      g_scene.render_scene();
    }
    return true;
  }

  // Draws the frame; `instances` (when given) receives the instances of
  // all its draws, each plain draw counting one.
  static std::vector<uint32_t> frame_now(uint64_t* instances = nullptr) {
    gfx_device* d = g_app.device;
    if (instances) {
      d->clear_recording();
      d->set_recording(true);
    }
    g_scene.render_scene();
    if (instances) {
      d->set_recording(false);
      *instances = 0;
      for (const gfx_recorded_draw& r : d->recorded_draws()) *instances += r.instance_count;
      d->clear_recording();
    }
    return back_buffer_pixels();
  }

  temp_work_folder folder;
};

TEST_F(world_frame_display, sea_tiles_out_of_view_left_out_draw_the_same_frame) {
  if (!start_world()) GTEST_SKIP() << "no GL device";
  ASSERT_TRUE(g_world.waves_on) << "the default camera sees the tiled sea";

  uint64_t all_instances = 0, instances_in_view = 0;
  g_sea_tiles_unculled = true;
  const std::vector<uint32_t> every_tile = frame_now(&all_instances);
  g_sea_tiles_unculled = false;
  const std::vector<uint32_t> tiles_in_view = frame_now(&instances_in_view);
  g_sea_tiles_unculled = true;
  const std::vector<uint32_t> every_tile_again = frame_now();

  ASSERT_EQ(every_tile.size(), static_cast<size_t>(view_width) * view_height);
  // The world stood still between the frames.
  ASSERT_GE(share_alike(every_tile, every_tile_again), 0.999);
  EXPECT_GE(share_alike(every_tile, tiles_in_view), 0.999);
  // Tiles were left out: the default camera looks over the sea at a shallow
  // angle, with tiles beside and behind it.
  EXPECT_LT(instances_in_view, all_instances);
  // And the frame is the world's, not one colour: the sea below the horizon
  // differs from the sky above it.
  const uint32_t sky = every_tile[static_cast<size_t>(view_width) * 40 + view_width / 2] & 0xFFFFFFu;
  const uint32_t sea = every_tile[static_cast<size_t>(view_width) * (view_height - 40) + view_width / 2] & 0xFFFFFFu;
  EXPECT_NE(sky, sea);
}


// The land goes into the shadow passes as depth alone: the cascades and
// the shadow map hold the same texels as when the land was drawn in colour
// and cleared after, and the frame that samples them is the same.
TEST_F(world_frame_display, land_as_depth_alone_leaves_the_shadow_maps_and_the_frame_as_they_were) {
  if (!start_world()) GTEST_SKIP() << "no GL device";
  ASSERT_TRUE(g_world.shadows_on) << "the default settings draw shadows";

  struct drawn {
    std::vector<std::vector<float>> maps;
    std::vector<uint32_t> frame;
  };
  auto draw_all = [] {
    g_scene.update_shadow_cascades(true);
    g_scene.place_shadow_map_light();
    g_scene.render_shadow_map();
    drawn out;
    for (gfx_texture* map : g_world.shadow_maps) out.maps.push_back(float_target_texels(map));
    g_scene.set_view_transforms(true);
    out.frame = frame_now();
    return out;
  };
  g_shadow_land_in_colour = true;
  const drawn in_colour = draw_all();
  g_shadow_land_in_colour = false;
  const drawn as_depth = draw_all();

  ASSERT_EQ(in_colour.maps.size(), as_depth.maps.size());
  size_t casters = 0;
  for (size_t k = 0; k < in_colour.maps.size(); ++k) {
    ASSERT_FALSE(in_colour.maps[k].empty()) << "shadow map " << k << " read back";
    EXPECT_EQ(in_colour.maps[k], as_depth.maps[k]) << "shadow map " << k;
    for (float t : as_depth.maps[k])
      if (t != 0.0f) ++casters;
  }
  // The maps hold casters, not only the clear colour the land leaves.
  EXPECT_GT(casters, 0u);
  EXPECT_GE(share_alike(in_colour.frame, as_depth.frame), 0.999);
}

}  // namespace
