/*
 * Converts between text and numbers with from_chars and to_chars, which ignore the locale, and
 * turns floats into integers without leaving the target range. Both scanners first pass the text
 * through one helper that takes blanks and sign, parse the unsigned rest, and put the sign back at
 * the end. Results and end pointers are stored only once nothing can fail any more.
 */
#include "platform/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Past the leading blanks and an optional sign: where the digits start;
// *negative for a minus sign.
const char* skip_blanks_and_sign(const char* p, bool* negative) {
  while (is_blank(*p)) ++p;
  *negative = *p == '-';
  // from_chars takes no leading plus, so the sign is consumed here.
  if (*p == '+' || *p == '-') ++p;
  return p;
}

}  // namespace

bool scan_number(const char* text, float* value, const char** end) {
  if (!text) return false;
  bool negative = false;
  const char* p = skip_blanks_and_sign(text, &negative);
  // The floating from_chars would take a minus of its own; a second sign is
  // not a number.
  if (*p == '+' || *p == '-') return false;
  const char* last = p + std::strlen(p);
  double parsed = 0.0;
  std::from_chars_result r = std::from_chars(p, last, parsed, std::chars_format::general);
  if (r.ptr == p) return false;
  if (r.ec == std::errc::result_out_of_range) {
    // As the scan conversion does: too large overflows to infinity, too
    // small underflows to zero. Tell them apart by the exponent's sign.
    const char* e = p;
    while (e < r.ptr && *e != 'e' && *e != 'E') ++e;
    // 1e-400 has a minus after the e and gives zero; 1e400 has a digit there and gives infinity.
    bool tiny = e < r.ptr && e + 1 < r.ptr && e[1] == '-';
    parsed = tiny ? 0.0 : std::numeric_limits<double>::infinity();
  } else if (r.ec != std::errc()) {
    return false;
  }
  if (negative) parsed = -parsed;
  float f;
  if (std::isnan(parsed)) {
    f = std::numeric_limits<float>::quiet_NaN();
  } else if (parsed > std::numeric_limits<float>::max()) {
    // A number such as 1e39 parses as a double but lies beyond float, where a plain cast would be
    // undefined.
    f = std::numeric_limits<float>::infinity();
  } else if (parsed < -std::numeric_limits<float>::max()) {
    f = -std::numeric_limits<float>::infinity();
  } else {
    f = static_cast<float>(parsed);
  }
  *value = f;
  if (end) *end = r.ptr;
  return true;
}

bool scan_whole_number(const char* text, int64_t* value, const char** end) {
  if (!text) return false;
  bool negative = false;
  const char* p = skip_blanks_and_sign(text, &negative);
  const char* last = p + std::strlen(p);
  uint64_t magnitude = 0;
  std::from_chars_result r = std::from_chars(p, last, magnitude, 10);
  if (r.ptr == p || r.ec != std::errc()) return false;
  // So 12 followed by a blank is read, while 12.5 and 12abc are refused.
  if (*r.ptr && !is_blank(*r.ptr)) return false;
  // This bound keeps both the cast and the negation below within int64_t.
  if (magnitude > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
  int64_t v = static_cast<int64_t>(magnitude);
  *value = negative ? -v : v;
  if (end) *end = r.ptr;
  return true;
}

int format_number(char* buffer, size_t size, float value) {
  if (!buffer || size == 0) return 0;
  char text[64];
  std::to_chars_result r = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::general, 6);
  size_t n = r.ec == std::errc() ? static_cast<size_t>(r.ptr - text) : 0;
  // A short buffer keeps the leading characters: -0.5 with a size of 3 becomes -0.
  if (n >= size) n = size - 1;
  std::memcpy(buffer, text, n);
  buffer[n] = 0;
  return static_cast<int>(n);
}

int32_t truncate_to_int32(float value) {
  if (std::isnan(value)) return 0;
  // As a float this constant is 2147483648, so the largest value passed on to the cast is
  // 2147483520.
  if (value >= 2147483647.0f) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

int32_t clock_after_ms(int32_t now_ms, float seconds) {
  constexpr float longest_ms = 1e9f;
  // NaN is sorted out first, since fmin would drop it and return the longest span.
  const int64_t span_ms =
      std::isnan(seconds) ? 0 : static_cast<int64_t>(std::fmax(-longest_ms, std::fmin(seconds * 1000.0f, longest_ms)));
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{now_ms} + span_ms, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}
