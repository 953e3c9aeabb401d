// The wave model: random tables from the shared generator, the spectrum's
// rules, the sea-state checks of a build, the statistics of a built field.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>

#include "app/globals.h"
#include "ocean_sky/sea.h"
#include "support_sea.h"

namespace {

// The generator written out: state x 214013 + 2531011, bits 16 to 30.
struct reference_generator {
  uint32_t state = 1;
  float draw() {
    state = state * 214013u + 2531011u;
    return static_cast<float>((state >> 16) & 32767u) / 32767.0f;
  }
  float gauss() {
    float u1 = draw();
    float u2 = draw();
    if (u1 < 0.000001f) u1 = 0.000001f;
    return std::sqrt(-2.0f * std::log(u1)) * std::cos(6.2831855f * u2);
  }
};

using sea_model_test = sea_world_test;

TEST_F(sea_model_test, random_tables_follow_the_generator_from_seed_one) {
  auto s = std::make_unique<sea>();
  reference_generator g;
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(s->gauss_a[0][j], g.gauss()) << j;
    EXPECT_EQ(s->gauss_b[0][j], g.gauss()) << j;
    EXPECT_EQ(s->uniform_a[0][j], (g.draw() - 0.5f) * 2.0f) << j;
    EXPECT_EQ(s->uniform_b[0][j], (g.draw() - 0.5f) * 2.0f) << j;
  }
  // The sun shafts' places come right after the last table cell.
  reference_generator all;
  for (int i = 0; i < sea_size * sea_size * 6; ++i) all.draw();
  EXPECT_EQ(s->shaft_x[0], 10.0f * (1.0f - 2.0f * all.draw()));
  EXPECT_EQ(s->shaft_z[0], 10.0f * (1.0f - 2.0f * all.draw()));
  // A build reads the four tables as one run.
  EXPECT_EQ(s->random_table_value(sea_size * sea_size + 5), s->gauss_b[0][5]);
  EXPECT_EQ(s->random_table_value(2 * sea_size * sea_size + sea_size), s->uniform_a[1][0]);
}

void expect_same_fields(const sea& a, const sea& b) {
  const size_t doubles = sizeof(double) * sea_size * sea_row_stride;
  // Row padding is the transform's scratch; only the grid's points count.
  for (int z = 0; z < sea_size; ++z) {
    const size_t row = static_cast<size_t>(z) * sea_row_stride;
    ASSERT_EQ(std::memcmp(a.height_field + row, b.height_field + row, sizeof(double) * sea_size), 0) << z;
    ASSERT_EQ(std::memcmp(a.shift_x_field + row, b.shift_x_field + row, sizeof(double) * sea_size), 0) << z;
    ASSERT_EQ(std::memcmp(a.shift_z_field + row, b.shift_z_field + row, sizeof(double) * sea_size), 0) << z;
  }
  (void)doubles;
  EXPECT_EQ(std::memcmp(a.wave_normals, b.wave_normals, sizeof a.wave_normals), 0);
  const int32_t ia = a.published_heights.load(), ib = b.published_heights.load();
  EXPECT_EQ(std::memcmp(a.wave_heights[ia].heights, b.wave_heights[ib].heights, sizeof a.wave_heights[0].heights), 0);
}

TEST_F(sea_model_test, two_seas_built_in_one_run_step_to_identical_fields) {
  auto a = std::make_unique<sea>();
  auto b = std::make_unique<sea>();
  ASSERT_TRUE(a->init_device_objects());
  ASSERT_TRUE(b->init_device_objects());
  for (float t : {0.0f, 0.37f, 1.5f, 12.25f}) {
    a->sea_time = b->sea_time = t;
    a->step_waves();
    b->step_waves();
  }
  expect_same_fields(*a, *b);
  // Not a flat field: the comparison saw waves.
  const auto& h = a->wave_heights[a->published_heights.load()].heights;
  EXPECT_NE(h[10][20], 0.0f);
  a->release();
  b->release();
}

