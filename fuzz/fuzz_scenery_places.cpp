// A scenery's places: the bytes are its locations.txt, titles.txt,
// navaids.txt and beacons.txt; the tables are read (also by the scenery
// maps' own readers, into small tables) and the locations written back.
#include <cstddef>
#include <cstdint>

#include "app/globals.h"
#include "scene/scenery_places.h"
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

  fuzz_write_file("scenery/Bay/beacons.txt", data, size);
  constexpr int32_t capacity = 4, name_size = 40;
  int32_t count = 0;
  float positions[2 * capacity];
  char names[capacity * name_size];
  int32_t types[capacity];
  uint32_t colours[capacity];
  bool cut = false;
  read_scenery_titles("Bay", &count, positions, names, name_size, capacity, &cut);
  count = 0;
  read_scenery_beacons("Bay", &count, positions, types, colours, capacity);
  return 0;
}
