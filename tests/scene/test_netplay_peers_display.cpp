// Peers through a real session on loopback into the started harbour: this
// program hosts with its own scene table, a second session joins. A state
// naming a waypoint before the first of any list is refused where the
// record is checked; after the peer's five seconds of silence the tug's own
// autopilot steps on with its route, its waypoint index still one of the
// route's. A flood of the peer's weather is applied once, then once a
// second the latest.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "app/globals.h"
#include "network/netplay.h"
#include "platform/win/win.h"
#include "support_quiet_netplay.h"
#include "support_world_frame.h"
#include "vehicle/replay_playback.h"
#include "vehicle/vehicle.h"

namespace {

constexpr int32_t frame_ms = 100;

// The joining peer's scene takes nothing; it only sends.
netplay_scene peer_table() { return quiet_netplay_scene(); }

struct netplay_peers_display : world_window_test {
  netplay_peers_display() : world_window_test("netplay_peers_display", true) {}
  void TearDown() override {
    peer.close();
    g_netplay.close();
    g_netplay.close_drain_ms = netplay_close_drain_ms;
    unpin_tick_count();
    world_window_test::TearDown();
  }
  // One frame of the host's world on the pinned clock; the peer polls too.
  void frame() {
    clock_ms += frame_ms;
    pin_tick_count(clock_ms);
    g_scene.update();
    peer.poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  bool frames_until(const std::function<bool()>& done, int32_t limit = 300) {
    for (int32_t i = 0; i < limit && !done(); ++i) frame();
    return done();
  }
  // Hosts on the started world and has the peer join as "mallory".
  bool host_and_join() {
    clock_ms = static_cast<uint32_t>(g_world.now_ms);
    g_netplay.close_drain_ms = 50;
    peer.close_drain_ms = 50;
    peer.scene_link = peer_table();
    if (!g_netplay.start(true, "harbour", "", "0")) return false;
    const std::string port = std::to_string(g_netplay.local_port());
    return peer.start(false, "mallory", "127.0.0.1", port.c_str()) &&
           frames_until([&] { return peer.connected && std::strcmp(g_netplay.players[1].name, "mallory") == 0; });
  }

  netplay_session peer;
  uint32_t clock_ms = 0;
};

TEST_F(netplay_peers_display, a_state_naming_no_waypoint_is_refused_and_the_autopilot_steps_on_after_silence) {
  if (!start_world("situations\\Harbour Departure.txt")) GTEST_SKIP() << "no GL device";
  int32_t tug_index = -1;
  for (int32_t i = 0; i < g_scene.present_vehicle_count(); ++i) {
    const vehicle* v = g_scene.vehicles[static_cast<size_t>(i)];
    if (v && !v->is_user_vehicle && v->waypoint_count > 0) tug_index = i;
  }
  ASSERT_GE(tug_index, 0) << "the tug follows its route";
  vehicle& tug = *g_scene.vehicles[static_cast<size_t>(tug_index)];
  ASSERT_EQ(tug.waypoint_index, 1);

  ASSERT_TRUE(host_and_join());
  const int32_t key = owner_key(g_netplay.players[1]);

  // The peer takes the tug with a sound state of it, then names a waypoint
  // a hundred million before the first.
  vehicle_state_record r;
  fill_state_record(tug, g_world.now_ms, r);
  ASSERT_TRUE(peer.send_vehicle_state(tug_index, r));
  ASSERT_TRUE(frames_until([&] { return tug.remote_driven == key; }));
  r.time += 1000;
  r.target_waypoint = -100000000;
  ASSERT_TRUE(peer.send_vehicle_state(tug_index, r));
  for (int i = 0; i < 10; ++i) frame();
  EXPECT_EQ(tug.remote_count, 1) << "the second state was refused";
  EXPECT_EQ(tug.waypoint_index, 1);

  // Five seconds of silence hand the tug back to its autopilot, which
  // steps on along the route.
  ASSERT_TRUE(frames_until([&] { return tug.remote_driven == 0; }, 5500 / frame_ms + 10));
  for (int i = 0; i < 10; ++i) frame();
  EXPECT_GE(tug.waypoint_index, 0);
  EXPECT_LE(tug.waypoint_index, tug.waypoint_count);
  EXPECT_NE(tug.waypoint_index, 0) << "the route is not over";
  EXPECT_TRUE(g_netplay.connected);
}

// The lines "Weather Received" the console took since it held `before`.
int weather_lines_since(int32_t before) {
  const int32_t added = std::min(g_world.message_count - before, static_cast<int32_t>(g_world.messages.size()));
  int n = 0;
  for (int32_t i = 0; i < added; ++i)
    n += std::strcmp(g_world.messages[static_cast<size_t>(i)].data(), "Weather Received") == 0 ? 1 : 0;
  return n;
}

TEST_F(netplay_peers_display, a_flood_of_a_peers_weather_is_applied_once_then_the_latest_a_second_later) {
  if (!start_world("situations\\Harbour Departure.txt")) GTEST_SKIP() << "no GL device";
  ASSERT_TRUE(host_and_join());
  const int32_t before = g_world.message_count;
  // The peer's scene is this one: its weather is the harbour's, with the
  // rain it sets each time.
  peer.scene_link.fill_weather(peer, peer.weather);
  constexpr int sent = 50;
  for (int i = 1; i <= sent; ++i) {
    peer.weather.rain = static_cast<float>(i) / sent;
    ASSERT_TRUE(peer.send_message(netplay_weather, every_player_slot)) << i;
  }
  ASSERT_TRUE(frames_until([&] { return weather_lines_since(before) > 0; }, 5));
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_EQ(weather_lines_since(before), 1) << "within a second of the first";
  EXPECT_NEAR(g_scene.sky.rain.intensity(), 1.0f / sent, 0.01f);
  ASSERT_TRUE(frames_until([&] { return weather_lines_since(before) == 2; }, 10));
  EXPECT_NEAR(g_scene.sky.rain.intensity(), 1.0f, 0.01f) << "the latest";
  for (int i = 0; i < 15; ++i) frame();
  EXPECT_EQ(weather_lines_since(before), 2);
}

}  // namespace
