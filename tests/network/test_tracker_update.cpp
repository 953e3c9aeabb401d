// A hosted session announced on a loopback tracker and withdrawn: nothing
// without "Publish IP" or for a client, escaped values, "no_scenery", a
// request too long for the tracker refused, a failure that is logged
// while the session goes on, and a withdrawal that still reaches the
// tracker, within a bounded wait, when the program ends at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "network/netplay.h"
#include "tests/network/support_netplay.h"
#include "tests/platform/loopback_http_server.h"
#include "wait_for.h"

namespace {

using server = loopback_http_server;

// The request line's path of the tracker's last request.
std::string last_path(const server& web) {
  const std::string r = web.last_request();
  const size_t start = r.find(' ') + 1;
  return r.substr(start, r.find(' ', start) - start);
}

bool logged(const test_player& p, const std::string& line) {
  return std::find(p.logs.begin(), p.logs.end(), line) != p.logs.end();
}

// Polls until the tracker has heard `count` requests and the session has
// seen them end.
bool settle(server& web, test_player& p, int count) {
  return pump([&] { return web.request_count() >= count && p.session.tracker_updates_pending() == 0; }, 10000);
}

void point_at(test_player& p, const std::string& url) {
  std::snprintf(p.session.tracker_url, sizeof p.session.tracker_url, "%s", url.c_str());
}

TEST(tracker, publish_off_sends_nothing) {
  server web({{"/t?End", server::reply(200, "ok")}});
  test_player host("Skipper");
  point_at(host, web.url("/t"));
  host.session.use_tracker = false;
  ASSERT_TRUE(host.host());
  host.session.close();
  pump_for(200);
  EXPECT_EQ(web.request_count(), 0);
  EXPECT_EQ(host.session.tracker_updates_pending(), 0);
}

TEST(tracker, a_host_announces_escaped_values_and_withdraws) {
  const std::string start = "/t?Start&Skip%20per%26x&Bay%20%231&0";
  server web({{start, server::reply(200, "ok")}, {"/t?End", server::reply(200, "ok")}});
  test_player host("Skip per&x");
  host.scenery = "Bay #1";
  point_at(host, web.url("/t"));
  host.session.use_tracker = true;
  ASSERT_TRUE(host.host());
  ASSERT_TRUE(settle(web, host, 1));
  EXPECT_EQ(last_path(web), start);
  EXPECT_NE(web.last_request().find("User-Agent: InetURL/1.0"), std::string::npos);
  host.session.close();
  ASSERT_TRUE(settle(web, host, 2));
  EXPECT_EQ(last_path(web), "/t?End");
  EXPECT_TRUE(host.logs.empty()) << host.logs.front();
}

TEST(tracker, a_scene_without_scenery_announces_no_scenery) {
  server web({});
  test_player host("Skipper");
  point_at(host, web.url("/t"));
  host.session.use_tracker = true;
  ASSERT_TRUE(host.host());
  ASSERT_TRUE(settle(web, host, 1));
  EXPECT_EQ(last_path(web), "/t?Start&Skipper&no_scenery&0");
}

TEST(tracker, a_client_sends_nothing) {
  server web({});
  test_player host("Skipper");
  test_player crew("Crew");
  point_at(crew, web.url("/t"));
  crew.session.use_tracker = true;
  ASSERT_TRUE(host.host());
  ASSERT_TRUE(crew.join(host));
  crew.session.close();
  pump_for(200);
  EXPECT_EQ(web.request_count(), 0);
}

TEST(tracker, a_failed_update_is_logged_and_the_session_goes_on) {
  server web({});  // every path answers 404
  test_player host("Skipper");
  point_at(host, web.url("/t"));
  host.session.use_tracker = true;
  ASSERT_TRUE(host.host());
  ASSERT_TRUE(settle(web, host, 1));
  EXPECT_TRUE(logged(host, "Could not update tracker [" + web.url("/t") + "]"));
  EXPECT_TRUE(host.session.connected);
  // Also while idle: the withdrawal's failure is reported by later polls.
  host.logs.clear();
  host.session.close();
  ASSERT_TRUE(settle(web, host, 2));
  EXPECT_TRUE(logged(host, "Could not update tracker [" + web.url("/t") + "]"));
}

TEST(tracker, a_request_over_255_characters_is_refused_not_cut) {
  server web({});
  test_player host("Skipper");
  host.scenery = std::string(39, '&');  // 117 characters escaped
  point_at(host, web.url("/" + std::string(120, 'p')));
  host.session.use_tracker = true;
  ASSERT_TRUE(host.host());
  EXPECT_TRUE(host.session.connected);
  EXPECT_TRUE(logged(host, "Tracker request longer than 255 characters: not sent"));
  pump_for(200);
  EXPECT_EQ(web.request_count(), 0);
}

TEST(tracker, a_password_in_the_tracker_address_is_not_logged) {
  test_player host("Skipper");
  point_at(host, "http://user:secret@127.0.0.1:1/t");
  host.session.use_tracker = true;
  ASSERT_TRUE(host.host());
  ASSERT_TRUE(pump([&] { return host.session.tracker_updates_pending() == 0; }, 10000));
  EXPECT_TRUE(logged(host, "Could not update tracker [http://127.0.0.1:1/t]"));
  for (const std::string& line : host.logs) EXPECT_EQ(line.find("secret"), std::string::npos) << line;
}

// A host that published its session on the tracker and has just closed it;
// null when it could not host or the tracker did not hear the announcement.
std::unique_ptr<test_player> closed_published_host(server& web) {
  auto host = std::make_unique<test_player>("Skipper");
  point_at(*host, web.url("/t"));
  host->session.use_tracker = true;
  if (!host->host() || !settle(web, *host, 1)) return nullptr;
  host->session.close();
  return host;
}

// The program quits right after closing its session: the session goes at
// once, and the withdrawal still reaches the tracker.
TEST(tracker, the_withdrawal_reaches_the_tracker_when_the_program_ends_at_once) {
  server web({{"/t?End", server::reply(200, "ok")}});
  auto host = closed_published_host(web);
  ASSERT_NE(host, nullptr);
  host.reset();
  ASSERT_TRUE(wait_for([&] { return web.request_count() >= 2; }));
  EXPECT_EQ(web.request_count(), 2);
  EXPECT_EQ(last_path(web), "/t?End");
}

TEST(tracker, a_tracker_that_never_answers_the_withdrawal_does_not_hold_the_end) {
  server web({{"/t?End", server::reply(200, "ok"), 0, true}});
  auto host = closed_published_host(web);
  ASSERT_NE(host, nullptr);
  const auto start = std::chrono::steady_clock::now();
  host.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(web.request_count(), 2) << "heard, never answered";
}

}  // namespace
