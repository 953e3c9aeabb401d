// The texts of the digital read-outs for their panel's values.
#include <gtest/gtest.h>

#include <string>

#include "panels/panel.h"

namespace {

// Angle values go in as radians: heading -0.5 is about -28.6 degrees and wraps to 331.4, while
// rudder position and turn rate keep their sign. The whole-number texts here are cut toward zero,
// so 1234.9 gives 1234 and -20.5 gives -20. The two cases of type 112 set one source each, and the
// half without a source reads 0.
TEST(readouts, each_type_shows_its_value_in_its_units) {
  const struct {
    int32_t type;
    int32_t slot;
    float value;
    const char* text;
  } cases[] = {
      {101, gs_heading, -0.5f, "331.4 ~"},
      {101, gs_heading, 1.0f, "57.3 ~"},
      {102, gs_speed, 10, "19.5"},
      {103, gs_engine1_rpm, 1234.9f, "1234"},
      {104, gs_engine2_rpm, -20.5f, "-20"},
      {105, gs_engine_rpm, 800, "800"},
      {106, gs_fuel_fraction, 0.456f, "45"},
      {107, gs_depth, 12.9f, "12"},
      {110, gs_vertical_speed, -2.25f, "-2.2"},
      {111, gs_bank, -0.3f, "17 ~"},
      {113, gs_ballast_fill, 0.5f, "50.0%"},
      {114, gs_ballast_flow, -0.5f, "-0.5"},
      {115, gs_altitude, 100, "328"},
      {116, gs_azipod1_angle, -0.1f, "354 ~"},
      {117, gs_azipod2_angle, 0.5f, "028 ~"},
      {118, gs_thruster1, -0.5f, "-50"},
      {119, gs_thruster2, 0.25f, "025"},
      {120, gs_autopilot_speed, 10, "19.5"},
      {121, gs_autopilot_heading, 3.0f, "171 ~"},
      {122, gs_autopilot_vertical_speed, 1, "1.9"},
      {123, gs_rudder_position, 0.1f, "5.7~"},
      {124, gs_turn_rate, -0.05f, "-2.9~"},
      {112, gs_apparent_wind_speed, 5, "9 kt\n0~"},
      {112, gs_apparent_wind_angle, -1.0f, "0 kt\n302~"},
  };
  for (const auto& c : cases) {
    panel p;
    const float value = c.value;
    // The panel keeps a pointer, so the float has to outlive the call. A new panel for each case
    // keeps the slot of an earlier case out of the text.
    p.gauge_sources[static_cast<size_t>(c.slot)] = &value;
    char text[64];
    ASSERT_TRUE(format_readout(p, c.type, 0, text, sizeof text)) << c.type;
    EXPECT_EQ(std::string(text), c.text) << c.type;
  }
}

TEST(readouts, the_clock_shows_the_time_of_day) {
  const struct {
    // A negative time loses its sign and is not wrapped: -1.5 reads 01:30:00, not 22:30:00.
    float hours;
    const char* text;
  } cases[] = {{13.5f, "13:30:00"}, {0, "00:00:00"}, {9.25f, "09:15:00"}, {-1.5f, "01:30:00"}, {23.75f, "23:45:00"}};
  const panel p;
  for (const auto& c : cases) {
    char text[16];
    ASSERT_TRUE(format_readout(p, 108, c.hours, text, sizeof text));
    EXPECT_STREQ(text, c.text) << c.hours;
  }
}

TEST(readouts, the_heading_tape_and_other_codes_have_no_text) {
  const panel p;
  // Starting with a non-empty buffer lets the first pass prove that a refused type clears the
  // text.
  char text[16] = "x";
  for (int32_t type : {109, 100, 125, 201, 0}) {
    EXPECT_FALSE(format_readout(p, type, 0, text, sizeof text)) << type;
    EXPECT_STREQ(text, "") << type;
  }
}

}  // namespace