TEST_F(sea_model_test, a_calm_sea_builds_a_flat_field_whose_foam_decays) {
  auto s = std::make_unique<sea>();
  s->wave_height = 0;
  s->k_swell = 0.5f;
  ASSERT_TRUE(s->init_device_objects());
  EXPECT_EQ(s->wave_amplitude.load(), 0.0f);
  EXPECT_FLOAT_EQ(s->wave_cell, 0.5f * 1.5f);
  EXPECT_FLOAT_EQ(s->wave_patch, 0.75f * 128.0f);
  for (int i = 0; i <= sea_size; ++i)
    for (int j = 0; j <= sea_size; ++j) ASSERT_EQ(s->spectra[0].h0[i][j].re, 0.0) << i << " " << j;
  // The foam loses one unit a second of steps.
  for (int i = 0; i < 8; ++i) {
    s->sea_time += 0.1f;
    s->step_waves();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  s->step_waves();
  for (int z = 0; z < sea_size; z += 17) {
    for (int x = 0; x < sea_size; x += 13) {
      const int i = z * sea_row_stride + x;
      EXPECT_EQ(s->height_field[i], 0.0);
      EXPECT_EQ(s->wave_normals[i].y, 1.0f);
      EXPECT_EQ(s->wave_normals[i].x, 0.0f);
      EXPECT_EQ(s->foam[i], -0.5f);
    }
  }
  EXPECT_EQ(s->wave_amplitude.load(), 0.0f);
}

TEST_F(sea_model_test, sea_state_of_one_metre_amplitude_sets_the_cell_and_patch) {
  auto s = std::make_unique<sea>();
  s->wave_height = 0.06f;
  s->init_spectrum(false);
  EXPECT_FLOAT_EQ(s->wave_amplitude.load(), 1.0f);
  EXPECT_FLOAT_EQ(s->base_wave_cell, 0.15625f);
  EXPECT_FLOAT_EQ(s->wave_cell, 0.5f);
  EXPECT_FLOAT_EQ(s->wave_patch, 64.0f);
  EXPECT_EQ(s->fft_row_stride, 130);
}

TEST_F(sea_model_test, spectrum_is_zero_at_the_origin_and_keeps_7_percent_against_the_wind) {
  auto s = std::make_unique<sea>();
  s->init_spectrum(false);
  EXPECT_EQ(s->phillips(0, 0), 0.0f);
  struct wave_vector {
    float beta, kx, kz;
  };
  for (const wave_vector& c : {wave_vector{0.0f, 0.1f, 0.3f}, wave_vector{1.2f, -0.2f, 0.05f},
                               wave_vector{-2.5f, 0.4f, -0.1f}}) {
    g_world.wind_direction = c.beta;
    const float pi = 3.1415927f;
    const float d = c.kx * std::sin(c.beta - pi) + c.kz * std::cos(c.beta - pi);
    const float against = d < 0 ? s->phillips(c.kx, c.kz) : s->phillips(-c.kx, -c.kz);
    const float along = d < 0 ? s->phillips(-c.kx, -c.kz) : s->phillips(c.kx, c.kz);
    ASSERT_GT(along, 0.0f);
    EXPECT_NEAR(against / along, 0.07f, 1e-5f) << c.beta;
  }
}

TEST_F(sea_model_test, a_build_keeps_sea_states_in_range_and_refuses_non_numbers) {
  struct state_case {
    float wave_height, k_swell;
    float kept_height, kept_swell;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (const state_case& c : {state_case{-3.0f, 0.2f, 0.0f, 0.2f}, state_case{2.0f, -1.0f, 2.0f, 0.0f},
                              state_case{2.0f, -7.0f, 2.0f, 0.0f}, state_case{nan, 0.3f, 1.5f, 0.3f},
                              state_case{inf, nan, 1.5f, 0.4f}, state_case{1.0f, -inf, 1.0f, 0.4f}}) {
    auto s = std::make_unique<sea>();
    s->wave_height = 1.5f;
    s->k_swell = 0.4f;
    s->init_spectrum(false);
    s->wave_height = c.wave_height;
    s->k_swell = c.k_swell;
    s->init_spectrum(false);
    EXPECT_EQ(s->wave_height, c.kept_height) << c.wave_height << " " << c.k_swell;
    EXPECT_EQ(s->k_swell, c.kept_swell) << c.wave_height << " " << c.k_swell;
    EXPECT_GE(s->wave_cell, 0.5f);
    EXPECT_TRUE(std::isfinite(s->wave_amplitude.load()));
    EXPECT_TRUE(std::isfinite(s->phillips_constant));
  }
}

TEST_F(sea_model_test, without_choppiness_the_displacement_is_exactly_zero) {
  auto s = std::make_unique<sea>();
  ASSERT_TRUE(s->init_device_objects());
  s->sea_time = 3.0f;
  s->step_waves();
  EXPECT_NE(s->shift_x_field[5 * sea_row_stride + 7], 0.0);
  s->choppiness = 0;
  s->step_waves();
  for (int z = 0; z < sea_size; ++z)
    for (int x = 0; x < sea_size; ++x) {
      ASSERT_EQ(s->shift_x_field[z * sea_row_stride + x], 0.0);
      ASSERT_EQ(s->shift_z_field[z * sea_row_stride + x], 0.0);
    }
  s->release();
}

// The height variance, averaged over many steps, against what the spectrum
// carries into the transform. The transform is unnormalised, so a field is
// the plain sum of its spectrum's terms and its mean square is the sum of
// the squared magnitudes (Parseval) over the full spectrum: each of the
// columns 1 to 63 of the half spectrum stands for itself and its mirror
// (twice its power), column 0 is taken by its real part only (half its
// power). Over time each term's power is |a|^2 + |b|^2 of its two initial
// amplitudes, the cross term turning at twice the wave's frequency.
TEST_F(sea_model_test, height_variance_matches_the_spectrum) {
  auto s = std::make_unique<sea>();
  ASSERT_TRUE(s->init_device_objects());
  const sea_spectrum& sp = s->spectra[0];
  double exact = 0;     // from the built amplitudes
  double expected = 0;  // from P, the amplitudes' expectation
  double expected_sq = 0;
  const float two_pi = 6.2831855f;
  for (int c = 0; c < sea_size / 2; ++c) {
    const double weight = c == 0 ? 0.5 : 2.0;
    for (int j = 0; j < sea_size; ++j) {
      const sea_complex a = sp.h0[c][j];
      const sea_complex b = sp.h0[sea_size - c][sea_size - j];
      exact += weight * (a.re * a.re + a.im * a.im + b.re * b.re + b.im * b.im);
      const float kx = static_cast<float>(c - 64) * two_pi / s->wave_patch;
      const float kz = static_cast<float>(j - 64) * two_pi / s->wave_patch;
      const double p = weight * (static_cast<double>(s->phillips(kx, kz)) + s->phillips(-kx, -kz));
      expected += p;
      expected_sq += p * p;
    }
  }
  double sum = 0;
  int steps = 0;
  // Steps at irregular times over 400 s, so that the cross terms, turning
  // at 2 rad/s and more, average out to well under a percent.
  for (int k = 0; k < 400; ++k) {
    s->sea_time = 1.0f * static_cast<float>(k) + 0.37f * static_cast<float>(k % 7);
    s->step_waves();
    double sq = 0;
    for (int z = 0; z < sea_size; ++z)
      for (int x = 0; x < sea_size; ++x) {
        const double h = s->height_field[z * sea_row_stride + x];
        sq += h * h;
      }
    sum += sq / (sea_size * sea_size);
    ++steps;
  }
  const double variance = sum / steps;
  ASSERT_GT(exact, 0.0);
  EXPECT_NEAR(variance / exact, 1.0, 0.03);
  // Against P the random amplitudes scatter the sum: each term's power is
  // P times (g1^2 + g2^2) / 2 with unit Gaussians, of variance 1, so the
  // sum's relative spread is sqrt(sum P^2) / sum P. Four spreads allowed.
  const double spread = std::sqrt(expected_sq) / expected;
  EXPECT_NEAR(variance / expected, 1.0, 4.0 * spread + 0.03) << "spread " << spread;
  s->release();
}

}  // namespace
