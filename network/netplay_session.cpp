// The session's life: preparing ENet, hosting and joining, closing, and the
// player table's upkeep.
#include <enet/enet.h>

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "network/netplay.h"
#include "platform/net/host_lookup.h"
#include "platform/net/http.h"
#include "platform/net/local_address.h"
#include "platform/win/win.h"

namespace {

constexpr size_t host_peers = netplay_host_peers;
constexpr size_t client_peers = 1;
constexpr size_t channels = 2;
// Every connection: give up after 32 unanswered reliable sends, and never
// before 30 s nor later than 120 s of silence.
constexpr enet_uint32 timeout_limit = 32, timeout_minimum_ms = 30000, timeout_maximum_ms = 120000;

bool read_port(const char* text, uint16_t* port) {
  if (!text) return false;
  const size_t n = strnlen(text, 16);
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text, text + n, value);
  if (error != std::errc() || end != text + n || n == 0 || value > 65535) return false;
  *port = static_cast<uint16_t>(value);
  return true;
}

// `name` may be `out` itself (the program starts a session under the
// session's own player name): it is read whole before `out` is cleared.
void copy_name(char (&out)[netplay_name_size], const char* name) {
  char copy[netplay_name_size] = {};
  if (name) std::memcpy(copy, name, strnlen(name, sizeof copy - 1));
  std::memcpy(out, copy, sizeof out);
}

}  // namespace

void set_peer_timeouts(ENetPeer* peer) { enet_peer_timeout(peer, timeout_limit, timeout_minimum_ms, timeout_maximum_ms); }

netplay_session::netplay_session() {
  char name[netplay_name_size] = {};
  // A login name too long for the table leaves the name empty.
  if (get_user_name(name, sizeof name) && strnlen(name, sizeof name) < sizeof name - 1) copy_name(player_name, name);
}

netplay_session::~netplay_session() {
  close();
  cancel_tracker_read();
}

void netplay_session::status(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  scene_link.status(*this, text);
}

bool netplay_session::open_network() {
  chat = {};
  position = {};
  weather = {};
  vehicle_list = {};
  vehicle_added = {};
  vehicle_removed = {};
  vehicle_state = {};
  ping = {};
  reply = {};
  player_change = {};
  player_table = {};
  host_waypoints = {};
  user_vehicle_sent_ = -1;
  waypoints_sent_ = {};
  network_up = false;
  player_count = 0;
  own_slot = 0;
  players = {};
  peer_notes_ = {};
  chat_to_speak_ = false;
  list_untaken_ = {};
  placement_pending_ = false;
  list_taken_ = false;
  if (enet_initialize() != 0) {
    scene_link.log(*this, "An error occurred while trying to create Enet server.");
    return false;
  }
  network_up = true;
  return true;
}

bool netplay_session::start(bool host, const char* name, const char* address, const char* port) {
  // A join still pending (or anything else running) ends first.
  if (network_up) close();
  if (!open_network()) return false;
  is_host = host;
  scene_link.forecast_off(*this);
  copy_name(player_name, name);
  if (!host) return start_client(address, port);
  if (!start_host(port)) return false;
  if (!update_tracker(port)) log_tracker_failure();
  return true;
}

bool netplay_session::start_host(const char* port) {
  ENetAddress address{};
  address.host = ENET_HOST_ANY;
  if (!read_port(port, &address.port)) {
    status("Port [%.16s] is not a port number", port ? port : "");
    return false;
  }
  enet_host_ = enet_host_create(&address, host_peers, channels, 0, 0);
  if (!enet_host_) {
    scene_link.log(*this, "An error occurred while trying to create server host.");
    return false;
  }
  enet_host_->maximumPacketSize = netplay_max_payload;
  connected = true;
  status("Session is active you are the host");
  scene_link.sound(*this, netplay_mark_sound);
  player_slot& own = players[0];
  own.address = inet_addr("127.0.0.1");
  own.port = enet_host_->address.port;
  copy_name(own.name, player_name);
  player_count = 1;
  return true;
}

bool netplay_session::start_client(const char* address, const char* port) {
  enet_host_ = enet_host_create(nullptr, client_peers, channels, 0, 0);
  if (!enet_host_) {
    scene_link.log(*this, "An error occurred while trying to create client host.");
    return false;
  }
  enet_host_->maximumPacketSize = netplay_max_payload;
  if (!read_port(port, &join_port_)) {
    status("Port [%.16s] is not a port number", port ? port : "");
    return false;
  }
  connect_deadline = scene_link.clock_ms(*this) + netplay_connect_wait_ms;
  uint32_t dotted = 0;
  if (parse_dotted_ipv4(address, &dotted)) return connect_to(dotted);
  // A host name is looked up off the main thread; the join connects once
  // it is known, or ends at the deadline.
  lookup_ = std::make_unique<host_lookup>();
  lookup_->start(address);
  return true;
}

bool netplay_session::connect_to(uint32_t address) {
  ENetAddress a{};
  a.host = address;
  a.port = join_port_;
  join_address_ = address;
  server_peer_ = enet_host_connect(enet_host_, &a, channels, 0);
  if (!server_peer_) {
    status("No available peers for initiating an ENet connection");
    return false;
  }
  set_peer_timeouts(server_peer_);
  // The request leaves now, not at the next service: the frames up to
  // then may take long.
  enet_host_flush(enet_host_);
  return true;
}

