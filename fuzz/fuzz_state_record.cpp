// Vehicle state records as replay files and netplay message 17 carry them:
// the first 132 bytes decode to a record, which encodes to the same bytes
// but the reserved one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "vehicle/vehicle_state_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < vehicle_state_record_bytes) return 0;
  const vehicle_state_record r = decode_state_record(data);
  uint8_t again[vehicle_state_record_bytes];
  encode_state_record(r, again);
  for (size_t i = 0; i < vehicle_state_record_bytes; ++i)
    if (i != 115 && again[i] != data[i]) std::abort();
  if (again[115] != 0) std::abort();
  return 0;
}
