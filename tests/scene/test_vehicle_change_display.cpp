// Changing the own vehicle with the key command, round all the vehicles of
// a sample situation three times: the camera goes from vehicle to vehicle
// across the floating origin's cells, and every vehicle keeps its place on
// the globe (it moves no further than its own speed takes it), the clock
// moves only with the time that passed, and the last position written
// afterwards reads back with every vehicle where it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/globals.h"
#include "situations/situation.h"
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
    steady_frame_clock(step_ms);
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

}  // namespace

TEST_F(vehicle_change_display, round_the_harbour_three_times_every_vehicle_keeps_its_place) {
  if (!start_world("situations\\Harbour Departure.txt")) GTEST_SKIP() << "no GL device";
  tab_round_every_vehicle();
}

TEST_F(vehicle_change_display, round_the_fleet_three_times_every_vehicle_keeps_its_place) {
  if (!start_world("situations\\Sample Bay Fleet.txt")) GTEST_SKIP() << "no GL device";
  tab_round_every_vehicle();
}
