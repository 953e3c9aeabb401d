/*
 * Fetches a URL with libcurl, either on the calling thread or on a worker owned by a request
 * object. Both ways go through perform, which checks the URL, sets up a handle, lets two callbacks
 * collect the body and watch for cancelling, and then turns the outcome into a response. A worker
 * writes its response first and raises the done flag last, so the response may be read only after
 * that flag is seen.
 */
#include "platform/net/http.h"

#include <curl/curl.h>

#include <mutex>
#include <new>

namespace {

// Requests may start on several threads at once; libcurl's global setup must run only once and
// finish before any handle is made.
std::once_flag curl_ready;

void init_curl() {
  std::call_once(curl_ready, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Only text is folded, so prefix must be given in lower case.
bool starts_with_folded(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Lives on the stack of perform for one transfer; body points into the response being built.
struct transfer_state {
  std::string* body = nullptr;
  size_t max_body = 0;
  bool overflowed = false;
  bool out_of_memory = false;
  const std::atomic<bool>* cancel = nullptr;
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
  transfer_state& state = *static_cast<transfer_state*>(user);
  size_t bytes = size * count;
  // Cannot wrap, because the body never grows past max_body. With max_body 10 and 8 bytes held, a
  // chunk of 5 has room 2: two bytes are kept and 2 is returned. A body of exactly max_body bytes
  // is not an overflow.
  size_t room = state.max_body - state.body->size();
  size_t take = bytes < room ? bytes : room;
  try {
    state.body->append(data, take);
  } catch (const std::bad_alloc&) {
    state.out_of_memory = true;
    // The exception must not pass through libcurl's C frames, so it becomes a flag and a short
    // count.
    return 0;
  }
  if (take < bytes) {
    // Returning short makes libcurl stop the transfer with a write error.
    state.overflowed = true;
    return take;
  }
  return bytes;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const transfer_state& state = *static_cast<const transfer_state*>(user);
  // A nonzero result aborts the transfer, which error_of reports as cancelled. Relaxed order is
  // enough, as the flag guards no other data; http_get passes no flag.
  return state.cancel && state.cancel->load(std::memory_order_relaxed) ? 1 : 0;
}

http_error error_of(CURLcode code) {
  switch (code) {
    case CURLE_OK:
      return http_error::none;
    case CURLE_URL_MALFORMAT:
      return http_error::refused_url;
    // The first URL's scheme was checked before; a refused protocol can only
    // come from a redirect.
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_TOO_MANY_REDIRECTS:
      return http_error::redirect;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
      return http_error::connect;
    case CURLE_OPERATION_TIMEDOUT:
      return http_error::timeout;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return http_error::tls;
    case CURLE_ABORTED_BY_CALLBACK:
      return http_error::cancelled;
    default:
      return http_error::transfer;
  }
}

http_response perform(std::string_view url, const http_options& options,
                      const std::atomic<bool>* cancel) {
  http_response response;
  if (!http_url_allowed(url)) {
    response.error = http_error::refused_url;
    return response;
  }
  init_curl();
  CURL* curl = curl_easy_init();
  if (!curl) {
    response.error = http_error::transfer;
    return response;
  }
  // libcurl needs a terminated string, which a string_view does not promise.
  std::string url_text;
  try {
    url_text.assign(url);
  } catch (const std::bad_alloc&) {
    curl_easy_cleanup(curl);
    response.error = http_error::transfer;
    return response;
  }

  transfer_state state;
  state.body = &response.body;
  state.max_body = options.max_body;
  state.cancel = cancel;

  curl_easy_setopt(curl, CURLOPT_URL, url_text.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // With no redirects allowed, following is off altogether, so a 3xx reply comes back as
  // http_error::status with its number rather than as a redirect error.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, options.max_redirects > 0 ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(options.max_redirects));
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, options.timeout_ms);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, options.connect_timeout_ms);
  // Signals cannot interrupt a look-up on a worker thread; the timeouts
  // above still hold.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &state);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &state);
  // Progress calls are off by default; without this on_progress would not run and cancel() would
  // have no effect.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  if (!options.user_agent.empty())
    curl_easy_setopt(curl, CURLOPT_USERAGENT, options.user_agent.c_str());
  // The "*" matches every host and so overrides proxies named in the environment.
  if (!options.use_proxy) curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");

  CURLcode code = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  const char* local = nullptr;
  // The string belongs to the handle, so it is copied before the cleanup below. Failing to copy it
  // does not fail the request.
  if (curl_easy_getinfo(curl, CURLINFO_LOCAL_IP, &local) == CURLE_OK && local) {
    try {
      response.local_address = local;
    } catch (const std::bad_alloc&) {
      response.local_address.clear();
    }
  }
  curl_easy_cleanup(curl);
  response.status = static_cast<int>(status);

  // Both flags are tested before the curl code, since either one ends the transfer with a write
  // error that error_of would report only as transfer.
  if (state.out_of_memory) {
    response.error = http_error::transfer;
    response.body.clear();
  } else if (state.overflowed) {
    if (options.keep_truncated) {
      response.truncated = true;
      response.error = http_error::none;
    } else {
      response.error = http_error::too_large;
      response.body.clear();
    }
  } else {
    response.error = error_of(code);
  }
  // Also applies to a truncated body: a cut-off 404 page is reported as status, with truncated set
  // and the kept bytes in place.
  if (response.error == http_error::none && (status < 200 || status > 299))
    response.error = http_error::status;
  return response;
}

}  // namespace

bool http_url_allowed(std::string_view url) {
  size_t rest;
  if (starts_with_folded(url, "http://"))
    rest = 7;
  else if (starts_with_folded(url, "https://"))
    rest = 8;
  else
    return false;
  if (url.size() <= rest) return false;
  for (char c : url) {
    // Where char is signed, bytes from 0x80 up would be negative and fail the test below; as
    // unsigned they pass.
    unsigned char u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7f) return false;
  }
  return true;
}

http_response http_get(std::string_view url, const http_options& options) {
  return perform(url, options, nullptr);
}

http_request::~http_request() {
  if (worker_.joinable()) {
    std::unique_lock<std::mutex> lock(finish_mutex_);
    // Returns at once when the request is done or the deadline is past, as it is with finish_ms 0.
    finished_.wait_until(lock, finish_by_, [this] { return done(); });
  }
  cancel();
  // The thread uses this object's members, so it must end before they are destroyed.
  if (worker_.joinable()) worker_.join();
}

bool http_request::start(std::string_view url, const http_options& options) {
  if (worker_.joinable()) {
    if (!done()) return false;
    // A finished thread is still joinable, and assigning over a joinable std::thread would
    // terminate the program.
    worker_.join();
  }
  // Reset before the new thread exists, so nothing else touches these fields yet and a cancel
  // meant for the last request does not stop this one.
  done_.store(false, std::memory_order_relaxed);
  cancel_.store(false, std::memory_order_relaxed);
  response_ = http_response{};
  finish_by_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.finish_ms > 0 ? options.finish_ms : 0);
  try {
    // The caller's view may be gone before the worker reads it, so the thread owns a copy of the
    // text and of the options.
    std::string url_copy(url);
    worker_ = std::thread([this, url_copy = std::move(url_copy), options] {
      response_ = perform(url_copy, options, &cancel_);
      {
        // Taking the mutex keeps the flag from changing between the destructor's check and its
        // sleep, which would lose the wake-up.
        std::lock_guard<std::mutex> lock(finish_mutex_);
        done_.store(true, std::memory_order_release);
      }
      finished_.notify_all();
    });
  } catch (const std::exception&) {
    response_.error = http_error::transfer;
    // No worker will raise the flag after a failed start, so it is raised here and pollers see the
    // error.
    done_.store(true, std::memory_order_release);
    return false;
  }
  return true;
}
