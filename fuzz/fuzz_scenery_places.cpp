// A scenery's places: the bytes are its locations.txt, titles.txt and
// navaids.txt; the tables are read and the locations written back.
#include <cstddef>
#include <cstdint>

#include "app/globals.h"
#include "fuzz/fuzz_scenery_support.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_quiet_logs();
  fuzz_enter_private_folder("korrin_fuzz_scenery_places");
  fuzz_load_small_scenery();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_clear_app_log();
  fuzz_write_file("scenery/Bay/locations.txt", data, size);
  fuzz_write_file("scenery/Bay/titles.txt", data, size);
  fuzz_write_file("scenery/Bay/navaids.txt", data, size);
  g_scene.load_locations();
  g_scene.write_locations();
  g_world.load_navaids();
  return 0;
}
