#pragma once
// The steps a needle gauge applies to one needle on each animation pass, and
// the rule rows that pick, per instrument type and needle, the value fed in
// and the steps that turn it into a movement of the needle frame. The dial
// rules and the navigation rules share this one form.
#include <cstddef>
#include <cstdint>

#include "panels/panel.h"

namespace gauge_rules {

// Steps on the needle's value and angle, applied in this order.
enum step : uint32_t {
  st_wrap = 1u << 0,        // one turn of 2 pi toward -pi..pi
  st_fold = 1u << 1,        // beyond +-pi/2 mirrored: seen from behind the beacon
  st_clamp = 1u << 2,       // value into min_value..max_value (min wins)
  st_map = 1u << 3,         // through gain
  st_direct_map = 1u << 4,  // through the four limits
  st_limit = 1u << 5,       // angle into min_angle..max_angle (min wins)
  st_limit_high = 1u << 6,  // the same with max winning, for deviation bars
};

// What the needle's angle finally does to its frame.
enum output : uint8_t {
  out_none,
  out_roll,           // about the needle's z axis: a dial hand
  out_roll_negative,  // by -angle: deviation needles
  out_pitch,          // about x: a lever
  out_yaw,            // about y
  out_slide_x,        // along an axis by motion_scale x angle
  out_slide_y,
  out_slide_z,
  out_show,           // shown while the value is not 0
  out_switch,         // roll for a rotary switch, pitch for a toggle
  out_yaw_half_turn,  // yaw by angle + pi: a surface panel's waypoint ball
  out_lift_scaled,    // angle times the instrument scale, raised along y
  out_wheel,          // yoke wheel: rolls, then moves in and out
};

// Which needles a row serves.
constexpr int32_t needles_all = -1;
constexpr int32_t needles_even = -2;
constexpr int32_t needles_odd = -3;

// Which panels or tunings a row serves.
enum condition : uint8_t {
  when_any,
  when_surface_panel,
  when_other_panel,
  when_ils_tuned,
  when_not_ils_tuned,
};

// The value fed to the needle; false leaves the needle untouched (a source
// that is no finite number).
using value_function = bool (*)(const instrument& i, const needle& n, float* value);
// Moves the needle frame itself for the parts that are no plain dial.
using custom_function = void (*)(instrument& i, needle& n, int32_t index);

struct rule {
  int32_t type;
  int32_t needle;
  condition when;
  value_function value;  // null: value and angle are not touched
  uint32_t steps;
  output out;
  custom_function custom;  // runs instead of the steps when set
};

// The rows of the horizon, turn indicator, gyro and radio instruments.
const rule* navigation_gauge_rules(size_t* count);
bool is_navigation_gauge(int32_t type);
// The attitude ball of the slip indicator and the attitude director.
void attitude_ball(instrument& i, needle& n, int32_t index);
// Tuned to a beacon of the table that is an ILS localiser.
bool tuned_to_ils(const instrument& i);

}  // namespace gauge_rules
