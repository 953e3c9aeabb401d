// Reading a tracker's listing without holding up the frames: the request
// runs on its own thread and the page polls it.
#include <cstring>

#include "network/netplay.h"
#include "platform/net/http.h"

namespace {

http_options tracker_options() {
  http_options o;
  o.user_agent = "InetURL/1.0";
  // One buffer's worth is the listing; the rest of a longer page is not
  // fetched.
  o.max_body = static_cast<size_t>(tracker_page_size - 1);
  o.keep_truncated = true;
  return o;
}

}  // namespace

bool netplay_session::start_tracker_read() {
  if (tracker_read_pending()) return false;
  tracker_request_.reset();
  const size_t length = strnlen(tracker_url, sizeof tracker_url);
  if (length == 0 || length >= sizeof tracker_url || !http_url_allowed(std::string_view(tracker_url, length)))
    return false;
  auto request = std::make_unique<http_request>();
  if (!request->start(tracker_url, tracker_options())) return false;
  tracker_request_ = std::move(request);
  return true;
}

bool netplay_session::tracker_read_pending() const { return tracker_request_ && !tracker_request_->done(); }

tracker_read netplay_session::poll_tracker_read(char* buffer, int32_t* size) {
  if (!tracker_request_) return tracker_read::idle;
  if (!tracker_request_->done()) return tracker_read::pending;
  const http_response& reply = tracker_request_->response();
  tracker_read result = tracker_read::failed;
  if (reply.ok() && buffer && size && *size > 0) {
    const size_t room = static_cast<size_t>(*size) - 1;
    const size_t n = reply.body.size() < room ? reply.body.size() : room;
    std::memset(buffer, 0, static_cast<size_t>(*size));
    std::memcpy(buffer, reply.body.data(), n);
    *size = static_cast<int32_t>(n);
    result = tracker_read::ready;
  }
  tracker_request_.reset();
  return result;
}

void netplay_session::cancel_tracker_read() {
  if (tracker_request_) tracker_request_->cancel();
  tracker_request_.reset();
}
