#pragma once
// The elevation files of a scenery folder: the text header ("*.hdr", 13
// lines of "key = value", read as words: the third word of every line) and
// the matrix ("*.bin", rows x cols signed 16-bit little-endian heights in
// metres, the southern row first, each row west to east, no header).
//
// Both come from outside the program (the designer, other users, peers), so
// every value is checked before it sizes or divides anything.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Rows and columns a grid may have: two are needed for a cell, and the
// upper bound keeps a grid and its two maps within 1 GB.
constexpr int32_t min_grid_lines = 2;
constexpr int32_t max_grid_lines = 16384;

constexpr int elevation_header_lines = 13;

struct elevation_header {
  bool has_depth = false;      // the title holds "has_depth" or the minimum is above 2 m
  bool int16_format = false;   // the data format word is exactly "int16"
  float west = 0, south = 0;   // degrees east and north
  float east = 0, north = 0;
  int32_t rows = 0, cols = 0;
  float min_elevation = 0, max_elevation = 0;  // m, as declared
  int32_t missing_value = 0;
  // The value word of every line as read (empty where a line had none), so
  // that a header written back keeps what was not changed as it was read.
  std::array<std::string, elevation_header_lines> words;
};

// The 13 header lines, each key padded so that its equals sign stands in
// column 24, bounds with six decimals, lines ended by CR LF. The minimum and
// maximum are what the header declares (the designer writes -64 and 1024).
std::string elevation_header_text(double west, double south, double east, double north, int32_t rows, int32_t cols,
                                  int32_t minimum, int32_t maximum);
// The same lines with the title word, the declared limits as they are to
// be written and the line end given (the importer of older sceneries
// titles its header with the scenery and ends its lines with a line feed).
std::string elevation_header_text(std::string_view title, double west, double south, double east, double north,
                                  int32_t rows, int32_t cols, std::string_view minimum, std::string_view maximum,
                                  std::string_view line_end);

// Degrees as a header writes them: six decimals of the shortest decimal
// that reads back as the same float (43.1 held in a float gives 43.100000,
// not 43.099998).
std::string float_degrees_text(float degrees);
// The degrees of a bound with six decimals: the word read for it while it
// still reads as the value held, else float_degrees_text.
std::string shown_degrees_text(std::string_view word_read, float degrees);
// The header written back over the one read (a header with no words for
// one never read): every value word as it was read, but the bounds and
// counts given where they differ from what their words read as. Lines
// without a word take what a new header holds: the title "has_depth", the
// declared limits -64 and 1024 and the missing flag -9999. Lines end in
// CR LF.
std::string elevation_header_text(const elevation_header& read, float west, float south, float east, float north,
                                  int32_t rows, int32_t cols);

// Reads the header's words. False, with the reason, when a line is missing,
// a value is not a number or is not finite, the data format is not "int16",
// the counts lie outside 2..16384, or the bounds are empty or off the globe.
bool parse_elevation_header(std::string_view text, elevation_header& out, std::string& reason);

// The first file matching the pattern in the folder ("*.hdr", "*.bin"),
// as a data-tree path, or empty.
std::string first_file_in_folder(const std::string& folder, const char* pattern);

// Reads a header file (at most 64 KB) and parses it; the reason names what
// was refused.
bool read_elevation_header(const std::string& path, elevation_header& out, std::string& reason);

// The raw matrix: rows x cols values. False, with the reason, when the file
// cannot be opened or holds fewer than rows x cols values (checked before
// anything is allocated) or memory runs out.
bool read_elevation_matrix(const std::string& path, int32_t rows, int32_t cols, std::unique_ptr<int16_t[]>& out,
                           std::string& reason);

// Turns the raw matrix of a header into square cells of the grid's cell
// size: every row is stretched about its middle column by 1 / cos(latitude);
// missing values and values beyond 10000 m become 0; columns that fall off
// the matrix get `outside` (the out-of-grid altitude). `grid` receives rows x
// cols values.
void resample_elevations(const elevation_header& h, const int16_t* raw, float outside, int16_t* grid);
