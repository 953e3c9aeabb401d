#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "network/port_forwarding.h"

class http_request;

// Scene message types and the slot that addresses every player.
constexpr int32_t scene_message_weather = 12;
// A vehicle added (the last of the scene) and one removed
// (`removed_vehicle_index`, set before the removal).
constexpr int32_t scene_message_vehicle_added = 15;
constexpr int32_t scene_message_vehicle_removed = 16;
constexpr int32_t every_player_slot = 99;
// The chat message: its text, terminator included, and the player's name.
constexpr int32_t message_chat = 10;
constexpr int32_t chat_text_size = 128;
constexpr int32_t player_name_size = 40;

// The multi-player session with its player table.
struct netplay_player {
  uint8_t header[8] = {};
  char name[24] = {};
};

// A vehicle a peer asks every player to load: its folder name (NUL within
// the 40 bytes), longitude and latitude in degrees, absolute altitude in m.
struct remote_vehicle_request {
  char name[40] = {};
  float east = 0, north = 0, altitude = 0;
};

constexpr int32_t tracker_url_size = 256;
// The buffer a tracker's listing is read into: the listing is at most one
// byte less, so that it stays terminated.
constexpr int32_t tracker_page_size = 16384;

enum class tracker_read { idle, pending, ready, failed };

struct netplay_session {
  netplay_session();
  ~netplay_session();
  netplay_session(netplay_session&&) noexcept;
  netplay_session& operator=(netplay_session&&) noexcept;

  // A session is hosted or joined.
  bool connected = false;
  // Announce a hosted session on the tracker ("Publish IP").
  bool use_tracker = false;
  // The chosen tracker's page, without a query.
  char tracker_url[tracker_url_size] = {};
  ::port_forwarding port_forwarding;
  // The last vehicle request received.
  remote_vehicle_request received_vehicle;
  int32_t player_count = 0;
  int32_t own_player = 0;
  std::array<netplay_player, 24> players{};

  // Once per scene update: connects, disconnects and received messages.
  void poll();

  // Fills the scene message of the type (12 the weather) from the live state
  // and sends it to the player in the slot, 99 for every player. No session
  // layer exists yet, so nothing is sent: false.
  bool send_scene_message(int32_t type, int32_t slot);
  // Test hook: called with the type and slot of every scene message asked
  // for; null for none.
  static void (*scene_message_hook)(int32_t type, int32_t slot);
  // The index scene message 16 names.
  int32_t removed_vehicle_index = -1;

  // The chat line message 10 carries, and the name this player goes by.
  char chat_text[chat_text_size] = {};
  char player_name[player_name_size] = {};
  // Sends the stored payload of the message type (10 the chat text) to the
  // destination, 99 every player. No session layer exists yet, so nothing
  // is sent: false.
  bool send_message(int32_t type, int32_t destination);
  // Test hook: called with the type and destination of every message asked
  // for; null for none.
  static void (*message_hook)(int32_t type, int32_t destination);

  // Hosts (listening on the port) or joins (the remote address and port) a
  // session under the player name; false, with the reason in the status
  // text, when it cannot.
  bool start(bool host, const char* player_name, const char* remote_address, const char* port_text);
  // Ends the session; `connected` is false afterwards.
  void close();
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

  // The last vehicle list received: count, folder names and positions
  // (degrees east and north, absolute altitude m).
  int32_t received_vehicle_count = 0;
  std::array<std::array<char, 40>, 24> received_names{};
  std::array<float, 24> received_east{};
  std::array<float, 24> received_north{};
  std::array<float, 24> received_altitude{};
  // Loads the received vehicles unless the scene already holds that list.
  void sync_vehicle_list();

  // Adds the received vehicle to the scene at its position; a name that is
  // not one plain folder name, a position that is not a number, or a
  // vehicle the folder lacks is reported and skipped. False then.
  bool load_remote_vehicle();

 private:
  std::unique_ptr<http_request> tracker_request_;
};
