/*
 * Builds a grid of 16-bit heights from a folder's elevation files and answers height queries on
 * it. Loading reads the header, then the matrix, resamples it, and shapes a sea floor when the
 * header gives no depths; the members are set only after every step has succeeded. Queries go from
 * degrees to grid metres and from there to a height interpolated within one cell. The sea floor
 * and the interpolation are free functions without state, so other grids can use them too.
 */
#include "terrain/scenery_ground.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr float degrees_per_radian = 57.29578f;

}  // namespace

void fill_sea_floor(int16_t* e, int32_t rows, int32_t cols, float outside) {
  if (!e || rows < min_grid_lines || cols < min_grid_lines) return;
  // Within what a height holds, however large the cells.
  const auto deep = static_cast<int32_t>(std::clamp(std::trunc(outside), -32768.0f, 0.0f));
  // With outside at -300, deep water is -300 and the shore -30.
  const auto shore = static_cast<int32_t>(std::clamp(std::trunc(0.1f * outside), -32768.0f, 0.0f));
  auto at = [e, cols](int32_t i, int32_t j) -> int16_t& {
    return e[static_cast<size_t>(i) * static_cast<size_t>(cols) + static_cast<size_t>(j)];
  };
  const auto deep16 = static_cast<int16_t>(deep);
  const auto shore16 = static_cast<int16_t>(shore);
  // The border of the grid is deep water wherever it is not land.
  for (int32_t j = 0; j < cols; ++j) {
    // Land is a height of 1 or more, so a 0 counts as water.
    if (at(0, j) < 1) at(0, j) = deep16;
    if (at(rows - 1, j) < 1) at(rows - 1, j) = deep16;
  }
  for (int32_t i = 0; i < rows; ++i) {
    if (at(i, 0) < 1) at(i, 0) = deep16;
    if (at(i, cols - 1) < 1) at(i, cols - 1) = deep16;
  }
  // Water beside land is shallow, all other water deep.
  for (int32_t i = 1; i < rows - 1; ++i) {
    for (int32_t j = 1; j < cols - 1; ++j) {
      if (at(i, j) >= 1) continue;
      const bool by_land = at(i, j - 1) > 0 || at(i, j + 1) > 0 || at(i - 1, j) > 0 || at(i + 1, j) > 0;
      // Both values are 0 or below, so cells already rewritten still read as water and the scan
      // order does not alter the by_land test.
      at(i, j) = by_land ? shore16 : deep16;
    }
  }
  // Three passes of smoothing in place, so the shelf falls off gradually.
  for (int pass = 0; pass < 3; ++pass) {
    for (int32_t i = 1; i < rows - 1; ++i) {
      for (int32_t j = 1; j < cols - 1; ++j) {
        const int32_t v = at(i, j);
        const int32_t w = at(i, j - 1), east_value = at(i, j + 1), s = at(i - 1, j), n = at(i + 1, j);
        const int32_t sum = v + w + east_value + s + n;
        // Deep water takes the mean of itself and its four neighbours: -300 beside one -30 and
        // three -300 becomes -246. Cells exactly at the shore value stay as they are.
        if (v < shore) {
          at(i, j) = static_cast<int16_t>(sum / 5);
        } else if (v > shore && (v < 0 || w < 0 || east_value < 0 || s < 0 || n < 0)) {
          // Higher cells that touch water, low land included, are averaged with the shore depth
          // taken off the sum: 10 beside one -30 and three 10s, with the shore at -30, becomes (10
          // + 30) / 5 = 8.
          at(i, j) = static_cast<int16_t>((sum - shore) / 5);
        }
      }
    }
  }
}

