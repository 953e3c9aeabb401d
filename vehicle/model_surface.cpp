// The built-in models of the car, the submarine and the balloon: steering,
// drive and brakes on the wheels; rudder, dive planes and ballast tanks on
// the hull; fins, burner or gas valve on the envelope.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/globals.h"
#include "devices/sound_manager.h"
#include "dynamics/rigid_body.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_models.h"
#include "vehicle/vehicle_state.h"

namespace {

constexpr int32_t sound_slot_ballast = 21;
// Full flow sounds at 25 kHz; at 1 kHz or less it is silent.
constexpr float ballast_sound_hz = 25000.0f;
constexpr float quietest_ballast_hz = 1000.0f;
// A full change of the tanks takes 10 s at full flow.
constexpr float ballast_rate = 0.1f;
// Each of the twelve ballast points carries a quarter of the weight at a
// full tank: the hull floats at a third.
constexpr int32_t ballast_points = 12;
constexpr float ballast_share = 0.25f;
// A submarine with its tanks at most half full throws no splash.
constexpr float splash_buoyancy = 0.5f;

void ballast_sound(vehicle& v) {
  sound_buffer* b = v.sound_buffers[sound_slot_ballast];
  if (!b) return;
  const float f = ballast_sound_hz * std::fabs(v.ballast_flow);
  if (f <= quietest_ballast_hz) {
    g_sound.stop(b);
    return;
  }
  g_sound.set_frequency(b, static_cast<uint32_t>(f));
  g_sound.play_looping(b);
}

void ballast_level(vehicle& v) {
  v.buoyancy_level = std::clamp(v.buoyancy_level + v.ballast_flow * ballast_rate * g_world.frame_time, 0.0f, 1.0f);
}

// The engine of the surface types: reverse gear turns the demand round.
void surface_engine(vehicle& v) {
  if (!v.has_engine) return;
  drive_motor(v.motors[0], v, v.engine_reverse ? -v.throttle : v.throttle);
}

}  // namespace

void model_car(vehicle& v) {
  const float x = v.applied_stick_x;
  const float a = v.steer_angle * x * x * vehicle_sign(x);
  for (rigid_body* w : {v.nose_gear, v.nose_gear_2})
    if (w) w->set_orientation(a, 0, 0);
  if (v.hull_element) v.hull_element->deflection = v.wing_alm * x;
  surface_engine(v);
  for (rigid_body* w : {v.nose_gear, v.nose_gear_2, v.main_gear_left, v.main_gear_right})
    if (w) w->brake_friction = v.brake;
  built_in_tail(v, v.hull_element, true);
}

void model_sub(vehicle& v) {
  v.deflection_yaw = -0.5f * v.applied_stick_x;
  if (v.vert_stab) v.vert_stab->deflection = 0.5f * v.applied_stick_x;
  if (v.horiz_stab) v.horiz_stab->deflection = -0.5f * v.applied_stick_y;
  v.brake = 0;
  v.parking_brake = 0;
  ballast_sound(v);
  ballast_level(v);
  if (v.main_element) {
    int32_t n = 0;
    for (rigid_body* p = v.main_element->first_child; p && n < ballast_points; p = p->next_sibling, ++n)
      p->max_float = v.buoyancy_level * ballast_share * v.total_weight;
  }
  surface_engine(v);
  built_in_tail(v, v.hull_element, true);
  waterline_step(v, v.buoyancy_level > splash_buoyancy);
}

void model_balloon(vehicle& v) {
  if (!v.is_hot_air) {
    v.deflection_yaw = -0.5f * v.applied_stick_x;
    if (v.vert_stab) v.vert_stab->deflection = v.wing_alm * v.applied_stick_x;
    if (v.horiz_stab) v.horiz_stab->deflection = -v.wing_alm * v.applied_stick_y;
  }
  ballast_sound(v);
  rigid_body* envelope = v.horiz_body && v.horiz_body->kind == element_balloon ? v.horiz_body : nullptr;
  if (envelope) envelope->throttle = -v.ballast_flow;
  ballast_level(v);
  surface_engine(v);
  built_in_tail(v, envelope, true);
  if (!envelope) return;
  // Without an engine the fuel shown is the burner's.
  if (!v.has_engine) v.fuel_left = envelope->fuel_left;
  // The envelope's gas temperature, degrees Celsius as the envelope keeps it.
  v.gas_temperature = envelope->temp_gas;
  v.volume = envelope->volume;
}
