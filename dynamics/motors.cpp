// Motor elements: the engine controls turned into thrust along the element's
// forward axis, and for propellers a shaft torque about it. One element is
// one engine installation of `num_props` identical engines; `motor_type`
// picks the model from the table at the end. Power is in horsepower of
// 745.7 W, engine speeds in revolutions per minute.
#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "platform/number_text.h"

namespace {

constexpr float watts_per_hp = 745.7f;
constexpr float rpm_to_rad_per_s = 0.10471976f;  // pi / 30
// Below this shaft speed the torque is taken at it, rad/s, so that a
// propeller starting from rest does not see an infinite torque.
constexpr float least_shaft_speed = 50.0f;
constexpr float sea_level_density = 1.225f;  // kg/m3
constexpr float water_density = 1000.0f;     // kg/m3
// A mixture setting of 0 would mean full power in no air at all.
constexpr float least_density_reference = 0.01f;
// Efficiency rows 0.05 i, i = 0..19; the lookup starts at 0.1 so that a
// propeller at rest has a finite static thrust.
constexpr float efficiency_step = 0.05f;
constexpr int efficiency_rows = 20;
constexpr int first_efficiency_row = 2;
// The ideal actuator disc's speed goes with the cube root of the power
// loading; 0.33333 is the root the tables have always been built with.
constexpr float cube_root = 0.33333f;
constexpr float disc_area_per_d2 = 0.7853982f;  // pi / 4
// The afterburner lights above this demand and gives 1.65 times the thrust
// for 3.5 times the fuel.
constexpr float afterburner_demand = 0.85f;
constexpr float afterburner_thrust = 1.65f;
constexpr float afterburner_fuel = 3.5f;
// Ratio of specific heats times the gas constant of air, J/(kg K).
constexpr float gamma_r = 401.87f;
constexpr float standard_temperature = 288.0f;  // K
// Road drive: full demand aims at 25 m/s; grip is full 5 m/s off the
// aim.
constexpr float car_full_speed = 25.0f;
constexpr float car_grip_speed = 5.0f;
// Surface drives push only while upright: the element's up axis at least
// this far toward world up.
constexpr float least_upright = 0.5f;
// Surface drives see at least 1 m/s of axial flow.
constexpr float least_water_speed = 1.0f;
// Variable pitch: pitch speed 150 (P / (pi D2))^(1/3) / rpm_max per rpm;
// full fine pitch 1.65 times that, full coarse 1.0; a windmilling
// propeller drags the engine by 0.1 W per rpm and hp above idle, a starved
// one by 0.25.
constexpr float pitch_speed_scale = 150.0f;
constexpr float fine_pitch = 1.65f;
constexpr float pitch_range = 0.65f;
constexpr float windmill_drag = 0.1f;
constexpr float starved_drag = 0.25f;
// The rpm lag rates, 1/s: propellers and surface drives spool fast, jets
// and rockets slow.
constexpr float fast_spool = 3.0f;
constexpr float slow_spool = 1.0f;
// The idle rpm taken when the given one is no number at all.
constexpr float default_rpm_min = 500.0f;

vec3 axis_row(const mat4& m, int row) { return {m.m[row][0], m.m[row][1], m.m[row][2]}; }
vec3 forward_of(const rigid_body& n) { return axis_row(n.world, 2); }

int props_of(const rigid_body& n) { return std::max(n.num_props, 1); }

// The stopped path shared by every model: the engine winds down.
bool run_condition(rigid_body& n, float dt) {
  if (n.running && n.fuel_left > 0 && !n.broken) return true;
  n.rpm = std::max(n.rpm - n.rpm * dt, 0.0f);
  n.thrust = 0;
  n.running = false;
  return false;
}

void rpm_lag(rigid_body& n, float rate, float demand, float dt) {
  const float target = n.rpm_min + demand * (n.rpm_max - n.rpm_min);
  n.rpm += rate * (target - n.rpm) * dt;
}

float power_fraction(const rigid_body& n) { return std::max(n.rpm - n.rpm_min, 0.0f) / (n.rpm_max - n.rpm_min); }

bool rpm_range_ok(const rigid_body& n) {
  return std::isfinite(n.rpm_min) && std::isfinite(n.rpm_max) && n.rpm_max - n.rpm_min >= 1 && n.rpm_max > 0;
}

void air_motor_stop(rigid_body& n) {
  if (n.altitude > n.max_altitude || n.in_water) n.running = false;
}

// The surface drives look only at still water, not at the waves.
void sea_test(rigid_body& n) {
  n.altitude = n.position.y + g_world.origin_offset.y;
  n.in_water = n.altitude < g_world.water_level;
}

// Full power at the reference density, none at half or one and a half
// times it.
float density_factor(const rigid_body& n) {
  const float r = n.density / std::max(sea_level_density * n.density_reference, least_density_reference);
  return std::max(std::cos(math_pi * std::min(r - 1, 1.0f)), 0.0f);
}

// Axial speeds, m/s, at which an ideal propeller of this power and
// diameter reaches the efficiency of each row; flow from behind in the
// reverse table. A motor without power or diameter gets zero tables: it
// gives no thrust anyway.
void build_tables(rigid_body& n, float rho0, bool reverse) {
  const bool powered = n.motor_hp > 0 && n.prop_diam > 0;
  const float loading = 2 * n.motor_hp * watts_per_hp / (math_pi * n.prop_diam * n.prop_diam * rho0);
  for (int i = 0; i < efficiency_rows; ++i) {
    const float eta = efficiency_step * static_cast<float>(i);
    n.efficiency_table[i] = powered ? eta * std::pow(loading / (1 - eta), cube_root) : 0.0f;
    if (reverse) n.reverse_efficiency_table[i] = powered ? -eta * std::pow(loading / (1 + eta), cube_root) : 0.0f;
  }
}

// The efficiency at the axial speed `a`, which is raised (or for flow from
// behind lowered) to the static row's speed.
float efficiency_lookup(const rigid_body& n, float& a) {
  if (a >= 0) {
    a = std::max(a, n.efficiency_table[first_efficiency_row]);
    for (int j = first_efficiency_row; j < efficiency_rows; ++j)
      if (n.efficiency_table[j] >= a) return efficiency_step * static_cast<float>(j);
    return 1.0f;
  }
  a = std::min(a, n.reverse_efficiency_table[first_efficiency_row]);
  for (int k = first_efficiency_row; k < efficiency_rows; ++k)
    if (n.reverse_efficiency_table[k] <= a) return -efficiency_step * static_cast<float>(k);
  return -1.0f;
}

// The parent's throttle profile, rows for the demands -1 to 1 by 0.1.
void apply_profile(rigid_body& n) {
  const rigid_body* p = n.parent;
  if (!p || !p->has_thrust_profile) return;
  float u = 10 * (n.throttle + 1);
  if (!(u >= 0)) u = 0;
  u = std::min(u, static_cast<float>(profile_rows - 1));
  const int i0 = static_cast<int>(std::floor(u));
  const int i1 = std::min(i0 + 1, profile_rows - 1);
  const float w = u - static_cast<float>(i0);
  n.thrust *= (1 - w) * p->thrust_profile[i0] + w * p->thrust_profile[i1];
}

void add_shaft_torque(rigid_body& n, float power) {
  n.shaft_torque = power / std::max(n.rpm * rpm_to_rad_per_s, least_shaft_speed);
  n.torque = n.torque + n.shaft_torque * forward_of(n);
}

void stop_propeller_wash(rigid_body& n) {
  if (n.prop_wash > 0) n.root()->prop_wash_speed = 0;
}

// ---------------------------------------------------------------- models

void fixed_pitch_propeller(rigid_body& n, float dt) {
  if (!run_condition(n, dt)) {
    stop_propeller_wash(n);
    return;
  }
  n.update_environment();
  const vec3 forward = forward_of(n);
  float a = vec3_dot(n.air_velocity, forward);
  const float eta = efficiency_lookup(n, a);
  const float f = density_factor(n);
  if (f <= 0 && eta <= 0.5f) n.running = false;
  rpm_lag(n, fast_spool, f * std::fabs(n.throttle), dt);
  const float m = power_fraction(n);
  const float power = n.motor_hp * watts_per_hp * m;
  n.thrust = power * eta / a * sign_of(n.throttle);
  n.fuel_left -= m * dt;
  apply_profile(n);
  air_motor_stop(n);
  n.force = n.force + (static_cast<float>(props_of(n)) * n.thrust) * forward;
  add_shaft_torque(n, power);
  if (n.prop_wash > 0 && n.throttle > 0) {
    const float disc = disc_area_per_d2 * n.prop_diam * n.prop_diam;
    const float far_wake = std::sqrt(std::max(a * a + 2 * n.thrust / (n.density * disc), 0.0f));
    n.root()->prop_wash_speed = (far_wake - a) * n.prop_wash;
  }
}

void variable_pitch_propeller(rigid_body& n, float dt) {
  if (!run_condition(n, dt)) {
    stop_propeller_wash(n);
    return;
  }
  n.update_environment();
  const vec3 forward = forward_of(n);
  float a = vec3_dot(n.air_velocity, forward);
  const float disc = math_pi * n.prop_diam * n.prop_diam / 4;
  const float pitch_speed = n.rpm * n.pitch_factor * (fine_pitch - pitch_range * n.pitch_setting) / 60;
  const float wake = 2 * (pitch_speed - a);
  const float thrust = n.density * disc * pitch_speed * wake;
  const float f = density_factor(n);
  const float eta = efficiency_lookup(n, a);
  const float full_power = watts_per_hp * n.motor_hp;
  float absorbed = thrust * a / eta;
  const float available = full_power * f * std::fabs(n.throttle);
  if (absorbed < 0) absorbed += windmill_drag * (n.rpm - n.rpm_min) * n.motor_hp;
  if (f <= 0) {
    absorbed += starved_drag * (n.rpm - n.rpm_min) * n.motor_hp;
    if (n.rpm <= n.rpm_min) n.running = false;
  }
  const float v = (available - absorbed) / std::max(full_power, 1.0f);
  n.rpm = std::clamp(n.rpm + n.rpm_max * v * dt, n.rpm_min, n.rpm_max);
  // Fuel goes with the power the engine is asked for and can give, as the
  // other motors drain by their power fraction.
  n.fuel_left -= f * std::fabs(n.throttle) * dt;
  air_motor_stop(n);
  n.thrust = sign_of(n.throttle) * thrust;
  n.force = n.force + (static_cast<float>(props_of(n)) * n.thrust) * forward;
  add_shaft_torque(n, absorbed);
  if (n.prop_wash > 0 && n.throttle > 0) n.root()->prop_wash_speed = wake * n.prop_wash;
}

void jet_step(rigid_body& n, float dt, bool afterburner) {
  if (!run_condition(n, dt)) {
    n.afterburner_on = false;
    return;
  }
  n.update_environment();
  rpm_lag(n, slow_spool, std::fabs(n.throttle), dt);
  const float m = power_fraction(n);
  // The Mach number of the ground speed.
  const float mach = vec3_length(n.velocity) / std::sqrt(gamma_r * n.temperature);
  const float lapse =
      (n.density / sea_level_density) * std::sqrt(n.temperature / standard_temperature) / (1 + 0.2f * mach * mach);
  float thrust_share = 1, fuel_share = 1;
  if (afterburner) {
    const bool was_on = n.afterburner_on;
    n.afterburner_on = n.throttle > afterburner_demand;
    if (n.afterburner_on) {
      thrust_share = afterburner_thrust;
      fuel_share = afterburner_fuel;
      if (!was_on) n.root()->afterburner_lit = true;
    }
  }
  n.thrust = thrust_share * n.max_thrust * m * lapse * sign_of(n.throttle);
  n.fuel_left -= fuel_share * m * dt;
  air_motor_stop(n);
  n.force = n.force + (static_cast<float>(props_of(n)) * n.thrust) * forward_of(n);
}

void jet(rigid_body& n, float dt) { jet_step(n, dt, false); }
void jet_with_afterburner(rigid_body& n, float dt) { jet_step(n, dt, true); }

// A rocket cannot push backwards: a negative demand is no demand, burning
// nothing.
void rocket(rigid_body& n, float dt) {
  if (!run_condition(n, dt)) return;
  const float demand = std::max(n.throttle, 0.0f);
  rpm_lag(n, slow_spool, demand, dt);
  n.thrust = n.max_thrust * demand;
  n.fuel_left -= demand * dt;
  n.force = n.force + (static_cast<float>(props_of(n)) * n.thrust) * forward_of(n);
}

bool upright_on_wheels(rigid_body& n) { return n.root()->wheel_contact_before && n.world.m[1][1] > least_upright; }

void road_drive(rigid_body& n, float dt) {
  if (!run_condition(n, dt)) return;
  const vec3 forward = forward_of(n);
  const float a = vec3_dot(n.velocity, forward);
  rpm_lag(n, fast_spool, std::fabs(n.throttle), dt);
  const float m = power_fraction(n);
  const float target = car_full_speed * m * sign_of(n.throttle);
  const float grip = std::clamp((target - a) / car_grip_speed, -1.0f, 1.0f);
  n.thrust = std::clamp(grip * watts_per_hp * n.motor_hp / std::max(std::fabs(a), 1.0f), -n.max_thrust, n.max_thrust);
  n.fuel_left -= m * dt;
  sea_test(n);
  if (upright_on_wheels(n)) n.force = n.force + n.thrust * forward;
}

void water_drive(rigid_body& n, float dt, bool water_jet) {
  if (!run_condition(n, dt)) return;
  const vec3 forward = forward_of(n);
  const float a = std::max(std::fabs(vec3_dot(n.velocity, forward)), least_water_speed);
  float eta = 1.0f;
  for (int j = first_efficiency_row; j < efficiency_rows; ++j)
    if (n.efficiency_table[j] >= a) {
      eta = efficiency_step * static_cast<float>(j);
      break;
    }
  rpm_lag(n, fast_spool, std::fabs(n.throttle), dt);
  const float m = power_fraction(n);
  n.thrust = n.motor_hp * watts_per_hp * m * eta / a * sign_of(n.throttle);
  n.fuel_left -= m * dt;
  apply_profile(n);
  sea_test(n);
  if (!n.in_water) return;
  if (!water_jet) {
    n.force = n.force + n.thrust * forward;
    if (n.prop_wash > 0 && n.throttle > 0) {
      const float disc = disc_area_per_d2 * n.prop_diam * n.prop_diam;
      const float far_wake = std::sqrt(std::max(a * a + 2 * n.thrust / (water_density * disc), 0.0f));
      n.root()->prop_wash_speed = 0.5f * (far_wake - a) * n.prop_wash;
    }
    return;
  }
  if (n.pitch_setting > 0.5f) {
    n.thrust = std::clamp(n.thrust, -n.max_thrust, n.max_thrust);
    n.force = n.force + n.thrust * forward;
    return;
  }
  // The bucket turns the jet back along the hull: at 0 a quarter of the
  // thrust pushes astern.
  const rigid_body& r = *n.root();
  const vec3 right = axis_row(n.world, 0);
  const vec3 astern = axis_row(r.world, 2) - vec3_dot(forward, axis_row(r.world, 0)) * right;
  n.force = n.force + (0.5f * (n.pitch_setting - 0.5f) * n.thrust) * astern;
}

void boat_propeller(rigid_body& n, float dt) { water_drive(n, dt, false); }
void water_jet(rigid_body& n, float dt) { water_drive(n, dt, true); }

void amphibious_drive(rigid_body& n, float dt) {
  if (!run_condition(n, dt)) return;
  const vec3 forward = forward_of(n);
  const float a = std::max(std::fabs(vec3_dot(n.velocity, forward)), least_water_speed);
  rpm_lag(n, fast_spool, std::fabs(n.throttle), dt);
  const float m = power_fraction(n);
  n.thrust = std::min(n.max_thrust, m * watts_per_hp * n.motor_hp / a) * sign_of(n.throttle);
  n.fuel_left -= m * dt;
  sea_test(n);
  if (n.in_water || upright_on_wheels(n)) n.force = n.force + n.thrust * forward;
}

// The models by `motor_type`, with what each needs of the settings: an
// engine power, a propeller diameter, and the efficiency tables for air
// (with the reverse table) or water.
enum class tables { none, air, water };
struct motor_model {
  void (*step)(rigid_body& n, float dt);
  bool uses_power;
  bool uses_diameter;
  tables table;
};
constexpr motor_model motor_models[] = {
    {fixed_pitch_propeller, true, true, tables::air},
    {variable_pitch_propeller, true, true, tables::air},
    {jet, false, false, tables::none},
    {jet_with_afterburner, false, false, tables::none},
    {rocket, false, false, tables::none},
    {road_drive, true, false, tables::none},
    {boat_propeller, true, true, tables::water},
    {amphibious_drive, true, false, tables::none},
    {water_jet, true, true, tables::water},
};
constexpr int32_t motor_model_count = sizeof motor_models / sizeof motor_models[0];

bool has_power(const rigid_body& n, const motor_model& model) {
  return (!model.uses_power || n.motor_hp > 0) && (!model.uses_diameter || n.prop_diam > 0);
}

// Once per element, from the settings present at its first sub-step.
void first_motor_step(rigid_body& n, const motor_model& model) {
  n.check_motor_settings();
  if (!has_power(n, model)) {
    char hp[32], diameter[32];
    format_number(hp, sizeof hp, n.motor_hp);
    format_number(diameter, sizeof diameter, n.prop_diam);
    g_app.log_message("Motor %s: motor_hp %s or prop_diam %s is not positive, it gives no thrust", n.name, hp,
                      diameter);
  }
  if (model.table == tables::air) {
    build_tables(n, sea_level_density, true);
    if (has_power(n, model))
      n.pitch_factor = pitch_speed_scale *
                       std::pow(watts_per_hp * n.motor_hp / (math_pi * n.prop_diam * n.prop_diam), cube_root) /
                       n.rpm_max;
  } else if (model.table == tables::water) {
    build_tables(n, water_density, false);
  }
  n.tables_built = true;
}

// A motor without power or diameter turns nothing and pushes nothing.
void powerless(rigid_body& n, float dt) {
  n.rpm = std::max(n.rpm - n.rpm * dt, 0.0f);
  n.thrust = 0;
  n.shaft_torque = 0;
}

}  // namespace

