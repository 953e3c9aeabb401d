#pragma once
// The world the vehicle tests run in: a private working folder holding a
// "vehicles" tree, an empty log, and vehicles made on the heap.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "vehicle/vehicle.h"

struct gfx_device;

struct vehicle_test : ::testing::Test {
  // A null device in the application, so that models load without a window.
  gfx_device* device = nullptr;
  std::string root;
  std::string previous;

  void SetUp() override;
  void TearDown() override;

  // Writes a file under the working folder, making its folders.
  void write(const std::string& path, const std::string& text);
  // A vehicle of that folder name, not loaded.
  static std::unique_ptr<vehicle> make(const char* folder);
  // A vehicle of that folder name with its vehicle.cfg read from `text`.
  std::unique_ptr<vehicle> read(const char* folder, const std::string& text);
  static bool log_has(const char* text);
  // Lines logged since the test began.
  static int log_lines();
  // The frames loading makes ("mass_frame", "body_frame", "pilot_frame",
  // "view_frame", "smoke_frame"), which own flames, trails and models.
  static void give_frames(vehicle& v);
  // The text of a file under the working folder; empty when missing.
  std::string contents(const std::string& path) const;
};
