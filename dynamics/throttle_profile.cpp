// The throttle profile of a vehicle ("profile.csv"): a header line, then one
// line per throttle step from -1 to 1 in tenths, each "throttle, thrust
// factor". The motors interpolate the thrust factor by their throttle.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "dynamics/throttle_profile.h"
#include "platform/fs/fs.h"
#include "platform/number_text.h"

namespace {

// The line buffer of the format: a longer line is no row.
constexpr int line_buffer_size = 120;

// Reads one line into `line`; false at the end of the file. A line that
// does not fit is read to its end and comes back as `too_long`.
bool read_line(FILE* f, char (&line)[line_buffer_size], bool* too_long) {
  if (!std::fgets(line, line_buffer_size, f)) return false;
  const size_t n = std::strlen(line);
  *too_long = false;
  if (n > 0 && line[n - 1] == '\n') return true;
  if (std::feof(f)) return true;
  *too_long = true;
  int c;
  while ((c = std::fgetc(f)) != EOF && c != '\n') {
  }
  return true;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

// Numbers that are not finite would reach every motor's thrust, so they
// make no row.
bool parse_profile_row(const char* line, float* throttle, float* factor) {
  const char* p = nullptr;
  float a = 0, b = 0;
  if (!scan_number(line, &a, &p)) return false;
  while (is_blank(*p)) ++p;
  if (*p != ',') return false;
  if (!scan_number(p + 1, &b)) return false;
  if (!std::isfinite(a) || !std::isfinite(b)) return false;
  *throttle = a;
  *factor = b;
  return true;
}

bool rigid_body::load_profile(const char* path) {
  FILE* f = path ? fs_fopen(path, "rb") : nullptr;
  if (!f) {
    has_thrust_profile = false;
    return false;
  }
  char line[line_buffer_size];
  bool too_long = false;
  std::array<float, profile_rows> throttles{}, factors{};
  int rows = 0;
  if (read_line(f, line, &too_long)) {
    for (int i = 0; i < profile_rows; ++i) {
      if (!read_line(f, line, &too_long)) break;
      if (too_long || !parse_profile_row(line, &throttles[i], &factors[i])) break;
      ++rows;
    }
  }
  std::fclose(f);
  if (rows < profile_rows) {
    g_app.log_message("%s: row %d of %d unreadable, no throttle profile", path, rows + 1, profile_rows);
    has_thrust_profile = false;
    return false;
  }
  std::copy(throttles.begin(), throttles.end(), profile_throttle.begin());
  std::copy(factors.begin(), factors.end(), thrust_profile.begin());
  has_thrust_profile = true;
  return true;
}
