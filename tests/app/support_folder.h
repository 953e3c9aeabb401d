#pragma once
// A private working folder for the tests that read and write data-tree
// files: from enter() until leave() (or destruction) a fresh temporary folder
// is the working folder; leaving puts the previous one back and removes the
// folder with everything in it, read-only entries included.
#include <string>

struct private_working_folder {
  std::string root;  // empty while not entered
  std::string previous;

  // False when the folder cannot be made or entered.
  bool enter(const char* prefix);
  void leave();
  ~private_working_folder() { leave(); }
};
