// Changing the own vehicle with the key command, round all the vehicles of
// a sample situation three times: the camera goes from vehicle to vehicle
// across the floating origin's cells, and every vehicle keeps its place on
// the globe (it moves no further than its own speed takes it), the clock
// moves only with the time that passed, and the last position written
// afterwards reads back with every vehicle where it is. A program that
// joined a session does the same with the host's vehicles, its own keys
// putting the camera by each vehicle it takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/globals.h"
#include "network/netplay.h"
#include "scene/scene_services.h"
#include "situations/situation.h"
#include "support_free_port.h"
#include "support_quiet_netplay.h"
#include "support_world_frame.h"
#include "vehicle/vehicle.h"

namespace {

// ms: the fixed frame step the clock is driven by.
constexpr uint32_t step_ms = 33;
constexpr int frames_per_change = 6;
constexpr int rounds = 3;
constexpr int32_t change_vehicle_command = 53;
constexpr float metres_per_degree = 111120.0f;
constexpr float pi_f = 3.14159265f;

struct geo_point {
  float east = 0, north = 0;
};

geo_point geo_of(const vehicle& v) {
  geo_point p;
  g_world.world_to_geo(&p.east, &p.north, v.frame->world_x(), v.frame->world_z());
  return p;
}

// Metres between two nearby geographic points.
float metres_between(geo_point a, geo_point b) {
  const float dn = (b.north - a.north) * metres_per_degree;
  const float de = (b.east - a.east) * metres_per_degree * std::cos(a.north * pi_f / 180.0f);
  return std::sqrt(dn * dn + de * de);
}

struct vehicle_change_display : world_window_test {
  vehicle_change_display() : world_window_test("vehicle_change_display", true) {}

  static void tab_round_every_vehicle() {
    // A steady clock of whole frame steps, so that what a vehicle may move
    // in a frame is known.
    use_fixed_frame_clock(step_ms);
    const int32_t n = g_scene.present_vehicle_count();
    ASSERT_GT(n, 1);
    std::vector<geo_point> at(static_cast<size_t>(n));
    std::vector<float> speed(static_cast<size_t>(n));
    auto note = [&] {
      for (int32_t i = 0; i < n; ++i) {
        const vehicle& v = *g_scene.vehicles[static_cast<size_t>(i)];
        at[static_cast<size_t>(i)] = geo_of(v);
        speed[static_cast<size_t>(i)] = vec3_length(v.velocity);
      }
    };
    note();
    // Where each vehicle stood before the changes, and how far its speed
    // may have taken it since, m.
    const std::vector<geo_point> start = at;
    std::vector<float> may_travel(static_cast<size_t>(n), 0.0f);
    // Resting where they stood, none of them hits the ground or breaks.
    std::vector<uint8_t> crashed(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) crashed[static_cast<size_t>(i)] = g_scene.vehicles[static_cast<size_t>(i)]->crashed;
    const float start_hour = g_world.time_of_day;
    const int32_t start_zone = g_world.time_zone;
    uint32_t elapsed_ms = 0;

    for (int change = 0; change < rounds * n; ++change) {
      int32_t own = -1;
      for (int32_t i = 0; i < n; ++i)
        if (g_scene.vehicles[static_cast<size_t>(i)] == g_scene.own_vehicle) own = i;
      execute_command(change_vehicle_command);
      ASSERT_EQ(g_scene.own_vehicle, g_scene.vehicles[static_cast<size_t>((own + 1) % n)]) << change;
      for (int f = 0; f < frames_per_change; ++f) {
        const float hour = g_world.time_of_day;
        g_scene.update();
        elapsed_ms += step_ms;
        const float dt = g_world.frame_time;
        for (int32_t i = 0; i < n; ++i) {
          const vehicle& v = *g_scene.vehicles[static_cast<size_t>(i)];
          const geo_point now = geo_of(v);
          // Twice the distance its faster speed of the two frames covers,
          // and half a metre for a vehicle settling on the water.
          const float may = 2.0f * std::max(speed[static_cast<size_t>(i)], vec3_length(v.velocity)) * dt + 0.5f;
          may_travel[static_cast<size_t>(i)] += may;
          EXPECT_LE(metres_between(at[static_cast<size_t>(i)], now), may)
              << v.vehicle_name << " (" << i << ") with the camera on "
              << (g_scene.own_vehicle ? g_scene.own_vehicle->vehicle_name : "none") << ", change " << change;
        }
        note();
        // The clock moves by the second it counts, never backward, never by
        // a jump of the time zone.
        const float step_hours = g_world.time_of_day - hour;
        EXPECT_GE(step_hours, 0.0f) << change;
        EXPECT_LT(step_hours, 2.0f / 3600.0f) << change;
        // One broken frame tells the story; the frames after it repeat it.
        if (HasFailure()) return;
      }
    }
    for (int32_t i = 0; i < n; ++i) {
      const vehicle& v = *g_scene.vehicles[static_cast<size_t>(i)];
      EXPECT_EQ(v.crashed, crashed[static_cast<size_t>(i)]) << v.vehicle_name << " (" << i << ")";
    }
    EXPECT_EQ(g_world.time_zone, start_zone);
    EXPECT_NEAR((g_world.time_of_day - start_hour) * 3600.0f, static_cast<float>(elapsed_ms) / 1000.0f, 1.5f);

    // The last position as the program writes it reads back with every
    // vehicle where it stands now, which is where it stood before the
    // changes or as far from there as it went.
    const char* last = "situations\\# Last Position.txt";
    ASSERT_TRUE(g_scene.save_situation(last, nullptr, false));
    situation read;
    ASSERT_TRUE(read.read(last));
    ASSERT_EQ(read.vehicle_count, n);
    for (int32_t i = 0; i < n; ++i) {
      const vehicle& v = *g_scene.vehicles[static_cast<size_t>(i)];
      EXPECT_STREQ(read.vehicle_name[static_cast<size_t>(i)].data(), v.vehicle_name);
      const geo_point saved{read.vehicle_east[static_cast<size_t>(i)], read.vehicle_north[static_cast<size_t>(i)]};
      EXPECT_LT(metres_between(geo_of(v), saved), 1.0f) << v.vehicle_name << " (" << i << ")";
      EXPECT_LE(metres_between(start[static_cast<size_t>(i)], saved), may_travel[static_cast<size_t>(i)] + 1.0f)
          << v.vehicle_name << " (" << i << ")";
    }
  }
};

// What the host of a session sends a joining program, as its own scene
// filled it: where its camera stands and its vehicles.
position_payload g_host_position;
vehicle_list_payload g_host_list;

// The host is a second session in this program: it sends what its scene
// filled and keeps what it hears to itself, for this program's scene is
// the joiner's.
netplay_scene host_table() {
  netplay_scene t = quiet_netplay_scene();
  t.fill_position = [](netplay_session&, position_payload& p) { p = g_host_position; };
  t.fill_vehicle_list = [](netplay_session&, vehicle_list_payload& p) { p = g_host_list; };
  t.apply_vehicle_added = [](netplay_session&, const vehicle_added_payload&) { return true; };
  return t;
}

// Both sessions close however the test ends.
struct session_pair {
  netplay_session host;
  session_pair() {
    host.scene_link = host_table();
    host.close_drain_ms = 50;
    g_netplay.close_drain_ms = 50;
  }
  ~session_pair() {
    g_netplay.close();
    host.close();
    g_netplay.close_drain_ms = netplay_close_drain_ms;
  }
  // A frame of both programs: the host polls, the joiner runs its scene.
  void frame() {
    host.poll();
    g_scene.update();
  }
};

// The joiner's key as the main window passes it to the scene.
void press(int vk) {
  g_scene.handle_window_message(nullptr, WM_KEYDOWN, static_cast<wparam>(vk), 0);
  g_scene.handle_window_message(nullptr, WM_KEYUP, static_cast<wparam>(vk), 0);
}

// Metres from the camera to the vehicle's place in the world.
float camera_distance_to(const vehicle& v) {
  return vec3_length(g_scene.world_position() - v.frame->world_position());
}

}  // namespace

