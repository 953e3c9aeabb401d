// Local time and date texts on glibc's strftime_l with a locale object of
// its own: newlocale never touches the process locale.
#include "platform/win/time_format.h"

#include <locale.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

namespace {

constexpr const char* plain_time = "%H:%M:%S";
constexpr const char* plain_date = "%Y-%m-%d";

// The locale name the user chose for times, as setlocale(LC_TIME, "")
// would find it.
const char* wanted_time_locale() {
  for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return value;
  }
  return "C";
}

bool is_plain_locale(const char* name) { return std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0; }

// The loaded locale, made again only when the user's choice changed; null
// for the plain forms.
struct time_locale_cache {
  std::mutex lock;
  char name[128] = {};
  bool tried = false;
  locale_t loaded = static_cast<locale_t>(0);

  ~time_locale_cache() {
    if (loaded) freelocale(loaded);
  }
};

time_locale_cache& cache() {
  static time_locale_cache c;
  return c;
}

// Formats with the user's form or the plain one; answers the length.
int format_with(const system_time& t, char* out, size_t size, const char* user_form, const char* plain_form) {
  if (!out || size == 0) return 0;
  out[0] = 0;
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_wday = t.day_of_week % 7;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  tm.tm_isdst = -1;
  time_locale_cache& c = cache();
  std::lock_guard<std::mutex> guard(c.lock);
  const char* name = wanted_time_locale();
  if (!c.tried || std::strncmp(c.name, name, sizeof c.name - 1) != 0) {
    if (c.loaded) freelocale(c.loaded);
    c.loaded = static_cast<locale_t>(0);
    std::strncpy(c.name, name, sizeof c.name - 1);
    c.name[sizeof c.name - 1] = 0;
    c.tried = true;
    if (!is_plain_locale(name)) c.loaded = newlocale(LC_TIME_MASK, name, static_cast<locale_t>(0));
  }
  // Formatted whole, then cut to the caller's buffer.
  char text[256];
  size_t n = 0;
  if (c.loaded && user_form) n = strftime_l(text, sizeof text, user_form, &tm, c.loaded);
  // strftime answers 0 both for a text that did not fit and for an empty
  // one: either way the plain form is tried before giving up.
  if (n == 0) n = std::strftime(text, sizeof text, plain_form, &tm);
  if (n >= size) n = size - 1;
  std::memcpy(out, text, n);
  out[n] = 0;
  return static_cast<int>(n);
}

}  // namespace

int format_local_time(const system_time& t, char* out, size_t size, bool force_24_hour) {
  if (out && size) out[0] = 0;
  if (t.hour > 23 || t.minute > 59 || t.second > 59) return 0;
  return format_with(t, out, size, force_24_hour ? nullptr : "%X", plain_time);
}

int format_local_date(const system_time& t, char* out, size_t size) {
  if (out && size) out[0] = 0;
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31) return 0;
  return format_with(t, out, size, "%x", plain_date);
}
