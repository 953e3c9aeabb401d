#pragma once
// What the netplay session does to the scene, as a table of functions: the
// program's table reaches the scene, the clock, the status line and the
// sounds; tests put their own so that several sessions run in one program.
// Payloads reach the scene only after they were decoded and checked.
#include <cstdint>

#include "network/netplay_messages.h"

struct netplay_session;

struct netplay_scene {
  // The scene clock, ms: the join deadline and ping times.
  int32_t (*clock_ms)(netplay_session&);
  void (*status)(netplay_session&, const char* text);
  void (*console)(netplay_session&, const char* text);
  void (*log)(netplay_session&, const char* text);
  void (*sound)(netplay_session&, int32_t index);
  // A session starts: the weather forecast stops changing the weather.
  void (*forecast_off)(netplay_session&);

  // Filling payloads from the present scene. The vehicle-added one is false
  // (the payload as it was) without vehicles.
  void (*fill_position)(netplay_session&, position_payload&);
  void (*fill_weather)(netplay_session&, weather_payload&);
  void (*fill_waypoints)(netplay_session&, waypoints_payload&);
  void (*fill_vehicle_list)(netplay_session&, vehicle_list_payload&);
  bool (*fill_vehicle_added)(netplay_session&, vehicle_added_payload&);

  // Applying received payloads; a false answer means the scene refused it.
  void (*speak)(netplay_session&, const char* text);
  void (*apply_position)(netplay_session&, const position_payload&);
  void (*apply_weather)(netplay_session&, const weather_payload&);
  // The shared list and its markers; the vehicles the player of
  // `owner_key` drives take the list too (on a client: of the host's
  // vehicles the one its user drives; from the client's own key, the
  // route of the vehicle the host has handed to its user).
  void (*apply_waypoints)(netplay_session&, const waypoints_payload&, int32_t owner_key);
  void (*apply_vehicle_list)(netplay_session&, const vehicle_list_payload&);
  bool (*apply_vehicle_added)(netplay_session&, const vehicle_added_payload&);
  bool (*remove_vehicle)(netplay_session&, int32_t index);
  // The state to vehicle `index`, driven from then on by `owner_key`; false
  // when there is no such vehicle or it would not take the state. On a
  // client a player's state takes a vehicle the host stepped for no one,
  // and a player's state for the user's own vehicle (the host passes on
  // only what it took) takes it from the user. What the state carries
  // beside its record is the session's `vehicle_state` buffer's.
  bool (*push_vehicle_state)(netplay_session&, int32_t index, const vehicle_state_record& record, int32_t owner_key,
                             const char* sender);
  // Every vehicle driven by `owner_key` is driven here again.
  void (*release_vehicles)(netplay_session&, int32_t owner_key);
  // The scene's scenery name into out (terminated); empty without one.
  void (*scenery_name)(netplay_session&, char* out, int32_t size);
  // What a state of vehicle `p.index` carries beside its record: whether
  // the user drives it and its autopilot. Null: nothing beside it.
  void (*fill_vehicle_drive)(netplay_session&, vehicle_state_payload& p);
};

const netplay_scene& real_netplay_scene();
