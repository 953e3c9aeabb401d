// Overlay text on the GL device (Xvfb and llvmpipe): a line of each font kind
// drawn over a black view, its pixels found where the line was placed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "app/d3d_font.h"
#include "app/globals.h"
#include "app/overlay.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_system.h"
#include "platform/math/math.h"
#include "platform/win/win.h"

namespace {

constexpr uint32_t view_width = 640, view_height = 480;

lresult plain_window_proc(hwnd w, uint32_t m, wparam wp, lparam lp) { return def_window_proc(w, m, wp, lp); }

struct overlay_display : ::testing::Test {
  hwnd window = nullptr;
  gfx_device* device = nullptr;
  std::unique_ptr<overlay> o;

  void SetUp() override {
    set_headless(false);
    if (!win_init()) GTEST_SKIP() << "no display";
    window_class cls;
    cls.proc = plain_window_proc;
    std::strcpy(cls.class_name, "overlay_display");
    register_class(cls);
    window = create_window(0, "overlay_display", "overlay", WS_POPUP | WS_VISIBLE, 0, 0, view_width, view_height,
                           nullptr);
    ASSERT_NE(window, nullptr);
    gfx_system* system = gfx_create_system(32);
    ASSERT_NE(system, nullptr);
    gfx_present_parameters p = gfx_windowed_present_parameters(view_width, view_height, window);
    const hresult r = system->create_device(0, DEVTYPE_HAL, window, CREATE_HARDWARE_VERTEXPROCESSING, &p, &device);
    system->release();
    if (r != S_OK || !device || device->is_null()) GTEST_SKIP() << "no GL device";
    g_app.device = device;
    o = std::make_unique<overlay>();
  }

  void TearDown() override {
    o.reset();
    g_app.device = nullptr;
    if (device) device->release();
    if (window) destroy_window(window);
  }

  // The flat 2D state of the overlay passes: overlay units, no depth, no
  // lighting, glyph alpha blended over what lies below.
  void flat_2d_pass() {
    const mat4 identity = mat4_identity();
    device->set_transform(TS_WORLD, &identity);
    device->set_transform(TS_VIEW, &identity);
    device->set_transform(TS_PROJECTION, &identity);
    device->set_render_state(RS_ZENABLE, ZB_FALSE);
    device->set_render_state(RS_LIGHTING, 0);
    device->set_render_state(RS_CULLMODE, CULL_NONE);
    device->set_render_state(RS_ALPHABLENDENABLE, 1);
    device->set_render_state(RS_SRCBLEND, BLEND_SRCALPHA);
    device->set_render_state(RS_DESTBLEND, BLEND_INVSRCALPHA);
    device->set_texture_stage_state(0, TSS_COLOROP, TOP_MODULATE);
    device->set_texture_stage_state(0, TSS_ALPHAOP, TOP_MODULATE);
  }

