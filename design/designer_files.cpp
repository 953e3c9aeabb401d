// The designer's writers and readers of the scenery files. The file layouts
// are the terrain's (terrain/elevation_files.h, scenery_txt.h,
// texture_map_file.h): one writer and one reader of each.
#include "design/designer_files.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "app/globals.h"
#include "app/utilities.h"
#include "design/scenery_design.h"
#include "platform/fs/fs.h"
#include "terrain/elevation_files.h"
#include "terrain/texture_map_file.h"

namespace {

// Room for longer headers than ours in a bitmap read back.
constexpr size_t bitmap_header_slack = 64 * 1024;

// Zeros written per call while a new matrix streams out.
constexpr size_t zero_chunk_bytes = 64 * 1024;

// The first `limit` bytes of a file (all of a shorter one); false when it
// cannot be read.
bool read_file_start(const std::string& path, size_t limit, std::string& out) {
  FILE* f = fs_fopen(path, "rb");
  if (!f) return false;
  out.resize(limit);
  const size_t n = std::fread(out.data(), 1, limit, f);
  const bool read = !std::ferror(f);
  std::fclose(f);
  out.resize(n);
  return read;
}

// The header read from that path, or one with no words when the designer
// read none there (a new scenery, another matrix).
const elevation_header& header_as_read(const std::string& path) {
  static const elevation_header none;
  const designer_state& d = g_designer;
  return !path.empty() && path == d.header_path ? d.header_read : none;
}

void log_unwritten(const std::string& path) {
  g_app.log_message("Could not write %s", path.empty() ? "a file with a refused name" : path.c_str());
}

}  // namespace

std::string designer_matrix_path(const char* extension) {
  return designer_path((std::string(g_designer.matrix_name) + extension).c_str());
}

bool write_designer_file(const std::string& path, const void* data, size_t size) {
  if (!path.empty() && fs_write_file_atomic(path, data, size)) return true;
  log_unwritten(path);
  return false;
}

bool read_designer_file(const std::string& path, size_t limit, std::string& out) {
  uint64_t size = 0;
  if (path.empty() || !fs_file_size(path, size) || size > limit) return false;
  return fs_read_whole_file(path, out);
}

bool write_elevation_header() {
  const designer_state& d = g_designer;
  if (!d.heights) return false;
  return write_elevation_header(d.rows, d.cols);
}

bool write_elevation_header(int32_t rows, int32_t cols) {
  designer_state& d = g_designer;
  const std::string path = designer_matrix_path(".hdr");
  const std::string text = elevation_header_text(header_as_read(path), d.west, d.south, d.east, d.north, rows, cols);
  if (!write_designer_file(path, text.data(), text.size())) return false;
  // What was written is what the file now gives.
  elevation_header written;
  std::string reason;
  if (parse_elevation_header(text, written, reason)) {
    d.header_path = path;
    d.header_read = std::move(written);
  }
  return true;
}

std::string designer_bound_text(int32_t line, float value) {
  const elevation_header& read = header_as_read(designer_matrix_path(".hdr"));
  const bool known = line >= 1 && line <= elevation_header_lines;
  return shown_degrees_text(known ? read.words[static_cast<size_t>(line - 1)] : "", value);
}

double designer_bound_degrees(int32_t line, float value) {
  const std::string text = designer_bound_text(line, value);
  double degrees = value;
  std::from_chars(text.data(), text.data() + text.size(), degrees);
  return degrees;
}

bool write_zero_matrix(int32_t rows, int32_t cols) {
  const std::string path = designer_matrix_path(".bin");
  fs_atomic_file out;
  bool ok = rows > 0 && cols > 0 && !path.empty() && out.open(path);
  if (ok) {
    static constexpr std::array<uint8_t, zero_chunk_bytes> zeros{};
    for (size_t left = 2 * static_cast<size_t>(rows) * static_cast<size_t>(cols); ok && left > 0;) {
      const size_t n = std::min(left, zeros.size());
      ok = out.write(zeros.data(), n);
      left -= n;
    }
    ok = ok && out.commit();
  }
  if (!ok) log_unwritten(path);
  return ok;
}

bool write_elevation_matrix() {
  const designer_state& d = g_designer;
  if (!d.heights) return false;
  const size_t count = static_cast<size_t>(d.rows) * static_cast<size_t>(d.cols);
  std::vector<uint8_t> bytes(2 * count);
  for (size_t k = 0; k < count; ++k) {
    const auto v = static_cast<uint16_t>(d.heights[k]);
    bytes[2 * k] = static_cast<uint8_t>(v & 0xFF);
    bytes[2 * k + 1] = static_cast<uint8_t>(v >> 8);
  }
  return write_designer_file(designer_matrix_path(".bin"), bytes.data(), bytes.size());
}

bool read_texture_rules() {
  designer_state& d = g_designer;
  d.rules = scenery_rules{};
  // The resource search path looks in the current scenery's folder first.
  static_assert(sizeof g_world.scenery_name >= sizeof d.scenery_name);
  const size_t length = strnlen(d.scenery_name, sizeof d.scenery_name - 1);
  std::memcpy(g_world.scenery_name, d.scenery_name, length);
  g_world.scenery_name[length] = 0;
  char path[utilities::path_size];
  if (!utilities::find_resource_file(path, "scenery.txt")) return false;
  // Kept as the file gives it, to be written back so: the editor's volume
  // is sized by its own layers, not by this width.
  return read_scenery_txt_file(path, d.rules);
}

bool write_scenery_txt() {
  const std::string text = scenery_txt_text(g_designer.rules);
  return write_designer_file(designer_path("scenery.txt"), text.data(), text.size());
}

bool read_texture_map(std::string* refused) {
  designer_state& d = g_designer;
  if (!d.texture_map || !d.heights) return false;
  const std::string path = designer_path("txt.bmp");
  uint64_t size = 0;
  if (path.empty() || !fs_file_size(path, size)) return false;
  const size_t count = static_cast<size_t>(d.rows) * static_cast<size_t>(d.cols);
  const size_t limit = bitmap_pixel_offset + static_cast<size_t>(d.rows) * bitmap_row_bytes(d.cols) + 1 +
                       bitmap_header_slack;
  // A file longer than any map of the grid is read only as far: its
  // headers still say what it is.
  std::string bytes, reason;
  std::unique_ptr<uint8_t[]> map(new (std::nothrow) uint8_t[count]);
  if (!read_file_start(path, limit, bytes)) {
    reason = "it cannot be read";
  } else if (!map) {
    reason = "no memory";
  } else if (read_texture_map_bitmap(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), d.rows, d.cols,
                                     map.get(), reason)) {
    if (size <= limit) {
      d.texture_map = std::move(map);
      return true;
    }
    reason = "it is larger than a map of the grid";
  }
  g_app.log_message("Texture map %s refused: %s", path.c_str(), reason.c_str());
  if (refused) *refused = reason;
  return false;
}

bool save_texture_map() {
  const designer_state& d = g_designer;
  if (!d.texture_map || !d.heights) return false;
  const std::vector<uint8_t> bytes = texture_map_bitmap(d.texture_map.get(), d.rows, d.cols);
  return write_designer_file(designer_path("txt.bmp"), bytes.data(), bytes.size());
}
