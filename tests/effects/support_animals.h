#pragma once
// Animal kinds made in a fresh working folder: settings files, a flap pair,
// a skinned model with named animation sets, a call, and behaviour
// libraries copied from the ones the tests' build makes. The world has flat
// ground and a still sea whose heights the test sets; sound runs on
// OpenAL's silent output.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "effects/animal.h"
#include "support_effects.h"

struct animal_test : effects_test {
  std::string previous_folder, folder;
  frame root;

  void SetUp() override;
  void TearDown() override;

  // Ground and sea surface heights, world metres.
  void set_heights(float ground, float water);
  void write_text(const std::string& path, const std::string& text);
  // animals\<kind>\animal.cfg.
  void write_settings(const char* kind, const std::string& text);
  // animal1.x (wings up, tips at y = +1) and animal2.x (down, y = -1).
  void write_flap_pair(const char* kind);
  // animal_s.x: a body with one animation set of each name, set k lasting
  // k + 1 seconds.
  void write_skinned(const char* kind, std::initializer_list<const char*> set_names);
  void write_call(const char* kind);
  // Copies a built library to animals\<kind>\animal.so.
  void install_library(const char* kind, const std::string& built);
  // A new animal under the test's root, loaded from `kind`.
  animal* make(const char* kind, bool* loaded = nullptr);
  // One update with this frame time, seconds.
  void step(animal* a, float seconds);
};
