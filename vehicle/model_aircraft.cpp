// The built-in models of the flying types: weight-shift gliders and trikes,
// para wings, the fixed-wing aircraft and the rotorcraft. One family: the
// surfaces from the controls, the nose wheel and brakes, the engine, the
// rigid-body step, and the angle of attack and sideslip shown to the pilot
// read from the wing elements.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_models.h"
#include "vehicle/vehicle_state.h"

namespace {

constexpr float half_pi = 1.5707963f;
constexpr float watts_per_hp = 745.7f;
constexpr float rpm_to_rad_per_s = 0.10471976f;
// The pilot's run pushes with a quarter of the weight, renewed for 200 ms
// of simulated time every frame while the wheels roll.
constexpr float run_push_share = 0.25f;
constexpr float run_push_time = 0.2f;
// A canopy carrying less than this upward is collapsing, N.
constexpr float canopy_load = 50.0f;
// The stick softens with dynamic pressure: full authority up to 1.8 times
// the reference speed's pressure at sea level.
constexpr float shaping_speed = 1.8f;
// Reaction control: stick and pedal beyond 0.2 fire the thrusters, which
// turn the vehicle at 0.2 rad/s2.
constexpr float rcs_dead_band = 0.2f;
constexpr float rcs_rate = 0.2f;
constexpr float rcs_firing = 0.1f;
constexpr float vector_rcs_flaps = 0.9f;
constexpr int32_t sound_slot_thrust = 21;
// The pre-rotator gives at most a tenth of the engine's power.
constexpr float pre_rotator_share = 0.1f;
// The tail rotor turns five times for each turn of the main rotor.
constexpr float tail_rotor_gearing = 5.0f;
// Rotor speed to the engine rpm the gauges show: per rad/s and m of radius.
constexpr float rotor_gauge_factor = 0.005f;

void deflect(rigid_body* e, float d) {
  if (e) e->deflection = d;
}

float aoa(const rigid_body* e) { return e ? e->angle_of_attack : 0.0f; }

float rudder_steering(const vehicle& v) { return v.steer_angle * v.applied_rudder * vehicle_sign(v.nose_gear_z); }

bool has_wheels(const vehicle& v) { return v.has_skids == 0 && v.has_floats == 0; }

void ground(vehicle& v, float nose_yaw) {
  if (has_wheels(v)) {
    if (v.nose_gear) v.nose_gear->set_orientation(nose_yaw, 0, 0);
    for (rigid_body* w : {v.main_gear_left, v.main_gear_right})
      if (w) w->brake_friction = v.brake;
  } else {
    v.brake = 0;
    v.parking_brake = 0;
  }
}

void engine(vehicle& v) {
  if (!v.has_engine) return;
  drive_motor(v.motors[0], v, v.engine_reverse ? -v.throttle : v.throttle);
}

// The pilot runs the glider up to speed on its wheels; the run ends when
// they leave the ground.
void takeoff_run(vehicle& v) {
  if (!v.takeoff_run || !has_wheels(v) || !v.main_element) return;
  if (!v.main_element->wheel_contact) {
    v.takeoff_run = 0;
    return;
  }
  if (!v.hook_cable || !v.model_frame) return;
  v.hook_cable->external_force = (run_push_share * v.total_weight) * v.model_frame->world_forward();
  v.hook_cable->external_left = run_push_time;
}

// A para wing's canopy stands while it carries load, else folds away, at
// the pace of real seconds (a simulated frame of a high rate would throw
// it past its target further each frame).
void canopy_state(vehicle& v) {
  const float dt = g_world.real_frame_time;
  const bool loaded = v.control_bar && v.control_bar->force.y >= canopy_load;
  const float target = loaded ? 0.0f : -half_pi;
  v.canopy_angle += (target - v.canopy_angle) * dt;
}

void wing_angles(vehicle& v, const rigid_body* speed_element, float shift) {
  built_in_tail(v, speed_element, false);
  v.alpha = 0.5f * (aoa(v.left_wing) + aoa(v.right_wing)) - v.wing_al0 - shift;
  v.beta = aoa(speed_element);
  v.stalled = ((v.left_wing && v.left_wing->stalled) || (v.right_wing && v.right_wing->stalled)) ? 1 : 0;
}

void para_angles(vehicle& v) {
  built_in_tail(v, v.vert_stab, false);
  v.alpha = v.horiz_stab ? v.horiz_stab->angle_of_attack - v.horiz_stab->wing_al0 : 0.0f;
  v.beta = aoa(v.vert_stab);
  v.stalled = ((v.left_wing && v.left_wing->stalled) || (v.right_wing && v.right_wing->stalled)) ? 1 : 0;
}

void rotor_angles(vehicle& v) {
  built_in_tail(v, v.vert_stab, false);
  v.alpha = v.horiz_stab ? v.horiz_stab->angle_of_attack - v.horiz_stab->wing_al0 : 0.0f;
  v.beta = v.vert_stab ? v.vert_stab->angle_of_attack - v.vert_stab->wing_al0 : 0.0f;
  if (const rigid_body* r = v.rotor_element) {
    v.rotor_speed = r->rotor_speed;
    v.torque = r->shaft_torque;
  }
}

void weight_shift_surfaces(vehicle& v) {
  if (v.control_bar) v.control_bar->set_orientation(0, 0.5f * v.applied_stick_y, 0.5f * v.applied_stick_x);
  deflect(v.left_wing, -0.1f * v.applied_stick_x);
  deflect(v.right_wing, 0.1f * v.applied_stick_x);
  deflect(v.horiz_stab, 0.25f * v.applied_stick_y - v.trim);
}

void para_surfaces(vehicle& v) {
  deflect(v.left_wing, 0.25f * (v.applied_stick_y - v.applied_stick_x));
  deflect(v.right_wing, 0.25f * (v.applied_stick_y + v.applied_stick_x));
  if (v.control_bar) v.control_bar->set_position(0, v.wing_span, (v.trim - 0.1f) * v.wing_span);
  canopy_state(v);
}

void cyclic(vehicle& v) {
  v.rotor_tilt_pitch = v.rotor_tilt * v.applied_stick_y + v.trim;
  v.rotor_tilt_roll = v.rotor_tilt * v.applied_stick_x;
  if (v.rotor_element) v.rotor_element->set_orientation(0, -v.rotor_tilt_pitch, -v.rotor_tilt_roll);
}

// sign(x) |x|^p / p: softer near the middle as p grows.
float shaped(float x, float p) { return vehicle_sign(x) * std::pow(std::fabs(x), p) / p; }

float rcs_axis(float input, float below, float above) {
  if (input < -rcs_dead_band) return below;
  if (input > rcs_dead_band) return above;
  return 0;
}

}  // namespace

