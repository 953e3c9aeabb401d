#pragma once
// The 132-byte state of one vehicle at one time, as the track recorder
// takes it, replay files store it and netplay message 17 carries it:
// little-endian, 4-byte floats and 32-bit integers. Several fields carry
// different quantities for different vehicles (sails, two engines, azipods,
// a selected weapon station); the recorder decides by the vehicle.
#include <cstdint>

#include "platform/math/math_types.h"

struct vehicle_state_record {
  int32_t time = 0;  // frame clock, ms
  float heading = 0, pitch = 0, roll = 0;
  float alpha_or_azipod_1 = 0, beta_or_azipod_2 = 0;
  vec3 velocity;   // world, m/s
  vec3 position;   // world plus the floating origin, m
  vec3 controls;   // roll, pitch and yaw inputs, -1..1
  float throttle = 0;
  float pitch_or_jib = 0, mixture_or_main_sail = 0;
  float load_factor = 0;
  float left_throttle_or_rotor_speed = 0, rpm_2_or_torque = 0, rpm_1_or_rpm = 0;
  float main_boom_or_fuel = 0, jib_boom_or_trim = 0;
  float aim_bearing_or_bow_thruster = 0, aim_elevation_or_stern_thruster = 0;
  uint8_t engine_on = 0, gear_down = 0, cable_down = 0, horn = 0, lights_on = 0, touching = 0, in_water = 0;
  uint8_t stalled = 0, crashed = 0, boost = 0, weapon_fired = 0, reserved = 0;
  int32_t switches_or_flaps = 0, lights_or_spoilers = 0;
  int32_t target_waypoint = 0;
  int32_t selected_station = 0;
};
static_assert(sizeof(vehicle_state_record) == 132, "a file and wire format");
