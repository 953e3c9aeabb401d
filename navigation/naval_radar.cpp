/*
 * Carries out the radar record's operations: reading other vehicles from the scene, working out
 * their motion relative to the own ship, and applying the operator's settings. The acquired target
 * is stored as a vehicle index plus one, while the target readers take the plain index, so
 * acquired_index converts between them. Slider setters store both the slider position and the
 * value derived from it. Range, display offset and variable range marker are tied together through
 * range_nm, which step_range changes.
 */
#include "navigation/naval_radar.h"

#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "gui/gui.h"
#include "navigation/nav_units.h"
#include "navigation/over_ground.h"
#include "platform/math/math.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"

namespace {

constexpr float two_pi = 6.2831853f;

vehicle* vehicle_at(int32_t index) {
  if (index < 0 || index >= g_scene.present_vehicle_count()) return nullptr;
  return g_scene.vehicles[static_cast<size_t>(index)];
}

// The main body's world matrix: its third row is the forward axis, its
// fourth the position.
const mat4* body_matrix(const vehicle* v) { return v && v->frame ? &v->frame->world : nullptr; }

// A zero vector stays zero instead of being divided by its length, so equal velocities or
// coinciding positions lead to a closing speed of 0.
vec3 normalised_or_zero(vec3 v) {
  const float l = vec3_length(v);
  return l > 0 ? v * (1.0f / l) : vec3{};
}

}  // namespace

float naval_radar::radar_target_heading(int32_t index) const {
  const vehicle* v = vehicle_at(index);
  return v ? v->heading : 0.0f;
}

// The speed a radar tracks a target at: over the ground.
float naval_radar::radar_target_speed(int32_t index) const {
  const vehicle* v = vehicle_at(index);
  return v ? over_ground_length(v->velocity) : 0.0f;
}

const char* naval_radar::radar_target_name(int32_t index) const {
  const vehicle* v = vehicle_at(index);
  return v ? v->vehicle_name : "";
}

void naval_radar::radar_target_position(int32_t index, vec3* out) const {
  const mat4* m = body_matrix(vehicle_at(index));
  *out = m ? vec3{m->m[3][0], m->m[3][1], m->m[3][2]} : vec3{};
}

// Works in the frame of the target: c is the own velocity minus the target's, each taken along the
// bow, and d points from the own ship to the target. With c = (0, 0, 10) and d = (300, 0, 1000),
// the closest approach is 300 m, reached after 1000 / 10 = 100 s. A missing vehicle or matrix
// leaves the output untouched.
bool naval_radar::compute_target_motion(int32_t index, radar_target_motion* out) const {
  const vehicle* own = g_scene.own_vehicle;
  const vehicle* target = vehicle_at(index);
  const mat4* mo = body_matrix(own);
  const mat4* mt = body_matrix(target);
  if (!mo || !mt || target == own) return false;
  const vec3 own_forward{mo->m[2][0], mo->m[2][1], mo->m[2][2]};
  const vec3 target_forward{mt->m[2][0], mt->m[2][1], mt->m[2][2]};
  const vec3 own_position{mo->m[3][0], mo->m[3][1], mo->m[3][2]};
  const vec3 target_position{mt->m[3][0], mt->m[3][1], mt->m[3][2]};
  const vec3 c = own_forward * own->speed - target_forward * target->speed;
  const vec3 d = target_position - own_position;
  const vec3 u = normalised_or_zero(c);
  const vec3 w = normalised_or_zero(d);
  const float closing = vec3_dot(c, w);
  const float track = vec3_dot(d, u);
  out->closing_speed = closing;
  out->track_distance = track;
  // Closing speed and track distance are already stored here, so they are valid even when the
  // target is not closing; the other fields keep their old values. The negated test also rejects
  // NaN.
  if (!(closing > 0)) return false;
  // |u x w| |d|, taken as |u x d| to keep a whole-metre offset whole.
  out->cpa = vec3_length(vec3_cross(u, d));
  // The time until the closest approach: the distance along the relative
  // track over the relative speed (closing_speed > 0 makes |c| > 0).
  out->tcpa = track / vec3_length(c);
  // Minus c is the target's motion as seen from the own ship. With x east and z north, atan2(x, z)
  // is its compass bearing, and subtracting the display rotation makes it an angle on the screen.
  // The result is not wrapped to one turn.
  out->motion_angle = std::atan2(-c.x, -c.z) - display_rotation;
  return true;
}

