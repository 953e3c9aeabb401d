// The state record's wire and file layout, one field at a time.
#include "vehicle/vehicle_state_codec.h"

#include <bit>
#include <iterator>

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
