// The older object lists and object maps of a scenery import: the bytes are
// the scenery's "objects.txt", a group file it may name ("Group.txt") and
// the object sets "p001.def" and "p002.def" of a small map. The list and
// the map are converted into a stream that keeps nothing. (The map's own
// bitmap reader is fuzzed by older_files.)
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "design/importer.h"
#include "design/older_objects.h"
#include "fuzz/fuzz_support.h"
#include "terrain/texture_map_file.h"

namespace {

import_settings settings;
FILE* sink = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_quiet_logs();
  fuzz_enter_private_folder("korrin_fuzz_older_objects");
  std::snprintf(settings.scenery_name, sizeof settings.scenery_name, "Old");
  settings.cell_size = 30;
  // 1024 / 128: object maps of 8 x 8 pixels.
  settings.divisor = 128;
  settings.latitude_step = 30 / 111120.0f;
  settings.longitude_step = settings.latitude_step;
  settings.west_edge = 5;
  settings.north_value = -43.5f;
  // Sets 1 and 2, nothing, and a grey beyond the sets.
  uint8_t cells[64];
  for (int k = 0; k < 64; ++k) cells[k] = static_cast<uint8_t>(k % 5 == 4 ? 201 : k % 3);
  const std::vector<uint8_t> map = texture_map_bitmap(cells, 8, 8);
  fuzz_write_file("scenery/Old/obj.bmp", map.data(), map.size());
  sink = std::fopen("/dev/null", "w");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_clear_app_log();
  for (const char* name : {"objects.txt", "Group.txt", "p001.def", "p002.def"})
    fuzz_write_file(std::string("scenery/Old/") + name, data, size);
  g_import = settings;
  convert_objects_file(sink);
  std::string reason;
  convert_object_map("scenery\\Old\\obj.bmp", sink, reason);
  return 0;
}
