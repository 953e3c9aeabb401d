#include "tools/datagen/sample_world.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/fs/fs.h"
#include "tools/datagen/output_files.h"
#include "tools/datagen/sample_models.h"
#include "vehicle/vehicle.h"

namespace {

// A small bay: a square tile of one tenth of a degree with an island in the
// middle of open water, 64 x 64 heights in metres.
constexpr const char* scenery_folder = "Sample Bay";
constexpr int grid_size = 64;
constexpr double west = 5.0;
constexpr double south = 43.0;
constexpr double tile_degrees = 0.1;
constexpr int island_height_m = 40;
constexpr int sea_depth_m = -20;

std::string degrees_text(double value) {
  char text[32];
  std::to_chars_result r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
  return std::string(text, r.ptr);
}

// One header line: the key padded to 23 characters, "= " and the value. The
// value must be one word: the elevation reader takes the third word of
// every line.
std::string header_line(const char* key, const std::string& value) {
  std::string line = key;
  line.resize(23, ' ');
  return line + "= " + value + "\n";
}

std::string elevation_header() {
  std::string h;
  h += header_line("file_title", "has_depth");
  h += header_line("data_format", "int16");
  h += header_line("map_projection", "Lat/Lon");
  h += header_line("left_map_x", degrees_text(west));
  h += header_line("lower_map_y", degrees_text(south));
  h += header_line("right_map_x", degrees_text(west + tile_degrees));
  h += header_line("upper_map_y", degrees_text(south + tile_degrees));
  h += header_line("number_of_rows", std::to_string(grid_size));
  h += header_line("number_of_columns", std::to_string(grid_size));
  h += header_line("elev_m_unit", "meters");
  h += header_line("elev_m_minimum", std::to_string(sea_depth_m));
  h += header_line("elev_m_maximum", std::to_string(island_height_m));
  h += header_line("elev_m_missing_flag", "-9999");
  return h;
}

// Rows from the southern edge, each from west to east, signed 16-bit
// little-endian: a round island whose shore falls off into the bay.
std::vector<uint8_t> elevation_matrix() {
  std::vector<uint8_t> bytes;
  bytes.reserve(static_cast<size_t>(grid_size) * grid_size * 2);
  const double centre = (grid_size - 1) / 2.0;
  const double radius = grid_size / 4.0;
  for (int row = 0; row < grid_size; ++row) {
    for (int col = 0; col < grid_size; ++col) {
      double r = std::hypot(col - centre, row - centre) / radius;
      double h = r < 1.0 ? island_height_m * std::cos(r * 1.5707963) : sea_depth_m * std::min(1.0, (r - 1.0) * 2.0);
      auto v = static_cast<int16_t>(std::lround(h));
      auto u = static_cast<uint16_t>(v);
      bytes.push_back(static_cast<uint8_t>(u & 0xFF));
      bytes.push_back(static_cast<uint8_t>(u >> 8));
    }
  }
  return bytes;
}

struct sample_vehicle {
  const char* folder;
  float length, mass;  // m, kg
  bool sailing;
};

constexpr sample_vehicle sample_vehicles[] = {
    {"Harbour Launch", 6.5f, 1400, false},
    {"Day Sloop", 8.2f, 2100, true},
};

bool make_folder(const std::string& path) {
  if (fs_create_directories(path)) return true;
  std::fprintf(stderr, "cannot create %s\n", path.c_str());
  return false;
}

}  // namespace

bool write_sample_world(const std::string& run) {
  const std::string scenery = run + "/scenery/" + scenery_folder;
  if (!make_folder(scenery)) return false;
  const std::string header = elevation_header();
  const std::vector<uint8_t> matrix = elevation_matrix();
  if (!write_output_file(scenery + "/sample_bay.hdr", header.data(), header.size())) return false;
  if (!write_output_file(scenery + "/sample_bay.bin", matrix)) return false;

  for (const sample_vehicle& v : sample_vehicles) {
    const std::string folder = run + "/vehicles/" + v.folder;
    if (!make_folder(folder)) return false;
    // Every key of the definition, as the vehicle designer writes it.
    auto definition = std::make_unique<vehicle>();
    apply_type_presets(*definition);
    definition->boat_length = v.length;
    definition->mass = v.mass;
    definition->has_sails = v.sailing ? 1 : 0;
    definition->camera_y = 1.4f;  // m: the helmsman's eye above the waterline
    definition->camera_z = -1.0f;
    if (!write_vehicle_cfg(*definition, (folder + "/vehicle.cfg").c_str())) {
      std::fprintf(stderr, "cannot write %s/vehicle.cfg\n", folder.c_str());
      return false;
    }
    if (!write_vehicle_model(folder, v.sailing)) return false;
  }
  return true;
}