void model_hang_glider(vehicle& v) {
  weight_shift_surfaces(v);
  ground(v, -v.applied_stick_x);
  takeoff_run(v);
  engine(v);
  wing_angles(v, v.vert_stab, 0);
}

void model_trike(vehicle& v) {
  weight_shift_surfaces(v);
  ground(v, rudder_steering(v));
  engine(v);
  wing_angles(v, v.vert_stab, 0);
}

void model_para_glider(vehicle& v) {
  if (v.main_element) {
    v.main_element->offset.x = v.weight_shift;
    v.main_element->offset.z = v.speed_bar;
  }
  para_surfaces(v);
  ground(v, v.applied_stick_x);
  takeoff_run(v);
  engine(v);
  para_angles(v);
}

void model_paraplane(vehicle& v) {
  para_surfaces(v);
  ground(v, rudder_steering(v));
  engine(v);
  para_angles(v);
}

void model_airplane(vehicle& v) {
  // 1. Stick shaping by dynamic pressure, hands-on flying only.
  if (v.selected_control == 0 && !v.auto_pilot_on && v.reference_speed > 0) {
    const float speed = std::max(v.speed, v.reference_speed);
    const float p = v.air_density * speed / (shaping_speed * v.reference_speed);
    if (p > 1) {
      v.stick_x = shaped(v.stick_x, p);
      v.stick_y = shaped(v.stick_y, p);
      v.rudder = shaped(v.rudder, p);
    }
  }
  // 2. Flaps, spoilers and gear.
  const float dal = v.flaps_lever * v.al_flaps + v.spoilers_lever * v.al_spoilers;
  float dcd = v.flaps_lever * v.cd_flaps + v.spoilers_lever * v.cd_spoilers;
  if (v.has_gear && v.gear_down) dcd += v.cd_gear;
  // 3. Surfaces.
  deflect(v.vert_stab, v.wing_alm * v.applied_rudder);
  deflect(v.horiz_stab, -v.trim - v.wing_alm * v.applied_stick_y);
  deflect(v.left_wing, dal + 0.1f * v.applied_stick_x);
  deflect(v.right_wing, dal - 0.1f * v.applied_stick_x);
  if (v.left_wing) {
    v.left_wing->stall_shift = dal - 0.1f * v.beta;
    v.left_wing->extra_drag = dcd;
  }
  if (v.right_wing) {
    v.right_wing->stall_shift = dal + 0.1f * v.beta;
    v.right_wing->extra_drag = dcd;
  }
  // 4. Engines; vectoring swivels the thrust up with the flaps lever.
  if (v.has_engine) {
    const float sign = v.engine_reverse ? -1.0f : 1.0f;
    if (v.twin_throttles) {
      drive_motor(v.motors[1], v, sign * v.throttle_right);
      drive_motor(v.motors[2], v, sign * v.throttle_left);
    } else {
      drive_motor(v.motors[0], v, sign * v.throttle);
    }
    if (v.has_vector)
      for (rigid_body* m : v.motors)
        if (m) m->set_orientation(0, -v.flaps_lever * half_pi, 0);
  }
  // 5. Ground: wheels, skids, or the float rudder in the nose wheel's slot.
  if (v.has_floats) {
    if (v.nose_gear) v.nose_gear->set_orientation(rudder_steering(v), 0, half_pi);
    v.brake = 0;
    v.parking_brake = 0;
  } else {
    ground(v, rudder_steering(v));
  }
  // 6. Reaction control in space, or hovering on vectored thrust.
  rigid_body* root = v.main_element;
  if (root && ((v.has_rcs && g_world.camera_altitude >= g_world.globe_altitude) ||
               (v.has_vector && v.flaps_lever > vector_rcs_flaps))) {
    const vec3 r{rcs_axis(v.stick_y, rcs_rate, -rcs_rate), rcs_axis(v.rudder, -rcs_rate, rcs_rate),
                 rcs_axis(v.stick_x, rcs_rate, -rcs_rate)};
    if (vec3_length(r) > rcs_firing) {
      g_vehicle_neighbours.play_sound(v, sound_slot_thrust, false);
      root->angular_velocity = root->angular_velocity + g_world.frame_time * r;
    }
  }
  // 7. The model tail; the angles from the wings and the side area.
  wing_angles(v, v.hull_element, dal);
  // 8. Arrested landing on another vehicle's deck.
  if (root && (root->point_touchdown || root->wheel_touchdown) && g_world.deck_vehicle != 0 && v.hook_down)
    v.attach_hook();
}

