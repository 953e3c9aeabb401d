// The AI pilot's combat: the engagement rules, the choice of targets among
// the scene's vehicles, the pursuit of a lead point, and when the weapon
// stations fire. Surface vehicles shoot with turrets that aim themselves;
// aircraft with fixed guns and guided weapons along their nose.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/globals.h"
#include "effects/weapon.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "situations/vehicle_script.h"
#include "vehicle/vehicle.h"

namespace {

constexpr float metres_per_nautical_mile = 1852;
// Lead: 5 ms of the target's motion a metre of range, at most 2 s.
constexpr float lead_per_metre = 0.005f;
constexpr float longest_lead = 2;
// Pursuit never aims lower than this over the target's ground or water, m.
constexpr float least_clearance = 50;
// Turrets: unguided guns up to this range, guided launchers beyond it, m;
// they fire within these bearings and elevations, rad, and wait these
// clock times between shots, ms (guided: divided by the simulation rate).
constexpr float turret_gun_range = 1000;
constexpr float turret_gun_bearing = 0.05f;
constexpr float turret_guided_angle = 0.25f;
constexpr int32_t turret_gun_interval_ms = 100;
constexpr float turret_guided_interval_ms = 10000;
// Aircraft: salvo guns below this range, guided weapons above it, m, within
// these off-axis angles of the nose, rad.
constexpr float nose_gun_range = 500;
constexpr float nose_gun_angle = 0.05f;
constexpr float nose_guided_angle = 0.5f;

vec3 position_of(const vehicle& v) { return v.frame ? v.frame->world_position() : vec3{}; }

// The engagement filters: who, kind, range, broken and side.
bool allowed_target(const vehicle_script& s, const vehicle& shooter, const vehicle& v, float d) {
  if (v.vehicle_index == shooter.vehicle_index || &v == &shooter) return false;
  if (s.engage_who == 1 && !v.is_user_vehicle) return false;
  if (s.engage_kind == 1 && !v.on_ground) return false;
  if (s.engage_kind == 2 && !v.in_water) return false;
  if (s.engage_kind == 3 && (v.on_ground || v.in_water)) return false;
  if (s.engage_range != 0 && d > s.engage_range) return false;
  if (script_vehicle_broken(v)) return false;
  return sides_hostile(shooter.axis_allied, v.axis_allied);
}

}  // namespace

void vehicle_script::run_engage(vehicle& v) {
  v.attack_mode = 0;
  engaged = true;
  engage_who = script_int(param(0));
  engage_kind = script_int(param(1));
  engage_range = param(2) * metres_per_nautical_mile;
  fire_range = param(3) * metres_per_nautical_mile;
  ++position;
}

void vehicle_script::run_disengage(vehicle& v) {
  v.selected_station = 0;
  v.attack_mode = 0;
  engaged = false;
  engage_who = engage_kind = 0;
  engage_range = fire_range = 0;
  ++position;
}

vehicle* vehicle_script::nearest_enemy(vehicle& v) const {
  const vec3 at = position_of(v);
  vehicle* best = nullptr;
  float best_distance = 0;
  const int32_t n = g_scene.present_vehicle_count();
  for (int32_t i = 0; i < n; ++i) {
    vehicle* c = g_scene.vehicles[static_cast<size_t>(i)];
    if (!c || !c->frame) continue;
    const float d = vec3_length(position_of(*c) - at);
    if (!allowed_target(*this, v, *c, d)) continue;
    if (!best || d < best_distance) {
      best = c;
      best_distance = d;
    }
  }
  return best;
}

void vehicle_script::combat_step(vehicle& v) {
  v.attack_mode = 0;
  if (!engaged) return;
  set_status("Seeking Targets");
  const vec3 at = position_of(v);
  const int32_t n = g_scene.present_vehicle_count();
  // Every target of the array is pursued in turn; the last one's steering
  // stands.
  for (int32_t i = 0; i < n; ++i) {
    vehicle* target = g_scene.vehicles[static_cast<size_t>(i)];
    if (!target || !target->frame) continue;
    const vec3 p = position_of(*target);
    const float d = vec3_length(p - at);
    if (!allowed_target(*this, v, *target, d)) continue;
    char text[script_status_size];
    std::snprintf(text, sizeof text, "Engaging %s", target->vehicle_name);
    set_status(text);
    const vec3 lead = target->velocity * std::min(lead_per_metre * d, longest_lead);
    const vec3 aim = p + lead;
    v.ap_heading = std::atan2(aim.x - at.x, aim.z - at.z);
    const float floor = std::max(target->ground_altitude, target->sea_altitude) + g_world.origin_offset.y +
                        least_clearance;
    v.ap_altitude = std::max(target->altitude + lead.y, floor);
    v.attack_bank = target->roll;
    v.attack_altitude = target->altitude;
    v.attack_distance = d;
    v.attack_mode = 1;
    if (!(d < fire_range)) continue;
    const int32_t stations = std::clamp(v.station_count, 0, vehicle_station_capacity);
    if (v.on_ground || v.in_water) {
      if (g_world.now_ms < next_shot_time) continue;
      for (int32_t k = 0; k < stations; ++k) {
        weapon* w = v.weapon_stations[static_cast<size_t>(k)];
        if (!w) continue;
        if (w->in_flight) break;
        const bool gun = d <= turret_gun_range && !w->weapon_guided;
        const bool guided = d > turret_gun_range && w->weapon_guided;
        if (!gun && !guided) continue;
        w->target = target->frame;
        v.selected_station = k + 1;
        w->aim_at_target();
        // Angles the barrel is still off the target; unknown counts as off.
        float bearing = 10, elevation = 10;
        w->target_angles(&bearing, &elevation);
        const bool bears = gun ? std::fabs(bearing) < turret_gun_bearing
                               : std::fabs(bearing) < turret_guided_angle && std::fabs(elevation) < turret_guided_angle;
        if (!bears) continue;
        v.fire_weapons(false);
        std::snprintf(text, sizeof text, "Shooting %s", target->vehicle_name);
        set_status(text);
        const float rate = g_world.sim_rate > 0 ? g_world.sim_rate : 1;
        next_shot_time = g_world.now_ms + (gun ? turret_gun_interval_ms
                                               : static_cast<int32_t>(turret_guided_interval_ms / rate));
        ++shots_fired;
        break;
      }
      continue;
    }
    vec3 local = aim;
    if (frame* body = v.model_frame ? v.model_frame : v.frame) body->world_to_local(&local);
    const float off_axis = std::max(std::fabs(std::atan2(local.x, local.z)), std::fabs(std::atan2(-local.y, local.z)));
    for (int32_t k = 0; k < stations; ++k) {
      weapon* w = v.weapon_stations[static_cast<size_t>(k)];
      if (!w) continue;
      if (w->in_flight) break;
      const bool gun = d < nose_gun_range && w->salvo_rate > 0 && off_axis < nose_gun_angle;
      const bool guided = d > nose_gun_range && w->weapon_guided && off_axis < nose_guided_angle;
      if (!gun && !guided) continue;
      w->target = target->frame;
      v.selected_station = k + 1;
      v.fire_weapons(false);
      std::snprintf(text, sizeof text, "Shooting %s", target->vehicle_name);
      set_status(text);
      ++shots_fired;
      break;
    }
  }
}
