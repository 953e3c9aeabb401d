/*
 * Saves the terrain's texture map as an 8-bit bitmap and loads it back. Saving writes headers and
 * palette, then copies each row one byte into its slot. Loading limits how much it reads, then
 * passes the bytes through a general bitmap reader and a step that caps the rule indices. The
 * terrain's map is replaced only once all of this has succeeded, so a refused file leaves the
 * previous map in place.
 */
#include "terrain/texture_map_file.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "app/globals.h"
#include "platform/fs/fs.h"
#include "terrain/terrain.h"

namespace {

constexpr uint32_t file_header_size = 14;
constexpr uint32_t info_header_size = 40;
// Texture rule indices beyond this are damage: 16 rules at most.
constexpr uint8_t max_rule_index = 15;

// Bitmap fields are little-endian, and writing them byte by byte works at unaligned positions.
// Only the low 16 bits of v are stored, which lets put32 pass its whole value for the low half.
void put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t* p, uint32_t v) {
  put16(p, v);
  put16(p + 2, v >> 16);
}

uint32_t get16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8; }
uint32_t get32(const uint8_t* p) { return get16(p) | get16(p + 2) << 16; }

size_t stride_of(int32_t cols) { return (static_cast<size_t>(cols) + 3) & ~size_t{3}; }

// Entry 0 the sea (red 31, green 91, blue 165), 1 to 15 the rules, the rest
// grey.
struct texture_palette {
  uint8_t rgb[256][3];
  texture_palette() {
    rgb[0][0] = 31;
    rgb[0][1] = 91;
    rgb[0][2] = 165;
    for (int c = 1; c < 16; ++c) {
      rgb[c][0] = static_cast<uint8_t>(16 * c);
      // From rule 8 on, 32 x c is 256 or more and would wrap in a byte, so green is held at 255.
      rgb[c][1] = static_cast<uint8_t>(std::min(32 * c, 255));
      rgb[c][2] = 0;
    }
    for (int c = 16; c < 256; ++c) rgb[c][0] = rgb[c][1] = rgb[c][2] = static_cast<uint8_t>(c);
  }
};

}  // namespace

std::vector<uint8_t> bitmap_8bit_headers(int32_t cols, int32_t rows, const uint8_t (*palette)[3]) {
  // The zero fill also sets the fields not written below: compression 0 means uncompressed, and a
  // colour count of 0 means the full 256 entries.
  std::vector<uint8_t> h(bitmap_pixel_offset, 0);
  const auto image_size = static_cast<uint32_t>(static_cast<size_t>(rows) * stride_of(cols));
  h[0] = 'B';
  h[1] = 'M';
  put32(&h[2], bitmap_pixel_offset + image_size);
  put32(&h[10], bitmap_pixel_offset);
  put32(&h[14], info_header_size);
  put32(&h[18], static_cast<uint32_t>(cols));
  put32(&h[22], static_cast<uint32_t>(rows));
  put16(&h[26], 1);
  put16(&h[28], 8);
  put32(&h[34], image_size);
  for (int c = 0; c < 256; ++c) {
    uint8_t* e = &h[file_header_size + info_header_size + 4 * static_cast<size_t>(c)];
    // The file stores blue, green, red and a fourth byte that stays 0, so the order of `palette`
    // is reversed.
    e[0] = palette[c][2];
    e[1] = palette[c][1];
    e[2] = palette[c][0];
  }
  return h;
}

std::vector<uint8_t> texture_map_bitmap(const uint8_t* map, int32_t rows, int32_t cols) {
  static const texture_palette palette;
  std::vector<uint8_t> bytes = bitmap_8bit_headers(cols, rows, palette.rgb);
  const size_t stride = stride_of(cols);
  // The one-byte shift can push the last row past its slot. With 3 rows of 8 columns the slots end
  // at 24 but the last cell ends at 2 x 8 + 1 + 8 = 25, so 25 bytes are kept; with 5 columns the
  // 24 are enough. At least one row is needed.
  const size_t end = std::max(static_cast<size_t>(rows) * stride,
                              static_cast<size_t>(rows - 1) * stride + 1 + static_cast<size_t>(cols));
  bytes.resize(bitmap_pixel_offset + end, 0);
  for (int32_t i = 0; i < rows; ++i)
    std::memcpy(&bytes[bitmap_pixel_offset + static_cast<size_t>(i) * stride + 1],
                map + static_cast<size_t>(i) * static_cast<size_t>(cols), static_cast<size_t>(cols));
  return bytes;
}

bool read_8bit_bitmap(const uint8_t* bytes, size_t size, int32_t rows, int32_t cols, size_t row_offset, uint8_t* map,
                      std::string& reason) {
  return read_8bit_bitmap_rows(bytes, size, rows, cols, stride_of(cols), row_offset, map, reason);
}

