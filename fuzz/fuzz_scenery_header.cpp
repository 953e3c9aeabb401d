// Elevation headers (".hdr"): the bytes are the header of a scenery folder
// that also holds its grid, read when the scenery index is built; the
// extents read are then used to find the scenery at a few positions.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "scene/scene_proxie.h"

namespace {
scene_proxie* world = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_quiet_logs();
  fuzz_enter_private_folder("korrin_fuzz_hdr");
  fuzz_write_file("scenery/Bay/bay.bin", nullptr, 0);
  world = new scene_proxie;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_clear_app_log();
  fuzz_write_file("scenery/Bay/bay.hdr", data, size);
  world->index_scenery();
  const float positions[][2] = {{0, 0}, {10.5f, 59.25f}, {-180, -90}, {180, 90}};
  for (const auto& p : positions) world->find_scenery_at(p[0], p[1]);
  return 0;
}
