#include "platform/net/http.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/platform/loopback_http_server.h"
#include "wait_for.h"

namespace {

using server = loopback_http_server;

TEST(http, url_schemes) {
  struct url_case {
    const char* url;
    bool allowed;
  };
  const url_case cases[] = {
      {"http://example.org/", true},  {"HTTPS://example.org/x", true},
      {"ftp://example.org/", false},  {"file:///etc/passwd", false},
      {"gopher://example.org", false}, {"http://", false},
      {"http://a b/", false},         {"http://a/\r\nX: y", false},
      {"example.org", false},
  };
  for (const url_case& c : cases) EXPECT_EQ(http_url_allowed(c.url), c.allowed) << c.url;
}

TEST(http, body_limit_status_and_redirects) {
  const std::string big(3000, 'b');
  server web({{"/big", server::reply(200, big)},
              {"/gone", server::reply(410, "gone")},
              {"/to_ftp", server::reply(302, "", "Location: ftp://127.0.0.1/x\r\n")},
              {"/loop", server::reply(302, "", "Location: /loop\r\n")},
              {"/hop", server::reply(302, "", "Location: /big\r\n")}});
  ASSERT_NE(web.port(), 0);

  http_options limited;
  limited.max_body = 1000;
  http_response r = http_get(web.url("/big"), limited);
  EXPECT_EQ(r.error, http_error::too_large);
  EXPECT_TRUE(r.body.empty());

  limited.keep_truncated = true;
  r = http_get(web.url("/big"), limited);
  EXPECT_TRUE(r.ok());
  EXPECT_TRUE(r.truncated);
  EXPECT_EQ(r.body, big.substr(0, 1000));

  r = http_get(web.url("/hop"));
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.body, big);

  r = http_get(web.url("/gone"));
  EXPECT_EQ(r.error, http_error::status);
  EXPECT_EQ(r.status, 410);

  r = http_get(web.url("/to_ftp"));
  EXPECT_EQ(r.error, http_error::redirect);
  r = http_get(web.url("/loop"));
  EXPECT_EQ(r.error, http_error::redirect);

  int before = web.request_count();
  r = http_get("ftp://127.0.0.1:" + std::to_string(web.port()) + "/big");
  EXPECT_EQ(r.error, http_error::refused_url);
  EXPECT_EQ(web.request_count(), before);
}

// The test servers run beside threads that read the environment (the sound
// mixer's, as it starts): the proxy exemption is in place before any test,
// and making a server leaves the environment's array where it is.
TEST(http, a_test_server_is_made_without_touching_the_environment) {
  EXPECT_STREQ(std::getenv("no_proxy"), "127.0.0.1,localhost");
  EXPECT_STREQ(std::getenv("NO_PROXY"), "127.0.0.1,localhost");
  char** const before = environ;
  server web({{"/calm", server::reply(200, "calm")}});
  ASSERT_NE(web.port(), 0);
  EXPECT_EQ(environ, before);
  EXPECT_EQ(http_get(web.url("/calm")).body, "calm");
}

TEST(http, requests_on_their_own_thread) {
  // The stalled reply comes this late: what ends well before it did not
  // wait for it, however slow the machine.
  constexpr int stalled_ms = 120000;
  server::route news{"/news", server::reply(200, "today")};
  news.gated = true;
  server web({news, {"/stalled", server::reply(200, "late"), stalled_ms}});
  ASSERT_NE(web.port(), 0);

  http_request request;
  ASSERT_TRUE(request.start(web.url("/news")));
  EXPECT_FALSE(request.start(web.url("/news")));  // one at a time
  web.open_gate();
  ASSERT_TRUE(wait_for([&] { return request.done(); }));
  EXPECT_TRUE(request.response().ok());
  EXPECT_EQ(request.response().body, "today");

  // A finished request can be reused; a cancelled one ends long before its
  // reply would come.
  auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(request.start(web.url("/stalled")));
  ASSERT_TRUE(wait_for([&] { return web.request_count() == 2; })) << "the request is under way";
  request.cancel();
  ASSERT_TRUE(wait_for([&] { return request.done(); }));
  EXPECT_EQ(request.response().error, http_error::cancelled);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(stalled_ms / 2));

  // Going out of scope while running joins the thread without waiting for
  // the reply.
  {
    http_request abandoned;
    ASSERT_TRUE(abandoned.start(web.url("/stalled")));
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(stalled_ms / 2));
}

}  // namespace
