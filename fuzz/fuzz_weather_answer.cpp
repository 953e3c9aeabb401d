// The weather service's answer: the bytes are the body of a reply, applied
// to the world as the sky applies a fetched answer.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/globals.h"
#include "fuzz/fuzz_support.h"
#include "ocean_sky/sky.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = false;
  if (!quiet) {
    fuzz_quiet_logs();
    quiet = true;
  }
  apply_weather_answer(std::string_view(reinterpret_cast<const char*>(data), size), 52.5f, 13.4f);
  g_world.clear_messages();
  return 0;
}
