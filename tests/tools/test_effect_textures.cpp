// The generated particle pictures: the tracer brightens towards its head,
// the splash and blast atlases hold 16 frames that never bleed into one
// another, the blast cools from a white flash to smoke, and the drops have
// the solid core their alpha test needs.
#include <gtest/gtest.h>

#include <algorithm>

#include "tools/datagen/effect_textures.h"
#include "tools/datagen/texture_canvas.h"

namespace {

int channel(uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }
int alpha(uint32_t argb) { return channel(argb, 24); }

// Mean alpha and mean red, green, blue over the texels of one atlas cell
// that are not clear.
struct cell_look {
  double alpha = 0, red = 0, green = 0, blue = 0;
};

cell_look look_of_cell(const image& img, int frame) {
  const uint32_t side = img.width / 4, x0 = side * static_cast<uint32_t>(frame % 4),
                 y0 = side * static_cast<uint32_t>(frame / 4);
  cell_look out;
  double weight = 0;
  for (uint32_t y = y0; y < y0 + side; ++y)
    for (uint32_t x = x0; x < x0 + side; ++x) {
      const uint32_t t = texel_at(img, x, y);
      const double a = alpha(t) / 255.0;
      out.alpha += a;
      out.red += a * channel(t, 16);
      out.green += a * channel(t, 8);
      out.blue += a * channel(t, 0);
      weight += a;
    }
  out.alpha /= side * side;
  if (weight > 0) out.red /= weight, out.green /= weight, out.blue /= weight;
  return out;
}

TEST(effect_textures, the_tracer_glows_end_on_and_brightens_from_tail_to_head) {
  const image img = make_tracer_picture();
  ASSERT_EQ(img.width, 64u);
  // End on: the middle of the top half, clear at its corners.
  EXPECT_GT(alpha(texel_at(img, 32, 16)), 240);
  EXPECT_EQ(alpha(texel_at(img, 17, 1)), 0);
  // From the side: along the bottom half's middle row.
  const int tail = alpha(texel_at(img, 4, 48)), middle = alpha(texel_at(img, 32, 48)),
            head = alpha(texel_at(img, 55, 48));
  EXPECT_LT(tail, middle);
  EXPECT_LT(middle, head);
  EXPECT_LT(alpha(texel_at(img, 40, 32)), 4) << "soft to the streak's edge";
}

TEST(effect_textures, each_atlas_holds_16_frames_with_clear_cell_edges) {
  for (const image& img : {make_splash_atlas(), make_blast_atlas()}) {
    ASSERT_EQ(img.width, 256u);
    ASSERT_EQ(img.height, 256u);
    for (uint32_t i = 0; i < 256; ++i)
      for (uint32_t edge : {0u, 63u, 64u, 127u, 128u, 255u}) {
        ASSERT_EQ(alpha(texel_at(img, edge, i)), 0) << edge << " " << i;
        ASSERT_EQ(alpha(texel_at(img, i, edge)), 0) << i << " " << edge;
      }
    // Every frame but the last shows something, however thinned out.
    for (int frame = 0; frame < 15; ++frame) EXPECT_GT(look_of_cell(img, frame).alpha, 0.0005) << frame;
  }
}

TEST(effect_textures, the_splash_is_white_and_thins_out_and_the_blast_cools_to_smoke) {
  const image splash = make_splash_atlas();
  EXPECT_GT(look_of_cell(splash, 3).alpha, 3 * look_of_cell(splash, 15).alpha);
  EXPECT_GT(look_of_cell(splash, 5).red, 250);
  EXPECT_GT(look_of_cell(splash, 5).blue, 250);
  const image blast = make_blast_atlas();
  const cell_look flash = look_of_cell(blast, 0), fire = look_of_cell(blast, 4), smoke = look_of_cell(blast, 14);
  EXPECT_GT(flash.blue, 150) << "white-hot";
  EXPECT_GT(fire.red, fire.green + 40) << "orange to red";
  EXPECT_LT(smoke.red, 120) << "dark smoke";
  EXPECT_GT(fire.alpha, smoke.alpha);
}

TEST(effect_textures, the_drops_are_white_with_a_core_above_the_alpha_test) {
  for (const image& img : {make_bow_spray_picture(), make_splash_drop_picture()}) {
    ASSERT_EQ(img.width, 64u);
    const uint32_t middle = texel_at(img, 32, 32);
    EXPECT_GT(alpha(middle), 128);
    EXPECT_EQ(middle & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_EQ(alpha(texel_at(img, 0, 0)), 0);
  }
}

}  // namespace
