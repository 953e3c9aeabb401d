// The per-frame service of the session: connects and disconnects, sending,
// relaying, and the dispatch of received payloads.
//
// A peer is trusted with nothing: a payload of the wrong length or with
// counts, slots, texts or places outside its arrays or the world is dropped
// before it touches the session's buffers; the host takes a payload only
// from a peer that holds a slot, and passes on only what its own scene
// accepted. A join must complete (the player's hello) in its time, and one
// address holds only a few joins that have not. What a peer's message makes
// every player pay is bounded per peer: a ping is answered once a second at
// most, and a player's weather applied once a second at most, the latest
// held until then.
#include <enet/enet.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "network/netplay.h"
#include "platform/math/math.h"
#include "platform/net/host_lookup.h"
#include "terrain/terrain_patch.h"

void set_peer_timeouts(ENetPeer* peer);

namespace {

constexpr size_t header_bytes = 4;

uint32_t read_header(const uint8_t* data) {
  return static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 | static_cast<uint32_t>(data[2]) << 16 |
         static_cast<uint32_t>(data[3]) << 24;
}

// A vehicle's state names its place in metres of the scene (east, up,
// south) with the floating origin added: as far from the scenery's origin
// as one turn of the globe at most, and the altitudes a place in degrees may
// have.
constexpr float most_scene_distance = math_two_pi * static_cast<float>(earth_radius);

bool places_in_world(const vehicle_state_payload& p) {
  const vec3& at = p.record.position;
  return std::fabs(at.x) <= most_scene_distance && std::fabs(at.z) <= most_scene_distance &&
         netplay_place_in_world(0.0f, 0.0f, at.y);
}

// A payload that names places goes into its buffer only when they all lie
// in the world.
template <class P>
bool take_placed(const uint8_t* data, size_t size, P* buffer, bool* outside_world) {
  P received;
  if (!decode_payload(data, size, &received)) return false;
  if (!places_in_world(received)) {
    *outside_world = true;
    return false;
  }
  *buffer = received;
  return true;
}

// True while `since` (scene clock, ms) lies less than `span` before `now`.
bool within(int32_t now, int32_t since, int32_t span) {
  const int64_t elapsed = int64_t{now} - since;
  return elapsed >= 0 && elapsed < span;
}

// A connection that is being made or stands (not one going).
bool live(const ENetPeer& p) {
  switch (p.state) {
    case ENET_PEER_STATE_CONNECTING:
    case ENET_PEER_STATE_ACKNOWLEDGING_CONNECT:
    case ENET_PEER_STATE_CONNECTION_PENDING:
    case ENET_PEER_STATE_CONNECTION_SUCCEEDED:
    case ENET_PEER_STATE_CONNECTED: return true;
    default: return false;
  }
}

}  // namespace

void netplay_session::poll() {
  std::erase_if(abandoned_lookups_, [](const std::unique_ptr<host_lookup>& l) { return l->done(); });
  poll_tracker_updates();
  if (!network_up) return;
  if (!connected) check_join();
  // What arrived is handled before a pending join's deadline is looked at:
  // a frame that took long (a situation loading) must not lose a
  // connection that came in meanwhile.
  for (int32_t i = 0; i < netplay_events_per_poll && enet_host_; ++i) {
    ENetEvent event{};
    if (enet_host_service(enet_host_, &event, 0) <= 0) break;
    handle_event(event);
  }
  speak_latest_chat();
  if (!network_up) return;
  check_placement_wait();
  apply_held_weather();
  if (!connected) check_deadline();
  watch_joins();
}

void netplay_session::speak_latest_chat() {
  if (!chat_to_speak_) return;
  chat_to_speak_ = false;
  scene_link.speak(*this, latest_chat_);
}

