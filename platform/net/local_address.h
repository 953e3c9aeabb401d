#pragma once
// This computer's address on the network, in place of looking the host name
// up (which on many systems answers 127.0.1.1 from the hosts file): the
// first IPv4 address of an interface that is up and is not loopback.
#include <ifaddrs.h>

// Writes the dotted address into the buffer (terminated) and answers true;
// false with the buffer untouched when there is none or it does not fit.
bool local_ipv4_address(char* buffer, int size);
// The choice itself over an interface list as getifaddrs gives it.
bool pick_local_ipv4(const ifaddrs* list, char* buffer, int size);
