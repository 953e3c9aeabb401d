// Netplay sessions on loopback, several in one program: the player table
// and its compaction, the greeting of a new player, relaying and owner
// keys, ping and pong, a join nobody answers, the host closing, and peers
// that send what no session would: malformed payloads, a chat, ping or
// weather flood, weather beyond the pages' ranges, places outside the
// world, and joins that never complete.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support_free_port.h"
#include "support_netplay.h"

namespace {

using bytes = std::vector<uint8_t>;

std::vector<int32_t> types(std::initializer_list<int32_t> list) { return list; }

bool has(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& l : lines)
    if (l == text) return true;
  return false;
}

// A payload as a peer would build it: the header, then the body bytes.
bytes payload(uint32_t header, size_t size) {
  bytes b(size, 0);
  for (size_t i = 0; i < 4 && i < size; ++i) b[i] = static_cast<uint8_t>(header >> (8 * i));
  return b;
}

void put_u32_at(bytes& b, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

void put_text(bytes& b, size_t at, const char* text) { std::memcpy(b.data() + at, text, std::strlen(text)); }

bytes chat_payload(const char* text) {
  bytes b = payload(netplay_chat, 132);
  put_text(b, 4, text);
  return b;
}

TEST(netplay_session, a_host_alone_holds_slot_0_and_sends_to_nobody) {
  test_player h("harbour");
  ASSERT_TRUE(h.host());
  EXPECT_TRUE(h.session.connected);
  EXPECT_TRUE(h.session.is_host);
  EXPECT_EQ(h.session.player_count, 1);
  EXPECT_EQ(h.session.players[0].address, inet_addr("127.0.0.1"));
  EXPECT_EQ(h.session.players[0].port, h.session.local_port());
  EXPECT_STREQ(h.session.players[0].name, "harbour");
  EXPECT_TRUE(h.saw_status("Session is active you are the host"));
  EXPECT_TRUE(h.session.send_chat("anyone?"));
  h.session.close();
  EXPECT_FALSE(h.session.connected);
  EXPECT_FALSE(h.session.network_up);
  EXPECT_EQ(h.session.player_count, 0);
}

// The command line starts its sessions under the session's own player
// name, the login name it read when it was made.
TEST(netplay_session, a_session_started_under_its_own_player_name_keeps_it) {
  test_player h("harbour");
  test_player c("pilot");
  std::strcpy(h.session.player_name, "Harbourmaster");
  std::strcpy(c.session.player_name, "Pilot Joe");
  ASSERT_TRUE(h.session.start(true, h.session.player_name, "", "0"));
  c.name = "Pilot Joe";
  ASSERT_TRUE(c.session.start(false, c.session.player_name, "127.0.0.1", h.port_text().c_str()));
  ASSERT_TRUE(pump([&] { return c.session.connected && c.session.player_count == 2 && h.session.players[1].name[0]; }));
  for (const netplay_session* s : {&h.session, &c.session}) {
    EXPECT_STREQ(s->players[0].name, "Harbourmaster");
    EXPECT_STREQ(s->players[1].name, "Pilot Joe");
  }
  EXPECT_STREQ(h.session.player_name, "Harbourmaster");
  EXPECT_STREQ(c.session.player_name, "Pilot Joe");
}

TEST(netplay_session, slots_compact_on_leave_and_the_greeting_reaches_only_the_new_player) {
  test_player h("harbour"), a("alice"), b("bob"), c("carol"), d("dave");
  ASSERT_TRUE(h.host());
  ASSERT_TRUE(a.join(h));
  ASSERT_TRUE(b.join(h));
  ASSERT_TRUE(c.join(h));
  EXPECT_EQ(c.session.own_slot, 3);
  // Every table agrees once the hellos went round.
  ASSERT_TRUE(pump([&] { return std::string(b.session.players[3].name) == "carol"; }));
  for (const test_player* p : {&h, &a, &b, &c}) {
    EXPECT_EQ(p->session.player_count, 4) << p->name;
    EXPECT_STREQ(p->session.players[0].name, "harbour") << p->name;
    EXPECT_STREQ(p->session.players[1].name, "alice") << p->name;
    EXPECT_STREQ(p->session.players[3].name, "carol") << p->name;
  }

  a.session.close();
  ASSERT_TRUE(pump([&] {
    return h.session.player_count == 3 && b.session.player_count == 3 && c.session.player_count == 3;
  }));
  for (const test_player* p : {&h, &b, &c}) {
    EXPECT_STREQ(p->session.players[1].name, "bob") << p->name;
    EXPECT_STREQ(p->session.players[2].name, "carol") << p->name;
    EXPECT_EQ(p->session.players[3].address, 0u) << p->name;
    EXPECT_EQ(p->session.players[1].port, h.session.players[1].port) << p->name;
  }
  EXPECT_EQ(b.session.own_slot, 1);
  EXPECT_EQ(c.session.own_slot, 2);
  EXPECT_TRUE(h.saw_status("alice has disconnected"));

  const auto before_h = h.applied, before_b = b.applied, before_c = c.applied;
  ASSERT_TRUE(d.join(h));
  EXPECT_EQ(d.session.own_slot, 3);
  EXPECT_EQ(d.applied, types({netplay_position, netplay_weather, netplay_vehicle_list, netplay_waypoints}));
  EXPECT_EQ(d.waypoint_owners, std::vector<int32_t>{owner_key(d.session.players[0])});
  pump_for(100);
  EXPECT_EQ(h.applied, before_h);
  EXPECT_EQ(b.applied, before_b);
  EXPECT_EQ(c.applied, before_c);
  EXPECT_STREQ(b.session.players[3].name, "dave");

  b.session.send_chat("ahoy");
  ASSERT_TRUE(pump([&] { return h.saw_status("bob - ahoy") && c.saw_status("bob - ahoy") && d.saw_status("bob - ahoy"); }));
  pump_for(100);
  EXPECT_FALSE(b.saw_status("bob - ahoy"));
  EXPECT_EQ(c.spoken, std::vector<std::string>{"ahoy"});
}

TEST(netplay_session, a_full_table_sends_the_25th_participant_away) {
  test_player h("harbour");
  ASSERT_TRUE(h.host());
  std::vector<std::unique_ptr<test_player>> clients;
  for (int i = 1; i < netplay_slot_count; ++i) {
    clients.push_back(std::make_unique<test_player>(("p" + std::to_string(i)).c_str()));
    ASSERT_TRUE(clients.back()->join(h)) << i;
  }
  ASSERT_EQ(h.session.player_count, netplay_slot_count);
  test_player late("late");
  ASSERT_TRUE(late.session.start(false, "late", "127.0.0.1", h.port_text().c_str()));
  ASSERT_TRUE(pump([&] { return has(h.logs, "A player could not join: the session is full"); }));
  ASSERT_TRUE(pump([&] { return !late.session.connected && !late.session.network_up; }));
  EXPECT_EQ(h.session.player_count, netplay_slot_count);
  EXPECT_EQ(clients.front()->session.player_count, netplay_slot_count);
  EXPECT_TRUE(late.applied.empty());
}

TEST(netplay_session, relayed_states_carry_the_sender_slot_and_drive_with_its_owner_key) {
  test_player h("harbour"), a("alice"), b("bob");
  ASSERT_TRUE(h.host());
  ASSERT_TRUE(a.join(h));
  ASSERT_TRUE(b.join(h));
  vehicle_state_record r;
  r.time = 1234;
  ASSERT_TRUE(a.session.send_vehicle_state(1, r));
  ASSERT_TRUE(pump([&] { return !h.states.empty() && !b.states.empty(); }));
  const int32_t key = owner_key(h.session.players[1]);
  EXPECT_EQ(h.states.front(), std::make_pair(1, key));
  EXPECT_EQ(b.states.front(), std::make_pair(1, key));
  EXPECT_EQ(header_slot(b.session.vehicle_state.header), 1);
  EXPECT_TRUE(a.states.empty());

  // A state the host did not take goes no further.
  h.accept_states = false;
  ASSERT_TRUE(a.session.send_vehicle_state(2, r));
  pump_for(150);
  EXPECT_EQ(b.states.size(), 1u);
  // Nor does the removal of a vehicle the host does not have.
  a.session.vehicle_removed.index = 7;
  a.session.send_message(netplay_vehicle_removed, every_player_slot);
  a.session.vehicle_removed.index = 2;
  a.session.send_message(netplay_vehicle_removed, every_player_slot);
  // In order on the one channel: the second removal behind the first, so
  // that once the second has reached bob a relayed first would have too.
  ASSERT_TRUE(pump([&] { return has(b.console, "Removing Vehicle [2]"); }));
  EXPECT_FALSE(has(b.console, "Removing Vehicle [7]"));
  EXPECT_EQ(b.applied, types({netplay_position, netplay_weather, netplay_vehicle_list, netplay_waypoints,
                              netplay_vehicle_removed}));
  EXPECT_TRUE(has(h.console, "Removing Vehicle [7]"));
}

// The players know the host's user's vehicle by its states. When the host's
// user takes another vehicle, the host's list goes again after that
// vehicle's first state, so that the players give it to that vehicle; not
// when the players have that list already, nor for more states of the same
// vehicle. A client's states say whether its user drives the vehicle too,
// and send no list.
int32_t g_user_vehicle = 0;
int32_t g_route_length = 5;
TEST(netplay_session, the_hosts_list_follows_its_users_new_vehicle_when_the_players_lack_it) {
  test_player h("harbour"), a("alice");
  for (test_player* p : {&h, &a}) {
    p->session.scene_link.fill_vehicle_drive = [](netplay_session&, vehicle_state_payload& s) {
      s.drive = s.index == g_user_vehicle ? state_drive_user : 0;
    };
    p->session.scene_link.fill_waypoints = [](netplay_session&, waypoints_payload& w) { w.count = g_route_length; };
  }
  g_user_vehicle = 0;
  g_route_length = 5;
  vehicle_state_record r;
  ASSERT_TRUE(h.host());
  ASSERT_TRUE(h.session.send_vehicle_state(0, r)) << "the host alone";
  ASSERT_TRUE(a.join(h));
  ASSERT_TRUE(pump([&] { return a.waypoint_owners.size() == 1; }));
  struct step {
    const char* what;
    int32_t user_vehicle, index, route_length;
    size_t lists;
  };
  const step steps[] = {
      {"a state of the user's launch, whose list the players have", 0, 0, 5, 1},
      {"a state of the tug, no one's", 0, 2, 5, 1},
      {"the user takes the sloop: the list is the one the players have", 1, 1, 5, 1},
      {"the user takes the tug, with a route of its own", 2, 2, 3, 2},
      {"another state of it", 2, 2, 3, 2},
  };
  for (const step& s : steps) {
    g_user_vehicle = s.user_vehicle;
    g_route_length = s.route_length;
    ASSERT_TRUE(h.session.send_vehicle_state(s.index, r)) << s.what;
    ASSERT_TRUE(pump([&] { return a.states.size() == static_cast<size_t>(&s - steps + 1); })) << s.what;
    pump_for(50);
    EXPECT_EQ(a.waypoint_owners.size(), s.lists) << s.what;
    EXPECT_EQ(a.session.vehicle_state.drive, s.index == s.user_vehicle ? state_drive_user : 0u) << s.what;
  }
  g_user_vehicle = 1;
  ASSERT_TRUE(a.session.send_vehicle_state(1, r));
  ASSERT_TRUE(pump([&] { return !h.states.empty(); }));
  EXPECT_EQ(h.session.vehicle_state.drive, state_drive_user);
  pump_for(50);
  EXPECT_EQ(h.waypoint_owners.size(), 0u);
}

TEST(netplay_session, vehicles_are_released_on_the_host_only_when_their_player_leaves) {
  test_player h("harbour"), a("alice"), b("bob");
  ASSERT_TRUE(h.host());
  ASSERT_TRUE(a.join(h));
  ASSERT_TRUE(b.join(h));
  const int32_t key = owner_key(h.session.players[1]);
  a.session.close();
  ASSERT_TRUE(pump([&] { return b.session.player_count == 2; }));
  EXPECT_EQ(h.released, std::vector<int32_t>{key});
  EXPECT_TRUE(b.released.empty());
}

TEST(netplay_session, ping_from_the_host_and_from_a_client_shows_each_round_trip) {
  test_player h("harbour"), a("alice"), b("bob");
  ASSERT_TRUE(h.host());
  ASSERT_TRUE(a.join(h));
  ASSERT_TRUE(b.join(h));
  h.clock = 1000;
  ASSERT_TRUE(h.session.send_message(netplay_ping, every_player_slot));
  h.clock = 1040;
  ASSERT_TRUE(pump([&] {
    return h.saw_status("[alice] - Roundtrip Latency - 40 ms") && h.saw_status("[bob] - Roundtrip Latency - 40 ms");
  }));

  a.clock = 500;
  b.clock = 900;
  ASSERT_TRUE(a.session.send_message(netplay_ping, every_player_slot));
  a.clock = 525;
  b.clock = 930;
  // The host's answer goes to every client; each times it from its own ping.
  ASSERT_TRUE(pump([&] {
    return a.saw_status("[harbour] - Roundtrip Latency - 25 ms") &&
           b.saw_status("[harbour] - Roundtrip Latency - 930 ms");
  }));
}

// A UDP port that takes datagrams and never answers.
class silent_port {
 public:
  silent_port() { fd_ = bound_loopback_udp(&port_); }
  ~silent_port() { ::close(fd_); }
  std::string port() const { return std::to_string(port_); }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST(netplay_session, a_join_nobody_answers_ends_after_5000_ms) {
  silent_port nobody;
  for (const char* address : {"127.0.0.1", "localhost"}) {
    SCOPED_TRACE(address);
    test_player j("joe");
    j.clock = 100;
    ASSERT_TRUE(j.session.start(false, "joe", address, nobody.port().c_str()));
    EXPECT_FALSE(j.session.is_host);
    j.clock = 5100;
    pump_for(50);
    EXPECT_TRUE(j.session.network_up);
    EXPECT_FALSE(j.saw_status("Could not find session !"));
    j.clock = 5101;
    ASSERT_TRUE(pump([&] { return !j.session.network_up; }));
    EXPECT_TRUE(j.saw_status("Could not find session !"));
    EXPECT_FALSE(j.session.is_host);
    EXPECT_FALSE(j.session.connected);
  }
}

TEST(netplay_session, a_host_name_is_looked_up_and_joined) {
  test_player h("harbour"), a("alice");
  ASSERT_TRUE(h.host());
  ASSERT_TRUE(a.join(h, "localhost"));
  EXPECT_EQ(a.session.own_slot, 1);
}

TEST(netplay_session, a_start_during_a_pending_join_ends_that_join_first) {
  silent_port nobody;
  test_player h("harbour"), a("alice");
  ASSERT_TRUE(h.host());
  ASSERT_TRUE(a.session.start(false, "alice", "127.0.0.1", nobody.port().c_str()));
  ASSERT_TRUE(a.join(h));
  EXPECT_EQ(h.session.player_count, 2);
}

TEST(netplay_session, the_host_closing_closes_every_client) {
  test_player h("harbour"), a("alice"), b("bob");
  ASSERT_TRUE(h.host());
  ASSERT_TRUE(a.join(h));
  ASSERT_TRUE(b.join(h));
  h.session.close();
  ASSERT_TRUE(pump([&] { return !a.session.network_up && !b.session.network_up; }));
  for (const test_player* p : {&a, &b}) {
    EXPECT_TRUE(p->saw_status("Host disconnected - Session is closed")) << p->name;
    EXPECT_FALSE(p->session.connected) << p->name;
    EXPECT_EQ(p->session.player_count, 0) << p->name;
  }
}

// The host starts and alice joins; then a peer written apart from the
// session joins as "mallory", and alice has heard of it.
bool mallory_joins(raw_peer& raw, test_player& h, test_player& a) {
  if (!h.host() || !a.join(h) || !raw.connect(h.session.local_port())) return false;
  bytes hello = payload(netplay_hello, 132);
  put_text(hello, 4, "mallory");
  return raw.send(hello) && pump([&] { return std::string(a.session.players[2].name) == "mallory"; });
}

// A peer that sends what no session builds: each payload is dropped, the
// host's scene and table stay as they were and nothing is passed on.
TEST(netplay_session, malformed_payloads_from_a_peer_are_dropped_and_not_relayed) {
  test_player h("harbour"), a("alice");
  raw_peer raw;
  ASSERT_TRUE(mallory_joins(raw, h, a));
  const auto h_applied = h.applied, a_applied = a.applied;
  const auto h_states = h.states, a_states = a.states;
  const size_t a_status = a.status.size();

  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct bad {
    const char* what;
    bytes data;
  };
  std::vector<bad> cases;
  cases.push_back({"a header cut short", bytes{11, 0}});
  cases.push_back({"a chat cut short", payload(netplay_chat, 100)});
  cases.push_back({"a position too long", payload(netplay_position, 20)});
  {
    bytes p = payload(netplay_position, 16);
    put_u32_at(p, 4, std::bit_cast<uint32_t>(nan));
    cases.push_back({"a position that is not a number", p});
  }
  {
    bytes p = payload(netplay_weather, 152);
    put_u32_at(p, 92, std::bit_cast<uint32_t>(nan));
    cases.push_back({"rain that is not a number", p});
  }
  {
    bytes p = payload(netplay_waypoints, 776);
    put_u32_at(p, 4, 64);
    cases.push_back({"64 waypoints", p});
  }
  {
    bytes p = payload(netplay_vehicle_list, 1256);
    put_u32_at(p, 4, 24);
    cases.push_back({"24 vehicles", p});
  }
  {
    bytes p = payload(netplay_vehicle_added, 56);
    std::memset(p.data() + 4, 'a', 40);
    cases.push_back({"an added vehicle's name without its end", p});
  }
  {
    bytes p = payload(netplay_vehicle_removed, 8);
    put_u32_at(p, 4, static_cast<uint32_t>(-1));
    cases.push_back({"a removed vehicle -1", p});
  }
  {
    bytes p = payload(netplay_vehicle_state, 148);
    put_u32_at(p, 4, 23);
    cases.push_back({"a state of vehicle 23", p});
  }
  {
    bytes p = payload(netplay_hello, 132);
    std::memset(p.data() + 4, 'z', 128);
    cases.push_back({"a name without its end", p});
  }
  {
    bytes p = payload(netplay_player_joined, 16);
    put_u32_at(p, 12, 1);
    cases.push_back({"a player joined from a client", p});
  }
  {
    bytes p = payload(netplay_player_table, 776);
    put_u32_at(p, 4, 1);
    cases.push_back({"a player table from a client", p});
  }
  cases.push_back({"a session closed from a client", payload(netplay_session_closed, 4)});
  cases.push_back({"a type that does not exist", payload(99, 16)});
  for (const bad& c : cases) ASSERT_TRUE(raw.send(c.data)) << c.what;
  // A sound chat after them all marks the end.
  ASSERT_TRUE(raw.send(chat_payload("done")));
  ASSERT_TRUE(pump([&] { return a.saw_status("mallory - done"); }));

  EXPECT_EQ(h.applied, h_applied);
  EXPECT_EQ(a.applied, a_applied);
  EXPECT_TRUE(h.states.empty());
  EXPECT_TRUE(h.session.connected);
  EXPECT_EQ(h.session.player_count, 3);
  EXPECT_STREQ(h.session.players[2].name, "mallory");
  EXPECT_STREQ(a.session.players[2].name, "mallory");
  EXPECT_EQ(a.status.size(), a_status + 1) << "only the closing chat reached alice";
  EXPECT_TRUE(a.session.connected);

  // ENet refuses a payload beyond the largest type for the host; the
  // session goes on for everyone else.
  ASSERT_TRUE(raw.send(payload(netplay_chat, 4000)));
  pump_for(100);
  a.session.send_chat("still here");
  ASSERT_TRUE(pump([&] { return h.saw_status("alice - still here"); }));
  EXPECT_FALSE(h.saw_status("mallory - "));
}

// A flood of chat lines: the status line shows every one, but a poll speaks
// at most one, the last it received (a line spoken cuts off the one before,
// so the others would not be heard anyway).
TEST(netplay_session, a_chat_flood_speaks_at_most_the_last_line_of_each_poll) {
  test_player h("harbour");
  ASSERT_TRUE(h.host());
  raw_peer raw;
  ASSERT_TRUE(raw.connect(h.session.local_port()));
  ASSERT_TRUE(pump([&] { return h.session.player_count == 2; }));
  const size_t shown = h.status.size();
  constexpr int lines = 200;
  for (int i = 1; i <= lines; ++i) {
    ASSERT_TRUE(raw.send(chat_payload(("flood line " + std::to_string(i)).c_str()))) << i;
  }
  // The last line each poll showed, for the polls that showed any.
  std::vector<std::string> last_of_poll;
  const std::string last = " - flood line " + std::to_string(lines);
  ASSERT_TRUE(wait_for([&] { return h.saw_status(last); },
                       [&] {
                         const size_t before = h.status.size();
                         h.session.poll();
                         raw.service();
                         if (h.status.size() > before) last_of_poll.push_back(h.status.back().substr(3));
                       },
                       wait_for_seconds, 1));
  EXPECT_EQ(h.status.size(), shown + lines) << "every line was shown";
  ASSERT_LT(last_of_poll.size(), static_cast<size_t>(lines)) << "the lines came in batches";
  EXPECT_EQ(h.spoken, last_of_poll);
}

// Weather a peer sends is held to what the weather pages' controls allow
// before the host applies it and passes it on.
TEST(netplay_session, weather_from_a_peer_is_held_to_the_pages_ranges_where_applied_and_relayed) {
  test_player h("harbour"), a("alice");
  ASSERT_TRUE(h.host());
  ASSERT_TRUE(a.join(h));
  raw_peer raw;
  ASSERT_TRUE(raw.connect(h.session.local_port()));
  ASSERT_TRUE(pump([&] { return a.session.player_count == 3; }));
  bytes w = payload(netplay_weather, 152);
  put_u32_at(w, 16, std::bit_cast<uint32_t>(1e30f));   // wind speed
  put_u32_at(w, 140, std::bit_cast<uint32_t>(1e30f));  // water level
  put_u32_at(w, 144, std::bit_cast<uint32_t>(-1e30f)); // current east
  const size_t before = a.applied.size();
  ASSERT_TRUE(raw.send(w));
  ASSERT_TRUE(pump([&] { return a.applied.size() > before; }));
  for (const test_player* p : {&h, &a}) {
    EXPECT_FLOAT_EQ(p->weather.wind_speed, 25.5f) << p->name;
    EXPECT_FLOAT_EQ(p->weather.water_level, 32767.0f) << p->name;
    EXPECT_NEAR(p->weather.current_x, -10.2f, 1e-4f) << p->name;
    EXPECT_EQ(p->weather.current_z, 0.0f) << p->name;
  }
}

int count_of(const std::vector<std::string>& lines, const std::string& start) {
  int n = 0;
  for (const std::string& l : lines) n += l.rfind(start, 0) == 0 ? 1 : 0;
  return n;
}

int count_of(const std::vector<int32_t>& applied, int32_t type) {
  int n = 0;
  for (int32_t t : applied) n += t == type ? 1 : 0;
  return n;
}

// The host's pong goes to every client: a peer's flood of pings is
// answered at most once a second, and the next second's ping again.
TEST(netplay_session, a_ping_flood_from_one_peer_is_answered_at_most_once_a_second) {
  test_player h("harbour"), a("alice");
  raw_peer raw;
  ASSERT_TRUE(mallory_joins(raw, h, a));
  const std::string pong = "[harbour] - Roundtrip Latency";
  const bytes done = chat_payload("done");
  for (int second = 0; second < 2; ++second) {
    h.clock = 1000 * (second + 1);
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(raw.send(payload(netplay_ping, 4), false)) << i;
    ASSERT_TRUE(raw.send(done));
    ASSERT_TRUE(pump([&] { return count_of(a.status, "mallory - done") == second + 1; }));
    pump_for(100);
    EXPECT_EQ(count_of(a.status, pong), second + 1) << "second " << second;
  }
  // Each player's own ping is its own to answer.
  a.session.send_message(netplay_ping, every_player_slot);
  ASSERT_TRUE(pump([&] { return count_of(a.status, pong) == 3; }));
}

// A peer's weather flood: the host applies and passes on the first at
// once, then at most one a second, the latest that came meanwhile; the
// others are applied nowhere. Another player's weather is not held behind
// it, and being newer, it wins over the one held.
TEST(netplay_session, a_weather_flood_is_applied_and_passed_on_at_most_once_a_second_the_latest_winning) {
  test_player h("harbour"), a("alice");
  raw_peer raw;
  ASSERT_TRUE(mallory_joins(raw, h, a));
  const int h_before = count_of(h.applied, netplay_weather), a_before = count_of(a.applied, netplay_weather);
  int marks = 0;
  auto flood = [&] {
    constexpr int sent = 100;
    for (int i = 1; i <= sent; ++i) {
      bytes w = payload(netplay_weather, 152);
      put_u32_at(w, 92, std::bit_cast<uint32_t>(static_cast<float>(i) / sent));  // rain
      ASSERT_TRUE(raw.send(w)) << i;
    }
    ASSERT_TRUE(raw.send(chat_payload("done")));
    ++marks;
    ASSERT_TRUE(pump([&] { return count_of(a.status, "mallory - done") == marks; }));
    pump_for(100);
  };
  auto applied = [&] {
    return std::make_pair(count_of(h.applied, netplay_weather) - h_before,
                          count_of(a.applied, netplay_weather) - a_before);
  };
  flood();
  EXPECT_EQ(applied(), std::make_pair(1, 1));
  EXPECT_FLOAT_EQ(h.weather.rain, 0.01f);

  h.clock += 1000;
  a.clock += 1000;
  ASSERT_TRUE(pump([&] { return applied().second == 2; }));
  EXPECT_EQ(applied(), std::make_pair(2, 2));
  EXPECT_FLOAT_EQ(h.weather.rain, 1.0f);
  EXPECT_FLOAT_EQ(a.weather.rain, 1.0f);

  flood();
  EXPECT_EQ(applied(), std::make_pair(2, 2)) << "within the second of the last";
  a.session.send_scene_message(netplay_weather, every_player_slot);
  ASSERT_TRUE(pump([&] { return applied().first == 3; }));
  EXPECT_FLOAT_EQ(h.weather.rain, 0.5f);
  h.clock += 1000;
  pump_for(200);
  EXPECT_EQ(applied().first, 3) << "the held weather was older than alice's";
  EXPECT_FLOAT_EQ(h.weather.rain, 0.5f);
}

// Positions are refused when they lie outside the world: the host's scene
// and the other players never see them, and the host's log says so once
// for the peer however often it tries.
TEST(netplay_session, places_outside_the_world_are_refused_and_logged_once_per_peer) {
  test_player h("harbour"), a("alice");
  raw_peer raw;
  ASSERT_TRUE(mallory_joins(raw, h, a));
  const auto h_applied = h.applied, a_applied = a.applied;
  const auto h_states = h.states, a_states = a.states;
  const uint32_t far = std::bit_cast<uint32_t>(1e30f);
  std::vector<bytes> sent;
  for (int i = 0; i < 3; ++i) {
    bytes p = payload(netplay_position, 16);
    for (size_t at : {4, 8, 12}) put_u32_at(p, at, far);
    sent.push_back(p);
  }
  {
    bytes p = payload(netplay_waypoints, 776);
    put_u32_at(p, 4, 1);
    put_u32_at(p, 520, far);  // altitude of waypoint 0
    sent.push_back(p);
  }
  {
    bytes p = payload(netplay_vehicle_list, 1256);
    put_u32_at(p, 4, 1);
    put_text(p, 8, "tug");
    put_u32_at(p, 1064, far);  // north of vehicle 0
    sent.push_back(p);
  }
  {
    bytes p = payload(netplay_vehicle_added, 56);
    put_text(p, 4, "skiff");
    put_u32_at(p, 44, far);  // east
    sent.push_back(p);
  }
  for (size_t at : {44, 48, 52}) {
    bytes p = payload(netplay_vehicle_state, 148);
    put_u32_at(p, at, far);  // one axis of vehicle 0's world position
    sent.push_back(p);
  }
  for (const bytes& b : sent) ASSERT_TRUE(raw.send(b));
  ASSERT_TRUE(raw.send(chat_payload("done")));
  ASSERT_TRUE(pump([&] { return a.saw_status("mallory - done"); }));
  EXPECT_EQ(h.applied, h_applied);
  EXPECT_EQ(a.applied, a_applied);
  EXPECT_EQ(h.states, h_states);
  EXPECT_EQ(a.states, a_states);
  int lines = 0;
  for (const std::string& l : h.logs) lines += l.find("outside the world") != std::string::npos ? 1 : 0;
  EXPECT_EQ(lines, 1);
}

// One address fills the host with joins that never complete: connections
// that go silent once made and requests never answered. The host keeps a
// few of them at most, none past the time a join takes, and every other
// player still gets in.
TEST(netplay_session, joins_that_never_complete_are_bounded_per_address_and_timed_out) {
  test_player h("harbour");
  ASSERT_TRUE(h.host());
  const int32_t port = h.session.local_port();
  std::vector<std::unique_ptr<raw_peer>> hostile;
  // The host may turn some away before their connection stands.
  for (int i = 0; i < 10; ++i) {
    hostile.push_back(std::make_unique<raw_peer>("127.0.0.2"));
    hostile.back()->connect(port, 300);
    hostile.back()->go_silent();
  }
  for (int i = 0; i < 10; ++i) {
    hostile.push_back(std::make_unique<raw_peer>("127.0.0.2"));
    ASSERT_TRUE(hostile.back()->knock(port)) << i;
  }
  pump_for(200);
  EXPECT_LE(h.session.player_count, 1 + netplay_pending_joins_per_address)
      << "slots held by joins that never completed";

  // While they wait, every slot they do not hold is there for a player.
  std::vector<std::unique_ptr<test_player>> players;
  for (int32_t i = h.session.player_count; i < netplay_slot_count; ++i) {
    players.push_back(std::make_unique<test_player>(("p" + std::to_string(i)).c_str()));
    ASSERT_TRUE(players.back()->join(h)) << i;
  }
  // Once the time a join takes has passed, their slots are free again.
  h.clock += netplay_join_complete_ms + 1;
  ASSERT_TRUE(pump([&] { return h.session.player_count == 1 + static_cast<int32_t>(players.size()); }));
  while (h.session.player_count < netplay_slot_count) {
    players.push_back(std::make_unique<test_player>(("q" + std::to_string(h.session.player_count)).c_str()));
    ASSERT_TRUE(players.back()->join(h)) << h.session.player_count;
  }
  EXPECT_EQ(h.session.player_count, netplay_slot_count);
  for (int32_t i = 1; i < netplay_slot_count; ++i) EXPECT_NE(h.session.players[static_cast<size_t>(i)].name[0], 0) << i;
}

}  // namespace