netplay_session::peer_note* netplay_session::note_of(const ENetPeer* peer) {
  if (!enet_host_ || !peer) return nullptr;
  const ptrdiff_t i = peer - enet_host_->peers;
  const auto count = static_cast<ptrdiff_t>(std::min(enet_host_->peerCount, peer_notes_.size()));
  if (i < 0 || i >= count) return nullptr;
  peer_note& n = peer_notes_[static_cast<size_t>(i)];
  // ENet reuses its peers: a new connection starts a new note.
  if (!n.used || n.connect_id != peer->connectID) {
    n = {};
    n.used = true;
    n.connect_id = peer->connectID;
    n.seen_ms = scene_link.clock_ms(*this);
  }
  return &n;
}

// On the host: a connection being made, or made without its hello yet.
bool netplay_session::joining(const ENetPeer* peer) {
  if (!peer || !live(*peer)) return false;
  const peer_note* n = note_of(peer);
  return n && !n->joined;
}

int32_t netplay_session::joins_pending_from(uint32_t address, const ENetPeer* besides) {
  int32_t n = 0;
  for (size_t i = 0; enet_host_ && i < enet_host_->peerCount; ++i) {
    const ENetPeer* p = &enet_host_->peers[i];
    if (p != besides && p->address.host == address && joining(p)) ++n;
  }
  return n;
}

// The host's joins that have not completed: one past its time, or beyond
// what its address may hold, is sent away.
void netplay_session::watch_joins() {
  if (!is_host || !enet_host_) return;
  const int32_t now = scene_link.clock_ms(*this);
  for (size_t i = 0; i < enet_host_->peerCount && i < peer_notes_.size(); ++i) {
    ENetPeer* p = &enet_host_->peers[i];
    if (p->state == ENET_PEER_STATE_DISCONNECTED) peer_notes_[i].used = false;
    if (!joining(p)) continue;
    if (now - note_of(p)->seen_ms > netplay_join_complete_ms ||
        joins_pending_from(p->address.host, p) >= netplay_pending_joins_per_address)
      drop_join(p);
  }
}

// A slot it took is given up as when its player leaves; the peer is told
// and forgotten at once, without waiting for an answer it may never give.
void netplay_session::drop_join(ENetPeer* peer) {
  const int32_t slot = slot_of_peer(peer);
  if (slot > 0) leave_table(slot);
  if (peer_note* n = note_of(peer)) n->used = false;
  enet_peer_disconnect_now(peer, 0);
}

bool netplay_session::answer_ping(const ENetPeer* peer) {
  peer_note* n = note_of(peer);
  if (!n) return false;
  const int32_t now = scene_link.clock_ms(*this);
  if (n->ponged && within(now, n->pong_ms, netplay_pong_interval_ms)) return false;
  n->ponged = true;
  n->pong_ms = now;
  return true;
}

void netplay_session::take_weather(uint32_t header, int32_t slot) {
  const auto s = static_cast<size_t>(slot);
  if (weather_applied_[s] &&
      within(scene_link.clock_ms(*this), weather_applied_ms_[s], netplay_weather_interval_ms)) {
    held_weather_ = weather;
    held_weather_header_ = header;
    held_weather_slot_ = slot;
    weather_held_ = true;
    return;
  }
  apply_weather(header, slot);
}

// The weather buffer into the scene, and on the host to the others.
void netplay_session::apply_weather(uint32_t header, int32_t slot) {
  weather_held_ = false;
  const auto s = static_cast<size_t>(slot);
  weather_applied_[s] = true;
  weather_applied_ms_[s] = scene_link.clock_ms(*this);
  if (apply_scene_message(header, slot) && is_host) relay_message(header, slot);
}

void netplay_session::apply_held_weather() {
  if (!weather_held_) return;
  const auto s = static_cast<size_t>(held_weather_slot_);
  if (weather_applied_[s] &&
      within(scene_link.clock_ms(*this), weather_applied_ms_[s], netplay_weather_interval_ms))
    return;
  weather = held_weather_;
  apply_weather(held_weather_header_, held_weather_slot_);
}

