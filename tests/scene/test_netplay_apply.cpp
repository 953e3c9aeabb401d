// Netplay payloads put into the scene through the program's own table:
// the received position line, weather, waypoints, the vehicle list and
// added and removed vehicles against stub vehicles, vehicle states with
// their owner keys (and a host's vehicle a client sees handed to a
// player), the filling of the payloads a host sends, which vehicles'
// records a host and a client hand to the session, and a vehicle driven
// from afar that the user takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/globals.h"
#include "network/netplay.h"
#include "scene/vehicle_place_search.h"
#include "scene_graph/frame.h"
#include "support_update.h"
#include "vehicle/autopilot.h"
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
  // A client of three: the host "harbour" in slot 0, alice in 1, this
  // program's "pilot" in 2.
  void as_client() {
    session.is_host = false;
    session.player_count = 3;
    session.own_slot = 2;
    session.players[0] = {0x0100007fu, 2502, "harbour"};
    session.players[2] = {0x0200007fu, 40001, "pilot"};
  }
  // A state of vehicle `index` from the slot's player (on a client: sent
  // or passed on by the host), with what it carries beside the record;
  // 200 ms after the one before.
  bool state_from(int32_t slot, int32_t index, uint32_t drive = 0, float autopilot_speed = 0, int32_t target = 0) {
    g_world.now_ms += 200;
    vehicle_state_payload& p = session.vehicle_state;
    p.index = index;
    p.record = {};
    p.record.time = g_world.now_ms;
    p.record.target_waypoint = target;
    p.drive = drive;
    p.autopilot_speed = autopilot_speed;
    return session.apply_vehicle_controls(session.players[static_cast<size_t>(slot)]);
  }
  static void waypoints(waypoints_payload& w, int32_t count, float first_east) {
    w.count = count;
    for (int32_t i = 0; i < count; ++i) {
      const auto k = static_cast<size_t>(i);
      w.east[k] = first_east + 0.01f * static_cast<float>(i);
      w.north[k] = 43.0f;
      w.altitude[k] = 0;
    }
  }
  static int32_t own_index() {
    for (int32_t i = 0; i < g_scene.present_vehicle_count(); ++i)
      if (g_scene.vehicles[static_cast<size_t>(i)] == g_scene.own_vehicle) return i;
    return -1;
  }
  // The host's list of the named vehicles, 0.001 degrees apart eastward
  // at the latitude, as the host sends it.
  void receive_list(const std::vector<const char*>& names, float north = 0.0f) {
    vehicle_list_payload& l = session.vehicle_list;
    l = {};
    l.count = static_cast<int32_t>(names.size());
    for (size_t k = 0; k < names.size(); ++k) {
      std::snprintf(l.names[k].data(), 40, "%s", names[k]);
      l.east[k] = 0.001f * static_cast<float>(k + 1);
      l.north[k] = north;
    }
    ASSERT_TRUE(apply(netplay_vehicle_list, 0));
  }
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
  session.is_host = false;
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
  // Set down on the water clear of the host's vehicles at (0, 0): 250 m
  // steps south from where it stood (no land is known here).
  const vec3 at = own->frame->world_position();
  EXPECT_NEAR(at.x, 120.0f, 1e-3f);
  EXPECT_NEAR(at.y, 0.0f, 1e-3f);
  EXPECT_NEAR(at.z, -290.0f, 1e-2f);
  EXPECT_EQ(g_scene_messages, (std::vector<std::pair<int32_t, int32_t>>{{netplay_vehicle_added, every_player_slot}}));

  // The same list again (the host reloaded its situation, which holds no
  // vehicle of this program's) reloads nothing, and the host hears of the
  // own vehicle again, where it lies clear of the others.
  g_scene_messages.clear();
  netplay_session::scene_message_hook = [](int32_t type, int32_t slot) { g_scene_messages.emplace_back(type, slot); };
  ASSERT_TRUE(apply(netplay_vehicle_list, 0));
  netplay_session::scene_message_hook = nullptr;
  EXPECT_EQ(g_scene.vehicles[2], own);
  EXPECT_NEAR(own->frame->world_position().z, -290.0f, 1e-2f);
  EXPECT_EQ(g_scene_messages, (std::vector<std::pair<int32_t, int32_t>>{{netplay_vehicle_added, every_player_slot}}));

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
  EXPECT_NEAR(own->frame->world_position().z, -290.0f, 1e-2f);
}

