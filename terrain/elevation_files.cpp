/*
 * Writes and parses the text header of an elevation grid, loads its 16-bit heights and resamples
 * them into square cells. A header goes through read_elevation_header to parse_elevation_header;
 * the counts accepted there size the buffer in read_elevation_matrix, and resample_elevations then
 * takes the header and the heights together. The readers fill their output only on success and
 * otherwise return false with a phrase for the reason. The parsed header also keeps its value
 * words, which lets one overload of elevation_header_text write unchanged values back exactly as
 * they were. No state is held between calls.
 */
#include "terrain/elevation_files.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <new>
#include <utility>

#include "platform/fs/fs.h"

namespace {

constexpr int header_lines = elevation_header_lines;
constexpr size_t max_header_bytes = 64 * 1024;
constexpr float degrees_per_radian = 57.29578f;
// Heights beyond this many metres are taken for damaged values.
constexpr int32_t max_plausible_height = 10000;

// Written out instead of calling isspace, which depends on the locale and is undefined for
// negative char values.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The whitespace-separated words of the text, at most `limit` of them.
std::vector<std::string_view> words_of(std::string_view text, size_t limit) {
  // The words are views into the text, so the text must outlive them.
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < text.size() && words.size() < limit) {
    while (i < text.size() && is_blank(text[i])) ++i;
    size_t start = i;
    while (i < text.size() && !is_blank(text[i])) ++i;
    // Blanks at the end of the text leave an empty stretch here, which is not a word.
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

// from_chars takes no leading plus, so it is stepped over. The whole word must be used up, which
// refuses "12m", and the finite test is needed because from_chars accepts "inf" and "nan". The
// output may be changed even when the result is false.
bool whole_float(std::string_view word, float& out) {
  const char* first = word.data();
  if (!word.empty() && word[0] == '+') ++first;
  std::from_chars_result r = std::from_chars(first, word.data() + word.size(), out);
  return r.ec == std::errc() && r.ptr == word.data() + word.size() && std::isfinite(out);
}

// As whole_float: "12.5" stops at the point and is refused, and a number too large for 32 bits
// fails with an error code.
bool whole_int(std::string_view word, int32_t& out) {
  const char* first = word.data();
  if (!word.empty() && word[0] == '+') ++first;
  std::from_chars_result r = std::from_chars(first, word.data() + word.size(), out);
  return r.ec == std::errc() && r.ptr == word.data() + word.size();
}

// to_chars writes a decimal point in any locale and adds no terminator, so the string is built
// from the end pointer.
std::string degrees_text(double value) {
  char text[48];
  std::to_chars_result r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
  return std::string(text, r.ptr);
}

}  // namespace

std::string elevation_header_text(double west, double south, double east, double north, int32_t rows, int32_t cols,
                                  int32_t minimum, int32_t maximum) {
  return elevation_header_text("has_depth", west, south, east, north, rows, cols, std::to_string(minimum),
                               std::to_string(maximum), "\r\n");
}

std::string elevation_header_text(std::string_view title, double west, double south, double east, double north,
                                  int32_t rows, int32_t cols, std::string_view minimum, std::string_view maximum,
                                  std::string_view line_end) {
  const auto line = [line_end](const char* key, std::string_view value) {
    std::string text = key;
    // resize pads short keys but would cut one longer than 23 characters; the longest key here,
    // elev_m_missing_flag, has 19.
    text.resize(23, ' ');
    return text.append("= ").append(value).append(line_end);
  };
  std::string h;
  h += line("file_title", title);
  h += line("data_format", "int16");
  h += line("map_projection", "Lat/Lon");
  h += line("left_map_x", degrees_text(west));
  h += line("lower_map_y", degrees_text(south));
  h += line("right_map_x", degrees_text(east));
  h += line("upper_map_y", degrees_text(north));
  h += line("number_of_rows", std::to_string(rows));
  h += line("number_of_columns", std::to_string(cols));
  h += line("elev_m_unit", "meters");
  h += line("elev_m_minimum", minimum);
  h += line("elev_m_maximum", maximum);
  h += line("elev_m_missing_flag", "-9999");
  return h;
}

std::string float_degrees_text(float degrees) {
  char shortest[48];
  // Without a precision, to_chars gives the shortest digits that identify the float. Reading those
  // back as a double, instead of widening the float, drops its binary rounding error. One byte is
  // held back for the terminator written below.
  const std::to_chars_result r = std::to_chars(shortest, shortest + sizeof shortest - 1, degrees);
  if (r.ec != std::errc()) return degrees_text(degrees);
  *r.ptr = 0;
  double decimal = 0;
  std::from_chars(shortest, r.ptr, decimal);
  return degrees_text(decimal);
}

std::string shown_degrees_text(std::string_view word_read, float degrees) {
  float as_float = 0;
  // An empty word fails whole_float, so word_read[0] below is reached only when there is a
  // character.
  if (!whole_float(word_read, as_float) || as_float != degrees) return float_degrees_text(degrees);
  const char* first = word_read.data() + (word_read[0] == '+' ? 1 : 0);
  // Read as a double, the word keeps digits a float loses: "43.1234567" gives 43.123457, while the
  // float nearest to it would give 43.123455.
  double decimal = 0;
  std::from_chars(first, word_read.data() + word_read.size(), decimal);
  return degrees_text(decimal);
}

std::string elevation_header_text(const elevation_header& read, float west, float south, float east, float north,
                                  int32_t rows, int32_t cols) {
  // Line numbers count from 1, as in the header's layout, and are turned into indexes here.
  const auto word = [&read](int line, std::string_view otherwise) {
    const std::string& w = read.words[static_cast<size_t>(line - 1)];
    return w.empty() ? std::string(otherwise) : w;
  };
  // Compares values, not text: a bound read as "10.50" and still equal to 10.5 is written as
  // "10.50", and a changed one gets six decimals.
  const auto bound = [&read](int line, float value) {
    const std::string& w = read.words[static_cast<size_t>(line - 1)];
    float as_read = 0;
    return whole_float(w, as_read) && as_read == value ? w : float_degrees_text(value);
  };
  const auto count = [&read](int line, int32_t value) {
    const std::string& w = read.words[static_cast<size_t>(line - 1)];
    int32_t as_read = 0;
    return whole_int(w, as_read) && as_read == value ? w : std::to_string(value);
  };
  const auto line = [](const char* key, std::string_view value) {
    std::string text = key;
    text.resize(23, ' ');
    return text.append("= ").append(value).append("\r\n");
  };
  std::string h;
  h += line("file_title", word(1, "has_depth"));
  // Not taken from the words read, because the parser accepts no other format.
  h += line("data_format", "int16");
  h += line("map_projection", word(3, "Lat/Lon"));
  h += line("left_map_x", bound(4, west));
  h += line("lower_map_y", bound(5, south));
  h += line("right_map_x", bound(6, east));
  h += line("upper_map_y", bound(7, north));
  h += line("number_of_rows", count(8, rows));
  h += line("number_of_columns", count(9, cols));
  h += line("elev_m_unit", word(10, "meters"));
  h += line("elev_m_minimum", word(11, "-64"));
  h += line("elev_m_maximum", word(12, "1024"));
  h += line("elev_m_missing_flag", word(13, "-9999"));
  return h;
}

bool parse_elevation_header(std::string_view text, elevation_header& out, std::string& reason) {
  // The value of each line is its third word ("key = value"); a value of
  // more than one word does not shift the lines after it. Blank lines are
  // not counted.
  std::vector<std::string_view> values;
  size_t at = 0;
  while (at < text.size() && values.size() < static_cast<size_t>(header_lines)) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    // Three words are enough: "map_projection = Lat Lon" yields "Lat", and the rest of the line is
    // dropped.
    const std::vector<std::string_view> w = words_of(text.substr(at, end - at), 3);
    at = end + 1;
    if (w.empty()) continue;
    // A line with fewer than three words still takes its place, so the numbering of later lines
    // holds. An empty value is refused below where a number or the format is required, but passes
    // for the title, projection and unit.
    values.push_back(w.size() == 3 ? w[2] : std::string_view{});
  }
  if (values.size() < static_cast<size_t>(header_lines)) {
    reason = "the header ends early";
    return false;
  }
  auto value = [&values](int line) { return values[static_cast<size_t>(line - 1)]; };
  // Filled in a local header so that a refusal leaves the caller's untouched.
  elevation_header h;
  h.has_depth = value(1).find("has_depth") != std::string_view::npos;
  h.int16_format = value(2) == "int16";
  if (!h.int16_format) {
    reason = "the data format is not int16";
    return false;
  }
  if (!whole_float(value(4), h.west) || !whole_float(value(5), h.south) || !whole_float(value(6), h.east) ||
      !whole_float(value(7), h.north)) {
    reason = "a map bound is not a number";
    return false;
  }
  if (!whole_int(value(8), h.rows) || !whole_int(value(9), h.cols)) {
    reason = "the row or column count is not a whole number";
    return false;
  }
  if (!whole_float(value(11), h.min_elevation) || !whole_float(value(12), h.max_elevation) ||
      !whole_int(value(13), h.missing_value)) {
    reason = "an elevation value is not a number";
    return false;
  }
  // Later steps rely on this range: the matrix buffer is sized from the counts and the resampling
  // divides by the row count.
  if (h.rows < min_grid_lines || h.rows > max_grid_lines || h.cols < min_grid_lines || h.cols > max_grid_lines) {
    reason = "the row or column count is outside 2 to 16384";
    return false;
  }
  // East must exceed west and stay within 180, so a grid crossing the 180 degree meridian cannot
  // be described.
  if (!(h.north > h.south) || !(h.east > h.west) || h.south < -90.0f || h.north > 90.0f || h.west < -180.0f ||
      h.east > 180.0f) {
    reason = "the map bounds are empty or off the globe";
    return false;
  }
  if (h.min_elevation > 2.0f) h.has_depth = true;
  // Copied into strings because the values are views into the caller's text, which
  // read_elevation_header drops on return. Exactly 13 values were collected, one for each slot.
  for (size_t i = 0; i < h.words.size(); ++i) h.words[i] = values[i];
  out = std::move(h);
  return true;
}

