// Arrays drawn on a real window (Xvfb) and read back: the one instanced draw
// of an array leaves the same pixels as a draw per element, for the faded
// plants (their own alpha each, blended in order), the billboards, the
// billboards in a layered fog (their own fog density each) and the shader
// draw under water; elements outside the view are left out of the
// instanced draw without a change to the picture.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/globals.h"
#include "support_frames_display.h"
#include "terrain/array.h"
#include "terrain/array_frames_draw.h"

namespace {

class array_display : public frames_display_test {
 protected:
  void SetUp() override {
    frames_display_test::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    // Four colours by quadrant; the lower half half-transparent (above the
    // alpha test's reference), so that overlapping quads blend and their
    // order shows.
    write_texture("graphics/leaf.dds", 32, 32, [](uint32_t x, uint32_t y) {
      const uint32_t alpha = y < 16 ? 0xFFu : 0xA0u;
      const uint32_t rgb = x < 16 ? (y < 16 ? 0xE04020u : 0x20C040u) : (y < 16 ? 0x3060E0u : 0xE0E020u);
      return alpha << 24 | rgb;
    });
    camera.place({300, 23, 300}, 0);
  }
  // A placed array of n elements 3 m high within `spread` of (300, 325),
  // on the fixture's ground (20 m).
  array* placed(int32_t n, float spread) {
    array* a = nullptr;
    EXPECT_EQ(create_array(nullptr, &a), S_OK);
    made.push_back(a);
    a->count = n;
    a->radius = spread;
    a->width = a->height = 3.0f;
    a->set_position(300, 0, 325);
    a->load("graphics\\leaf.dds");
    a->update_world();
    return a;
  }
  // The same picture drawn instanced and one by one; both kept for a look.
  // A pixel or two may differ where an element's texel alpha times its
  // fade lands on the alpha test's reference itself: the two paths carry
  // the same alpha, one as a vertex byte and one as an instance float.
  void expect_same_pixels(array* a, const std::function<void()>& draw, const std::string& name) {
    a->one_by_one = false;
    const std::vector<uint32_t> together = picture(draw);
    a->one_by_one = true;
    const std::vector<uint32_t> single = picture(draw);
    keep_picture(name + "_instanced", together, view_side);
    keep_picture(name + "_one_by_one", single, view_side);
    EXPECT_GT(lit_pixels(together, 24), 1500) << name << ": the elements cover the view";
    EXPECT_LE(differing_pixels(together, single, 6), 3) << name;
  }
};

TEST_F(array_display, faded_plants_blend_alike_instanced_and_one_by_one) {
  g_world.wind_x = 4.0f;
  array* a = placed(60, 10);
  a->follows_camera = true;
  a->radius = 60;
  // Keep the elements where the scatter put them: no recentring, no
  // re-grounding by texture (every texture allowed on the fixture).
  a->render();
  ASSERT_GT(a->drawn_count, 0);
  expect_same_pixels(a, [&] { a->draw_faded(); }, "faded");
}

TEST_F(array_display, billboards_draw_alike_instanced_and_one_by_one) {
  array* a = placed(60, 10);
  a->render();
  expect_same_pixels(a, [&] { a->draw_billboards(); }, "billboards");
}

// Elements all around the camera: behind it, beside the view and across
// its edges. Those wholly outside are not sent; the picture stays that of
// the draw per element and of the draw that sends every instance.
TEST_F(array_display, billboards_around_the_camera_draw_alike_with_those_outside_the_view_left_out) {
  g_world.wind_x = 6.0f;
  array* a = placed(400, 40);
  a->set_position(300, 0, 300);
  a->update_world();
  a->render();
  ASSERT_EQ(a->drawn_count, 400);
  expect_same_pixels(a, [&] { a->draw_billboards(); }, "around");
  const size_t sent = screen->instances_in_view_.size();
  EXPECT_GT(sent, 20u);
  EXPECT_LT(sent, 300u) << "the elements behind and beside the view are left out";
  a->one_by_one = false;
  const std::vector<uint32_t> culled = picture([&] { a->draw_billboards(); });
  g_array_draws_every_instance = true;
  const std::vector<uint32_t> every = picture([&] { a->draw_billboards(); });
  g_array_draws_every_instance = false;
  EXPECT_EQ(differing_pixels(culled, every, 3), 0);
}

TEST_F(array_display, billboards_in_a_layered_fog_carry_their_own_density) {
  array* a = placed(60, 10);
  a->render();
  // The fog layer's top through the middle of the elements; a thick fog
  // below it and none above, so that each element's density shows.
  g_world.camera_above_water = 1;
  g_world.fog_alt = 21.5f;
  g_world.fog_air = 40.0f;
  g_world.fog_max = 1e6f;
  g_app.fog_colour = 0xFF00FFFFu;
  screen->set_render_state(RS_FOGCOLOR, g_app.fog_colour);
  screen->set_render_state(RS_FOGENABLE, 1);
  const auto fogged = [&] {
    screen->set_render_state(RS_FOGENABLE, 1);
    a->draw_billboards();
  };
  expect_same_pixels(a, fogged, "layered_fog");
  // The fog shows: a draw without the layer differs.
  g_world.fog_alt = 1e6f;
  a->one_by_one = false;
  const std::vector<uint32_t> clear_air = picture(fogged);
  g_world.fog_alt = 21.5f;
  EXPECT_GT(differing_pixels(clear_air, picture(fogged), 6), 100);
  g_app.fog_colour = 0;
}

TEST_F(array_display, the_shader_draw_under_water_is_alike_instanced_and_one_by_one) {
  g_world.load_shaders();
  ASSERT_NE(g_world.array_under_water_vertex_shader, nullptr);
  ASSERT_NE(g_world.array_under_water_pixel_shader, nullptr);
  array* a = placed(40, 10);
  a->render();
  // The sea then rises above the plants (a dry array would have dropped
  // them at load): their depth below the surface dims each its own way.
  g_world.water_level = 40.0f;
  g_world.fog_sea = 200.0f;
  g_app.shadow_mode = 2;
  expect_same_pixels(a, [&] { a->draw_with_shader(); }, "under_water");
  g_world.water_level = 0.0f;
}

}  // namespace
