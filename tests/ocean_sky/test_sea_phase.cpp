// The wave step's own sine and cosine of the phases omega x t, against the
// library's, over the phases a sea meets and at the edges of its reduction.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "ocean_sky/sea.h"
#include "support_sea.h"

namespace {

// Within a float's rounding of the exact value: half a unit of the float
// is 6e-8 relative, the series and the reduction add well under 1e-8.
void expect_near_library(const std::vector<float>& omega, float time) {
  const int32_t count = static_cast<int32_t>(omega.size());
  std::vector<float> sines(omega.size()), cosines(omega.size());
  sea_phase_sincos(omega.data(), time, count, sines.data(), cosines.data());
  for (int32_t j = 0; j < count; ++j) {
    const double wt = static_cast<double>(omega[j] * time);
    const double s = std::sin(wt);
    const double c = std::cos(wt);
    ASSERT_LE(std::fabs(sines[j] - s), 7e-8 * std::fabs(s)) << "phase " << wt;
    ASSERT_LE(std::fabs(cosines[j] - c), 7e-8 * std::fabs(c)) << "phase " << wt;
  }
}

using sea_phase_test = sea_world_test;

TEST_F(sea_phase_test, built_frequencies_at_times_up_to_a_day) {
  auto s = std::make_unique<sea>();
  for (float k_swell : {0.0f, 3.0f}) {
    s->k_swell = k_swell;
    s->init_spectrum(false);
    // The set just built is the one not being stepped.
    for (const sea_spectrum& sp : s->spectra) {
      for (float time : {0.0f, 0.02f, 1.37f, 59.99f, 1234.5f, 86399.98f}) {
        for (int c = 0; c < sea_size / 2; c += 9) {
          const std::vector<float> row(sp.omega[c], sp.omega[c] + sea_size);
          expect_near_library(row, time);
        }
      }
    }
  }
}

TEST_F(sea_phase_test, angles_on_and_between_the_quadrant_edges) {
  // Sweeps across multiples of pi/4 and pi/2, with both signs, near zero
  // and up to the largest phase the reduction takes itself.
  std::vector<float> omega;
  for (int q = -40; q <= 40; ++q) {
    const float edge = static_cast<float>(q) * 0.78539816f;
    for (float step : {-1e-3f, -1e-6f, 0.0f, 1e-6f, 1e-3f}) omega.push_back(edge + step);
  }
  for (float a = 1e-30f; a < 1e6f; a *= 3.7f) {
    omega.push_back(a);
    omega.push_back(-a);
  }
  omega.push_back(999999.94f);
  omega.push_back(-999999.94f);
  omega.push_back(0.0f);
  // An odd count, so that the last one is taken alone.
  if (omega.size() % 2 == 0) omega.push_back(0.5f);
  expect_near_library(omega, 1.0f);
}

TEST_F(sea_phase_test, beyond_the_reduction_the_library_answers_for_the_whole_row) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct case_row {
    float omega[4];
  };
  for (const case_row& r : {case_row{{0.5f, 3e7f, 2.0f, 1.0f}}, case_row{{0.5f, 1.0f, nan, 2.0f}},
                            case_row{{inf, 0.25f, 1.0f, 2.0f}}}) {
    float sines[4], cosines[4];
    sea_phase_sincos(r.omega, 1.0f, 4, sines, cosines);
    for (int j = 0; j < 4; ++j) {
      if (std::isfinite(r.omega[j])) {
        EXPECT_EQ(sines[j], std::sin(r.omega[j])) << r.omega[j];
        EXPECT_EQ(cosines[j], std::cos(r.omega[j])) << r.omega[j];
      } else {
        EXPECT_TRUE(std::isnan(sines[j]) && std::isnan(cosines[j])) << r.omega[j];
      }
    }
  }
}

}  // namespace
