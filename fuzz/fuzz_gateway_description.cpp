// A router's root description: the bytes are the document the gateway
// serves, read for the device's texts on the Router Settings page.
#include <cstddef>
#include <cstdint>

#include "network/port_forwarding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  upnp_device_info record;
  read_device_info(reinterpret_cast<const char*>(data), size, record);
  return 0;
}
