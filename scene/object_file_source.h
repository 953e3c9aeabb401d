#pragma once
// Where the entries of the outermost object file last read came from, so
// that the designer can write that file back line for line: a line whose
// objects the user did not touch goes back as it was read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class scene;

struct object_file_source {
  // The scene whose tables the reading filled (null before any reading).
  const scene* tables = nullptr;
  // The file as found, a data-tree path, and a fingerprint of its text.
  std::string path;
  size_t text_size = 0;
  uint64_t text_hash = 0;
  // The entry count when the reading began.
  int32_t first_entry = 0;
  // One per entry the reading appended, in entry order: the 1-based number
  // of the file's line that made it, negated when that line names a group
  // the entry was read from.
  std::vector<int32_t> entry_lines;
};

const object_file_source& last_object_file_source();

// The fingerprint of an object file's text (FNV-1a, 64 bits).
uint64_t object_text_hash(std::string_view text);
