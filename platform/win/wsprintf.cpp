/*
 * Formats text in the manner of printf into a buffer of fixed size. win_sprintf only gathers its
 * arguments for win_vsprintf, which walks the format once and turns each directive into a prefix,
 * a run of zeros and a body; one shared step then pads and writes them. All output passes through
 * out_buffer, which drops what does not fit. The result is therefore always terminated, and the
 * returned length counts the characters written, not those the full text would need.
 */
#include "platform/win/wsprintf.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

struct out_buffer {
  char* p;
  size_t size;
  size_t len = 0;
  void put(char c) {
    // One byte stays free for the terminator: a size of 4 takes three characters.
    if (len + 1 < size) p[len++] = c;
  }
  void repeat(char c, int n) {
    for (int i = 0; i < n; ++i) put(c);
  }
};

// Windows' own formatter writes at most 1,024 characters, so no field needs
// to be wider; the bound also keeps the digits of a width or precision from
// overflowing an int.
constexpr int max_field = 1024;

// Moves f past the digits. "5000" goes 5, 50, 500 and is then held at 1024; no digits give 0, so
// "%.d" means a precision of 0.
int read_field(const char*& f) {
  int v = 0;
  for (; *f >= '0' && *f <= '9'; ++f) v = std::min(max_field, v * 10 + (*f - '0'));
  return v;
}

// Digits come out lowest first, and the caller reverses them. The loop runs at least once, so 0
// gives "0".
int digits_of(uint64_t v, unsigned base, bool upper, char* tmp) {
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  int n = 0;
  do {
    tmp[n++] = set[v % base];
    v /= base;
  } while (v);
  return n;
}

}  // namespace

int win_vsprintf(char* buffer, size_t size, const char* format, va_list args) {
  if (!buffer || size == 0) return 0;
  out_buffer out{buffer, size};
  for (const char* f = format ? format : ""; *f; ++f) {
    if (*f != '%') {
      out.put(*f);
      continue;
    }
    ++f;
    if (*f == '%') {
      out.put('%');
      continue;
    }
    bool left = false, zero = false, alt = false;
    for (;; ++f) {
      if (*f == '-') left = true;
      else if (*f == '0') zero = true;
      else if (*f == '#') alt = true;
      else break;
    }
    const int width = read_field(f);
    int precision = -1;
    if (*f == '.') {
      ++f;
      precision = read_field(f);
    }
    bool is_long = false;
    if (*f == 'l') { is_long = true; ++f; }
    else if (*f == 'h') { ++f; }
    // The format ended inside a directive. Going on would step past its terminator.
    if (!*f) break;
    char conv = *f;
    char tmp[32];
    const char* body = nullptr;
    int body_len = 0;
    int leading_zeros = 0;  // a number's precision, written before its body
    const char* prefix = "";
    switch (conv) {
      case 'c': case 'C':
        tmp[0] = static_cast<char>(va_arg(args, int));
        body = tmp;
        body_len = 1;
        zero = false;
        break;
      case 's': case 'S': {
        const char* s = va_arg(args, const char*);
        if (!s) s = "(null)";
        size_t n = std::strlen(s);
        if (precision >= 0 && n > static_cast<size_t>(precision)) n = static_cast<size_t>(precision);
        body = s;
        body_len = static_cast<int>(n);
        zero = false;
        break;
      }
      case 'd': case 'i': case 'u': case 'x': case 'X': {
        uint64_t magnitude = 0;
        bool negative = false;
        if (conv == 'd' || conv == 'i') {
          long v = is_long ? va_arg(args, long) : va_arg(args, int);
          if (!is_long) v = static_cast<int32_t>(v);
          negative = v < 0;
          // Adding 1 before negating keeps the lowest long from overflowing: -5 becomes 4, then 5.
          magnitude = negative ? static_cast<uint64_t>(-(v + 1)) + 1 : static_cast<uint64_t>(v);
        } else {
          // An unsigned long is cut to the 32 bits it has on Windows.
          magnitude = is_long ? static_cast<uint32_t>(va_arg(args, unsigned long)) : va_arg(args, unsigned int);
        }
        unsigned base = (conv == 'x' || conv == 'X') ? 16 : 10;
        char digits[32];
        int n = digits_of(magnitude, base, conv == 'X', digits);
        if (precision == 0 && magnitude == 0) n = 0;
        // With "%.5d", -42 has two digits and gets three zeros: "-00042".
        leading_zeros = precision > n ? precision - n : 0;
        for (int i = 0; i < n; ++i) tmp[i] = digits[n - 1 - i];
        body = tmp;
        body_len = n;
        if (negative) prefix = "-";
        else if (alt && base == 16 && magnitude) prefix = conv == 'X' ? "0X" : "0x";
        if (precision >= 0) zero = false;
        break;
      }
      // An unknown letter is printed as itself and takes no argument.
      default:
        tmp[0] = conv;
        body = tmp;
        body_len = 1;
        zero = false;
        break;
    }
    int prefix_len = static_cast<int>(std::strlen(prefix));
    // "%#06x" with 255 has a prefix and a body of two each, so pad is 2. Zeros go after the
    // prefix, giving "0x00ff"; spaces would go before it.
    int pad = width - leading_zeros - body_len - prefix_len;
    if (pad < 0) pad = 0;
    if (!left && !zero) out.repeat(' ', pad);
    for (const char* p = prefix; *p; ++p) out.put(*p);
    if (!left && zero) out.repeat('0', pad);
    out.repeat('0', leading_zeros);
    for (int i = 0; i < body_len; ++i) out.put(body[i]);
    if (left) out.repeat(' ', pad);
  }
  buffer[out.len] = 0;
  return static_cast<int>(out.len);
}

int win_sprintf(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = win_vsprintf(buffer, size, format, args);
  va_end(args);
  return n;
}
