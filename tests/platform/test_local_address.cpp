// This computer's address: the choice over interface lists made by hand,
// and the look-up on the machine the test runs on.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstring>
#include <deque>
#include <string>

#include "network/port_text.h"
#include "platform/net/local_address.h"

namespace {

// An interface list as getifaddrs would give it, built from (name, flags,
// family, address) rows in order.
class interface_list {
 public:
  // The name pointer is stored as it is, so the string must outlive the list; the tests pass
  // literals. Any family other than AF_INET is parsed as IPv6.
  void add(const char* name, unsigned flags, int family, const char* address) {
    sockaddr_storage& storage = addresses_.emplace_back();
    std::memset(&storage, 0, sizeof storage);
    if (family == AF_INET) {
      auto* a = reinterpret_cast<sockaddr_in*>(&storage);
      a->sin_family = AF_INET;
      inet_pton(AF_INET, address, &a->sin_addr);
    } else {
      auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
      a->sin6_family = AF_INET6;
      inet_pton(AF_INET6, address, &a->sin6_addr);
    }
    ifaddrs& entry = entries_.emplace_back();
    std::memset(&entry, 0, sizeof entry);
    entry.ifa_name = const_cast<char*>(name);
    entry.ifa_flags = flags;
    entry.ifa_addr = reinterpret_cast<sockaddr*>(&storage);
    // The new entry is hung on the one before it; its own ifa_next stays null from the memset and
    // ends the list.
    if (entries_.size() > 1) entries_[entries_.size() - 2].ifa_next = &entry;
  }
  const ifaddrs* head() const { return entries_.empty() ? nullptr : &entries_.front(); }

 private:
  // Deques, because growing one at the end leaves its elements in place. The entries hold pointers
  // to the addresses and to each other, which a growing vector would leave dangling.
  std::deque<sockaddr_storage> addresses_;
  std::deque<ifaddrs> entries_;
};

TEST(local_address, the_first_ipv4_address_of_an_interface_up_and_not_loopback) {
  interface_list list;
  // Each row before eth2 fails for one reason: the loopback flag, the IPv6 family, not being up,
  // and a 127 address without the loopback flag. eth3 would do as well, but comes later.
  list.add("lo", IFF_UP | IFF_LOOPBACK, AF_INET, "127.0.0.1");
  list.add("eth0", IFF_UP, AF_INET6, "fe80::1");
  list.add("eth1", 0, AF_INET, "192.168.7.9");
  list.add("odd", IFF_UP, AF_INET, "127.0.1.1");
  list.add("eth2", IFF_UP | IFF_RUNNING, AF_INET, "10.1.2.3");
  list.add("eth3", IFF_UP, AF_INET, "10.9.9.9");
  char text[32] = "127.0.0.1";
  ASSERT_TRUE(pick_local_ipv4(list.head(), text, sizeof text));
  EXPECT_STREQ(text, "10.1.2.3");
}

TEST(local_address, the_text_stays_when_there_is_none_or_it_does_not_fit) {
  interface_list only_loopback;
  only_loopback.add("lo", IFF_UP | IFF_LOOPBACK, AF_INET, "127.0.0.1");
  char text[32] = "127.0.0.1";
  EXPECT_FALSE(pick_local_ipv4(only_loopback.head(), text, sizeof text));
  EXPECT_FALSE(pick_local_ipv4(nullptr, text, sizeof text));
  EXPECT_STREQ(text, "127.0.0.1");

  interface_list wide;
  wide.add("eth0", IFF_UP, AF_INET, "192.168.100.200");
  // The address needs 16 bytes with its terminator, so 8 must give a refusal and not a cut-off
  // text.
  char small[8] = "keep";
  EXPECT_FALSE(pick_local_ipv4(wide.head(), small, sizeof small));
  EXPECT_STREQ(small, "keep");
}

TEST(local_address, this_machine_answers_an_outside_address_or_nothing) {
  char text[64] = "unchanged";
  // The machine may have no network at all, so either answer passes as long as the text agrees
  // with it.
  if (local_ipv4_address(text, sizeof text)) {
    EXPECT_TRUE(is_session_address(text)) << text;
    EXPECT_NE(std::string(text).rfind("127.", 0), 0u) << text;
  } else {
    EXPECT_STREQ(text, "unchanged");
  }
}

}  // namespace