// A player's position (its chart took it to another place) takes the
// session there, every vehicle clear of the others: the host's own vehicle
// is set down clear, and each player's vehicle lands as an arrival does,
// its player told where; a player who drives nothing takes the position
// as it came. Moved each to the one point, the players' boats lay one in
// another.
void netplay_session::spread_position(int32_t slot) {
  const position_payload at = position;
  set_own_vehicle_down_clear();
  for (int32_t q = 1; q < player_count && q < netplay_slot_count; ++q) {
    if (place_players_vehicle(q, at.east, at.north, at.altitude) || q == slot) continue;
    position = at;
    position.header = make_header(netplay_position, slot);
    send_message(position.header, static_cast<uint32_t>(q));
  }
  position = at;
}

void netplay_session::note_list_sent(int32_t slot) {
  const int32_t now = scene_link.clock_ms(*this);
  for (int32_t i = 1; i < player_count && i < netplay_slot_count; ++i)
    if (slot == every_player_slot || slot == i) {
      list_untaken_[static_cast<size_t>(i)] = true;
      list_sent_ms_[static_cast<size_t>(i)] = now;
    }
}

void netplay_session::note_list_taken(int32_t slot) {
  if (slot > 0 && slot < netplay_slot_count) list_untaken_[static_cast<size_t>(slot)] = false;
}

bool netplay_session::states_held_from(int32_t slot) {
  if (slot <= 0 || slot >= netplay_slot_count) return false;
  const auto s = static_cast<size_t>(slot);
  return list_untaken_[s] && within(scene_link.clock_ms(*this), list_sent_ms_[s], netplay_list_taken_wait_ms);
}

// An older host sends no place for a joining player's vehicle: its states
// go out where it lies once the wait is over.
void netplay_session::check_placement_wait() {
  if (placement_pending_ && scene_link.clock_ms(*this) - placement_deadline_ > 0) placement_pending_ = false;
}

void netplay_session::refuse_place(const ENetPeer* peer) {
  peer_note* n = note_of(peer);
  if (!n || n->place_logged) return;
  n->place_logged = true;
  const uint32_t a = peer->address.host;
  char text[96];
  std::snprintf(text, sizeof text, "A place outside the world from [%u.%u.%u.%u:%u] was refused", a & 0xffu,
                (a >> 8) & 0xffu, (a >> 16) & 0xffu, a >> 24, static_cast<unsigned>(peer->address.port));
  scene_link.log(*this, text);
}

void netplay_session::handle_event(ENetEvent& event) {
  switch (event.type) {
    case ENET_EVENT_TYPE_CONNECT: on_connect(event.peer); break;
    case ENET_EVENT_TYPE_DISCONNECT: on_disconnect(event.peer); break;
    case ENET_EVENT_TYPE_RECEIVE:
      if (event.packet) {
        receive_message(event.peer, event.packet->data, event.packet->dataLength);
        enet_packet_destroy(event.packet);
      }
      break;
    default: break;
  }
}

void netplay_session::on_connect(ENetPeer* peer) {
  if (!throttle_unreliable) peer->packetThrottleDeceleration = 0;
  if (is_host && joins_pending_from(peer->address.host, peer) >= netplay_pending_joins_per_address) {
    drop_join(peer);
    return;
  }
  // Slots are used from the first on without gaps: the first free one is
  // the count. A participant beyond the table is sent away at once.
  const int32_t slot = player_count;
  if (slot < 0 || slot >= netplay_slot_count || (!is_host && slot != 0)) {
    enet_peer_disconnect(peer, 0);
    scene_link.log(*this, "A player could not join: the session is full");
    return;
  }
  set_peer_timeouts(peer);
  const uint32_t a = peer->address.host;
  status("Player has connected [%u.%u.%u.%u:%u]", a & 0xffu, (a >> 8) & 0xffu, (a >> 16) & 0xffu, a >> 24,
         static_cast<unsigned>(peer->address.port));
  player_slot& s = players[static_cast<size_t>(slot)];
  s.address = a;
  s.port = peer->address.port;
  connected = true;
  scene_link.sound(*this, netplay_mark_sound);
  ++player_count;
  if (!is_host) {
    send_message(netplay_hello, every_player_slot);
    return;
  }
  player_change = {};
  player_change.address = a;
  player_change.port = s.port;
  player_change.slot = slot;
  send_message(netplay_player_joined, every_player_slot);
  greet(slot);
}

