// The floater on test seas: heave, roll on a slope across the beam,
// settling, falling, shallows, and the dimensions it derives.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/globals.h"
#include "ocean_sky/floater.h"
#include "support_sea.h"

namespace {

constexpr float dt = 0.01f;

// The test sea: a plane of height level + slope_x x (x - 0) + a swell
// A sin(k x - w t) across x; the ground flat at ground_level.
struct test_sea {
  float level = 0;
  float slope_x = 0;
  float swell = 0;
  float swell_k = 0;
  float swell_w = 0;
  float time = 0;
  float ground_level = -100.0f;
};
test_sea sea_now;

void sea_height(float x, float, float* out) {
  const test_sea& s = sea_now;
  *out = s.level + s.slope_x * x + s.swell * std::sin(s.swell_k * x - s.swell_w * s.time);
}
void ground_altitude(float, float, float* out) { *out = sea_now.ground_level; }

class floater_test : public sea_world_test {
 protected:
  void SetUp() override {
    sea_world_test::SetUp();
    sea_now = test_sea{};
    g_floater_surfaces = {sea_height, ground_altitude};
    g_world.real_frame_time = dt;
    ASSERT_EQ(create_floater(nullptr, &f), S_OK);
    // 2 m across, 4 m along.
    f->box_min = {-1.0f, -0.5f, -2.0f};
    f->box_max = {1.0f, 0.5f, 2.0f};
  }
  void TearDown() override {
    frame* root = f;
    delete_frame(root);
    sea_world_test::TearDown();
  }
  void run(float seconds) {
    const int steps = static_cast<int>(seconds / dt + 0.5f);
    for (int i = 0; i < steps; ++i) {
      sea_now.time += dt;
      f->update();
    }
  }
  // Height of the right (max x) edge over the left one, world.
  float tilt_across() const { return 0.5f * (f->corner_y[1] + f->corner_y[2] - f->corner_y[0] - f->corner_y[3]); }
  floater* f = nullptr;
};

TEST_F(floater_test, is_a_frame_of_type_19_named_floater) {
  EXPECT_EQ(f->type, frame_type_floater);
  EXPECT_STREQ(f->name, "floater");
  frame* parent = nullptr;
  ASSERT_TRUE(create_frame(nullptr, &parent, "parent"));
  floater* child = nullptr;
  ASSERT_EQ(create_floater(parent, &child), S_OK);
  EXPECT_EQ(parent->child_count, 1);
  EXPECT_EQ(parent->children[0], child);
  EXPECT_TRUE(child->owned);
  delete_frame(parent);
}

// Undamped, a floater displaced from its draught swings at sqrt(g /
// draught): the spring is g / draught per metre of mean immersion. The
// smoothing of the immersion lags by about a step, which shifts the
// frequency by well under the 5 % allowed.
TEST_F(floater_test, heaves_at_the_square_root_of_g_over_the_draught) {
  for (float draught : {1.0f, 2.5f}) {
    frame* old = f;
    delete_frame(old);
    ASSERT_EQ(create_floater(nullptr, &f), S_OK);
    f->box_min = {-1.0f, -0.5f, -2.0f};
    f->box_max = {1.0f, 0.5f, 2.0f};
    f->draught_setting = draught;
    f->heave_damping = 0;
    f->set_position(0, -draught + 0.2f, 0);
    std::vector<float> crossings;
    float previous = f->local_y() + draught;
    for (int i = 0; i < 2000; ++i) {
      f->update();
      const float offset = f->local_y() + draught;
      if (previous < 0 && offset >= 0) crossings.push_back(static_cast<float>(i) * dt);
      previous = offset;
    }
    ASSERT_GE(crossings.size(), 3u) << draught;
    const float period = (crossings.back() - crossings.front()) / static_cast<float>(crossings.size() - 1);
    const float omega = 6.2831853f / period;
    EXPECT_NEAR(omega / std::sqrt(9.81f / draught), 1.0f, 0.05f) << draught;
  }
}

TEST_F(floater_test, settles_at_its_draught_on_flat_water_without_rocking) {
  f->draught_setting = 0.8f;
  f->set_position(0, 0.3f, 0);
  run(40.0f);
  EXPECT_NEAR(f->world_y(), -0.8f, 1e-3f);
  EXPECT_NEAR(f->heave_speed, 0.0f, 1e-3f);
  EXPECT_EQ(f->pitch_rate, 0.0f);
  EXPECT_EQ(f->roll_rate, 0.0f);
  EXPECT_FLOAT_EQ(f->up_axis().y, 1.0f);
  EXPECT_FLOAT_EQ(f->draught, 0.8f);
}

TEST_F(floater_test, rolls_to_follow_a_slope_across_the_beam) {
  for (float slope : {0.1f, -0.06f}) {
    sea_now.slope_x = slope;
    f->set_position(0, -1.0f, 0);
    f->set_rotation(0, 0, 0);
    f->pitch_rate = f->roll_rate = f->heave_speed = 0;
    run(60.0f);
    // The right edge stands higher by the slope over the 2 m beam.
    EXPECT_NEAR(tilt_across(), slope * 2.0f, 0.15f * std::fabs(slope * 2.0f)) << slope;
    EXPECT_NEAR(f->pitch_rate, 0.0f, 1e-3f);
  }
}

TEST_F(floater_test, rolls_with_a_swell_passing_across_the_beam) {
  // A long, slow swell: 60 m, 12 s. The roll follows the slope under the
  // hull: their product stays positive over most of the cycle.
  sea_now.swell = 0.5f;
  sea_now.swell_k = 6.2831853f / 60.0f;
  sea_now.swell_w = 6.2831853f / 12.0f;
  f->set_position(0, -1.0f, 0);
  run(24.0f);
  int agree = 0, samples = 0;
  for (int i = 0; i < 120; ++i) {
    run(0.1f);
    const float slope = sea_now.swell * sea_now.swell_k * std::cos(-sea_now.swell_w * sea_now.time);
    if (std::fabs(slope) < 0.01f) continue;
    ++samples;
    if (tilt_across() * slope > 0) ++agree;
  }
  ASSERT_GT(samples, 60);
  EXPECT_GT(agree, samples * 8 / 10);
}

TEST_F(floater_test, falls_at_g_above_the_water_and_its_rates_decay) {
  sea_now.level = -50.0f;
  sea_now.ground_level = -60.0f;
  f->set_position(0, 0, 0);
  f->pitch_rate = 1.0f;
  f->roll_rate = -0.5f;
  run(1.0f);
  EXPECT_NEAR(f->heave_speed, -9.81f, 1e-3f);
  EXPECT_FALSE(f->in_water);
  EXPECT_FALSE(f->grounded);
  // e^-2 a second, by steps of 1 %.
  EXPECT_NEAR(f->pitch_rate, std::exp(-2.0f), 0.005f);
  EXPECT_NEAR(f->roll_rate, -0.5f * std::exp(-2.0f), 0.003f);
}

TEST_F(floater_test, rests_on_the_ground_plus_its_draught_in_shallows) {
  sea_now.level = 0;
  sea_now.ground_level = -0.3f;
  f->draught_setting = 1.0f;
  f->set_position(0, 0.5f, 0);
  run(40.0f);
  // The water counts as standing at ground + draught: the floater rests
  // with its draught into that, its bottom on the ground.
  for (float s : f->corner_sea) EXPECT_FLOAT_EQ(s, 0.7f);
  EXPECT_NEAR(f->world_y(), -0.3f, 1e-3f);
}

TEST_F(floater_test, counts_immersion_up_to_the_cap_only) {
  f->draught_setting = 0.5f;
  f->set_position(0, -20.0f, 0);  // far under
  f->update();
  EXPECT_FLOAT_EQ(f->max_immersion, 6 * 0.5f + 0.5f);
  // Smoothed once from 0: half the cap.
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(f->immersion[i], 0.5f * f->max_immersion);
}

struct dims_case {
  vec3 box_min, box_max;
  bool six_point;
  float mass, draught_setting;
  float length_x, length_z, draught, derived_mass;
};

TEST_F(floater_test, derives_its_dimensions_draught_and_mass) {
  const dims_case cases[] = {
      // Boxes under 1 m count as 1 m; the box's fresh water gives the mass.
      {{-0.2f, -0.1f, -0.3f}, {0.2f, 0.1f, 0.3f}, false, 0, 1.0f, 1.0f, 1.0f, 1.0f, 1000.0f},
      {{-1.0f, -1.0f, -2.0f}, {1.0f, 1.0f, 2.0f}, false, 0, 0.2f, 2.0f, 4.0f, 0.5f, 4000.0f},
      // Six points: the given mass sets the draught, at most 0.15 of the width.
      {{-2.0f, -1.0f, -5.0f}, {2.0f, 1.0f, 5.0f}, true, 1000.0f, 1.0f, 4.0f, 10.0f, 0.6f, 1000.0f},
      {{-10.0f, -1.0f, -5.0f}, {10.0f, 1.0f, 5.0f}, true, 400000.0f, 1.0f, 20.0f, 10.0f, 2.0f, 400000.0f},
      {{-1.0f, -1.0f, -5.0f}, {1.0f, 1.0f, 5.0f}, true, 100000.0f, 1.0f, 2.0f, 10.0f, 0.3f, 100000.0f},
  };
  for (const dims_case& c : cases) {
    floater* g = nullptr;
    ASSERT_EQ(create_floater(nullptr, &g), S_OK);
    g->box_min = c.box_min;
    g->box_max = c.box_max;
    g->six_point = c.six_point;
    if (c.six_point) g->mass = c.mass;
    g->draught_setting = c.draught_setting;
    g->update();
    EXPECT_FLOAT_EQ(g->length_x, c.length_x);
    EXPECT_FLOAT_EQ(g->length_z, c.length_z);
    EXPECT_FLOAT_EQ(g->draught, c.draught) << c.length_x;
    EXPECT_FLOAT_EQ(g->mass, c.derived_mass);
    EXPECT_FLOAT_EQ(g->heave_frequency, 9.81f / c.draught);
    EXPECT_FLOAT_EQ(g->pitch_inertia, 0.25f * c.derived_mass * c.length_z * c.length_z);
    frame* root = g;
    delete_frame(root);
  }
}

TEST_F(floater_test, a_mass_of_zero_or_less_is_held_above_zero) {
  for (float mass : {0.0f, -500.0f}) {
    floater* g = nullptr;
    ASSERT_EQ(create_floater(nullptr, &g), S_OK);
    g->box_min = {-1, -1, -2};
    g->box_max = {1, 1, 2};
    g->six_point = true;
    g->mass = mass;
    g->set_position(0, 0.3f, 0);
    sea_now.slope_x = 0.1f;
    for (int i = 0; i < 500; ++i) g->update();
    EXPECT_GT(g->mass, 0.0f);
    EXPECT_GT(g->roll_inertia, 0.0f);
    EXPECT_TRUE(std::isfinite(g->roll_rate));
    EXPECT_TRUE(std::isfinite(g->world_y()));
    frame* root = g;
    delete_frame(root);
  }
}

}  // namespace