// A player who joins with a vehicle of its own lands near the host's
// camera, as the host's position and list arrive: where its vehicle floats
// (a boat on water 3 m deep) or stands (a car on land), clear of every
// vehicle of the session, on the surface whatever the camera's height; a
// plane in the air as high above the surface as it flew. The host hears of
// it at that place. Put at the host's camera, a sloop lay 15 m from the
// host's docked launch, the hulls one in the other.
TEST_F(netplay_apply_test, a_joining_players_vehicle_lands_near_the_hosts_camera_clear_of_every_vehicle) {
  // A 4 km square: sea 20 m deep west of 2500 m east, land 10 m high east
  // of it; the water at 0.5 m.
  terrain& land = g_scene.terrain;
  set_sea_and_land(land, 16, 250.0f, 5.0f, 43.0f, 10, -20, 10);
  constexpr float water = 0.5f;
  struct join_case {
    const char* what;
    const char* own;
    float lies_at;             // m above the surface where it lies before
    vec3 camera;               // grid metres east, absolute altitude, north
    std::vector<std::pair<const char*, vec3>> listed;  // the host's vehicles, grid metres
    float above;               // m above the surface where it lands
  };
  const join_case cases[] = {
      {"the host's camera aboard its docked launch", "sloop", 0, {2400, 3, 2000}, {{"launch", {2400, 0.5f, 2000}}}, 0},
      {"a chase camera 1 km up", "sloop", 0, {1000, 1000, 2000}, {{"launch", {1018, 0.5f, 2000}}}, 0},
      {"a car under a camera at sea", "car", 0, {2400, 3, 2000}, {{"launch", {2400, 0.5f, 2000}}}, 0},
      {"a plane in flight", "plane", 300, {1000, 3, 2000}, {{"launch", {1000, 0.5f, 2000}}}, 300},
      {"a tug of its own beside the host's tug",
       "tug",
       0,
       {1000, 3, 2000},
       {{"launch", {1000, 0.5f, 2000}}, {"tug", {1010, 0.5f, 2000}}, {"sloop", {1000, 0.5f, 1750}}},
       0},
  };
  for (const join_case& c : cases) {
    SCOPED_TRACE(c.what);
    g_scene.remove_all_vehicles();
    as_client();
    g_world.origin_offset = {};
    g_world.water_level = water;
    vehicle* before = add(c.own);
    before->frame->set_position(100.0f, water + c.lies_at, 100.0f);
    before->frame->update_world();
    g_scene.select_vehicle(0, 1);
    position_payload& p = session.position;
    land.grid_to_geo(&p.east, &p.north, c.camera.x, c.camera.z);
    p.altitude = c.camera.y;
    ASSERT_TRUE(apply(netplay_position, 0));
    vehicle_list_payload& l = session.vehicle_list;
    l = {};
    l.count = static_cast<int32_t>(c.listed.size());
    for (size_t k = 0; k < c.listed.size(); ++k) {
      std::snprintf(l.names[k].data(), 40, "%s", c.listed[k].first);
      land.grid_to_geo(&l.east[k], &l.north[k], c.listed[k].second.x, c.listed[k].second.z);
      l.altitude[k] = c.listed[k].second.y;
    }
    ASSERT_TRUE(apply(netplay_vehicle_list, 0));
    ASSERT_EQ(g_scene.present_vehicle_count(), l.count + 1);
    vehicle* own = g_scene.own_vehicle;
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(own, g_scene.vehicles[static_cast<size_t>(l.count)]);
    const vec3 at = own->frame->world_position();
    float east = 0, north = 0;
    g_world.world_to_geo(&east, &north, at.x, at.z);
    const float ground = loaded_ground_over_water(east, north);
    if (own->type == vehicle_boat) {
      EXPECT_LE(ground, -3.0f) << "afloat";
    }
    if (own->type == vehicle_car) {
      EXPECT_GE(ground, 0.5f) << "ashore";
    }
    EXPECT_NEAR(at.y + g_world.origin_offset.y, std::max(ground, 0.0f) + water + c.above, 1e-2f) << "on the surface";
    for (int32_t k = 0; k < l.count; ++k) {
      const vec3 other = g_scene.vehicles[static_cast<size_t>(k)]->frame->world_position();
      float other_east = 0, other_north = 0;
      g_world.world_to_geo(&other_east, &other_north, other.x, other.z);
      // The clearance counts a degree as 111120 m both ways.
      EXPECT_GE(std::hypot(east - other_east, north - other_north) * 111120.0f, 249.0f)
          << "clear of " << c.listed[static_cast<size_t>(k)].first;
    }
    float camera_x = 0, camera_z = 0;
    land.geo_to_world(p.east, p.north, &camera_x, &camera_z);
    EXPECT_LE(std::hypot(at.x - camera_x, at.z - camera_z), 1000.0f) << "near the host's camera";
    // The host places it there.
    EXPECT_NEAR(session.vehicle_added.east, east, 1e-5f);
    EXPECT_NEAR(session.vehicle_added.north, north, 1e-5f);
    EXPECT_NEAR(session.vehicle_added.altitude, at.y + g_world.origin_offset.y, 1e-2f);
  }
}

// Joining again, a player whose vehicle is one of the session's (one it
// took there, or its own that the host heard of) takes that vehicle back
// where the host has it, and brings no copy of it: the host kept it, and a
// second tug beside the first ran on its autopilot. Where the host's list
// no longer holds it there (the host loaded another situation), the player
// brings it, clear of the others, as at a first join.
TEST_F(netplay_apply_test, a_player_joining_again_takes_back_its_vehicle_where_the_host_has_it) {
  struct rejoin_case {
    const char* what;
    const char* brought;  // the player's own vehicle at the first join, or none
    int32_t taken;        // the vehicle it drives when it leaves
    std::vector<const char*> listed_again;
    bool takes_back;
  };
  const rejoin_case cases[] = {
      {"the host's tug it took", nullptr, 1, {"launch", "tug"}, true},
      {"the sloop it brought", "sloop", 2, {"launch", "tug", "sloop"}, true},
      {"the host has loaded another situation", nullptr, 1, {"launch", "car"}, false},
  };
  for (const rejoin_case& c : cases) {
    SCOPED_TRACE(c.what);
    g_scene.remove_all_vehicles();
    as_client();
    g_world.origin_offset = {};
    if (c.brought) {
      add(c.brought);
      g_scene.select_vehicle(0, 1);
    }
    auto receive = [&](const std::vector<const char*>& names, float north) {
      session.position = {netplay_position, 0.0f, north, 3.0f};
      ASSERT_TRUE(apply(netplay_position, 0));
      receive_list(names, north);
    };
    receive({"launch", "tug"}, 0.0f);
    g_scene.select_vehicle(c.taken, 1);
    ASSERT_NE(g_scene.own_vehicle, nullptr);
    // It leaves, its vehicle runs on here and on the host, and it joins
    // again: the host's camera and vehicles have moved 1 km north.
    session.close();
    as_client();
    session.connected = true;
    g_scene.own_vehicle->frame->set_position(500.0f, 0.0f, -300.0f);
    g_scene.own_vehicle->frame->update_world();
    g_scene_messages.clear();
    netplay_session::scene_message_hook = [](int32_t type, int32_t slot) { g_scene_messages.emplace_back(type, slot); };
    receive(c.listed_again, 0.009f);
    netplay_session::scene_message_hook = nullptr;
    const auto added = std::count(g_scene_messages.begin(), g_scene_messages.end(),
                                  std::pair<int32_t, int32_t>{netplay_vehicle_added, every_player_slot});
    if (!c.takes_back) {
      EXPECT_EQ(g_scene.present_vehicle_count(), static_cast<int32_t>(c.listed_again.size()) + 1);
      EXPECT_EQ(g_scene.own_vehicle, g_scene.vehicles[c.listed_again.size()]);
      EXPECT_EQ(added, 1);
      continue;
    }
    EXPECT_EQ(g_scene.present_vehicle_count(), static_cast<int32_t>(c.listed_again.size())) << "no copy";
    EXPECT_EQ(added, 0);
    ASSERT_EQ(g_scene.own_vehicle, g_scene.vehicles[static_cast<size_t>(c.taken)]);
    EXPECT_STREQ(g_scene.own_vehicle->vehicle_name, c.listed_again[static_cast<size_t>(c.taken)]);
    float east = 0, north = 0;
    const vec3 at = g_scene.own_vehicle->frame->world_position();
    g_world.world_to_geo(&east, &north, at.x, at.z);
    EXPECT_NEAR(east, session.vehicle_list.east[static_cast<size_t>(c.taken)], 1e-5f) << "where the host has it";
    EXPECT_NEAR(north, 0.009f, 1e-5f) << "where the host has it";
  }
}