// Which file counts as first depends on the order fs_find_all returns; nothing is sorted here.
std::string first_file_in_folder(const std::string& folder, const char* pattern) {
  for (const fs_find_data& entry : fs_find_all(folder + "\\" + pattern))
    if (!entry.is_directory) return folder + "\\" + entry.name;
  return {};
}

bool read_elevation_header(const std::string& path, elevation_header& out, std::string& reason) {
  uint64_t size = 0;
  if (!fs_file_size(path, size)) {
    reason = "it cannot be read";
    return false;
  }
  // Tested before reading, so a huge file with a header's name is not loaded into memory.
  if (size > max_header_bytes) {
    reason = "it is too large for a header";
    return false;
  }
  std::string text;
  if (!fs_read_whole_file(path, text)) {
    reason = "it cannot be read";
    return false;
  }
  return parse_elevation_header(text, out, reason);
}

bool read_elevation_matrix(const std::string& path, int32_t rows, int32_t cols, std::unique_ptr<int16_t[]>& out,
                           std::string& reason) {
  // Checked again here because the counts come as plain arguments and need not have passed the
  // parser.
  if (rows < min_grid_lines || rows > max_grid_lines || cols < min_grid_lines || cols > max_grid_lines) {
    reason = "the header's counts are out of range";
    return false;
  }
  // At the limits this is 16384 x 16384 = 268435456 heights, or 512 MB, which is why the file size
  // is tested before the allocation.
  const uint64_t count = static_cast<uint64_t>(rows) * static_cast<uint64_t>(cols);
  uint64_t size = 0;
  if (!fs_file_size(path, size)) {
    reason = "it cannot be read";
    return false;
  }
  // A longer file is accepted, and what follows the last row is ignored.
  if (size < 2 * count) {
    reason = "it holds fewer than rows x columns heights";
    return false;
  }
  FILE* f = fs_fopen(path, "rb");
  if (!f) {
    reason = "it cannot be opened";
    return false;
  }
  // The non-throwing form turns a failed allocation into a reason, and the file is still closed
  // below.
  std::unique_ptr<int16_t[]> values(new (std::nothrow) int16_t[static_cast<size_t>(count)]);
  std::vector<uint8_t> row(static_cast<size_t>(cols) * 2);
  bool ok = values != nullptr;
  if (!ok) reason = "there is no memory for it";
  for (int32_t i = 0; ok && i < rows; ++i) {
    // Still needed after the size test, since a read can fail or the file can change in between.
    if (std::fread(row.data(), 1, row.size(), f) != row.size()) {
      ok = false;
      reason = "it is shorter than its header says";
      break;
    }
    int16_t* dst = values.get() + static_cast<size_t>(i) * static_cast<size_t>(cols);
    for (int32_t j = 0; j < cols; ++j) {
      const auto lo = static_cast<uint16_t>(row[static_cast<size_t>(2 * j)]);
      const auto hi = static_cast<uint16_t>(row[static_cast<size_t>(2 * j + 1)]);
      // Joining the bytes by hand, low one first, gives the same result on any host: 2C 01 is 300,
      // and FE FF is 0xFFFE, which becomes -2.
      dst[j] = static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
    }
  }
  std::fclose(f);
  if (!ok) return false;
  out = std::move(values);
  return true;
}

