#pragma once
// The world the vehicle state, update and placement tests run in: ground
// that is flat or slopes east, a sea that is still or a swell running east,
// an optional deck, and recorders in place of the vehicle update's
// neighbours. Vehicles are made with their frames and the type's tree, no
// model.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "vehicle/vehicle.h"
#include "vehicle/vehicle_state.h"

struct world_fixture {
  float ground = -50;
  float slope_x = 0;  // rise per metre east
  float sea = 0;
  // Swell: height amplitude (m), wavelength (m) and period (s), running east.
  float swell_amplitude = 0, swell_length = 100, swell_period = 10;
  bool has_deck = false;
  float deck_height = 0;
  vec3 deck_velocity;
  vec3 wind;
};

extern world_fixture g_fixture;
// The calls the recorders saw, in order ("interpolate_remote", ...), and
// the sound slots played (slot, restart).
extern std::vector<std::string> g_calls;
extern std::vector<std::pair<int, bool>> g_sounds;

// The sea surface of the fixture at (x, z) at the world clock.
float fixture_sea(float x, float z);

struct world_test : ::testing::Test {
  void SetUp() override;
  void TearDown() override;
  // A vehicle of `type` with its frames and the type's tree, at (x, y, z),
  // index 0 of the scene when `in_scene`.
  static std::unique_ptr<vehicle> make_vehicle(int32_t type, float x = 0, float y = 0, float z = 0);
  // Frames of `seconds` at `dt`, the clock advancing.
  static void run(vehicle& v, float seconds, float dt = 0.02f);
  // The update's neighbours become recorders (the model stays real).
  static void record_neighbours();
};
