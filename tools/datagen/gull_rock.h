#pragma once
// The second sample scenery, Gull Rock, east of Sample Bay: its ground,
// objects, places and runway, so that the chart has another scenery to
// browse and move to.
#include <string>

// A runway the generator lays, as its object line and runways.txt give it:
// the end the strip runs from, m east and north of the scenery's middle;
// its heading (rad: 0 runs east from that end, a quarter turn south); its
// length and width, m.
struct sample_runway {
  double east_m, north_m;
  float heading, length, width;
};

// The strips of Gull Rock.
extern const sample_runway gull_rock_runways[1];

// Degrees east and north of a point m east and north of Gull Rock's middle.
void gull_rock_degrees(double east_m, double north_m, double* lon, double* lat);
// The ground of Gull Rock there, m above the sea (below 0 under water).
double gull_rock_ground(double east_m, double north_m);

bool write_gull_rock(const std::string& run);