// The host alone holds every vehicle of the session and places each that
// arrives, one at a time, clear of every vehicle it holds, those that
// arrived a moment before included; the sender's place is a proposal, and
// the player whose own vehicle it is hears the host's place. Two students
// joining at once both proposed the host's camera, aboard its docked
// launch, and the host put both sloops there. A place from an older or a
// hostile program (inside the host's launch, on land, 6,000 km up) is
// placed the same way. A player's states wait until it has taken the
// host's list: a state it sent before, for its vehicle's place in the old
// list, took the vehicle the new list holds there.
TEST_F(netplay_apply_test, players_arriving_together_land_where_the_host_places_them_clear_of_every_vehicle) {
  // Sea 20 m deep west of 2500 m east, land 10 m high east of it.
  terrain& land = g_scene.terrain;
  set_sea_and_land(land, 16, 250.0f, 5.0f, 43.0f, 10, -20, 10);
  constexpr float water = 0.5f;
  g_world.origin_offset = {};
  g_world.water_level = water;
  session.player_count = 3;
  session.players[2] = {0x0300007fu, 40002, "bob"};
  auto world_of = [&](float grid_x, float grid_z) {
    float east = 0, north = 0, x = 0, z = 0;
    land.grid_to_geo(&east, &north, grid_x, grid_z);
    g_world.geo_to_world(east, north, &x, &z);
    return vec3{x, 0, z};
  };
  // The host's user aboard its launch, docked at (2400, 2000); its tug,
  // stepped for no one, beside it.
  vehicle* launch = add("launch");
  const vec3 quay = world_of(2400, 2000);
  launch->frame->set_position(quay.x, water, quay.z);
  launch->frame->update_world();
  vehicle* tug = add("tug");
  tug->frame->set_position(quay.x - 40.0f, water, quay.z);
  tug->frame->update_world();
  g_scene.select_vehicle(0, 0);
  float camera_east = 0, camera_north = 0;
  g_world.world_to_geo(&camera_east, &camera_north, g_scene.world_x(), g_scene.world_z());
  g_scene_messages.clear();
  netplay_session::scene_message_hook = [](int32_t type, int32_t slot) { g_scene_messages.emplace_back(type, slot); };
  ASSERT_FALSE(session.send_scene_message(netplay_vehicle_list, every_player_slot));  // no peers here

  // Bob's state sent before he had the list, for his vehicle's place in
  // the host's old one, is dropped.
  EXPECT_FALSE(state_from(2, 1, state_drive_user)) << "a state before the list was taken";
  EXPECT_EQ(tug->remote_driven, 0);

  struct arrival {
    const char* what;
    int32_t slot;
    const char* name;
    float east, north, altitude;  // the proposal, degrees and m
    bool answered;                // the player hears its own vehicle's place
  };
  // Well inside the land's columns.
  const float on_land_east = land.west + 0.8f * (land.east - land.west);
  const float on_land_north = 0.5f * (land.south + land.north);
  const arrival arrivals[] = {
      {"alice's sloop at the host's camera", 1, "sloop", camera_east, camera_north, 3.0f, true},
      {"bob's sloop at the host's camera", 2, "sloop", camera_east, camera_north, 3.0f, true},
      {"a skiff inside the host's launch", 1, "skiff", camera_east, camera_north, water, false},
      {"a sloop on land", 2, "sloop", on_land_east, on_land_north, 10.5f, false},
      {"a sloop 6,000 km up", 1, "sloop", camera_east, camera_north, 6.0e6f, false},
      {"a plane 6,000 km up", 2, "plane", camera_east, camera_north, 6.0e6f, false},
      {"a sloop half a world away", 1, "sloop", camera_east + 90.0f, camera_north, 3.0f, false},
  };
  for (const arrival& a : arrivals) {
    SCOPED_TRACE(a.what);
    g_scene_messages.clear();
    session.vehicle_added = {netplay_vehicle_added, "", a.east, a.north, a.altitude};
    std::snprintf(session.vehicle_added.name, sizeof session.vehicle_added.name, "%s", a.name);
    ASSERT_TRUE(apply(netplay_vehicle_added, a.slot));
    const int32_t index = g_scene.present_vehicle_count() - 1;
    vehicle* v = g_scene.vehicles[static_cast<size_t>(index)];
    ASSERT_STREQ(v->vehicle_name, a.name);
    const vec3 at = v->frame->world_position();
    float east = 0, north = 0;
    g_world.world_to_geo(&east, &north, at.x, at.z);
    const float ground = loaded_ground_over_water(east, north);
    const float altitude = at.y + g_world.origin_offset.y;
    if (v->type == vehicle_boat) {
      EXPECT_LE(ground, -3.0f) << "afloat";
      EXPECT_NEAR(altitude, water, 1e-2f) << "on the water";
    } else {
      EXPECT_LE(altitude - water, g_world.globe_altitude + 1.0f) << "below the near world's ceiling";
    }
    EXPECT_LE(std::hypot(east - camera_east, north - camera_north) * 111120.0f, 4000.0f) << "near the host's camera";
    for (int32_t k = 0; k < index; ++k) {
      const vec3 other = g_scene.vehicles[static_cast<size_t>(k)]->frame->world_position();
      float other_east = 0, other_north = 0;
      g_world.world_to_geo(&other_east, &other_north, other.x, other.z);
      // The clearance counts a degree as 111120 m both ways.
      EXPECT_GE(std::hypot(east - other_east, north - other_north) * 111120.0f, 249.0f)
          << "clear of vehicle " << k << ", " << g_scene.vehicles[static_cast<size_t>(k)]->vehicle_name;
    }
    // The others take it where it landed, and its player hears the place.
    EXPECT_NEAR(session.vehicle_added.east, east, 1e-5f);
    EXPECT_NEAR(session.vehicle_added.north, north, 1e-5f);
    EXPECT_NEAR(session.vehicle_added.altitude, altitude, 1e-2f);
    const auto answer = std::pair<int32_t, int32_t>{netplay_position, a.slot};
    EXPECT_EQ(std::count(g_scene_messages.begin(), g_scene_messages.end(), answer), a.answered ? 1 : 0);
    if (a.answered) {
      EXPECT_NEAR(session.position.east, east, 1e-5f);
      EXPECT_NEAR(session.position.north, north, 1e-5f);
      EXPECT_NEAR(session.position.altitude, altitude, 1e-2f);
    }
  }
  netplay_session::scene_message_hook = nullptr;
  // Each arrival keeps its own index and its own driver.
  EXPECT_TRUE(state_from(1, 2, state_drive_user));
  EXPECT_TRUE(state_from(2, 3, state_drive_user));
  EXPECT_EQ(g_scene.vehicles[2]->remote_driven, owner_key(session.players[1]));
  EXPECT_EQ(g_scene.vehicles[3]->remote_driven, owner_key(session.players[2]));
  EXPECT_EQ(g_scene.own_vehicle, launch);
}

