// Range-checked number scanning for situation lines.
#include "situations/situation_numbers.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <system_error>

namespace {

bool is_scan_blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; }

// Parses at `p` (blanks skipped, one optional sign); advances `p` past the
// number on success.
template <typename T>
bool parse_at(const char*& p, T& out) {
  while (*p && is_scan_blank(*p)) ++p;
  // The pointer `p` moves past the number only on success, so a refused word stays in front of it.
  const char* start = p;
  bool negative = false;
  // The sign is taken off by hand because from_chars refuses a leading plus. Only one goes: in
  // "+-5" the minus then fails the digit test below and nothing parses.
  if (*start == '+' || *start == '-') {
    negative = *start == '-';
    ++start;
  }
  // from_chars would take these words; a situation value never is one.
  if (*start != '.' && (*start < '0' || *start > '9')) return false;
  const char* end = start + std::strlen(start);
  T value{};
  std::from_chars_result result;
  if constexpr (std::is_floating_point_v<T>)
    result = std::from_chars(start, end, value, std::chars_format::general);
  else
    result = std::from_chars(start, end, value);
  // A lone point and a number too large for the type both end here, with `out` still unwritten.
  if (result.ec != std::errc()) return false;
  if constexpr (std::is_floating_point_v<T>) {
    if (!std::isfinite(value)) return false;
    out = negative ? -value : value;
  } else {
    out = negative ? -value : value;
  }
  p = result.ptr;
  return true;
}

}  // namespace

// The values share one moving pointer and need no blank between them: "12.5" under "df" gives 12
// and then 0.5. Arguments past the first failure keep their old contents.
int scan_situation_numbers(const char* line, const char* format, ...) {
  if (!line || !format) return 0;
  va_list args;
  va_start(args, format);
  int read = 0;
  const char* p = line;
  for (const char* f = format; *f; ++f) {
    if (*f == 'f') {
      float* out = va_arg(args, float*);
      float value = 0.0f;
      if (!parse_at(p, value)) break;
      *out = value;
    } else if (*f == 'd') {
      int32_t* out = va_arg(args, int32_t*);
      int32_t value = 0;
      if (!parse_at(p, value)) break;
      *out = value;
    } else {
      // An unknown letter ends the scan, since the type to fetch for its argument is not known.
      break;
    }
    ++read;
  }
  va_end(args);
  return read;
}

bool holds_non_finite_word(std::string_view text) {
  // Whether `w` begins with the lower-case `word`, in any case.
  auto begins = [](std::string_view w, std::string_view word) {
    if (w.size() < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(w[i])) != word[i]) return false;
    return true;
  };
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_scan_blank(text[i])) ++i;
    size_t end = i;
    while (end < text.size() && !is_scan_blank(text[end])) ++end;
    std::string_view w = text.substr(i, end - i);
    if (!w.empty() && (w[0] == '+' || w[0] == '-')) w.remove_prefix(1);
    // The length checks keep longer words out: "nan(1)" counts, "nano" and "info" do not.
    const bool nan = w.size() == 3 ? begins(w, "nan") : begins(w, "nan(") && w.back() == ')';
    const bool inf = (w.size() == 3 && begins(w, "inf")) || (w.size() == 8 && begins(w, "infinity"));
    if (nan || inf) return true;
    i = end;
  }
  return false;
}

bool int_part_of(double value, int32_t& out) {
  // The cast cuts towards zero, so the limits leave room for a fraction: -2147483648.9 gives
  // -2147483648 and 2147483647.9 gives 2147483647. Beyond them the cast would be undefined.
  if (!std::isfinite(value) || value <= -2147483649.0 || value >= 2147483648.0) return false;
  out = static_cast<int32_t>(value);
  return true;
}
