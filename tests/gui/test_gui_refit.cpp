// A window refitted from 1280 x 720 to 1920 x 1080 on the null device keeps
// its size in pixels: one root unit stays 320 pixels across and 240 up, and
// an outline stays one pixel wide.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/d3d_font.h"
#include "app/globals.h"
#include "gui/gui.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_live_counts.h"
#include "platform/math/math.h"
#include "support_gui.h"

namespace {

constexpr uint32_t fill_colour = 0xFF0A0B0Cu;
constexpr uint32_t frame_colour = 0xFF010203u;

struct extent {
  float x1 = 1e9f, y1 = 1e9f, x2 = -1e9f, y2 = -1e9f;
  float width() const { return x2 - x1; }
  float height() const { return y2 - y1; }
};

// Pixel extents of the fill and of the outline of one framed rect, drawn on
// a null device of the given size after the GUI is fitted to it.
void measure(uint32_t width, uint32_t height, extent& fill, extent& outline) {
  gfx_device* device = nullptr;
  ASSERT_EQ(gfx_create_null_device(width, height, &device), S_OK);
  g_app.device = device;
  g_world.real_frame_time = 0.0f;
  g_overlay.transparency = 255;
  g_gui.fit_to_viewport();
  g_overlay.use_font_set_a();
  {
    gui_window page;
    page.kind = wk_panel;
    page.add_rect();
    gui_rect* r = page.last_rect();
    r->set_kind(-0.5f, -0.2f, 0.5f, 0.2f, rk_button);
    r->set_fill_colour(0x0A, 0x0B, 0x0C, 255);
    r->frame_colour = {0x01, 0x02, 0x03, 255};
    r->filled = r->framed = 1;
    r->bevelled = 0;
    device->set_transform(TS_VIEW, &g_world.view_2d_matrix);
    device->clear_recording();
    device->set_recording(true);
    page.dirty = 1;
    page.draw();
    device->set_recording(false);
    for (const gfx_recorded_draw& d : device->recorded_draws()) {
      const mat4 to_clip = mat4_multiply(mat4_multiply(d.world, d.view), d.projection);
      for (const gfx_decoded_vertex& v : d.expanded()) {
        if (v.diffuse != fill_colour && v.diffuse != frame_colour) continue;
        const vec3 c = vec3_transform_coord({v.position.x, v.position.y, v.position.z}, to_clip);
        const float x = (c.x + 1) * 0.5f * static_cast<float>(width);
        const float y = (1 - c.y) * 0.5f * static_cast<float>(height);
        extent& e = v.diffuse == fill_colour ? fill : outline;
        e.x1 = std::min(e.x1, x);
        e.x2 = std::max(e.x2, x);
        e.y1 = std::min(e.y1, y);
        e.y2 = std::max(e.y2, y);
      }
    }
    device->clear_recording();
  }
  release_overlay_font_textures();
  g_app.device = nullptr;
  device->release();
}

TEST(gui_refit, a_refit_to_1920_by_1080_keeps_sizes_in_pixels) {
  struct size_case {
    uint32_t width, height;
  };
  const size_case cases[] = {{1280, 720}, {1920, 1080}};
  for (const size_case& c : cases) {
    SCOPED_TRACE(c.width);
    extent fill, outline;
    measure(c.width, c.height, fill, outline);
    // One unit is 320 pixels across and 240 up at every screen size.
    EXPECT_NEAR(fill.width(), 320.0f, 0.5f);
    EXPECT_NEAR(fill.height(), 96.0f, 0.5f);
    // Half a pixel either side of the rect's edges.
    EXPECT_NEAR(outline.width() - fill.width(), 1.0f, 0.05f);
    EXPECT_NEAR(outline.height() - fill.height(), 1.0f, 0.05f);
  }
}

TEST(gui_refit, restoring_the_device_objects_draws_each_font_once_at_the_fitted_size) {
  gfx_device* device = nullptr;
  ASSERT_EQ(gfx_create_null_device(1280, 720, &device), S_OK);
  g_app.device = device;
  g_gui.release_device_objects();
  g_overlay.release();
  // The text scale of another screen size.
  g_overlay.base_text_scale_x = g_overlay.base_text_scale_y = 1.0f;
  const int64_t live_before = gfx_live().textures, made_before = gfx_live().textures_made;
  g_gui.restore_device_objects();
  const int64_t made = gfx_live().textures_made - made_before;
  EXPECT_GT(made, 0);
  // Nothing made was thrown away again.
  EXPECT_EQ(gfx_live().textures - live_before, made);
  for (texture_font* f : g_overlay.font_set_a) {
    ASSERT_NE(f, nullptr);
    ASSERT_NE(f->texture, nullptr);
    EXPECT_FLOAT_EQ(f->scale, 0.75f);  // half of 720 / 480
  }
  g_gui.release_device_objects();
  g_overlay.release();
  g_app.device = nullptr;
  device->release();
}

}  // namespace
