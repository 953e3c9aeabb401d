// Netplay payloads put into the scene through the program's own table:
// the received position line, weather, waypoints, the vehicle list and
// added and removed vehicles against stub vehicles, vehicle states with
// their owner keys (and a host's vehicle a client sees handed to a
// player), the filling of the payloads a host sends, which vehicles'
// records a host and a client hand to the session, and a vehicle driven
// from afar that the user takes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/globals.h"
#include "network/netplay.h"
#include "scene_graph/frame.h"
#include "support_update.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_presentation.h"
#include "vehicle/vehicle_state.h"

namespace {

std::string console_line(size_t i) { return g_world.messages[i].data(); }

class netplay_apply_test : public update_test {
 protected:
  void SetUp() override {
    update_test::SetUp();
    record_neighbours();
    session.connected = true;
    session.player_count = 2;
    session.players[1].address = 0x0100007fu;
    session.players[1].port = 40000;
    std::snprintf(session.players[1].name, sizeof session.players[1].name, "%s", "alice");
  }
  bool apply(uint32_t type, int32_t slot = 1) { return session.apply_scene_message(type, slot); }
  static vehicle* add(const char* folder) {
    EXPECT_TRUE(g_scene.add_vehicle(folder)) << folder;
    return g_scene.vehicles[static_cast<size_t>(g_scene.present_vehicle_count() - 1)];
  }

