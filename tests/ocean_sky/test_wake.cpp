// Wakes hung under a frame that moves across the water, on a null device:
// laying, growth and fading of the segments, the two kinds' spreading, the
// texture coordinate's wrap, origin shifts, the alpha by light, a wake
// without a segment length and a long simulated step.
#include <gtest/gtest.h>

#include <cmath>

#include "app/globals.h"
#include "ocean_sky/wake.h"
#include "platform/gfx/gfx.h"
#include "support_sea.h"

namespace {

// Every test starts from a fresh vessel with a wake hung under it, on flat, still water. Tests
// must call init() to choose the wake's kind before they read its vertices.
class wake_test : public sea_world_test {
 protected:
  void SetUp() override {
    sea_world_test::SetUp();
    // A tenth of a second a step makes the speed ten times the metres sailed: sail(2.0f) is 20
    // m/s.
    g_world.frame_time = 0.1f;
    g_world.current_x = 0;
    g_world.current_z = 0;
    g_world.waves_on = 0;
    g_world.light_color = {1.0f, 1.0f, 1.0f};
    g_world.no_origin_shift = 1;
    ASSERT_TRUE(create_frame(nullptr, &vessel, "vessel"));
    ASSERT_EQ(create_wake(vessel, &w), S_OK);
  }
  void TearDown() override {
    // The wake goes with its parent frame, so deleting it separately as well would free it twice.
    // Only the pointer is cleared here, before the base class tears down the rest.
    delete_frame(vessel);  // owns the wake
    w = nullptr;
    g_world.current_x = 0;
    g_world.current_z = 0;
    g_world.origin_shift = {};
    sea_world_test::TearDown();
  }
  // Moves the vessel `metres` along z in one step and steps the wake.
  void sail(float metres) {
    // The move must come before update(), which steps the wake from the vessel's new place. Zero
    // metres is still a full step: time passes and the segments age.
    vessel->move_by(0.0f, 0.0f, metres);
    vessel->update();
  }
  // Views the vertex buffer's own bytes without a copy, so later steps change what the pointer
  // shows. Segment 0 is the emitter. The double kind has four vertices a segment, the outer edges
  // being 0 and 3, and the single kind has two.
  const wake_vertex* vertices() const { return reinterpret_cast<const wake_vertex*>(w->ribbon_vertices->data_.data()); }
  frame* vessel = nullptr;
  wake* w = nullptr;
};

TEST_F(wake_test, is_a_type_12_frame_owned_by_its_vessel_with_buffers_of_its_kind) {
  EXPECT_EQ(w->type, frame_type_wake);
  EXPECT_TRUE(w->owned);
  EXPECT_EQ(w->parent, vessel);
  // The single kind takes half of everything: 1296 of 2592 bytes, 324 of 648, and 50 vertices
  // against 100, which is 2 or 4 for each of 25 segments.
  const struct {
    bool single;
    uint32_t vertex_bytes, index_bytes;
  } kinds[] = {{false, 2592, 648}, {true, 1296, 324}};
  for (const auto& k : kinds) {
    // The second pass calls init() on a wake that already has buffers, so this also covers
    // changing the kind of a live wake.
    w->init(k.single);
    ASSERT_NE(w->ribbon_vertices, nullptr);
    EXPECT_EQ(w->ribbon_vertices->data_.size(), k.vertex_bytes);
    EXPECT_EQ(w->ribbon_indices->data_.size(), k.index_bytes);
    EXPECT_EQ(w->vertex_count, k.single ? 50 : 100);
  }
  // Without a parent no frame frees the wake, so the caller must. delete_wake() clears the
  // caller's pointer, and a second call on the null pointer still returns S_OK.
  wake* loose = nullptr;
  ASSERT_EQ(create_wake(nullptr, &loose), S_OK);
  EXPECT_EQ(delete_wake(loose), S_OK);
  EXPECT_EQ(loose, nullptr);
  EXPECT_EQ(delete_wake(loose), S_OK);
}

TEST_F(wake_test, a_moving_vessel_lays_a_segment_every_segment_length_up_to_25) {
  w->init(false);
  w->segment_length = 1.0f;
  w->half_width = 2.0f;
  int most = 0;
  // 400 steps of 2 m make 800 m of track for segments 1 m long, far more than the ribbon can hold,
  // so the capacity has to limit it.
  for (int i = 0; i < 400; ++i) {
    sail(2.0f);  // 20 m/s
    most = std::max(most, w->segment_count);
    ASSERT_GE(w->segment_count, 1);
    ASSERT_LE(w->segment_count, wake_segment_capacity);
  }
  // The peak is compared and not the final count, so the last step need not end on a full ribbon.
  EXPECT_EQ(most, wake_segment_capacity);
  EXPECT_NEAR(w->radius, w->segment_count * 1.0f, 1e-4f);
  // The arms spread: the outer edges of an old segment lie wider apart
  // than the emitter's.
  const wake_vertex* v = vertices();
  const float emitter_width = std::fabs(v[3].position.x - v[0].position.x);
  // First vertex of the last segment. With 25 segments it is 4 * 24 = 96, and the outer edges are
  // vertices 96 and 99.
  const int old = 4 * (w->segment_count - 1);
  EXPECT_GT(std::fabs(v[old + 3].position.x - v[old].position.x), emitter_width + 1.0f);
}

TEST_F(wake_test, a_standing_vessel_keeps_its_segments_drifting_and_fading) {
  w->init(true);
  w->segment_length = 4.0f;
  for (int i = 0; i < 30; ++i) sail(1.0f);
  const int count = w->segment_count;
  ASSERT_GE(count, 2);
  sail(0.0f);  // the speed is the last step's: now it is 0
  // Counted again after the first standing step, because that step may still change the count by
  // one. From here on it must not change at all.
  const int count_now = w->segment_count;
  EXPECT_LE(std::abs(count_now - count), 1);
  g_world.current_x = 1.0f;  // 0.1 m a step east
  // The middle of segment 1: the spreading moves its edges apart alike.
  auto middle = [&] { return 0.5f * (vertices()[2].position.x + vertices()[3].position.x); };
  const float x_before = middle();
  const float intensity = w->segments[1].intensity;
  for (int i = 0; i < 10; ++i) sail(0.0f);
  EXPECT_EQ(w->segment_count, count_now);
  // Ten steps of 0.1 s in a current of 1 m/s carry the segment 1 m east.
  EXPECT_NEAR(middle(), x_before + 10 * 0.1f, 1e-3f);
  EXPECT_LT(w->segments[1].intensity, intensity);
}

TEST_F(wake_test, with_emitting_clear_the_emitter_stays_and_nothing_is_laid) {
  w->init(false);
  w->segment_length = 3.0f;
  for (int i = 0; i < 10; ++i) sail(1.0f);
  w->emitting = false;
  const int count = w->segment_count;
  // Copied by value, since the buffer is rewritten while the vessel sails 20 m further. The
  // emitter vertex must not follow it.
  const vec3 emitter = vertices()[0].position;
  for (int i = 0; i < 20; ++i) sail(1.0f);
  EXPECT_EQ(w->segment_count, count);
  EXPECT_NEAR(vertices()[0].position.z, emitter.z, 1e-3f);
}

TEST_F(wake_test, the_texture_coordinate_stays_at_25_or_below_and_every_vertex_shifts_alike) {
  w->init(true);
  w->segment_length = 1.0f;
  float last_gap = 0;
  for (int i = 0; i < 300; ++i) {
    sail(1.0f);
    ASSERT_LE(w->texture_v, 25.0f);
    ASSERT_GE(w->texture_v, 0.0f);
    // The gap between the emitter and the next segment never jumps by 25.
    const float gap = vertices()[0].v - vertices()[2].v;
    // The first steps are passed over while the ribbon is still starting and last_gap has only
    // just left its initial 0.
    if (i > 10) {
      ASSERT_NEAR(gap, last_gap, 2.0f);
    }
    last_gap = gap;
  }
}

TEST_F(wake_test, an_origin_shift_keeps_the_ribbon_where_it_was_on_the_sea) {
  w->init(false);
  w->segment_length = 3.0f;
  for (int i = 0; i < 20; ++i) sail(1.0f);
  const int n = 4 * w->segment_count;
  // The positions are copied because shift_origin() changes the same buffer that vertices() points
  // into.
  std::vector<vec3> before(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) before[static_cast<size_t>(i)] = vertices()[i].position;
  // The shift is subtracted from each position: x falls by 1000 and z, with its negative shift,
  // rises by 1000.
  g_world.origin_shift = {1000.0f, 0.0f, -1000.0f};
  w->shift_origin();
  for (int i = 0; i < n; ++i) {
    EXPECT_NEAR(vertices()[i].position.x, before[static_cast<size_t>(i)].x - 1000.0f, 1e-3f);
    EXPECT_NEAR(vertices()[i].position.z, before[static_cast<size_t>(i)].z + 1000.0f, 1e-3f);
  }
}

TEST_F(wake_test, alpha_follows_the_light_on_flat_water_and_is_full_with_waves) {
  w->init(true);
  w->segment_length = 3.0f;
  g_world.light_color = {0.5f, 0.5f, 0.5f};
  for (int i = 0; i < 5; ++i) sail(2.0f);  // 20 m/s: intensity ln 21 > 1
  // Alpha is the top byte of the colour. The intensity counts as 1 at most, so light of 0.5 gives
  // 0.5 * 255 = 127.5, cut to 127.
  EXPECT_EQ(vertices()[2].diffuse >> 24, 127u);
  g_world.waves_on = 1;
  sail(2.0f);
  EXPECT_EQ(vertices()[2].diffuse >> 24, 255u);
}

TEST_F(wake_test, without_a_segment_length_nothing_is_laid_or_drawn) {
  w->init(false);
  gfx_device* d = g_app.device;
  for (int i = 0; i < 20; ++i) sail(1.0f);
  // The one segment is the emitter, which does not move with the vessel either: its z stays 0
  // after 20 m.
  EXPECT_EQ(w->segment_count, 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(vertices()[i].position.z, 0.0f);
  // Five segments would be enough to draw, so an empty recording shows that the absent segment
  // length, not the count, stops render().
  w->segment_count = 5;
  d->clear_recording();
  d->set_recording(true);
  w->render();
  d->set_recording(false);
  EXPECT_EQ(d->recorded_draw_count(), 0u);
}

TEST_F(wake_test, a_step_of_100_s_neither_flips_the_ribbon_nor_wraps_its_alpha) {
  for (bool single : {false, true}) {
    w->init(single);
    w->segment_length = 2.0f;
    // Set again for each kind, because the previous pass leaves the step at 100 s.
    g_world.frame_time = 0.1f;
    for (int i = 0; i < 20; ++i) sail(1.0f);
    g_world.frame_time = 100.0f;
    // 1000 m in 100 s is the same 10 m/s as before, so only the length of the step differs.
    sail(1000.0f);
    for (int i = 0; i < w->segment_count; ++i) {
      const wake_segment& seg = w->segments[static_cast<size_t>(i)];
      EXPECT_TRUE(std::isfinite(seg.vx) && std::isfinite(seg.vz)) << i;
      // A long step could fade the intensity past 0, and a negative value would wrap when turned
      // into an unsigned alpha.
      EXPECT_GE(seg.intensity, 0.0f) << i;
    }
    // Old segments stopped spreading instead of turning back.
    const int per = w->vertices_per_segment();
    // Starts at 1 to leave out the emitter. The spreading speed must be exactly 0, since braking
    // over 100 s would otherwise carry it through zero and pull the edges inwards.
    for (int i = 1; i < w->segment_count; ++i) {
      EXPECT_EQ(w->segments[static_cast<size_t>(i)].vx, 0.0f) << i;
      const uint32_t alpha = vertices()[per * i].diffuse >> 24;
      EXPECT_LE(alpha, 255u);
    }
    EXPECT_LE(w->texture_v, 25.0f);
  }
}

TEST_F(wake_test, draws_only_with_two_segments_and_puts_the_states_back) {
  w->init(false);
  w->segment_length = 3.0f;
  for (int i = 0; i < 10; ++i) sail(1.0f);
  ASSERT_GE(w->segment_count, 2);
  gfx_device* d = g_app.device;
  d->clear_recording();
  d->set_recording(true);
  w->render();
  d->set_recording(false);
  ASSERT_EQ(d->recorded_draws().size(), 1u);
  const gfx_recorded_draw& r = d->recorded_draws()[0];
  EXPECT_EQ(r.num_vertices, 4u * static_cast<uint32_t>(w->segment_count));
  // Each of the two arms has two triangles between neighbouring segments: 4 segments give 16
  // vertices and 2 * 2 * 3 = 12 triangles, which is 4n - 4.
  EXPECT_EQ(r.primitive_count, 4u * static_cast<uint32_t>(w->segment_count) - 4u);
  EXPECT_EQ(r.render_states[RS_CULLMODE], CULL_NONE);
  EXPECT_EQ(r.render_states[RS_ZWRITEENABLE], 0u);
  // The recorded draw holds the states in force during drawing. Here they are read from the device
  // after render(), which must have restored culling and depth writing for whatever is drawn next.
  uint32_t v = 0;
  d->get_render_state(RS_CULLMODE, &v);
  EXPECT_EQ(v, static_cast<uint32_t>(g_app.cull_normal));
  d->get_render_state(RS_ZWRITEENABLE, &v);
  EXPECT_EQ(v, 1u);
  // With the waves on it draws only into the shore map.
  g_world.waves_on = 1;
  d->clear_recording();
  d->set_recording(true);
  w->render();
  d->set_recording(false);
  EXPECT_EQ(d->recorded_draw_count(), 0u);
}

}  // namespace
