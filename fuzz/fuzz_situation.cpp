// Situation files: the bytes are read as a situation; a file that reads is
// written back by the editor's writer and read again.
#include <cstddef>
#include <cstdint>

#include "app/globals.h"
#include "fuzz/fuzz_support.h"
#include "situations/situation.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_quiet_logs();
  fuzz_enter_private_folder("korrin_fuzz_situation");
  // One indexed scenery so that "[scenery_name]" and the scenery search
  // have something to match.
  g_world.scenery_count = 1;
  g_world.scenery_names[0][0] = 'B';
  g_world.left_map_x[0] = -1.0f;
  g_world.right_map_x[0] = 1.0f;
  g_world.lower_map_y[0] = -1.0f;
  g_world.upper_map_y[0] = 1.0f;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_clear_app_log();
  fuzz_write_file("situations/Fuzz.txt", data, size);
  static situation record;
  if (record.read("situations\\Fuzz.txt") && write_situation(record, "situations\\Written.txt", nullptr))
    record.read("situations\\Written.txt");
  return 0;
}
