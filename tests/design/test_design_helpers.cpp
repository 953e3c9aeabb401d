/*
 * Checks the designer's slider captions, the position text and the object thumbnails. The caption
 * test makes each kind of object through g_world.create_design_object and asks for the captions
 * while that object is current. The thumbnail tests do not look at pixels: they switch the
 * device's recording on around render_frame_thumbnail and work from the matrices and vertices of
 * the recorded draws.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/globals.h"
#include "design/design_helpers.h"
#include "platform/gfx/gfx_device.h"
#include "scene_graph/mesh.h"
#include "scene_graph/visual.h"
#include "support_design.h"
#include "terrain/array.h"
#include "terrain/decal.h"

namespace {

using design_helpers_test = design_test;

TEST_F(design_helpers_test, the_slider_captions_by_group_and_kind) {
  struct caption_case {
    const char* current;  // made by the creation table; null: none
    int32_t group;
    const char* captions;
  };
  const caption_case cases[] = {
      {nullptr, 1, "Move X|Move Y|Move Z"},
      {"common\\reed_array.x", 1, "Move X|Move Y|Move Z"},
      {nullptr, 2, "NA|Rotate Y|NA"},
      {"common\\hut.x", 2, "NA|Rotate Y|NA"},
      {"common\\reed_array.x", 2, "NA|Nodes|NA"},
      {nullptr, 3, "Scale X|Scale Y|Scale Z"},
      {"[Smoke]", 3, "Red|Green|Blue"},
      {"[Light]", 3, "Red|Green|Blue"},
      {"[PathBlue]", 3, "Length|Width|Interval"},
      {"[LightArray]", 3, "Red|Green|Blue"},
      {"common\\reed_array.x", 3, "Width|Height|Width"},
      {"[DecalWhite]", 3, "Red|Green|Blue"},
      {"common\\sign_decal.x", 3, "Width|Width|Width"},
      {"common\\dirt_track.x", 3, "Width|Length|Curve"},
      {"common\\gravel_road.x", 3, "Width|Length|Curve"},
      {"common\\sand_patch.jpg", 3, "Scale X|Scale Y|Scale Z"},
      {"common\\buoy_anim.x", 3, "Frame|FPS|Activation"},
      {"common\\hut.x", 3, "Scale X|Scale Y|Scale Z"},
      {"common\\hut.x", 0, "a|b|c"},  // any other group leaves them
  };
  g_world.design_mode = design_pick_bit;
  for (const caption_case& c : cases) {
    // Drops the object of the case before, so that a null entry really runs with no current
    // object.
    g_world.clear_selection();
    if (c.current) g_world.create_design_object(c.current);
    // The starting texts show whether a caption was written: group 0 must leave a|b|c, while group
    // 2 without an object gives NA|Rotate Y|NA.
    char texts[3][32] = {"a", "b", "c"};
    char* const out[3] = {texts[0], texts[1], texts[2]};
    tool_slider_captions(c.group, out, sizeof texts[0]);
    EXPECT_EQ(std::string(texts[0]) + "|" + texts[1] + "|" + texts[2], c.captions)
        << (c.current ? c.current : "none") << " " << c.group;
  }
}

TEST_F(design_helpers_test, the_position_text_has_fixed_letters_and_three_blanks) {
  frame* f = nullptr;
  ASSERT_TRUE(create_frame(g_scene.objects, &f, "here"));
  float x = 0, z = 0;
  // Starting from degrees makes the text convert back: -5 and -10 return with their minus signs
  // beside the fixed letters E and N, not as W and S.
  g_world.geo_to_world(-5.0f, -10.0f, &x, &z);
  f->set_position(x, 2.5f, z);
  f->update_world();
  char text[128];
  object_position_text(f, text, sizeof text);
  EXPECT_STREQ(text, "-5.000000E   -10.000000N   2.50M");
}

// The object pictures, read from the recorded draws: where the box's
// corners land on the 256 x 256 picture.
class picture_test : public design_test {
 protected:
  // Draws the thumbnail of a box standing at (30, 0, 40) and returns each recorded vertex after
  // projection and the divide by w, where x and y from -1 to 1 span the picture.
  std::vector<vec3> drawn_corners(vec3 size) {
    mesh* box = add_box(g_scene.objects, {30, 0, 40}, size);
    EXPECT_NE(box, nullptr);
    gfx_device* d = device.device();
    // A test may call this twice, so the draws of an earlier box are dropped first.
    d->clear_recording();
    d->set_recording(true);
    gfx_texture* slot = nullptr;
    g_world.render_frame_thumbnail(box, &slot);
    d->set_recording(false);
    EXPECT_NE(slot, nullptr);
    std::vector<vec3> corners;
    for (const gfx_recorded_draw& draw : d->recorded_draws()) {
      const mat4 to_clip = mat4_multiply(mat4_multiply(draw.world, draw.view), draw.projection);
      for (const gfx_decoded_vertex& v : draw.expanded())
        corners.push_back(vec3_transform_coord({v.position.x, v.position.y, v.position.z}, to_clip));
    }
    if (slot) slot->release();
    // The frame is back where it was.
    EXPECT_NEAR(box->world_x(), 30.0f, 1e-4f);
    return corners;
  }
};

// The sizes differ by a factor of 10, so matching corners mean that the picture is scaled to the
// object. Corners are compared pairwise, which needs equal counts in the same order.
TEST_F(picture_test, a_2_m_and_a_20_m_box_cover_the_same_pixels) {
  const std::vector<vec3> small = drawn_corners({2, 2, 2});
  const std::vector<vec3> large = drawn_corners({20, 20, 20});
  ASSERT_FALSE(small.empty());
  ASSERT_EQ(small.size(), large.size());
  for (size_t i = 0; i < small.size(); ++i) {
    EXPECT_NEAR(small[i].x, large[i].x, 1e-4f) << i;
    EXPECT_NEAR(small[i].y, large[i].y, 1e-4f) << i;
    // Inside the picture.
    EXPECT_LE(std::fabs(small[i].x), 1.0f);
    EXPECT_LE(std::fabs(small[i].y), 1.0f);
  }
}

// A box of zero size has no extent to scale by; dividing by it would put infinity or NaN into the
// world matrix, so all 16 entries of each draw are checked.
TEST_F(picture_test, an_empty_box_draws_unscaled_without_nan) {
  frame* empty = nullptr;
  ASSERT_TRUE(create_frame(g_scene.objects, &empty, "empty"));
  add_box(empty, {0, 0, 0}, {0, 0, 0});
  gfx_device* d = device.device();
  d->clear_recording();
  d->set_recording(true);
  gfx_texture* slot = nullptr;
  g_world.render_frame_thumbnail(empty, &slot);
  d->set_recording(false);
  // Without a recorded draw the loop below would pass having checked nothing.
  ASSERT_FALSE(d->recorded_draws().empty());
  for (const gfx_recorded_draw& draw : d->recorded_draws())
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) EXPECT_TRUE(std::isfinite(draw.world.m[r][c])) << r << c;
  // Without a frame the slot's texture is released and the slot emptied.
  EXPECT_NE(slot, nullptr);
  g_world.render_frame_thumbnail(nullptr, &slot);
  EXPECT_EQ(slot, nullptr);
}

}  // namespace
