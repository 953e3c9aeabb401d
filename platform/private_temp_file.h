#pragma once
// Scratch files that hold data the program has just produced for a library
// that only reads from a path.
//
// Each file is new, has a unique name (mkstemp) in the user's temporary
// folder and is readable and writable by the user alone, so no other user
// can plant or swap it between the write and the read. The caller removes
// it (remove_private_temp_file) as soon as it has been read.
#include <cstddef>
#include <string>

// Writes `size` bytes into a new private file whose name starts with
// `prefix` (a plain name, no folder). On success `path` holds the file's
// full path; on failure nothing is left behind and `path` is empty.
bool write_private_temp_file(const char* prefix, const void* data, size_t size, std::string& path);
bool remove_private_temp_file(const std::string& path);
