// Elevation headers (".hdr"): the bytes are the header of a scenery folder,
// read when the scenery index is built (the extents are then used to find
// the scenery at a few positions) and when the scenery's ground is loaded.
// A header that is accepted gets a matrix of its size when that is small,
// so that the load goes on to the resampling, the sea floor and the texture
// map.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/globals.h"
#include "fuzz/fuzz_support.h"
#include "scene/scene_proxie.h"
#include "terrain/elevation_files.h"
#include "terrain/terrain.h"

namespace {
scene_proxie* world = nullptr;
// Matrices are written for headers of at most this many heights.
constexpr int64_t largest_matrix = 64 * 64;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_quiet_logs();
  fuzz_enter_private_folder("korrin_fuzz_hdr");
  fuzz_write_file("scenery/Bay/bay.bin", nullptr, 0);
  // The topographic maps count as made: building them takes seconds a run.
  const std::string marker = "maps generated sucessfully.\n";
  fuzz_write_file("scenery/Bay/done.txt", reinterpret_cast<const uint8_t*>(marker.data()), marker.size());
  fuzz_write_file("scenery/Bay/map.jpg", nullptr, 0);
  fuzz_write_file("scenery/Bay/topo.jpg", nullptr, 0);
  world = new scene_proxie;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_clear_app_log();
  fuzz_write_file("scenery/Bay/bay.hdr", data, size);
  world->index_scenery();
  const float positions[][2] = {{0, 0}, {10.5f, 59.25f}, {-180, -90}, {180, 90}};
  for (const auto& p : positions) world->find_scenery_at(p[0], p[1]);

  elevation_header h;
  std::string reason;
  std::vector<uint8_t> matrix;
  if (parse_elevation_header(std::string_view(reinterpret_cast<const char*>(data), size), h, reason) &&
      static_cast<int64_t>(h.rows) * h.cols <= largest_matrix) {
    matrix.resize(static_cast<size_t>(h.rows) * static_cast<size_t>(h.cols) * 2);
    for (size_t k = 0; k < matrix.size(); ++k) matrix[k] = static_cast<uint8_t>(k * 37 + (k >> 7));
  }
  fuzz_write_file("scenery/Bay/bay.bin", matrix.data(), matrix.size());
  fuzz_write_file("scenery/Bay/txt.bmp", nullptr, 0);
  terrain land;
  if (land.load("Bay")) {
    land.ground_altitude(100.0f, 100.0f);
    vec3 n;
    land.ground_altitude_and_normal(500.0f, 300.0f, &n);
  }
  return 0;
}
