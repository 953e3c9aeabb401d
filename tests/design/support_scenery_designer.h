#pragma once
// Helpers of the scenery designer tests: a private data tree as the working
// folder, the designer's state fresh around each test, and small elevation
// files written through the scenery's own header writer.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

class scenery_designer_test : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Files under the working folder (folders made as needed).
  void write_file(const std::string& relative, const std::string& bytes) const;
  void write_file(const std::string& relative, const std::vector<uint8_t>& bytes) const;
  bool file_exists(const std::string& relative) const;
  std::string read_file(const std::string& relative) const;
  // How often the text occurs in the application's log.
  static int log_count(const char* text);

  // "scenery/Design/grid.hdr" and ".bin" for a rows x cols matrix over the
  // given bounds, and the designer pointed at them.
  void write_scenery(int32_t rows, int32_t cols, const std::vector<int16_t>& heights, double south = 0.0,
                     double north = 0.00054);
  // The designer holding the heights directly (row-major from the south)
  // with a 30 m cell, as a load would leave it.
  static void hold_matrix(int32_t rows, int32_t cols, const std::vector<int16_t>& heights);
  static std::vector<int16_t> held_heights();

  std::string root;
  std::string previous;
};

// The display tests' square GL window of `side` pixels with the
// application's device on it. Skipped (false, with the reason) where there
// is no display or only the null device; a window or device that is not
// made fails the test.
bool open_designer_window(const char* class_name, uint32_t side, std::string& why);
void close_designer_window(const char* class_name);
// What `draw` leaves in the back buffer, top row first, as 0xRRGGBB.
std::vector<uint32_t> read_back_square(uint32_t side);

struct grid_vertex;
// The edit grid's vertices as they stand in the vertex buffer; empty
// without one.
std::vector<grid_vertex> grid_vertices();

// Signed 16-bit little-endian values.
std::vector<uint8_t> matrix_bytes(const std::vector<int16_t>& values);
