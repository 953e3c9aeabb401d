// "graphics\color_map.txt": the bytes are the file; a map that is accepted
// is looked up at every key the lighting uses.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "ocean_sky/sky.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool entered = false;
  if (!entered) {
    fuzz_enter_private_folder("korrin_fuzz_color_map_");
    fuzz_quiet_logs();
    entered = true;
  }
  fuzz_write_file("graphics/color_map.txt", data, size);
  static sky s;
  if (s.read_color_map("graphics\\color_map.txt"))
    for (int32_t key = 0; key <= 120; ++key) {
      color_map_lookup(s.light_table, key);
      color_map_lookup(s.fog_table, key);
      color_map_lookup(s.sky_table, key);
    }
  fuzz_clear_app_log();
  return 0;
}
