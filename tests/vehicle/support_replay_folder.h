#pragma once
// A world test run in a private working folder that holds "replays".
#include <string>

#include "support_world.h"

struct replay_folder_test : world_test {
  std::string root, previous;
  void SetUp() override;
  void TearDown() override;
  // The bytes of a file under "replays"; empty when missing.
  std::string replay_bytes(const std::string& name) const;
};
