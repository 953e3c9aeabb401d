#pragma once
// The shape of the Sample Bay scenery: an island with two hills, sand
// beaches, a harbour basin behind a breakwater with a low waterfront and a
// quay on its northern side, a channel dredged from its mouth, and open sea
// shelving to 40 m. The generator
// samples it into the elevation matrix; the tests compare the loaded grid
// against it at the same geographic positions.
//
// Positions are metres east and north of the tile's centre, measured along
// the ground (a degree of longitude shrinks with the cosine of the
// latitude), or degrees; heights are metres above the sea, depths negative.
#include <algorithm>
#include <cmath>

namespace sample_bay {

// The tile: 0.1 by 0.1 degrees from 5 E 43 N, 512 x 512 heights.
constexpr double west = 5.0;
constexpr double south = 43.0;
constexpr double tile_degrees = 0.1;
constexpr int grid_lines = 512;
constexpr double metres_per_degree = 111120.0;
constexpr double centre_lon = west + 0.5 * tile_degrees;
constexpr double centre_lat = south + 0.5 * tile_degrees;

// The island: an ellipse north of the tile's centre, so that the harbour
// on its south coast lies at the centre.
constexpr double island_east = 0.0, island_north = 1500.0;
constexpr double island_half_width = 2400.0, island_half_height = 1600.0;
// Beaches rise to this height, m, over this share of the island's radius.
constexpr double beach_top = 3.0, beach_share = 0.1;
// The plain behind them rises this much more over this share.
constexpr double plain_rise = 20.0, plain_share = 0.5;
// Open water shelves to this depth over this share beyond the coast.
constexpr double open_sea_depth = -40.0, shelf_share = 0.6;

struct hill {
  double east, north, summit, spread;  // m; spread is the bell's radius
};
constexpr hill west_hill{-700.0, 1700.0, 120.0, 330.0};
constexpr hill east_hill{900.0, 1200.0, 80.0, 260.0};

// The harbour: a round basin dredged to 8 m at the tile's centre, closed to
// the south by a breakwater that leaves a mouth to the east.
constexpr double harbour_east = 0.0, harbour_north = 0.0;
constexpr double basin_radius = 300.0, breakwater_width = 45.0;
constexpr double basin_depth = -8.0, breakwater_top = 3.0;
constexpr double mouth_east = 150.0;
// The channel dredged to the basin's depth from inside the mouth, south-east
// between the lateral marks, to where the sea is deeper than the basin; m
// from the tile's centre, and its half-width.
constexpr double channel_start_east = 200.0, channel_start_north = -200.0;
constexpr double channel_end_east = 520.0, channel_end_north = -560.0;
constexpr double channel_half_width = 50.0;

// The quay along the basin's northern edge: its line (where the object
// stands, at the sea level) lies quay_north m north of the tile's centre,
// its face toward the basin quay_face m south of that line, and its top
// quay_top m above the sea, quay_half_length m each way east and west.
// Bollards stand bollard_setback m behind the face, every bollard_spacing
// m, the middle two either side of the berth's centre.
constexpr double quay_north = 292.0, quay_face = 3.5, quay_top = 1.5, quay_half_length = 50.0;
constexpr double bollard_setback = 0.8, bollard_spacing = 12.0;
// The timber pier in the basin's north-west: its root pier_east m east and
// pier_root_north m north of the tile's centre, running pier_length m south
// from there, pier_half_width m each side of its line, its deck pier_top m
// above the sea.
constexpr double pier_east = -120.0, pier_root_north = 250.0, pier_length = 40.0, pier_half_width = 2.0;
constexpr double pier_top = 1.5;
// The waterfront behind it: land within waterfront_width m of the basin's
// edge is levelled to waterfront_height m above the sea, a little below the
// quay's top, and rises back to the island's height over waterfront_rise m.
constexpr double waterfront_height = 1.0, waterfront_width = 60.0, waterfront_rise = 120.0;

inline double smoothstep(double t) {
  t = std::clamp(t, 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

// Whether a point lies over the channel: within its half-width of the
// line between its two ends.
inline bool in_channel(double e, double n) {
  const double de = channel_end_east - channel_start_east, dn = channel_end_north - channel_start_north;
  const double length = std::hypot(de, dn);
  const double pe = e - channel_start_east, pn = n - channel_start_north;
  const double along = (pe * de + pn * dn) / length;
  const double across = std::abs(pe * dn - pn * de) / length;
  return along >= 0.0 && along <= length && across <= channel_half_width;
}

inline double hill_height(const hill& h, double e, double n) {
  const double r = std::hypot(e - h.east, n - h.north) / h.spread;
  return h.summit * std::exp(-r * r);
}

// Height at metres east and north of the tile's centre.
inline double height_at_metres(double e, double n) {
  const double d = std::hypot((e - island_east) / island_half_width, (n - island_north) / island_half_height);
  double h;
  if (d < 1.0) {
    const double q = 1.0 - d;
    const double land = beach_top * std::min(q / beach_share, 1.0) + plain_rise * smoothstep((q - beach_share) / plain_share);
    h = std::max({land, hill_height(west_hill, e, n), hill_height(east_hill, e, n)});
  } else {
    h = open_sea_depth * smoothstep((d - 1.0) / shelf_share);
  }
  const double r = std::hypot(e - harbour_east, n - harbour_north);
  if (r < basin_radius) return basin_depth;
  if (h > waterfront_height)
    h = waterfront_height +
        (h - waterfront_height) * smoothstep((r - basin_radius - waterfront_width) / waterfront_rise);
  if (r < basin_radius + breakwater_width && n < harbour_north && e < harbour_east + mouth_east)
    return std::max(h, breakwater_top);
  if (in_channel(e, n)) return std::min(h, basin_depth);
  return h;
}

// Metres east and north of the tile's centre of a geographic position.
inline void metres_of(double lon, double lat, double* e, double* n) {
  *e = (lon - centre_lon) * metres_per_degree * std::cos(lat / 57.29578);
  *n = (lat - centre_lat) * metres_per_degree;
}

inline double height_at(double lon, double lat) {
  double e = 0, n = 0;
  metres_of(lon, lat, &e, &n);
  return height_at_metres(e, n);
}

}  // namespace sample_bay
