#pragma once
// The multi-player session: several running programs share one scene over
// ENet. One program hosts; clients connect to it and talk only to it; the
// host passes their scene payloads on to the other clients. Everything runs
// on the main thread: `poll` services ENet once per scene update without
// waiting.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "network/netplay_messages.h"
#include "network/netplay_scene.h"
#include "network/port_forwarding.h"

class host_lookup;
class http_request;
struct vehicle;
struct _ENetHost;
struct _ENetPeer;
struct _ENetEvent;

// The scene message the real-weather download sends.
constexpr int32_t scene_message_weather = netplay_weather;

constexpr int32_t tracker_url_size = 256;
// The buffer a tracker's listing is read into: the listing is at most one
// byte less, so that it stays terminated.
constexpr int32_t tracker_page_size = 16384;

enum class tracker_read { idle, pending, ready, failed };

// Scene sounds the session plays.
constexpr int32_t netplay_beep_sound = 7;
constexpr int32_t netplay_mark_sound = 8;
// A join that has not connected after this long ends, ms.
constexpr int32_t netplay_connect_wait_ms = 5000;
// Events handled in one scene update at most: room for every player's
// states with some to spare, without letting a flood hold the frame.
constexpr int32_t netplay_events_per_poll = 64;
// Closing waits at most this long in all for the peers to be told (a peer
// that keeps sending would otherwise hold it for good), ms.
constexpr int32_t netplay_close_drain_ms = 1000;
// ENet peers of a hosting program: 23 clients and a few connections beyond
// them (told at once that the session is full).
constexpr int32_t netplay_host_peers = 32;
// A join the host has seen begin must complete (the player's hello) within
// this, ms. A joining program gives up when it is not connected within
// netplay_connect_wait_ms and says hello in the poll that connects it, so
// twice that leaves a round trip and a long frame of room: no join its
// program still waits for is cut off.
constexpr int32_t netplay_join_complete_ms = 2 * netplay_connect_wait_ms;
// Joins from one address the host holds while they have not completed.
// Players behind one router share its address, and a few of them may join
// at the same moment; more than this is an address filling the session
// with joins it never completes, and the rest are turned away at once.
constexpr int32_t netplay_pending_joins_per_address = 4;
// A peer's ping is answered at most once in this long, ms: the pong goes
// to every client and beeps at each, and Network > Ping needs no more.
constexpr int32_t netplay_pong_interval_ms = 1000;
// A player's weather is applied at most once in this long, ms, the latest
// received meanwhile held until then: each application rebuilds the sea's
// spectrum and the terrain's patches and sorts the clouds, and the weather
// page sends every step of a dragged slider.
constexpr int32_t netplay_weather_interval_ms = 1000;
// The host places every vehicle that arrives. A joining program's own
// vehicle waits this long at most for the host's place (an older host
// sends none), its states held meanwhile, ms.
constexpr int32_t netplay_placement_wait_ms = 10000;
// After the host sends a player its vehicle list, that player's vehicle
// states are dropped until the player has taken the list (it tells the
// host of its vehicle, or says hello again when it brings none), or this
// long at most (an older player tells nothing when it brings none), ms:
// states it sent before, for its vehicle's place in the old list, would
// take whatever the new list holds there.
constexpr int32_t netplay_list_taken_wait_ms = 5000;
// An arriving vehicle proposed farther than this from the host's camera
// is placed near the camera instead, m: a joining player sets its vehicle
// down within the place search's reach of the camera the host sent.
constexpr float netplay_arrival_reach_m = 5000.0f;

struct netplay_session {
  netplay_session();
  ~netplay_session();
  netplay_session(const netplay_session&) = delete;
  netplay_session& operator=(const netplay_session&) = delete;

