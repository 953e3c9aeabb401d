#pragma once
// The vehicle designer's tests: a private working folder for the
// "vehicles" tree, a null device of 1280 x 720 that records draws, a GUI
// root driven headless, and own vehicles read from vehicle.cfg texts the
// tests write, with their frames and default elements.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../gui/support_gui.h"
#include "gui/gui.h"
#include "vehicle/vehicle.h"

struct gfx_device;

// Lines of a text, either line end.
std::vector<std::string> lines_of(const std::string& text);

class designer_test : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes "vehicles/<folder>/vehicle.cfg".
  void write_cfg(const std::string& folder, const std::string& text) const;
  // A vehicle of the folder with that vehicle.cfg read over the defaults and
  // the frames loading makes; its elements are not built.
  std::unique_ptr<vehicle> read_vehicle(const std::string& folder, const std::string& text, int32_t index = 0);
  // The same with its type's default elements.
  std::unique_ptr<vehicle> built_vehicle(const std::string& folder, const std::string& text, int32_t index = 0);
  // The vehicle made the scene's only one and its own (null: none).
  void own(vehicle* v);
  // The text of a file under the working folder; empty when missing.
  std::string file(const std::string& relative) const;

  work_folder folder;
  gfx_device* device = nullptr;
  gui_driver driver;
  gui root;
};
