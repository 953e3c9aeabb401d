// The flight and radio navigation instruments: horizon, turn indicator,
// directional gyro, ADF, RMI, VOR, ILS, navigation situation display,
// attitude director and HSI. The radios first measure their tuned beacon from
// the instrument's own place in the world; the rows below then feed the
// needles through the steps every gauge shares.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "app/globals.h"
#include "panels/gauge_rules.h"
#include "panels/panel.h"
#include "platform/math/math.h"
#include "scene_graph/frame.h"

using namespace gauge_rules;

namespace {

constexpr float pi = 3.14159274f;
// Flag positions of the radios: received, and no signal. A TO/FROM flag
// shows FROM at 0.
constexpr float flag_received = 4.21f;
constexpr float flag_no_signal = 2.26f;
// The glide path lies this far above the horizontal through the beacon, rad.
constexpr float glide_path = 0.07f;
constexpr float degrees_per_radian = 57.2957802f;

// A NaN or infinite value leaves the output untouched and reports failure, so whatever reads a
// source must test the result before using the number.
bool out_if_finite(float v, float* out) {
  if (!std::isfinite(v)) return false;
  *out = v;
  return true;
}

float source(const instrument& i, int32_t slot) { return i.panel->source_float(slot); }

// The slot is a template argument so that each instantiation has the plain signature that the rule
// table stores as a function pointer.
template <int32_t slot>
bool from(const instrument& i, const needle&, float* v) {
  return out_if_finite(source(i, slot), v);
}

template <int32_t slot>
bool negated(const instrument& i, const needle&, float* v) {
  return out_if_finite(-source(i, slot), v);
}

bool knob(const instrument& i, const needle&, float* v) { return out_if_finite(i.knob, v); }
bool minus_knob(const instrument& i, const needle&, float* v) { return out_if_finite(-i.knob, v); }
bool knob_plus_heading(const instrument& i, const needle&, float* v) {
  return out_if_finite(i.knob + source(i, gs_heading), v);
}
// Read without the reception test that the sources below apply, so the course pointer holds the
// last measured course when the signal drops.
bool course(const instrument& i, const needle&, float* v) { return out_if_finite(i.beacon_course, v); }
bool zero(const instrument&, const needle&, float* v) {
  *v = 0;
  return true;
}

// Values that only mean something while the beacon is received.
bool received(const instrument& i, float value, float* v) {
  // Without reception the result is a valid 0, not a failure, so the needle gets a fresh input
  // instead of a stale deviation.
  return out_if_finite(i.receiving ? value : 0.0f, v);
}
// The bearing relative to the nose, with its sign turned: heading 1.0 and bearing 1.5 give -0.5.
// The rows using it have no wrap step, so the difference can exceed half a turn.
bool bearing_from_heading(const instrument& i, const needle&, float* v) {
  return received(i, source(i, gs_heading) - i.beacon_bearing, v);
}
bool knob_less_bearing(const instrument& i, const needle&, float* v) {
  return received(i, i.knob - i.beacon_bearing, v);
}
bool bearing_less_knob(const instrument& i, const needle&, float* v) {
  return received(i, i.beacon_bearing - i.knob, v);
}
bool course_less_bearing(const instrument& i, const needle&, float* v) {
  return received(i, i.beacon_course - i.beacon_bearing, v);
}
bool bearing_less_course(const instrument& i, const needle&, float* v) {
  return received(i, i.beacon_bearing - i.beacon_course, v);
}
// Elevation is measured from the instrument towards the beacon, so it is negative when flying
// above it. On the path, -0.07 + 0.07 gives 0; too high, -0.10 gives -0.03; too low, -0.05 gives
// +0.02.
bool glide_slope(const instrument& i, const needle&, float* v) {
  return received(i, i.beacon_elevation + glide_path, v);
}
bool waypoint_marker(const instrument& i, const needle&, float* v) {
  return out_if_finite(source(i, gs_heading) - source(i, gs_waypoint_bearing), v);
}

bool signal_flag(const instrument& i, const needle&, float* v) {
  *v = i.receiving ? flag_received : flag_no_signal;
  return true;
}
bool no_signal_flag(const instrument&, const needle&, float* v) {
  *v = flag_no_signal;
  return true;
}
// TO while the selected course points within 90 degrees of the bearing.
bool to_from_flag(const instrument& i, const needle&, float* v) {
  if (!i.receiving) {
    *v = flag_no_signal;
    return true;
  }
  // Wrapping makes the difference count the short way round: knob 6.2 and bearing 0.1 differ by
  // 6.1, which becomes about -0.18 and so shows TO.
  const float off = wrap_angle(i.knob - i.beacon_bearing);
  // A NaN would fail the comparison below and pass for FROM, so it is rejected first.
  if (!std::isfinite(off)) return false;
  *v = std::fabs(off) < pi / 2 ? flag_received : 0.0f;
  return true;
}

constexpr uint32_t dial = st_clamp | st_map;
constexpr uint32_t deviation = st_wrap | st_map | st_limit_high;
// Differs from the localiser's deviation only by the fold step; it serves the rows that measure
// against the knob's course.
constexpr uint32_t folded = st_wrap | st_fold | st_map | st_limit_high;
// No wrap step is needed, because an elevation from atan2 over a horizontal distance stays within
// a quarter turn either way.
constexpr uint32_t bar = st_map | st_limit_high;

// Each row gives type code, needle index, condition, value source, steps, output and an optional
// special handler, which replaces source and steps for the attitude ball. Types 26, 27 and 29 list
// needles twice, once for each tuning condition, so that a localiser uses its own course and
// anything else the knob. Needles 0 to 5 of type 29 match those of type 27 row for row.
const rule rules[] = {
    {15, 0, when_any, &from<gs_bank>, st_map, out_roll, nullptr},
    // The pitch bar hangs under the bank disc and turns with it.
    {15, 1, when_any, &negated<gs_pitch>, st_map | st_limit, out_slide_y, nullptr},
    {16, 0, when_any, &from<gs_turn_rate>, dial, out_roll, nullptr},
    {16, 1, when_any, &from<gs_sideslip_angle>, dial, out_slide_x, nullptr},
    {22, 0, when_any, &knob_plus_heading, st_map, out_roll, nullptr},
    {23, 0, when_any, &knob, st_map, out_roll, nullptr},
    {23, 1, when_any, &bearing_from_heading, st_map, out_roll, nullptr},
    {24, 0, when_any, &knob_plus_heading, st_map, out_roll, nullptr},
    {24, 1, when_any, &bearing_from_heading, st_map, out_roll, nullptr},
    {25, 0, when_any, &knob, st_map, out_roll, nullptr},
    {25, 1, when_any, &knob_less_bearing, folded, out_roll_negative, nullptr},
    {25, 2, when_any, &to_from_flag, st_map, out_pitch, nullptr},
    {26, 0, when_any, &knob, st_map, out_roll, nullptr},
    {26, 1, when_ils_tuned, &course_less_bearing, deviation, out_roll_negative, nullptr},
    {26, 2, when_ils_tuned, &glide_slope, bar, out_roll, nullptr},
    {26, 3, when_ils_tuned, &signal_flag, st_map, out_pitch, nullptr},
    {26, 4, when_ils_tuned, &signal_flag, st_map, out_pitch, nullptr},
    {26, 1, when_not_ils_tuned, &knob_less_bearing, folded, out_roll_negative, nullptr},
    {26, 2, when_not_ils_tuned, &zero, bar, out_roll, nullptr},
    {26, 3, when_not_ils_tuned, &no_signal_flag, st_map, out_pitch, nullptr},
    {26, 4, when_not_ils_tuned, &to_from_flag, st_map, out_pitch, nullptr},
    // The NSD and HSI: compass card, course pointer on it, deviation bar on
    // the pointer.
    {27, 0, when_any, &from<gs_heading>, st_map, out_roll, nullptr},
    {27, 1, when_ils_tuned, &course, st_map, out_roll, nullptr},
    {27, 2, when_ils_tuned, &course_less_bearing, deviation, out_slide_x, nullptr},
    {27, 3, when_ils_tuned, &glide_slope, bar, out_slide_y, nullptr},
    {27, 4, when_ils_tuned, &signal_flag, st_map, out_pitch, nullptr},
    {27, 5, when_ils_tuned, &signal_flag, st_map, out_pitch, nullptr},
    {27, 1, when_not_ils_tuned, &minus_knob, st_map, out_roll, nullptr},
    {27, 2, when_not_ils_tuned, &bearing_less_knob, folded, out_slide_x, nullptr},
    {27, 3, when_not_ils_tuned, &zero, bar, out_slide_y, nullptr},
    {27, 4, when_not_ils_tuned, &no_signal_flag, st_map, out_pitch, nullptr},
    {27, 5, when_not_ils_tuned, &to_from_flag, st_map, out_pitch, nullptr},
    {29, 0, when_any, &from<gs_heading>, st_map, out_roll, nullptr},
    {29, 1, when_ils_tuned, &course, st_map, out_roll, nullptr},
    {29, 2, when_ils_tuned, &course_less_bearing, deviation, out_slide_x, nullptr},
    {29, 3, when_ils_tuned, &glide_slope, bar, out_slide_y, nullptr},
    {29, 4, when_ils_tuned, &signal_flag, st_map, out_pitch, nullptr},
    {29, 5, when_ils_tuned, &signal_flag, st_map, out_pitch, nullptr},
    {29, 1, when_not_ils_tuned, &minus_knob, st_map, out_roll, nullptr},
    {29, 2, when_not_ils_tuned, &bearing_less_knob, folded, out_slide_x, nullptr},
    {29, 3, when_not_ils_tuned, &zero, bar, out_slide_y, nullptr},
    {29, 4, when_not_ils_tuned, &no_signal_flag, st_map, out_pitch, nullptr},
    {29, 5, when_not_ils_tuned, &to_from_flag, st_map, out_pitch, nullptr},
    {29, 6, when_any, &waypoint_marker, st_map, out_roll, nullptr},
    {28, 0, when_any, nullptr, 0, out_none, &attitude_ball},
    {28, 1, when_any, &from<gs_sideslip_angle>, dial, out_slide_x, nullptr},
    {28, 2, when_any, &bearing_less_course, deviation, out_slide_x, nullptr},
    {28, 3, when_any, &glide_slope, bar, out_slide_y, nullptr},
    {28, 4, when_any, &signal_flag, st_map, out_pitch, nullptr},
};

}  // namespace

