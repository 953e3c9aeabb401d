// The state record's wire and file layout, one field at a time, and the
// one table of the ranges of what it carries.
#include "vehicle/vehicle_state_codec.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>

#include "app/globals.h"
#include "dynamics/atmosphere.h"
#include "dynamics/rigid_body.h"
#include "gui/weather_parts.h"
#include "platform/math/math.h"
#include "scene_graph/frame.h"
#include "terrain/terrain_patch.h"
#include "vehicle/vehicle.h"

namespace {

void put_u32(uint8_t* out, size_t at, uint32_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
  out[at + 2] = static_cast<uint8_t>(v >> 16);
  out[at + 3] = static_cast<uint8_t>(v >> 24);
}

uint32_t get_u32(const uint8_t* in, size_t at) {
  return static_cast<uint32_t>(in[at]) | static_cast<uint32_t>(in[at + 1]) << 8 |
         static_cast<uint32_t>(in[at + 2]) << 16 | static_cast<uint32_t>(in[at + 3]) << 24;
}

void put_i32(uint8_t* out, size_t at, int32_t v) { put_u32(out, at, static_cast<uint32_t>(v)); }
int32_t get_i32(const uint8_t* in, size_t at) { return static_cast<int32_t>(get_u32(in, at)); }
void put_f32(uint8_t* out, size_t at, float v) { put_u32(out, at, std::bit_cast<uint32_t>(v)); }
float get_f32(const uint8_t* in, size_t at) { return std::bit_cast<float>(get_u32(in, at)); }

void put_vec3(uint8_t* out, size_t at, const vec3& v) {
  put_f32(out, at, v.x);
  put_f32(out, at + 4, v.y);
  put_f32(out, at + 8, v.z);
}

vec3 get_vec3(const uint8_t* in, size_t at) { return {get_f32(in, at), get_f32(in, at + 4), get_f32(in, at + 8)}; }

// The eleven one-byte flags and the reserved byte follow the floats.
constexpr size_t first_flag_byte = 104;

}  // namespace

void encode_state_record(const vehicle_state_record& r, uint8_t* out) {
  if (!out) return;
  put_i32(out, 0, r.time);
  put_f32(out, 4, r.heading);
  put_f32(out, 8, r.pitch);
  put_f32(out, 12, r.roll);
  put_f32(out, 16, r.alpha_or_azipod_1);
  put_f32(out, 20, r.beta_or_azipod_2);
  put_vec3(out, 24, r.velocity);
  put_vec3(out, 36, r.position);
  put_vec3(out, 48, r.controls);
  put_f32(out, 60, r.throttle);
  put_f32(out, 64, r.pitch_or_jib);
  put_f32(out, 68, r.mixture_or_main_sail);
  put_f32(out, 72, r.load_factor);
  put_f32(out, 76, r.left_throttle_or_rotor_speed);
  put_f32(out, 80, r.rpm_2_or_torque);
  put_f32(out, 84, r.rpm_1_or_rpm);
  put_f32(out, 88, r.main_boom_or_fuel);
  put_f32(out, 92, r.jib_boom_or_trim);
  put_f32(out, 96, r.aim_bearing_or_bow_thruster);
  put_f32(out, 100, r.aim_elevation_or_stern_thruster);
  const uint8_t flags[] = {r.engine_on, r.gear_down, r.cable_down, r.horn,  r.lights_on,    r.touching,
                           r.in_water,  r.stalled,   r.crashed,    r.boost, r.weapon_fired, 0};
  for (size_t i = 0; i < sizeof flags; ++i) out[first_flag_byte + i] = flags[i];
  put_i32(out, 116, r.switches_or_flaps);
  put_i32(out, 120, r.lights_or_spoilers);
  put_i32(out, 124, r.target_waypoint);
  put_i32(out, 128, r.selected_station);
}

