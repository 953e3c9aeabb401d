// The NMEA and AIS output server on loopback: one client served from the
// tick after it connects, the choice and order of sentences, unnamed and
// absent vessels, a port in use, lost and stalled clients, stop and start,
// and the stream as the Debian decoders read it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/globals.h"
#include "network/nmea_output.h"
#include "platform/net/tcp_server.h"
#include "tests/network/support_decoders.h"
#include "wait_for.h"

namespace {

// A chart program's end of the connection.
struct chart_client {
  int fd = -1;
  explicit chart_client(int32_t port, int receive_buffer = 0) {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    if (receive_buffer > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
      close(fd);
      fd = -1;
    }
  }
  ~chart_client() {
    if (fd >= 0) close(fd);
  }
  // What arrives within `ms`, or until `lines` line feeds have come.
  std::string read(int ms, size_t lines = 1000000) {
    std::string got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      char chunk[4096];
      const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) break;
      got.append(chunk, static_cast<size_t>(n));
      size_t count = 0;
      for (char c : got) count += c == '\n';
      if (count >= lines) break;
    }
    return got;
  }
  // The kernel's record of this end of the connection.
  tcp_info info() const {
    tcp_info i{};
    socklen_t size = sizeof i;
    if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &i, &size) != 0) i.tcpi_state = TCP_CLOSE;
    return i;
  }
  // Sends `text` and waits until the server's end has taken it (it has
  // acknowledged every byte).
  bool talk_back(const std::string& text) {
    if (send(fd, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size())) return false;
    return wait_for([this] { return info().tcpi_unacked == 0; });
  }
  // Goes as a chart program goes, and waits until the server's end has
  // taken the closing (it has acknowledged the FIN): the server can tell
  // from then on that this client went.
  bool hang_up() {
    const bool taken = shutdown(fd, SHUT_WR) == 0 && wait_for([this] {
      const uint8_t state = info().tcpi_state;
      return state == TCP_FIN_WAIT2 || state == TCP_TIME_WAIT || state == TCP_CLOSE;
    });
    close(fd);
    fd = -1;
    return taken;
  }
  // True once the server has closed its end.
  bool closed_by_server(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      char chunk[65536];
      const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) return true;
    }
    return false;
  }
};

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

nmea_vessel vessel(const char* name, float north, float east, float sog, float cog) {
  nmea_vessel v;
  v.north = north;
  v.east = east;
  v.sog = sog;
  v.cog = cog;
  std::snprintf(v.name, sizeof v.name, "%s", name);
  return v;
}

// Three vehicles: a tug, the user's boat, and one without a name.
nmea_snapshot harbour() {
  nmea_snapshot s;
  s.vessels[0] = vessel("Harbour tug", 43.25f, 5.375f, 6.5f, 270.0f);
  s.vessels[1] = vessel("Own boat", 43.5f, 5.25f, 12.3f, 45.6f);
  s.vessels[2] = vessel("", 43.0f, 5.0f, 1, 1);
  s.vessel_count = 3;
  s.own_number = 2;
  s.utc = {2026, 6, 21, 14, 30, 15};
  s.camera_east = 5.25f;
  s.heading = 0.7853982f;
  s.turn_rate = 0.01f;
  s.speed = 6.0f;
  s.wind_direction = 1.0f;
  s.wind_speed = 7.0f;
  s.relative_wind_angle = 2.0f;
  s.relative_wind_speed = 9.0f;
  s.depth = 14.5f;
  return s;
}

class nmea_output_test : public ::testing::Test {
 protected:
  void SetUp() override {
    g_app.nmea_flags = 1;
    // A free port near one of our own, so that parallel runs do not meet.
    for (int32_t p = 20000 + static_cast<int32_t>(getpid() % 20000); p < 65000; p += 97)
      if (nmea_output::start(p)) {
        port = p;
        break;
      }
    ASSERT_NE(port, 0);
  }
  void TearDown() override { nmea_output::stop(); }
  // Serves until the output holds a client (the connection is in flight).
  void accept() {
    ASSERT_TRUE(wait_for([] { return nmea_output::has_client(); }, [] { nmea_output::serve(harbour()); }));
  }
  int32_t port = 0;
};