  std::vector<uint32_t> read_back() {
    std::vector<uint32_t> pixels;
    gfx_surface* back = nullptr;
    gfx_surface* copy = nullptr;
    if (device->get_back_buffer(0, 0, 0, &back) != S_OK) return pixels;
    if (device->create_offscreen_plain_surface(view_width, view_height, FMT_X8R8G8B8, POOL_SYSTEMMEM, &copy) ==
            S_OK &&
        device->get_render_target_data(back, copy) == S_OK) {
      gfx_locked_rect lr;
      if (copy->lock_rect(&lr, nullptr, LOCK_READONLY) == S_OK) {
        pixels.resize(view_width * view_height);
        for (uint32_t y = 0; y < view_height; ++y)
          std::memcpy(&pixels[y * view_width], static_cast<uint8_t*>(lr.bits) + y * lr.pitch, view_width * 4);
        copy->unlock_rect();
      }
    }
    if (copy) copy->release();
    back->release();
    return pixels;
  }
};

int brightness(uint32_t p) { return std::max({(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF}); }

}  // namespace

TEST_F(overlay_display, a_line_of_each_font_kind_lands_where_it_was_placed) {
  o->base_text_scale_x = o->base_text_scale_y = 1;
  o->create_fonts();
  o->effective_text_scale_x = o->effective_text_scale_y = 1;
  flat_2d_pass();
  device->clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  device->begin_scene();
  // One line a kind, 0.25 units (60 pixels) apart, starting at x = -0.8
  // (pixel 64) and y = 0.8 (the glyphs' lower edge at pixel row 48).
  for (int kind = 0; kind < overlay_font_kinds; ++kind) {
    o->begin_text(kind);
    o->batch_text(-0.8f, 0.8f - 0.25f * static_cast<float>(kind), "Marivane 25~ |", 0xFFFFFFFFu, 1, 1, kind);
    o->flush_text(kind);
  }
  device->end_scene();
  const auto pixels = read_back();
  ASSERT_EQ(pixels.size(), static_cast<size_t>(view_width * view_height));

  for (int kind = 0; kind < overlay_font_kinds; ++kind) {
    // The band between this line's lower edge and the top of its cell.
    const int bottom = 48 + 60 * kind;
    const int cell = static_cast<int>(std::lround(
        (o->font_of_kind(kind)->glyph(' ')[3] - o->font_of_kind(kind)->glyph(' ')[1]) *
        static_cast<float>(o->font_of_kind(kind)->texture_height)));
    int lit = 0, full = 0, left = 640, right = 0;
    for (int y = bottom - cell - 1; y <= bottom + 1; ++y)
      for (int x = 0; x < static_cast<int>(view_width); ++x) {
        const int b = brightness(pixels[y * view_width + x]);
        if (b > 64) {
          ++lit;
          left = std::min(left, x);
          right = std::max(right, x);
        }
        full += b >= 250;
      }
    EXPECT_GT(lit, 20 * cell / 12) << "kind " << kind;
    EXPECT_GT(full, 4) << "kind " << kind;
    // The line begins at pixel 64 and runs to the right by its own width.
    EXPECT_GE(left, 63) << "kind " << kind;
    EXPECT_LE(left, 70) << "kind " << kind;
    EXPECT_GT(right, left + 4 * cell) << "kind " << kind;
  }
  // Nothing outside the lines: the right half of the view stays black.
  int stray = 0;
  for (uint32_t y = 0; y < view_height; ++y)
    for (uint32_t x = 500; x < view_width; ++x) stray += brightness(pixels[y * view_width + x]) > 16;
  EXPECT_EQ(stray, 0);
}

TEST_F(overlay_display, loading_screen_shows_the_picture_the_panel_and_the_bar) {
  g_app.direct3d = nullptr;
  o->base_text_scale_x = o->base_text_scale_y = 1;
  ASSERT_TRUE(o->create_device_objects());
  o->begin_loading_screen();
  // Two seconds into the bar's ten: it covers the first fifth, 64 pixels.
  o->tick_last = overlay::tick_ms() - 2000;
  o->draw_loading_screen("Loading Textures");
  const auto pixels = read_back();
  ASSERT_EQ(pixels.size(), static_cast<size_t>(view_width * view_height));
  auto at = [&](int x, int y) { return pixels[y * view_width + x]; };

  // The picture fills the view: its dark sky at the top, no black corners.
  EXPECT_GT(brightness(at(2, 2)), 20);
  EXPECT_GT(brightness(at(637, 477)), 10);
  // The bar from pixel 160, cyan at its foot turning to deep blue at its top.
  const uint32_t bar = at(170, 240);
  EXPECT_LT((bar >> 16) & 0xFF, 40u);
  EXPECT_GT(bar & 0xFF, 180u);
  EXPECT_GT((at(170, 250) >> 8) & 0xFF, (at(170, 230) >> 8) & 0xFF);
  // Beyond the bar's end the panel shows through, not the bar's blue.
  EXPECT_LT(at(400, 240) & 0xFF, 180u);
  // Black text in the panel: dark pixels across its middle.
  int dark = 0;
  for (int y = 140; y < 200; ++y)
    for (int x = 200; x < 440; ++x) dark += brightness(at(x, y)) < 40;
  EXPECT_GT(dark, 30);
  o->end_loading_screen();
}
