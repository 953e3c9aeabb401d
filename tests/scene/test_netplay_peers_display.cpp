// Peers through a real session on loopback into the started harbour: this
// program hosts with its own scene table, a second session joins. A state
// naming a waypoint before the first of any list is refused where the
// record is checked; after the peer's five seconds of silence the tug's own
// autopilot steps on with its route, its waypoint index still one of the
// route's. A flood of the peer's weather is applied once, then once a
// second the latest. Every field of a state record at the ends of its type
// and at a million, from the peer and from a replay file, leaves the tug
// whole and every control in its range.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/globals.h"
#include "network/netplay.h"
#include "platform/win/win.h"
#include "support_quiet_netplay.h"
#include "support_vehicle_ranges.h"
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
    clock_ms += static_cast<uint32_t>(step_ms);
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
  int32_t step_ms = frame_ms;
};

TEST_F(netplay_peers_display, a_state_naming_no_waypoint_is_refused_and_the_autopilot_steps_on_after_silence) {
  if (!start_world("situations\\Harbour Departure.txt")) GTEST_SKIP() << "no GL device";
  const drawn_passes_left_out bodies_only;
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

namespace {

using record = vehicle_state_record;

// One field of a state record, and whether a record may carry it at its
// end together with the others: all but the place and the velocity, which
// a record carries whole or not at all, and the station and waypoint
// numbers, which name entries of tables.
struct record_field {
  const char* name;
  float& (*number)(record&);
  int32_t& (*whole)(record&);
  uint8_t& (*flag)(record&);
  bool with_the_rest;
};

#define NUMBER(f) {#f, [](record& r) -> float& { return r.f; }, nullptr, nullptr, true}
#define WHOLE(f, rest) {#f, nullptr, [](record& r) -> int32_t& { return r.f; }, nullptr, rest}
#define FLAG(f) {#f, nullptr, nullptr, [](record& r) -> uint8_t& { return r.f; }, true}
#define PLACE(f) {#f, [](record& r) -> float& { return r.f; }, nullptr, nullptr, false}

// Every field but the time, which any value may have, and the crashed
// byte, which says the sender's vehicle crashed and so crashes this one.
const record_field record_fields[] = {
    NUMBER(heading), NUMBER(pitch), NUMBER(roll), NUMBER(alpha_or_azipod_1), NUMBER(beta_or_azipod_2),
    PLACE(velocity.x), PLACE(velocity.y), PLACE(velocity.z), PLACE(position.x), PLACE(position.y),
    PLACE(position.z), NUMBER(controls.x), NUMBER(controls.y), NUMBER(controls.z), NUMBER(throttle),
    NUMBER(pitch_or_jib), NUMBER(mixture_or_main_sail), NUMBER(load_factor), NUMBER(left_throttle_or_rotor_speed),
    NUMBER(rpm_2_or_torque), NUMBER(rpm_1_or_rpm), NUMBER(main_boom_or_fuel), NUMBER(jib_boom_or_trim),
    NUMBER(aim_bearing_or_bow_thruster), NUMBER(aim_elevation_or_stern_thruster), FLAG(engine_on),
    FLAG(gear_down), FLAG(cable_down), FLAG(horn), FLAG(lights_on), FLAG(touching), FLAG(in_water),
    FLAG(stalled), FLAG(boost), FLAG(weapon_fired), WHOLE(switches_or_flaps, true), WHOLE(lights_or_spoilers, true),
    WHOLE(target_waypoint, false), WHOLE(selected_station, false),
};

#undef NUMBER
#undef WHOLE
#undef FLAG
#undef PLACE

// A field at the end of its type, at the other end, and at a million.
struct extreme {
  const char* name;
  float number;
  int32_t whole;
  uint8_t flag;
};
constexpr extreme extremes[] = {
    {"the top", 3.4e38f, INT32_MAX, 255}, {"the bottom", -3.4e38f, INT32_MIN, 2}, {"a million", 1.0e6f, 1000000, 128}};

void set_extreme(const record_field& f, const extreme& e, record& r) {
  if (f.number) f.number(r) = e.number;
  if (f.whole) f.whole(r) = e.whole;
  if (f.flag) f.flag(r) = e.flag;
}

// Every field that may be carried with the rest at its end at once.
void set_all_extreme(const extreme& e, record& r) {
  for (const record_field& f : record_fields)
    if (f.with_the_rest) set_extreme(f, e, r);
}

constexpr const char* harbour_departure = "situations\\Harbour Departure.txt";

// The harbour as the situation starts it, loaded afresh for each row; the
// tug's index, or -1.
int harbour_with_tug() {
  if (!g_scene.load_situation(harbour_departure)) return -1;
  for (int32_t i = 0; i < g_scene.present_vehicle_count(); ++i) {
    const vehicle* v = g_scene.vehicles[static_cast<size_t>(i)];
    if (v && !v->is_user_vehicle && v->has_azipods) return i;
  }
  return -1;
}

// Every vehicle of the scene crashed or broken, one line each; "" when none.
std::string scene_vehicles_wrecked() {
  std::string found;
  for (int32_t i = 0; i < g_scene.present_vehicle_count(); ++i) {
    const vehicle* v = g_scene.vehicles[static_cast<size_t>(i)];
    if (v && !crashed_or_broken(*v).empty()) found += std::string(v->vehicle_name) + ":" + crashed_or_broken(*v) + "\n";
  }
  return found;
}

// Frames of 20 ms: the peer's five seconds of silence, and twenty
// simulated seconds after it.
constexpr int32_t extreme_step_ms = 20;
constexpr int silence_frames = 5000 / extreme_step_ms + 20;
constexpr int simulated_frames = 20000 / extreme_step_ms;
constexpr int settle_frames = 500 / extreme_step_ms;

}  // namespace

// Frames of the host's world, each watched for a body refreshed and for
// the tug's controls out of range; the first finding of each is kept.
struct watched_frames {
  netplay_peers_display& test;
  vehicle& tug;
  std::string refreshed, out_of_range, crash;
  bool run(int n, const std::function<bool()>& done = nullptr) {
    for (int i = 0; i < n; ++i) {
      if (done && done()) return true;
      g_world.status_text[0] = '\0';
      test.frame();
      if (refreshed.empty() && std::strstr(g_world.status_text, "Refresh in body calculation"))
        refreshed = g_world.status_text;
      if (out_of_range.empty()) out_of_range = controls_out_of_range(tug);
      if (crash.empty() && tug.crashed) crash = std::string("the status line read \"") + g_world.status_text + "\"";
    }
    return !done || done();
  }
};

// For each end: the peer takes the tug with a sound state of it, then
// sends it again a second later each time with one field at that end, then
// with every field that may be so at once, and falls silent. The tug is
// driven by what it took, then its own autopilot steps on for twenty
// seconds.
TEST_F(netplay_peers_display, every_record_field_at_its_ends_from_a_peer_leaves_the_tug_whole_and_in_range) {
  if (!start_world(harbour_departure)) GTEST_SKIP() << "no GL device";
  const drawn_passes_left_out bodies_only;
  ASSERT_TRUE(host_and_join());
  step_ms = extreme_step_ms;
  const int32_t key = owner_key(g_netplay.players[1]);
  for (const extreme& x : extremes) {
    SCOPED_TRACE(x.name);
    const int32_t tug_index = harbour_with_tug();
    ASSERT_GE(tug_index, 0);
    vehicle& tug = *g_scene.vehicles[static_cast<size_t>(tug_index)];
    g_app.log_text[0] = '\0';
    watched_frames frames{*this, tug, "", "", ""};
    // Afloat and under way before its state is taken.
    frames.run(settle_frames);
    record sound;
    fill_state_record(tug, g_world.now_ms, sound);
    ASSERT_TRUE(peer.send_vehicle_state(tug_index, sound));
    ASSERT_TRUE(frames.run(50, [&] { return tug.remote_driven == key; }));
    // One record every 200 ms of the sender's clock, as they arrive here.
    int32_t later = 0;
    std::string first_out;
    auto send = [&](record r, const char* what) {
      r.time = sound.time + 200 * ++later;
      EXPECT_TRUE(peer.send_vehicle_state(tug_index, r));
      frames.run(200 / extreme_step_ms);
      if (!frames.out_of_range.empty() && first_out.empty()) first_out = what;
    };
    for (const record_field& f : record_fields) {
      record r = sound;
      set_extreme(f, x, r);
      send(r, f.name);
    }
    record all = sound;
    set_all_extreme(x, all);
    send(all, "every field");
    ASSERT_TRUE(frames.run(silence_frames, [&] { return tug.remote_driven == 0; }));
    frames.run(simulated_frames);
    EXPECT_EQ(frames.refreshed, "");
    EXPECT_EQ(frames.out_of_range, "") << "first after " << first_out;
    EXPECT_EQ(scene_vehicles_wrecked(), "") << frames.crash;
    EXPECT_EQ(log_count("not a number"), 0) << g_app.log_text;
  }
  EXPECT_TRUE(g_netplay.connected);
}

// The same records in replay files, written as the vehicle page saves a
// replay and loaded as it loads one: a file with one field at an end (or
// every field that may be) between two sound states is refused whole or
// loads; for each end the ones that load, 100 ms apart, are then played
// through in one file, the replay cleared as the page clears it, and the
// tug simulated on for twenty seconds.
TEST_F(netplay_peers_display, every_record_field_at_its_ends_in_a_replay_file_leaves_the_tug_whole_and_in_range) {
  if (!start_world(harbour_departure)) GTEST_SKIP() << "no GL device";
  const drawn_passes_left_out bodies_only;
  // Replays of this test's own, not the data tree's.
  std::error_code e;
  std::filesystem::remove("replays", e);
  ASSERT_TRUE(std::filesystem::create_directory("replays", e)) << e.message();
  clock_ms = static_cast<uint32_t>(g_world.now_ms);
  step_ms = extreme_step_ms;
  for (const extreme& x : extremes) {
    SCOPED_TRACE(x.name);
    const int32_t tug_index = harbour_with_tug();
    ASSERT_GE(tug_index, 0);
    vehicle& tug = *g_scene.vehicles[static_cast<size_t>(tug_index)];
    auto write = [&tug](const std::vector<record>& records) {
      for (size_t k = 0; k < records.size(); ++k) tug.state_records[k] = records[k];
      tug.record_count = static_cast<int32_t>(records.size());
      tug.track_count = tug.trail_point_count = 0;
      return tug.write_replay("replays\\extreme");
    };
    g_app.log_text[0] = '\0';
    watched_frames frames{*this, tug, "", "", ""};
    frames.run(settle_frames);
    record sound;
    fill_state_record(tug, g_world.now_ms, sound);
    std::vector<record> taken{sound};
    auto next = [&taken](record r) {
      r.time = taken.back().time + 100;
      return r;
    };
    auto try_record = [&](const record& r, const char* what) {
      SCOPED_TRACE(what);
      ASSERT_TRUE(write({sound, r, next(r)}));
      if (tug.load_replay("replays\\extreme"))
        taken.push_back(r);
      else
        EXPECT_EQ(log_count("not loaded: record 1 is damaged"), 1) << g_app.log_text;
      g_app.log_text[0] = '\0';
    };
    for (const record_field& f : record_fields) {
      record r = next(sound);
      set_extreme(f, x, r);
      try_record(r, f.name);
    }
    record all = next(sound);
    set_all_extreme(x, all);
    try_record(all, "every field");
    taken.push_back(next(sound));
    ASSERT_TRUE(write(taken));
    ASSERT_TRUE(tug.load_replay("replays\\extreme"));
    frames.run(static_cast<int>(taken.size()) * 100 / extreme_step_ms);
    tug.clear_recordings();
    frames.run(simulated_frames);
    EXPECT_EQ(frames.refreshed, "");
    EXPECT_EQ(frames.out_of_range, "");
    EXPECT_EQ(scene_vehicles_wrecked(), "") << frames.crash;
    EXPECT_EQ(log_count("not a number"), 0) << g_app.log_text;
  }
}
