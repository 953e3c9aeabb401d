// Texture and array rules ("scenery.txt"): the bytes are the rules of the
// current scenery, read, written back and used to dress a small grid with
// a cliff as high as the heights reach.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/globals.h"
#include "fuzz/fuzz_support.h"
#include "terrain/scenery_txt.h"
#include "terrain/terrain.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_quiet_logs();
  fuzz_enter_private_folder("korrin_fuzz_scenery_txt");
  fuzz_write_file("scenery/Bay/keep", nullptr, 0);
  std::snprintf(g_world.scenery_name, sizeof g_world.scenery_name, "%s", "Bay");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_clear_app_log();
  fuzz_write_file("scenery/Bay/scenery.txt", data, size);
  terrain land;
  land.read_scenery_txt();
  land.rows = land.cols = 9;
  land.elevations.reset(new int16_t[81]);
  // A slope from the lowest height, and a cliff to the highest along
  // column 4: the rules meet every rise the heights can hold.
  for (int k = 0; k < 81; ++k)
    land.elevations[static_cast<size_t>(k)] = static_cast<int16_t>(k % 9 == 4 ? 32767 : k * 7 - 32768);
  land.generate_texture_map();
  terrain_scenery_txt_text(land);
  return 0;
}
