/*
 * Gives each terrain test its own temporary folder as the working folder and builds elevation data
 * either as file bytes or directly in a terrain. SetUp remembers the old working folder, moves to
 * the new one and resets the globals; TearDown resets most of them again, goes back and deletes
 * the folder. The file helpers resolve their paths against that root, while the grid helpers skip
 * files and fill the terrain's arrays themselves.
 */
#include "support_terrain.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "app/globals.h"
#include "platform/fs/fs.h"

namespace stdfs = std::filesystem;

void terrain_test::SetUp() {
  previous = fs_working_folder();
  std::string pattern = (stdfs::temp_directory_path() / "korrin_terrain_XXXXXX").string();
  // mkdtemp writes the final name over the X's in place. The root is set only once that worked, so
  // an empty root tells TearDown there is nothing to delete.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  root = pattern;
  ASSERT_TRUE(fs_set_working_folder(root));
  // Empties the log, so that log_count sees only what the current test wrote.
  g_app.log_text[0] = 0;
  g_app.max_texture_size = 0;
  g_world.origin_offset = {};
  g_world.default_ground_height = -100.0f;
  g_world.water_level = 0.0f;
  g_world.scenery_name[0] = 0;
  g_world.scenery_loaded = 0;
  g_world.view_globals = neutral_view_pointers();
}

void terrain_test::TearDown() {
  g_world.origin_offset = {};
  g_world.default_ground_height = -100.0f;
  g_world.scenery_name[0] = 0;
  g_world.scenery_loaded = 0;
  g_world.view_globals = neutral_view_pointers();
  // Leaves the temporary folder before it is removed. The error code overload keeps a failed
  // removal from throwing out of the teardown.
  fs_set_working_folder(previous);
  std::error_code ignored;
  if (!root.empty()) stdfs::remove_all(root, ignored);
}

void terrain_test::write_file(const std::string& relative, const std::string& bytes) const {
  const stdfs::path p = stdfs::path(root) / relative;
  stdfs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

void terrain_test::write_file(const std::string& relative, const std::vector<uint8_t>& bytes) const {
  write_file(relative, std::string(bytes.begin(), bytes.end()));
}

bool terrain_test::file_exists(const std::string& relative) const { return stdfs::exists(stdfs::path(root) / relative); }

std::string terrain_test::read_file(const std::string& relative) const {
  std::ifstream in(stdfs::path(root) / relative, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Matches do not overlap, as the search resumes behind the last one: "aa" occurs twice in "aaaa".
// The text must not be empty, or the search would not advance.
int terrain_test::log_count(const char* text) {
  int n = 0;
  const size_t length = std::strlen(text);
  for (const char* p = std::strstr(g_app.log_text, text); p; p = std::strstr(p + length, text)) ++n;
  return n;
}

std::string header_text(const header_values& v) {
  auto line = [](const char* key, const std::string& value) {
    std::string l = key;
    // Pads the key to 23 columns so the equals signs line up; a key longer than that would be cut.
    l.resize(23, ' ');
    return l + "= " + value + "\n";
  };
  return line("file_title", v.title) + line("data_format", v.format) + line("map_projection", "Lat/Lon") +
         line("left_map_x", v.west) + line("lower_map_y", v.south) + line("right_map_x", v.east) +
         line("upper_map_y", v.north) + line("number_of_rows", v.rows) + line("number_of_columns", v.cols) +
         line("elev_m_unit", "meters") + line("elev_m_minimum", v.minimum) + line("elev_m_maximum", v.maximum) +
         line("elev_m_missing_flag", v.missing);
}

std::vector<uint8_t> matrix_bytes(const std::vector<int16_t>& values) {
  std::vector<uint8_t> bytes;
  for (int16_t v : values) {
    // Goes through the unsigned type so the shift brings down plain bits: -2 is 0xFFFE and is
    // stored as FE, FF.
    const auto u = static_cast<uint16_t>(v);
    bytes.push_back(static_cast<uint8_t>(u & 0xFF));
    bytes.push_back(static_cast<uint8_t>(u >> 8));
  }
  return bytes;
}

void set_grid(terrain& land, int32_t rows, int32_t cols, float cell_size, const std::vector<int16_t>& heights) {
  const size_t count = static_cast<size_t>(rows) * static_cast<size_t>(cols);
  land.rows = rows;
  land.cols = cols;
  land.cell_size = cell_size;
  land.elevations.reset(new int16_t[count]);
  // Missing heights become 0 and surplus ones are ignored, so an empty vector gives a flat grid.
  for (size_t i = 0; i < count; ++i) land.elevations[i] = i < heights.size() ? heights[i] : 0;
  land.texture_map.reset(new uint8_t[count]());
  land.levelled_map.reset(new uint8_t[count]());
}

void set_sawtooth_grid(terrain& land) {
  const int side = 600;
  std::vector<int16_t> heights(static_cast<size_t>(side) * side);
  // Heights run from -50 to 849. Along row 0, column 9 is 819 - 50 = 769 and column 10 is 910 %
  // 900 - 50 = -40, a drop of 809 m within one 30 m cell.
  for (int i = 0; i < side; ++i)
    for (int j = 0; j < side; ++j)
      heights[static_cast<size_t>(i * side + j)] = static_cast<int16_t>((i * 37 + j * 91) % 900 - 50);
  set_grid(land, side, side, 30.0f, heights);
  land.create_patch_grids();
  g_world.default_ground_height = -90.0f;
}
