#pragma once
// A tiny HTTP/1.0 server on 127.0.0.1 for tests: each connection gets the
// canned reply of the requested path (404 for any other path) and is closed.
// The serving thread is stopped and joined by the destructor.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Loopback traffic must never go to a proxy set in the environment. The
// exemption is set while the test program starts, before any thread runs:
// setenv of a new name moves the environment's array and frees the old one,
// and a thread reading the environment at that moment (the sound mixer's does
// as it starts) walks freed memory.
inline const bool loopback_http_bypasses_proxies = [] {
  ::setenv("no_proxy", "127.0.0.1,localhost", 1);
  ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
  return true;
}();

class loopback_http_server {
 public:
  struct route {
    std::string path;
    std::string reply;  // the whole reply, status line and headers included
    int delay_ms = 0;   // held back this long before replying
    bool held = false;  // never answered: held until the server stops
    // Filler bytes sent after the reply for as long as the client takes
    // them (a body longer than the reply's head says it is).
    size_t streamed = 0;
    // Answered once the test opens the server's gate (open_gate()), so
    // that it can look at a request while it is surely unanswered.
    bool gated = false;
  };

  static std::string reply(int status, const std::string& body, const std::string& headers = "") {
    return "HTTP/1.0 " + std::to_string(status) + " X\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n" + headers + "\r\n" + body;
  }

  explicit loopback_http_server(std::vector<route> routes) : routes_(std::move(routes)) {
    listener_ = listen_on_loopback(port_);
    if (listener_ >= 0) thread_ = std::thread([this] { serve(); });
  }

  // A listening socket on 127.0.0.1 at a port the system picks (written to
  // `port`); -1 when none could be made.
  static int listen_on_loopback(int& port) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0) return -1;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener, 8) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ::close(listener);
      return -1;
    }
    port = ntohs(address.sin_port);
    return listener;
  }

  ~loopback_http_server() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
  }

  int port() const { return port_; }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  int request_count() const { return requests_.load(); }
  // Lets the gated routes answer.
  void open_gate() { gate_open_ = true; }
  // The most filler one connection sent, kernel buffers included.
  size_t streamed_bytes() const { return streamed_.load(); }
  std::string last_request() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return last_request_;
  }

 private:
  void serve() {
    while (!stop_) {
      pollfd waiting{listener_, POLLIN, 0};
      if (::poll(&waiting, 1, 20) <= 0) continue;
      int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) continue;
      answer(client);
      ::close(client);
    }
  }

  void answer(int client) {
    std::string request;
    char chunk[1024];
    // However slowly the client sends its request (a loaded machine), it is
    // waited for until the client closes or the server stops.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
      if (stop_) return;
      pollfd waiting{client, POLLIN, 0};
      const int ready = ::poll(&waiting, 1, 20);
      if (ready == 0) continue;
      if (ready < 0) return;
      ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
      if (n <= 0) return;
      request.append(chunk, static_cast<size_t>(n));
    }
    ++requests_;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      last_request_ = request;
    }
    size_t start = request.find(' ') + 1;
    std::string path = request.substr(start, request.find(' ', start) - start);
    std::string out = reply(404, "missing");
    int delay_ms = 0;
    bool held = false, gated = false;
    size_t streamed = 0;
    for (const route& r : routes_)
      if (r.path == path) {
        out = r.reply;
        delay_ms = r.delay_ms;
        held = r.held;
        gated = r.gated;
        streamed = r.streamed;
      }
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(delay_ms);
    while (!stop_ && (held || (gated && !gate_open_) || std::chrono::steady_clock::now() < until))
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    size_t sent = 0;
    while (sent < out.size()) {
      ssize_t n = ::send(client, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<size_t>(n);
    }
    if (streamed > 0) stream(client, streamed);
  }

  void stream(int client, size_t size) {
    // A small send buffer, so that what was sent is about what the client
    // read.
    const int small = 16384;
    ::setsockopt(client, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    const std::string filler(65536, 'x');
    size_t sent = 0;
    while (sent < size && !stop_) {
      const ssize_t n = ::send(client, filler.data(), std::min(filler.size(), size - sent), MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    if (sent > streamed_.load()) streamed_ = sent;
  }

  std::vector<route> routes_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> gate_open_{false};
  std::atomic<int> requests_{0};
  std::atomic<size_t> streamed_{0};
  mutable std::mutex mutex_;
  std::string last_request_;
  std::thread thread_;
};

// A loopback port nothing listens on (bound, then let go): a connection to
// it is refused.
inline int loopback_closed_port() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  if (s >= 0) ::close(s);
  return port;
}