float grid_ground_height(const int16_t* grid, int32_t rows, int32_t cols, float cell, float outside, float x,
                         float z) {
  if (!grid || rows < min_grid_lines || cols < min_grid_lines || !(cell > 0.0f)) return outside;
  const float fx = x / cell, fz = z / cell;
  // Written so that a NaN fails the test before any conversion.
  if (!(fx >= 0.0f && fx <= static_cast<float>(cols - 2) && fz >= 0.0f && fz <= static_cast<float>(rows - 2)))
    return outside;
  // The test above caps both indices at the last line but one, so the reads at +1 and +cols stay
  // inside the grid.
  const auto j = static_cast<int32_t>(fx), i = static_cast<int32_t>(fz);
  const float u = fx - static_cast<float>(j), v = fz - static_cast<float>(i);
  const int16_t* e = grid + static_cast<size_t>(i) * static_cast<size_t>(cols) + j;
  const auto c = static_cast<size_t>(cols);
  const float h00 = e[0], h10 = e[1], h01 = e[c], h11 = e[c + 1];
  // The north-west triangle; the line below is the south-east one. With corners h00 = 0, h10 = 10,
  // h01 = 20 and h11 = 30, u = 0.25 and v = 0.75 give 2.5 + 15 = 17.5. Both formulas agree on the
  // diagonal u = v, so there is no step.
  if (v > u) return h00 + (h11 - h01) * u + (h01 - h00) * v;
  return h00 + (h10 - h00) * u + (h11 - h10) * v;
}

bool scenery_ground::load(const std::string& folder, std::string& reason) {
  const std::string header_path = first_file_in_folder(folder, "*.hdr");
  const std::string matrix_path = first_file_in_folder(folder, "*.bin");
  if (header_path.empty() || matrix_path.empty()) {
    reason = "no elevation header and matrix in " + folder;
    return false;
  }
  elevation_header h;
  std::unique_ptr<int16_t[]> raw;
  // The header has to be read first, as it supplies the rows and columns for the matrix.
  if (!read_elevation_header(header_path, h, reason) || !read_elevation_matrix(matrix_path, h.rows, h.cols, raw, reason))
    return false;
  const size_t count = static_cast<size_t>(h.rows) * static_cast<size_t>(h.cols);
  std::unique_ptr<int16_t[]> grid(new (std::nothrow) int16_t[count]);
  if (!grid) {
    reason = "there is no memory for the grid";
    return false;
  }
  // One degree over 1200 rows gives cells of 92.6 m, and an outside altitude of -277.8 m.
  const float cell = (h.north - h.south) * scenery_metres_per_degree / static_cast<float>(h.rows);
  const float outside = -3.0f * cell;
  resample_elevations(h, raw.get(), outside, grid.get());
  if (!h.has_depth) fill_sea_floor(grid.get(), h.rows, h.cols, outside);
  // Nothing above touches the members, so a failed load leaves the earlier ground in use.
  header_ = h;
  cell_ = cell;
  outside_ = outside;
  heights_ = std::move(grid);
  return true;
}

void scenery_ground::geo_to_grid(float lon, float lat, float* x, float* z) const {
  const elevation_header& h = header_;
  // Before a load there are no bounds to work from, so both axes are scaled alike. With a grid,
  // the offset from the middle meridian shrinks by the cosine of the latitude: at 60 degrees north
  // the east edge lands at 0.5 * 0.5 + 0.5 = 0.75 of the grid's width.
  if (!heights_) {
    *x = lon * scenery_metres_per_degree;
    *z = lat * scenery_metres_per_degree;
    return;
  }
  *z = static_cast<float>(h.rows) * (lat - h.south) / (h.north - h.south) * cell_;
  *x = static_cast<float>(h.cols) *
       (std::cos(lat / degrees_per_radian) * (lon - 0.5f * (h.east + h.west)) / (h.east - h.west) + 0.5f) * cell_;
}

// Before a load the grid is null and outside_ is 0, so the answer is 0.
float scenery_ground::height_at(float x, float z) const {
  return grid_ground_height(heights_.get(), header_.rows, header_.cols, cell_, outside_, x, z);
}
