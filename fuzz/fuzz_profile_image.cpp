// A boat's side view cached in its folder ("profile.dds"): the bytes are
// read as the loader reads the file and scanned into a hull outline.
#include <array>
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "platform/image/image.h"
#include "vehicle/vehicle_load.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_quiet_logs();
  return 0;
}

// Pictures over this many texels are only described: decoding a large one
// shows nothing a small one does not and costs seconds when instrumented.
constexpr uint64_t largest_texels = 1u << 18;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  image_info info;
  if (failed(image_info_from_memory(data, size, info))) return 0;
  if (static_cast<uint64_t>(info.width) * info.height * info.depth > largest_texels) return 0;
  image picture;
  if (failed(image_read_memory(data, size, picture))) return 0;
  std::array<float, 256> outline{};
  profile_from_image(picture, -5, 5, outline.data());
  return 0;
}