  ::port_forwarding port_forwarding;
  // The chosen tracker's page, without a query.
  char tracker_url[tracker_url_size] = {};
  // The local player's name: the login name at construction, then the one
  // given to `start`.
  char player_name[netplay_name_size] = {};
  // ENet is set up for a session or a session attempt.
  bool network_up = false;
  // Host: the session runs. Client: the connection to the host stands.
  bool connected = false;
  bool is_host = true;
  // Announce a hosted session on the tracker ("Publish IP").
  bool use_tracker = false;
  // Scene clock (ms) of the last ping sent, and of the end of a pending join.
  int32_t ping_sent_time = 0;
  int32_t connect_deadline = 0;
  // How long closing may wait in all for the peers to be told, ms.
  int32_t close_drain_ms = netplay_close_drain_ms;
  // ENet drops some of a peer's unreliable messages (vehicle states, pings,
  // pongs) while its round trips rise over their least, as on a congested
  // line. Sessions side by side on one loaded machine's loopback (the
  // tests) turn that off: there the rise is the machine's load.
  bool throttle_unreliable = true;

  // The last payload built, sent or received of each kind. Chat and hello
  // share one buffer, as do pong and session closed, and player joined and
  // player left. The chat page writes its line into `chat.text` and sends
  // type 10 to every player.
  text_payload chat;
  position_payload position;
  weather_payload weather;
  waypoints_payload waypoints;
  vehicle_list_payload vehicle_list;
  vehicle_added_payload vehicle_added;
  vehicle_removed_payload vehicle_removed;
  vehicle_state_payload vehicle_state;
  header_payload ping;
  header_payload reply;
  player_change_payload player_change;
  player_table_payload player_table;

  // On a client, the last waypoint list the host sent of its own: the
  // route of the vehicle its user drives, which goes to that vehicle once
  // its states tell which it is.
  waypoints_payload host_waypoints;

  // The table: slot 0 the host; used slots 0 .. player_count - 1, the rest
  // all zero. Slot numbers agree across the session.
  int32_t player_count = 0;
  // The local player's slot on a client (0 on the host); follows the table
  // when a lower slot leaves.
  int32_t own_slot = 0;
  std::array<player_slot, netplay_slot_count> players{};

  // What the session does to the scene; tests give each session their own.
  netplay_scene scene_link = real_netplay_scene();

  // Hosts (listening on the port) or joins (the address, dotted or a host
  // name, and the port) under the player name. False, with the reason in
  // the status line or the log, when it cannot; the caller then closes.
  bool start(bool host, const char* name, const char* address, const char* port);
  // Ends the session and tells the peers; idle afterwards.
  void close();
  // Once per scene update: the join's deadline, the host's joins that have
  // not completed, up to `netplay_events_per_poll` connects, disconnects
  // and payloads, the last chat line received spoken, and a weather held
  // applied once its sender's interval has passed.
  void poll();

  // Sends the stored payload of a type (10 to 24) to the player in the slot,
  // or to every player with slot 99 (a client always sends to the host).
  // Hello and the player table are filled here. False when nothing went.
  bool send_message(uint32_t type, uint32_t slot);
  // The chat line into the chat buffer (cut to fit) and out to everyone.
  bool send_chat(const char* line);
  // A state record of vehicle `index` of this scene to every player, with
  // what the scene tells of it beside the record; false while no session
  // runs. A host whose user has taken another vehicle sends its waypoint
  // list after that vehicle's first state, when it is not the list the
  // players have, so that they give it to the vehicle it now drives.
  bool send_vehicle_state(int32_t index, const vehicle_state_record& record);
  // Fills a scene payload (11 to 15) from the scene and sends it; other
  // types go to `send_message` as they are. Nothing unless connected.
  bool send_scene_message(int32_t type, int32_t slot);
  // Test hook: called with the type and slot of every scene message asked
  // for; null for none.
  static void (*scene_message_hook)(int32_t type, int32_t slot);

  // A payload received from the slot's player, already in its buffer, put
  // into the scene. False when the scene refused it (the host then does not
  // pass it on).
  bool apply_scene_message(uint32_t header, int32_t slot);
  // The received vehicle state to the vehicle it names; false when that
  // vehicle did not take it.
  bool apply_vehicle_controls(const player_slot& sender);
  // Every vehicle the slot's player drove is driven here again.
  void release_player_vehicles(int32_t slot);

