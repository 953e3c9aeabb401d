#pragma once
// The ground of a scenery from its elevation files alone, as the program
// stands things on it: the matrix resampled into square cells, the sea
// floor made where the header gives no depths, and heights by the triangle
// rule of the cells (each split along its south-west to north-east
// diagonal). The land uses the same two steps on its own grid; tools that
// place things on the ground read it here without the scene.
#include <cstdint>
#include <memory>
#include <string>

#include "terrain/elevation_files.h"

// Metres in a degree of latitude, and of longitude at the equator.
constexpr float scenery_metres_per_degree = 111120.0f;

// Water cells of a grid of land heights become a sea floor: deep along the
// border and away from land, shallow beside it (at a tenth of `outside`,
// the out-of-grid altitude, which is below 0), smoothed in three passes so
// that the shelf falls off gradually.
void fill_sea_floor(int16_t* grid, int32_t rows, int32_t cols, float outside);

// The height at grid metres (x east, z north from the south-west corner)
// of a grid of `cell` metre cells; `outside` off the grid and for a
// position that is not a number.
float grid_ground_height(const int16_t* grid, int32_t rows, int32_t cols, float cell, float outside, float x,
                         float z);

class scenery_ground {
 public:
  // Reads the first "*.hdr" and "*.bin" of a data-tree folder. False, with
  // the reason, when either is missing or refused.
  bool load(const std::string& folder, std::string& reason);

  // Degrees east and north to grid metres; the columns shrink toward the
  // poles as the program's grid does.
  void geo_to_grid(float lon, float lat, float* x, float* z) const;
  // Height above the sea at grid metres.
  float height_at(float x, float z) const;

  float cell_size() const { return cell_; }
  float outside() const { return outside_; }

 private:
  elevation_header header_;
  float cell_ = 0;
  float outside_ = 0;
  std::unique_ptr<int16_t[]> heights_;
};