TEST_F(vehicle_change_display, round_the_harbour_three_times_every_vehicle_keeps_its_place) {
  if (!start_world("situations\\Harbour Departure.txt")) GTEST_SKIP() << "no GL device";
  const drawn_passes_left_out bodies_only;
  tab_round_every_vehicle();
}

TEST_F(vehicle_change_display, round_the_fleet_three_times_every_vehicle_keeps_its_place) {
  if (!start_world("situations\\Sample Bay Fleet.txt")) GTEST_SKIP() << "no GL device";
  const drawn_passes_left_out bodies_only;
  tab_round_every_vehicle();
}

// The joiner holds the host's vehicles as the vehicle list placed them; F1
// takes the one nearest the camera and Tab each next one, and the camera
// rides each where it is, as it does without a session.
TEST_F(vehicle_change_display, a_joiner_s_keys_put_the_camera_by_each_of_the_host_s_vehicles) {
  // The host's scene: Harbour Departure, as its own fill sends it.
  if (!start_world("situations\\Harbour Departure.txt")) GTEST_SKIP() << "no GL device";
  const netplay_scene& program = real_netplay_scene();
  program.fill_position(g_netplay, g_host_position);
  program.fill_vehicle_list(g_netplay, g_host_list);
  ASSERT_GT(g_host_list.count, 2);
  // The joining program's own scene: the same scenery, no vehicle.
  g_scene.remove_all_vehicles();

  session_pair sessions;
  ASSERT_TRUE(sessions.host.start(true, "harbour", "", free_udp_port().c_str()));
  const std::string port = std::to_string(sessions.host.local_port());
  ASSERT_TRUE(g_netplay.start(false, "pilot", "127.0.0.1", port.c_str()));
  for (int i = 0; i < 1000 && g_scene.present_vehicle_count() < g_host_list.count; ++i) sessions.frame();
  const int32_t n = g_scene.present_vehicle_count();
  ASSERT_EQ(n, g_host_list.count);
  ASSERT_EQ(g_scene.own_vehicle, nullptr);

  auto camera_rides = [&](const char* key) {
    for (int f = 0; f < frames_per_change; ++f) sessions.frame();
    const vehicle* v = g_scene.own_vehicle;
    ASSERT_NE(v, nullptr) << key;
    EXPECT_EQ(g_scene.parent, v->view_frame) << key << " onto " << v->vehicle_name;
    EXPECT_LT(camera_distance_to(*v), std::max(10.0f, v->model_size)) << key << " onto " << v->vehicle_name;
  };
  press(VK_F1);
  camera_rides("F1");
  for (int32_t change = 0; change < n; ++change) {
    press(VK_TAB);
    camera_rides("Tab");
  }
}