// A joining program's own vehicle waits for the host's place, and its
// states with it: another player's vehicle that the host placed first goes
// before it, so that every program holds each arriving vehicle at the
// host's index. When both were taken as one index, the first player's
// states took the second player's own sloop ("Day Sloop is driven by
// ..."), which drove nothing after that.
TEST_F(netplay_apply_test, a_joining_players_vehicle_waits_for_the_hosts_place_behind_those_placed_first) {
  terrain& land = g_scene.terrain;
  set_sea_and_land(land, 16, 250.0f, 5.0f, 43.0f, 10, -20, 10);
  g_world.origin_offset = {};
  g_world.water_level = 0.5f;
  as_client();
  vehicle* before = add("sloop");
  g_scene.select_vehicle(0, 1);
  ASSERT_EQ(g_scene.own_vehicle, before);
  auto geo = [&](float grid_x, float grid_z, float* east, float* north) { land.grid_to_geo(east, north, grid_x, grid_z); };
  position_payload& p = session.position;
  geo(1000, 2000, &p.east, &p.north);
  p.altitude = 3.0f;
  ASSERT_TRUE(apply(netplay_position, 0));
  vehicle_list_payload& l = session.vehicle_list;
  l = {};
  l.count = 1;
  std::snprintf(l.names[0].data(), 40, "%s", "launch");
  geo(1000, 2000, &l.east[0], &l.north[0]);
  l.altitude[0] = 0.5f;
  ASSERT_TRUE(apply(netplay_vehicle_list, 0));
  vehicle* own = g_scene.own_vehicle;
  ASSERT_EQ(own, g_scene.vehicles[1]);
  EXPECT_TRUE(session.placement_pending());
  vehicle_state_record record{};
  session.vehicle_state.index = -7;
  session.send_vehicle_state(1, record);
  EXPECT_EQ(session.vehicle_state.index, -7) << "no state goes before the host's place";

  // Alice's sloop, placed by the host first, arrives: it goes before the
  // own vehicle, at the host's index 1.
  session.vehicle_added = {netplay_vehicle_added, "sloop", 0, 0, 0.5f};
  geo(1000, 1500, &session.vehicle_added.east, &session.vehicle_added.north);
  ASSERT_TRUE(apply(netplay_vehicle_added, 1));
  ASSERT_EQ(g_scene.present_vehicle_count(), 3);
  vehicle* alices = g_scene.vehicles[1];
  EXPECT_NE(alices, own);
  EXPECT_EQ(g_scene.vehicles[2], own) << "the own vehicle behind the one the host placed first";
  EXPECT_EQ(own->vehicle_index, 2);
  // Her states, passed on by the host, drive hers; the own vehicle stays
  // the user's.
  EXPECT_TRUE(state_from(1, 1, state_drive_user));
  EXPECT_EQ(alices->remote_driven, owner_key(session.players[1]));
  EXPECT_EQ(g_scene.own_vehicle, own);
  EXPECT_TRUE(own->is_user_vehicle);

  // The host's place for it, under this program's own slot: it goes there,
  // on the water, and its states go out.
  geo(1000, 1250, &p.east, &p.north);
  p.altitude = 0.5f;
  ASSERT_TRUE(apply(netplay_position, session.own_slot));
  EXPECT_FALSE(session.placement_pending());
  float east = 0, north = 0;
  const vec3 at = own->frame->world_position();
  g_world.world_to_geo(&east, &north, at.x, at.z);
  EXPECT_NEAR(east, p.east, 1e-5f);
  EXPECT_NEAR(north, p.north, 1e-5f);
  EXPECT_NEAR(at.y, 0.5f, 1e-2f);
  EXPECT_EQ(g_scene.own_vehicle, own);
  session.send_vehicle_state(2, record);
  EXPECT_EQ(session.vehicle_state.index, 2);
}