  netplay_session session;
};

TEST_F(netplay_apply_test, a_position_shows_its_line_and_moves_the_camera_there) {
  session.position = {netplay_position, 10.5f, 53.25f, 42.0f};
  ASSERT_TRUE(apply(netplay_position, 0));
  EXPECT_EQ(console_line(0), "Setting Position [10.500000 E, 53.250000 N, 42.0 M]");
  float east = 0, north = 0;
  g_world.world_to_geo(&east, &north, g_scene.local_x(), g_scene.local_z());
  EXPECT_NEAR(east, 10.5f, 1e-4);
  EXPECT_NEAR(north, 53.25f, 1e-4);
  EXPECT_NEAR(g_scene.local_y() + g_world.origin_offset.y, 42.0f, 1e-3);
}

TEST_F(netplay_apply_test, weather_goes_into_the_world_sky_and_sea) {
  weather_payload& w = session.weather;
  w.time_of_day = 15.5f;
  w.wind_direction = 1.0f;
  w.wind_speed = 8.0f;
  w.fog_air = 4000;
  w.cloud_cover = 0.75f;
  w.rain = 0.5f;
  w.thunder = 1;
  w.sea_r = sea_channel_to_wire(12);
  w.sea_g = sea_channel_to_wire(200);
  w.sea_b = sea_channel_to_wire(255);
  w.wave_height = 2.0f;
  w.current_x = 0.5f;
  g_world.camera_east = 22.6f;  // zone 2
  g_world.daylight_saving = 1;
  ASSERT_TRUE(apply(netplay_weather, 0));
  EXPECT_EQ(console_line(0), "Weather Received");
  EXPECT_EQ(g_world.time_of_day, 15.5f);
  EXPECT_NEAR(g_world.wind_x, 8.0f * std::sin(1.0f), 1e-5);
  EXPECT_NEAR(g_world.wind_z, 8.0f * std::cos(1.0f), 1e-5);
  EXPECT_EQ(g_world.fog_air, 4000.0f);
  EXPECT_NEAR(g_scene.sky.clouds.get_cover(), 0.75f, 1e-6);
  EXPECT_NEAR(g_scene.sky.rain.intensity(), 0.5f, 0.01f);
  EXPECT_EQ(g_scene.sky.thunder, 1);
  EXPECT_EQ(g_world.sea_r, 12);
  EXPECT_EQ(g_world.sea_g, 200);
  EXPECT_EQ(g_world.sea_b, 255);
  EXPECT_EQ(g_scene.terrain.wave_height, 2.0f);
  EXPECT_EQ(g_world.current_x, 0.5f);
  EXPECT_EQ(g_world.time_zone, 3);

  // What the receiver now has is what it would send on.
  weather_payload out;
  session.scene_link.fill_weather(session, out);
  EXPECT_EQ(out.time_of_day, 15.5f);
  EXPECT_EQ(sea_channel_from_wire(out.sea_g), 200);
  EXPECT_EQ(out.thunder, 1);
}

TEST_F(netplay_apply_test, five_waypoints_go_to_the_list_and_the_sender_s_vehicles_only) {
  vehicle* driven = add("tug");
  vehicle* own = add("launch");
  driven->remote_driven = owner_key(session.players[1]);
  waypoints_payload& w = session.waypoints;
  w.count = 5;
  for (size_t i = 0; i < 5; ++i) {
    w.east[i] = 10.0f + static_cast<float>(i);
    w.north[i] = 53.0f;
    w.altitude[i] = 0;
  }
  ASSERT_TRUE(apply(netplay_waypoints));
  EXPECT_EQ(console_line(0), "Waypoints Received [5]");
  EXPECT_EQ(g_world.shared_waypoint_count, 5);
  EXPECT_EQ(g_world.shared_waypoints[4][0], 14.0f);
  EXPECT_EQ(driven->waypoint_count, 5);
  EXPECT_EQ(driven->waypoint_east[4], 14.0f);
  EXPECT_EQ(own->waypoint_count, 0);
}

TEST_F(netplay_apply_test, a_vehicle_list_loads_the_listed_vehicles_and_a_removal_takes_one_away) {
  vehicle_list_payload& l = session.vehicle_list;
  l.count = 2;
  std::snprintf(l.names[0].data(), 40, "%s", "tug");
  std::snprintf(l.names[1].data(), 40, "%s", "launch");
  ASSERT_TRUE(apply(netplay_vehicle_list, 0));
  ASSERT_EQ(g_scene.present_vehicle_count(), 2);
  EXPECT_STREQ(g_scene.vehicles[1]->vehicle_name, "launch");

  session.vehicle_added = {netplay_vehicle_added, "skiff", 0, 0, 5};
  ASSERT_TRUE(apply(netplay_vehicle_added));
  ASSERT_EQ(g_scene.present_vehicle_count(), 3);
  EXPECT_STREQ(g_scene.vehicles[2]->vehicle_name, "skiff");

  // An index the scene does not have is refused (and so not passed on).
  session.vehicle_removed = {netplay_vehicle_removed, 3};
  EXPECT_FALSE(apply(netplay_vehicle_removed));
  EXPECT_EQ(g_scene.present_vehicle_count(), 3);
  session.vehicle_removed = {netplay_vehicle_removed, 0};
  ASSERT_TRUE(apply(netplay_vehicle_removed));
  EXPECT_EQ(console_line(0), "Removing Vehicle [0]");
  ASSERT_EQ(g_scene.present_vehicle_count(), 2);
  for (int32_t i = 0; i < 2; ++i) EXPECT_STRNE(g_scene.vehicles[static_cast<size_t>(i)]->vehicle_name, "tug");
}

namespace {
std::vector<std::pair<int32_t, int32_t>> g_scene_messages;
}  // namespace

// A joining program takes the host's vehicles and keeps the one its user
// drove, last, where it stood, with the camera by it; the host hears of it
// as an added vehicle. When the session ends the scene stays as it was.
TEST_F(netplay_apply_test, a_client_keeps_its_own_vehicle_beside_the_hosts_list_and_tells_the_host) {
  session.is_host = false;
  add("launch");
  vehicle* before = add("skiff");
  before->frame->set_position(120.0f, 1.0f, -40.0f);
  before->frame->update_world();
  g_scene.select_vehicle(1, 1);
  ASSERT_EQ(g_scene.own_vehicle, before);
  g_scene_messages.clear();
  netplay_session::scene_message_hook = [](int32_t type, int32_t slot) { g_scene_messages.emplace_back(type, slot); };

  vehicle_list_payload& l = session.vehicle_list;
  l.count = 2;
  std::snprintf(l.names[0].data(), 40, "%s", "launch");
  std::snprintf(l.names[1].data(), 40, "%s", "tug");
  ASSERT_TRUE(apply(netplay_vehicle_list, 0));
  netplay_session::scene_message_hook = nullptr;
  ASSERT_EQ(g_scene.present_vehicle_count(), 3);
  EXPECT_STREQ(g_scene.vehicles[0]->vehicle_name, "launch");
  EXPECT_STREQ(g_scene.vehicles[1]->vehicle_name, "tug");
  vehicle* own = g_scene.vehicles[2];
  ASSERT_NE(own, nullptr);
  EXPECT_STREQ(own->vehicle_name, "skiff");
  EXPECT_EQ(g_scene.own_vehicle, own);
  EXPECT_TRUE(own->is_user_vehicle);
  EXPECT_EQ(g_scene.target, own->view_frame) << "the camera chases the own vehicle as it did";
  const vec3 at = own->frame->world_position();
  EXPECT_NEAR(at.x, 120.0f, 1e-3f);
  EXPECT_NEAR(at.y, 1.0f, 1e-3f);
  EXPECT_NEAR(at.z, -40.0f, 1e-3f);
  EXPECT_EQ(g_scene_messages, (std::vector<std::pair<int32_t, int32_t>>{{netplay_vehicle_added, every_player_slot}}));

  // The same list again changes nothing and tells nobody.
  g_scene_messages.clear();
  netplay_session::scene_message_hook = [](int32_t type, int32_t slot) { g_scene_messages.emplace_back(type, slot); };
  ASSERT_TRUE(apply(netplay_vehicle_list, 0));
  netplay_session::scene_message_hook = nullptr;
  EXPECT_EQ(g_scene.vehicles[2], own);
  EXPECT_TRUE(g_scene_messages.empty());

  // The host goes: its vehicles are driven here again, the own vehicle
  // and the camera stay.
  g_scene.vehicles[0]->remote_driven = owner_key(session.players[0]);
  session.release_player_vehicles(0);
  session.close();
  EXPECT_EQ(g_scene.vehicles[0]->remote_driven, 0);
  EXPECT_EQ(g_scene.present_vehicle_count(), 3);
  EXPECT_EQ(g_scene.own_vehicle, own);
  EXPECT_EQ(g_scene.target, own->view_frame);
  EXPECT_NEAR(own->frame->world_position().x, 120.0f, 1e-3f);
}

// The host takes a list as it comes: its own vehicle is one of the session's.
TEST_F(netplay_apply_test, a_host_takes_a_clients_list_as_it_is) {
  add("skiff");
  g_scene.select_vehicle(0, 1);
  vehicle_list_payload& l = session.vehicle_list;
  l.count = 1;
  std::snprintf(l.names[0].data(), 40, "%s", "tug");
  ASSERT_TRUE(apply(netplay_vehicle_list, 1));
  ASSERT_EQ(g_scene.present_vehicle_count(), 1);
  EXPECT_STREQ(g_scene.vehicles[0]->vehicle_name, "tug");
  EXPECT_EQ(g_scene.own_vehicle, nullptr);
}

TEST_F(netplay_apply_test, a_state_drives_the_vehicle_it_names_under_the_sender_s_key_and_is_released) {
  add("tug");
  vehicle* own = add("launch");
  own->is_user_vehicle = 1;
  g_scene.own_vehicle = own;
  session.vehicle_state.index = 0;
  session.vehicle_state.record.time = 100;
  EXPECT_TRUE(session.apply_vehicle_controls(session.players[1]));
  EXPECT_EQ(g_scene.vehicles[0]->remote_driven, owner_key(session.players[1]));
  EXPECT_STREQ(g_scene.vehicles[0]->remote_name, "alice");
  // The receiver's own vehicle, and vehicles it does not have, take nothing.
  session.vehicle_state.index = 1;
  EXPECT_FALSE(session.apply_vehicle_controls(session.players[1]));
  EXPECT_EQ(own->remote_driven, 0);
  session.vehicle_state.index = 2;
  EXPECT_FALSE(session.apply_vehicle_controls(session.players[1]));

  session.release_player_vehicles(1);
  EXPECT_EQ(g_scene.vehicles[0]->remote_driven, 0);
}

TEST_F(netplay_apply_test, the_host_fills_its_vehicle_list_and_the_newest_vehicle) {
  vehicle_added_payload added{};
  EXPECT_FALSE(session.scene_link.fill_vehicle_added(session, added));
  add("tug");
  vehicle* launch = add("launch");
  launch->frame->set_position(0, 7.0f - g_world.origin_offset.y, 0);
  launch->frame->update_world();
  vehicle_list_payload list{};
  session.scene_link.fill_vehicle_list(session, list);
  EXPECT_EQ(list.count, 2);
  EXPECT_STREQ(list.names[1].data(), "launch");
  EXPECT_NEAR(list.altitude[1], 7.0f, 1e-4);
  ASSERT_TRUE(session.scene_link.fill_vehicle_added(session, added));
  EXPECT_STREQ(added.name, "launch");
}

// A list goes to a new player (or with a new situation): the own vehicle's
// state follows at its next update, not up to a record interval later.
TEST_F(netplay_apply_test, filling_the_list_has_the_own_vehicle_record_its_state_at_the_next_update) {
  g_app.replay_time = 1000;
  vehicle* own = add("launch");
  g_scene.select_vehicle(0, 1);
  g_world.now_ms = 50000;
  record_track(*own);
  const int32_t recorded = own->record_count;
  g_world.now_ms += 20;
  record_track(*own);
  ASSERT_EQ(own->record_count, recorded) << "the recorder waits its interval";
  vehicle_list_payload list{};
  session.scene_link.fill_vehicle_list(session, list);
  g_world.now_ms += 20;
  record_track(*own);
  EXPECT_EQ(own->record_count, recorded + 1);
}

// The vehicle indices whose records went to the session.
std::vector<int32_t> g_handed;

// The recorder's and replay's hand-over to the session, caught.
struct handed_states {
  handed_states() {
    g_handed.clear();
    g_vehicle_neighbours.send_state = [](int32_t index, const void*, int32_t) {
      g_handed.push_back(index);
      return true;
    };
  }
  ~handed_states() {
    g_vehicle_neighbours = real_vehicle_neighbours();
    g_netplay.is_host = true;
    g_netplay.connected = false;
    g_netplay.player_count = 0;
  }
};

// The user's vehicle goes to the session as it always did. A host with
// players also hands over every vehicle it steps that no player drives
// from afar, recorded or replayed, so that the players see them where the
// host has them; a client, and a host alone, only the user's.
TEST_F(netplay_apply_test, the_host_hands_the_session_every_vehicle_no_player_drives) {
  vehicle* own = add("launch");
  vehicle* stepped = add("tug");
  vehicle* driven = add("sloop");
  vehicle* replayed = add("submarine");
  g_scene.select_vehicle(0, 1);
  ASSERT_EQ(g_scene.own_vehicle, own);
  struct session_case {
    const char* what;
    bool host;
    int32_t players;
    std::vector<int32_t> handed;
  };
  const session_case cases[] = {
      {"a host with a player", true, 2, {0, 1, 3}},
      {"a host alone", true, 1, {0}},
      {"a client", false, 2, {0}},
  };
  for (const session_case& c : cases) {
    handed_states caught;
    g_netplay.is_host = c.host;
    g_netplay.connected = true;
    g_netplay.player_count = c.players;
    driven->remote_driven = owner_key(session.players[1]);
    driven->remote_received_at = g_world.now_ms;
    g_world.now_ms += 2000;
    for (vehicle* v : {own, stepped, driven}) {
      v->last_record_time = 0;
      record_track(*v);
    }
    // Three records a second apart, played from between the first two:
    // the step that reaches the second hands it over.
    replayed->clear_recordings();
    for (int32_t i = 0; i < 3; ++i) replayed->state_records[static_cast<size_t>(i)].time = 1000 * i;
    replayed->record_count = 3;
    replayed->replay_on = replayed->replay_playing = 1;
    replayed->replay_index = 0;
    replayed->replay_time = 1500;
    play_replay(*replayed);
    EXPECT_EQ(g_handed, c.handed) << c.what;
  }
}

// A client hears every state through the host, which passes on only the
// states its own scene took: a player's state for a vehicle the host drove
// means the host has handed it to that player, who drives it from then
// on. The host's own states do not take a vehicle from a player. The
// host drives every vehicle of its own no player drives, and nothing
// tells which its user's is: they keep their names.
TEST_F(netplay_apply_test, a_client_hands_a_vehicle_from_the_host_to_the_player_the_host_passes_on) {
  session.is_host = false;
  session.player_count = 3;
  session.players[0] = {0x0100007fu, 2502, "harbour"};
  session.players[2] = {0x0200007fu, 40001, "bob"};
  add("tug");
  vehicle& tug = *g_scene.vehicles[0];
  session.vehicle_state.index = 0;
  session.vehicle_state.record.time = 100;
  ASSERT_TRUE(session.apply_vehicle_controls(session.players[0]));
  EXPECT_EQ(tug.remote_driven, owner_key(session.players[0]));
  EXPECT_STREQ(tug.remote_name, "tug") << "one of the host's vehicles, its user's or not";

  g_world.now_ms += 500;
  session.vehicle_state.record.time = 200;
  ASSERT_TRUE(session.apply_vehicle_controls(session.players[1]));
  EXPECT_EQ(tug.remote_driven, owner_key(session.players[1]));
  EXPECT_STREQ(tug.remote_name, "alice");

  // While alice drives it, neither the host nor bob takes it here.
  g_world.now_ms += 500;
  session.vehicle_state.record.time = 300;
  EXPECT_FALSE(session.apply_vehicle_controls(session.players[0]));
  EXPECT_FALSE(session.apply_vehicle_controls(session.players[2]));
  EXPECT_EQ(tug.remote_driven, owner_key(session.players[1]));
}

// On a host a player's hold is kept against another player, as before.
TEST_F(netplay_apply_test, a_host_keeps_a_vehicle_with_the_player_who_drives_it) {
  session.player_count = 3;
  session.players[2] = {0x0200007fu, 40001, "bob"};
  add("tug");
  session.vehicle_state.index = 0;
  session.vehicle_state.record.time = 100;
  ASSERT_TRUE(session.apply_vehicle_controls(session.players[1]));
  g_world.now_ms += 500;
  EXPECT_FALSE(session.apply_vehicle_controls(session.players[2]));
  EXPECT_EQ(g_scene.vehicles[0]->remote_driven, owner_key(session.players[1]));
}

// The host drives here every vehicle of its own no player drives, and the
// waypoint list it sends is its user's: it goes to the shared list and
// its markers, not to the routes of the host's vehicles.
TEST_F(netplay_apply_test, the_hosts_waypoints_on_a_client_leave_the_routes_of_the_hosts_vehicles) {
  session.is_host = false;
  session.players[0] = {0x0100007fu, 2502, "harbour"};
  vehicle* tug = add("tug");
  tug->remote_driven = owner_key(session.players[0]);
  tug->waypoint_count = 2;
  tug->waypoint_east[1] = 4.5f;
  waypoints_payload& w = session.waypoints;
  w.count = 3;
  for (size_t i = 0; i < 3; ++i) {
    w.east[i] = 10.0f + static_cast<float>(i);
    w.north[i] = 53.0f;
  }
  ASSERT_TRUE(apply(netplay_waypoints, 0));
  EXPECT_EQ(console_line(0), "Waypoints Received [3]");
  EXPECT_EQ(g_world.shared_waypoint_count, 3);
  EXPECT_EQ(tug->waypoint_count, 2);
  EXPECT_EQ(tug->waypoint_east[1], 4.5f);
}

// A vehicle the user takes is driven here at once, from where the records
// last put it and moving as they moved it; no record moves it after.
TEST_F(netplay_apply_test, a_vehicle_the_user_takes_is_driven_here_from_where_it_stands) {
  add("launch");
  vehicle& tug = *add("tug");
  tug.frame->set_position(30.0f, 0.5f, -70.0f);
  tug.frame->update_world();
  tug.velocity = {2.0f, 0.0f, -1.5f};
  tug.remote_driven = owner_key(session.players[1]);
  tug.remote_count = 5;
  tug.remote_received_at = g_world.now_ms;
  std::snprintf(tug.remote_name, sizeof tug.remote_name, "%s", "alice");
  g_scene.select_vehicle(0, 1);
  g_scene.select_next_vehicle(1);
  ASSERT_EQ(g_scene.own_vehicle, &tug);
  EXPECT_EQ(tug.remote_driven, 0);
  EXPECT_EQ(tug.remote_count, 0);
  EXPECT_STREQ(tug.remote_name, "");
  const vec3 at = tug.frame->world_position();
  EXPECT_NEAR(at.x, 30.0f, 1e-4f);
  EXPECT_NEAR(at.z, -70.0f, 1e-4f);
  EXPECT_EQ(tug.velocity.x, 2.0f);
  EXPECT_EQ(tug.velocity.z, -1.5f);
  session.vehicle_state.index = 1;
  session.vehicle_state.record.time = 100;
  EXPECT_FALSE(session.apply_vehicle_controls(session.players[1]));
  EXPECT_EQ(tug.remote_driven, 0);
}

TEST_F(netplay_apply_test, a_hello_names_the_slot_cut_to_what_it_holds) {
  std::memset(session.chat.text, 0, sizeof session.chat.text);
  std::memset(session.chat.text, 'n', 100);
  ASSERT_TRUE(apply(netplay_hello));
  EXPECT_EQ(std::strlen(session.players[1].name), 23u);
}

}  // namespace