void netplay_session::on_disconnect(ENetPeer* peer) {
  if (player_count == 0) return;
  if (is_host) {
    const int32_t slot = slot_of_peer(peer);
    // The host's own slot is never a peer's.
    if (slot <= 0) return;
    status("%s has disconnected", players[static_cast<size_t>(slot)].name);
    leave_table(slot);
    return;
  }
  if (peer != server_peer_) return;
  release_player_vehicles(0);
  status("%s has disconnected", players[0].name);
  remove_slot(0);
  close();
  status("Host disconnected - Session is closed");
  scene_link.sound(*this, netplay_mark_sound);
}

// The host gives up a player's slot and tells everyone.
void netplay_session::leave_table(int32_t slot) {
  release_player_vehicles(slot);
  player_change = {};
  player_change.address = players[static_cast<size_t>(slot)].address;
  player_change.port = players[static_cast<size_t>(slot)].port;
  player_change.slot = slot;
  remove_slot(slot);
  send_message(netplay_player_left, every_player_slot);
}

uint32_t* netplay_session::buffer_header(uint16_t type) {
  switch (type) {
    case netplay_chat:
    case netplay_hello: return &chat.header;
    case netplay_position: return &position.header;
    case netplay_weather: return &weather.header;
    case netplay_waypoints: return &waypoints.header;
    case netplay_vehicle_list: return &vehicle_list.header;
    case netplay_vehicle_added: return &vehicle_added.header;
    case netplay_vehicle_removed: return &vehicle_removed.header;
    case netplay_vehicle_state: return &vehicle_state.header;
    case netplay_ping: return &ping.header;
    case netplay_pong:
    case netplay_session_closed: return &reply.header;
    case netplay_player_joined:
    case netplay_player_left: return &player_change.header;
    case netplay_player_table: return &player_table.header;
    default: return nullptr;
  }
}

size_t netplay_session::encode_buffer(uint16_t type, uint8_t* out) const {
  switch (type) {
    case netplay_chat:
    case netplay_hello: return encode_payload(chat, out);
    case netplay_position: return encode_payload(position, out);
    case netplay_weather: return encode_payload(weather, out);
    case netplay_waypoints: return encode_payload(waypoints, out);
    case netplay_vehicle_list: return encode_payload(vehicle_list, out);
    case netplay_vehicle_added: return encode_payload(vehicle_added, out);
    case netplay_vehicle_removed: return encode_payload(vehicle_removed, out);
    case netplay_vehicle_state: return encode_payload(vehicle_state, out);
    case netplay_ping: return encode_payload(ping, out);
    case netplay_pong:
    case netplay_session_closed: return encode_payload(reply, out);
    case netplay_player_joined:
    case netplay_player_left: return encode_payload(player_change, out);
    case netplay_player_table: return encode_payload(player_table, out);
    default: return 0;
  }
}

