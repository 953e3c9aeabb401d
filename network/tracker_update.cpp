// Announcing a hosted session on the tracker and withdrawing it. The
// requests run on threads of their own, so starting and closing a session
// never wait on the tracker; poll reports the ones that failed. Only when
// the session itself goes, as the program ends, is a withdrawal under way
// waited for, briefly.
#include <cstdio>
#include <cstring>
#include <string>

#include "network/netplay.h"
#include "platform/net/http.h"

namespace {

// Longest request the tracker is sent; a longer one is refused, never cut.
constexpr size_t request_limit = 255;
// Scenery name and port text are sent with at most this many characters.
constexpr size_t value_limit = 39;
// A withdrawal still running when the program ends is let finish for this
// long after it was sent (ms): a tracker answers a one-line request within
// a few round trips even from the far side of the world, and a user who has
// quit should not see the program linger for longer.
constexpr long withdrawal_finish_ms = 2000;

// Percent-escapes all but the unreserved characters, so that a name holding
// "&", "?", "#" or a blank stays one field of the query.
std::string escaped(const char* text, size_t limit) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; text[i] && i < limit; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

http_options update_options(bool withdrawal) {
  http_options o;
  o.user_agent = "InetURL/1.0";
  // Nothing is read from the answer.
  o.max_body = 4096;
  o.keep_truncated = true;
  // A session closed as the program ends would stay listed without the
  // wait: the program's end would cancel the request.
  if (withdrawal) o.finish_ms = withdrawal_finish_ms;
  return o;
}

}  // namespace

bool netplay_session::update_tracker(const char* port) {
  if (!use_tracker || !is_host) return true;
  const std::string url(tracker_url, strnlen(tracker_url, sizeof tracker_url));
  std::string request = url;
  if (connected) {
    char scenery[netplay_name_size + 64] = {};
    if (scene_link.scenery_name) scene_link.scenery_name(*this, scenery, static_cast<int32_t>(sizeof scenery));
    const std::string place = scenery[0] ? escaped(scenery, value_limit) : "no_scenery";
    const std::string port_text = port && port[0] ? escaped(port, value_limit) : "no_port";
    request += "?Start&" + escaped(player_name, sizeof player_name) + "&" + place + "&" + port_text;
  } else {
    request += "?End";
  }
  if (request.size() > request_limit) {
    scene_link.log(*this, "Tracker request longer than 255 characters: not sent");
    return false;
  }
  if (url.empty() || !http_url_allowed(request)) return false;
  auto update = std::make_unique<http_request>();
  if (!update->start(request, update_options(!connected))) return false;
  tracker_updates_.push_back(std::move(update));
  return true;
}

int32_t netplay_session::tracker_updates_pending() const { return static_cast<int32_t>(tracker_updates_.size()); }

void netplay_session::log_tracker_failure() {
  // The address as the user chose it, without any user name and password.
  std::string shown(tracker_url, strnlen(tracker_url, sizeof tracker_url));
  const size_t scheme = shown.find("://");
  if (scheme != std::string::npos) {
    const size_t host = scheme + 3;
    const size_t at = shown.find('@', host);
    if (at != std::string::npos && at < shown.find('/', host)) shown.erase(host, at + 1 - host);
  }
  char text[tracker_url_size + 40];
  std::snprintf(text, sizeof text, "Could not update tracker [%s]", shown.c_str());
  scene_link.log(*this, text);
}

void netplay_session::poll_tracker_updates() {
  for (auto it = tracker_updates_.begin(); it != tracker_updates_.end();) {
    if (!(*it)->done()) {
      ++it;
      continue;
    }
    if (!(*it)->response().ok()) log_tracker_failure();
    it = tracker_updates_.erase(it);
  }
}