void resample_elevations(const elevation_header& h, const int16_t* raw, float outside, int16_t* grid) {
  const int32_t cols = h.cols;
  const int32_t half = cols / 2;
  // The latitude step between rows in radians; row i is taken at south + i * d.
  const float d = (h.north / degrees_per_radian - h.south / degrees_per_radian) / static_cast<float>(h.rows);
  float phi = h.south / degrees_per_radian;
  // Cells of kilometres put the out-of-grid depth beyond what a height
  // holds: the grid keeps the deepest it can.
  const auto outside_value = static_cast<int16_t>(std::clamp(std::trunc(outside), -32768.0f, 32767.0f));
  // Each row is copied here before its output is written, so raw and grid may be the same array.
  std::vector<float> value(static_cast<size_t>(cols));
  for (int32_t i = 0; i < h.rows; ++i) {
    const int16_t* src = raw + static_cast<size_t>(i) * static_cast<size_t>(cols);
    for (int32_t j = 0; j < cols; ++j) {
      int32_t v = src[j];
      if (v == h.missing_value || v > max_plausible_height || v < -max_plausible_height) v = 0;
      value[static_cast<size_t>(j)] = static_cast<float>(v);
    }
    const float c = std::cos(phi);
    int16_t* dst = grid + static_cast<size_t>(i) * static_cast<size_t>(cols);
    for (int32_t j = 0; j < cols; ++j) {
      // Finds the source column for column j. With 100 columns at latitude 60 the cosine is 0.5,
      // so column 60 reads from 10 / 0.5 + 50 = 70, while column 80 would need 110 and gets the
      // outside value.
      const float g = static_cast<float>(j - half) / c + static_cast<float>(half);
      // The strict limits keep both k and k + 1 inside the row for the interpolation.
      if (g > 0.0f && g < static_cast<float>(cols - 1)) {
        const auto k = static_cast<int32_t>(g);
        const float t = g - static_cast<float>(k);
        const float v = (1.0f - t) * value[static_cast<size_t>(k)] + t * value[static_cast<size_t>(k + 1)];
        // The fraction is cut towards zero, so -3.7 becomes -3. A mix of two heights within 10000
        // m fits 16 bits.
        dst[j] = static_cast<int16_t>(std::trunc(v));
      } else {
        dst[j] = outside_value;
      }
    }
    phi += d;
  }
}
