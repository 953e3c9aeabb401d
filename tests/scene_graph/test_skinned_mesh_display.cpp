// The two-bone bar bent at its elbow, drawn on the GL device (Xvfb) once
// with the device's vertex blending and once blended in software: the same
// pixels, with the bent arm where the bones put it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "app/globals.h"
#include "platform/gfx/gfx.h"
#include "platform/image/image.h"
#include "platform/math/math.h"
#include "platform/win/win.h"
#include "scene_graph/skinned_mesh.h"
#include "support_animated.h"
#include "support_models.h"
#include "support_scene_graph.h"

namespace {

constexpr uint32_t view_size = 256;
constexpr uint32_t background = 0xFF000000u;
// Pixels per metre of the orthographic view, and the world point at its
// centre.
constexpr float scale = 64;
constexpr float centre_x = 1, centre_y = 0.5f;

lresult plain_window_proc(hwnd w, uint32_t m, wparam wp, lparam lp) { return def_window_proc(w, m, wp, lp); }

struct skinned_display : ::testing::Test {
  hwnd window = nullptr;
  gfx_device* device = nullptr;
  std::filesystem::path old_dir, dir;

  void SetUp() override {
    set_headless(false);
    if (!win_init()) GTEST_SKIP() << "no display";
    window_class cls;
    cls.proc = plain_window_proc;
    std::strcpy(cls.class_name, "skinned_display");
    register_class(cls);
    window = create_window(0, "skinned_display", "skin", WS_POPUP | WS_VISIBLE, 0, 0, view_size, view_size, nullptr);
    ASSERT_NE(window, nullptr);
    gfx_system* system = gfx_create_system(32);
    ASSERT_NE(system, nullptr);
    gfx_present_parameters p;
    p.back_buffer_width = p.back_buffer_height = view_size;
    p.back_buffer_format = FMT_X8R8G8B8;
    p.enable_auto_depth_stencil = true;
    p.auto_depth_stencil_format = FMT_D24S8;
    p.device_window = window;
    const hresult r = system->create_device(0, DEVTYPE_HAL, window, CREATE_MIXED_VERTEXPROCESSING, &p, &device);
    system->release();
    if (r != S_OK || !device || device->is_null()) GTEST_SKIP() << "no GL device";
    g_app.reset();
    reset_scene_graph_world();
    g_app.device = device;
    device->get_device_caps(&g_app.device_caps);
    if (g_app.device_caps.max_vertex_blend_matrix_index == 0) GTEST_SKIP() << "no indexed blending";

    old_dir = std::filesystem::current_path();
    char name[] = "/tmp/korrin_skin_display_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir = name;
    std::filesystem::current_path(dir);
    std::filesystem::create_directory("models");
    write_model("models\\bar.x", two_bone_scene());
  }

  void TearDown() override {
    g_app.release_cached_textures();
    g_app.device = nullptr;
    if (device) device->release();
    if (window) destroy_window(window);
    g_app.reset();
    if (!dir.empty()) {
      std::filesystem::current_path(old_dir);
      std::filesystem::remove_all(dir);
    }
  }

  // The bar bent 90 degrees, loaded with the given palette limit; the
  // pixels read back.
  std::vector<uint32_t> draw_bent(uint32_t max_blend_index) {
    std::vector<uint32_t> pixels;
    g_app.device_caps.max_vertex_blend_matrix_index = max_blend_index;
    CSkinnedMesh* bar = nullptr;
    if (create_skinned_mesh(nullptr, &bar) != S_OK) return pixels;
    if (bar->load("models\\bar.x") == S_OK) {
      bar->never_cull = true;
      bar->min_draw_distance = -1;
      bar->set_animation(0);
      bar->set_time(0.5f);
      g_app.set_default_states(true);
      device->set_render_state(RS_FOGENABLE, 0);
      device->set_render_state(RS_LIGHTING, 0);
      device->set_render_state(RS_CULLMODE, CULL_NONE);
      mat4 view = mat4_look_at_lh({centre_x, centre_y, -5}, {centre_x, centre_y, 0}, {0, 1, 0});
      mat4 projection = mat4_ortho_lh(view_size / scale, view_size / scale, 1, 10);
      device->set_transform(TS_VIEW, &view);
      device->set_transform(TS_PROJECTION, &projection);
      device->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, background, 1.0f, 0);
      device->begin_scene();
      bar->render();
      device->end_scene();
      gfx_surface* rt = nullptr;
      if (device->get_back_buffer(0, 0, 0, &rt) == S_OK) {
        image raw, img;
        if (gfx_surface_to_image(rt, raw) == S_OK && image_convert(raw, FMT_A8R8G8B8, img) == S_OK) {
          pixels.resize(static_cast<size_t>(view_size) * view_size);
          for (uint32_t y = 0; y < view_size; ++y)
            std::memcpy(&pixels[static_cast<size_t>(y) * view_size], img.data(0, 0) + y * img.levels[0].row_pitch,
                        view_size * 4);
        }
        rt->release();
      }
    }
    delete_skinned_mesh(bar);
    return pixels;
  }
};

bool lit(const std::vector<uint32_t>& p, float x, float y) {
  int column = static_cast<int>(view_size / 2 + (x - centre_x) * scale);
  int row = static_cast<int>(view_size / 2 - (y - centre_y) * scale);
  return (p[static_cast<size_t>(row) * view_size + column] & 0x00FFFFFFu) != (background & 0x00FFFFFFu);
}

}  // namespace

TEST_F(skinned_display, device_blending_and_software_blending_draw_the_same_bent_bar) {
  std::vector<uint32_t> device_blend = draw_bent(gfx_blend_palette_size - 1);
  std::vector<uint32_t> software = draw_bent(0);
  ASSERT_EQ(device_blend.size(), static_cast<size_t>(view_size) * view_size);
  ASSERT_EQ(software.size(), device_blend.size());
  for (const auto* p : {&device_blend, &software}) {
    const char* which = p == &device_blend ? "device" : "software";
    // The upper arm at rest, the forearm turned up from the elbow at x = 1.
    EXPECT_TRUE(lit(*p, 0.5f, 0)) << which;
    EXPECT_TRUE(lit(*p, 1.0f, 0.7f)) << which;
    EXPECT_TRUE(lit(*p, 1.05f, 0.95f)) << which;
    EXPECT_FALSE(lit(*p, 1.6f, 0)) << which;  // where the forearm lay at rest
    EXPECT_FALSE(lit(*p, 1.0f, 1.3f)) << which;
  }
  size_t covered = 0, different = 0;
  for (size_t i = 0; i < device_blend.size(); ++i) {
    covered += (device_blend[i] & 0xFFFFFF) != 0;
    different += device_blend[i] != software[i];
  }
  EXPECT_GT(covered, 1000u);
  // Rounding may move an edge pixel; nothing more.
  EXPECT_LE(different, covered / 50) << different << " of " << covered;
}
