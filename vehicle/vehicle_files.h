#pragma once
// What the readers and writers of a vehicle folder's small text files share:
// the folder's paths, one checked read of a whole file, an atomic replace
// that logs its failure, lines with either line end, and numbers in the
// plain decimal form these files hold.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct vehicle;

// "vehicles\<folder>\<file>".
std::string vehicle_file_path(const vehicle& v, const char* file);

enum class file_read { ok, missing, failed };
// The whole file in `text`. A file that exists but cannot be read logs
// "Failed to load %s" and counts as missing to the caller.
file_read read_vehicle_file(const std::string& path, std::string& text);
// Replaces the file as a whole; on failure logs "Failed to save %s" and the
// old file stays. True when written.
bool save_vehicle_file(const std::string& path, const std::string& text);
// The vehicle's "components.cfg" from its component list, deleted when it
// has none; false when it could not be written or deleted.
bool write_vehicle_components(const vehicle& v);

// Lines of a text, "\n" or "\r\n" ended; the last may lack its end.
struct line_reader {
  std::string_view text;
  size_t at = 0;
  bool next(std::string_view* line);
};

// White-space-separated words of a text, of any length.
struct word_reader {
  std::string_view text;
  size_t at = 0;
  bool next(std::string_view* word);
};

bool is_blank_char(char c);
// The length of the longest leading decimal number: an optional sign,
// digits with an optional fraction, an optional exponent. 0 when the text
// does not start with one ("inf", "nan" and hexadecimal are no numbers).
size_t decimal_prefix(std::string_view text);
// The leading decimal number's value as a float (infinite when it is out of
// the float's range); false when the text does not start with one.
bool leading_decimal(std::string_view text, float* value, size_t* used = nullptr);
// A word that is one finite decimal number and nothing else.
bool whole_decimal(std::string_view word, float* value);
// A word that is one decimal integer within the int32 range and nothing else.
bool whole_integer(std::string_view word, int32_t* value);
