// Scenery object files: the bytes are the user object file, a group file it
// may name ("g.txt", relative, and "abs_g.txt") and the array table; they
// are read into the tables and the array table applied.
#include <cstddef>
#include <cstdint>

#include "app/globals.h"
#include "fuzz/fuzz_scenery_support.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_quiet_logs();
  fuzz_enter_private_folder("korrin_fuzz_object_files");
  fuzz_load_small_scenery();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_clear_app_log();
  fuzz_write_file("scenery/Bay/objects.txt", data, size);
  fuzz_write_file("scenery/Bay/g.txt", data, size);
  fuzz_write_file("scenery/Bay/abs_g.txt", data, size);
  fuzz_write_file("common/array_table.txt", data, size);
  scene& s = g_scene;
  s.mesh_count = s.object_count = s.indexed_object_count = 0;
  s.runway_count = s.location_count = s.beacon_count = 0;
  s.load_objects_file("objects.txt", false);
  s.apply_array_table();
  return 0;
}
