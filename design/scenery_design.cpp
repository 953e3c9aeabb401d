// The scenery designer's state and its elevation matrix: loading it from
// the scenery's header and matrix files, the height range, the height
// colours and the whole-matrix height operations of the elevation editor.
#include "design/scenery_design.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "app/globals.h"
#include "design/designer_views.h"
#include "platform/fs/fs.h"
#include "terrain/elevation_files.h"

namespace {

// Loads the chosen scenery's height grid into g_designer, edits it in place and turns heights into
// colours. select_scenery sets the names, then load_elevation_matrix reads the files and fills in
// the grid, its height range and the colour tables. height_colour relies on that range and those
// tables. Non-null heights mark a loaded grid: the smoothing and depth operations do nothing
// without it, and release_grid must drop it before another scenery can be loaded.
constexpr float metres_per_degree = 111120.0f;

// Each factor is widened before multiplying, so the product is not formed in 32-bit signed
// arithmetic.
size_t cell_count() { return static_cast<size_t>(g_designer.rows) * static_cast<size_t>(g_designer.cols); }

// Rows are stored one after another from the south: with 100 columns, row 2, column 5 is element
// 205. Indexes are not checked, so callers must stay inside the grid.
int16_t& cell(int16_t* h, int32_t row, int32_t col) {
  return h[static_cast<size_t>(row) * static_cast<size_t>(g_designer.cols) + static_cast<size_t>(col)];
}

// Each part must lie in 0 to 255, or its bits spill into the neighbouring channels.
uint32_t argb(int32_t red, int32_t green, int32_t blue) {
  return 0xFF000000u | static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 |
         static_cast<uint32_t>(blue);
}

// One pass over the inner cells in place, from the south-west: a cell that
// `applies` takes the mean of itself and its four neighbours, so it sees
// the smoothed values of its western and southern neighbours.
template <typename rule>
void smoothing_pass(rule applies) {
  int16_t* h = g_designer.heights.get();
  // The outermost rows and columns are read but not written, since they lack a neighbour; a grid
  // under three cells either way stays unchanged.
  for (int32_t i = 1; i + 1 < g_designer.rows; ++i)
    for (int32_t j = 1; j + 1 < g_designer.cols; ++j) {
      const int32_t a = cell(h, i, j), w = cell(h, i, j - 1), e = cell(h, i, j + 1);
      const int32_t s = cell(h, i - 1, j), n = cell(h, i + 1, j);
      // Division truncates towards zero, so the -2 rounds negative sums to the nearest: -8 gives
      // -2, -7 gives -1. The sum is formed in 32 bits, where five 16-bit heights cannot overflow.
      if (applies(a, w, e, s, n)) cell(h, i, j) = static_cast<int16_t>((w + e + s + n + a - 2) / 5);
    }
}

void copy_name(char (&to)[designer_name_size], std::string_view from) {
  const size_t n = std::min(from.size(), sizeof to - 1);
  std::memcpy(to, from.data(), n);
  to[n] = 0;
}

}  // namespace

// Returns an empty string when either name is refused, so callers test for that before opening
// anything.
std::string designer_path(const char* file) {
  if (!is_safe_file_name(g_designer.scenery_name) || !is_safe_file_name(file)) return {};
  return std::string("scenery\\") + g_designer.scenery_name + "\\" + file;
}

// Takes the first .bin file whose stem fits as the matrix; if none does, matrix_name keeps its
// earlier value. Loaded heights are not touched.
void select_scenery(const char* name) {
  copy_name(g_designer.scenery_name, name);
  if (!is_safe_file_name(g_designer.scenery_name)) return;
  const std::string folder = std::string("scenery\\") + g_designer.scenery_name;
  for (const fs_find_data& entry : fs_find_all(folder + "\\*.bin")) {
    if (entry.is_directory) continue;
    const std::string_view file = entry.name;
    // Cuts at the last dot only, so "a.b.bin" gives "a.b".
    const std::string_view stem = file.substr(0, file.rfind('.'));
    // A name the record cannot hold whole would name another file.
    if (stem.empty() || stem.size() >= sizeof g_designer.matrix_name) continue;
    copy_name(g_designer.matrix_name, stem);
    return;
  }
}

