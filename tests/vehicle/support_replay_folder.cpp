/*
 * Puts a temporary working folder around the world fixture, made after the world is set up and
 * removed before it is torn down.
 */
#include "support_replay_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/fs/fs.h"

namespace stdfs = std::filesystem;

void replay_folder_test::SetUp() {
  world_test::SetUp();
  previous = fs_working_folder();
  std::string pattern = (stdfs::temp_directory_path() / "korrin_recording_XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in this buffer, so root is copied only afterwards.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  root = pattern;
  ASSERT_TRUE(fs_set_working_folder(root));
  stdfs::create_directories(stdfs::path(root) / "replays");
}

void replay_folder_test::TearDown() {
  fs_set_working_folder(previous);
  std::error_code ignored;
  // Gives the owner's rights back first, since a folder left read-only could not be emptied.
  stdfs::permissions(stdfs::path(root) / "replays", stdfs::perms::owner_all, stdfs::perm_options::add, ignored);
  stdfs::remove_all(root, ignored);
  world_test::TearDown();
}

std::string replay_folder_test::replay_bytes(const std::string& name) const {
  std::ifstream in(stdfs::path(root) / "replays" / name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
