#pragma once
// A temporary data tree for the panel tests: the working folder moves into
// a fresh folder that goes again with the fixture, the log starts empty and
// the panels read as for an aircraft unless a test says otherwise.
#include <gtest/gtest.h>

#include <string>

struct panel_tree_test : ::testing::Test {
  std::string previous_folder, folder;

  void SetUp() override;
  void TearDown() override;
  // Writes a text file of the tree, creating its folder.
  void write(const std::string& path, const std::string& text);
  // An instrument folder with only its instrument.cfg.
  void write_instrument(const std::string& name, const std::string& cfg);
  bool log_has(const char* text) const;
};