// The table is static: the caller must not free it, and the count pointer must not be null.
const rule* gauge_rules::navigation_gauge_rules(size_t* count) {
  *count = std::size(rules);
  return rules;
}

// These are the same type codes that have rows in the table above, so the two must change
// together.
bool gauge_rules::is_navigation_gauge(int32_t type) { return type == 15 || type == 16 || (type >= 22 && type <= 29); }

// The index tests come first and short-circuit, so an untuned radio (-1) never reaches the table.
bool gauge_rules::tuned_to_ils(const instrument& i) {
  return i.beacon >= 0 && i.beacon < std::min(g_world.navaid_count, navaid_capacity) &&
         g_world.navaids[static_cast<size_t>(i.beacon)].kind == 3;
}

void update_beacon_geometry(instrument* i) {
  if (!i) return;
  // Clamped to 0 and to the table's capacity, so a wrong count cannot let the index run past the
  // array.
  const int32_t count = std::max(0, std::min(g_world.navaid_count, navaid_capacity));
  if (i->beacon < 0 || i->beacon >= count || !i->frame) {
    i->receiving = false;
    return;
  }
  const navaid& beacon = g_world.navaids[static_cast<size_t>(i->beacon)];
  float bx = 0, bz = 0;
  g_world.geo_to_world(beacon.east, beacon.north, &bx, &bz);
  // The altitude is shifted by the world's origin offset to be comparable with the frame's world
  // position.
  const float by = beacon.altitude - g_world.origin_offset.y;
  const vec3 at = i->frame->world_position();
  const float dx = bx - at.x, dy = by - at.y, dz = bz - at.z;

  const float distance = std::sqrt(dx * dx + dz * dz);
  // With atan2 a beacon straight above or below, at distance 0, gives a quarter turn instead of a
  // division by zero. One 100 m below at 1000 m gives about -0.1.
  const float elevation = std::atan2(dy, distance);
  // Measured from +z towards +x: dx = 1, dz = 0 gives pi / 2.
  const float bearing = std::atan2(dx, dz);
  const float course = beacon.values[0] / degrees_per_radian;
  // The bearing needs no test of its own: a NaN or infinite dx or dz already makes the distance
  // non-finite.
  if (!std::isfinite(distance) || !std::isfinite(elevation) || !std::isfinite(course)) {
    i->receiving = false;
    return;
  }
  // Stored before the range test, so an out-of-range beacon still refreshes the measurements,
  // while the early exits above keep the old ones.
  i->beacon_distance = distance;
  i->beacon_elevation = elevation;
  i->beacon_bearing = bearing;
  i->beacon_course = course;
  // The range must exceed the distance; an equal or NaN range counts as not received.
  i->receiving = beacon.values[2] > distance;
  // A localiser is heard only within 90 degrees of its course.
  if (i->receiving && beacon.kind == 3) i->receiving = std::fabs(wrap_angle(course - bearing)) < pi / 2;
  if (!i->receiving) return;
  // The panel's update sets the three tuned indices to -1 before its pass, so a silent radio
  // publishes nothing. When two radios receive the same kind, the later one overwrites the
  // earlier.
  switch (beacon.kind) {
    case 1: g_world.tuned_adf = i->beacon; break;
    case 2:
      g_world.tuned_vor = i->beacon;
      // A VOR's course is the one set on the knob, so it is published too; it is not reset with
      // the indices.
      g_world.vor_course = i->knob;
      break;
    case 3: g_world.tuned_ils = i->beacon; break;
    default: break;
  }
}
