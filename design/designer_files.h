#pragma once
// The scenery files the designer writes and reads back: the elevation header
// and matrix, scenery.txt and txt.bmp of the designer's scenery. Every
// writer replaces its file whole and answers whether it was written (a
// failure is logged with the path).
#include <cstdint>
#include <string>

bool write_elevation_header();
bool write_elevation_matrix();
// The header of a rows x cols matrix over the designer's bounds, and a
// matrix of that size holding only zeros (streamed: no matrix is held),
// each under the designer's matrix name whether or not a matrix is held.
bool write_elevation_header(int32_t rows, int32_t cols);
bool write_zero_matrix(int32_t rows, int32_t cols);
// The header's lines of the bounds.
enum header_bound_line : int32_t { header_line_west = 4, header_line_south, header_line_east, header_line_north };
// A bound of the designer (by its line of the header) as the header gives it while the value held is the one its file
// holds, else the value's shortest decimal, with six decimals; and that
// decimal as a number.
std::string designer_bound_text(int32_t line, float value);
double designer_bound_degrees(int32_t line, float value);
// The data-tree path of the designer's header or matrix (".hdr", ".bin");
// empty when a name is not a plain file name.
std::string designer_matrix_path(const char* extension);
// Reads scenery.txt along the resource search path (the designer's scenery
// first) into the designer's rules; false when it is not found.
bool read_texture_rules();
bool write_scenery_txt();
// Reads txt.bmp into the texture index map; false, with the map as it was,
// when no map is held or the file is missing or not a map of the matrix's
// size. A file that is there but not read is logged, and `refused` (when
// given) takes the reason; it stays empty for a missing file.
bool read_texture_map(std::string* refused = nullptr);
bool save_texture_map();

// Replaces a file of the designer whole; false, with the path logged, when
// it was not written.
bool write_designer_file(const std::string& path, const void* data, size_t size);
// Reads a whole file of at most `limit` bytes; false when it is missing,
// larger or unreadable.
bool read_designer_file(const std::string& path, size_t limit, std::string& out);