// When the host loads its lesson again, a student keeps the vehicle it
// drove and brings it into the new list, to be placed by the host. Only a
// player joining again the host it left takes back the vehicle that host
// still holds for it. A student whose sloop stood at the place of the
// host's new list that holds a sloop took the host's sloop, and its own
// left the session; so did one joining another host whose list held that
// name there.
TEST_F(netplay_apply_test, a_student_keeps_the_vehicle_it_drove_when_the_list_holds_one_of_its_name_at_its_place) {
  struct list_case {
    const char* what;
    bool rejoin;              // the list is another join's greeting
    int32_t host_port;        // the port of the host that sends it
  };
  const list_case cases[] = {
      {"the host loads a list with a sloop where the student's stood", false, 2502},
      {"another host's list holds a sloop there", true, 2503},
  };
  for (const list_case& c : cases) {
    SCOPED_TRACE(c.what);
    g_scene.remove_all_vehicles();
    as_client();
    g_world.origin_offset = {};
    add("sloop");
    g_scene.select_vehicle(0, 1);
    receive_list({"launch", "tug"});
    ASSERT_STREQ(g_scene.own_vehicle->vehicle_name, "sloop");
    ASSERT_EQ(g_scene.own_vehicle, g_scene.vehicles[2]);
    if (c.rejoin) {
      session.close();
      as_client();
      session.connected = true;
    }
    session.players[0].port = c.host_port;
    g_scene_messages.clear();
    netplay_session::scene_message_hook = [](int32_t type, int32_t slot) { g_scene_messages.emplace_back(type, slot); };
    receive_list({"launch", "tug", "sloop"});
    netplay_session::scene_message_hook = nullptr;
    ASSERT_EQ(g_scene.present_vehicle_count(), 4) << "the host's three and the student's own";
    EXPECT_EQ(g_scene.own_vehicle, g_scene.vehicles[3]);
    EXPECT_NE(g_scene.vehicles[2]->is_user_vehicle, 1) << "the host's sloop is not the student's";
    EXPECT_EQ(std::count(g_scene_messages.begin(), g_scene_messages.end(),
                         std::pair<int32_t, int32_t>{netplay_vehicle_added, every_player_slot}),
              1)
        << "the host hears of the student's own sloop";
  }
}

// A player's position (its chart took it to another place) takes the
// session there with every vehicle clear of the others: the host's own
// vehicle and each player's land apart near the place, and each player
// hears where its own went. Each moved to the one point, the boats lay one
// in another.
TEST_F(netplay_apply_test, a_players_position_takes_every_vehicle_there_clear_of_the_others) {
  terrain& land = g_scene.terrain;
  set_sea_and_land(land, 16, 250.0f, 5.0f, 43.0f, 10, -20, 10);
  g_world.origin_offset = {};
  g_world.water_level = 0.5f;
  session.player_count = 3;
  session.players[2] = {0x0300007fu, 40002, "bob"};
  vehicle* launch = add("launch");
  g_scene.select_vehicle(0, 1);
  vehicle* alices = add("sloop");
  vehicle* bobs = add("sloop");
  EXPECT_TRUE(state_from(1, 1, state_drive_user));
  EXPECT_TRUE(state_from(2, 2, state_drive_user));
  position_payload& p = session.position;
  land.grid_to_geo(&p.east, &p.north, 1000, 2000);
  p.altitude = 3.0f;
  g_scene_messages.clear();
  netplay_session::scene_message_hook = [](int32_t type, int32_t slot) { g_scene_messages.emplace_back(type, slot); };
  ASSERT_TRUE(apply(netplay_position, 1));
  session.spread_position(1);
  netplay_session::scene_message_hook = nullptr;
  EXPECT_EQ(g_scene_messages, (std::vector<std::pair<int32_t, int32_t>>{{netplay_position, 1}, {netplay_position, 2}}));
  float x = 0, z = 0;
  g_world.geo_to_world(p.east, p.north, &x, &z);
  const std::pair<const char*, vehicle*> boats[] = {{"launch", launch}, {"alice's sloop", alices}, {"bob's sloop", bobs}};
  for (const auto& [name, v] : boats) {
    const vec3 at = v->frame->world_position();
    EXPECT_LE(std::hypot(at.x - x, at.z - z), 3000.0f) << name << " near the place";
    EXPECT_NEAR(at.y, 0.5f, 1e-2f) << name << " on the water";
    for (const auto& [other_name, other] : boats) {
      if (other == v) continue;
      const vec3 o = other->frame->world_position();
      EXPECT_GE(std::hypot(at.x - o.x, at.z - o.z), 150.0f) << name << " and " << other_name;
    }
  }
  EXPECT_NEAR(session.position.east, p.east, 1e-6f) << "the buffer holds the position as it came";
}

