// Host names through the system resolver on a thread; dotted addresses at
// once.
#include "platform/net/host_lookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cstring>

namespace {
// Host names are at most 253 characters.
constexpr size_t host_name_limit = 253;
}  // namespace

host_lookup::~host_lookup() {
  if (thread_.joinable()) thread_.join();
}

bool host_lookup::start(const char* name) {
  // The thread stays joinable after it finishes, so an object serves one look-up only.
  if (thread_.joinable() || done() || !name) return false;
  // Reading one character past the limit is enough to tell a name that is too long.
  const size_t n = strnlen(name, host_name_limit + 1);
  if (n == 0 || n > host_name_limit) return false;
  name_.assign(name, n);
  thread_ = std::thread([this] {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // One socket type keeps the resolver from listing each address once per type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(name_.c_str(), nullptr, &hints, &list) == 0 && list) {
      for (const addrinfo* a = list; a; a = a->ai_next) {
        if (a->ai_family != AF_INET || !a->ai_addr) continue;
        sockaddr_in in{};
        std::memcpy(&in, a->ai_addr, sizeof in);
        address_ = in.sin_addr.s_addr;
        found_ = true;
        break;
      }
      freeaddrinfo(list);
    }
    // Set on failure too. The release pairs with the acquire in done(), making found_ and address_
    // visible to the poller.
    done_.store(true, std::memory_order_release);
  });
  return true;
}

bool parse_dotted_ipv4(const char* text, uint32_t* address) {
  if (!text || !address) return false;
  in_addr a{};
  // Only 1 means success; otherwise *address is left alone.
  if (inet_pton(AF_INET, text, &a) != 1) return false;
  *address = a.s_addr;
  return true;
}