// Decoding into the type's buffer; a refused payload leaves it as it was.
bool netplay_session::store_payload(uint16_t type, const uint8_t* data, size_t size, bool* outside_world) {
  switch (type) {
    case netplay_chat:
    case netplay_hello: return decode_payload(data, size, &chat);
    case netplay_position: return take_placed(data, size, &position, outside_world);
    case netplay_weather: return decode_payload(data, size, &weather);
    case netplay_waypoints: return take_placed(data, size, &waypoints, outside_world);
    case netplay_vehicle_list: return take_placed(data, size, &vehicle_list, outside_world);
    case netplay_vehicle_added: return take_placed(data, size, &vehicle_added, outside_world);
    case netplay_vehicle_removed: return decode_payload(data, size, &vehicle_removed);
    case netplay_vehicle_state: return take_placed(data, size, &vehicle_state, outside_world);
    case netplay_ping: return decode_payload(data, size, &ping);
    case netplay_pong:
    case netplay_session_closed: return decode_payload(data, size, &reply);
    case netplay_player_joined:
    case netplay_player_left: return decode_payload(data, size, &player_change);
    case netplay_player_table: return decode_payload(data, size, &player_table);
    default: return false;
  }
}

bool netplay_session::send_message(uint32_t type, uint32_t slot) {
  if (!connected || !enet_host_ || player_count == 0) return false;
  const auto kind = static_cast<uint16_t>(type & 0xffffu);
  uint32_t* header = buffer_header(kind);
  if (!header) return false;
  ENetPeer* target = nullptr;
  const bool everyone = is_host && slot == static_cast<uint32_t>(every_player_slot);
  if (!is_host)
    target = server_peer_;
  else if (!everyone)
    target = peer_of_slot(static_cast<int32_t>(std::min<uint32_t>(slot, netplay_slot_count)));
  if (!everyone && !target) return false;

  *header = type;
  if (kind == netplay_hello) {
    std::memset(chat.text, 0, sizeof chat.text);
    std::memcpy(chat.text, player_name, strnlen(player_name, sizeof player_name - 1));
  } else if (kind == netplay_player_table) {
    player_table.count = player_count;
    player_table.slots = players;
  }
  uint8_t bytes[netplay_max_payload];
  const size_t size = encode_buffer(kind, bytes);
  ENetPacket* packet = enet_packet_create(bytes, size, netplay_reliable(kind) ? ENET_PACKET_FLAG_RELIABLE : 0);
  if (!packet) return false;
  if (everyone) {
    enet_host_broadcast(enet_host_, 0, packet);
  } else if (enet_peer_send(target, 0, packet) < 0) {
    enet_packet_destroy(packet);
    return false;
  }
  if (kind == netplay_ping) ping_sent_time = scene_link.clock_ms(*this);
  if (kind == netplay_ping || kind == netplay_pong) scene_link.sound(*this, netplay_beep_sound);
  if (kind == netplay_session_closed) enet_host_flush(enet_host_);
  return true;
}

bool netplay_session::send_chat(const char* line) {
  std::memset(chat.text, 0, sizeof chat.text);
  if (line) std::memcpy(chat.text, line, strnlen(line, sizeof chat.text - 1));
  return send_message(netplay_chat, every_player_slot);
}

bool netplay_session::send_vehicle_state(int32_t index, const vehicle_state_record& record) {
  if (!connected) return false;
  // A client's states name its vehicles by their places in the host's
  // list: none goes before it has the list, nor while its own vehicle
  // waits for the place the host gives it (the host may hold another
  // player's vehicle where this one stands in this program's list).
  if (!is_host && (!list_taken_ || placement_pending_)) return false;
  vehicle_state.index = index;
  vehicle_state.record = record;
  vehicle_state.drive = 0;
  vehicle_state.autopilot_speed = 0;
  if (scene_link.fill_vehicle_drive) scene_link.fill_vehicle_drive(*this, vehicle_state);
  const bool user = (vehicle_state.drive & state_drive_user) != 0;
  if (!send_message(netplay_vehicle_state, every_player_slot)) return false;
  // The players give the host's list to the vehicle its user drives, which
  // they know from its states: after the first state of another vehicle
  // of the user's, its list goes, unless the players have that one.
  if (is_host && user && index != user_vehicle_sent_) {
    user_vehicle_sent_ = index;
    waypoints_payload now;
    scene_link.fill_waypoints(*this, now);
    if (!same_waypoints(now, waypoints_sent_)) send_scene_message(netplay_waypoints, every_player_slot);
  }
  return true;
}

