// Older-format files met at start-up: the bytes are a vehicle folder's
// older definition (converted into the current files), a scenery's sound
// list and its 8-bit bitmaps (read row by row at a fixed size).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/globals.h"
#include "design/importer.h"
#include "design/older_objects.h"
#include "fuzz/fuzz_support.h"
#include "scene/scene_proxie.h"

namespace {
scene_proxie* world = nullptr;
constexpr int32_t bitmap_side = 32;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_quiet_logs();
  fuzz_enter_private_folder("korrin_fuzz_older");
  world = new scene_proxie;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_clear_app_log();
  // Each run starts from a folder holding only the older file.
  for (const char* stale : {"vehicles/Old/vehicle.cfg", "vehicles/Old/parts.cfg", "vehicles/Old/readme.txt"})
    std::remove(stale);
  fuzz_write_file("vehicles/Old/plane.cfg", data, size);
  world->vehicle_index_count = 0;
  convert_vehicle_cfg(*world, "Old");

  fuzz_write_file("scenery/Old/radio.txt", data, size);
  if (FILE* out = std::fopen("/dev/null", "w")) {
    convert_radio_file("scenery\\Old\\radio.txt", out);
    std::fclose(out);
  }

  fuzz_write_file("scenery/Old/obj.bmp", data, size);
  std::vector<uint8_t> pixels(static_cast<size_t>(bitmap_side) * bitmap_side);
  std::string reason;
  read_bitmap_rows("scenery\\Old\\obj.bmp", bitmap_side, pixels.data(), reason);
  return 0;
}
