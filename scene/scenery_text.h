#pragma once
// Reading the scenery's text files (object files, object indexes, tile
// object files, locations, navaids): lines of at most 255 characters, words
// separated by blanks or tabs, numbers in the C locale. A longer line is
// skipped whole, never read on as a second line.
#include <cstddef>
#include <cstdint>
#include <string_view>

constexpr size_t scenery_line_limit = 255;

// Walks the lines of a text held in memory; "\r\n" and "\n" both end a
// line.
class scenery_line_cursor {
 public:
  explicit scenery_line_cursor(std::string_view text) : text_(text) {}
  // The next line (without its end); *too_long is set for a line over the
  // limit, whose text is then not given. False at the end.
  bool next(std::string_view* line, bool* too_long);
  // 1-based number of the line last given.
  int32_t number() const { return number_; }
  // The line limit of this cursor (default 255).
  void set_limit(size_t limit) { limit_ = limit; }

 private:
  std::string_view text_;
  size_t at_ = 0;
  int32_t number_ = 0;
  size_t limit_ = scenery_line_limit;
};

// Next blank- or tab-separated word from *rest (which moves past it); empty
// at the end.
std::string_view next_scenery_word(std::string_view* rest);
// A whole word as a finite number; false otherwise (out untouched).
bool parse_scenery_float(std::string_view word, float* out);
bool parse_scenery_int(std::string_view word, int32_t* out);
// A name followed by up to `count` numbers: the name is cut to fit (always
// terminated), missing numbers read as 0. False when the line has no name
// or a number that is present is not a finite number.
bool parse_name_and_numbers(std::string_view line, char* name, size_t name_size, float* values, int count);
// Copies a text into a fixed field, cut to fit and terminated.
void copy_field(char* field, size_t size, std::string_view text);
// The text holds no blank line content (only blanks, tabs, control codes).
bool is_blank_line(std::string_view line);
