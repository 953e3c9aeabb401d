// Scenery object files: the bytes are the user object file, a group file it
// may name ("g.txt", relative, and "abs_g.txt") and the array table; they
// are read into the tables and the array table applied. Past a form feed
// the bytes go on as a chain of group files instead: each part after one is
// the next of "g1.txt" to "g8.txt", so that groups naming groups many times
// over can be seeded.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/globals.h"
#include "fuzz/fuzz_scenery_support.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr int chain_files = 8;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_quiet_logs();
  fuzz_enter_private_folder("korrin_fuzz_object_files");
  fuzz_load_small_scenery();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_clear_app_log();
  const uint8_t* const end = data + size;
  const uint8_t* cut = std::find(data, end, '\f');
  const size_t head = static_cast<size_t>(cut - data);
  fuzz_write_file("scenery/Bay/objects.txt", data, head);
  fuzz_write_file("scenery/Bay/g.txt", data, head);
  fuzz_write_file("scenery/Bay/abs_g.txt", data, head);
  fuzz_write_file("common/array_table.txt", data, head);
  // Every chain file is written, empty when the input has no part for it,
  // so that no earlier input's chain is read.
  for (int k = 1; k <= chain_files; ++k) {
    const uint8_t* from = cut < end ? cut + 1 : end;
    cut = std::find(from, end, '\f');
    fuzz_write_file("scenery/Bay/g" + std::to_string(k) + ".txt", from, static_cast<size_t>(cut - from));
  }
  scene& s = g_scene;
  s.mesh_count = s.object_count = s.indexed_object_count = 0;
  s.runway_count = s.location_count = s.beacon_count = 0;
  s.load_objects_file("objects.txt", false);
  s.apply_array_table();
  return 0;
}
