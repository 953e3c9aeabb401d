// Arrays: scatter and its bounds, the draw order, the share of elements
// drawn, strobes, VASI bars, recentring on the camera, sway rates, and the
// instanced draw against the draw per element.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "app/globals.h"
#include "support_array_frames.h"
#include "terrain/array.h"

namespace {

// Arrays made through placed() or row() are recorded in `made`, which owns them until TearDown; a
// test must not delete one itself.
class array_test : public array_frames_test {
 protected:
  // Deletes the arrays before the base fixture is taken down. The local frame pointer is needed
  // because delete_array wants the address of a frame pointer, and an array** does not convert to
  // a frame**.
  void TearDown() override {
    for (array*& a : made) {
      frame* f = a;
      delete_array(&f);
    }
    made.clear();
    array_frames_test::TearDown();
  }
  // A placed texture array of n elements within `radius` of (x, z).
  array* placed(int32_t n, float radius, float x = 300, float z = 340) {
    // Count, radius and position are set before load, which scatters the elements and may drop
    // some, so tests read a->count afterwards instead of relying on n.
    array* a = nullptr;
    EXPECT_EQ(create_array(nullptr, &a), S_OK);
    made.push_back(a);
    a->count = n;
    a->radius = radius;
    a->width = a->height = 2.0f;
    a->set_position(x, 0, z);
    a->load("graphics\\plant.dds");
    return a;
  }
  // A light row of n elements 10 m apart along x.
  array* row(int32_t n) {
    array* a = nullptr;
    EXPECT_EQ(create_array(nullptr, &a), S_OK);
    made.push_back(a);
    a->light_mode = true;
    a->sways = false;
    a->width = a->height = 1.0f;
    a->set_position(300, 20, 400);
    a->load("graphics\\light.dds");
    // Sets the count as well as making room, so the positions may be written only after it.
    a->reserve_elements(n);
    for (int32_t i = 0; i < n; ++i) a->positions[static_cast<size_t>(i)] = {10.0f * static_cast<float>(i), 0, 0};
    a->update_world();
    return a;
  }
  std::vector<array*> made;
};

TEST_F(array_test, an_empty_array_draws_nothing_and_is_not_sorted) {
  array* a = placed(0, 100);
  EXPECT_EQ(a->count, 0);
  EXPECT_TRUE(record([&] {
                a->update();
                a->render();
              }).empty());
  EXPECT_EQ(a->next_sort_time, 0);
}

TEST_F(array_test, half_complexity_of_101_elements_draws_the_same_50_each_frame) {
  // Half of 101 is 50.5, which is cut to 50 and not rounded up.
  g_world.array_complexity = 0.5f;
  array* a = placed(101, 50);
  ASSERT_EQ(a->count, 101);
  std::set<std::vector<float>> frames;
  for (int f = 0; f < 3; ++f) {
    // A second passes between frames, so a choice of elements that changed with time or with a new
    // sort would show up.
    g_world.now_ms += 1000;
    a->update();
    const auto draws = quads(record([&] { a->render(); }));
    ASSERT_EQ(draws.size(), 1u);
    ASSERT_EQ(draws[0].instances.size(), 50u);
    EXPECT_EQ(a->drawn_count, 50);
    std::vector<float> xs;
    for (const gfx_instance& i : draws[0].instances) xs.push_back(i.x);
    // Sorted, so the set compares which elements were drawn and not their order; three equal
    // frames leave one entry.
    std::sort(xs.begin(), xs.end());
    frames.insert(xs);
  }
  EXPECT_EQ(frames.size(), 1u) << "the same elements every frame";
}

TEST_F(array_test, elements_are_drawn_farthest_first) {
  array* a = placed(40, 100);
  a->render();
  const auto draws = quads(record([&] { a->render(); }));
  ASSERT_EQ(draws.size(), 1u);
  float last = 1e30f;
  for (const gfx_instance& i : draws[0].instances) {
    // The distance along z stands for the depth, which holds only while the fixture's camera looks
    // along +z.
    const float depth = i.z - camera.world.m[3][2];
    EXPECT_LE(depth, last + 1e-3f);
    last = depth;
  }
}

TEST_F(array_test, the_sort_is_strict_with_ties_in_index_order_and_nan_as_farthest) {
  // Entries are {element, depth}. The two NaN depths, 1 and 5, come first, then element 3 at depth
  // 5, then 0, 2 and 4, which tie at depth 1. A plain comparison with NaN is false both ways and
  // would give the sort no consistent order.
  array_sort_entry e[6] = {{0, 1}, {1, NAN}, {2, 1}, {3, 5}, {4, 1}, {5, NAN}};
  sort_farthest_first(e, 6);
  const int32_t order[6] = {1, 5, 3, 0, 2, 4};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(e[i].element, order[i]) << i;
  // Many equal depths: the order the original comparison could not give.
  std::vector<array_sort_entry> same(1000);
  // Elements go in with falling indices, so a sort that merely kept the input order of equal
  // depths would fail; the index itself has to break the tie.
  for (int i = 0; i < 1000; ++i) same[static_cast<size_t>(i)] = {999 - i, 2.0f};
  sort_farthest_first(same.data(), 1000);
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(same[static_cast<size_t>(i)].element, i);
}

TEST_F(array_test, a_strobe_of_10_runs_20_elements_a_second_and_wraps) {
  g_world.night = 1;
  array* a = row(10);
  a->strobe = true;
  // At 20 elements a second each frame moves the strobe by a third of an element, so shown[f] is
  // the whole part of (f + 1) / 3, wrapped at 10. shown[4] is 5/3, giving 1; shown[28] is 29/3,
  // giving 9; shown[31] is 32/3, which wraps to 0.67 and gives 0. The checked frames lie away from
  // whole numbers, where rounding could tip the result.
  g_world.frame_time = 1.0f / 60.0f;
  std::vector<int32_t> shown;
  for (int f = 0; f < 60; ++f) {
    a->update();
    shown.push_back(static_cast<int32_t>(a->strobe_position));
    EXPECT_LT(a->strobe_position, 10.0f);
  }
  // 0.05 s an element (three frames), 9 then 0 after half a second.
  EXPECT_EQ(shown[1], 0);
  EXPECT_EQ(shown[4], 1);
  EXPECT_EQ(shown[28], 9);
  EXPECT_EQ(shown[31], 0);
  const auto draws = quads(record([&] { a->render(); }));
  ASSERT_EQ(draws.size(), 1u) << "one running light";
}

TEST_F(array_test, a_vasi_seen_exactly_at_the_lower_limit_shows_its_lower_bar_white) {
  g_world.night = 1;
  array* a = row(2);
  a->vasi = true;
  a->set_position(300, 0, 400);
  a->update_world();
  // The lower bar turns white at 0.0075 below the glide slope, with the limit itself counted as
  // white.
  const float limit = a->glide_slope - 0.0075f;
  struct vasi_case {
    float ratio;
    float lower_green;
  };
  for (const vasi_case& c : {vasi_case{limit, 1.0f}, vasi_case{limit * 0.5f, 0.0f}, vasi_case{0.2f, 1.0f}}) {
    camera.place({300, c.ratio, 400}, 0);
    // With the array at height 0 and the distance set to 1, the camera's height is itself the
    // ratio that is compared with the limit. Full green with full red means white, no green means
    // red.
    a->camera_distance = 1.0f;
    const auto draws = quads(record([&] { a->draw_light_sprites(); }));
    ASSERT_EQ(draws.size(), 4u) << "two bars of two";
    EXPECT_FLOAT_EQ(draws[0].material.diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(draws[0].material.diffuse.g, c.lower_green) << c.ratio;
    // Draws 0 and 1 are the lower bar and 2 and 3 the upper one, which stands one element height
    // above it.
    EXPECT_NEAR(draws[2].world.m[3][1] - draws[0].world.m[3][1], a->height, 1e-5) << "the upper bar";
  }
}

TEST_F(array_test, a_light_array_is_one_point_list_at_night) {
  g_world.night = 1;
  array* a = row(7);
  a->sort();
  const auto draws = record([&] { a->render(); });
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].primitive_type, PT_POINTLIST);
  EXPECT_EQ(draws[0].primitive_count, 7u);
  EXPECT_EQ(draws[0].render_states[RS_DESTBLEND], BLEND_ONE);
  // The recorded draw holds the additive blend, while the device's state after render must be back
  // at the usual one.
  EXPECT_EQ(device->state().render[RS_DESTBLEND], BLEND_INVSRCALPHA) << "put back";
}

