/*
 * Finds this computer's LAN address by walking the interface list from getifaddrs in its given
 * order; the wrapper owns that list and frees it whether or not the choice succeeds.
 */
#include "platform/net/local_address.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstring>

bool pick_local_ipv4(const ifaddrs* list, char* buffer, int size) {
  if (!buffer || size <= 0) return false;
  for (const ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
    if (!(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK)) continue;
    sockaddr_in address;
    std::memcpy(&address, a->ifa_addr, sizeof address);
    // The whole 127/8 block stays on this computer, whatever the interface
    // says of itself.
    if ((ntohl(address.sin_addr.s_addr) >> 24) == 127) continue;
    char text[INET_ADDRSTRLEN];
    if (!inet_ntop(AF_INET, &address.sin_addr, text, sizeof text)) continue;
    if (std::strlen(text) >= static_cast<size_t>(size)) return false;
    std::memcpy(buffer, text, std::strlen(text) + 1);
    return true;
  }
  return false;
}

bool local_ipv4_address(char* buffer, int size) {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  const bool found = pick_local_ipv4(list, buffer, size);
  freeifaddrs(list);
  return found;
}
