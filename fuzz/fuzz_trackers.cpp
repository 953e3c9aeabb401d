// Trackers: the bytes are the list of trackers beside the program
// ("network\trackers.txt") and the listing a tracker page serves.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "network/tracker_listing.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_quiet_logs();
  fuzz_enter_private_folder("korrin_fuzz_trackers");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_write_file("network/trackers.txt", data, size);
  static tracker_list list;
  read_tracker_file("network\\trackers.txt", list);
  static tracker_listing listing;
  parse_tracker_listing(reinterpret_cast<const char*>(data), size, listing);
  return 0;
}
