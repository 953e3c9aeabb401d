/*
 * Cuts a text held in memory into lines, lines into words and words into numbers. Lines and words
 * are views into the caller's text, which must outlive them. A caller takes a line from the
 * cursor, then moves one view along it word by word.
 */
#include "scene/scenery_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

bool scenery_line_cursor::next(std::string_view* line, bool* too_long) {
  if (at_ >= text_.size()) return false;
  size_t end = text_.find('\n', at_);
  if (end == std::string_view::npos) end = text_.size();
  std::string_view l = text_.substr(at_, end - at_);
  // After the last line this lies past the end, which stops the next call; a final newline gives
  // no extra empty line.
  at_ = end + 1;
  if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
  ++number_;
  *too_long = l.size() > limit_;
  *line = *too_long ? std::string_view() : l;
  return true;
}

std::string_view next_scenery_word(std::string_view* rest) {
  size_t i = 0;
  while (i < rest->size() && ((*rest)[i] == ' ' || (*rest)[i] == '\t')) ++i;
  size_t j = i;
  while (j < rest->size() && (*rest)[j] != ' ' && (*rest)[j] != '\t') ++j;
  std::string_view word = rest->substr(i, j - i);
  rest->remove_prefix(j);
  return word;
}

bool parse_scenery_float(std::string_view word, float* out) {
  if (!word.empty() && word.front() == '+') word.remove_prefix(1);
  if (word.empty()) return false;
  float v = 0;
  // from_chars takes no leading plus, hence the strip above, but does take "nan" and "inf", hence
  // the finite test. "12a" fails because r.ptr stops at the a.
  const std::from_chars_result r = std::from_chars(word.data(), word.data() + word.size(), v);
  if (r.ec != std::errc() || r.ptr != word.data() + word.size() || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

bool parse_scenery_int(std::string_view word, int32_t* out) {
  if (!word.empty() && word.front() == '+') word.remove_prefix(1);
  if (word.empty()) return false;
  int32_t v = 0;
  const std::from_chars_result r = std::from_chars(word.data(), word.data() + word.size(), v);
  if (r.ec != std::errc() || r.ptr != word.data() + word.size()) return false;
  *out = v;
  return true;
}

bool parse_name_and_numbers(std::string_view line, char* name, size_t name_size, float* values, int count) {
  std::string_view rest = line;
  const std::string_view word = next_scenery_word(&rest);
  if (word.empty()) return false;
  for (int i = 0; i < count; ++i) {
    values[i] = 0;
    const std::string_view number = next_scenery_word(&rest);
    if (number.empty()) {
      for (int k = i + 1; k < count; ++k) values[k] = 0;
      break;
    }
    if (!parse_scenery_float(number, &values[i])) return false;
  }
  // Copied last, so a bad number leaves the name untouched, though values may be partly filled.
  copy_field(name, name_size, word);
  return true;
}

void copy_field(char* field, size_t size, std::string_view text) {
  if (size == 0) return;
  // One place is kept for the terminator: with size 4, "runway" becomes "run".
  const size_t n = text.size() < size - 1 ? text.size() : size - 1;
  if (n) std::memcpy(field, text.data(), n);
  field[n] = 0;
}

bool is_blank_line(std::string_view line) {
  for (char c : line)
    if (static_cast<unsigned char>(c) > 32) return false;
  return true;
}
