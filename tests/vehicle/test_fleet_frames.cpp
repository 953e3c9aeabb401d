// The sample fleet of the fleet situation, 23 vehicles loaded from the
// generator's folders as the program loads them (the eight sample vehicles,
// several of each: boats and submarines under way, cars, helicopters,
// balloons and an airplane ashore, two airplanes aloft), run through the
// vehicle update frame by frame at a fixed clock and seed. Every frame of
// theirs runs without allocating, and two runs from the same start reach
// the same states.
//
// This program's allocations are counted by a replacement of the global
// operator new that forwards to malloc.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "platform/gfx/gfx.h"
#include "platform/random.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "support_sample_fleet.h"
#include "tests/dynamics/support_allocation_count.h"
#include "tools/datagen/sample_fleet.h"
#include "vehicle/autopilot.h"
#include "vehicle/sample_fleet_folders.h"

namespace {

constexpr float frame_seconds = 1.0f / 30.0f;
constexpr int32_t frame_ms = 33;
// Frames before the count starts: the recorders take their first samples.
constexpr int settle_frames = 30;
constexpr int counted_frames = 150;

enum kind { launch, sloop, tug, submarine, plane, helicopter, balloon, car };

// Where each of the 23 starts: boats in the water west of the coast, the
// land vehicles on the rising ground east of it, two airplanes at 300 m.
struct start {
  kind k;
  float x, z, heading;
  bool aloft;
};
constexpr start fleet[] = {
    {launch, -400, 0, 0.0f, false},     {launch, -400, 60, 0.5f, false},   {launch, -400, 120, 1.0f, false},
    {launch, -400, 180, 1.5f, false},   {tug, -500, 0, 2.0f, false},       {tug, -500, 80, 2.5f, false},
    {tug, -500, 160, 3.0f, false},      {submarine, -600, 0, 0.2f, false}, {submarine, -600, 100, 0.4f, false},
    {sloop, -700, 0, 0.8f, false},      {sloop, -700, 60, 1.2f, false},    {sloop, -700, 120, 1.6f, false},
    {car, 2000, 0, 0.0f, false},        {car, 2000, 30, 0.0f, false},      {car, 2000, 60, 0.0f, false},
    {helicopter, 2100, 0, 0.0f, false}, {helicopter, 2100, 40, 0.0f, false},
    {helicopter, 2100, 80, 0.0f, false}, {balloon, 2200, 0, 0.0f, false},  {balloon, 2200, 40, 0.0f, false},
    {plane, 2300, 0, 0.0f, false},      {plane, 0, -300, 1.5f, true},      {plane, 0, 300, -1.5f, true},
};
constexpr int fleet_size = static_cast<int>(sizeof fleet / sizeof fleet[0]);
static_assert(fleet_size == 23);

// What a run leaves in a vehicle, for comparison with another run.
struct vehicle_snapshot {
  mat4 world;
  vec3 velocity;
  std::array<float, 12> values;
};

struct fleet_frames_test : sample_fleet_test {
  std::vector<std::unique_ptr<vehicle>> vehicles;

  void SetUp() override {
    sample_fleet_test::SetUp();
    // Sea level 0; the ground rises 2 m per 100 m east from 20 m down.
    g_fixture.ground = -20;
    g_fixture.slope_x = 0.02f;
    g_fixture.sea = 0;
    g_fixture.wind = {4, 0, 2};
    g_world.wind_x = 4;
    g_world.wind_z = 2;
    g_app.controls_delay = 0;
  }
  void release_vehicles() override { release_fleet(); }
  void release_fleet() {
    for (auto& v : vehicles)
      if (v) v->release();
    vehicles.clear();
  }

  // The fleet loaded and placed afresh, the clock and the generator at
  // their start.
  void load_fleet() {
    release_fleet();
    g_world.now_ms = 100000;
    random_seed(7);
    for (int i = 0; i < fleet_size; ++i) {
      const start& s = fleet[i];
      auto v = std::make_unique<vehicle>();
      ASSERT_TRUE(v->load(sample_fleet_folders[s.k], i)) << sample_fleet_folders[s.k];
      v->frame->set_position(s.x, s.aloft ? 300.0f : 0.0f, s.z);
      v->frame->update_world();
      v->set_fuel(-1);
      v->place(s.heading, 0, 0, s.aloft);
      if (s.k == launch || s.k == tug || s.k == submarine || s.aloft) {
        // Under way on their autopilots: heading, and speed or height.
        v->engine_on = 1;
        v->throttle = 0.7f;
        v->auto_pilot_on = 1;
        v->ap_flags = ap_hdg | ap_alt;
        v->ap_heading = s.heading + 0.5f;
      }
      vehicles.push_back(std::move(v));
    }
  }

  static void frames(std::vector<std::unique_ptr<vehicle>>& fleet_now, int count) {
    g_world.frame_time = g_world.real_frame_time = frame_seconds;
    g_world.sub_steps = 2;
    g_world.sub_step = 0.5f * frame_seconds;
    for (int f = 0; f < count; ++f) {
      for (size_t i = 0; i < fleet_now.size(); ++i) {
        g_world.current_vehicle_index = static_cast<int32_t>(i);
        fleet_now[i]->update();
      }
      g_world.current_vehicle_index = -1;
      g_world.now_ms += frame_ms;
    }
  }

  std::vector<vehicle_snapshot> snapshot() const {
    std::vector<vehicle_snapshot> out;
    for (const auto& v : vehicles) {
      vehicle_snapshot s{};
      s.world = v->frame->world;
      s.velocity = v->main_element ? v->main_element->velocity : v->velocity;
      s.values = {v->speed,    v->heading,  v->pitch,    v->roll,     v->altitude, v->rpm,
                  v->throttle, v->stick_x,  v->stick_y,  v->rudder,   v->load_factor, v->fuel_left};
      out.push_back(s);
    }
    return out;
  }
};

}  // namespace

TEST_F(fleet_frames_test, no_frame_of_the_fleet_allocates) {
  load_fleet();
  ASSERT_EQ(vehicles.size(), static_cast<size_t>(fleet_size));
  frames(vehicles, settle_frames);
  const long before = allocations_made();
  frames(vehicles, counted_frames);
  EXPECT_EQ(allocations_made() - before, 0) << "allocations in " << counted_frames << " frames of 23 vehicles";
  for (const auto& v : vehicles) EXPECT_FALSE(v->crashed) << v->vehicle_name << " " << v->vehicle_index;
}

TEST_F(fleet_frames_test, two_runs_from_the_same_start_reach_the_same_states) {
  load_fleet();
  frames(vehicles, settle_frames + counted_frames);
  const std::vector<vehicle_snapshot> first = snapshot();
  load_fleet();
  frames(vehicles, settle_frames + counted_frames);
  const std::vector<vehicle_snapshot> second = snapshot();
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(std::memcmp(&first[i].world, &second[i].world, sizeof(mat4)), 0) << "vehicle " << i;
    EXPECT_EQ(std::memcmp(&first[i].velocity, &second[i].velocity, sizeof(vec3)), 0) << "vehicle " << i;
    for (size_t k = 0; k < first[i].values.size(); ++k)
      EXPECT_EQ(first[i].values[k], second[i].values[k]) << "vehicle " << i << " value " << k;
  }
  // The boats moved: the comparison is of a fleet under way.
  const vec3 p = vehicles[0]->frame->world_position();
  EXPECT_GT(std::abs(p.z) + std::abs(p.x + 400), 10.0f);
}
