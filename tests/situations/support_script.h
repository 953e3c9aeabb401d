#pragma once
// The world the script tests run in: a scratch working folder with
// "scripts" and "weapons", flat ground 50 m under a still sea, the AI
// pilot's status line and voice recorded, and vehicles with frames and a
// main element but no model.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "tests/situations/support_situations.h"
#include "vehicle/vehicle.h"

// What the AI pilot showed and said, in order.
extern std::vector<std::string> g_shown;
extern std::vector<std::string> g_said;

struct script_test : ::testing::Test {
  std::unique_ptr<situation_folder> folder;
  std::unique_ptr<vehicle> v;

  void SetUp() override;
  void TearDown() override;

  // Writes "scripts\<name>" and loads it into the vehicle's script.
  void load(const std::string& text, const char* name = "test.txt");
  // A vehicle of that type at world (x, y, z), heading north.
  static std::unique_ptr<vehicle> make(int32_t type, float x = 0, float y = 0, float z = 0);
  // Moves a vehicle to world (x, y, z).
  static void put(vehicle& at, float x, float y, float z);
  // Steps the script once (the clock advancing by the frame time).
  void step(int count = 1);
  // The scene's vehicles, their indexes in order.
  static void in_scene(std::initializer_list<vehicle*> list);
  // Degrees of world (x, z).
  static void geo(float x, float z, float* east, float* north);
  // World (x, z) of a corner of the landing pattern.
  void corner(int c, float* x, float* z) const;
};