vehicle_state_record decode_state_record(const uint8_t* in) {
  vehicle_state_record r;
  if (!in) return r;
  r.time = get_i32(in, 0);
  r.heading = get_f32(in, 4);
  r.pitch = get_f32(in, 8);
  r.roll = get_f32(in, 12);
  r.alpha_or_azipod_1 = get_f32(in, 16);
  r.beta_or_azipod_2 = get_f32(in, 20);
  r.velocity = get_vec3(in, 24);
  r.position = get_vec3(in, 36);
  r.controls = get_vec3(in, 48);
  r.throttle = get_f32(in, 60);
  r.pitch_or_jib = get_f32(in, 64);
  r.mixture_or_main_sail = get_f32(in, 68);
  r.load_factor = get_f32(in, 72);
  r.left_throttle_or_rotor_speed = get_f32(in, 76);
  r.rpm_2_or_torque = get_f32(in, 80);
  r.rpm_1_or_rpm = get_f32(in, 84);
  r.main_boom_or_fuel = get_f32(in, 88);
  r.jib_boom_or_trim = get_f32(in, 92);
  r.aim_bearing_or_bow_thruster = get_f32(in, 96);
  r.aim_elevation_or_stern_thruster = get_f32(in, 100);
  uint8_t* flags[] = {&r.engine_on, &r.gear_down, &r.cable_down, &r.horn,  &r.lights_on,   &r.touching,
                      &r.in_water,  &r.stalled,   &r.crashed,    &r.boost, &r.weapon_fired};
  for (size_t i = 0; i < std::size(flags); ++i) *flags[i] = in[first_flag_byte + i];
  r.reserved = 0;
  r.switches_or_flaps = get_i32(in, 116);
  r.lights_or_spoilers = get_i32(in, 120);
  r.target_waypoint = get_i32(in, 124);
  r.selected_station = get_i32(in, 128);
  return r;
}

// ---------------------------------------------------------------- ranges

