// Scene payloads: filled from the scene before they go, put into the scene
// when they arrive. The session's table of scene functions does the scene's
// part; this file decides what each payload means.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "network/netplay.h"

void (*netplay_session::scene_message_hook)(int32_t type, int32_t slot) = nullptr;

bool netplay_session::send_scene_message(int32_t type, int32_t slot) {
  if (scene_message_hook) scene_message_hook(type, slot);
  if (!connected) return false;
  switch (type) {
    case netplay_position: scene_link.fill_position(*this, position); break;
    case netplay_weather:
      scene_link.fill_weather(*this, weather);
      // This program's weather going out to everyone is newer than one held.
      if (slot == every_player_slot) weather_held_ = false;
      break;
    case netplay_waypoints:
      scene_link.fill_waypoints(*this, waypoints);
      if (slot == every_player_slot) waypoints_sent_ = waypoints;
      break;
    case netplay_vehicle_list:
      scene_link.fill_vehicle_list(*this, vehicle_list);
      if (is_host) note_list_sent(slot);
      break;
    case netplay_vehicle_added:
      if (!scene_link.fill_vehicle_added(*this, vehicle_added)) return false;
      break;
    default: break;
  }
  return send_message(static_cast<uint32_t>(type), static_cast<uint32_t>(slot));
}

void netplay_session::send_placement(int32_t slot, float east, float north, float altitude) {
  if (scene_message_hook) scene_message_hook(netplay_position, slot);
  position.east = east;
  position.north = north;
  position.altitude = altitude;
  send_message(make_header(netplay_position, slot), static_cast<uint32_t>(slot));
}

// The host's greeting of a player: the table, then its camera, weather,
// vehicles and waypoints.
void netplay_session::greet(int32_t slot) {
  for (int32_t type : {netplay_player_table, netplay_position, netplay_weather, netplay_vehicle_list, netplay_waypoints})
    send_scene_message(type, slot);
}

bool netplay_session::apply_scene_message(uint32_t header, int32_t slot) {
  if (slot < 0 || slot >= netplay_slot_count) return false;
  player_slot& sender = players[static_cast<size_t>(slot)];
  char text[128];
  switch (header_type(header)) {
    case netplay_chat:
      // Spoken once the poll is done, with the lines after it.
      std::memset(latest_chat_, 0, sizeof latest_chat_);
      std::memcpy(latest_chat_, chat.text, strnlen(chat.text, sizeof latest_chat_ - 1));
      chat_to_speak_ = true;
      return true;
    case netplay_position:
      std::snprintf(text, sizeof text, "Setting Position [%4.6f E, %4.6f N, %3.1f M]", static_cast<double>(position.east),
                    static_cast<double>(position.north), static_cast<double>(position.altitude));
      scene_link.console(*this, text);
      scene_link.apply_position(*this, position);
      // Under this client's own slot, the host's place for its own
      // vehicle: its states go out from there.
      if (!is_host && slot > 0 && slot == own_slot) placement_pending_ = false;
      return true;
    case netplay_weather:
      scene_link.console(*this, "Weather Received");
      scene_link.apply_weather(*this, weather);
      return true;
    case netplay_waypoints:
      std::snprintf(text, sizeof text, "Waypoints Received [%d]", waypoints.count);
      scene_link.console(*this, text);
      scene_link.apply_waypoints(*this, waypoints, owner_key(sender));
      return true;
    case netplay_vehicle_list:
      // The session's vehicles are the host's: a player's list (from a
      // program that loaded a situation while joined) would replace them
      // here alone, the host's own vehicle with them, while every other
      // player kept the old ones. The player is given the session's world
      // again instead, and brings its vehicle into it.
      if (is_host) {
        std::snprintf(text, sizeof text, "The vehicles of %s were not taken: the session keeps its own", sender.name);
        scene_link.log(*this, text);
        if (slot > 0) greet(slot);
        return false;
      }
      // A new list starts afresh what the own vehicle waits for.
      placement_pending_ = false;
      scene_link.apply_vehicle_list(*this, vehicle_list);
      // From now on this program's states name the list's vehicles. The
      // host hears so from the vehicle this program brings, or, when it
      // brings none, from a hello again.
      list_taken_ = true;
      if (!placement_pending_) send_message(netplay_hello, every_player_slot);
      return true;
    case netplay_vehicle_added: {
      if (!scene_link.apply_vehicle_added(*this, vehicle_added)) return false;
      // The player's first vehicle since the host's list is the one it
      // drives: it goes where the host placed it.
      if (is_host && slot > 0 && list_untaken_[static_cast<size_t>(slot)]) {
        note_list_taken(slot);
        send_placement(slot, vehicle_added.east, vehicle_added.north, vehicle_added.altitude);
      }
      return true;
    }
    case netplay_vehicle_removed:
      std::snprintf(text, sizeof text, "Removing Vehicle [%d]", vehicle_removed.index);
      scene_link.console(*this, text);
      return scene_link.remove_vehicle(*this, vehicle_removed.index);
    case netplay_hello:
      // The name is cut to what a slot holds.
      std::memset(sender.name, 0, sizeof sender.name);
      std::memcpy(sender.name, chat.text, strnlen(chat.text, sizeof sender.name - 1));
      return true;
    case netplay_player_joined: {
      // The host is slot 0 and announces only the others.
      const int32_t s = player_change.slot;
      if (is_host || s <= 0 || s >= netplay_slot_count) return false;
      player_count = s + 1;
      player_slot& joined = players[static_cast<size_t>(s)];
      joined.address = player_change.address;
      joined.port = player_change.port;
      std::memset(joined.name, 0, sizeof joined.name);
      std::snprintf(joined.name, sizeof joined.name, "%s", "New Player");
      return true;
    }
    case netplay_player_left: {
      const int32_t s = player_change.slot;
      if (is_host || player_count == 0 || s <= 0 || s >= player_count) return false;
      std::snprintf(text, sizeof text, "%s has disconnected", players[static_cast<size_t>(s)].name);
      scene_link.status(*this, text);
      remove_slot(s);
      return true;
    }
    case netplay_player_table:
      if (is_host) return false;
      player_count = std::clamp(player_table.count, 1, netplay_slot_count);
      own_slot = player_count - 1;
      players = player_table.slots;
      std::memset(players[static_cast<size_t>(own_slot)].name, 0, netplay_name_size);
      std::memcpy(players[static_cast<size_t>(own_slot)].name, player_name,
                  strnlen(player_name, netplay_name_size - 1));
      return true;
    default: return false;
  }
}

bool netplay_session::apply_vehicle_controls(const player_slot& sender) {
  if (is_host && &sender >= players.data() && &sender < players.data() + players.size() &&
      states_held_from(static_cast<int32_t>(&sender - players.data())))
    return false;
  return scene_link.push_vehicle_state(*this, vehicle_state.index, vehicle_state.record, owner_key(sender), sender.name);
}

void netplay_session::release_player_vehicles(int32_t slot) {
  if (slot < 0 || slot >= netplay_slot_count) return;
  scene_link.release_vehicles(*this, owner_key(players[static_cast<size_t>(slot)]));
}
