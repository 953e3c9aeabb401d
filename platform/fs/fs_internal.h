#pragma once
// Helpers shared by the files of platform/fs; not for use outside it.
#include <string>
#include <string_view>

namespace fs_detail {

inline char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The path as written with every '\\' turned into '/'.
std::string forward_slashes(std::string_view path);

bool equal_folded(std::string_view a, std::string_view b);
// Orders names by their folded spelling, ties by their bytes, so that lists
// and case-variant choices come out the same on every run.
bool folded_less(std::string_view a, std::string_view b);

// Where a resolved path splits into folder and last component. The folder is
// "." for a bare name and "/" for a name at the root.
struct split_path {
  std::string folder;
  std::string name;
};
split_path split_last(const std::string& path);

// Permission bits a newly created file gets under the process's umask.
unsigned new_file_mode();

}  // namespace fs_detail
