// Conversions between grid, world and geographic coordinates. Grid x runs
// east along the columns and z north along the rows from the south-west
// corner; world = grid - floating-origin offset.
#include <cmath>

#include "app/globals.h"
#include "terrain/terrain.h"

namespace {

constexpr float metres_per_degree = 111120.0f;
constexpr float degrees_per_radian = 57.29578f;

}  // namespace

// Latitude is linear in z and must be computed first, because the longitude line reads it back
// through the pointer. Dividing by its cosine widens the offset from the middle meridian: at
// latitude 60, a point a quarter of the grid's width east of centre comes out at the east bound.
void terrain::grid_to_geo(float* lon, float* lat, float x, float z) const {
  // Without a grid both axes use one plain scale with no cosine, which also avoids dividing by
  // zero rows or columns.
  if (cols == 0 || rows == 0) {
    *lon = x / metres_per_degree;
    *lat = z / metres_per_degree;
    return;
  }
  *lat = z / cell_size * (north - south) / static_cast<float>(rows) + south;
  *lon = (x / cell_size / static_cast<float>(cols) - 0.5f) * (east - west) / std::cos(*lat / degrees_per_radian) +
         0.5f * (east + west);
}

// Inverts grid_to_geo using the cosine of the given latitude. Nothing is clamped, so places
// outside the bounds give coordinates off the grid.
void terrain::geo_to_grid(float lon, float lat, float* x, float* z) const {
  if (cols == 0 || rows == 0) {
    *x = lon * metres_per_degree;
    *z = lat * metres_per_degree;
    return;
  }
  *z = static_cast<float>(rows) * (lat - south) / (north - south) * cell_size;
  *x = static_cast<float>(cols) *
       (std::cos(lat / degrees_per_radian) * (lon - 0.5f * (east + west)) / (east - west) + 0.5f) * cell_size;
}

// Leaves out the cosine, so columns 0 and cols fall on the west and east bounds at every latitude.
void terrain::grid_to_geo_flat(float* lon, float* lat, float x, float z) const {
  if (cols == 0 || rows == 0) {
    grid_to_geo(lon, lat, x, z);
    return;
  }
  *lat = z / cell_size * (north - south) / static_cast<float>(rows) + south;
  *lon = (x / cell_size / static_cast<float>(cols) - 0.5f) * (east - west) + 0.5f * (east + west);
}

void terrain::geo_to_grid_flat(float lon, float lat, float* x, float* z) const {
  // The fallback in geo_to_grid has no cosine either, so it serves here unchanged.
  if (cols == 0 || rows == 0) {
    geo_to_grid(lon, lat, x, z);
    return;
  }
  *z = static_cast<float>(rows) * (lat - south) / (north - south) * cell_size;
  *x = static_cast<float>(cols) * ((lon - 0.5f * (east + west)) / (east - west) + 0.5f) * cell_size;
}

void terrain::world_to_geo(float* lon, float* lat, float x, float z) const {
  grid_to_geo(lon, lat, x + g_world.origin_offset.x, z + g_world.origin_offset.z);
}

void terrain::geo_to_world(float lon, float lat, float* x, float* z) const {
  // The offset is in metres, so it comes off only after the conversion from degrees.
  geo_to_grid(lon, lat, x, z);
  *x -= g_world.origin_offset.x;
  *z -= g_world.origin_offset.z;
}
