// Export and import of the designer's heights as 8-bit bitmaps, their scale
// file, and the topographic map pictures.
#include "design/height_bitmaps.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "app/globals.h"
#include "design/designer_files.h"
#include "design/scenery_design.h"
#include "platform/image/image.h"
#include "terrain/texture_map_file.h"
#include "terrain/topo_maps.h"

namespace {

constexpr uint32_t map_edge = 2048;
constexpr uint32_t topo_edge = 512;
constexpr int jpeg_quality = 90;
// Read limit for the scale file, which needs only two short numbers.
constexpr size_t max_params_bytes = 256;
// Spare bytes allowed on top of the expected size, so that a bitmap with longer headers than the
// ones written here is still read.
constexpr size_t bitmap_header_slack = 64 * 1024;
// Bound for both scale heights; it keeps them within what a signed 16-bit cell can hold.
constexpr int32_t largest_scale = 32767;

struct palette {
  uint8_t rgb[256][3];
};

// Entry i is land colour i, so a pixel value selects its colour directly; bits 16 to 23 of the
// packed colour go first, the low byte last.
palette land_palette() {
  palette p{};
  for (int i = 0; i < 256; ++i) {
    const uint32_t c = g_designer.land_colours[static_cast<size_t>(i)];
    p.rgb[i][0] = static_cast<uint8_t>(c >> 16);
    p.rgb[i][1] = static_cast<uint8_t>(c >> 8);
    p.rgb[i][2] = static_cast<uint8_t>(c);
  }
  return p;
}

// Pixel 0, which covers every cell not below zero, gets a colour of its own. From 1 up the blue
// equals the pixel and the green is half of it: pixel 200 becomes 0, 100, 200.
palette depth_palette() {
  palette p{};
  p.rgb[0][1] = 191;
  p.rgb[0][2] = 255;
  for (int i = 1; i < 256; ++i) {
    p.rgb[i][1] = static_cast<uint8_t>(i / 2);
    p.rgb[i][2] = static_cast<uint8_t>(i);
  }
  return p;
}

// Headers, palette and ordinary rows of one pixel a cell: height x scale,
// limited to 0..255.
std::vector<uint8_t> height_bitmap(const palette& p, float scale) {
  const designer_state& d = g_designer;
  if (!d.heights) return {};
  std::vector<uint8_t> bytes = bitmap_8bit_headers(d.cols, d.rows, p.rgb);
  const size_t stride = bitmap_row_bytes(d.cols);
  // The zero fill also sets the padding bytes at the end of each row, which the loop below never
  // writes.
  bytes.resize(bitmap_pixel_offset + static_cast<size_t>(d.rows) * stride, 0);
  // With a negative lowest height the depth scale is negative, so depths turn positive and land
  // falls below 0 and is cut to 0. At lowest -512 the scale is -0.5: a cell of -100 gives pixel
  // 50, a cell of 300 gives -150 and so 0.
  for (int32_t i = 0; i < d.rows; ++i) {
    uint8_t* row = &bytes[bitmap_pixel_offset + static_cast<size_t>(i) * stride];
    const int16_t* h = d.heights.get() + static_cast<size_t>(i) * static_cast<size_t>(d.cols);
    for (int32_t j = 0; j < d.cols; ++j)
      row[j] = static_cast<uint8_t>(std::clamp(std::trunc(static_cast<float>(h[j]) * scale), 0.0f, 255.0f));
  }
  return bytes;
}

bool write_bitmap(const std::string& path, const std::vector<uint8_t>& bytes) {
  // No bytes means there was no height matrix; an existing file is then left alone.
  if (bytes.empty()) return false;
  return write_designer_file(path, bytes.data(), bytes.size());
}

// Reads a height bitmap of the matrix's size and sets the cells from its
// pixels: height = pixel x scale, limited to what the matrix may hold; a
// pixel of 0 leaves its cell when `zero_keeps`.
bool import_heights(const std::string& path, float scale, bool zero_keeps) {
  designer_state& d = g_designer;
  if (!d.heights) return false;
  const size_t limit = bitmap_pixel_offset + static_cast<size_t>(d.rows) * bitmap_row_bytes(d.cols) +
                       bitmap_header_slack;
  std::string bytes;
  if (!read_designer_file(path, limit, bytes)) {
    g_app.log_message("Could not read %s", path.c_str());
    return false;
  }
  const size_t count = static_cast<size_t>(d.rows) * static_cast<size_t>(d.cols);
  // The pixels are decoded into their own buffer first, so a refused file leaves the heights
  // untouched.
  std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[count]);
  // This text stands when the allocation failed, because the bitmap reader is then not called.
  std::string reason = "no memory";
  if (!pixels || !read_8bit_bitmap(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), d.rows, d.cols, 0,
                                   pixels.get(), reason)) {
    g_app.log_message("Height bitmap %s refused: %s", path.c_str(), reason.c_str());
    return false;
  }
  for (size_t k = 0; k < count; ++k) {
    if (zero_keeps && pixels[k] == 0) continue;
    const float h = std::trunc(static_cast<float>(pixels[k]) * scale);
    d.heights[k] = static_cast<int16_t>(std::clamp(h, static_cast<float>(lowest_written_height),
                                                   static_cast<float>(highest_written_height)));
  }
  return true;
}

