// Paths, whole-file reads, atomic writes, lines and numbers of the files in
// a vehicle folder.
#include "vehicle/vehicle_files.h"

#include <cmath>
#include <cstring>

#include "app/globals.h"
#include "platform/fs/fs.h"
#include "platform/number_text.h"
#include "vehicle/vehicle.h"

namespace {

// Compares characters directly, so the locale has no say in what counts as a digit.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string vehicle_file_path(const vehicle& v, const char* file) {
  std::string path = "vehicles\\";
  path += v.vehicle_name;
  path += '\\';
  path += file;
  return path;
}

// The text is emptied first and again after a failed read, so a caller never sees stale or partial
// contents. A missing file is reported without a log line; only a failed read is logged.
file_read read_vehicle_file(const std::string& path, std::string& text) {
  text.clear();
  if (!fs_exists(path)) return file_read::missing;
  if (fs_read_whole_file(path, text)) return file_read::ok;
  text.clear();
  g_app.log_message("Failed to load %s", path.c_str());
  return file_read::failed;
}

bool save_vehicle_file(const std::string& path, const std::string& text) {
  if (fs_write_file_atomic(path, text.data(), text.size())) return true;
  g_app.log_message("Failed to save %s", path.c_str());
  return false;
}

// The line is a view into the text, without its "\n" or "\r\n". Empty lines are returned too, but
// a final line break adds no extra one: "a\n" gives just "a".
bool line_reader::next(std::string_view* line) {
  if (at >= text.size()) return false;
  size_t end = text.find('\n', at);
  if (end == std::string_view::npos) end = text.size();
  std::string_view l = text.substr(at, end - at);
  if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
  // For a last line without a break this lands one past the size, which the >= test above allows
  // for.
  at = end + 1;
  *line = l;
  return true;
}

bool is_blank_char(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

bool word_reader::next(std::string_view* word) {
  while (at < text.size() && is_blank_char(text[at])) ++at;
  if (at >= text.size()) return false;
  const size_t start = at;
  while (at < text.size() && !is_blank_char(text[at])) ++at;
  *word = text.substr(start, at - start);
  return true;
}

// Returns the length of the leading number, 0 if there is none. An exponent counts only when a
// digit follows: "12.5e+x" gives 4, for "12.5".
size_t decimal_prefix(std::string_view text) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  }
  // A lone sign or point is no number, while "5." and ".5" both are.
  if (digits == 0) return 0;
  size_t end = i;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && is_digit(text[j])) {
      while (j < text.size() && is_digit(text[j])) ++j;
      end = j;
    }
  }
  return end;
}

bool leading_decimal(std::string_view text, float* value, size_t* used) {
  const size_t n = decimal_prefix(text);
  if (n == 0) return false;
  // The view need not end in a zero byte, so the scanner gets a copy.
  const std::string number(text.substr(0, n));
  float v = 0;
  if (!scan_number(number.c_str(), &v)) return false;
  *value = v;
  if (used) *used = n;
  return true;
}

// Trailing characters refuse the word: "2.5m" uses 3 of 4. The value is written only on success.
bool whole_decimal(std::string_view word, float* value) {
  size_t used = 0;
  float v = 0;
  if (!leading_decimal(word, &v, &used) || used != word.size() || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

bool whole_integer(std::string_view word, int32_t* value) {
  size_t i = 0;
  bool negative = false;
  if (i < word.size() && (word[i] == '+' || word[i] == '-')) negative = word[i++] == '-';
  if (i == word.size()) return false;
  int64_t v = 0;
  for (; i < word.size(); ++i) {
    if (!is_digit(word[i])) return false;
    v = v * 10 + (word[i] - '0');
    // Checked at each digit so the 64-bit sum cannot overflow. One above INT32_MAX passes here
    // because -2147483648 is valid; without the minus sign the range test below refuses it.
    if (v > INT32_MAX + int64_t{1}) return false;
  }
  if (negative) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return false;
  *value = static_cast<int32_t>(v);
  return true;
}
