// Building and writing the text of a situation file.
#include "situations/situation_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "app/globals.h"
#include "platform/fs/fs.h"

namespace {

// Whether every floating value the conversions of `format` take from `args`
// is finite. The other arguments are stepped over by their conversion.
bool floating_values_finite(const char* format, va_list args) {
  va_list a;
  // Reading from `args` itself would use it up; the copy leaves it whole for the vsnprintf call in
  // `line`.
  va_copy(a, args);
  bool finite = true;
  for (const char* f = format; *f; ++f) {
    if (*f != '%') continue;
    ++f;
    if (!*f) break;
    if (*f == '%') continue;
    while (*f && std::strchr("-+ #0", *f)) ++f;
    // The width, then the precision after a point; either may be an
    // argument of its own.
    for (bool precision = false;; precision = true) {
      // A "*" takes an int argument of its own; left unread, it would shift every later va_arg to
      // the wrong argument.
      if (*f == '*') {
        (void)va_arg(a, int);
        ++f;
      }
      while (std::isdigit(static_cast<unsigned char>(*f))) ++f;
      // For "%8.6f" the first pass takes the 8 and steps past the point, the second takes the 6
      // and stops.
      if (precision || *f != '.') break;
      ++f;
    }
    int longs = 0;
    bool long_double = false, size = false;
    for (; *f && std::strchr("hlLzjt", *f); ++f) {
      longs += *f == 'l' || *f == 'j';
      long_double |= *f == 'L';
      size |= *f == 'z' || *f == 't';
    }
    if (!*f) break;
    if (std::strchr("fFeEgGaA", *f)) {
      // A float reaches a variadic function as a double, so only the L length needs another type.
      const long double v = long_double ? va_arg(a, long double) : va_arg(a, double);
      finite = finite && std::isfinite(v);
    } else if (std::strchr("diouxXc", *f)) {
      // char and short arguments are promoted to int, so h and hh need no branch of their own and
      // end in the last one.
      if (size)
        (void)va_arg(a, size_t);
      else if (longs >= 2)
        (void)va_arg(a, long long);
      else if (longs == 1)
        (void)va_arg(a, long);
      else
        (void)va_arg(a, int);
    } else {
      (void)va_arg(a, void*);
    }
  }
  va_end(a);
  return finite;
}

}  // namespace

void situation_text::line(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  // Tested before anything is appended, so a dropped line leaves no stray line end either.
  if (!floating_values_finite(format, args)) {
    va_end(args);
    return;
  }
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  // vsnprintf returns the full length even when it cut the text: for 600 characters the append
  // takes the 511 in the buffer, and the line still gets its end.
  if (n > 0) text_.append(buffer, std::min(static_cast<size_t>(n), sizeof buffer - 1));
  text_ += "\r\n";
}

void situation_text::header() {
  text_ += "\r\n// Korrin Situation File\r\n";
  text_ += "\r\n";
}

void situation_text::notes(const char* notes, const char* scenery) {
  text_ += "@\r\n";
  // Only null notes bring the "Saved in" sentence; an empty string counts as notes and gives line
  // ends alone.
  if (notes) {
    // The notes come from an edit field with LF line ends.
    for (const char* p = notes; *p; ++p) {
      // Dropping every CR keeps notes that already have CR LF from ending up with CR CR LF.
      if (*p == '\r') continue;
      if (*p == '\n')
        text_ += "\r\n";
      else
        text_ += *p;
    }
    text_ += "\r\n";
  } else if (scenery && scenery[0]) {
    line("Saved in the %s scenery", scenery);
  } else {
    line("Saved in the global scenery");
  }
  text_ += "\r\n";
}

bool situation_text::write(const char* path) const {
  if (!path || !path[0] || !fs_write_file_atomic(path, text_.data(), text_.size())) {
    g_app.log_message("Situation %s could not be written", path ? path : "");
    return false;
  }
  return true;
}

bool situation_writable_name(const char* name, const char* what, bool one_word) {
  const size_t length = name ? std::strlen(name) : 0;
  // The length test comes first, so a null or empty name never reaches strpbrk.
  const bool plain = length > 0 && is_safe_file_name(std::string_view(name, length)) &&
                     std::strpbrk(name, one_word ? "@[\t\r\n\v\f " : "@[\t\r\n") == nullptr;
  if (!plain) g_app.log_message("The %s name \"%s\" cannot be saved in a situation", what, name ? name : "");
  return plain;
}
