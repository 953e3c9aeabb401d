#include "tools/datagen/gull_rock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/datagen/output_files.h"
#include "tools/datagen/sample_world.h"
#include "tools/datagen/texture_canvas.h"

namespace {

// A small scenery east of Sample Bay: 64 x 64 heights over 0.05 degree from
// 5.1 E 43.0 N (cells of about 87 m), an islet with a grass strip in open
// water.
constexpr const char* folder = "Gull Rock";
constexpr double west = 5.1, south = 43.0, side_degrees = 0.05;
constexpr int lines = 64;
constexpr double centre_lon = west + 0.5 * side_degrees, centre_lat = south + 0.5 * side_degrees;
constexpr double metres_per_degree = 111120.0;
// The islet's half length (east-west) and half width, m.
constexpr double islet_length = 900.0, islet_width = 400.0;

double metres_east(double lon) { return (lon - centre_lon) * metres_per_degree * std::cos(centre_lat * 0.0174532925); }
double metres_north(double lat) { return (lat - centre_lat) * metres_per_degree; }

// Flat-topped islet, 4 m at its shore to 16 m at its middle, the sea floor
// falling from 5 to 40 m deep away from it.
double height_at(double lon, double lat) {
  const double d = std::hypot(metres_east(lon) / islet_length, metres_north(lat) / islet_width);
  if (d < 1) return 4.0 + 12.0 * (1.0 - d);
  return -5.0 - 35.0 * std::min(1.0, (d - 1.0) / 2.0);
}

std::vector<int16_t> heights() {
  std::vector<int16_t> values;
  const double step = side_degrees / lines;
  for (int row = 0; row < lines; ++row)
    for (int col = 0; col < lines; ++col)
      values.push_back(static_cast<int16_t>(std::lround(height_at(west + col * step, south + row * step))));
  return values;
}

std::string line_at(double e, double n, const char* rest) {
  double lon = 0, lat = 0;
  gull_rock_degrees(e, n, &lon, &lat);
  char line[256];
  std::snprintf(line, sizeof line, "%8.6f   %8.6f   %s\n", lon, lat, rest);
  return line;
}

std::string objects_txt() {
  double lon = 0, lat = 0;
  char line[256];
  std::string t = "// Gull Rock: a grass strip along the islet and a mark off its eastern point.\n";
  for (const sample_runway& r : gull_rock_runways) {
    gull_rock_degrees(r.east_m, r.north_m, &lon, &lat);
    // Runway patch: altitude 0, heading, length and width in hundreds of metres.
    std::snprintf(line, sizeof line, "common\\runway_gull.jpg\t%f\t%f\t0\t%f\t%f\t1\t%f\n", lon, lat, r.heading,
                  r.length / 100.0f, r.width / 100.0f);
    t += line;
  }
  gull_rock_degrees(1150, 0, &lon, &lat);
  std::snprintf(line, sizeof line, "common\\lateral_green.def\t%f\t%f\t0\t0\t1\t1\t1\n", lon, lat);
  t += line;
  return t;
}

// The strips as the program writes them back from their objects.
std::string runways_txt() {
  std::string t;
  for (const sample_runway& r : gull_rock_runways) {
    double lon = 0, lat = 0;
    gull_rock_degrees(r.east_m, r.north_m, &lon, &lat);
    char line[128];
    std::snprintf(line, sizeof line, "%8.6f\t%8.6f\t%8.6f\t%8.6f\n", lon, lat, r.heading, r.length);
    t += line;
  }
  return t;
}

image strip_picture() {
  image img = make_argb_picture(64, 64);
  for (uint32_t y = 0; y < 64; ++y)
    for (uint32_t x = 0; x < 64; ++x) {
      const bool edge = x < 4 || x > 59;
      const float g = edge ? 0.85f : 0.35f + 0.05f * static_cast<float>((x * 7 + y * 13) % 5) / 4.0f;
      put_texel(img, x, y, argb_of(g * 0.8f, g, g * 0.6f));
    }
  return img;
}

bool write_text(const std::string& path, const std::string& text) {
  return write_output_file(path, text.data(), text.size());
}

}  // namespace

// The grass strip along the islet's east-west spine, run from its west end.
const sample_runway gull_rock_runways[1] = {{-400, 0, 0, 800, 30}};

void gull_rock_degrees(double east_m, double north_m, double* lon, double* lat) {
  *lon = centre_lon + east_m / (metres_per_degree * std::cos(centre_lat * 0.0174532925));
  *lat = centre_lat + north_m / metres_per_degree;
}

double gull_rock_ground(double east_m, double north_m) {
  double lon = 0, lat = 0;
  gull_rock_degrees(east_m, north_m, &lon, &lat);
  return height_at(lon, lat);
}

bool write_gull_rock(const std::string& run) {
  if (!write_sample_ground(run, folder, "gull_rock", heights(), {west, south, side_degrees, lines})) return false;
  const std::string scenery = run + "/scenery/" + folder + "/";
  return write_picture(run + "/common/runway_gull.jpg", strip_picture(), image_file_format::jpg) &&
         write_text(scenery + "objects.txt", objects_txt()) &&
         write_text(scenery + "locations.txt", line_at(-600, 250, "1.571") + line_at(1000, -500, "4.712")) &&
         write_text(scenery + "titles.txt", line_at(-200, 450, "Gull Rock") + line_at(1150, 120, "East Point")) &&
         write_text(scenery + "runways.txt", runways_txt());
}
