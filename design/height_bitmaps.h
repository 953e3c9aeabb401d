#pragma once
// Height bitmaps for outside paint programs and the topographic maps of the
// designer's matrix. The bitmaps are 8-bit, one pixel a matrix cell, rows
// from the south, each row padded to a multiple of 4 bytes; their scale is
// kept in export_params.txt. Every writer replaces its file whole and
// answers whether it was written; every reader refuses a file it cannot
// take whole and changes nothing then.
#include <cstdint>
#include <string>
#include <vector>

// Pixels: height x 256 / highest (elevation) or height x 256 / lowest
// (depth), limited to 0..255.
bool export_elevation_bmp(const std::string& path);
bool export_depth_bmp(const std::string& path);
// Heights back from the pixels by the scale held in the designer: an
// elevation pixel sets its cell, a depth pixel of 0 leaves its cell.
// Refused unless the file is an uncompressed 8-bit bitmap of the matrix's
// size.
bool import_elevation_bmp(const std::string& path);
bool import_depth_bmp(const std::string& path);
// Lowest and highest height, one a line. The reader takes two whole numbers
// within +-32767 with lowest <= 0 < highest, else changes nothing.
bool write_export_params(const std::string& path);
bool read_export_params(const std::string& path);
// map.jpg (2048 x 2048) and topo.jpg (512 x 512) of the matrix, made in
// memory.
bool write_topo_maps();

// The bitmap files as bytes.
std::vector<uint8_t> elevation_bitmap();
std::vector<uint8_t> depth_bitmap();
