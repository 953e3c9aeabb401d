// The two-bone bar bent at its elbow, drawn on the GL device (Xvfb) once
// with the device's vertex blending and once blended in software: the same
// pixels, with the bent arm where the bones put it.
#include <gtest/gtest.h>

#include <vector>

#include "app/globals.h"
#include "platform/gfx/gfx.h"
#include "platform/math/math.h"
#include "scene_graph/skinned_mesh.h"
#include "support_animated.h"
#include "support_display.h"
#include "support_models.h"

namespace {

constexpr uint32_t skinned_view_size = 256;
constexpr uint32_t skinned_background = 0xFF000000u;
// Pixels per metre of the orthographic view, and the world point at its
// centre.
constexpr float scale = 64;
constexpr float centre_x = 1, centre_y = 0.5f;

struct skinned_display : display_test {
  void SetUp() override {
    open_display("skinned_display", "skin", skinned_view_size, CREATE_MIXED_VERTEXPROCESSING);
    if (IsSkipped() || HasFatalFailure()) return;
    device->get_device_caps(&g_app.device_caps);
    if (g_app.device_caps.max_vertex_blend_matrix_index == 0) GTEST_SKIP() << "no indexed blending";

    ASSERT_TRUE(enter_scratch_folder("/tmp/korrin_skin_display_XXXXXX", &old_dir, &dir));
    std::filesystem::create_directory("models");
    write_model("models\\bar.x", two_bone_scene());
  }

  void TearDown() override { close_display(); }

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
      mat4 projection = mat4_ortho_lh(skinned_view_size / scale, skinned_view_size / scale, 1, 10);
      device->set_transform(TS_VIEW, &view);
      device->set_transform(TS_PROJECTION, &projection);
      device->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, skinned_background, 1.0f, 0);
      device->begin_scene();
      bar->render();
      device->end_scene();
      pixels = read_back_buffer(device, skinned_view_size);
    }
    delete_skinned_mesh(bar);
    return pixels;
  }
};

bool lit(const std::vector<uint32_t>& p, float x, float y) {
  int column = static_cast<int>(skinned_view_size / 2 + (x - centre_x) * scale);
  int row = static_cast<int>(skinned_view_size / 2 - (y - centre_y) * scale);
  return (p[static_cast<size_t>(row) * skinned_view_size + column] & 0x00FFFFFFu) != (skinned_background & 0x00FFFFFFu);
}

}  // namespace

TEST_F(skinned_display, device_blending_and_software_blending_draw_the_same_bent_bar) {
  std::vector<uint32_t> device_blend = draw_bent(gfx_blend_palette_size - 1);
  std::vector<uint32_t> software = draw_bent(0);
  ASSERT_EQ(device_blend.size(), static_cast<size_t>(skinned_view_size) * skinned_view_size);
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
