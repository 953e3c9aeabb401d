// A replay file ("replays\<name>"): the bytes are the file a user picks in
// the replay page, loaded into a vehicle of the name the seeds carry.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz/fuzz_support.h"
#include "vehicle/vehicle.h"

namespace {
vehicle* skiff = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_quiet_logs();
  fuzz_enter_private_folder("korrin_fuzz_replay");
  // One vehicle for every run: it holds 1.5 MB of recordings.
  skiff = new vehicle;
  std::strcpy(skiff->vehicle_name, "Skiff");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_clear_app_log();
  fuzz_write_file("replays/fuzz.rep", data, size);
  skiff->load_replay("replays\\fuzz.rep");
  return 0;
}
