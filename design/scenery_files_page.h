#pragma once
// Parts of the "Scenery Files" page its tests reach: the common dialogs'
// result turned into a name of the scenery's folder, the name a typed save
// name becomes, and the last object line of objects.txt.
#include <cstddef>
#include <cstdint>

enum class scenery_path_result { inside, has_spaces, outside };
// `chosen`: the dialog's full path; `folder`: the scenery's folder as a full
// path. Inside it, the rest (a subfolder kept, '\\' between parts) goes to
// `out`; a rest with a space, or one that leaves the folder ("..") or does
// not fit, is not taken.
scenery_path_result scenery_relative_path(const char* chosen, const char* folder, char* out, size_t size);

// A typed name for an exchange file: `prefix` ("abs_" or "rel_") put before
// a name without it and ".txt" after one without it. False, `out` empty,
// when the name is not one plain file name or holds white space.
bool exchange_file_name(const char* typed, const char* prefix, char* out, size_t size);

// objects.txt's last line that holds more than white space: its 1-based
// number (0 when there is none) and its first word (cut at a space or tab).
struct last_object_line {
  int32_t number = 0;
  char word[256] = {};
};
// False when objects.txt of the scenery cannot be read.
bool find_last_object_line(last_object_line* out);
// Rewrites objects.txt without line `number` and the lines after it, each
// kept line as it was; replaced whole or not at all.
bool remove_object_lines_from(int32_t number);
