// Pointing a weapon: the wanted turret bearing and barrel elevation for a
// target (lead, ballistic lift, depth), the turret's slew inside its
// limits, the firing arc, and the lock of a guided missile.
//
// The turret turns to yaw -turret_yaw and the barrel to pitch
// -barrel_pitch, so a positive elevation raises the barrel; the arc and lock
// tests measure bearing atan2(x, z) and elevation atan2(-y, ...) instead.
#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "effects/weapon.h"

// Works out the angles a weapon wants and moves its mount toward them a little per call.
// aim_at_target or aim_along writes aim_bearing and aim_elevation, and slew_turret then closes
// part of the gap, so it follows whatever angles were written last. target_in_arc only judges a
// candidate, while try_lock_target also sets or drops target. work_vector and target_vector are
// scratch here and hold nothing to rely on between calls.
void weapon::aim_at_target() {
  if (target && target == g_world.destroyed_frame) target = nullptr;
  if (!target || !base_frame) return;
  base_frame->local_position_of(target, &work_vector);
  const vec3 v = work_vector;
  const float range = vec3_length(v);
  aim_bearing = -std::atan2(v.x, v.z);
  aim_elevation = std::atan2(v.y, range);
  if (weapon_guided || !explodes_in_water) return;
  lead_vector = target->velocity() - base_frame->velocity();
  target_vector = vec3_normalize(target->world_position() - base_frame->world_position());
  work_vector = vec3_cross(lead_vector, target_vector);
  aim_bearing += work_vector.y / std::max(launch_vel, 1.0f);
  // Flat-range ballistics, sin(2a) = g * range / v^2: at 100 m/s and 500 m, s is 0.49 and the lift
  // 0.26 rad. Beyond reach s is capped at 1, which gives 45 degrees and keeps asin defined.
  const float s = std::min(9.81f * range / std::max(launch_vel * launch_vel, 1.0f), 1.0f);
  aim_elevation += 0.5f * std::asin(s);
  const float sea = g_world.water_level - g_world.origin_offset.y;
  const float depth = std::max(0.0f, sea - target->world_y());
  aim_elevation += std::atan2(2 * depth, range);
}

void weapon::aim_along(vec3 direction) {
  if (!base_frame) return;
  base_frame->world_to_local_direction(&direction);
  aim_bearing = -std::atan2(direction.x, direction.z);
  aim_elevation = std::atan2(direction.y, std::sqrt(direction.x * direction.x + direction.z * direction.z));
}

void weapon::slew_turret() {
  const float dtr = g_world.real_frame_time;
  if (!fixed_rotation) {
    // Covers 5 * dtr of the remaining angle, a tenth at 0.02 s, and the wrap makes it turn the
    // shorter way round.
    turret_yaw += 5 * dtr * wrap_to_pi(aim_bearing - turret_yaw);
    // Clamps the offset from beta_base, not the yaw itself, so the limits also hold across the
    // seam at pi.
    const float r = std::clamp(wrap_to_pi(turret_yaw - beta_base), beta_base_min, beta_base_max);
    turret_yaw = beta_base + r;
    if (turret_frame) turret_frame->set_rotation(-turret_yaw, 0, 0);
  }
  if (!fixed_elevation) {
    barrel_pitch += 5 * dtr * (aim_elevation - barrel_pitch);
    barrel_pitch = std::clamp(barrel_pitch, gama_base + gama_base_min, gama_base + gama_base_max);
    if (barrel_frame) barrel_frame->set_rotation(0, -barrel_pitch, 0);
  }
}

bool weapon::target_in_arc(frame* candidate) {
  if (!candidate || !base_frame) return false;
  if (weapon_guided && in_flight) return false;
  if (g_app.limited_ammo && rounds_fired > max_rounds) return false;
  base_frame->local_position_of(candidate, &target_vector);
  const vec3 t = target_vector;
  const float b = std::atan2(t.x, t.z);
  const float e = std::atan2(-t.y, std::sqrt(t.x * t.x + t.z * t.z));
  const float m = weapon_guided ? 0.5f : 0;
  const float db = wrap_to_pi(b - beta_base);
  const float de = wrap_to_pi(e - gama_base);
  return beta_base_min - m < db && db < beta_base_max + m && gama_base_min - m < de && de < gama_base_max + m;
}

bool weapon::try_lock_target(frame* candidate, float* best) {
  if (!weapon_guided || in_flight || !candidate || !barrel_frame || !best) return false;
  barrel_frame->local_position_of(candidate, &target_vector);
  const vec3 t = target_vector;
  const float b = std::fabs(std::atan2(t.x, t.z));
  const float e = std::fabs(std::atan2(-t.y, std::sqrt(t.x * t.x + t.z * t.z)));
  // Both angles must beat the limit, which then shrinks to the larger one. Starting at 0.5, a
  // candidate at 0.2 and 0.3 leaves 0.3, so a later one at 0.1 and 0.35 is refused.
  if (b < *best && e < *best) {
    *best = std::max(b, e);
    target = candidate;
    return true;
  }
  // A limit still this wide means no candidate has narrowed it; a lock that left 0.3 survives
  // later refusals.
  if (*best > 0.49f) target = nullptr;
  return false;
}

void weapon::target_angles(float* bearing, float* elevation) {
  if (!target || !barrel_frame) return;
  vec3 t;
  barrel_frame->local_position_of(target, &t);
  if (bearing) *bearing = std::atan2(t.x, t.z);
  if (elevation) *elevation = std::atan2(-t.y, t.z);
}
