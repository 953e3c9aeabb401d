#pragma once
// HTTP(S) GET, in place of the desktop's internet-file interface that the
// system uses for its news text.
//
// Built on libcurl. Design decisions of this layer:
// - Only "http://" and "https://" URLs are fetched (scheme matched without
//   regard to case); every other scheme, and any URL holding a control
//   character or a blank, is refused before a connection is made.
// - TLS peers are verified (certificate chain and host name) against the
//   system's certificate store; there is no switch to turn that off.
// - Redirects are followed up to `max_redirects` times and only to http or
//   https; a redirect to any other scheme fails the request.
// - The body is held in memory and bounded by `max_body`. A larger reply
//   either fails (`http_error::too_large`, body emptied) or, when the caller
//   asks for `keep_truncated`, keeps its first `max_body` bytes and stops the
//   transfer there (`truncated` set); the web-text reader reads at most one
//   buffer's worth, so it asks for the latter.
// - Each request has an overall timeout and a connect timeout (milliseconds).
//   A reply whose status is not 2xx is reported as `http_error::status`, with
//   the status and whatever body arrived.
// - The proxy comes from the usual environment variables (http_proxy,
//   https_proxy, no_proxy), the system's proxy configuration on this
//   platform, unless the caller asks for a direct connection (a device on
//   the local network, which no proxy could reach).
// - http_get blocks the calling thread for the whole request. http_request
//   runs the same fetch on its own std::thread: the caller polls done()
//   (an atomic flag, set after the response is complete) and reads
//   response() afterwards; cancel() makes the transfer give up at its next
//   progress step, and the destructor cancels and joins the thread, so an
//   object going away never leaves a thread behind. A request may ask to be
//   let finish: its destructor then first waits for it, at most until
//   `finish_ms` after its start, and cancels only what is still running.
// - Nothing here throws; failures are reported in the response.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

enum class http_error {
  none,
  refused_url,  // not http/https, or not a well-formed URL
  connect,      // name look-up or connection failed
  tls,          // certificate or handshake failure
  timeout,
  too_large,    // body over max_body (without keep_truncated)
  redirect,     // too many redirects, or one to a refused scheme
  status,       // the server answered with a status outside 2xx
  cancelled,
  transfer,     // any other failure on the way
};

struct http_options {
  long timeout_ms = 15000;
  long connect_timeout_ms = 5000;
  int max_redirects = 5;
  size_t max_body = 1 << 20;
  bool keep_truncated = false;
  // Sent as the User-Agent header; none when empty.
  std::string user_agent;
  // False: never through a proxy, whatever the environment says.
  bool use_proxy = true;
  // http_request only: how long after its start the request may still end
  // on its own when its object goes, ms.
  long finish_ms = 0;
};

struct http_response {
  http_error error = http_error::none;
  int status = 0;  // HTTP status of the last reply, 0 when none arrived
  bool truncated = false;
  std::string body;
  // This end's address of the connection that got the reply.
  std::string local_address;
  bool ok() const { return error == http_error::none; }
};

// True for URLs this layer will try to fetch.
bool http_url_allowed(std::string_view url);

// Fetches the URL on the calling thread.
http_response http_get(std::string_view url, const http_options& options = {});

// A GET running on a thread of its own.
class http_request {
 public:
  http_request() = default;
  ~http_request();
  http_request(const http_request&) = delete;
  http_request& operator=(const http_request&) = delete;

  // Starts the request; false when one is already under way on this object
  // (a finished one is joined and replaced).
  bool start(std::string_view url, const http_options& options = {});
  // True once the response is complete (also after a failure).
  bool done() const { return done_.load(std::memory_order_acquire); }
  bool running() const { return worker_.joinable() && !done(); }
  // Asks the transfer to stop; done() follows shortly with
  // http_error::cancelled.
  void cancel() { cancel_.store(true, std::memory_order_relaxed); }
  // Valid once done() has returned true.
  const http_response& response() const { return response_; }

 private:
  std::thread worker_;
  std::atomic<bool> done_{false};
  std::atomic<bool> cancel_{false};
  http_response response_;
  // Until when the destructor lets the request finish; `finished_` wakes it.
  std::chrono::steady_clock::time_point finish_by_{};
  std::mutex finish_mutex_;
  std::condition_variable finished_;
};
