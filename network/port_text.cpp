/*
 * Decides whether a text is a usable port or session address by scanning its characters, without
 * any name lookup. An address passes as dotted IPv4 or, failing that, as a host name.
 */
#include "network/port_text.h"

#include <cstring>

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_dotted_ipv4(const char* text) {
  int parts = 0;
  const char* p = text;
  while (true) {
    int digits = 0, value = 0;
    // Reading up to four digits lets "1234" be refused as too long while value stays small.
    while (is_digit(*p) && digits < 4) {
      value = value * 10 + (*p - '0');
      ++digits;
      ++p;
    }
    if (digits == 0 || digits > 3 || value > 255) return false;
    ++parts;
    if (*p == 0) return parts == 4;
    if (*p != '.' || parts == 4) return false;
    ++p;
  }
}

// Labels of 1 to 63 characters, 253 in all.
bool is_host_name(const char* text) {
  const size_t length = std::strlen(text);
  if (length == 0 || length > 253) return false;
  size_t label = 0;
  bool label_all_digits = true;
  char previous = '.';
  // Runs through the closing zero, so the last label is checked like the others; a trailing dot
  // leaves it empty and fails.
  for (size_t i = 0; i <= length; ++i) {
    const char c = text[i];
    if (c == '.' || c == 0) {
      if (label == 0 || previous == '-') return false;
      if (c == 0) return !label_all_digits;
      label = 0;
      label_all_digits = true;
    } else if (is_letter(c) || is_digit(c) || c == '-') {
      if (label == 0 && c == '-') return false;
      if (++label > 63) return false;
      if (!is_digit(c)) label_all_digits = false;
    } else {
      return false;
    }
    previous = c;
  }
  return false;
}

}  // namespace

bool read_port_text(const char* text, int32_t* port) {
  if (!text) return false;
  int32_t value = 0;
  int digits = 0;
  for (const char* p = text; *p; ++p) {
    if (!is_digit(*p) || ++digits > 5) return false;
    value = value * 10 + (*p - '0');
  }
  if (digits == 0 || value < 1 || value > 65535) return false;
  // Written only on success; a null port just asks for the check.
  if (port) *port = value;
  return true;
}

bool is_session_address(const char* text) { return text && (is_dotted_ipv4(text) || is_host_name(text)); }
