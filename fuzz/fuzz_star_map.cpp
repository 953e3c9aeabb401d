// "graphics\star_map.txt": the bytes are the catalogue's text.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ocean_sky/star_catalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Static storage keeps the full array off the stack; it is reused, not cleared here, from one
  // input to the next.
  static std::array<star_record, star_capacity> stars;
  read_star_catalogue(std::string_view(reinterpret_cast<const char*>(data), size), &stars);
  return 0;
}