  // The name of the first used slot with the address; null for none.
  const char* find_player_name(uint32_t address) const;

  // This computer's IPv4 address in dotted form; the buffer keeps its text
  // when there is none.
  void get_local_ip(char* buffer, int32_t size) const;

  // The tracker's listing, fetched on a thread of its own while the frames
  // run: start it, then poll once per frame. False when the URL is not one
  // to fetch or a read is under way.
  bool start_tracker_read();
  // While pending nothing is written. Ready: at most size - 1 bytes of the
  // page in the buffer, terminated and zero-filled behind, the byte count in
  // *size. Failed: the page could not be read. Both end the read.
  tracker_read poll_tracker_read(char* buffer, int32_t* size);
  bool tracker_read_pending() const;
  // Gives up a read under way and waits for its thread.
  void cancel_tracker_read();

  // Loads the vehicles of the vehicle-list buffer unless the scene already
  // holds that list. A client keeps the vehicle its user drives and
  // proposes its place to the host (see load_remote_vehicle); it takes
  // back a vehicle of the list only joining again the host whose list it
  // came from, where that list still holds it.
  void sync_vehicle_list();
  // Vehicle `v` at the place entry `index` of the received list gives; false
  // for no such entry or one without a place.
  bool place_listed(vehicle& v, int32_t index) const;
  // Adds the vehicle of the vehicle-added buffer; a name that is not one
  // plain folder name, a position that is not a number, or a vehicle the
  // folder lacks is reported and skipped. False then. The host alone holds
  // every vehicle of the session and places each arrival, one at a time:
  // the sender's place is a proposal, and the vehicle lands where it
  // floats or stands nearest it, clear of every other vehicle; the buffer
  // then holds that place, for the others and for the player whose own
  // vehicle arrived. A client puts the vehicle at the host's place; while
  // its own vehicle waits for its place, the newcomer goes before it, as
  // the host holds them.
  bool load_remote_vehicle();
  // On the host: the vehicle the slot's player drives lands near the place
  // as an arrival does, and the player hears where; false when the player
  // drives none here. The host's own vehicle set down clear of the others.
  bool place_players_vehicle(int32_t slot, float east, float north, float altitude);
  void set_own_vehicle_down_clear();
  // On the host, after a player's position was applied: the session goes
  // there, every vehicle clear of the others (see netplay_poll.cpp).
  void spread_position(int32_t slot);
  // The own vehicle of this client waits for the host to place it.
  bool placement_pending() const { return placement_pending_; }

  // Tells the tracker about a hosted session when "Publish IP" is on: the
  // announcement while connected (with the port text), the withdrawal
  // otherwise. The request runs on a thread of its own; `poll` logs one
  // that failed. False when it could not be sent at all.
  bool update_tracker(const char* port);
  // Tracker announcements and withdrawals not yet finished.
  int32_t tracker_updates_pending() const;

  // The ENet host's UDP port (host byte order); 0 without one.
  int32_t local_port() const;

 private:
  bool open_network();
  bool start_host(const char* port);
  bool start_client(const char* address, const char* port);
  bool connect_to(uint32_t address);
  void check_join();
  void check_deadline();
  void handle_event(_ENetEvent& event);
  void on_connect(_ENetPeer* peer);
  void on_disconnect(_ENetPeer* peer);
  void receive_message(_ENetPeer* peer, const uint8_t* data, size_t size);
  // False when the payload was refused; *outside_world then tells whether
  // for a place outside the world.
  bool store_payload(uint16_t type, const uint8_t* data, size_t size, bool* outside_world);
  size_t encode_buffer(uint16_t type, uint8_t* out) const;
  uint32_t* buffer_header(uint16_t type);
  void relay_message(uint32_t header, int32_t slot);
  int32_t slot_of_peer(const _ENetPeer* peer) const;
  _ENetPeer* peer_of_slot(int32_t slot) const;
  void remove_slot(int32_t slot);
  void drain_and_destroy();
  void status(const char* format, ...);
  void speak_latest_chat();

