// WAV files of the data tree (scene, vehicle and custom sounds): the bytes
// are the whole file.
#include <cstddef>
#include <cstdint>

#include "platform/audio/wav.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  wav_data out;
  if (wav_parse(data, size, &out)) {
    // What the sound buffer is made from must agree with the format.
    if (out.samples.empty() || out.samples.size() % out.format.block_align != 0) __builtin_trap();
    if (out.read > out.announced || out.samples.size() < out.announced) __builtin_trap();
  }
  return 0;
}
