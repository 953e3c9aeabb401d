#include "tools/datagen/sky_maps.h"

#include <cmath>
#include <cstdio>

#include "platform/random.h"
#include "tools/datagen/output_files.h"

namespace {

struct row {
  int r, g, b, x, key;
};

// Night, dawn, day, day, dusk, night, night: keys on the circle of 240 where
// 60 is the sun on the horizon and 120 the sun at the zenith; rows 0 and 6
// are the same night, so the deep night needs no interpolation.
constexpr row light_rows[7] = {{20, 28, 52, 255, 40},  {250, 140, 70, 0, 62}, {255, 246, 228, 0, 84},
                               {255, 246, 228, 0, 156}, {250, 140, 70, 0, 178}, {20, 28, 52, 255, 200},
                               {20, 28, 52, 255, 240}};
constexpr row fog_rows[7] = {{28, 52, 88, 127, 40},    {240, 150, 90, 127, 62}, {214, 228, 246, 127, 84},
                             {214, 228, 246, 127, 156}, {240, 150, 90, 127, 178}, {28, 52, 88, 127, 200},
                             {28, 52, 88, 127, 240}};
constexpr row sky_rows[7] = {{0, 0, 8, 255, 40},      {40, 96, 150, 255, 62}, {100, 170, 240, 80, 84},
                             {100, 170, 240, 80, 156}, {40, 96, 150, 255, 178}, {0, 0, 8, 255, 200},
                             {0, 0, 8, 255, 240}};

void append_rows(std::string* out, const row (&rows)[7], const char* tag) {
  char line[96];
  for (const row& r : rows) {
    std::snprintf(line, sizeof line, "%d\t%d\t%d\t%d\t%d\t%s\n", r.r, r.g, r.b, r.x, r.key, tag);
    *out += line;
  }
}

// Uniform in [0, 1) with 30 bits from two draws of the 15-bit generator.
double uniform() {
  const int high = random_next(), low = random_next();
  return (static_cast<double>(high) * 32768.0 + static_cast<double>(low)) / (32768.0 * 32768.0);
}

constexpr unsigned star_seed = 20051;
// Sizes from 6 up, density falling as size^-2.5, cut at 48. The sky draws
// a star 0.00015 radians wide per unit of size, so the faintest cover about
// a pixel of a 1280-pixel view a radian wide and the brightest several.
constexpr double least_star_size = 6.0;
constexpr double star_size_exponent = 2.5;
constexpr double largest_star_size = 48.0;
constexpr double pi = 3.14159265358979323846;

}  // namespace

std::string make_color_map_text() {
  std::string out;
  append_rows(&out, light_rows, "[light]");
  append_rows(&out, fog_rows, "[fog]");
  append_rows(&out, sky_rows, "[sky]");
  out += "120\t160\t220\t[high_fog]\n";
  out += "0\t0\t8\t[high_sky]\n";
  return out;
}

std::string make_star_map_text() {
  random_seed(star_seed);
  std::string out = std::to_string(generated_star_count) + "\n";
  char line[96];
  for (int i = 0; i < generated_star_count; ++i) {
    // Even on the sphere: the angle around the pole uniform, the sine of
    // the elevation uniform.
    const double around = 360.0 * uniform();
    const double above = std::asin(2.0 * uniform() - 1.0) * 180.0 / pi;
    const double size = std::min(largest_star_size,
                                 least_star_size * std::pow(1.0 - uniform(), -1.0 / (star_size_exponent - 1.0)));
    std::snprintf(line, sizeof line, "%.2f\t%.3f\t%.3f\n", size, around, above);
    out += line;
  }
  return out;
}

bool write_sky_maps(const std::string& run) {
  const std::string colours = make_color_map_text(), stars = make_star_map_text();
  return write_output_file(run + "/graphics/color_map.txt", colours.data(), colours.size()) &&
         write_output_file(run + "/graphics/star_map.txt", stars.data(), stars.size());
}
