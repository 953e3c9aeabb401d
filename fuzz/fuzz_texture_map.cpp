// Texture index maps ("txt.bmp"): the bytes are read as the map of a grid of
// 13 rows and 8 columns (a width that is a multiple of 4, so the last row
// runs one byte past the image), then through the loader of a scenery.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "terrain/terrain.h"
#include "terrain/texture_map_file.h"

namespace {

constexpr int32_t rows = 13, cols = 8;

void put(const char* path, const std::string& text) {
  fuzz_write_file(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_quiet_logs();
  fuzz_enter_private_folder("korrin_fuzz_txt");
  put("scenery/Bay/bay.hdr",
      "file_title = has_depth\ndata_format = int16\nmap_projection = Lat/Lon\nleft_map_x = 0.0\n"
      "lower_map_y = 0.0\nright_map_x = 0.001\nupper_map_y = 0.001\nnumber_of_rows = 13\n"
      "number_of_columns = 8\nelev_m_unit = meters\nelev_m_minimum = -64\nelev_m_maximum = 1024\n"
      "elev_m_missing_flag = -9999\n");
  put("scenery/Bay/bay.bin", std::string(rows * cols * 2, '\x05'));
  put("scenery/Bay/done.txt", "maps generated sucessfully.\n");
  put("scenery/Bay/map.jpg", "");
  put("scenery/Bay/topo.jpg", "");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_clear_app_log();
  uint8_t map[rows * cols];
  std::string reason;
  read_texture_map_bitmap(data, size, rows, cols, map, reason);
  fuzz_write_file("scenery/Bay/txt.bmp", data, size);
  terrain land;
  if (land.load("Bay")) land.array_element_altitude(50.0f, 60.0f, 0x5u, 3.0f);
  return 0;
}