TEST_F(nmea_output_test, a_client_is_served_from_the_next_tick_with_the_default_sentences) {
  EXPECT_TRUE(nmea_output::running());
  EXPECT_EQ(g_app.nmea_port, port);
  chart_client chart(port);
  ASSERT_GE(chart.fd, 0);
  accept();
  EXPECT_STREQ(g_world.status_text, "NMEA Client Connected !");
  EXPECT_EQ(chart.read(100), "") << "nothing at the accepting tick";
  nmea_output::serve(harbour());
  const std::string got = chart.read(wait_for_seconds * 1000, 4);
  // The tug as AIS (one position line, two static lines), the own boat's RMC;
  // the unnamed vehicle is skipped.
  EXPECT_EQ(count_of(got, "\n"), 4u) << got;
  EXPECT_EQ(count_of(got, "!AIVDM,1,1,,A,"), 1u);
  EXPECT_EQ(count_of(got, "!AIVDM,2,"), 2u);
  EXPECT_EQ(count_of(got, "$GPRMC,143015.00,A,4330.000,N,00515.000,E,12.30,45.60,210626,"), 1u) << got;
  EXPECT_LT(got.find("!AIVDM"), got.find("$GPRMC")) << "vessels in array order";
}

TEST_F(nmea_output_test, selected_sentences_come_in_their_order_and_without_a_user_vessel_all_are_ais) {
  for (int32_t i = 0; i < nmea_output::sentence_count; ++i) nmea_output::set_sentence(i, i == 0 || i == 7);
  int32_t sequence = 0;
  nmea_snapshot s = harbour();
  const std::string own = nmea_output::vessel_text(s, 1, &sequence);
  EXPECT_EQ(own.rfind("$GPRMC,", 0), 0u);
  EXPECT_NE(own.find("\n$GPGLL,"), std::string::npos);
  EXPECT_EQ(count_of(own, "\n"), 2u);
  EXPECT_EQ(nmea_output::vessel_text(s, 2, &sequence), "") << "no name";
  EXPECT_EQ(nmea_output::vessel_text(s, 3, &sequence), "") << "past the count";
  s.own_number = 0;
  EXPECT_EQ(count_of(nmea_output::vessel_text(s, 1, &sequence), "!AIVDM"), 3u);
}

TEST_F(nmea_output_test, a_port_in_use_leaves_the_output_stopped) {
  tcp_server other;
  nmea_output::stop();
  ASSERT_TRUE(other.listen(port));
  g_app.nmea_port = 1234;
  EXPECT_FALSE(nmea_output::start(port));
  EXPECT_FALSE(nmea_output::running());
  EXPECT_EQ(g_app.nmea_port, 1234);
  EXPECT_FALSE(nmea_output::start(0));
  EXPECT_FALSE(nmea_output::start(70000));
}

TEST_F(nmea_output_test, a_lost_client_is_closed_and_a_new_one_accepted) {
  {
    chart_client gone(port);
    accept();
  }
  // The first send may still go into the socket; the next ones fail.
  EXPECT_TRUE(wait_for([] { return !nmea_output::has_client(); }, [] { nmea_output::serve(harbour()); },
                       wait_for_seconds, 10));
  EXPECT_TRUE(nmea_output::running()) << "still listening";
  chart_client next(port);
  accept();
  nmea_output::serve(harbour());
  EXPECT_EQ(count_of(next.read(wait_for_seconds * 1000, 4), "\n"), 4u);
}

TEST_F(nmea_output_test, a_lost_client_is_noticed_at_once_and_queued_ones_that_went_are_skipped) {
  auto served = std::make_unique<chart_client>(port);
  accept();
  nmea_output::serve(harbour());
  EXPECT_EQ(count_of(served->read(wait_for_seconds * 1000, 4), "\n"), 4u);
  // A chart program may talk back; that is no sign of its going.
  ASSERT_TRUE(served->talk_back("$GPAPB,x\r\n"));
  nmea_output::serve(harbour());
  EXPECT_EQ(count_of(served->read(wait_for_seconds * 1000, 4), "\n"), 4u);
  // Three chart programs connect while the one slot is taken, and give up.
  for (int i = 0; i < 3; ++i) {
    chart_client gone(port);
    ASSERT_GE(gone.fd, 0);
    ASSERT_TRUE(gone.hang_up());
  }
  chart_client next(port);
  ASSERT_GE(next.fd, 0);
  ASSERT_TRUE(served->hang_up());
  // One tick drops the lost client and takes the next one that is still there.
  g_world.status_text[0] = 0;
  nmea_output::serve(harbour());
  EXPECT_TRUE(nmea_output::has_client());
  EXPECT_STREQ(g_world.status_text, "NMEA Client Connected !");
  nmea_output::serve(harbour());
  EXPECT_EQ(count_of(next.read(wait_for_seconds * 1000, 4), "\n"), 4u);
}