namespace {

// How a value outside its range comes into it.
enum class keeping : uint8_t {
  held,     // at the nearer end
  wrapped,  // by whole turns: an angle that turns
  refused,  // a record beyond the range is refused; a blend is held
};

struct quantity_row {
  vehicle_value which;
  keeping kept;
  float least, most;
};

// The table. Rows whose ends follow the vehicle's settings carry 0 here
// and are completed by range_of.
constexpr quantity_row quantity_rows[] = {
    // Attitude as the state step reads it off the mass frame: heading and
    // roll from atan2 over a whole turn, pitch over a half. A pitch past
    // straight up or down is no vehicle's: held, it would stand the vehicle
    // on its end.
    {vehicle_value::heading, keeping::wrapped, -math_pi, math_pi},
    {vehicle_value::pitch, keeping::refused, -math_half_pi, math_half_pi},
    // The pod keys turn a pod round and round; the joystick's roles and
    // the autopilot within a turn.
    {vehicle_value::pod_angle, keeping::wrapped, -math_pi, math_pi},
    // Angle of attack and sideslip, atan2 of the velocity's parts.
    {vehicle_value::flow_angle, keeping::held, -math_pi, math_pi},
    // The fastest a vehicle of the kind is set going at, and the fastest
    // it moves where it is: set by range_of.
    {vehicle_value::speed, keeping::held, 0, 0},
    {vehicle_value::velocity, keeping::refused, 0, 0},
    {vehicle_value::east, keeping::held, -360.0f, 360.0f},
    {vehicle_value::north, keeping::held, -90.0f, 90.0f},
    // The deepest sea floor lies 10,994 m down; above an earth radius the
    // whole globe is a small disc in the view, and nothing the scene draws
    // or moves reaches there.
    {vehicle_value::altitude, keeping::held, -11000.0f, static_cast<float>(earth_radius)},
    {vehicle_value::stick, keeping::held, -1.0f, 1.0f},
    // An aircraft's autopilot steers on the ground with twice its stick.
    {vehicle_value::rudder, keeping::held, -2.0f, 2.0f},
    {vehicle_value::lever, keeping::held, 0.0f, 1.0f},
    {vehicle_value::jib_setting, keeping::held, -1.0f, 1.0f},
    {vehicle_value::load_factor, keeping::held, 0, 0},
    {vehicle_value::rotor_speed, keeping::held, 0, 0},
    // Only shown: no engine ever built turns its shaft with 10 MN m (the
    // largest ship diesels give under 8).
    {vehicle_value::torque, keeping::held, -1.0e7f, 1.0e7f},
    // Only shown and heard: no engine of a vehicle turns at 200,000 rpm; a
    // rotor the air turns back reads below 0.
    {vehicle_value::rpm, keeping::held, -200000.0f, 200000.0f},
    {vehicle_value::fuel, keeping::held, 0, 0},
    {vehicle_value::main_boom, keeping::held, 0, 0},
    {vehicle_value::jib_boom, keeping::held, 0, 0},
    {vehicle_value::trim, keeping::held, 0, 0},
    // The thruster keys and the cockpit's thruster control; the joystick's
    // roles give -1..1.
    {vehicle_value::thruster, keeping::held, -1.5f, 1.5f},
    // A turret turns round; its elevation is the sight's (up to a quarter
    // turn) with a lob of at most an eighth and a dive under the water of
    // at most a quarter more.
    {vehicle_value::aim_bearing, keeping::wrapped, -math_pi, math_pi},
    {vehicle_value::aim_elevation, keeping::held, -math_half_pi, 1.25f * math_pi},
    {vehicle_value::flag, keeping::held, 0.0f, 1.0f},
    // Steps and entries of tables: a record naming one outside is refused.
    // Flaps in tens of degrees, spoilers in sixths; a target waypoint of
    // the list (0 none); a weapon station of the vehicle (0 none).
    {vehicle_value::flaps_step, keeping::refused, 0.0f, 4.0f},
    {vehicle_value::spoilers_step, keeping::refused, 0.0f, 6.0f},
    {vehicle_value::waypoint, keeping::refused, 0.0f, static_cast<float>(vehicle_waypoint_capacity)},
    {vehicle_value::station, keeping::refused, 0, 0},
    {vehicle_value::reef, keeping::held, 0.0f, 1.0f},
    // As the traffic page's sliders set them: 255 steps of 50 m, a spawn
    // at least 50 m off; 255 steps of 1/25 m/s.
    {vehicle_value::traffic_spawn, keeping::held, 50.0f, 255 * 50.0f},
    {vehicle_value::traffic_leg, keeping::held, 0.0f, 255 * 50.0f},
    {vehicle_value::traffic_speed, keeping::held, 0.0f, 255 / 25.0f},
    // A dock line's far end: a line longer than a few hundred metres ties
    // the vehicle to nothing it can see.
    {vehicle_value::dock_reach, keeping::held, -500.0f, 500.0f},
    // A balloon's envelope: its air no colder than the atmosphere's coldest
    // (-56.5 degrees Celsius at the tropopause) and far hotter than any
    // burner holds it; its gas up to 500,000 m3, twice the largest
    // airship's.
    {vehicle_value::envelope_heat, keeping::held, -60.0f, 500.0f},
    {vehicle_value::gas_volume, keeping::held, 0.0f, 500000.0f},
    {vehicle_value::ballast, keeping::held, 0.0f, 1.0f},
};

// The trim wheel's range; TRIM PLANE moves the trim towards the stick's
// angle of greatest lift, which a vehicle may set further.
constexpr float trim_wheel_range = 0.262f;
// A rotor whose tips pass the speed of sound would shake itself apart;
// the governor holds them at 200 m/s.
constexpr float rotor_tip_speed_limit = 343.0f;
constexpr float least_radius_of_a_rotor = 0.1f;
constexpr float velocity_margin = 1.0f - 1.0e-5f;

// The fastest a vehicle of each kind is set going at or steered to by a
// situation or an autopilot, m/s: a glider, trike, microlight or autogyro
// under 100; an aircraft, which may carry a jet, at most twice the speed
// of sound; a helicopter 80 (about 155 knots); a car 100 (the fastest road
// cars); a boat 50 (about 100 knots, beyond all but record-breaking
// hydroplanes); a submarine 23 (45 knots). A balloon goes with the wind
// (range_of). A boat under sail 35 (about 68 knots, past the sailing speed
// record): a keel boat driven faster leaves the water.
constexpr float sail_boat_speed_limit = 35.0f;
constexpr float kind_speed_limits[vehicle_type_count] = {
    100.0f,  // hang glider
    100.0f,  // para glider
    100.0f,  // ultralight
    100.0f,  // glider
    700.0f,  // airplane
    100.0f,  // trike
    100.0f,  // paraplane
    100.0f,  // autogyro
    80.0f,   // helicopter
    0.0f,    // balloon
    100.0f,  // car
    50.0f,   // boat
    23.0f,   // submarine
};

const quantity_row& quantity_row_of(vehicle_value which) {
  for (const quantity_row& r : quantity_rows)
    if (r.which == which) return r;
  return quantity_rows[0];
}

// The most a vehicle's tanks hold: its own setting, or an element's where
// that is larger.
float full_tank_of(const vehicle& v) {
  float most = v.fuel_time;
  auto take = [&most](const rigid_body* e) {
    if (e && e->fuel_time > most) most = e->fuel_time;
  };
  for (const rigid_body* m : v.motors) take(m);
  take(v.rotor_element);
  take(v.horiz_body);
  for (int32_t i = 0; i < std::clamp(v.element_count, 0, vehicle_element_capacity); ++i)
    take(v.element_list[static_cast<size_t>(i)]);
  return most;
}

// The fastest a vehicle moves in the air at the bottom of the atmosphere,
// whatever drives it, m/s. An airplane may carry a jet: twice the speed of
// sound. Every other kind the speed of sound, the land speed record. None
// of them makes that under its own power, but each falls, dives and drifts
// with the wind: the sample fleet falls from 1500 m at up to 170 m/s (the
// 60 t tug) and dives at up to 140 (the helicopter), and the strongest
// wind the program makes (Real Weather's 100 m/s, gusts up to 100 m/s
// across, the lift of a slope) carries a balloon at over 100 m/s and
// blows across any fall.
constexpr float jet_speed_limit = 700.0f;
constexpr float sound_speed_limit = 343.0f;
// Drag holds a fall or a dive to a speed that grows as the air thins, as
// one over the root of its density; the airborne placement's speed grows
// so too, from the same least density.
constexpr float sea_level_density = 1.225f;
constexpr float least_air_density = 1.0e-4f;

float kind_top_speed(const vehicle& v) {
  // The strongest wind the weather page sets.
  if (v.type == vehicle_balloon) return control_value(wind_speed_control, 255.0f);
  if (v.type == vehicle_boat && v.has_sails) return sail_boat_speed_limit;
  return v.type >= 0 && v.type < vehicle_type_count ? kind_speed_limits[v.type] : 0.0f;
}

// Never undefined, whatever a vehicle's settings make of the ends.
float held_within(float x, value_range r) { return std::max(r.least, std::min(x, r.most)); }

bool finite_number(float x) { return std::isfinite(x); }
bool finite_number(vec3 p) { return finite_number(p.x) && finite_number(p.y) && finite_number(p.z); }

bool within_range(float x, value_range r) { return x >= r.least && x <= r.most; }

bool within_row(float x, vehicle_value which) {
  const quantity_row& r = quantity_row_of(which);
  return x >= r.least && x <= r.most;
}

}  // namespace

