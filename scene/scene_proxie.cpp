/*
 * Writes the world's one-line status text, copied or formatted, and draws the random gust vectors
 * a default-constructed world starts with.
 */
#include "scene/scene_proxie.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/random.h"

void scene_proxie::set_status_text(const char* text) {
  size_t n = text ? std::strlen(text) : 0;
  // A text of 200 characters keeps its first 127, leaving the last byte for the terminator; null
  // clears the line.
  if (n >= sizeof status_text) n = sizeof status_text - 1;
  if (n) std::memcpy(status_text, text, n);
  status_text[n] = 0;
}

void scene_proxie::format_status_text(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(status_text, sizeof status_text, format, args);
  va_end(args);
}

std::array<std::array<vec3, turbulence_grid_size>, turbulence_grid_size> make_turbulence_table() {
  std::array<std::array<vec3, turbulence_grid_size>, turbulence_grid_size> table{};
  for (auto& row : table)
    for (vec3& v : row) {
      // Separate statements fix the draw order, so the same random sequence gives the same table.
      v.x = random_signed_unit();
      v.y = random_signed_unit();
      v.z = random_signed_unit();
    }
  return table;
}