// The payload just received goes on to every other player, marked with the
// slot it came from.
void netplay_session::relay_message(uint32_t header, int32_t slot) {
  const auto kind = header_type(header);
  if (!is_host || !enet_host_ || !netplay_relayed(kind)) return;
  uint32_t* stored = buffer_header(kind);
  if (!stored) return;
  *stored = make_header(kind, slot);
  uint8_t bytes[netplay_max_payload];
  const size_t size = encode_buffer(kind, bytes);
  const ENetPeer* origin = peer_of_slot(slot);
  ENetPacket* packet = enet_packet_create(bytes, size, netplay_reliable(kind) ? ENET_PACKET_FLAG_RELIABLE : 0);
  if (!packet) return;
  bool taken = false;
  for (size_t i = 0; i < enet_host_->peerCount; ++i) {
    ENetPeer* p = &enet_host_->peers[i];
    if (p == origin || p->state != ENET_PEER_STATE_CONNECTED || slot_of_peer(p) <= 0) continue;
    taken = enet_peer_send(p, 0, packet) == 0 || taken;
  }
  if (!taken) enet_packet_destroy(packet);
}

void netplay_session::receive_message(ENetPeer* peer, const uint8_t* data, size_t size) {
  if (!data || size < header_bytes) return;
  const uint32_t header = read_header(data);
  const uint16_t type = header_type(header);
  // The host knows a sender by its address; a client by the slot the host
  // wrote into the header, which must be one of its table.
  const int32_t slot = is_host ? slot_of_peer(peer) : header_slot(header);
  if (slot < 0 || slot >= player_count || slot >= netplay_slot_count) return;
  // The table's upkeep is the host's alone.
  const bool table_message =
      type == netplay_player_joined || type == netplay_player_left || type == netplay_player_table;
  if (is_host && (table_message || type == netplay_session_closed)) return;
  bool outside_world = false;
  if (!store_payload(type, data, size, &outside_world)) {
    if (outside_world) refuse_place(peer);
    return;
  }
  // The hello completes a join; one after it tells that the player has
  // taken the host's list and brings no vehicle of its own.
  if (is_host && type == netplay_hello)
    if (peer_note* n = note_of(peer)) {
      if (n->joined) note_list_taken(slot);
      n->joined = true;
    }
  const player_slot& sender = players[static_cast<size_t>(slot)];

  switch (type) {
    case netplay_chat:
      status("%s - %s", sender.name, chat.text);
      if (apply_scene_message(header, slot) && is_host) relay_message(header, slot);
      break;
    case netplay_weather: take_weather(header, slot); break;
    case netplay_position:
      if (apply_scene_message(header, slot) && is_host) spread_position(slot);
      break;
    case netplay_waypoints:
    case netplay_vehicle_added:
    case netplay_vehicle_removed:
    case netplay_hello:
      if (apply_scene_message(header, slot) && is_host) relay_message(header, slot);
      break;
    case netplay_vehicle_list:
    case netplay_player_joined:
    case netplay_player_left:
    case netplay_player_table: apply_scene_message(header, slot); break;
    case netplay_vehicle_state:
      if (apply_vehicle_controls(sender) && is_host) relay_message(header, slot);
      break;
    case netplay_ping:
      if (!answer_ping(peer)) break;
      send_message(netplay_pong, every_player_slot);
      scene_link.sound(*this, netplay_beep_sound);
      break;
    case netplay_pong:
      status("[%s] - Roundtrip Latency - %d ms", sender.name, scene_link.clock_ms(*this) - ping_sent_time);
      scene_link.sound(*this, netplay_beep_sound);
      break;
    case netplay_session_closed:
      if (slot != 0) break;
      close();
      status("Host disconnected - Session is closed");
      scene_link.sound(*this, netplay_mark_sound);
      break;
    default: break;
  }
}