float fastest_at(const vehicle& v, float altitude) {
  const float at_sea = v.type == vehicle_airplane ? jet_speed_limit : sound_speed_limit;
  const float density = std::max(standard_atmosphere(altitude).density, least_air_density);
  // Under the sea, or at an altitude that is no number, the sea level's.
  const float thinner = std::max(1.0f, sea_level_density / density);
  return std::min(at_sea * std::sqrt(thinner), rigid_body_blow_up_speed);
}

value_range range_of(vehicle_value which, const vehicle& v) {
  const quantity_row& row = quantity_row_of(which);
  switch (which) {
    case vehicle_value::speed: return {-kind_top_speed(v), kind_top_speed(v)};
    case vehicle_value::velocity: return {0.0f, fastest_at(v, v.altitude)};
    case vehicle_value::station:
      return {0.0f, static_cast<float>(std::clamp(v.station_count, 0, vehicle_station_capacity))};
    // The vehicle breaks beyond the loads it bears (its wing-load check),
    // which the sender's own check, on its smoothed load, did not find.
    case vehicle_value::load_factor: return {v.min_g, v.max_g};
    case vehicle_value::rotor_speed: {
      const float most = rotor_tip_speed_limit / std::max(v.rotor_radius, least_radius_of_a_rotor);
      return {-most, most};
    }
    case vehicle_value::fuel: return {0.0f, full_tank_of(v)};
    // The sails' own limits, which every sail trim holds.
    case vehicle_value::main_boom: return {-v.almax_sailb, v.almax_sailb};
    case vehicle_value::jib_boom: return {-v.almax_sails, v.almax_sails};
    case vehicle_value::trim: {
      const float most = std::max(trim_wheel_range, std::fabs(v.wing_alm));
      return {-most, most};
    }
    default: return {row.least, row.most};
  }
}

value_range table_range(vehicle_value which) {
  const quantity_row& row = quantity_row_of(which);
  return {row.least, row.most};
}

float held_value(vehicle_value which, const vehicle& v, float x) {
  if (quantity_row_of(which).kept == keeping::wrapped) {
    // The remainder of a turn lies within half a turn either way.
    const float turned = std::remainder(x, math_two_pi);
    return std::isfinite(turned) ? turned : 0.0f;
  }
  return held_within(x, range_of(which, v));
}