// Everything is read into locals and stored in g_designer only at the end, so a failure leaves the
// state as it was. A grid already loaded is kept, whatever `resample` says.
bool load_elevation_matrix(bool resample) {
  designer_state& d = g_designer;
  if (d.heights) return true;
  const std::string stem = d.matrix_name;
  const std::string header_path = designer_path((stem + ".hdr").c_str());
  const std::string matrix_path = designer_path((stem + ".bin").c_str());
  if (header_path.empty()) {
    g_app.log_message("Scenery name refused: %s\\%s", d.scenery_name, d.matrix_name);
    return false;
  }
  elevation_header h;
  std::string reason;
  if (!read_elevation_header(header_path, h, reason)) {
    g_app.log_message("Elevation header %s refused: %s", header_path.c_str(), reason.c_str());
    return false;
  }
  const size_t count = static_cast<size_t>(h.rows) * static_cast<size_t>(h.cols);
  // The north-south extent of one row: 1 degree over 1200 rows gives 92.6 metres.
  const float cell_size = (h.north - h.south) * metres_per_degree / static_cast<float>(h.rows);
  std::unique_ptr<int16_t[]> raw;
  if (!fs_exists(matrix_path)) {
    // A missing matrix file is no error: the empty parentheses zero the new grid, which starts
    // flat at height 0. A failed allocation gives null, caught below.
    raw.reset(new (std::nothrow) int16_t[count]());
  } else if (!read_elevation_matrix(matrix_path, h.rows, h.cols, raw, reason)) {
    g_app.log_message("Elevation matrix %s refused: %s", matrix_path.c_str(), reason.c_str());
    return false;
  }
  if (!raw) {
    g_app.log_message("No memory for the elevation matrix %s", matrix_path.c_str());
    return false;
  }
  if (resample) {
    // A second buffer is needed because the resampling reads `raw` while it writes the result.
    std::unique_ptr<int16_t[]> square(new (std::nothrow) int16_t[count]);
    if (!square) {
      g_app.log_message("No memory for the elevation matrix %s", matrix_path.c_str());
      return false;
    }
    resample_elevations(h, raw.get(), -cell_size, square.get());
    raw = std::move(square);
  }
  d.west = h.west;
  d.east = h.east;
  d.south = h.south;
  d.north = h.north;
  d.header_path = header_path;
  d.header_read = std::move(h);
  // Read from header_read because `h` has been moved from.
  d.rows = d.header_read.rows;
  d.cols = d.header_read.cols;
  d.cell_size = cell_size;
  d.heights = std::move(raw);
  // Must follow the assignments above, as the scan uses the new rows, cols and heights.
  find_height_range();
  build_colour_tables();
  return true;
}

// Reads the matrix again at the size already held, without rereading the header. The old grid is
// replaced only after a successful read, so a failure keeps the current edits.
bool reload_elevation_matrix() {
  designer_state& d = g_designer;
  if (!d.heights) return false;
  const std::string path = designer_path((std::string(d.matrix_name) + ".bin").c_str());
  std::unique_ptr<int16_t[]> fresh;
  // Stands in the log when the path is empty, since the reader that would give a reason is then
  // not called.
  std::string reason = "the scenery name is refused";
  if (path.empty() || !read_elevation_matrix(path, d.rows, d.cols, fresh, reason)) {
    g_app.log_message("Elevation matrix %s not reloaded: %s", path.c_str(), reason.c_str());
    return false;
  }
  d.heights = std::move(fresh);
  find_height_range();
  return true;
}

void release_grid() {
  g_designer.heights.reset();
  release_grid_buffers();
}

