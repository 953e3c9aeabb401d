/*
 * Draws a scenery's heights as a shaded colour picture and stores it as JPEG in two sizes. Each
 * pixel is a palette index: for land the upper four bits hold the shade and the lower four the
 * hue, while water takes the top 32 entries. topo_pixel and topo_palette must agree on this
 * layout. The 8-bit bitmap is only an intermediate file, and a marker line in done.txt records a
 * finished run.
 */
#include "terrain/topo_maps.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "app/globals.h"
#include "app/utilities.h"
#include "platform/fs/fs.h"
#include "platform/image/image.h"
#include "terrain/elevation_files.h"
#include "terrain/terrain.h"
#include "terrain/texture_map_file.h"

namespace {

// The same text is written to done.txt and searched for there, so changing its spelling would make
// finished sceneries be drawn again.
constexpr const char* maps_marker = "maps generated sucessfully.";
constexpr uint32_t map_edge = 2048;
constexpr uint32_t topo_edge = 512;
constexpr int jpeg_quality = 90;
// Water deeper than 15.5 m takes the last blue.
constexpr int32_t deepest_blue = 31;
constexpr int32_t first_water_entry = 224;
constexpr int32_t darkest_shade = 13;

// Six base colours, red, green, blue: yellow-green low land to orange high
// land, then shallow and deep water.
constexpr int32_t base[6][3] = {{127, 225, 0}, {192, 255, 0}, {225, 225, 0},
                                {255, 192, 0}, {0, 165, 255}, {165, 225, 255}};

// Hue h (0 to 15) at full light.
void hue_colour(int32_t h, int32_t out[3]) {
  // Hue 7 lies two fifths of the way from base colour 1 to 2: red 192 + 33 x 2 / 5 = 205, green
  // 255 - 12 = 243. Hue 15 reaches base colour 3 exactly.
  const int32_t from = h < 5 ? 0 : h < 10 ? 1 : 2;
  const int32_t step = h < 15 ? h - 5 * from : 5;
  for (int c = 0; c < 3; ++c) out[c] = base[from][c] + (base[from + 1][c] - base[from][c]) * step / 5;
}

// Loads a picture scaled to edge x edge in 16 bits and saves it as a JPEG.
bool scale_to_jpeg(const std::string& from, const std::string& to, uint32_t edge) {
  image_load_options options;
  options.width = options.height = edge;
  options.mip_levels = 1;
  options.format = FMT_R5G6B5;
  image picture;
  if (image_load_file_ex(from.c_str(), options, picture) != S_OK) return false;
  return image_write_file(to.c_str(), picture, image_file_format::jpg, jpeg_quality) == S_OK;
}

}  // namespace

topo_palette::topo_palette() {
  for (int32_t e = 0; e < 256; ++e) {
    int32_t c[3];
    if (e < 16) {
      hue_colour(e, c);
    } else if (e < first_water_entry) {
      hue_colour(e % 16, c);
      const int32_t k = e / 16;
      // k runs from 1 to 13 here, so the darkest land keeps 12/25 of full light.
      for (int32_t& v : c) v = v * (25 - k) / 25;
    } else {
      const float t = static_cast<float>(e - first_water_entry) / 31.0f;
      for (int n = 0; n < 3; ++n)
        c[n] = static_cast<int32_t>(static_cast<float>(base[4][n]) * (1.0f - t) + static_cast<float>(base[5][n]) * t);
    }
    for (int n = 0; n < 3; ++n) rgb[e][n] = static_cast<uint8_t>(c[n]);
  }
}