bool place_in_world(float east, float north, float altitude) {
  return within_row(east, vehicle_value::east) && within_row(north, vehicle_value::north) &&
         within_row(altitude, vehicle_value::altitude);
}

namespace {

// Which vehicles a record's value speaks for: the record's selectors.
enum class meant_for : uint8_t {
  every,
  sails,
  no_sails,
  two_engines,
  one_engine,
  pods,
  no_pods,
  station,
  no_station,
};

using record_float = float& (*)(vehicle_state_record&);

// One value of the record: the field, the vehicles it carries it for and
// the quantity it is for them.
struct record_value {
  record_float field;
  meant_for when;
  vehicle_value quantity;
};

#define RECORD_FIELD(f) [](vehicle_state_record& r) -> float& { return r.f; }

// Every float of the record but the velocity and the place, which are
// taken whole or not at all.
const record_value record_values[] = {
    {RECORD_FIELD(heading), meant_for::every, vehicle_value::heading},
    {RECORD_FIELD(pitch), meant_for::every, vehicle_value::pitch},
    {RECORD_FIELD(roll), meant_for::every, vehicle_value::heading},
    {RECORD_FIELD(alpha_or_azipod_1), meant_for::pods, vehicle_value::pod_angle},
    {RECORD_FIELD(alpha_or_azipod_1), meant_for::no_pods, vehicle_value::flow_angle},
    {RECORD_FIELD(beta_or_azipod_2), meant_for::pods, vehicle_value::pod_angle},
    {RECORD_FIELD(beta_or_azipod_2), meant_for::no_pods, vehicle_value::flow_angle},
    {RECORD_FIELD(controls.x), meant_for::every, vehicle_value::stick},
    {RECORD_FIELD(controls.y), meant_for::every, vehicle_value::stick},
    {RECORD_FIELD(controls.z), meant_for::every, vehicle_value::rudder},
    {RECORD_FIELD(throttle), meant_for::every, vehicle_value::lever},
    {RECORD_FIELD(pitch_or_jib), meant_for::sails, vehicle_value::jib_setting},
    {RECORD_FIELD(pitch_or_jib), meant_for::no_sails, vehicle_value::lever},
    {RECORD_FIELD(mixture_or_main_sail), meant_for::every, vehicle_value::lever},
    {RECORD_FIELD(load_factor), meant_for::every, vehicle_value::load_factor},
    {RECORD_FIELD(left_throttle_or_rotor_speed), meant_for::two_engines, vehicle_value::lever},
    {RECORD_FIELD(left_throttle_or_rotor_speed), meant_for::one_engine, vehicle_value::rotor_speed},
    {RECORD_FIELD(rpm_2_or_torque), meant_for::two_engines, vehicle_value::rpm},
    {RECORD_FIELD(rpm_2_or_torque), meant_for::one_engine, vehicle_value::torque},
    {RECORD_FIELD(rpm_1_or_rpm), meant_for::every, vehicle_value::rpm},
    {RECORD_FIELD(main_boom_or_fuel), meant_for::sails, vehicle_value::main_boom},
    {RECORD_FIELD(main_boom_or_fuel), meant_for::no_sails, vehicle_value::fuel},
    {RECORD_FIELD(jib_boom_or_trim), meant_for::sails, vehicle_value::jib_boom},
    {RECORD_FIELD(jib_boom_or_trim), meant_for::no_sails, vehicle_value::trim},
    {RECORD_FIELD(aim_bearing_or_bow_thruster), meant_for::station, vehicle_value::aim_bearing},
    {RECORD_FIELD(aim_bearing_or_bow_thruster), meant_for::no_station, vehicle_value::thruster},
    {RECORD_FIELD(aim_elevation_or_stern_thruster), meant_for::station, vehicle_value::aim_elevation},
    {RECORD_FIELD(aim_elevation_or_stern_thruster), meant_for::no_station, vehicle_value::thruster},
};

#undef RECORD_FIELD

// A boat's switch word: doors, passenger door, sweep, folding and five
// animations; its light word: anchor, navigation and cabin lights.
constexpr int32_t record_boat_switch_bits = 0x1FF;
constexpr int32_t record_boat_light_bits = 0x7;

// The weapon of the station a record selects, if this vehicle has one there.
bool selects_weapon(const vehicle& v, const vehicle_state_record& r) {
  const int32_t s = r.selected_station;
  return s >= 1 && s <= std::min(v.station_count, vehicle_station_capacity) &&
         v.weapon_stations[static_cast<size_t>(s - 1)] != nullptr;
}

bool applies(meant_for when, const vehicle& v, const vehicle_state_record& r) {
  switch (when) {
    case meant_for::every: return true;
    case meant_for::sails: return v.has_sails != 0;
    case meant_for::no_sails: return v.has_sails == 0;
    case meant_for::two_engines: return v.twin_throttles != 0;
    case meant_for::one_engine: return v.twin_throttles == 0;
    case meant_for::pods: return v.has_azipods != 0;
    case meant_for::no_pods: return v.has_azipods == 0;
    case meant_for::station: return selects_weapon(v, r);
    case meant_for::no_station: return !selects_weapon(v, r);
  }
  return false;
}

bool record_values_finite(vehicle_state_record& r) {
  for (const record_value& x : record_values)
    if (!std::isfinite(x.field(r))) return false;
  return finite_number(r.velocity) && finite_number(r.position);
}

// The record's place, absolute metres of the scenery's grid, in the world.
bool record_place_in_world(const vehicle_state_record& r) {
  float east = 0, north = 0;
  g_world.grid_to_geo(&east, &north, r.position.x, r.position.z);
  return place_in_world(east, north, r.position.y);
}

}  // namespace

