// The generated object index and the tile object files: the bytes are read
// as "tile_objects.txt", then as the tile object file of the scenery's one
// texture, from which an index is written and read back.
#include <cstddef>
#include <cstdint>

#include "app/globals.h"
#include "fuzz/fuzz_scenery_support.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_quiet_logs();
  fuzz_enter_private_folder("korrin_fuzz_object_index");
  fuzz_load_small_scenery();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_clear_app_log();
  scene& s = g_scene;
  fuzz_write_file("scenery/Bay/tile_objects.txt", data, size);
  s.load_object_index("tile_objects.txt");
  s.level_runway_ground();
  fuzz_write_file("scenery/Bay/grass.txt", data, size);
  fuzz_write_file("scenery/Bay/auto_objects.txt", data, size);
  s.import_auto_objects("auto_objects.txt", "imported.txt");
  s.write_tile_objects_index("written.txt");
  s.load_object_index("written.txt");
  return 0;
}
