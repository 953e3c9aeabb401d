// The session's tracker read on its own thread against a loopback server:
// the listing cut to one buffer, refused connections, addresses it will
// not fetch, and a read given up mid-way.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "app/globals.h"
#include "network/netplay.h"
#include "tests/platform/loopback_http_server.h"
#include "wait_for.h"

namespace {

using server = loopback_http_server;

class tracker_read_test : public ::testing::Test {
 protected:
  void SetUp() override { session = std::make_unique<netplay_session>(); }
  void point_at(const std::string& url) {
    std::snprintf(session->tracker_url, sizeof session->tracker_url, "%s", url.c_str());
  }
  // Polls as the page does once a frame until the read ends.
  tracker_read poll_until_done() {
    tracker_read r = tracker_read::pending;
    wait_for([&] {
      size = sizeof buffer;
      r = session->poll_tracker_read(buffer, &size);
      return r != tracker_read::pending;
    });
    return r;
  }

  std::unique_ptr<netplay_session> session;
  char buffer[tracker_page_size];
  int32_t size = 0;
};

TEST_F(tracker_read_test, the_listing_arrives_terminated_and_the_agent_is_named) {
  // The answer waits for the gate, so the read is surely under way when
  // it is looked at.
  server::route list{"/list", server::reply(200, "<pre>\nline\n")};
  list.gated = true;
  server web({list});
  point_at(web.url("/list"));
  std::memset(buffer, 'x', sizeof buffer);
  ASSERT_TRUE(session->start_tracker_read());
  EXPECT_TRUE(session->tracker_read_pending());
  size = sizeof buffer;
  EXPECT_EQ(session->poll_tracker_read(buffer, &size), tracker_read::pending);
  web.open_gate();
  ASSERT_EQ(poll_until_done(), tracker_read::ready);
  EXPECT_EQ(size, 11);
  EXPECT_STREQ(buffer, "<pre>\nline\n");
  EXPECT_EQ(buffer[sizeof buffer - 1], 0) << "zero-filled behind the text";
  EXPECT_NE(web.last_request().find("User-Agent: InetURL/1.0"), std::string::npos);
  EXPECT_FALSE(session->tracker_read_pending());
  EXPECT_EQ(session->poll_tracker_read(buffer, &size), tracker_read::idle) << "the read ended with its answer";
}

TEST_F(tracker_read_test, a_longer_page_is_cut_to_one_buffer_less_its_terminator) {
  server web({{"/list", server::reply(200, std::string(20000, 'p'))}});
  point_at(web.url("/list"));
  ASSERT_TRUE(session->start_tracker_read());
  ASSERT_EQ(poll_until_done(), tracker_read::ready);
  EXPECT_EQ(size, tracker_page_size - 1);
  EXPECT_EQ(std::strlen(buffer), static_cast<size_t>(tracker_page_size - 1));
}

TEST_F(tracker_read_test, a_refused_connection_or_an_error_status_fails) {
  point_at("http://127.0.0.1:" + std::to_string(loopback_closed_port()) + "/list");
  ASSERT_TRUE(session->start_tracker_read());
  EXPECT_EQ(poll_until_done(), tracker_read::failed);

  server web({{"/gone", server::reply(404, "<pre>\nold\n")}});
  point_at(web.url("/gone"));
  ASSERT_TRUE(session->start_tracker_read());
  EXPECT_EQ(poll_until_done(), tracker_read::failed);
}

TEST_F(tracker_read_test, an_empty_or_foreign_address_starts_nothing) {
  for (const char* url : {"", "ftp://127.0.0.1/list", "file:///etc/passwd", "http://a b/"}) {
    point_at(url);
    EXPECT_FALSE(session->start_tracker_read()) << url;
    EXPECT_FALSE(session->tracker_read_pending()) << url;
  }
}

TEST_F(tracker_read_test, one_read_at_a_time_and_a_stalled_one_is_given_up_and_joined) {
  server web({{"/stall", "", 0, true}});
  point_at(web.url("/stall"));
  ASSERT_TRUE(session->start_tracker_read());
  EXPECT_FALSE(session->start_tracker_read()) << "a second read while one runs";
  ASSERT_TRUE(wait_for([&] { return web.request_count() > 0; }));
  EXPECT_EQ(web.request_count(), 1);
  size = sizeof buffer;
  EXPECT_EQ(session->poll_tracker_read(buffer, &size), tracker_read::pending);
  session->cancel_tracker_read();
  EXPECT_FALSE(session->tracker_read_pending());
  // The session going away with a read under way joins it too.
  ASSERT_TRUE(session->start_tracker_read());
  session.reset();
}

}  // namespace