bool hold_state_record(const vehicle& v, vehicle_state_record& r) {
  if (!record_values_finite(r) || !record_place_in_world(r)) return false;
  // A velocity beyond the kind's at the record's altitude would throw the
  // vehicle once it is simulated here again; no real sender's has it.
  if (!(vec3_length(r.velocity) <= fastest_at(v, r.position.y))) return false;
  auto names_an_entry = [&v](int32_t n, vehicle_value which) {
    return within_range(static_cast<float>(n), range_of(which, v));
  };
  if (!names_an_entry(r.selected_station, vehicle_value::station)) return false;
  if (!names_an_entry(r.target_waypoint, vehicle_value::waypoint)) return false;
  if (v.type == vehicle_boat) {
    // Only the bits of switches the boat has.
    r.switches_or_flaps &= record_boat_switch_bits;
    r.lights_or_spoilers &= record_boat_light_bits;
  } else if (!names_an_entry(r.switches_or_flaps, vehicle_value::flaps_step) ||
             !names_an_entry(r.lights_or_spoilers, vehicle_value::spoilers_step)) {
    return false;
  }
  for (const record_value& x : record_values) {
    // Taken as it is; the blend holds what it sets (see the header).
    if (x.quantity == vehicle_value::load_factor) continue;
    if (!applies(x.when, v, r)) continue;
    float& f = x.field(r);
    if (quantity_row_of(x.quantity).kept == keeping::refused && !within_range(f, range_of(x.quantity, v)))
      return false;
    f = held_value(x.quantity, v, f);
  }
  for (uint8_t* flag : {&r.engine_on, &r.gear_down, &r.cable_down, &r.horn, &r.lights_on, &r.touching, &r.in_water,
                        &r.stalled, &r.crashed, &r.boost, &r.weapon_fired})
    *flag = static_cast<uint8_t>(held_value(vehicle_value::flag, v, *flag));
  r.reserved = 0;
  return true;
}

vec3 held_attitude(const vehicle& v, const vehicle_state_record& r, vec3 attitude) {
  vehicle_state_record held = r;
  held.heading = attitude.x;
  held.pitch = attitude.y;
  held.roll = attitude.z;
  for (const record_value& x : record_values) {
    float& f = x.field(held);
    const bool turns_the_body = &f == &held.heading || &f == &held.pitch || &f == &held.roll;
    if (turns_the_body && applies(x.when, v, held)) f = held_value(x.quantity, v, f);
  }
  return {held.heading, held.pitch, held.roll};
}

vec3 held_velocity(const vehicle& v, vec3 velocity) {
  const float most = fastest_at(v, v.frame ? v.frame->world_y() + g_world.origin_offset.y : v.altitude);
  const float length = vec3_length(velocity);
  if (!finite_number(velocity) || !std::isfinite(length)) return {};
  if (length <= most) return velocity;
  // A hair below the top, so that rounding the three parts cannot leave it
  // above and holding it again changes nothing.
  return velocity * (most / length * velocity_margin);
}
