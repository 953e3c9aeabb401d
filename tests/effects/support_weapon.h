#pragma once
// A private working folder for weapon folders, the scene's effects and
// managed roots, and a carrier frame at the origin looking along +z.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "effects/weapon.h"
#include "scene_graph/frame.h"

struct weapon_test : ::testing::Test {
  std::string root, previous;
  frame carrier;
  void SetUp() override;
  void TearDown() override;
  // weapons\<name>\weapon.cfg with that text (a folder below `under` when
  // given).
  void write_cfg(const std::string& name, const std::string& text, const std::string& under = "");
  // A weapon of that folder built under the carrier; null when it fails.
  std::unique_ptr<weapon> load(const char* name);
  // One weapon step of dt seconds (simulated and real).
  static void step(weapon& w, float dt);
  static bool log_has(const char* text);
};