// The whole word must be a number that fits, so "12m" is refused. A leading plus is dropped first
// because from_chars does not accept one.
bool whole_number(std::string_view word, int32_t& out) {
  if (!word.empty() && word[0] == '+') word.remove_prefix(1);
  const std::from_chars_result r = std::from_chars(word.data(), word.data() + word.size(), out);
  return r.ec == std::errc() && r.ptr == word.data() + word.size();
}

// The first two whitespace-separated words.
bool two_words(std::string_view text, std::string_view& first, std::string_view& second) {
  std::string_view* words[2] = {&first, &second};
  size_t at = 0;
  for (std::string_view* w : words) {
    at = text.find_first_not_of(" \t\r\n", at);
    if (at == std::string_view::npos) return false;
    // The last word may run to the end of the text, where the search returns npos; the minimum
    // turns that into the text's size.
    const size_t end = std::min(text.find_first_of(" \t\r\n", at), text.size());
    *w = text.substr(at, end - at);
    at = end;
  }
  return true;
}

// The resized picture stays in `scaled` for the caller, which can scale it down again.
bool jpeg_of(const image& picture, uint32_t edge, const std::string& path, image& scaled) {
  if (image_resize(picture, edge, edge, 1, D3DX_DEFAULT, scaled) != S_OK) {
    g_app.log_message("Could not scale the topographic map for %s", path.c_str());
    return false;
  }
  std::vector<uint8_t> jpeg;
  if (image_write_memory(scaled, image_file_format::jpg, jpeg, jpeg_quality) != S_OK) {
    g_app.log_message("Could not encode %s", path.c_str());
    return false;
  }
  return write_designer_file(path, jpeg.data(), jpeg.size());
}

}  // namespace

// The factor is 256 but the largest pixel is 255, so the top of the range loses a little. At
// highest 1024 the scale is 0.25: a height of 1024 gives 256, cut to 255, and comes back as 1020;
// 513 gives 128 and comes back as 512.
std::vector<uint8_t> elevation_bitmap() { return height_bitmap(land_palette(), 256.0f / static_cast<float>(g_designer.highest)); }

std::vector<uint8_t> depth_bitmap() { return height_bitmap(depth_palette(), 256.0f / static_cast<float>(g_designer.lowest)); }

bool export_elevation_bmp(const std::string& path) { return write_bitmap(path, elevation_bitmap()); }

bool export_depth_bmp(const std::string& path) { return write_bitmap(path, depth_bitmap()); }

// Pixel 0 sets its cell to 0, which wipes out depths. When both bitmaps are imported, this one
// must go first and the depth bitmap second.
bool import_elevation_bmp(const std::string& path) {
  return import_heights(path, static_cast<float>(g_designer.highest) / 256.0f, false);
}

bool import_depth_bmp(const std::string& path) {
  return import_heights(path, static_cast<float>(g_designer.lowest) / 256.0f, true);
}

bool write_export_params(const std::string& path) {
  const std::string text = std::to_string(g_designer.lowest) + "\r\n" + std::to_string(g_designer.highest) + "\r\n";
  return write_designer_file(path, text.data(), text.size());
}

// The imports take their scale from these two values, so this must run before them when the
// bitmaps were exported under another scale.
bool read_export_params(const std::string& path) {
  std::string text;
  std::string_view first, second;
  int32_t lowest = 0, highest = 0;
  // The tests run left to right, so the words are parsed only once both were found. A highest of 0
  // is refused because the elevation export divides by it.
  if (!read_designer_file(path, max_params_bytes, text) || !two_words(text, first, second) ||
      !whole_number(first, lowest) || !whole_number(second, highest) || lowest < -largest_scale ||
      highest > largest_scale || lowest > 0 || highest <= 0) {
    g_app.log_message("Export scale %s refused", path.c_str());
    return false;
  }
  g_designer.lowest = lowest;
  g_designer.highest = highest;
  return true;
}

bool write_topo_maps() {
  const designer_state& d = g_designer;
  if (!d.heights) return false;
  const std::vector<uint8_t> bitmap =
      topo_bitmap(d.heights.get(), d.rows, d.cols, d.cell_size, static_cast<float>(d.highest));
  image picture, map, topo;
  if (image_read_memory(bitmap.data(), bitmap.size(), picture) != S_OK) {
    g_app.log_message("Could not make the topographic map of %s", d.scenery_name);
    return false;
  }
  // The small picture is scaled from the large one, so it is made only after map.jpg was written.
  // If the second step fails, the new map.jpg remains.
  return jpeg_of(picture, map_edge, designer_path("map.jpg"), map) &&
         jpeg_of(map, topo_edge, designer_path("topo.jpg"), topo);
}
