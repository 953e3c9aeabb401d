#pragma once
// Helpers of the tests of the scene's update, commands and vehicles: a
// world put back to its starting state around each test, recording fakes
// of the neighbours the update calls, and stub vehicles.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

class frame;
struct terrain;

// The names of the neighbour calls in the order they came.
extern std::vector<std::string> g_calls;
// What the recording situation writer answers: true, the file was written.
extern bool g_save_writes;

// Puts the application, world, controls (with the default keys), GUI and
// scene back to their starting state: no vehicles, the camera free at the
// origin, the real neighbours, headless windows.
void reset_world_for_update();
// Replaces every neighbour the update calls with a recorder that appends its
// name to g_calls; vehicles load as stubs (a folder named "broken" fails).
void record_neighbours();

class update_test : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// The frames of the tree from `f` down, `f` included; 0 for none.
int count_frames(const frame* f);

// The scene's ground: a square of `side` cells of `cell` metres from (west,
// south) degrees, a degree 111120 m north and as many along the latitude,
// its `sea_columns` western columns at `sea` metres and the rest at `land`.
void set_sea_and_land(terrain& ground, int32_t side, float cell, float west, float south, int32_t sea_columns,
                      int16_t sea, int16_t land);