TEST_F(array_test, a_scenery_all_under_water_leaves_no_element) {
  g_world.water_level = 100.0f;
  // The water level has to be set before the array is made, because the drowned elements are
  // dropped then; the array made after the sea falls keeps all 50.
  array* a = placed(50, 100);
  EXPECT_EQ(a->count, 0);
  g_world.water_level = 0.0f;
  array* dry = placed(50, 100);
  EXPECT_EQ(dry->count, 50);
}

TEST_F(array_test, element_counts_are_bounded_and_the_buffers_match) {
  array* a = row(0);
  // The request is cut to the limit, and count must follow capacity, or loops over count would run
  // past the buffers.
  a->reserve_elements(100000);
  EXPECT_EQ(a->capacity, array_element_limit);
  EXPECT_EQ(a->count, array_element_limit);
  array* b = placed(70000, 100);
  EXPECT_LE(b->count, array_element_limit);
}

TEST_F(array_test, forbidden_spots_hold_hidden_elements_that_are_never_drawn) {
  // Texture 1 only west of x = 300; the rule stands on texture 1.
  paint([](int32_t column, int32_t) { return static_cast<uint8_t>(column < 30 ? 1 : 0); });
  array* a = placed(200, 150, 300, 300);
  // Bit n admits texture n, so this mask allows texture 1 alone. The square reaches from x = 150
  // to 450, and about half of it is forbidden.
  a->texture_bits = 1u << 1;
  a->follows_camera = true;
  a->scatter_elements();
  int32_t hidden = 0;
  // A forbidden element keeps its slot and is only sunk below hidden_element_height, so count does
  // not change and the draw has to leave it out.
  for (int32_t i = 0; i < a->count; ++i) hidden += a->positions[static_cast<size_t>(i)].y < hidden_element_height;
  EXPECT_GT(hidden, 20);
  EXPECT_LT(hidden, a->count);
  g_world.now_ms += 1000;
  a->next_sort_time = 0;
  const auto draws = quads(record([&] { a->draw_faded(); }));
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(static_cast<int32_t>(draws[0].instances.size()), a->count - hidden);
  for (const gfx_instance& i : draws[0].instances) EXPECT_GT(i.y, -10000.0f);
}

