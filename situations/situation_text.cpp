// Building and writing the text of a situation file.
#include "situations/situation_text.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "app/globals.h"
#include "platform/fs/fs.h"

void situation_text::line(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n > 0) text_.append(buffer, std::min(static_cast<size_t>(n), sizeof buffer - 1));
  text_ += "\r\n";
}

void situation_text::header() {
  text_ += "\r\n// Korrin Situation File\r\n";
  text_ += "\r\n";
}

void situation_text::notes(const char* notes, const char* scenery) {
  text_ += "@\r\n";
  if (notes) {
    // The notes come from an edit field with LF line ends.
    for (const char* p = notes; *p; ++p) {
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
  const bool plain = length > 0 && is_safe_file_name(std::string_view(name, length)) &&
                     std::strpbrk(name, one_word ? "@[\t\r\n\v\f " : "@[\t\r\n") == nullptr;
  if (!plain) g_app.log_message("The %s name \"%s\" cannot be saved in a situation", what, name ? name : "");
  return plain;
}
