#include "platform/net/tcp_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {

bool make_non_blocking(int fd) {
  const int flags = fcntl(fd, F_GETFL, 0);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

void close_fd(int* fd) {
  if (*fd >= 0) ::close(*fd);
  *fd = -1;
}

// The other end has closed or reset the connection. Bytes it sent before
// are no sign of it: POLLRDHUP reports the end of its stream behind them.
bool peer_gone(int fd) {
  pollfd p{fd, POLLRDHUP, 0};
  if (poll(&p, 1, 0) <= 0) return false;
  return (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

// Queued connections looked at in one call at most: the kernel holds about
// the backlog of them, and a flood of new ones cannot hold the frame.
constexpr int accept_sweep_limit = 16;

}  // namespace

bool tcp_server::listen(int32_t port) {
  close();
  if (port < 1 || port > 65535) return false;
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (!make_non_blocking(fd) || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 5) != 0) {
    ::close(fd);
    return false;
  }
  listen_fd = fd;
  return true;
}

void tcp_server::close() {
  close_fd(&client_fd);
  close_fd(&listen_fd);
}

void tcp_server::drop_client() { close_fd(&client_fd); }

bool tcp_server::drop_lost_client() {
  if (client_fd < 0 || !peer_gone(client_fd)) return false;
  drop_client();
  return true;
}

tcp_server::accepted tcp_server::accept_client() {
  if (listen_fd < 0) return accepted::failed;
  for (int looked = 0; looked < accept_sweep_limit; ++looked) {
    pollfd p{listen_fd, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) return accepted::none;
    const int fd = accept4(listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      // A connection that was reset before we took it is not a failure.
      if (errno == ECONNABORTED || errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return accepted::none;
      return accepted::failed;
    }
    if (peer_gone(fd)) {
      ::close(fd);
      continue;
    }
    drop_client();
    client_fd = fd;
    return accepted::client;
  }
  return accepted::none;
}

long tcp_server::send_some(const char* data, size_t size) {
  if (client_fd < 0) return -1;
  if (size == 0) return 0;
  const ssize_t n = ::send(client_fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
  if (n >= 0) return static_cast<long>(n);
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
  drop_client();
  return -1;
}