TEST_F(array_test, recentring_at_exactly_two_radii_keeps_the_elements_and_beyond_jumps) {
  array* a = placed(400, 100, 150, 150);
  a->follows_camera = true;
  a->set_position(150, 30, 150);
  a->update_world();
  std::vector<vec3> before;
  for (int32_t i = 0; i < a->count; ++i) before.push_back(a->world_position() + a->positions[static_cast<size_t>(i)]);
  // 120 east and 160 north: 200 m, two radii exactly.
  camera.place({270, 30, 310}, 0);
  // The old square spans 50 to 250 both ways, the new one 170 to 370 in x and 210 to 410 in z.
  // They share 80 m by 40 m, 8 percent of the area, so about 32 of 400 evenly scattered elements
  // stay; the bound of 8 leaves room for chance.
  a->recentre_on_camera();
  EXPECT_FLOAT_EQ(a->world_x(), 270.0f);
  EXPECT_FLOAT_EQ(a->world_z(), 310.0f);
  int32_t kept = 0;
  for (int32_t i = 0; i < a->count; ++i) {
    const vec3 w = a->world_position() + a->positions[static_cast<size_t>(i)];
    const vec3 b = before[static_cast<size_t>(i)];
    kept += std::fabs(w.x - b.x) < 1e-3f && std::fabs(w.z - b.z) < 1e-3f && std::fabs(w.y - b.y) < 1e-3f ? 1 : 0;
  }
  // Those in both squares keep their world places; the others wrap into
  // the new square.
  EXPECT_GT(kept, 8);
  EXPECT_LT(kept, a->count);
  for (int32_t i = 0; i < a->count; ++i) {
    EXPECT_LE(std::fabs(a->positions[static_cast<size_t>(i)].x), 100.0f + 1e-3f);
    EXPECT_LE(std::fabs(a->positions[static_cast<size_t>(i)].z), 100.0f + 1e-3f);
  }

  camera.place({270, 30, 311}, 0);
  a->recentre_on_camera();
  EXPECT_FLOAT_EQ(a->world_z(), 310.0f) << "within a radius nothing moves";
  // 520 is 210 m from the frame's 310, just past the two radii of 200 m.
  camera.place({270, 30, 520}, 0);
  a->recentre_on_camera();
  EXPECT_FLOAT_EQ(a->world_z(), 520.0f) << "beyond two radii the frame jumps";
  for (int32_t i = 0; i < a->count; ++i)
    EXPECT_NEAR(a->world_y() + a->positions[static_cast<size_t>(i)].y, ground_height, 1e-3) << "grounded again";
}