TEST_F(nmea_output_test, a_client_that_does_not_read_is_dropped_without_a_wait) {
  chart_client stalled(port, 4096);
  accept();
  nmea_snapshot s = harbour();
  s.own_number = 0;
  for (int32_t i = 0; i < nmea_vessel_capacity; ++i)
    s.vessels[static_cast<size_t>(i)] = vessel("Freighter with a long name", 10, 10, 10, 10);
  s.vessel_count = nmea_vessel_capacity;
  int serves = 0;
  const auto start = std::chrono::steady_clock::now();
  while (nmea_output::has_client() && serves < 20000) {
    nmea_output::serve(s);
    ++serves;
  }
  EXPECT_FALSE(nmea_output::has_client()) << serves << " ticks";
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_TRUE(stalled.closed_by_server(wait_for_seconds * 1000));
  EXPECT_TRUE(nmea_output::running());
}

TEST_F(nmea_output_test, stop_closes_the_client_and_the_port_can_be_taken_again) {
  chart_client chart(port);
  accept();
  nmea_output::stop();
  EXPECT_FALSE(nmea_output::running());
  EXPECT_TRUE(chart.closed_by_server(wait_for_seconds * 1000));
  ASSERT_TRUE(nmea_output::start(port));
  chart_client again(port);
  accept();
  nmea_output::serve(harbour());
  EXPECT_EQ(count_of(again.read(wait_for_seconds * 1000, 4), "\n"), 4u);
}

TEST_F(nmea_output_test, the_stream_reads_right_in_the_debian_decoders) {
  g_app.nmea_flags = 0xFF;
  ASSERT_TRUE(nmea_output::start(port));
  chart_client chart(port);
  accept();
  nmea_output::serve(harbour());
  // The tug's three AIS lines and the own boat's ten sentences (the
  // heading and the wind each twice).
  const std::string got = chart.read(wait_for_seconds * 1000, 3 + 10);
  const std::string sentences = decode_nmea(got);
  EXPECT_EQ(sentences,
            "RMC timestamp=14:30:15 status=A lat=4330.000 lat_dir=N lon=00515.000 lon_dir=E spd_over_grnd=12.3 "
            "true_course=45.6 datestamp=2026-06-21 mag_variation=000.0 mag_var_dir=E\n"
            "GLL lat=4330.000 lat_dir=N lon=00515.000 lon_dir=E timestamp=14:30:15 status=A faa_mode=A\n"
            "ZDA timestamp=14:30:15 day=21 month=6 year=2026 local_zone=0 local_zone_minutes=21\n"
            "HDT heading=45.0000 hdg_true=T\n"
            "HDT heading=45.0000 hdg_true=A\n"
            "ROT rate_of_turn=34.4 status=A\n"
            "VHW heading_true=45.0 true=T heading_magnetic=45.0 magnetic=M water_speed_knots=11.7 knots=N "
            "water_speed_km=21.6 kilometers=K\n"
            "MWV wind_angle=237.3 reference=T wind_speed=13.6 wind_speed_units=N status=A\n"
            "MWV wind_angle=294.6 reference=R wind_speed=17.5 wind_speed_units=N status=A\n"
            "DPT depth=14.5 offset=0.0 range=None\n");
  EXPECT_EQ(decode_ais(got),
            "id=1 mmsi=999000000 x=5.37500 y=43.25000 sog=6.5 cog=270.0\n"
            "id=5 mmsi=999000000 name=HARBOUR TUG\n");
}

}  // namespace
