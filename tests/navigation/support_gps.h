#pragma once
// Fixture of the GPS tests: the global receiver fresh, the camera at the
// origin looking north, no own vehicle, an empty shared waypoint list, the
// frame clock and simulation rate set by the test, and the sounds and
// scene messages the GPS asks for recorded.
#include <gtest/gtest.h>

#include <vector>

#include "navigation/gps_receiver.h"
#include "platform/math/math_types.h"

struct vehicle;

struct gps_fixture : ::testing::Test {
  static std::vector<int> sounds;
  static std::vector<int> messages;

  void SetUp() override;
  void TearDown() override;

  // The camera (the source without an own vehicle) at world x, z.
  static void put_camera(float x, float z, float heading = 0);
  // A hand-made own vehicle with a main frame at x, z; freed by TearDown.
  vehicle* make_own_vehicle(float x, float z);
  // A shared waypoint at world x, z (no vehicle).
  static void add_shared_waypoint(float x, float z);
  // One recorder run on `r` at frame-clock time `ms`.
  static void run_at(gps_receiver& r, int32_t ms);
  int count_sounds(int index) const;

  gps_receiver& gps() const;

 private:
  vehicle* own_ = nullptr;
  mat4 saved_camera_;
  void (*saved_player_)(int32_t) = nullptr;
};