  // What the session notes of each ENet peer of its host (by the peer's
  // place in ENet's list), for the connection that holds it now: when it
  // was first seen, whether its join completed, whether a place it sent
  // outside the world was logged.
  struct peer_note {
    bool used = false;
    uint32_t connect_id = 0;
    int32_t seen_ms = 0;
    bool joined = false;
    bool place_logged = false;
    // The scene clock of the last ping answered.
    bool ponged = false;
    int32_t pong_ms = 0;
  };
  peer_note* note_of(const _ENetPeer* peer);
  bool joining(const _ENetPeer* peer);
  int32_t joins_pending_from(uint32_t address, const _ENetPeer* besides);
  void watch_joins();
  void drop_join(_ENetPeer* peer);
  void leave_table(int32_t slot);
  void refuse_place(const _ENetPeer* peer);
  std::array<peer_note, netplay_host_peers> peer_notes_{};
  bool answer_ping(const _ENetPeer* peer);

  // The host's side of arrivals: the list sent to a slot, the slot's
  // answer to it (its vehicle added, or a hello when it brings none), and
  // whether its vehicle states are held back meanwhile.
  void note_list_sent(int32_t slot);
  void note_list_taken(int32_t slot);
  bool states_held_from(int32_t slot);
  // The host sends the player in the slot its own vehicle's place: a
  // position under the player's own slot, which no other position has.
  void send_placement(int32_t slot, float east, float north, float altitude);
  void greet(int32_t slot);
  std::array<bool, netplay_slot_count> list_untaken_{};
  std::array<int32_t, netplay_slot_count> list_sent_ms_{};
  // A client: its own vehicle waits for the host's place, until the
  // deadline (scene clock, ms); the first vehicle list of this connection
  // has been taken; the host whose list the scene's vehicles of the
  // session came from.
  bool placement_pending_ = false;
  int32_t placement_deadline_ = 0;
  bool list_taken_ = false;
  uint32_t list_host_address_ = 0;
  int32_t list_host_port_ = 0;
  void propose_own_vehicle();
  void check_placement_wait();

  // Weather by the slot it came from: when each slot's was last applied
  // (scene clock), and the one weather held until its slot may be applied
  // again. Any weather applied or sent is newer than the one held, which
  // then goes.
  void take_weather(uint32_t header, int32_t slot);
  void apply_weather(uint32_t header, int32_t slot);
  void apply_held_weather();
  std::array<bool, netplay_slot_count> weather_applied_{};
  std::array<int32_t, netplay_slot_count> weather_applied_ms_{};
  // The vehicle index whose states last went out as the user's; -1 none.
  int32_t user_vehicle_sent_ = -1;
  // The waypoint list last sent to every player.
  waypoints_payload waypoints_sent_{};
  bool weather_held_ = false;
  weather_payload held_weather_{};
  uint32_t held_weather_header_ = 0;
  int32_t held_weather_slot_ = 0;
  // The last chat line a poll received, spoken once the poll is done: a
  // line spoken cuts off the one before, so only the last could be heard.
  char latest_chat_[netplay_text_size] = {};
  bool chat_to_speak_ = false;

  _ENetHost* enet_host_ = nullptr;
  _ENetPeer* server_peer_ = nullptr;
  uint32_t join_address_ = 0;
  uint16_t join_port_ = 0;
  // A host name being looked up for a join; look-ups given up still
  // running wait here for their thread to end.
  std::unique_ptr<host_lookup> lookup_;
  std::vector<std::unique_ptr<host_lookup>> abandoned_lookups_;
  std::unique_ptr<http_request> tracker_request_;
  std::vector<std::unique_ptr<http_request>> tracker_updates_;
  void poll_tracker_updates();
  void log_tracker_failure();
};
