/*
 * Turns catalogue text into star records held in an array the caller owns. A token reader skips
 * blanks, parses one number and moves a shared position forward only on success; the record loop
 * calls it once for the leading count and then three times per star. The count is read but does
 * not bound the loop.
 */
#include "ocean_sky/star_catalogue.h"

#include <charconv>
#include <cmath>

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The next number of the text; false at its end or at a token that is not
// a number.
bool next_number(std::string_view text, size_t* pos, double* value) {
  while (*pos < text.size() && is_space(text[*pos])) ++*pos;
  if (*pos >= text.size()) return false;
  size_t end = *pos;
  while (end < text.size() && !is_space(text[end])) ++end;
  std::string_view token = text.substr(*pos, end - *pos);
  if (!token.empty() && token[0] == '+') token.remove_prefix(1);
  const auto [stop, error] = std::from_chars(token.data(), token.data() + token.size(), *value);
  // The whole token must be a number, so "12abc" ends the reading instead of yielding 12.
  if (error != std::errc() || stop != token.data() + token.size()) return false;
  *pos = end;
  return true;
}

}  // namespace

int32_t read_star_catalogue(std::string_view text, std::array<star_record, star_capacity>* out) {
  size_t pos = 0;
  double count = 0;
  if (!next_number(text, &pos, &count)) return 0;
  int32_t n = 0;
  while (n < star_capacity) {
    double size = 0, around = 0, above = 0;
    if (!next_number(text, &pos, &size) || !next_number(text, &pos, &around) || !next_number(text, &pos, &above))
      break;
    const star_record r{static_cast<float>(size), static_cast<float>(around), static_cast<float>(above)};
    // The parser accepts "nan" and "inf", so they are caught here; n stays put and the next record
    // takes the slot.
    if (!std::isfinite(r.size) || !std::isfinite(r.around) || !std::isfinite(r.above)) continue;
    (*out)[static_cast<size_t>(n++)] = r;
  }
  return n;
}