// The session's vehicles are the host's: a player's list (a program that
// loaded a situation while joined) changed the host's alone, its own
// vehicle with them, and no one else's. The host keeps its vehicles and
// gives that player the session's world again.
TEST_F(netplay_apply_test, a_players_list_leaves_the_hosts_vehicles_and_the_player_is_greeted_again) {
  session.player_count = 3;
  session.players[2] = {0x0300007fu, 40002, "bob"};
  vehicle* launch = add("launch");
  add("tug");
  add("sloop");
  g_scene.select_vehicle(0, 1);
  vehicle_list_payload& l = session.vehicle_list;
  l.count = 1;
  std::snprintf(l.names[0].data(), 40, "%s", "car");
  g_scene_messages.clear();
  netplay_session::scene_message_hook = [](int32_t type, int32_t slot) { g_scene_messages.emplace_back(type, slot); };
  EXPECT_FALSE(apply(netplay_vehicle_list, 1));
  netplay_session::scene_message_hook = nullptr;
  ASSERT_EQ(g_scene.present_vehicle_count(), 3);
  EXPECT_STREQ(g_scene.vehicles[1]->vehicle_name, "tug");
  EXPECT_EQ(g_scene.own_vehicle, launch);
  EXPECT_EQ(g_scene_messages, (std::vector<std::pair<int32_t, int32_t>>{{netplay_player_table, 1},
                                                                        {netplay_position, 1},
                                                                        {netplay_weather, 1},
                                                                        {netplay_vehicle_list, 1},
                                                                        {netplay_waypoints, 1}}));
  // Its states wait until it has taken the list again.
  EXPECT_FALSE(state_from(1, 1, state_drive_user));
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
// on. The host's own states do not take a vehicle from a player. A vehicle
// the host steps for no one keeps its own name.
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

// A vehicle the host stepped that a player takes, as a third program sees
// it: the player's records run on the player's clock, not the host's, and
// the copy goes over to them from the first: within a few seconds it lies
// on the player's track, a record interval behind at most, at the player's
// speed. A blend across both clocks ran a tug 112 m ahead of its driver at
// 14 kn, where it made 6, for a minute and more.
TEST_F(netplay_apply_test, a_vehicle_handed_to_a_player_follows_the_players_records_on_a_third_program) {
  struct clocks_case {
    const char* what;
    int32_t host_start, player_start;  // ms
  };
  const clocks_case cases[] = {
      {"the player's clock behind the host's", 4000000, 40000},
      {"the player's clock ahead of the host's", 40000, 4000000},
      {"the player's clock 40 s behind", 100000, 60000},
  };
  constexpr float speed = 3.0f;     // m/s: east under the host, north under the player
  constexpr int32_t taken_s = 20;   // the player takes it then
  constexpr int32_t settle_s = 3;   // and it lies on the player's track from then on
  constexpr int32_t frame_ms = 100;
  for (const clocks_case& c : cases) {
    SCOPED_TRACE(c.what);
    g_scene.remove_all_vehicles();
    as_client();
    g_app.replay_time = 1000;
    g_world.real_frame_time = 0.001f * frame_ms;
    vehicle& tug = *add("tug");
    const int32_t start = g_world.now_ms;
    float worst = 0, fastest = 0;
    vec3 driver{};
    for (int32_t ms = 0; ms <= (taken_s + 15) * 1000; ms += frame_ms) {
      g_world.now_ms = start + ms;
      const float s = 0.001f * static_cast<float>(ms);
      const bool taken = ms >= taken_s * 1000;
      if (ms % 1000 == 0) {
        vehicle_state_payload& p = session.vehicle_state;
        p = {};
        p.index = 0;
        p.record.time = (taken ? c.player_start : c.host_start) + ms;
        const float east = speed * std::min(s, static_cast<float>(taken_s));
        const float north = taken ? speed * (s - static_cast<float>(taken_s)) : 0.0f;
        p.record.position = {east, 0.0f, -north};
        p.record.velocity = taken ? vec3{0.0f, 0.0f, -speed} : vec3{speed, 0.0f, 0.0f};
        driver = p.record.position;
        ASSERT_TRUE(session.apply_vehicle_controls(session.players[taken ? 1 : 0])) << ms << " ms";
      }
      interpolate_remote(tug);
      if (ms < (taken_s + settle_s) * 1000) continue;
      const vec3 at = tug.frame->world_position();
      worst = std::max(worst, vec3_length(at - driver));
      fastest = std::max(fastest, tug.speed);
    }
    EXPECT_EQ(tug.remote_driven, owner_key(session.players[1]));
    EXPECT_LE(worst, 1.5f * speed + 2.0f) << "metres from the player's newest record";
    EXPECT_LE(fastest, 1.5f * speed) << "m/s";
  }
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

// A vehicle the user takes from the host's stepping is driven here at
// once, from where the records last put it and moving as they moved it;
// no record moves it after.
TEST_F(netplay_apply_test, a_vehicle_the_user_takes_is_driven_here_from_where_it_stands) {
  add("launch");
  vehicle& tug = *add("tug");
  tug.frame->set_position(30.0f, 0.5f, -70.0f);
  tug.frame->update_world();
  tug.velocity = {2.0f, 0.0f, -1.5f};
  tug.remote_driven = owner_key(session.players[1]);
  tug.remote_count = 5;
  tug.remote_received_at = g_world.now_ms;
  std::snprintf(tug.remote_name, sizeof tug.remote_name, "%s", "tug");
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

// CHANGE VEHICLE passes over a vehicle another player drives, and the
// user cannot pick it on the vehicle pages either: it stays on that
// player's records, and the status line says whose it is. On a client the
// host's user's vehicle is a player's; a vehicle the host steps for no one
// is taken as before.
TEST_F(netplay_apply_test, change_vehicle_passes_over_a_vehicle_another_player_drives) {
  constexpr int32_t none = -1;
  struct tab_case {
    const char* what;
    bool host;
    // Per vehicle (launch, sloop, tug) the slot whose states drive it
    // (none: none do), and whether with the user's bit.
    std::array<int32_t, 3> sender;
    std::array<uint32_t, 3> drive;
    int32_t own_before;
    // The own vehicle after each press.
    std::vector<int32_t> after_tabs;
    // Picked on a page: refused with this line.
    int32_t picked;
    const char* told;
  };
  const tab_case cases[] = {
      {"a client: the host's user's launch, the host's sloop, alice's tug", false, {0, 0, 1},
       {state_drive_user, 0, 0}, none, {1, 1}, 0, "launch is driven by harbour"},
      {"the host: alice's sloop", true, {none, 1, none}, {0, 0, 0}, 0, {2, 0}, 1, "sloop is driven by alice"},
      {"a client whose every vehicle a player drives", false, {0, 1, 1}, {state_drive_user, 0, 0}, none, {none},
       2, "tug is driven by alice"},
  };
  for (const tab_case& c : cases) {
    SCOPED_TRACE(c.what);
    g_scene.remove_all_vehicles();
    session.is_host = true;
    session.player_count = 2;
    if (!c.host) as_client();
    for (const char* folder : {"launch", "sloop", "tug"}) add(folder);
    if (c.own_before != none) g_scene.select_vehicle(c.own_before, 1);
    for (int32_t i = 0; i < 3; ++i) {
      const auto k = static_cast<size_t>(i);
      if (c.sender[k] != none) {
        ASSERT_TRUE(state_from(c.sender[k], i, c.drive[k]));
      }
    }
    g_world.set_status_text("");
    for (int32_t expected : c.after_tabs) {
      g_scene.select_next_vehicle(1);
      EXPECT_EQ(own_index(), expected);
    }
    const int32_t own = own_index();
    g_scene.select_vehicle(c.picked, 1);
    EXPECT_EQ(own_index(), own);
    EXPECT_STREQ(g_world.status_text, c.told);
    EXPECT_FALSE(g_scene.vehicles[static_cast<size_t>(c.picked)]->is_user_vehicle);
  }
}

// Two players took one vehicle. The host passes on only the states it
// took, and refuses a player's for its own user's vehicle: a player's state
// for the vehicle this client's user drives means the host chose that
// player. The user gives it up, the camera staying where it is, and is
// told who drives it; it follows that player's records. A state the host
// sent of it for no one, before the user's took it there, takes nothing.
TEST_F(netplay_apply_test, a_client_gives_up_a_vehicle_the_host_chose_another_player_for) {
  struct race_case {
    const char* what;
    int32_t slot;
    uint32_t drive;
    bool kept;
    const char* told;
  };
  const race_case cases[] = {
      {"the host's state of it for no one", 0, 0, true, ""},
      {"the host's user's state", 0, state_drive_user, false, "tug is driven by harbour"},
      {"alice's state, passed on", 1, 0, false, "tug is driven by alice"},
  };
  for (const race_case& c : cases) {
    SCOPED_TRACE(c.what);
    g_scene.remove_all_vehicles();
    as_client();
    add("launch");
    vehicle& tug = *add("tug");
    g_scene.select_vehicle(1, 1);
    ASSERT_EQ(g_scene.own_vehicle, &tug);
    const vec3 camera = g_scene.world_position();
    g_world.set_status_text("");
    EXPECT_EQ(state_from(c.slot, 1, c.drive), !c.kept);
    EXPECT_EQ(g_scene.own_vehicle, c.kept ? &tug : nullptr);
    EXPECT_EQ(tug.is_user_vehicle != 0, c.kept);
    EXPECT_EQ(tug.remote_driven, c.kept ? 0 : owner_key(session.players[static_cast<size_t>(c.slot)]));
    EXPECT_STREQ(g_world.status_text, c.told);
    if (!c.kept) {
      EXPECT_TRUE(tug.driven_by_other_player());
      const vec3 now = g_scene.world_position();
      EXPECT_NEAR(now.x, camera.x, 1e-3f);
      EXPECT_NEAR(now.z, camera.z, 1e-3f);
    }
  }
}

// A state that the vehicle refuses (a record out of its ranges) takes
// nothing from the user: the user keeps driving it, untold. Only a state it
// takes hands it over.
TEST_F(netplay_apply_test, a_refused_state_of_the_users_vehicle_leaves_it_the_users) {
  as_client();
  add("launch");
  vehicle& tug = *add("tug");
  g_scene.select_vehicle(1, 1);
  ASSERT_EQ(g_scene.own_vehicle, &tug);
  g_world.set_status_text("");
  vehicle_state_payload& p = session.vehicle_state;
  p = {};
  p.index = 1;
  p.record.time = g_world.now_ms;
  // A waypoint beyond any route the copy can hold: the receive path passes
  // it on (only places are looked at there), the vehicle refuses it.
  p.record.target_waypoint = vehicle_waypoint_capacity + 1;
  p.drive = state_drive_user;
  EXPECT_FALSE(session.apply_vehicle_controls(session.players[0]));
  EXPECT_EQ(g_scene.own_vehicle, &tug);
  EXPECT_TRUE(tug.is_user_vehicle);
  EXPECT_EQ(tug.remote_driven, 0);
  EXPECT_STREQ(g_world.status_text, "");
  // The same state whole hands it over.
  p.record.target_waypoint = 0;
  EXPECT_TRUE(session.apply_vehicle_controls(session.players[0]));
  EXPECT_EQ(g_scene.own_vehicle, nullptr);
  EXPECT_EQ(tug.remote_driven, owner_key(session.players[0]));
}

// An older peer sends zeros where the drive flags and the autopilot speed
// go: no word on the autopilot, which stays as the vehicle had it; a state
// that says the autopilot is off, with its speed, turns it off.
TEST_F(netplay_apply_test, zero_drive_bytes_leave_the_autopilot_as_it_was) {
  const uint32_t on_route = state_drive_autopilot | static_cast<uint32_t>(ap_hdg | ap_nav) << state_drive_modes_shift;
  struct drive_case {
    const char* what;
    uint32_t drive;
    float speed;
    bool on;
    float kept_speed;
  };
  const drive_case cases[] = {
      {"zeros: nothing said", 0, 0.0f, true, 3.0f},
      {"off, at its speed", 0, 4.0f, false, 4.0f},
      {"on, at its speed", on_route, 5.0f, true, 5.0f},
  };
  for (const drive_case& c : cases) {
    SCOPED_TRACE(c.what);
    g_scene.remove_all_vehicles();
    as_client();
    vehicle& tug = *add("tug");
    ASSERT_TRUE(state_from(0, 0, on_route, 3.0f));
    ASSERT_TRUE(tug.auto_pilot_on);
    for (int32_t k = 0; k < 3; ++k) ASSERT_TRUE(state_from(0, 0, c.drive, c.speed));
    EXPECT_EQ(tug.auto_pilot_on != 0, c.on);
    EXPECT_EQ(autopilot_speed(tug), c.kept_speed);
    if (c.on) {
      EXPECT_EQ(tug.ap_flags, ap_hdg | ap_nav);
    }
  }
}

// A wreck's states keep its autopilot off here, whatever drive bits come
// with them, and the user who takes the wreck finds it off.
TEST_F(netplay_apply_test, a_wrecks_states_leave_its_autopilot_off) {
  const uint32_t on_route = state_drive_autopilot | static_cast<uint32_t>(ap_alt | ap_hdg) << state_drive_modes_shift;
  as_client();
  add("launch");
  vehicle& tug = *add("tug");
  // Crashes are a second apart on the frame clock.
  g_world.now_ms += 2000;
  for (int32_t k = 0; k < 3; ++k) {
    g_world.now_ms += 200;
    vehicle_state_payload& p = session.vehicle_state;
    p.index = 1;
    p.record = {};
    p.record.time = g_world.now_ms;
    p.record.crashed = 1;
    p.drive = on_route;
    p.autopilot_speed = 3.0f;
    ASSERT_TRUE(session.apply_vehicle_controls(session.players[0]));
    interpolate_remote(tug);
  }
  EXPECT_EQ(tug.crashed, 1);
  EXPECT_FALSE(tug.auto_pilot_on);
  g_scene.select_vehicle(1, 1);
  ASSERT_EQ(g_scene.own_vehicle, &tug);
  EXPECT_FALSE(tug.auto_pilot_on);
}

// On a client the host's states say which of its vehicles its user
// drives: that one carries the host player's name and the host's waypoint
// list (also one that came before the states did); the vehicles the host
// steps for no one keep their names and routes. When the host's user
// takes another vehicle, the name and the next list go with the user.
TEST_F(netplay_apply_test, the_hosts_user_vehicle_carries_the_host_players_name_and_route_on_a_client) {
  as_client();
  vehicle& launch = *add("launch");
  vehicle& sloop = *add("sloop");
  vehicle& tug = *add("tug");
  tug.waypoint_count = 2;
  tug.waypoint_east[1] = 4.5f;
  waypoints(session.waypoints, 3, 5.0f);
  ASSERT_TRUE(apply(netplay_waypoints, 0));
  EXPECT_EQ(launch.waypoint_count, 0);
  ASSERT_TRUE(state_from(0, 0, state_drive_user));
  ASSERT_TRUE(state_from(0, 2));
  EXPECT_STREQ(launch.remote_name, "harbour");
  EXPECT_STREQ(tug.remote_name, "tug");
  EXPECT_EQ(launch.waypoint_count, 3);
  EXPECT_EQ(launch.waypoint_east[2], 5.02f);
  EXPECT_EQ(tug.waypoint_count, 2);

  waypoints(session.waypoints, 2, 6.0f);
  ASSERT_TRUE(apply(netplay_waypoints, 0));
  EXPECT_EQ(launch.waypoint_count, 2);
  EXPECT_EQ(launch.waypoint_east[0], 6.0f);
  EXPECT_EQ(tug.waypoint_count, 2);
  EXPECT_EQ(tug.waypoint_east[1], 4.5f);

  // The host's user takes the sloop; the host sends the sloop's list after
  // its first state.
  ASSERT_TRUE(state_from(0, 1, state_drive_user));
  ASSERT_TRUE(state_from(0, 0));
  EXPECT_STREQ(sloop.remote_name, "harbour");
  EXPECT_STREQ(launch.remote_name, "launch");
  waypoints(session.waypoints, 4, 7.0f);
  ASSERT_TRUE(apply(netplay_waypoints, 0));
  EXPECT_EQ(sloop.waypoint_count, 4);
  EXPECT_EQ(sloop.waypoint_east[3], 7.03f);
  EXPECT_EQ(launch.waypoint_count, 2);
}

// A vehicle the host steps for no one follows the host's autopilot here as
// its states carry it. Taken by the user it goes on with that autopilot
// (the heading it holds the one it has), its state goes at the next update,
// and the route the host hands over for it under this program's own slot
// puts it back on the waypoint it was making for.
TEST_F(netplay_apply_test, a_vehicle_taken_from_the_hosts_stepping_keeps_its_autopilot_and_next_waypoint) {
  as_client();
  add("launch");
  vehicle& tug = *add("tug");
  const uint32_t on_route = state_drive_autopilot | static_cast<uint32_t>(ap_alt | ap_hdg | ap_nav)
                                                     << state_drive_modes_shift;
  ASSERT_TRUE(state_from(0, 1, on_route, 3.0f, 2));
  interpolate_remote(tug);
  EXPECT_TRUE(tug.auto_pilot_on);
  EXPECT_EQ(tug.ap_flags, ap_alt | ap_hdg | ap_nav);
  EXPECT_EQ(autopilot_speed(tug), 3.0f);
  EXPECT_EQ(tug.waypoint_index, 2);

  tug.heading = 1.25f;
  g_scene.select_vehicle(1, 1);
  ASSERT_EQ(g_scene.own_vehicle, &tug);
  EXPECT_EQ(tug.remote_driven, 0);
  EXPECT_TRUE(tug.auto_pilot_on);
  EXPECT_EQ(autopilot_speed(tug), 3.0f);
  EXPECT_EQ(tug.ap_heading, 1.25f);
  EXPECT_EQ(tug.last_record_time, g_world.now_ms) << "its state goes at the next update";
  // Until the route comes the autopilot has no list to follow.
  autopilot_step(tug);

  // A route the host handed with a vehicle the user has left goes nowhere.
  waypoints(session.waypoints, 2, 9.0f);
  name_handed_vehicle(session.waypoints, 0);
  apply(netplay_waypoints, 2);
  EXPECT_EQ(tug.waypoint_count, 0);
  EXPECT_EQ(g_world.shared_waypoint_count, 0);

  waypoints(session.waypoints, 3, 5.0f);
  name_handed_vehicle(session.waypoints, 1);
  ASSERT_TRUE(apply(netplay_waypoints, 2));
  EXPECT_EQ(tug.waypoint_count, 3);
  EXPECT_EQ(tug.waypoint_east[2], 5.02f);
  EXPECT_EQ(tug.waypoint_index, 2);
  EXPECT_EQ(g_world.shared_waypoint_count, 3);
  EXPECT_TRUE(tug.auto_pilot_on);
  EXPECT_EQ(autopilot_speed(tug), 3.0f);
}

// The host hands a player the route of a vehicle it stepped for no one,
// naming the vehicle, with the first state of the player's that takes it;
// no more while the player drives it, and none of a vehicle without a
// route of its own.
TEST_F(netplay_apply_test, the_host_hands_the_route_of_a_vehicle_a_player_takes_to_that_player) {
  vehicle& tug = *add("tug");
  add("sloop");
  tug.waypoint_count = 3;
  for (size_t k = 0; k < 3; ++k) tug.waypoint_east[k] = 5.0f + static_cast<float>(k);
  session.waypoints = {};
  ASSERT_TRUE(state_from(1, 0));
  EXPECT_EQ(session.waypoints.count, 3);
  EXPECT_EQ(session.waypoints.east[2], 7.0f);
  EXPECT_EQ(handed_vehicle(session.waypoints), 0);
  session.waypoints = {};
  ASSERT_TRUE(state_from(1, 0));
  EXPECT_EQ(session.waypoints.count, 0);
  ASSERT_TRUE(state_from(1, 1));
  EXPECT_EQ(session.waypoints.count, 0);
}

TEST_F(netplay_apply_test, a_hello_names_the_slot_cut_to_what_it_holds) {
  std::memset(session.chat.text, 0, sizeof session.chat.text);
  std::memset(session.chat.text, 'n', 100);
  ASSERT_TRUE(apply(netplay_hello));
  EXPECT_EQ(std::strlen(session.players[1].name), 23u);
}

}  // namespace