bool read_8bit_bitmap_rows(const uint8_t* bytes, size_t size, int32_t rows, int32_t cols, size_t stride,
                           size_t row_offset, uint8_t* map, std::string& reason) {
  // Cleared before any check, so a refused bitmap leaves zeros in the map, not its old contents.
  std::memset(map, 0, static_cast<size_t>(rows) * static_cast<size_t>(cols));
  if (size < file_header_size + info_header_size || bytes[0] != 'B' || bytes[1] != 'M') {
    reason = "it is not a bitmap";
    return false;
  }
  const uint32_t offset = get32(bytes + 10);
  const auto width = static_cast<int32_t>(get32(bytes + 18));
  const auto height = static_cast<int32_t>(get32(bytes + 22));
  if (get16(bytes + 28) != 8 || get32(bytes + 30) != 0) {
    reason = "it is not an uncompressed 8-bit bitmap";
    return false;
  }
  if (width != cols || height != rows) {
    reason = "its size is not the grid's";
    return false;
  }
  stride = std::max(stride, static_cast<size_t>(cols));
  // row_offset is not counted, so a txt.bmp that ends at its declared image size still passes; the
  // loop below then clips its last row.
  const size_t needed = static_cast<size_t>(rows - 1) * stride + static_cast<size_t>(cols);
  if (offset < file_header_size + info_header_size || offset > size || size - offset < needed) {
    reason = "it is cut short";
    return false;
  }
  for (int32_t i = 0; i < rows; ++i) {
    const size_t start = offset + static_cast<size_t>(i) * stride + row_offset;
    // The inner minimum keeps the subtraction from wrapping when start lies beyond the end. Cells
    // that are clipped keep the zeros set above.
    const size_t n = std::min(static_cast<size_t>(cols), size - std::min(size, start));
    std::memcpy(map + static_cast<size_t>(i) * static_cast<size_t>(cols), bytes + start, n);
  }
  return true;
}

bool read_texture_map_bitmap(const uint8_t* bytes, size_t size, int32_t rows, int32_t cols, uint8_t* map,
                             std::string& reason) {
  if (!read_8bit_bitmap(bytes, size, rows, cols, 1, map, reason)) return false;
  // A byte of 200 becomes rule 15. The last row and column keep the bytes the file held.
  for (int32_t i = 0; i + 1 < rows; ++i)
    for (int32_t j = 0; j + 1 < cols; ++j) {
      uint8_t& c = map[static_cast<size_t>(i) * static_cast<size_t>(cols) + static_cast<size_t>(j)];
      c = std::min(c, max_rule_index);
    }
  return true;
}

namespace {

std::string texture_map_path() { return std::string("scenery\\") + g_world.scenery_name + "\\txt.bmp"; }

}  // namespace

bool terrain::texture_map_file_exists() const {
  uint64_t size = 0;
  return fs_file_size(texture_map_path(), size);
}

bool terrain::load_texture_map() {
  if (!has_grid()) return false;
  const std::string path = texture_map_path();
  uint64_t size = 0;
  if (!fs_file_size(path, size)) return false;
  const size_t count = static_cast<size_t>(rows) * static_cast<size_t>(cols);
  // More than a whole bitmap of the grid (with room for longer headers
  // than ours) is never read.
  constexpr uint64_t header_slack = 64 * 1024;
  const auto wanted = static_cast<size_t>(
      std::min<uint64_t>(size, bitmap_pixel_offset + static_cast<uint64_t>(rows) * stride_of(cols) + 1 + header_slack));
  std::vector<uint8_t> bytes(wanted);
  FILE* f = fs_fopen(path, "rb");
  const bool read = f && std::fread(bytes.data(), 1, wanted, f) == wanted;
  if (f) std::fclose(f);
  std::unique_ptr<uint8_t[]> map(new (std::nothrow) uint8_t[count]);
  // Stands for a failed open, a short read or a failed allocation; the bitmap reader replaces it
  // with its own reason.
  std::string reason = "it cannot be read";
  if (!read || !map || !read_texture_map_bitmap(bytes.data(), bytes.size(), rows, cols, map.get(), reason)) {
    g_app.log_message("Texture map %s refused: %s", path.c_str(), reason.c_str());
    refused_map = fs_native_path(path) + " refused, " + reason;
    return false;
  }
  // Allocated before the new map is taken over, so a failure here leaves texture_map as it was. An
  // existing levelled_map is kept.
  if (!levelled_map) {
    levelled_map.reset(new (std::nothrow) uint8_t[count]());
    if (!levelled_map) return false;
  }
  texture_map = std::move(map);
  return true;
}

bool terrain::write_texture_map() const {
  if (!has_grid() || !texture_map) return false;
  const std::vector<uint8_t> bytes = texture_map_bitmap(texture_map.get(), rows, cols);
  return fs_write_file_atomic(texture_map_path(), bytes.data(), bytes.size());
}