// The peers are told (the clients that the session is closed, the host
// that this client goes) and ENet is given up to a second in all to carry
// that; whatever is left then is dropped with the host.
void netplay_session::drain_and_destroy() {
  if (!enet_host_) return;
  using clock = std::chrono::steady_clock;
  const auto end = clock::now() + std::chrono::milliseconds(std::max(close_drain_ms, 0));
  for (;;) {
    bool live = false;
    for (size_t i = 0; i < enet_host_->peerCount; ++i)
      live = live || enet_host_->peers[i].state != ENET_PEER_STATE_DISCONNECTED;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - clock::now()).count();
    if (!live || left <= 0) break;
    ENetEvent event{};
    if (enet_host_service(enet_host_, &event, static_cast<enet_uint32>(left)) <= 0) break;
    if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
    if (event.type == ENET_EVENT_TYPE_DISCONNECT) event.peer->data = nullptr;
  }
  enet_host_destroy(enet_host_);
  enet_host_ = nullptr;
}

void netplay_session::close() {
  // A join after this one starts with its own greeting.
  list_taken_ = false;
  placement_pending_ = false;
  if (lookup_) {
    if (!lookup_->done()) abandoned_lookups_.push_back(std::move(lookup_));
    lookup_.reset();
  }
  if (!network_up) {
    connected = false;
    return;
  }
  const bool announced = is_host && connected;
  if (enet_host_) {
    if (is_host) {
      send_message(netplay_session_closed, every_player_slot);
      for (size_t i = 0; i < enet_host_->peerCount; ++i)
        if (enet_host_->peers[i].state == ENET_PEER_STATE_CONNECTED) enet_peer_disconnect_later(&enet_host_->peers[i], 0);
    } else if (server_peer_) {
      if (server_peer_->state == ENET_PEER_STATE_CONNECTED)
        enet_peer_disconnect(server_peer_, 0);
      else
        enet_peer_reset(server_peer_);
    }
    drain_and_destroy();
  }
  enet_deinitialize();
  enet_host_ = nullptr;
  server_peer_ = nullptr;
  network_up = false;
  connected = false;
  player_count = 0;
  own_slot = 0;
  players = {};
  weather_held_ = false;
  weather_applied_ = {};
  list_untaken_ = {};
  if (announced && !update_tracker(nullptr)) log_tracker_failure();
}

// A host name looked up meanwhile is connected to.
void netplay_session::check_join() {
  if (!lookup_ || !lookup_->done()) return;
  const bool found = lookup_->found();
  const uint32_t address = lookup_->address();
  lookup_.reset();
  if (found && !connect_to(address)) close();
}

// The join has not connected in time: back to idle.
void netplay_session::check_deadline() {
  if (scene_link.clock_ms(*this) - connect_deadline <= 0) return;
  if (lookup_ && !lookup_->done()) abandoned_lookups_.push_back(std::move(lookup_));
  lookup_.reset();
  if (server_peer_) enet_peer_reset(server_peer_);
  if (enet_host_) enet_host_destroy(enet_host_);
  enet_deinitialize();
  status("Could not find session !");
  scene_link.sound(*this, netplay_mark_sound);
  is_host = false;
  network_up = false;
  enet_host_ = nullptr;
  server_peer_ = nullptr;
}

int32_t netplay_session::local_port() const { return enet_host_ ? enet_host_->address.port : 0; }

int32_t netplay_session::slot_of_peer(const ENetPeer* peer) const {
  if (!peer) return -1;
  for (int32_t i = 0; i < player_count && i < netplay_slot_count; ++i) {
    const player_slot& s = players[static_cast<size_t>(i)];
    if (s.address != 0 && s.address == peer->address.host && s.port == peer->address.port) return i;
  }
  return -1;
}

// The host reaches a player through the connected peer with the slot's
// address and port; the host's own slot and free slots have none.
ENetPeer* netplay_session::peer_of_slot(int32_t slot) const {
  if (!enet_host_ || !is_host || slot <= 0 || slot >= player_count || slot >= netplay_slot_count) return nullptr;
  const player_slot& s = players[static_cast<size_t>(slot)];
  for (size_t i = 0; i < enet_host_->peerCount; ++i) {
    ENetPeer* p = &enet_host_->peers[i];
    if (p->state == ENET_PEER_STATE_CONNECTED && p->address.host == s.address && p->address.port == s.port) return p;
  }
  return nullptr;
}

// The slots behind move down one place; the last used one becomes free.
void netplay_session::remove_slot(int32_t slot) {
  const int32_t count = std::min(player_count, netplay_slot_count);
  if (slot < 0 || slot >= count) return;
  for (int32_t i = slot; i + 1 < count; ++i) {
    const auto k = static_cast<size_t>(i);
    players[k] = players[k + 1];
    weather_applied_[k] = weather_applied_[k + 1];
    weather_applied_ms_[k] = weather_applied_ms_[k + 1];
    list_untaken_[k] = list_untaken_[k + 1];
    list_sent_ms_[k] = list_sent_ms_[k + 1];
  }
  players[static_cast<size_t>(count - 1)] = player_slot{};
  weather_applied_[static_cast<size_t>(count - 1)] = false;
  list_untaken_[static_cast<size_t>(count - 1)] = false;
  player_count = count - 1;
  if (own_slot > slot) --own_slot;
  // The weather held goes with the player who sent it.
  if (weather_held_ && held_weather_slot_ == slot) weather_held_ = false;
  if (held_weather_slot_ > slot) --held_weather_slot_;
}

const char* netplay_session::find_player_name(uint32_t address) const {
  for (int32_t i = 0; i < player_count && i < netplay_slot_count; ++i)
    if (players[static_cast<size_t>(i)].address == address) return players[static_cast<size_t>(i)].name;
  return nullptr;
}

void netplay_session::get_local_ip(char* buffer, int32_t size) const { local_ipv4_address(buffer, size); }
