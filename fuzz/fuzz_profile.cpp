// A vehicle's throttle profile ("profile.csv"): the bytes are the file in
// the vehicle's folder, read into the main element as the vehicle is built.
#include <cstddef>
#include <cstdint>

#include "dynamics/rigid_body.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_quiet_logs();
  fuzz_enter_private_folder("korrin_fuzz_profile");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_clear_app_log();
  fuzz_write_file("vehicles/Skiff/profile.csv", data, size);
  rigid_body main_element;
  main_element.load_profile("vehicles\\Skiff\\profile.csv");
  return 0;
}
