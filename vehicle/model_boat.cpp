// The boat's built-in model, and the steps the built-in models share: the
// model tail with the model's own speed element, the motor inputs and the
// waterline step of boats and submarines; the table of models by type.
#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "effects/sprinkle.h"
#include "ocean_sky/wake.h"
#include "scene/scene_services.h"
#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_build.h"
#include "vehicle/vehicle_models.h"
#include "vehicle/vehicle_state.h"

namespace {

constexpr float two_pi = 6.28318530717959f;
constexpr float half_pi = 1.5707963f;
// A hull shorter than this has no wave of its own length to climb, m.
constexpr float least_hull_length = 1.0f;
// Thruster demands up to this do nothing.
constexpr float thruster_threshold = 0.1f;
// Thrusters push for this long of simulated time after each demand, s.
constexpr float thruster_push_time = 0.2f;
// Splashes of one hull are at least this far apart, ms.
constexpr int32_t splash_spacing_ms = 3000;
// The bow-splash strength: 25 per m/s up to a full 255.
constexpr float splash_per_speed = 25.0f;
constexpr float strongest_splash = 255.0f;
constexpr float deepest_immersion = 2.0f;
// The bow lifting out of the water halves the hull drag at most.
constexpr float least_wave_drag_factor = 0.5f;
// Rows of the hull outline.
constexpr int32_t top_outline_row = vehicle_hull_outline_size - 1;
constexpr int32_t sound_slot_thruster = 22;

vec3 axis(const mat4& m, int row) { return {m.m[row][0], m.m[row][1], m.m[row][2]}; }

float prop_walk_yaw(const vehicle& v, float lever) { return (lever - 1) * (1 - lever) * v.prop_walk; }

// The yaw of one engine: with the helm, or the prop walk of its lever.
void orient_motor(rigid_body* m, const vehicle& v, float lever) {
  if (!m) return;
  if (v.attach_props != 0)
    m->set_orientation(-v.applied_stick_x * v.thrust_angle, 0, 0);
  else if (v.prop_walk != 0)
    m->set_orientation(prop_walk_yaw(v, lever), 0, 0);
}

using model_routine = void (*)(vehicle&);
void tail_alone(vehicle& v) { built_in_tail(v, nullptr, true); }
// By vehicle type.
constexpr model_routine models[vehicle_type_count] = {
    model_hang_glider, model_para_glider, model_airplane, model_airplane, model_airplane,
    model_trike,       model_paraplane,   model_autogyro, model_helicopter, model_balloon,
    model_car,         model_boat,        model_sub,
};

}  // namespace

void run_built_in_model(vehicle& v) {
  if (v.type >= 0 && v.type < vehicle_type_count)
    models[v.type](v);
  else
    tail_alone(v);
}

float hull_speed(float boat_length) {
  return std::sqrt(std::max(boat_length, least_hull_length) * gravity_acceleration / two_pi);
}

float hull_wave_factor(float x) {
  const float g = std::exp(-20 * (x - 1) * (x - 1));
  return x >= 1 ? 2 + 2.5f * g : 1 + 3.5f * g;
}

void drive_motor(rigid_body* motor, const vehicle& v, float demand) {
  if (!motor) return;
  motor->throttle = demand;
  motor->running = v.engine_on != 0;
  motor->density_reference = v.mixture;
  motor->pitch_setting = v.prop_pitch;
}

void built_in_tail(vehicle& v, const rigid_body* speed_element, bool surface_angles) {
  model_tail(v, surface_angles);
  if (speed_element) {
    const vec3 forward = v.model_frame ? v.model_frame->world_forward() : axis(speed_element->world, 2);
    v.speed = vec3_dot(speed_element->air_velocity, forward);
  }
  // The twin pair of the built trees sits in motor slots 2 (right) and 3
  // (left); slot 1 stays empty.
  const rigid_body* right = v.motors[1];
  const rigid_body* left = v.motors[2];
  if (v.has_engine && v.twin_throttles && !v.motors[0] && right && left) {
    v.rpm_1 = right->rpm;
    v.rpm_2 = left->rpm;
    v.fuel_left = 0.5f * (right->fuel_left + left->fuel_left);
    v.engine_on = (right->running || left->running) ? 1 : 0;
    v.afterburner_on = (right->afterburner_on || left->afterburner_on) ? 1 : 0;
  }
}