int32_t naval_radar::acquired_index() {
  if (acquired_target <= 0) return -1;
  if (acquired_target > g_scene.present_vehicle_count() || !vehicle_at(acquired_target - 1)) {
    acquired_target = 0;
    return -1;
  }
  return acquired_target - 1;
}

// Call this right after adding a rect, since it changes whichever rect came last.
void naval_radar::radar_set_small_font() const {
  if (!window || window->parent) return;
  gui_rect* r = window->last_rect();
  if (!r) return;
  r->font_6 = 1;
  r->font_1 = r->font_5 = r->font_4 = r->font_3 = 0;
}

void naval_radar::step_range(int32_t direction) {
  const int32_t next = std::clamp(range_index + direction, 0, radar_range_count - 1);
  // At either end of the table nothing changes, not even the ring spacing.
  if (next == range_index) return;
  const float old_range = range_nm;
  range_index = next;
  range_nm = radar_ranges_nm[static_cast<size_t>(next)];
  ring_spacing_nm = radar_ring_spacings_nm[static_cast<size_t>(next)];
  echo_threshold = 0.01f / std::max(1.0f, gain);
  // The display centre keeps its place on the screen.
  offset_x *= range_nm / old_range;
  // Offsets are metres, so they must grow with the range: going from 1 to 1.5 nm turns 300 m into
  // 450 m.
  offset_z *= range_nm / old_range;
}

void naval_radar::next_mode() {
  mode = (mode + 1) % radar_mode_count;
  offset_x = offset_z = 0;
}

// One step is a tenth of the range, 185.2 m at 1 nm, and the offset is held within one range each
// way.
void naval_radar::move_offset(float east_steps, float north_steps) {
  const float r = range_nm * metres_per_nautical_mile;
  offset_x = std::clamp(offset_x + east_steps * 0.1f * r, -r, r);
  offset_z = std::clamp(offset_z + north_steps * 0.1f * r, -r, r);
}

void naval_radar::centre() {
  offset_x = offset_z = 0;
  clear_picture = true;
}

void naval_radar::acquire_next() {
  const int32_t n = g_scene.present_vehicle_count();
  const auto user_vehicle = [](int32_t target) {
    const vehicle* v = target > 0 ? vehicle_at(target - 1) : nullptr;
    return v && v->is_user_vehicle;
  };
  if (acquired_target > n) acquired_target = 0;
  // Cycles through 0 to n, where 0 means no target, so the modulus is at least 1 even in an empty
  // scene. With three vehicles and the user's as number 1, repeated calls give 2, 3, 0 and 2
  // again.
  acquired_target = (acquired_target + 1) % (n + 1);
  if (user_vehicle(acquired_target)) acquired_target = (acquired_target + 1) % (n + 1);
}

void naval_radar::set_gain(float slider) {
  gain_slider = slider;
  // The slider's 0 to 1 becomes a gain of 1 to 5, which brings the jitter down from 0.01 to 0.002.
  gain = 1 + 4 * slider;
  echo_threshold = 0.01f / std::max(1.0f, gain);
}

void naval_radar::set_colour(float slider) {
  colour_slider = slider;
  // Only the alpha byte follows the slider: 1 gives 0x3F and 0.5 gives 0x1F, over a fixed colour.
  tint_colour = (static_cast<uint32_t>(static_cast<int32_t>(63 * slider) & 0xFF) << 24) | 0x3F7FFFu;
}

void naval_radar::set_sea(float slider) {
  sea_slider = slider;
  // The slider works in reverse: 1 gives a factor of 1 and 0 gives 5. Rain below follows the same
  // rule.
  sea_clutter = 1 + 4 * (1 - slider);
}

void naval_radar::set_rain(float slider) {
  rain_slider = slider;
  rain_clutter = 1 + 4 * (1 - slider);
}

void naval_radar::set_ebl(float slider) {
  ebl_slider = slider;
  ebl_bearing = slider * two_pi;
}

void naval_radar::set_vrm(float slider) {
  vrm_slider = slider;
  // The result is in nautical miles at the current range; step_range does not recompute it.
  vrm_range = slider * range_nm;
}

void naval_radar::mark_man_overboard() {
  // Adding the origin offset makes the mark an absolute position, so it stays put when the
  // floating origin moves.
  mob_x = own_x + g_world.origin_offset.x;
  mob_z = own_z + g_world.origin_offset.z;
}

// A null window gets the cockpit record.
naval_radar& radar_for(const gui_window* window) { return g_radars[window && window->parent ? 1 : 0]; }
