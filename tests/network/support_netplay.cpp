/*
 * Runs several sessions and bare ENet peers on one thread, with no network loop of their own. Live
 * players and peers register themselves in two static tables, and pump() polls all of them in turn
 * until a condition holds. While being polled, a session calls the functions of test_table, which
 * find the player by the session's address and record the call or supply fixed data. A test
 * therefore acts, pumps, then reads the player's records.
 */
#include "support_netplay.h"

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <thread>

namespace {

std::map<const netplay_session*, test_player*>& players() {
  static std::map<const netplay_session*, test_player*> table;
  return table;
}

std::vector<raw_peer*>& raw_peers() {
  static std::vector<raw_peer*> list;
  return list;
}

// Throws for a session that is not registered, so a player must be in the table whenever its
// session can call the scene.
test_player& of(netplay_session& s) { return *players().at(&s); }

// The session's time is a plain field that nothing here advances; a test moves it by hand.
int32_t clock_ms(netplay_session& s) { return of(s).clock; }
void status(netplay_session& s, const char* text) { of(s).status.emplace_back(text); }
void console(netplay_session& s, const char* text) { of(s).console.emplace_back(text); }
void log(netplay_session& s, const char* text) { of(s).logs.emplace_back(text); }
void sound(netplay_session&, int32_t) {}
void forecast_off(netplay_session&) {}

// What each player's scene holds, told apart by the player's clock.
void fill_position(netplay_session& s, position_payload& p) {
  p.east = 10.0f;
  // A clock of 2000 ms gives 50 + 2 = 52, so two players with different clocks send different
  // positions.
  p.north = 50.0f + static_cast<float>(of(s).clock) * 0.001f;
  p.altitude = 20.0f;
}
void fill_weather(netplay_session&, weather_payload& p) {
  p.rain = 0.5f;
  p.sea_g = 64.0f / 255.0f;
}
void fill_waypoints(netplay_session&, waypoints_payload& p) {
  p.count = 5;
  for (int32_t i = 0; i < 5; ++i) p.east[static_cast<size_t>(i)] = static_cast<float>(i);
}
void fill_vehicle_list(netplay_session&, vehicle_list_payload& p) {
  p.count = 2;
  std::snprintf(p.names[0].data(), p.names[0].size(), "%s", "tug");
  std::snprintf(p.names[1].data(), p.names[1].size(), "%s", "launch");
}
bool fill_vehicle_added(netplay_session&, vehicle_added_payload& p) {
  std::snprintf(p.name, sizeof p.name, "%s", "skiff");
  return true;
}
void speak(netplay_session& s, const char* text) { of(s).spoken.emplace_back(text); }
void apply_position(netplay_session& s, const position_payload&) { of(s).applied.push_back(netplay_position); }
void apply_weather(netplay_session& s, const weather_payload& w) {
  of(s).applied.push_back(netplay_weather);
  of(s).weather = w;
}
void apply_waypoints(netplay_session& s, const waypoints_payload&, int32_t owner) {
  of(s).applied.push_back(netplay_waypoints);
  of(s).waypoint_owners.push_back(owner);
}
void apply_vehicle_list(netplay_session& s, const vehicle_list_payload&) {
  of(s).applied.push_back(netplay_vehicle_list);
}
bool apply_vehicle_added(netplay_session& s, const vehicle_added_payload&) {
  of(s).applied.push_back(netplay_vehicle_added);
  return true;
}
// With the default count of 3, indices 0 to 2 are removed and recorded; a higher one is refused
// and leaves no trace.
bool remove_vehicle(netplay_session& s, int32_t index) {
  if (index >= of(s).vehicle_count) return false;
  of(s).applied.push_back(netplay_vehicle_removed);
  return true;
}
// A refused state is not recorded, so states holds only what the scene took.
bool push_vehicle_state(netplay_session& s, int32_t index, const vehicle_state_record&, int32_t owner, const char*) {
  test_player& p = of(s);
  if (!p.accept_states || index >= p.vehicle_count) return false;
  p.states.emplace_back(index, owner);
  return true;
}
void release_vehicles(netplay_session& s, int32_t owner) { of(s).released.push_back(owner); }
void scenery_name(netplay_session& s, char* out, int32_t size) {
  if (size > 0) std::snprintf(out, static_cast<size_t>(size), "%s", of(s).scenery.c_str());
}

// The entries are matched by position, so their order must be that of netplay_scene's members.
// status, console, log and speak share one signature: swapping them would still compile.
constexpr netplay_scene test_table{
    clock_ms,           status,          console,        log,
    sound,              forecast_off,    fill_position,  fill_weather,
    fill_waypoints,     fill_vehicle_list, fill_vehicle_added, speak,
    apply_position,     apply_weather,   apply_waypoints, apply_vehicle_list,
    apply_vehicle_added, remove_vehicle, push_vehicle_state, release_vehicles,
    scenery_name,       nullptr,
};

// No player or raw peer may be destroyed from inside these loops, as that would erase the entry
// being visited.
void poll_all() {
  for (auto& [session, player] : players()) player->session.poll();
  for (raw_peer* r : raw_peers()) r->service();
}

}  // namespace

