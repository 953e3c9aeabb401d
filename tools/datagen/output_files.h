#pragma once
// Writing the generator's files into the run folder. Each write replaces its
// file atomically and, when it fails, says which file on stderr. Models go
// through x_write_scene_file, which does the same.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/fs/fs.h"
#include "platform/image/image.h"

inline bool write_output_file(const std::string& path, const void* data, size_t size) {
  if (fs_write_file_atomic(path, data, size)) return true;
  std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return false;
}

inline bool write_output_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  return write_output_file(path, bytes.data(), bytes.size());
}

// An empty picture (one that could not be made) fails as well.
inline bool write_picture(const std::string& path, const image& img, image_file_format format, int quality = 90) {
  if (!img.empty() && image_write_file(path.c_str(), img, format, quality) == S_OK) return true;
  std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return false;
}
