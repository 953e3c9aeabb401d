#pragma once
// Helpers of the terrain tests: a private data tree as the working folder,
// the world's values the terrain reads put back around each test, and
// writers of elevation files.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "terrain/terrain.h"

class terrain_test : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes a file under the working folder (folders made as needed).
  void write_file(const std::string& relative, const std::string& bytes) const;
  void write_file(const std::string& relative, const std::vector<uint8_t>& bytes) const;
  bool file_exists(const std::string& relative) const;
  std::string read_file(const std::string& relative) const;
  // How often the text occurs in the application's log.
  static int log_count(const char* text);

  std::string root;
  std::string previous;
};

// The 13 header lines as the designer writes them.
struct header_values {
  std::string title = "plain";
  std::string format = "int16";
  std::string west = "10.000000", south = "50.000000", east = "10.010000", north = "50.010000";
  std::string rows = "4", cols = "4";
  std::string minimum = "-64", maximum = "1024", missing = "-9999";
};
std::string header_text(const header_values& v);

// Signed 16-bit little-endian values.
std::vector<uint8_t> matrix_bytes(const std::vector<int16_t>& values);

// Puts a grid of rows x cols heights (row-major, southern row first) in
// place directly, with zeroed maps.
void set_grid(terrain& land, int32_t rows, int32_t cols, float cell_size, const std::vector<int16_t>& heights);

// A 600 x 600 grid of saw-tooth ridges up to 900 m high every few cells,
// 30 m apart, with its patch grids made and the ground below it at -90 m:
// steep enough that every level of detail and the edge fitting move heights.
void set_sawtooth_grid(terrain& land);