void rigid_body::motor_force(float dt) {
  if (motor_type < 0 || motor_type >= motor_model_count) return;
  const motor_model& model = motor_models[motor_type];
  if (!tables_built) first_motor_step(*this, model);
  // Settings changed after the first sub-step are put right here too.
  if (!rpm_range_ok(*this)) check_motor_settings();
  if (!has_power(*this, model)) {
    powerless(*this, dt);
    return;
  }
  model.step(*this, dt);
}

void rigid_body::check_motor_settings() {
  if (rpm_range_ok(*this)) return;
  char given[32], low[32], used[32];
  format_number(given, sizeof given, rpm_max);
  format_number(low, sizeof low, rpm_min);
  // The power fraction divides by the rpm range and the pitch factor by
  // rpm_max. One rpm more than idle, or a millionth of a huge idle rpm, where
  // one rpm would vanish in the rounding.
  float kept = std::max(rpm_min + std::max(1.0f, std::fabs(rpm_min) * 1e-6f), 1.0f);
  if (!std::isfinite(kept)) {
    rpm_min = default_rpm_min;
    kept = default_rpm_min + 1;
  }
  format_number(used, sizeof used, kept);
  g_app.log_message("Motor %s: rpm_max %s is not above rpm_min %s and 0, using %s", name, given, low, used);
  rpm_max = kept;
}
