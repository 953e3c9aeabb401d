#pragma once
// The sample content of the program's indexes: one scenery, Sample Bay
// (elevation header and matrix, texture rules and their pictures, the
// texture map and the topographic maps), and two vehicle folders.
#include <cstdint>
#include <string>
#include <vector>

// Writes them under the run folder; false (with a message on stderr) when a
// file cannot be written.
bool write_sample_world(const std::string& run);

// A square elevation grid: its south-west corner and side in degrees, and
// the heights along each side.
struct scenery_grid {
  double west, south, degrees;
  int lines;
};

// The ground of one sample scenery in "scenery/<folder>": the elevation
// header and matrix ("<stem>.hdr", "<stem>.bin"; heights row by row from
// the south, whole metres), the sample texture rules with their pictures,
// and the texture and topographic maps made by the terrain's own code.
bool write_sample_ground(const std::string& run, const char* folder, const char* stem,
                         const std::vector<int16_t>& values, const scenery_grid& grid);
