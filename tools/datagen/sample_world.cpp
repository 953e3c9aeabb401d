#include "tools/datagen/sample_world.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "app/globals.h"
#include "platform/fs/fs.h"
#include "platform/random.h"
#include "terrain/elevation_files.h"
#include "terrain/terrain.h"
#include "tools/datagen/output_files.h"
#include "tools/datagen/procedural_noise.h"
#include "tools/datagen/sample_bay_arrays.h"
#include "tools/datagen/sample_bay_shape.h"
#include "tools/datagen/texture_canvas.h"
#include "tools/datagen/sample_models.h"
#include "vehicle/vehicle.h"

namespace {

// The sample scenery: the island of sample_bay_shape.h sampled on a grid of
// 512 x 512 heights over 0.1 by 0.1 degrees (cells of about 22 m), with
// real depths in the water ("has_depth").
constexpr const char* scenery_folder = "Sample Bay";
constexpr int rule_texture_size = 256;
// The matrix's heights are whole metres.
constexpr double least_height = -32768.0, greatest_height = 32767.0;

// Rows from the southern edge, each from west to east, evenly spaced in
// degrees, as signed 16-bit little-endian values.
std::vector<int16_t> elevation_values() {
  using namespace sample_bay;
  const double step = tile_degrees / grid_lines;
  std::vector<int16_t> values;
  values.reserve(static_cast<size_t>(grid_lines) * grid_lines);
  for (int row = 0; row < grid_lines; ++row)
    for (int col = 0; col < grid_lines; ++col) {
      const double h = height_at(west + col * step, south + row * step);
      values.push_back(static_cast<int16_t>(std::lround(std::clamp(h, least_height, greatest_height))));
    }
  return values;
}

std::string sample_header(const std::vector<int16_t>& values, const scenery_grid& grid) {
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  return elevation_header_text(grid.west, grid.south, grid.west + grid.degrees, grid.south + grid.degrees, grid.lines,
                               grid.lines, *low, *high);
}

std::vector<uint8_t> little_endian(const std::vector<int16_t>& values) {
  std::vector<uint8_t> bytes;
  bytes.reserve(values.size() * 2);
  for (int16_t v : values) {
    const auto u = static_cast<uint16_t>(v);
    bytes.push_back(static_cast<uint8_t>(u & 0xFF));
    bytes.push_back(static_cast<uint8_t>(u >> 8));
  }
  return bytes;
}

// A texture rule of the sample: altitude band (m), slope band (rise per
// metre), probability, and the colours its picture is painted with.
struct sample_rule {
  float min_alt, max_alt, min_slope, max_slope, probability;
  const char* texture;
  float dark[3], light[3];
  int noise_cells;
};

// In the order the map generator tries them: the first that fits a cell
// dresses it.
constexpr sample_rule sample_rules[] = {
    {-10000, 0, 0, 100, 1, "bay_sea_floor.jpg", {0.36f, 0.33f, 0.24f}, {0.58f, 0.54f, 0.40f}, 8},
    {1, 4, 0, 0.1f, 1, "bay_sand.jpg", {0.74f, 0.66f, 0.47f}, {0.93f, 0.87f, 0.68f}, 16},
    {1, 15, 0, 0.25f, 1, "bay_grass.jpg", {0.20f, 0.36f, 0.12f}, {0.42f, 0.58f, 0.22f}, 8},
    {1, 10000, 0.25f, 100, 1, "bay_rock.jpg", {0.34f, 0.32f, 0.30f}, {0.62f, 0.60f, 0.56f}, 4},
    {70, 10000, 0, 0.25f, 1, "bay_scrub.jpg", {0.24f, 0.27f, 0.13f}, {0.50f, 0.47f, 0.28f}, 12},
    // The forest behind the meadows, on the inner plain and the hills' feet.
    {15, 70, 0, 0.25f, 1, "bay_forest.jpg", {0.07f, 0.18f, 0.08f}, {0.20f, 0.32f, 0.14f}, 10},
};
static_assert(sample_bay::forest_texture == 5 && sample_bay::grass_texture == 2);

// A seamless picture of the rule's colours mixed by tiling noise; the
// close-up (dense) picture has finer grain.
image rule_picture(const sample_rule& rule, int grain = 1) {
  image img = make_argb_picture(rule_texture_size, rule_texture_size);
  if (img.empty()) return img;
  const tiling_fractal noise = make_tiling_fractal(rule.noise_cells * grain, 4, 0.55f);
  for (uint32_t y = 0; y < rule_texture_size; ++y)
    for (uint32_t x = 0; x < rule_texture_size; ++x) {
      const float u = static_cast<float>(x) / rule_texture_size, v = static_cast<float>(y) / rule_texture_size;
      const float t = std::clamp(0.5f + 0.8f * tiling_fractal_at(noise, u, v), 0.0f, 1.0f);
      put_texel(img, x, y,
                argb_of(mix(rule.dark[0], rule.light[0], t), mix(rule.dark[1], rule.light[1], t),
                        mix(rule.dark[2], rule.light[2], t)));
    }
  return img;
}

// scenery.txt, txt.bmp, map.jpg, topo.jpg and done.txt, made by the
// terrain's own code from the files written before, in the run folder, so
// that the program's first load of the scenery rebuilds nothing.
bool write_terrain_files(const std::string& run, const std::string& scenery, const char* folder) {
  const std::string previous = fs_working_folder();
  if (!fs_set_working_folder(run)) {
    std::fprintf(stderr, "cannot enter %s\n", run.c_str());
    return false;
  }
  // A changed island must not keep the pictures of the old one.
  const std::string in_folder = std::string("scenery\\") + folder + "\\";
  fs_delete_file((in_folder + "done.txt").c_str());
  fs_delete_file((in_folder + "txt.bmp").c_str());
  char before[sizeof g_world.scenery_name];
  std::memcpy(before, g_world.scenery_name, sizeof before);
  std::snprintf(g_world.scenery_name, sizeof g_world.scenery_name, "%s", folder);

  bool ok = true;
  {
    terrain land;
    ok = land.load_elevations(true);
    if (ok) {
      land.fill_sea_floor();
      land.texture_count = static_cast<int32_t>(std::size(sample_rules));
      land.max_texture_width = rule_texture_size;
      for (size_t k = 0; k < std::size(sample_rules); ++k) {
        const sample_rule& r = sample_rules[k];
        const float low = r.min_slope * land.cell_size, high = r.max_slope * land.cell_size;
        land.texture_rules[k] = {r.min_alt, r.max_alt, low * low, high * high, r.probability};
        std::snprintf(land.texture_names[k].data(), rule_name_size, "%s", r.texture);
      }
      land.array_count = static_cast<int32_t>(std::size(sample_bay::array_rules));
      for (size_t k = 0; k < std::size(sample_bay::array_rules); ++k) {
        const sample_bay::array_rule_data& a = sample_bay::array_rules[k];
        land.array_rules[k] = {a.width, a.height, a.array_size, a.elements};
        land.array_texture_bits[k] = sample_bay::texture_bit(a.texture);
        std::snprintf(land.array_names[k].data(), rule_name_size, "%s", a.look);
      }
      // The map draws its chances from the shared generator, which the sea
      // seeds with 1 when the program starts.
      random_seed(1);
      land.generate_texture_map();
      ok = land.write_scenery_txt() && land.write_texture_map();
      if (ok) land.make_topo_maps();
      ok = ok && fs_exists((in_folder + "map.jpg").c_str()) && fs_exists((in_folder + "topo.jpg").c_str());
    }
  }
  if (!ok) std::fprintf(stderr, "cannot make the terrain files of %s\n", scenery.c_str());
  std::memcpy(g_world.scenery_name, before, sizeof before);
  fs_set_working_folder(previous);
  return ok;
}

bool make_folder(const std::string& path) {
  if (fs_create_directories(path)) return true;
  std::fprintf(stderr, "cannot create %s\n", path.c_str());
  return false;
}

}  // namespace

bool write_sample_ground(const std::string& run, const char* folder, const char* stem,
                         const std::vector<int16_t>& values, const scenery_grid& grid) {
  const std::string scenery = run + "/scenery/" + folder;
  if (!make_folder(scenery)) return false;
  const std::string header = sample_header(values, grid);
  if (!write_output_file(scenery + "/" + stem + ".hdr", header.data(), header.size())) return false;
  if (!write_output_file(scenery + "/" + stem + ".bin", little_endian(values))) return false;
  random_seed(1);
  for (const sample_rule& rule : sample_rules) {
    if (!write_picture(scenery + "/" + rule.texture, rule_picture(rule), image_file_format::jpg)) return false;
    if (!write_picture(scenery + "/dense_" + rule.texture, rule_picture(rule, 4), image_file_format::jpg))
      return false;
  }
  return write_terrain_files(run, scenery, folder);
}

bool write_sample_world(const std::string& run) {
  using namespace sample_bay;
  return write_sample_ground(run, scenery_folder, "sample_bay", elevation_values(),
                             {west, south, tile_degrees, grid_lines});
}