TEST_F(array_test, sway_rates_follow_the_height_and_a_flat_element_stays_finite) {
  array* a = row(1);
  struct rate_case {
    float height, rate;
  };
  // The rate stays between 1 for tall elements and 5 for short ones. Zero and negative heights are
  // first raised to the least size, so nothing divides by zero.
  for (const rate_case& c : {rate_case{0.4f, 5}, rate_case{40, 1}, rate_case{0, 5}, rate_case{-3, 5}}) {
    a->height = c.height;
    a->build_quad();
    EXPECT_FLOAT_EQ(a->sway_rate, c.rate) << c.height;
    EXPECT_GE(a->height, least_element_size);
  }
}

// The drawn elements' oscillators keep their swing (they start on a circle
// of 0.5) at the real simulation rate and at the top one, where a frame of
// 0.1 s is 102.4 simulated seconds.
TEST_F(array_test, a_swaying_array_keeps_its_swing_at_every_simulation_rate) {
  // At 5 rad/s a frame of 102.4 s turns the oscillator by 512 radians, some 81 turns. A step that
  // gained even a little swing each time would grow past the bound of 1 within the 200 frames.
  for (const float rate : {1.0f, 1024.0f}) {
    SCOPED_TRACE(rate);
    array* a = placed(25, 60);
    a->height = 0.4f;  // the fastest sway, 5 rad/s
    a->build_quad();
    ASSERT_TRUE(a->sways);
    g_world.real_frame_time = 0.1f;
    g_world.frame_time = rate * g_world.real_frame_time;
    float widest = 0;
    for (int f = 0; f < 200; ++f) {
      a->update();
      a->render();
      for (int32_t i = 0; i < a->count; ++i) {
        const size_t e = static_cast<size_t>(i);
        ASSERT_TRUE(std::isfinite(a->sway_sin[e]) && std::isfinite(a->sway_cos[e])) << "frame " << f;
        widest = std::max(widest, std::hypot(a->sway_sin[e], a->sway_cos[e]));
      }
    }
    // Guards against an empty pass: with nothing drawn, the swing would stay small without being
    // tested.
    EXPECT_GT(a->drawn_count, 0);
    EXPECT_LT(widest, 1.0f);
  }
}

TEST_F(array_test, the_instanced_draw_carries_what_the_draws_one_by_one_set) {
  g_world.wind_x = 3.0f;
  array* a = placed(25, 60);
  a->follows_camera = true;
  a->radius = 60;
  // Orders the elements once beforehand. Both recorded draws then call draw_faded directly, with
  // no update between them, so instance i and single draw i are the same element.
  a->render();
  const auto together = quads(record([&] { a->draw_faded(); }));
  a->one_by_one = true;
  const auto single = quads(record([&] { a->draw_faded(); }));
  ASSERT_EQ(together.size(), 1u);
  ASSERT_EQ(together[0].instance_count, 25u);
  ASSERT_EQ(single.size(), 25u);
  for (size_t i = 0; i < single.size(); ++i) {
    const gfx_instance& in = together[0].instances[i];
    const mat4& w = single[i].world;
    EXPECT_FLOAT_EQ(w.m[3][0], in.x);
    EXPECT_FLOAT_EQ(w.m[3][2], in.z);
    EXPECT_FLOAT_EQ(w.m[1][0], in.up_x) << "the sway row";
    EXPECT_FLOAT_EQ(w.m[1][1], in.up_y);
    const uint32_t alpha = single[i].vertex(0).diffuse >> 24;
    // The single draw stores its alpha in a byte, so the two may differ by half a step of 1/255.
    EXPECT_NEAR(static_cast<float>(alpha) / 255.0f, in.alpha, 0.5f / 255.0f);
  }
}

}  // namespace
