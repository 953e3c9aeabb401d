/*
 * Moves the process into a new temporary folder and back; a non-empty root marks the entered
 * state, so a second leave does nothing.
 */
#include "support_folder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/fs/fs.h"

namespace stdfs = std::filesystem;

bool private_working_folder::enter(const char* prefix) {
  leave();
  previous = fs_working_folder();
  std::string pattern = (stdfs::temp_directory_path() / (std::string(prefix) + "_XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) return false;
  root = pattern;
  return fs_set_working_folder(root);
}

void private_working_folder::leave() {
  if (root.empty()) return;
  fs_set_working_folder(previous);
  std::error_code ignored;
  // Write permission goes back first, since entries of a read-only folder cannot be removed.
  for (const auto& entry : stdfs::recursive_directory_iterator(root, ignored))
    stdfs::permissions(entry.path(), stdfs::perms::owner_write, stdfs::perm_options::add, ignored);
  stdfs::remove_all(root, ignored);
  root.clear();
}