void waterline_step(vehicle& v, bool splash_allowed) {
  if (v.crashed || !v.frame) return;
  const frame_node& f = *v.frame;
  const vec3 at = f.world_position();
  const vec3 forward = f.world_forward();
  const float bx = at.x + v.bow_offset * forward.x, bz = at.z + v.bow_offset * forward.z;
  const float h = g_surface_services.sea_surface_height(bx, bz);
  // A sea height that is no number keeps the bow and the factor as they
  // were rather than index the outline with it.
  if (!std::isfinite(h)) return;
  vec3 lo, hi;
  {
    const model_box mb = vehicle_model_box(v);
    lo = mb.lo;
    hi = mb.hi;
  }
  const float height = std::max(1.0f, hi.y - lo.y);
  const float model_y = v.model_frame ? v.model_frame->world_position().y : at.y;
  const float rows = (h - model_y - lo.y) * static_cast<float>(top_outline_row) / height;
  const int32_t row = rows <= 0 ? 0 : rows >= static_cast<float>(top_outline_row) ? top_outline_row : static_cast<int32_t>(rows);
  const float target = std::max(v.hull_outline[static_cast<size_t>(row)], 0.5f * hi.z);
  v.bow_offset += (target - v.bow_offset) * v.relax_rate;
  auto* spray = dynamic_cast<sprinkle*>(v.bow_spray);
  if (spray) spray->forward_offset = v.bow_offset;
  if (v.stern_wake) v.stern_wake->forward_offset = v.bow_offset;
  const float immersion = (h - (at.y + v.pitch * v.bow_offset - v.boat_cgy)) / std::max(v.waterline_height, 0.01f);
  if (spray) {
    spray->fade_rate = std::min(std::max(splash_per_speed * v.speed, 0.0f), strongest_splash);
    spray->alpha_life = std::min(std::max(immersion, 0.0f), deepest_immersion);
  }
  // A bow deeper than the splash's deepest immersion is under water and
  // climbs no bow wave: the hull drag stops growing there. Unbounded, a hull
  // far under the surface (a high water level) would make a drag so stiff
  // that the step overshoots.
  const float digging = std::min(immersion, deepest_immersion);
  v.wave_drag_factor = std::max(least_wave_drag_factor, v.wave_resitance * (digging - 1) + 1);
  if (!(immersion > v.splash_threshold) || !splash_allowed || g_world.now_ms <= v.next_splash_time) return;
  g_vehicle_neighbours.play_sound(v, sound_slot_splash, true);
  v.next_splash_time = g_world.now_ms + splash_spacing_ms;
  auto* burst = dynamic_cast<sprinkle*>(v.splash);
  if (!burst || !v.is_visible || !v.effects_frame) return;
  burst->set_position(0, h - v.effects_frame->world_position().y, v.bow_offset + 0.1f * burst->sprite_size);
  burst->set_velocity(0, 0, -v.speed);
  burst->emit_burst();
}

void model_boat(vehicle& v) {
  // 1. The helm.
  v.deflection_yaw = -0.5f * v.applied_stick_x;
  for (rigid_body* fin : {v.vert_stab, v.vert_stab_2})
    if (fin) fin->deflection = 0.5f * v.applied_stick_x;
  // 2. Boats have no brakes.
  v.brake = 0;
  v.parking_brake = 0;
  // 3. Engines: the lever's middle is neutral, below it astern.
  if (v.has_engine) {
    if (v.twin_throttles) {
      drive_motor(v.motors[1], v, 2 * v.throttle_right - 1);
      drive_motor(v.motors[2], v, 2 * v.throttle_left - 1);
      if (v.has_azipods) {
        if (v.motors[1]) v.motors[1]->set_orientation(v.azipod_right, 0, 0);
        if (v.motors[2]) v.motors[2]->set_orientation(v.azipod_left, 0, 0);
      } else {
        orient_motor(v.motors[1], v, v.throttle_right);
        orient_motor(v.motors[2], v, v.throttle_left);
      }
    } else {
      drive_motor(v.motors[0], v, 2 * v.throttle - 1);
      orient_motor(v.motors[0], v, v.throttle);
    }
  }
  // 4. Wave resistance around hull speed, with last frame's immersion.
  const float k = hull_wave_factor(std::fabs(v.speed) / std::max(v.reference_speed, 0.01f));
  for (rigid_body* hull : {v.hull_element, v.hull_element_2})
    if (hull) hull->extra_drag = hull->wing_cd0 * (k * v.wave_drag_factor - 1);
  // 5. Bow and stern thrusters.
  rigid_body* root = v.main_element;
  if (root && v.model_frame &&
      (std::fabs(v.bow_thruster) > thruster_threshold || std::fabs(v.stern_thruster) > thruster_threshold)) {
    vec3 lo, hi;
    {
    const model_box mb = vehicle_model_box(v);
    lo = mb.lo;
    hi = mb.hi;
  }
    const float p = v.thruster_power * 0.01f * v.total_weight;
    const float fb = p * v.bow_thruster, fs = p * v.stern_thruster;
    const float zc = 0.5f * (lo.z + hi.z);
    root->external_torque = (fb * (hi.z - zc) + fs * (lo.z - zc)) * v.model_frame->up_axis();
    root->external_force = (fb + fs) * v.model_frame->world_right();
    root->external_left = thruster_push_time;
    g_vehicle_neighbours.play_sound(v, sound_slot_thruster, false);
  }
  // 6. Sails stand upright at their angles.
  if (v.has_sails) {
    if (v.main_sail_element) v.main_sail_element->set_orientation(v.main_sail_angle, 0, half_pi);
    if (v.jib_element) v.jib_element->set_orientation(v.jib_sail_angle, 0, half_pi);
    if (v.spin_element) v.spin_element->set_orientation(v.spinnaker_angle, 0, half_pi);
  }
  // 7. The crew's weight goes where the viewpoint is.
  if (rigid_body* crew = v.crew_mass_element; crew && v.view_frame) {
    const vec3 to{v.view_frame->local_x(), v.view_frame->local_y(), v.view_frame->local_z()};
    const vec3 now{crew->local.m[3][0], crew->local.m[3][1], crew->local.m[3][2]};
    const vec3 next = now + v.relax_rate * (to - now);
    crew->set_position(next.x, next.y, next.z);
  }
  // 8. The model tail, at the hull's speed through the water.
  built_in_tail(v, v.hull_element, true);
  // 9. Waterline.
  waterline_step(v, true);
}
