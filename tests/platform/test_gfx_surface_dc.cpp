// Drawing contexts over texture surfaces on the null device: the pixels
// come in and go back in the surface's format, one context at a time, the
// defaults at every start, and formats without a conversion refused.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/canvas/canvas.h"
#include "platform/gfx/gfx.h"

namespace {

class surface_dc_test : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(gfx_create_null_device(64, 64, &device), S_OK); }
  void TearDown() override {
    if (surface) surface->release();
    if (texture) texture->release();
    if (device) device->release();
  }
  void make(pixel_format format) {
    ASSERT_EQ(device->create_texture(8, 4, 1, 0, format, POOL_MANAGED, &texture), S_OK);
    ASSERT_EQ(texture->get_surface_level(0, &surface), S_OK);
  }
  template <typename texel>
  texel read(int x, int y) {
    gfx_locked_rect r;
    EXPECT_EQ(texture->lock_rect(0, &r, nullptr, LOCK_READONLY), S_OK);
    texel t{};
    std::memcpy(&t, static_cast<const uint8_t*>(r.bits) + y * r.pitch + x * static_cast<int>(sizeof(texel)), sizeof t);
    texture->unlock_rect(0);
    return t;
  }
  template <typename texel>
  void fill(texel value) {
    gfx_locked_rect r;
    ASSERT_EQ(texture->lock_rect(0, &r, nullptr, 0), S_OK);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 8; ++x)
        std::memcpy(static_cast<uint8_t*>(r.bits) + y * r.pitch + x * static_cast<int>(sizeof(texel)), &value, sizeof value);
    texture->unlock_rect(0);
  }
  gfx_device* device = nullptr;
  gfx_texture* texture = nullptr;
  gfx_surface* surface = nullptr;
};

TEST_F(surface_dc_test, r5g6b5_pixels_come_in_full_scale_and_go_back_where_drawn) {
  make(FMT_R5G6B5);
  fill<uint16_t>(0xF800);  // full red
  canvas* dc = nullptr;
  ASSERT_EQ(surface->get_dc(&dc), S_OK);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(dc->width(), 8);
  EXPECT_EQ(dc->height(), 4);
  EXPECT_EQ(dc->get_pixel(3, 2), rgb(255, 0, 0));
  dc->fill_rect(canvas_rect{0, 0, 4, 4}, canvas_brush{brush_style::solid, rgb(0, 255, 0)});
  ASSERT_EQ(surface->release_dc(dc), S_OK);
  EXPECT_EQ(read<uint16_t>(1, 1), 0x07E0) << "drawn: green";
  EXPECT_EQ(read<uint16_t>(6, 1), 0xF800) << "untouched: still red";
}

TEST_F(surface_dc_test, x8r8g8b8_keeps_its_colours) {
  make(FMT_X8R8G8B8);
  fill<uint32_t>(0x00336699);
  canvas* dc = nullptr;
  ASSERT_EQ(surface->get_dc(&dc), S_OK);
  EXPECT_EQ(dc->get_pixel(0, 0), rgb(0x33, 0x66, 0x99));
  dc->set_pixel(7, 3, rgb(1, 2, 3));
  ASSERT_EQ(surface->release_dc(dc), S_OK);
  EXPECT_EQ(read<uint32_t>(7, 3) & 0xFFFFFF, 0x010203u);
  EXPECT_EQ(read<uint32_t>(0, 0) & 0xFFFFFF, 0x336699u);
}

TEST_F(surface_dc_test, one_context_at_a_time_and_only_its_own_goes_back) {
  make(FMT_R5G6B5);
  canvas* dc = nullptr;
  ASSERT_EQ(surface->get_dc(&dc), S_OK);
  canvas* second = nullptr;
  EXPECT_EQ(surface->get_dc(&second), D3DERR_INVALIDCALL);
  EXPECT_EQ(second, nullptr);
  gfx_locked_rect r;
  EXPECT_NE(texture->lock_rect(0, &r, nullptr, 0), S_OK) << "the surface stays locked while the context is out";
  canvas other;
  ASSERT_TRUE(other.create(8, 4));
  EXPECT_EQ(surface->release_dc(&other), D3DERR_INVALIDCALL);
  EXPECT_EQ(surface->release_dc(nullptr), D3DERR_INVALIDCALL);
  ASSERT_EQ(surface->release_dc(dc), S_OK);
  EXPECT_EQ(surface->release_dc(dc), D3DERR_INVALIDCALL) << "released once";
  ASSERT_EQ(surface->get_dc(&dc), S_OK) << "free again";
  ASSERT_EQ(surface->release_dc(dc), S_OK);
}

TEST_F(surface_dc_test, every_context_starts_with_the_defaults) {
  make(FMT_R5G6B5);
  canvas* dc = nullptr;
  ASSERT_EQ(surface->get_dc(&dc), S_OK);
  dc->select_pen(canvas_pen{pen_style::solid, 5, rgb(255, 0, 0)});
  dc->set_bk_mode(bk_mode::transparent);
  dc->set_graphics_mode(graphics_mode::advanced);
  dc->set_world_transform(xform{2, 0, 0, 2, 1, 1});
  ASSERT_EQ(surface->release_dc(dc), S_OK);
  ASSERT_EQ(surface->get_dc(&dc), S_OK);
  EXPECT_EQ(dc->pen().width, 1);
  EXPECT_EQ(dc->pen().colour, rgb(0, 0, 0));
  EXPECT_EQ(dc->background_mode(), bk_mode::opaque);
  EXPECT_EQ(dc->get_graphics_mode(), graphics_mode::compatible);
  EXPECT_FLOAT_EQ(dc->world_transform().m11, 1);
  ASSERT_EQ(surface->release_dc(dc), S_OK);
}

TEST_F(surface_dc_test, formats_without_a_conversion_are_refused) {
  for (pixel_format f : {FMT_A8, FMT_DXT1}) {
    make(f);
    canvas* dc = reinterpret_cast<canvas*>(1);
    EXPECT_EQ(surface->get_dc(&dc), D3DERR_INVALIDCALL) << f;
    EXPECT_EQ(dc, nullptr);
    surface->release();
    surface = nullptr;
    texture->release();
    texture = nullptr;
  }
  EXPECT_EQ(surface_dc_test::surface, nullptr);
}

}  // namespace
