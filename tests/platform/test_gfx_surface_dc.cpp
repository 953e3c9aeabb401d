// Drawing contexts on surfaces: what a canvas paints into a texture level
// reaches its texels in the texture's format, one context at a time, and
// formats without a pixel form GDI could paint are refused.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/canvas/canvas.h"
#include "platform/gfx/gfx_device.h"
#include "support_gfx.h"

namespace {

struct surface_dc : null_device_test {
  gfx_texture* texture = nullptr;
  gfx_surface* level = nullptr;
  void make(pixel_format format) {
    ASSERT_EQ(device->create_texture(64, 48, 1, 0, format, POOL_MANAGED, &texture), S_OK);
    ASSERT_EQ(texture->get_surface_level(0, &level), S_OK);
  }
  void TearDown() override {
    if (level) level->release();
    if (texture) texture->release();
    null_device_test::TearDown();
  }
  uint32_t texel(int x, int y, int bytes) {
    gfx_locked_rect locked;
    EXPECT_EQ(level->lock_rect(&locked, nullptr, LOCK_READONLY), S_OK);
    uint32_t v = 0;
    std::memcpy(&v, static_cast<const uint8_t*>(locked.bits) + y * locked.pitch + x * bytes, static_cast<size_t>(bytes));
    level->unlock_rect();
    return v;
  }
};

TEST_F(surface_dc, a_painted_rectangle_reaches_the_r5g6b5_texels) {
  make(FMT_R5G6B5);
  canvas* dc = nullptr;
  ASSERT_EQ(level->get_dc(&dc), S_OK);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(dc->width(), 64);
  EXPECT_EQ(dc->height(), 48);
  // A new managed texture is black.
  EXPECT_EQ(dc->get_pixel(5, 5), rgb(0, 0, 0));
  dc->fill_rect({10, 4, 20, 8}, {brush_style::solid, rgb(255, 0, 0)});
  dc->fill_rect({30, 20, 40, 30}, {brush_style::solid, rgb(0, 255, 255)});
  // A second context of the same surface waits for the first.
  canvas* second = nullptr;
  EXPECT_EQ(level->get_dc(&second), D3DERR_INVALIDCALL);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(level->release_dc(dc), S_OK);
  EXPECT_EQ(texel(12, 5, 2), 0xF800u) << "red, row 0 at the top";
  EXPECT_EQ(texel(35, 25, 2), 0x07FFu);
  EXPECT_EQ(texel(0, 0, 2), 0u);
  // Released twice, or a canvas of its own: refused.
  EXPECT_EQ(level->release_dc(dc), D3DERR_INVALIDCALL);
  canvas stranger;
  EXPECT_EQ(level->release_dc(&stranger), D3DERR_INVALIDCALL);
  // The next context starts from what was written.
  ASSERT_EQ(level->get_dc(&dc), S_OK);
  EXPECT_EQ(dc->get_pixel(12, 5), rgb(255, 0, 0));
  EXPECT_EQ(dc->get_pixel(35, 25), rgb(0, 255, 255));
  EXPECT_EQ(level->release_dc(dc), S_OK);
}

TEST_F(surface_dc, thirty_two_bit_levels_come_back_opaque) {
  make(FMT_A8R8G8B8);
  canvas* dc = nullptr;
  ASSERT_EQ(level->get_dc(&dc), S_OK);
  dc->fill_rect({0, 0, 8, 8}, {brush_style::solid, rgb(0x12, 0x34, 0x56)});
  ASSERT_EQ(level->release_dc(dc), S_OK);
  EXPECT_EQ(texel(3, 3, 4), 0xFF123456u);
}

TEST_F(surface_dc, formats_without_a_painted_form_are_refused) {
  for (pixel_format f : {FMT_A8, FMT_DXT1, FMT_A4R4G4B4}) {
    make(f);
    canvas* dc = reinterpret_cast<canvas*>(1);
    EXPECT_EQ(level->get_dc(&dc), D3DERR_INVALIDCALL) << f;
    EXPECT_EQ(dc, nullptr);
    level->release();
    texture->release();
    level = nullptr;
    texture = nullptr;
  }
}

}  // namespace
