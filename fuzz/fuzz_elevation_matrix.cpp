// Elevation matrices (".bin"): the bytes are the matrix of a scenery whose
// header declares 24 rows and 40 columns at 60 degrees north, loaded as the
// ground (short files are refused; the rest is resampled, given a sea floor
// and dressed by a texture rule) and drawn into the topographic bitmap.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/globals.h"
#include "fuzz/fuzz_support.h"
#include "terrain/terrain.h"
#include "terrain/topo_maps.h"

namespace {

constexpr const char* header =
    "file_title             = plain\n"
    "data_format            = int16\n"
    "map_projection         = Lat/Lon\n"
    "left_map_x             = 10.000000\n"
    "lower_map_y            = 60.000000\n"
    "right_map_x            = 10.010000\n"
    "upper_map_y            = 60.006000\n"
    "number_of_rows         = 24\n"
    "number_of_columns      = 40\n"
    "elev_m_unit            = meters\n"
    "elev_m_minimum         = -64\n"
    "elev_m_maximum         = 1024\n"
    "elev_m_missing_flag    = -9999\n";

void put(const char* path, const std::string& text) {
  fuzz_write_file(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_quiet_logs();
  fuzz_enter_private_folder("korrin_fuzz_bin");
  put("scenery/Bay/bay.hdr", header);
  put("scenery/Bay/scenery.txt", "2 64\n-10000 0 0 100 1 sea.jpg\n1 10000 0 100 0.5 land.jpg\n0\n");
  put("scenery/Bay/done.txt", "maps generated sucessfully.\n");
  put("scenery/Bay/map.jpg", "");
  put("scenery/Bay/topo.jpg", "");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_clear_app_log();
  fuzz_write_file("scenery/Bay/bay.bin", data, size);
  fuzz_write_file("scenery/Bay/txt.bmp", nullptr, 0);
  terrain land;
  if (!land.load("Bay")) return 0;
  std::vector<int16_t> raw(24 * 40);
  std::memcpy(raw.data(), data, raw.size() * 2);
  topo_bitmap(raw.data(), 24, 40, land.cell_size, land.max_elevation);
  for (float x = -50.0f; x < 2000.0f; x += 97.0f) land.ground_altitude(x, 0.37f * x);
  return 0;
}
