#pragma once
// Several netplay sessions in one test program, on loopback: each player is
// a session with a scene table of its own that records what reaches its
// scene, and its own clock. `pump` polls every live player in turn until a
// condition holds or a bounded wait ends.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "network/netplay.h"
#include "wait_for.h"

struct test_player {
  explicit test_player(const char* player_name);
  ~test_player();
  test_player(const test_player&) = delete;
  test_player& operator=(const test_player&) = delete;

  bool host();
  // Joins the host at 127.0.0.1 (or `address`) and waits until this player
  // and the host agree on the table, the host knows the name and this
  // player has the host's list (its states name the list's vehicles).
  bool join(test_player& host, const char* address = "127.0.0.1");
  bool saw_status(const std::string& text) const;
  std::string port_text() const;

  netplay_session session;
  std::string name;
  int32_t clock = 0;
  std::vector<std::string> status, console, logs, spoken;
  // The scene payloads applied, by type, in order of arrival.
  std::vector<int32_t> applied;
  // Vehicle states taken: (index, owner key); releases by owner key.
  std::vector<std::pair<int32_t, int32_t>> states;
  std::vector<int32_t> released;
  std::vector<int32_t> waypoint_owners;
  // The last weather applied, as the scene took it.
  weather_payload weather{};
  int32_t vehicle_count = 3;
  bool accept_states = true;
  std::string scenery;
};

// Polls every live player until `done`, or until `limit_ms` of real time
// passed: by default far beyond what a loaded machine takes.
bool pump(const std::function<bool()>& done, int32_t limit_ms = wait_for_seconds * 1000);
// Polls every live player for a while, for what should not arrive.
void pump_for(int32_t ms);

// A bare ENet peer that says what a test wants, byte for byte, from
// 127.0.0.1 or from another loopback address ("127.0.0.2").
class raw_peer {
 public:
  explicit raw_peer(const char* local_address = nullptr);
  ~raw_peer();
  raw_peer(const raw_peer&) = delete;
  raw_peer& operator=(const raw_peer&) = delete;
  // Connects, waiting at most `wait_ms` for the connection to stand.
  bool connect(int32_t port, int32_t wait_ms = 3000);
  // Asks the host for a connection and never answers again: on the host's
  // side the connection stays half made.
  bool knock(int32_t port);
  // From now on the peer answers nothing, not even with a goodbye.
  void go_silent() { silent = true; }
  bool send(const std::vector<uint8_t>& bytes, bool reliable = true);
  // Services the peer once (called by pump); counts received payloads.
  void service();
  int32_t received = 0;
  bool connected = false;
  bool silent = false;

 private:
  struct state;
  std::unique_ptr<state> state_;
};