void find_height_range() {
  designer_state& d = g_designer;
  // The range starts at -255 to 255 and can only widen: heights from 10 to 1200 give -255 to 1200.
  d.lowest = -255;
  d.highest = 255;
  if (!d.heights) return;
  const int16_t* h = d.heights.get();
  for (size_t k = 0, n = cell_count(); k < n; ++k) {
    // Cells below this limit do not stretch the range.
    if (h[k] < lowest_written_height) continue;
    d.lowest = std::min<int32_t>(d.lowest, h[k]);
    d.highest = std::max<int32_t>(d.highest, h[k]);
  }
}

void build_colour_tables() {
  designer_state& d = g_designer;
  d.water_colours[0] = argb(0, 191, 255);
  // Darkens with depth, from (0, 192, 255) at index 1 to (0, 65, 128) at 255.
  for (int32_t i = 1; i < 256; ++i) d.water_colours[static_cast<size_t>(i)] = argb(0, 192 - i / 2, 255 - i / 2);
  // Green lowland through yellow to orange and red peaks.
  for (int32_t i = 0; i < 256; ++i) {
    uint32_t c;
    // The pieces join without a jump: index 63 has green 254 and 64 has red 7, green 254; red
    // reaches 255 at index 95, where green is 223, then 222 at 96.
    if (i == 0)
      c = argb(0, 191, 255);
    else if (i < 64)
      c = argb(0, i + 191, 0);
    else if (i < 96)
      c = argb(8 * i - 505, 318 - i, 0);
    else if (i < 128)
      c = argb(255, 318 - i, 0);
    else if (i < 160)
      c = argb(255, i + 64, 0);
    else
      c = argb(255, 384 - i, 0);
    d.land_colours[static_cast<size_t>(i)] = c;
  }
}

uint32_t height_colour(int32_t height) {
  const designer_state& d = g_designer;
  // The range spans at least -255..255, so neither divisor is 0; the
  // products stay within 32 bits for 16-bit heights.
  if (height > 0) {
    // The +1 keeps low land off entry 0, which is water blue. With highest at 1020, height 1 gives
    // index 1 and 255 gives 65; the top gives 257, clamped to 255.
    const int32_t index = std::clamp(height * 256 / std::max(d.highest, 1) + 1, 0, 255);
    return d.land_colours[static_cast<size_t>(index)];
  }
  // Both values are negative, so the index is positive: -100 with lowest at -400 gives 64. Height
  // 0 gives entry 0.
  const int32_t index = std::clamp(height * 256 / std::min(d.lowest, -1), 0, 255);
  return d.water_colours[static_cast<size_t>(index)];
}

// One cell below 0 among the five is enough, so shore cells beside water are smoothed too.
void smooth_water() {
  if (!g_designer.heights) return;
  smoothing_pass([](int32_t a, int32_t w, int32_t e, int32_t s, int32_t n) {
    return a < 0 || w < 0 || e < 0 || s < 0 || n < 0;
  });
}

void smooth_land() {
  if (!g_designer.heights) return;
  smoothing_pass([](int32_t a, int32_t, int32_t, int32_t, int32_t) { return a > 0; });
}

// Both depths are heights, so negative below water, with the shelf above the bottom.
void apply_water_depth(int16_t bottom_depth, int16_t shelf_depth) {
  designer_state& d = g_designer;
  if (!d.heights) return;
  int16_t* h = d.heights.get();
  const size_t n = cell_count();
  for (size_t k = 0; k < n; ++k)
    if (h[k] <= 0) h[k] = bottom_depth;
  // Lifts water near land off the bottom, which marks it for the next step. With the bottom at
  // -40, a cell beside one land cell of 30 becomes -132 / 5 = -26, while a cell among equals stays
  // at -40.
  smoothing_pass([](int32_t a, int32_t, int32_t, int32_t, int32_t) { return a < 0; });
  for (size_t k = 0; k < n; ++k)
    if (h[k] < 0 && h[k] > bottom_depth) h[k] = shelf_depth;
  // Only cells deeper than the shelf change, so the shelf keeps its depth while the drop beside it
  // is softened.
  for (int pass = 0; pass < 3; ++pass)
    smoothing_pass([shelf_depth](int32_t a, int32_t, int32_t, int32_t, int32_t) { return a < shelf_depth; });
  d.lowest = bottom_depth;
}
