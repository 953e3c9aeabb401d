#pragma once
// A TCP listener with one client, for the main thread: nothing here waits.
// The listener and the client are non-blocking POSIX sockets; accepting
// polls with a zero timeout and sending takes what the socket buffer takes.
#include <cstddef>
#include <cstdint>

class tcp_server {
 public:
  tcp_server() = default;
  ~tcp_server() { close(); }
  tcp_server(const tcp_server&) = delete;
  tcp_server& operator=(const tcp_server&) = delete;

  // Listens on every local IPv4 address (backlog 5, SO_REUSEADDR); false
  // when the port is outside 1..65535, in use or the socket cannot be made.
  bool listen(int32_t port);
  // Closes the client and the listener.
  void close();
  void drop_client();
  bool listening() const { return listen_fd >= 0; }
  bool has_client() const { return client_fd >= 0; }

  // Closes the client when it has gone (closed its end, or reset): true
  // then. A client only reads, so the end of what it sends is its going.
  bool drop_lost_client();

  enum class accepted { none, client, failed };
  // Takes a pending connection when one waits; never blocks. Connections
  // whose other end went while they waited are closed and passed over.
  accepted accept_client();
  // Sends what the socket takes now: the count of bytes sent, or -1 when
  // the client is lost (the connection is then closed). No SIGPIPE.
  long send_some(const char* data, size_t size);

 private:
  int listen_fd = -1;
  int client_fd = -1;
};