test_player::test_player(const char* player_name) : name(player_name) {
  session.scene_link = test_table;
  // Players close one after another on one thread: nobody answers a
  // closing player, so it waits only briefly.
  session.close_drain_ms = 50;
  // Every pong and state counted must arrive, however loaded the machine.
  session.throttle_unreliable = false;
  // The key is the address of a member, which holds because a player cannot be copied.
  players()[&session] = this;
}

// Closing comes first: a scene call made meanwhile still has to find the player in the table.
test_player::~test_player() {
  session.close();
  players().erase(&session);
}

// Port "0" lets the system pick a free one, which join() then reads through port_text().
bool test_player::host() { return session.start(true, name.c_str(), "", "0") && session.local_port() != 0; }

std::string test_player::port_text() const { return std::to_string(session.local_port()); }

// The name is looked for in the host's last taken slot: with three players, players[2]. Players
// should therefore join one at a time. The test n >= 2 comes before the indexing and keeps it in
// range.
bool test_player::join(test_player& host, const char* address) {
  if (!session.start(false, name.c_str(), address, host.port_text().c_str())) return false;
  return pump([&] {
    const int32_t n = session.player_count;
    return session.connected && n == host.session.player_count && n >= 2 &&
           name == host.session.players[static_cast<size_t>(n - 1)].name &&
           std::count(applied.begin(), applied.end(), netplay_vehicle_list) > 0;
  });
}

bool test_player::saw_status(const std::string& text) const {
  return std::find(status.begin(), status.end(), text) != status.end();
}

// The condition is checked after each round and once more at the end, so a limit of 0 returns its
// present value without polling.
bool pump(const std::function<bool()>& done, int32_t limit_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  while (std::chrono::steady_clock::now() < end) {
    poll_all();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

void pump_for(int32_t ms) { pump([] { return false; }, ms); }

// Defined here so that the header names no ENet type.
struct raw_peer::state {
  ENetHost* host = nullptr;
  ENetPeer* peer = nullptr;
};

// One peer and two channels, with no bandwidth limits. If the host cannot be created its pointer
// stays null, and the other methods check for that.
raw_peer::raw_peer(const char* local_address) : state_(std::make_unique<state>()) {
  enet_initialize();
  ENetAddress local{};
  if (local_address) enet_address_set_host(&local, local_address);
  state_->host = enet_host_create(local_address ? &local : nullptr, 1, 2, 0, 0);
  raw_peers().push_back(this);
}

// The peer belongs to the host, so it is reset before the host is destroyed. A reset sends
// nothing: the other side is not told.
raw_peer::~raw_peer() {
  std::erase(raw_peers(), this);
  if (state_->peer) enet_peer_reset(state_->peer);
  if (state_->host) enet_host_destroy(state_->host);
  enet_deinitialize();
}

// enet_host_connect only starts the handshake; service(), called by pump(), sets connected when it
// completes.
bool raw_peer::connect(int32_t port, int32_t wait_ms) {
  if (!state_->host) return false;
  ENetAddress a{};
  enet_address_set_host(&a, "127.0.0.1");
  a.port = static_cast<enet_uint16>(port);
  state_->peer = enet_host_connect(state_->host, &a, 2, 0);
  return state_->peer && pump([this] { return connected; }, wait_ms);
}

bool raw_peer::knock(int32_t port) {
  if (!state_->host) return false;
  ENetAddress a{};
  enet_address_set_host(&a, "127.0.0.1");
  a.port = static_cast<enet_uint16>(port);
  state_->peer = enet_host_connect(state_->host, &a, 2, 0);
  if (!state_->peer) return false;
  // The request must leave now, because service() skips a silent peer and would never send it.
  enet_host_flush(state_->host);
  silent = true;
  return true;
}

// True means queued and flushed, not received. ENet copies the bytes and owns the packet once it
// is queued; after a refusal it is still ours to destroy.
bool raw_peer::send(const std::vector<uint8_t>& bytes, bool reliable) {
  if (!state_->peer) return false;
  ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
  if (enet_peer_send(state_->peer, 0, p) < 0) {
    enet_packet_destroy(p);
    return false;
  }
  enet_host_flush(state_->host);
  return true;
}

void raw_peer::service() {
  // A silent peer is not serviced at all, so ENet sends no acknowledgements for it either.
  if (!state_->host || silent) return;
  ENetEvent e{};
  // A timeout of 0 takes what is waiting without blocking the other players' turns.
  while (enet_host_service(state_->host, &e, 0) > 0) {
    if (e.type == ENET_EVENT_TYPE_CONNECT) {
      // Its pings and states sent unreliably all go, as a session's do in
      // the tests (the handshake must first have checked the settings).
      e.peer->packetThrottleDeceleration = 0;
      connected = true;
    }
    if (e.type == ENET_EVENT_TYPE_DISCONNECT) connected = false;
    if (e.type == ENET_EVENT_TYPE_RECEIVE) {
      ++received;
      enet_packet_destroy(e.packet);
    }
  }
}
