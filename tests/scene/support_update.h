#pragma once
// Helpers of the tests of the scene's update, commands and vehicles: a
// world put back to its starting state around each test, recording fakes
// of the neighbours the update calls, and stub vehicles.
#include <string>
#include <vector>

#include <gtest/gtest.h>

class frame;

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
