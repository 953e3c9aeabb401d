// No UPnP client is built in yet: no gateway is ever found, so nothing is
// listed or mapped, and each operation says so.
#include "network/port_forwarding.h"

#include <cstdio>

namespace {

void not_available(port_forwarding& p) {
  std::snprintf(p.status, sizeof p.status, "%s", "Router port forwarding is not available in this version");
}

}  // namespace

bool port_forwarding::discover_gateway() {
  gateway_found = false;
  not_available(*this);
  return false;
}

int32_t port_forwarding::list_mappings() {
  mappings_read = false;
  mapping_count = 0;
  not_available(*this);
  return 0;
}

int32_t port_forwarding::add_mapping(const char*, const char*, const char*, const char*) {
  not_available(*this);
  return 0;
}

void port_forwarding::remove_mapping(const char*, const char*) { not_available(*this); }
