/*
 * Checks standard_atmosphere against formulas evaluated in double precision, against reference
 * values at sea level and 11000 m, and against air_density.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "dynamics/atmosphere.h"
#include "scene/scene_services.h"

namespace {

struct level_case {
  float altitude;
  double density;
  double temperature;
};

// The two laws written out in double precision.
level_case by_formula(float h) {
  // The boundary belongs to the lower law. At 11000 m it gives 288 - 71.3 = 216.7 K, the constant
  // used above, and both density laws give about 0.3639, so the branches join without a visible
  // step.
  if (h <= 11000.0f) return {h, 1.225 * std::pow(1.0 - 2.2557e-5 * h, 4.2561), 288.0 - 0.006481818 * h};
  return {h, 2.06211 / std::exp(1.57688e-4 * h), 216.7};
}

TEST(standard_atmosphere, follows_both_laws_on_their_sides_of_the_tropopause) {
  for (float h : {0.0f, 5000.0f, 11000.0f, 11000.5f, 20000.0f}) {
    const level_case want = by_formula(h);
    const atmosphere a = standard_atmosphere(h);
    // The tolerance is relative, with a small absolute part added for float rounding.
    EXPECT_NEAR(a.density, want.density, 1e-5 * want.density + 1e-7) << h;
    EXPECT_NEAR(a.temperature, want.temperature, 1e-3) << h;
    EXPECT_NEAR(a.speed_of_sound, std::sqrt(401.87 * want.temperature), 1e-3) << h;
  }
  // Exactly at the tropopause the troposphere's law holds.
  EXPECT_NEAR(standard_atmosphere(11000.0f).temperature, 288.0 - 0.006481818 * 11000.0, 1e-4);
}

TEST(standard_atmosphere, agrees_with_the_international_standard_within_its_rounding) {
  EXPECT_NEAR(standard_atmosphere(0).density, 1.225f, 1e-6);
  // At 288 K the formula gives sqrt(401.87 * 288), about 340.20 m/s; the wider tolerance below
  // allows for the standard's slightly warmer sea level.
  EXPECT_NEAR(standard_atmosphere(0).speed_of_sound, 340.2f, 0.05f);
  EXPECT_NEAR(standard_atmosphere(0).speed_of_sound, 340.3f, 0.2f);  // the standard's 288.15 K
  const atmosphere top = standard_atmosphere(11000.0f);
  EXPECT_NEAR(top.density, 0.3639f, 0.0015f);
  EXPECT_NEAR(top.temperature, 216.65f, 0.1f);
  // The two branches meet at the tropopause.
  EXPECT_NEAR(standard_atmosphere(11000.01f).density, top.density, 0.001f);
  EXPECT_FLOAT_EQ(standard_atmosphere(11000.01f).temperature, 216.7f);
}

TEST(standard_atmosphere, is_the_density_the_wind_sound_uses) {
  for (float h : {0.0f, 3000.0f, 15000.0f}) EXPECT_FLOAT_EQ(air_density(h), standard_atmosphere(h).density);
}

}  // namespace
