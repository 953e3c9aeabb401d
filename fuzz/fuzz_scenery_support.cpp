/*
 * Builds a complete scenery folder on disk and then has the global terrain load it, so the caller
 * must already be in its working folder. The header text and the height matrix are written first,
 * followed by the marker and two empty pictures, and only then does the load run. The texture
 * fields are set by hand afterwards.
 */
#include "fuzz/fuzz_scenery_support.h"

#include <string>

#include "app/globals.h"
#include "fuzz/fuzz_support.h"

namespace {

std::string header_line(const char* key, const char* value) {
  std::string l = key;
  // Pads the key with spaces so that each "=" stands in column 23; a longer key would be cut.
  l.resize(23, ' ');
  return l + "= " + value + "\n";
}

}  // namespace

void fuzz_load_small_scenery() {
  const std::string header = header_line("file_title", "plain") + header_line("data_format", "int16") +
                             header_line("map_projection", "Lat/Lon") + header_line("left_map_x", "10.000000") +
                             header_line("lower_map_y", "50.000000") + header_line("right_map_x", "10.010000") +
                             header_line("upper_map_y", "50.010000") + header_line("number_of_rows", "8") +
                             header_line("number_of_columns", "8") + header_line("elev_m_unit", "meters") +
                             header_line("elev_m_minimum", "-4") + header_line("elev_m_maximum", "20") +
                             header_line("elev_m_missing_flag", "-9999");
  std::string bytes;
  // 64 heights fill the 8 by 8 matrix the header declares. Columns 0 to 3 hold -4 and the others 5
  // to 9, all within the declared -4 to 20.
  for (int k = 0; k < 64; ++k) {
    const int16_t h = static_cast<int16_t>(k % 8 < 4 ? -4 : 5 + k % 5);
    // Low byte first: -4 is 0xFFFC and goes out as FC FF.
    bytes.push_back(static_cast<char>(static_cast<uint16_t>(h) & 0xFF));
    bytes.push_back(static_cast<char>(static_cast<uint16_t>(h) >> 8));
  }
  fuzz_write_file("scenery/Bay/bay.hdr", reinterpret_cast<const uint8_t*>(header.data()), header.size());
  fuzz_write_file("scenery/Bay/bay.bin", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  const std::string done = "maps generated sucessfully.\n";
  fuzz_write_file("scenery/Bay/done.txt", reinterpret_cast<const uint8_t*>(done.data()), done.size());
  fuzz_write_file("scenery/Bay/map.jpg", nullptr, 0);
  fuzz_write_file("scenery/Bay/topo.jpg", nullptr, 0);
  g_scene.terrain.load("Bay");
  g_scene.terrain.texture_count = 1;
  std::snprintf(g_scene.terrain.texture_names[0].data(), rule_name_size, "%s", "grass.jpg");
  g_scene.terrain.cells_per_patch = 4;
}