void model_autogyro(vehicle& v) {
  cyclic(v);
  deflect(v.vert_stab, 0.5f * v.applied_rudder);
  ground(v, rudder_steering(v));
  if (v.has_engine) {
    engine(v);
    if (rigid_body* r = v.rotor_element) {
      const bool spinning_up = v.engine_on && v.on_ground && v.rotor_speed < v.spool_rpm * rpm_to_rad_per_s;
      r->shaft_torque = spinning_up ? std::min(v.throttle, pre_rotator_share) * v.motor_hp * watts_per_hp /
                                          std::max(v.rotor_speed, 1.0f)
                                    : 0.0f;
    }
    if (v.motors[0]) v.motors[0]->set_orientation(0.5f * v.applied_rudder, 0, 0);
  }
  rotor_angles(v);
}

void model_helicopter(vehicle& v) {
  cyclic(v);
  if (rigid_body* r = v.rotor_element) {
    r->running = v.engine_on != 0;
    r->deflection = v.rotor_alm * v.throttle;
  }
  if (rigid_body* t = v.tail_rotor) {
    t->rotor_speed = tail_rotor_gearing * v.rotor_speed;
    t->deflection = v.rotor_alm * v.applied_rudder;
  }
  ground(v, rudder_steering(v));
  rotor_angles(v);
  if (const rigid_body* r = v.rotor_element) {
    v.fuel_left = r->fuel_left;
    v.engine_on = r->running ? 1 : 0;
    v.rpm = v.rotor_speed * rotor_gauge_factor * v.rotor_radius * v.rpm_max;
  }
}
