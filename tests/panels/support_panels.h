#pragma once
// A temporary data tree for the panel tests: the working folder moves into
// a fresh folder that goes again with the fixture, the log starts empty and
// the panels read as for an aircraft unless a test says otherwise.
#include <gtest/gtest.h>

#include <string>
#include <vector>

// The working folder moved into a fresh temporary folder, and back (the
// folder removed) on leave or destruction.
struct scratch_working_folder {
  std::string previous_folder, folder;
  ~scratch_working_folder() { leave(); }
  bool enter();
  void leave();
};

struct panel_tree_test : ::testing::Test {
  scratch_working_folder tree;

  void SetUp() override;
  void TearDown() override;
  // Writes a text file of the tree, creating its folder.
  void write(const std::string& path, const std::string& text);
  // An instrument folder with only its instrument.cfg.
  void write_instrument(const std::string& name, const std::string& cfg);
  bool log_has(const char* text) const;
};

// The test plug-in `fixture` (tests/panels/plugins) as built, and copied to
// "instruments/<instrument>/instrument64.so" of the working folder.
std::string test_plugin_file(const char* fixture);
void install_test_plugin(const std::string& instrument, const char* fixture);
// The calls the test plug-ins recorded in the working folder, one a line
// ("<instrument>: <call>"), and emptied.
std::vector<std::string> take_test_plugin_calls();
