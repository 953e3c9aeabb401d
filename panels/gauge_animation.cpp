// Gauge animation: each pass feeds every needle of a visible gauge the value
// its rule names, turns the value into an angle through the needle's ranges
// and moves the needle frame. The rules are rows of data (gauge_rules.h);
// the flight and radio instruments add theirs from navigation_gauges.cpp.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <iterator>

#include "app/globals.h"
#include "panels/gauge_rules.h"
#include "panels/panel.h"
#include "platform/math/math.h"
#include "platform/random.h"
#include "scene_graph/frame.h"

using namespace gauge_rules;

namespace {

// The single-precision pi the gauges are drawn with.
constexpr float pi = 3.14159274f;
constexpr float two_pi = 6.28318548f;

// These readers use i.panel without a check of their own; update_instrument_needles turns away an
// instrument with no panel before a rule can run.
float number(const instrument& i, int32_t slot) { return i.panel->source_float(slot); }
bool flag(const instrument& i, int32_t slot) { return i.panel->source_bool(slot); }
float flag_value(const instrument& i, int32_t slot) { return flag(i, slot) ? 1.0f : 0.0f; }

// Writes the result only when it is a finite number. The false return makes apply_rule stop before
// it touches the needle, so a bad source leaves the needle at its last good reading.
bool finite_out(float v, float* out) {
  if (!std::isfinite(v)) return false;
  *out = v;
  return true;
}

// The slot is a template argument, so each slot gives a separate plain function whose address can
// stand in a row of the table.
template <int32_t slot>
bool source(const instrument& i, const needle&, float* v) {
  return finite_out(number(i, slot), v);
}

template <int32_t slot>
bool negated(const instrument& i, const needle&, float* v) {
  return finite_out(-number(i, slot), v);
}

// Passes a flag on as 0 or 1, so the same row machinery can turn it into an angle or use it to
// show a lamp.
template <int32_t slot>
bool flag_source(const instrument& i, const needle&, float* v) {
  return finite_out(flag_value(i, slot), v);
}

// A lamp lit while a float source is below a threshold (tenths).
template <int32_t slot, int32_t tenths>
bool below(const instrument& i, const needle&, float* v) {
  // The threshold is given in whole tenths because it is a template argument: 5 means 0.5 and 50
  // means 5.0. Without the finite check below, a source that is no number would fail the
  // comparison and put the lamp out; instead the lamp keeps its state.
  const float x = number(i, slot);
  if (!std::isfinite(x)) return false;
  *v = x < static_cast<float>(tenths) / 10.0f ? 1.0f : 0.0f;
  return true;
}

// Lamps of the dive indicator and the thrusters: a flow either way.
template <int32_t slot, int32_t sign>
bool beyond_tenth(const instrument& i, const needle&, float* v) {
  const float x = number(i, slot);
  if (!std::isfinite(x)) return false;
  // A sign of 0 accepts either direction. A flow of -0.3 lights the lamps with sign -1 and 0 but
  // not the one with sign 1; a flow of exactly 0.1 lights none of them.
  const bool on = sign > 0 ? x > 0.1f : sign < 0 ? x < -0.1f : std::fabs(x) > 0.1f;
  *v = on ? 1.0f : 0.0f;
  return true;
}

float limit_0_10(float v) { return std::max(0.0f, std::min(v, 10.0f)); }

template <int32_t slot>
bool limited_0_10(const instrument& i, const needle&, float* v) {
  const float x = number(i, slot);
  // This must come before the limit: std::min and std::max in limit_0_10 would turn a value that
  // is no number into 0, and the needle would jump to that reading.
  if (!std::isfinite(x)) return false;
  *v = limit_0_10(x);
  return true;
}

// Opposite throttle sense below idle: twice the lever's offset from the
// middle, times the engine speed.
template <int32_t throttle_slot, int32_t rpm_slot>
bool relative_rpm(const instrument& i, const needle&, float* v) {
  // At 2000 rpm a throttle of 0.75 gives 2 x 0.25 x 2000 = 1000, a throttle of 0.25 gives -1000,
  // and the middle position 0.5 gives 0 whatever the engine speed.
  return finite_out(2.0f * (number(i, throttle_slot) - 0.5f) * number(i, rpm_slot), v);
}

// The parking brake wins over reverse: 1 with the brake on, 0 in reverse without it, -1 otherwise.
// The row's ranges turn these three values into lever positions.
bool car_gear(const instrument& i, const needle&, float* v) {
  *v = flag(i, gs_parking_brake) ? 1.0f : flag(i, gs_reverse) ? 0.0f : -1.0f;
  return true;
}

bool compass_to_waypoint(const instrument& i, const needle&, float* v) {
  // Waypoint number 0 counts as no waypoint: the value goes to 0 and the bearing is not read.
  if (i.panel->source_int(gs_waypoint_number) == 0) {
    *v = 0;
    return true;
  }
  return finite_out(number(i, gs_heading) - number(i, gs_waypoint_bearing), v);
}

bool ball_to_waypoint(const instrument& i, const needle&, float* v) {
  if (i.panel->source_int(gs_waypoint_number) == 0) {
    *v = 0;
    return true;
  }
  // The sense is opposite to compass_to_waypoint. The half turn added here is joined by another in
  // out_yaw_half_turn, so with a mapping that passes the value through unchanged the two make a
  // full turn and the ball stands at bearing minus heading.
  return finite_out(pi + number(i, gs_waypoint_bearing) - number(i, gs_heading), v);
}

bool time_of_day(const instrument&, const needle&, float* v) { return finite_out(g_world.time_of_day, v); }

// Manifold pressure lags the throttle by the frame step; with the engine
// off it bleeds away.
bool manifold(const instrument& i, const needle& n, float* v) {
  const float dt = g_world.real_frame_time;
  const float throttle = number(i, gs_throttle);
  // The needle's own value is the state of this filter, so each pass starts from the result of the
  // last, after the row's clamp. With dt 0.02, a value of 0.5 and the throttle at 1.0, the next
  // value is 0.51.
  const float next = flag(i, gs_engine_on) ? n.value + (throttle - n.value) * dt : n.value - n.value * dt;
  return finite_out(next, v);
}

// Seconds of horn left, from whole milliseconds of the frame clock.
bool horn(const instrument& i, const needle&, float* v) {
  // Widening first makes the subtraction run in 64 bits. With the horn set until 12500 and the
  // clock at 12000, 500 ms are left and the value is 0.5; once the time has passed the value stays
  // at 0 rather than going negative.
  const int64_t left = static_cast<int64_t>(i.panel->source_int(gs_horn_until)) - g_world.now_ms;
  *v = left < 0 ? 0.0f : 0.001f * static_cast<float>(left);
  return true;
}

bool hand_wind(const instrument& i, const needle&, float* v) {
  // The instrument's own frame is needed for its heading; without one the needle is left as it is.
  if (!i.frame) return false;
  // Heading minus apparent wind angle is a direction in the world; taking off the heading of the
  // instrument's frame makes it relative to the board the hand stands on.
  return finite_out(number(i, gs_heading) - number(i, gs_apparent_wind_angle) - frame_heading(i.frame), v);
}

template <int32_t slot>
bool sheet(const instrument& i, const needle&, float* v) {
  return finite_out(pi - number(i, slot), v);
}

// The three display buttons are bits of one float; a value out of 0..7 (or
// no number) would not convert to an integer safely.
template <int32_t bit>
bool display_button(const instrument& i, const needle&, float* v) {
  const float x = number(i, gs_display_buttons);
  if (!std::isfinite(x)) return false;
  // Limiting comes before the conversion, which then drops any fraction. A value of 5 is binary
  // 101 and lights buttons 0 and 2; a value of 9 is limited to 7 and lights all three.
  const int32_t bits = static_cast<int32_t>(std::max(0.0f, std::min(x, 7.0f)));
  *v = (bits >> bit) & 1 ? 1.0f : 0.0f;
  return true;
}

// --------------------------------------------------------------- custom parts

bool all_finite(std::initializer_list<float> values) {
  for (float v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

// A custom part skips the value, step and output stages of apply_rule, so it has to check its
// sources, store its results in the needle and move the frame itself. This one tilts the column by
// a fifth of the control pitch, in the opposite sense.
void yoke_column(instrument& i, needle& n, int32_t) {
  const float pitch = number(i, gs_control_pitch);
  if (!std::isfinite(pitch)) return;
  n.angle = pitch;
  n.frame->set_rotation(0, -0.2f * n.angle, 0);
}

// The wool string on the canopy flutters about sideslip and angle of attack.
void wool_string(instrument& i, needle& n, int32_t) {
  // For this needle min_value and min_angle are not the start of a range: they are fixed offsets
  // added to the yaw and the pitch.
  const float slip = number(i, gs_sideslip_angle), attack = number(i, gs_angle_of_attack);
  if (!all_finite({slip, attack})) return;
  // The flutter is drawn anew each pass and goes into an absolute rotation, so it shakes the
  // string about its place and does not add up to a drift.
  const float j1 = 0.03f * random_signed_unit();
  const float j2 = 0.03f * random_signed_unit();
  n.frame->set_rotation(slip + j2 + n.min_value, attack + j1 + n.min_angle, 0);
}

// The hand held up to the wind: it stays upright in the view wherever the
// head turns, so it loses its place on the board.
void hand_in_view(instrument&, needle& n, int32_t) {
  const float heading = *g_world.view_globals.heading, pitch = *g_world.view_globals.pitch;
  if (!all_finite({heading, pitch})) return;
  n.frame->local = mat4_rotation_y(-heading) * mat4_rotation_x(pitch);
  // The local matrix was assigned directly, not through one of the frame's setters, so the world
  // matrix is brought up to date here.
  n.frame->update_world();
}

// The little propeller on the hand spins with the wind, at most one radian
// a pass so that it never seems to stand or turn back.
void hand_propeller(instrument& i, needle& n, int32_t) {
  const float dt = g_world.real_frame_time;
  const float wind = number(i, gs_apparent_wind_speed);
  // A step of zero or less must stop here, because the next line divides by dt.
  if (!all_finite({dt, wind}) || dt <= 0) return;
  // The value is a turning rate. With dt 0.02 the cap is 50 radians a second: a wind of 20 asks
  // for about 126 and is held to 50, one radian this pass, while a wind of 5 gives about 31 and
  // turns 0.63.
  n.value = std::min(two_pi * wind, 1.0f / dt);
  // This turn is added to the present attitude, unlike the set_rotation calls elsewhere, so a
  // skipped pass leaves the propeller where it stopped.
  n.frame->rotate_own_axes(0, 0, n.value * dt);
  n.frame->update();
}

// ------------------------------------------------------------------ the table

constexpr uint32_t dial = st_clamp | st_map;

#define FLOAT(slot) &source<slot>
#define FLAG(slot) &flag_source<slot>

// Switch types and their flags.
#define SWITCH(type, slot)                             \
  {type, 0, when_any, FLAG(slot), st_map, out_switch, nullptr}, \
  {type, 1, when_any, FLAG(slot), 0, out_show, nullptr}
// Two rows for each button: needle 0 is the part that moves, needle 1 the part shown while the
// value is not 0. The second row needs no mapping, since out_show looks at the value and not at
// the angle.
#define BUTTON(type, bit)                                            \
  {type, 0, when_any, &display_button<bit>, st_map, out_switch, nullptr}, \
  {type, 1, when_any, &display_button<bit>, 0, out_show, nullptr}

// Each row gives the instrument type, the needles served, a condition, the value function, the
// steps, the output and a custom function that replaces those last three. The first row that fits
// a needle is the only one used, so rows for one type must not overlap by accident. In type 41,
// needle 1 follows the throttle on a surface vehicle's panel and the reverse flag on any other. A
// needle that no row fits is not moved.
const rule dial_rules[] = {
    {1, 0, when_any, FLOAT(gs_engine_rpm), dial, out_roll, nullptr},
    {1, 1, when_any, &below<gs_throttle, 5>, 0, out_show, nullptr},
    {2, 0, when_any, FLOAT(gs_engine1_rpm), dial, out_roll, nullptr},
    {2, 1, when_any, &below<gs_throttle1, 5>, 0, out_show, nullptr},
    {3, 0, when_any, FLOAT(gs_engine2_rpm), dial, out_roll, nullptr},
    {3, 1, when_any, &below<gs_throttle2, 5>, 0, out_show, nullptr},
    {4, needles_even, when_any, FLOAT(gs_engine1_rpm), dial, out_roll, nullptr},
    {4, needles_odd, when_any, FLOAT(gs_engine2_rpm), dial, out_roll, nullptr},
    {5, needles_all, when_any, &relative_rpm<gs_throttle, gs_engine_rpm>, dial, out_roll, nullptr},
    {6, needles_all, when_any, &relative_rpm<gs_throttle1, gs_engine1_rpm>, dial, out_roll, nullptr},
    {7, needles_all, when_any, &relative_rpm<gs_throttle2, gs_engine2_rpm>, dial, out_roll, nullptr},
    {8, needles_all, when_any, FLOAT(gs_speed), dial, out_roll, nullptr},
    {9, needles_all, when_any, FLOAT(gs_fuel_fraction), dial, out_roll, nullptr},
    {10, needles_all, when_any, FLOAT(gs_altitude), st_map, out_roll, nullptr},
    {11, needles_all, when_any, FLOAT(gs_vertical_speed), dial, out_roll, nullptr},
    {12, 0, when_any, FLOAT(gs_heading), st_map, out_roll, nullptr},
    {12, 1, when_any, &compass_to_waypoint, st_map, out_roll, nullptr},
    {13, needles_all, when_any, FLOAT(gs_heading), st_map, out_yaw, nullptr},
    {14, needles_all, when_any, &time_of_day, st_map, out_roll, nullptr},
    {17, needles_all, when_any, FLOAT(gs_load_factor), dial, out_roll, nullptr},
    {18, needles_all, when_any, nullptr, 0, out_none, &attitude_ball},
    {19, needles_all, when_any, FLOAT(gs_rudder_position), dial, out_roll, nullptr},
    {20, needles_all, when_any, FLOAT(gs_rotor_speed), dial, out_roll, nullptr},
    {21, needles_all, when_any, FLOAT(gs_rotor_torque), dial, out_roll, nullptr},
    {30, 0, when_any, FLOAT(gs_flaps_position), dial, out_pitch, nullptr},
    {30, 1, when_any, FLOAT(gs_flaps_position), dial, out_slide_y, nullptr},
    {31, needles_all, when_any, FLOAT(gs_spoilers_position), dial, out_pitch, nullptr},
    {32, 0, when_any, FLOAT(gs_trim), dial, out_pitch, nullptr},
    {32, 1, when_any, FLOAT(gs_trim), dial, out_slide_y, nullptr},
    {33, 0, when_any, &limited_0_10<gs_gear_position>, dial, out_pitch, nullptr},
    {33, 1, when_any, &below<gs_gear_position, 50>, 0, out_show, nullptr},
    {34, 0, when_any, FLOAT(gs_control_roll), dial, out_wheel, nullptr},
    {34, 1, when_any, nullptr, 0, out_none, &yoke_column},
    {35, needles_all, when_any, nullptr, 0, out_none, &wool_string},
    {36, needles_all, when_any, &car_gear, dial, out_pitch, nullptr},
    {37, needles_all, when_any, FLOAT(gs_wheel_brakes), dial, out_pitch, nullptr},
    {40, needles_all, when_any, FLOAT(gs_throttle), dial, out_slide_z, nullptr},
    {41, needles_all, when_surface_panel, FLOAT(gs_throttle), dial, out_pitch, nullptr},
    {41, 0, when_other_panel, FLOAT(gs_throttle), dial, out_pitch, nullptr},
    {41, 1, when_other_panel, FLAG(gs_reverse), dial, out_pitch, nullptr},
    {42, needles_all, when_surface_panel, FLOAT(gs_throttle1), dial, out_pitch, nullptr},
    {42, 0, when_other_panel, FLOAT(gs_throttle1), dial, out_pitch, nullptr},
    {42, 1, when_other_panel, FLAG(gs_reverse), dial, out_pitch, nullptr},
    {43, needles_all, when_surface_panel, FLOAT(gs_throttle2), dial, out_pitch, nullptr},
    {43, 0, when_other_panel, FLOAT(gs_throttle2), dial, out_pitch, nullptr},
    {43, 1, when_other_panel, FLAG(gs_reverse), dial, out_pitch, nullptr},
    {44, 0, when_any, &negated<gs_azipod1_angle>, dial, out_roll, nullptr},
    {44, 1, when_any, FLOAT(gs_throttle1), dial, out_pitch, nullptr},
    {45, 0, when_any, &negated<gs_azipod2_angle>, dial, out_roll, nullptr},
    {45, 1, when_any, FLOAT(gs_throttle2), dial, out_pitch, nullptr},
    {46, needles_all, when_any, FLOAT(gs_prop_pitch), dial, out_slide_z, nullptr},
    {47, needles_all, when_any, FLOAT(gs_prop_pitch), dial, out_pitch, nullptr},
    {48, needles_all, when_any, FLOAT(gs_mixture), dial, out_slide_z, nullptr},
    {49, needles_all, when_any, FLOAT(gs_mixture), dial, out_pitch, nullptr},
    {50, needles_all, when_any, &manifold, dial, out_roll, nullptr},
    {51, needles_all, when_any, FLOAT(gs_depth), st_map, out_roll, nullptr},
    {52, needles_all, when_any, FLOAT(gs_ballast_flow), st_map, out_roll, nullptr},
    {53, 0, when_any, FLOAT(gs_ballast_flow), st_map, out_pitch, nullptr},
    {53, 1, when_any, &beyond_tenth<gs_ballast_flow, -1>, 0, out_show, nullptr},
    {53, 2, when_any, &beyond_tenth<gs_ballast_flow, 1>, 0, out_show, nullptr},
    {54, needles_all, when_any, FLOAT(gs_ballast_fill), st_map, out_roll, nullptr},
    {55, needles_all, when_any, FLOAT(gs_volume), st_map, out_roll, nullptr},
    {56, needles_all, when_any, FLOAT(gs_temperature), st_map, out_roll, nullptr},
    {60, 0, when_any, FLOAT(gs_thruster1), dial, out_yaw, nullptr},
    {60, 1, when_any, &beyond_tenth<gs_thruster1, 0>, 0, out_show, nullptr},
    {61, 0, when_any, FLOAT(gs_thruster2), dial, out_yaw, nullptr},
    {61, 1, when_any, &beyond_tenth<gs_thruster2, 0>, 0, out_show, nullptr},
    {62, 1, when_any, &ball_to_waypoint, st_map, out_yaw_half_turn, nullptr},
    {63, 0, when_any, nullptr, 0, out_none, &hand_in_view},
    {63, 1, when_any, &hand_wind, st_direct_map, out_yaw, nullptr},
    {63, 2, when_any, nullptr, 0, out_none, &hand_propeller},
    {64, needles_all, when_any, &horn, dial, out_pitch, nullptr},
    {70, 0, when_any, &sheet<gs_main_sheet_angle>, st_direct_map, out_roll, nullptr},
    {70, 1, when_any, FLOAT(gs_apparent_wind_angle), st_direct_map, out_roll, nullptr},
    {70, 2, when_any, FLOAT(gs_main_sail_force), st_clamp | st_direct_map | st_limit, out_lift_scaled, nullptr},
    {70, 3, when_any, FLOAT(gs_main_sail_setting), st_clamp | st_direct_map | st_limit, out_lift_scaled, nullptr},
    {71, 0, when_any, &sheet<gs_jib_sheet_angle>, st_direct_map, out_roll, nullptr},
    {71, 1, when_any, FLOAT(gs_apparent_wind_angle), st_direct_map, out_roll, nullptr},
    {71, 2, when_any, FLOAT(gs_jib_sail_force), st_clamp | st_direct_map | st_limit, out_lift_scaled, nullptr},
    {71, 3, when_any, FLOAT(gs_jib_sail_setting), st_clamp | st_direct_map | st_limit, out_lift_scaled, nullptr},
    {72, 0, when_any, FLOAT(gs_apparent_wind_speed), st_clamp | st_direct_map, out_roll, nullptr},
    {72, 1, when_any, FLOAT(gs_apparent_wind_angle), st_direct_map, out_roll, nullptr},
    {73, needles_all, when_any, FLOAT(gs_main_sheet_angle), st_direct_map, out_yaw, nullptr},
    {74, needles_all, when_any, FLOAT(gs_jib_sheet_angle), st_direct_map, out_yaw, nullptr},
    SWITCH(80, gs_engine_on),
    SWITCH(81, gs_autopilot_on),
    SWITCH(82, gs_auto_sail_on),
    SWITCH(83, gs_cockpit_light),
    {84, needles_all, when_any, FLAG(gs_stall_warning), 0, out_show, nullptr},
    SWITCH(85, gs_parking_brake),
    SWITCH(86, gs_reverse),
    SWITCH(87, gs_hook_down),
    SWITCH(88, gs_docked),
    {89, 0, when_any, &limited_0_10<gs_animation_state>, st_map, out_switch, nullptr},
    {89, 1, when_any, &below<gs_animation_state, 50>, 0, out_show, nullptr},
    SWITCH(90, gs_cabin_lights),
    SWITCH(91, gs_nav_lights),
    SWITCH(92, gs_anchor_lights),
    BUTTON(93, 0),
    BUTTON(94, 1),
    BUTTON(95, 2),
};

#undef SWITCH
#undef BUTTON
#undef FLAG
#undef FLOAT

// The named selectors are tested before the plain index, so their values must differ from the
// needle indices used in the rows. The index counts up from 0, which lets the odd test compare
// with 1.
bool serves_needle(int32_t selector, int32_t index) {
  switch (selector) {
    case needles_all: return true;
    case needles_even: return index % 2 == 0;
    case needles_odd: return index % 2 == 1;
    default: return selector == index;
  }
}

// A condition outside the listed ones never holds, so its row is passed over. The rows of
// dial_rules use only the first three.
bool condition_holds(condition c, const instrument& i) {
  switch (c) {
    case when_any: return true;
    case when_surface_panel: return g_world.panel_for_surface_vehicle != 0;
    case when_other_panel: return g_world.panel_for_surface_vehicle == 0;
    case when_ils_tuned: return tuned_to_ils(i);
    case when_not_ils_tuned: return !tuned_to_ils(i);
  }
  return false;
}

// Needs min_value at or below max_value: with the two reversed, any input comes out as min_value.
// A scale that runs backward therefore has to reverse its angles, not its values.
float clamped(const needle& n, float v) { return std::max(n.min_value, std::min(v, n.max_value)); }

// An empty value range has no slope: such a needle rests at its first angle.
float direct_angle(const needle& n) {
  const float range = n.max_value - n.min_value;
  if (range == 0 || !std::isfinite(range)) return n.min_angle;
  // With values from 0 to 200 and angles from 0 to 3, a value of 50 gives 0.75. Nothing is limited
  // here: a value outside the range carries on along the same slope unless the row also asks for
  // st_clamp or st_limit.
  return n.min_angle + (n.max_angle - n.min_angle) * (n.value - n.min_value) / range;
}

// The order is fixed here, whatever order a row names its steps in: the value is wrapped, folded
// and clamped first, then mapped, then the angle is limited. If a row sets both mappings, the
// direct one replaces the other. With no mapping the angle keeps what it held before.
void apply_steps(needle& n, uint32_t steps) {
  if (steps & st_wrap) n.value = wrap_angle(n.value);
  if (steps & st_fold) {
    // Mirrors the value at a quarter turn: 2.0 becomes about 1.14 and -2.0 about -1.14. It is
    // mirrored once only, so the result lies within a quarter turn of 0 only for values up to
    // three quarter turns either way.
    if (n.value > pi / 2)
      n.value = pi - n.value;
    else if (n.value < -pi / 2)
      n.value = -pi - n.value;
  }
  if (steps & st_clamp) n.value = clamped(n, n.value);
  // The slope comes ready made from the needle's gain, so max_value and max_angle play no part.
  // With min_angle 0.5, gain 0.01 and min_value 100, a value of 250 gives 2.0.
  if (steps & st_map) n.angle = n.min_angle + n.gain * (n.value - n.min_value);
  if (steps & st_direct_map) n.angle = direct_angle(n);
  // The two limits agree while min_angle is at or below max_angle. With the angles reversed,
  // st_limit always ends at min_angle and st_limit_high at max_angle.
  if (steps & st_limit) n.angle = std::max(n.min_angle, std::min(n.angle, n.max_angle));
  if (steps & st_limit_high) n.angle = std::min(n.max_angle, std::max(n.angle, n.min_angle));
}

// Rotations and positions are set outright, the positions from the needle's rest place x, y, z, so
// repeated passes do not add up. set_rotation takes yaw, pitch and roll in that order; for the
// slides the mapped angle is really a distance, scaled by motion_scale.
void move_needle(const instrument& i, needle& n, output out) {
  frame_node* f = n.frame;
  const float a = n.angle;
  switch (out) {
    case out_none: break;
    case out_roll: f->set_rotation(0, 0, a); break;
    case out_roll_negative: f->set_rotation(0, 0, -a); break;
    case out_pitch: f->set_rotation(0, a, 0); break;
    case out_yaw: f->set_rotation(a, 0, 0); break;
    case out_slide_x: f->set_position(n.x + i.motion_scale * a, n.y, n.z); break;
    case out_slide_y: f->set_position(n.x, n.y + i.motion_scale * a, n.z); break;
    case out_slide_z: f->set_position(n.x, n.y, n.z + i.motion_scale * a); break;
    // Any value but 0 shows the part, negative ones included.
    case out_show: f->set_visible(n.value != 0); break;
    case out_switch:
      if (i.is_switch)
        f->set_rotation(0, 0, a);
      else
        f->set_rotation(0, a, 0);
      break;
    case out_yaw_half_turn: f->set_rotation(a + pi, 0, 0); break;
    case out_lift_scaled:
      // Stores the scaled lift over the mapped angle. The rows that use this output map the angle
      // afresh from the value each pass, so the scale is not applied twice.
      n.angle = a * i.scale;
      f->set_position(n.x, n.y + n.angle, n.z);
      break;
    case out_wheel: {
      f->set_rotation(0, 0, a);
      // The wheel takes a second source here, after the checks in apply_rule, so it needs its own.
      // If the pitch is no number the roll is already set and only the slide along z is skipped.
      const float pitch = i.panel->source_float(gs_control_pitch);
      if (!std::isfinite(pitch)) break;
      // From here the needle's angle holds the slide and no longer the roll. A control pitch of
      // 0.5 gives 0.05, which is scaled by motion_scale and taken off the rest z.
      n.angle = 0.1f * pitch;
      f->set_position(n.x, n.y, n.z - i.motion_scale * n.angle);
      break;
    }
  }
}

void apply_rule(const rule& r, instrument& i, needle& n, int32_t index) {
  if (r.custom) {
    r.custom(i, n, index);
    return;
  }
  // Starts from the present value, so a row without a value function would run its steps on what
  // the needle already holds.
  float v = n.value;
  if (r.value && !r.value(i, n, &v)) return;
  // A step that comes out as no number would reach the frame matrix.
  const float old_value = n.value, old_angle = n.angle;
  n.value = v;
  apply_steps(n, r.steps);
  if (!std::isfinite(n.value) || !std::isfinite(n.angle)) {
    // The value has to go back as well as the angle: manifold builds on it in the next pass, and a
    // value that is no number would never recover.
    n.value = old_value;
    n.angle = old_angle;
    return;
  }
  move_needle(i, n, r.out);
}

void apply_rules(const rule* rules, size_t count, instrument& i, needle& n, int32_t index) {
  for (size_t k = 0; k < count; ++k) {
    const rule& r = rules[k];
    if (r.type != i.type || !serves_needle(r.needle, index) || !condition_holds(r.when, i)) continue;
    apply_rule(r, i, n, index);
    // Stops at the first fitting row even when its value function refused, so a later row is no
    // fallback for a missing source.
    return;
  }
}

}  // namespace

// The attitude ball: banked, then pitched about the parent's axes.
void gauge_rules::attitude_ball(instrument& i, needle& n, int32_t) {
  const float bank = number(i, gs_bank), pitch = number(i, gs_pitch);
  if (!all_finite({bank, pitch})) return;
  // Sets the bank outright, which clears the turn left by the last pass; the pitch is then added
  // to it. In the other order this call would wipe out the pitch.
  n.frame->set_rotation(0, 0, bank);
  n.frame->rotate_parent_axes(0, -pitch, 0);
}

// Entry point for one instrument. Each needle gets at most one rule a pass, from the navigation
// table or from dial_rules, according to the instrument type.
void update_instrument_needles(instrument* i) {
  if (!i || !i->panel) return;
  // The count is held within the needle array, so a negative or too large count cannot lead the
  // loop outside it.
  const int32_t count = std::max(0, std::min(i->needle_count, instrument_needle_capacity));
  const bool navigation = is_navigation_gauge(i->type);
  for (int32_t k = 0; k < count; ++k) {
    needle* n = i->needles[static_cast<size_t>(k)];
    // Empty places in the array are allowed. The outputs and the custom parts use n->frame
    // unchecked and rely on this test.
    if (!n || !n->frame) continue;
    if (navigation) {
      size_t rule_count = 0;
      const rule* rules = navigation_gauge_rules(&rule_count);
      // Navigation types from 23 up have their beacon geometry refreshed ahead of the rules, so
      // that the rules run after it in the same pass.
      if (i->type >= 23) update_beacon_geometry(i);
      apply_rules(rules, rule_count, *i, *n, k);
    } else {
      apply_rules(dial_rules, std::size(dial_rules), *i, *n, k);
    }
  }
}