uint8_t topo_pixel(const int16_t* raw, int32_t rows, int32_t cols, int32_t i, int32_t j, float cell_size,
                   float max_elevation) {
  // The last row and column have no further neighbour and repeat the pixel before them, so the
  // matrix needs at least two rows and two columns.
  const int32_t i0 = i + 1 < rows ? i : rows - 2, i1 = i0 + 1;
  const int32_t j0 = j + 1 < cols ? j : cols - 2, j1 = j0 + 1;
  auto value = [raw, cols](int32_t r, int32_t c) {
    return static_cast<int32_t>(raw[static_cast<size_t>(r) * static_cast<size_t>(cols) + static_cast<size_t>(c)]);
  };
  const int32_t h = value(i0, j0);
  // Height 0 counts as water and gives 224, -3 gives 230, and -16 or lower is held at 255.
  if (h <= 0) return static_cast<uint8_t>(first_water_entry - std::max(2 * h, -deepest_blue));
  const auto a = static_cast<float>(value(i0, j1) - h);
  const auto c = static_cast<float>(value(i1, j0) - h);
  const float length = std::sqrt(a * a + cell_size * cell_size + c * c);
  // Land facing away from the light (rising east and north) is darker.
  const float s = std::clamp(10.0f * (a + cell_size + c) / length, 0.0f, static_cast<float>(darkest_shade));
  // Level ground gives 10; a slope rising east by one cell size per cell gives 14.1, held at 13. A
  // shade of 14 would start at index 224, among the water entries.
  const auto k = static_cast<int32_t>(s);
  float hue = std::fabs(15.0f * static_cast<float>(h) / max_elevation);
  // A max_elevation of 0 makes the quotient infinite. The negated test catches that and NaN as
  // well, keeping the cast below in range.
  if (!(hue < 65536.0f)) hue = 0.0f;
  // At shade 10 and half of max_elevation, 160 + 7.5 is cut to index 167.
  return static_cast<uint8_t>(static_cast<int64_t>(16.0f * static_cast<float>(k) + hue) & 0xFF);
}

std::vector<uint8_t> topo_bitmap(const int16_t* raw, int32_t rows, int32_t cols, float cell_size,
                                 float max_elevation) {
  static const topo_palette palette;
  std::vector<uint8_t> bytes = bitmap_8bit_headers(cols, rows, palette.rgb);
  const size_t stride = (static_cast<size_t>(cols) + 3) & ~size_t{3};
  bytes.resize(bitmap_pixel_offset + static_cast<size_t>(rows) * stride, 0);
  for (int32_t i = 0; i < rows; ++i) {
    uint8_t* row = &bytes[bitmap_pixel_offset + static_cast<size_t>(i) * stride];
    for (int32_t j = 0; j < cols; ++j) row[j] = topo_pixel(raw, rows, cols, i, j, cell_size, max_elevation);
  }
  return bytes;
}

bool terrain::make_topo_maps() {
  if (!is_safe_file_name(g_world.scenery_name)) return false;
  const std::string folder = std::string("scenery\\") + g_world.scenery_name;
  const std::string map_jpg = folder + "\\map.jpg", topo_jpg = folder + "\\topo.jpg";
  const std::string done = folder + "\\done.txt", topo_bmp = folder + "\\topo.bmp";
  // False here means that nothing was left to do, not that a step failed.
  if (fs_exists(topo_jpg) && fs_exists(map_jpg) && utilities::file_has_line(done.c_str(), maps_marker)) return false;
  if (rows < min_grid_lines || cols < min_grid_lines) return false;
  g_world.print_status("Creating Topographic Map");
  // The matrix of this scenery's own folder, as the elevation load read it.
  const std::string matrix = first_file_in_folder(folder, "*.bin");
  if (matrix.empty()) return false;
  std::unique_ptr<int16_t[]> raw;
  std::string reason;
  if (!read_elevation_matrix(matrix, rows, cols, raw, reason)) return false;
  const std::vector<uint8_t> bitmap = topo_bitmap(raw.get(), rows, cols, cell_size, max_elevation);
  raw.reset();
  if (!fs_write_file_atomic(topo_bmp, bitmap.data(), bitmap.size())) return false;
  if (!scale_to_jpeg(topo_bmp, map_jpg, map_edge)) return false;
  if (!scale_to_jpeg(map_jpg, topo_jpg, topo_edge)) return false;
  fs_delete_file(topo_bmp);
  // Added last, so a run that stopped earlier is repeated by the next call.
  return utilities::append_line(done.c_str(), maps_marker);
}
