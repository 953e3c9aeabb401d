#pragma once
// A free port for the network tests. Inline: test programs of several
// folders use it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

// A UDP socket bound to a loopback port the system chose; its port in
// `*port`.
inline int bound_loopback_udp(int* port) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  *port = ntohs(a.sin_port);
  return fd;
}

// A UDP port free at this moment, for a host that must not meet another
// program's session.
inline std::string free_udp_port() {
  int port = 0;
  close(bound_loopback_udp(&port));
  return std::to_string(port);
}
