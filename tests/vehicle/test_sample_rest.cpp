// The sample fleet at the start of the sample situations: each vehicle
// loaded from the generator's folder as the program loads it, put where the
// sample situations put it and started as a situation starts it (at rest
// with gear down, or flying), then run for some seconds of a fixed clock.
// Nothing may report an impact or crash, and the land vehicles and aircraft
// stand on their gear where they were put.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "platform/gfx/gfx.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "support_sample_fleet.h"
#include "tools/datagen/sample_fleet.h"
#include "tools/datagen/sample_placement.h"

namespace {

// m: the plain behind the harbour, and a sea far below it.
constexpr float plain_height = 16.0f;

// The fixture's ground (flat or sloping east) by metres east and north.
float fixture_ground(double east, double) {
  return g_fixture.ground + g_fixture.slope_x * static_cast<float>(east);
}

// The lowest foot's height over the ground under it, m, for the vehicle as
// it stands now.
float lowest_clearance(const vehicle& v, const std::vector<contact_foot>& feet) {
  float lowest = 1e30f;
  const mat4& m = v.main_element->world;
  for (const contact_foot& f : feet) {
    const vec3 p = vec3_transform_coord(vec3{f.x, f.y, f.z}, m);
    lowest = std::min(lowest, p.y - fixture_ground(p.x, p.z));
  }
  return lowest;
}

struct sample_rest_test : sample_fleet_test {
  std::unique_ptr<vehicle> v;

  void SetUp() override {
    sample_fleet_test::SetUp();
    g_fixture.ground = plain_height;
    g_fixture.sea = -100;
  }
  void release_vehicles() override {
    if (v) v->release();
    v.reset();
  }

  // Loaded and put with its origin at `altitude`, heading `heading`, at
  // rest with gear down and engine off, as a situation puts a vehicle less
  // than 10 m above the ground.
  void put_at_rest(const char* folder, float altitude, float heading) {
    v = std::make_unique<vehicle>();
    ASSERT_TRUE(v->load(folder, 0));
    ASSERT_NE(v->main_element, nullptr);
    v->set_fuel(-1);
    v->frame->set_position(0, altitude, 0);
    v->frame->set_rotation(heading, 0, 0);
    v->frame->update_world();
    v->heading = heading;
    v->throttle = 0.5f;
    v->brake = 0;
    v->parking_brake = 0;
    v->engine_on = 0;
    v->gear_down = 1;
    v->speed = 0;
    v->velocity = {};
    v->sync_body_from_frame();
    v->settle_on_object();
  }
};

}  // namespace



TEST_F(sample_rest_test, land_vehicles_and_aircraft_put_at_rest_stand_still_without_an_impact) {
  struct ground_case {
    float slope, heading;
  };
  // Flat, and sloping 6 % east under four headings, so that every foot,
  // wherever the heading turns it, starts on or above the ground.
  const ground_case grounds[] = {{0, 0}, {0.06f, 0}, {0.06f, 1.0f}, {0.06f, 2.5f}, {0.06f, -2.0f}};
  for (int i : {4, 5, 6, 7}) {
    const char* folder = sample_fleet_folders[i];
    std::vector<contact_foot> feet;
    ASSERT_TRUE(load_contact_feet(root, folder, &feet)) << folder;
    for (const ground_case& g : grounds) {
      SCOPED_TRACE(std::string(folder) + " slope " + std::to_string(g.slope) + " heading " + std::to_string(g.heading));
      g_fixture.slope_x = g.slope;
      g_world.status_text[0] = 0;
      g_world.now_ms = 100000;
      put_at_rest(folder, rest_altitude(feet, 0, 0, g.heading, fixture_ground), g.heading);
      if (HasFatalFailure()) return;
      const float clearance = lowest_clearance(*v, feet);
      EXPECT_GE(clearance, 0) << "a foot starts inside the ground";
      EXPECT_LT(clearance, 0.06f) << "the vehicle starts in the air";
      const float y0 = v->frame->world_y();
      for (int k = 0; k < 250 && !g_world.status_text[0]; ++k) run(*v, 0.02f);
      EXPECT_STREQ(g_world.status_text, "");
      EXPECT_FALSE(v->crashed);
      // On the slope the car may roll, its brakes off as a situation
      // starts it; on flat ground everything stays where it was put.
      if (g.slope == 0) {
        // The gear springs give under the weight, by up to their travel.
        EXPECT_NEAR(v->frame->world_y(), y0, 0.3f) << "settled where it was put";
        EXPECT_LT(vec3_length(v->velocity), 0.1f);
      }
      v->release();
      v.reset();
    }
  }
}

TEST_F(sample_rest_test, the_helicopter_and_the_airplane_stay_at_rest_on_the_slowest_frames_the_clock_allows) {
  // Frames of 100 ms, the clock's longest, cut into as few sub-steps as a
  // frame rate that low allows, and into the usual ten; and at the top
  // simulation rate, 102.4 simulated seconds a frame in the eleven
  // sub-steps of a program drawing 10 frames a second.
  struct row {
    float rate;
    int sub_steps, frames, settled_after;
  };
  const row rows[] = {{1, 1, 300, 20}, {1, 2, 300, 20}, {1, 3, 300, 20}, {1, 10, 300, 20}, {1024, 11, 4, 1}};
  for (int i : {5, 4}) {
    const char* folder = sample_fleet_folders[i];
    std::vector<contact_foot> feet;
    ASSERT_TRUE(load_contact_feet(root, folder, &feet)) << folder;
    for (const row& r : rows) {
      SCOPED_TRACE(std::string(folder) + ", rate " + std::to_string(r.rate) + ", " + std::to_string(r.sub_steps) +
                   " sub-steps");
      g_world.status_text[0] = 0;
      g_world.now_ms = 100000;
      put_at_rest(folder, rest_altitude(feet, 0, 0, 0, fixture_ground), 0);
      if (HasFatalFailure()) return;
      const float y0 = v->frame->world_y();
      g_world.real_frame_time = 0.1f;
      g_world.frame_time = r.rate * g_world.real_frame_time;
      g_world.sub_steps = r.sub_steps;
      g_world.sub_step = g_world.frame_time / static_cast<float>(r.sub_steps);
      float highest_speed = 0;
      for (int k = 0; k < r.frames && !g_world.status_text[0]; ++k) {
        v->update();
        g_world.now_ms += 100;
        if (k >= r.settled_after) highest_speed = std::max(highest_speed, vec3_length(v->velocity));
      }
      EXPECT_STREQ(g_world.status_text, "");
      EXPECT_FALSE(v->crashed);
      EXPECT_LT(highest_speed, 0.1f) << "settled after two seconds, and still";
      EXPECT_NEAR(v->frame->world_y(), y0, 0.3f);
      EXPECT_NEAR(v->pitch, 0, 0.05f);
      EXPECT_NEAR(v->roll, 0, 0.05f);
      v->release();
      v.reset();
    }
  }
}

TEST_F(sample_rest_test, the_airplane_stands_on_its_three_wheels_clear_of_its_wing_tips_and_tail) {
  std::vector<contact_foot> feet;
  ASSERT_TRUE(load_contact_feet(root, "Trainer Plane", &feet));
  put_at_rest("Trainer Plane", rest_altitude(feet, 0, 0, 0.3f, fixture_ground), 0.3f);
  ASSERT_NE(v->main_gear_left, nullptr);
  ASSERT_NE(v->main_gear_right, nullptr);
  ASSERT_NE(v->nose_gear, nullptr);
  run(*v, 3);
  EXPECT_TRUE(v->main_gear_left->wheel_contact);
  EXPECT_TRUE(v->main_gear_right->wheel_contact);
  EXPECT_TRUE(v->nose_gear->wheel_contact);
  EXPECT_FALSE(v->main_element->point_contact) << "a body point touches";
  // Nearly level: the main gear takes more of the weight and sinks more.
  EXPECT_NEAR(v->pitch, 0, 0.05f);
  EXPECT_NEAR(v->roll, 0, 0.01f);
  // The springs give a little under the weight.
  EXPECT_NEAR(v->frame->world_y() - plain_height, plane_origin_height, 0.2f);
}

TEST_F(sample_rest_test, the_airplane_started_in_flight_over_the_island_flies_on_without_an_impact) {
  v = std::make_unique<vehicle>();
  ASSERT_TRUE(v->load("Trainer Plane", 0));
  v->set_fuel(-1);
  // As a situation starts a vehicle more than 10 m above the ground: engine
  // running, gear up, at its reference speed along its heading.
  const float heading = 3.1415927f;
  v->frame->set_position(0, plain_height + 300, 0);
  v->frame->set_rotation(heading, 0, 0);
  v->frame->update_world();
  v->heading = heading;
  v->throttle = 0.5f;
  v->engine_on = 1;
  v->gear_down = 0;
  v->speed = v->reference_speed;
  v->velocity = v->frame->world_forward() * v->speed;
  v->sync_body_from_frame();
  for (int k = 0; k < 250 && !g_world.status_text[0]; ++k) run(*v, 0.02f);
  EXPECT_STREQ(g_world.status_text, "");
  EXPECT_FALSE(v->crashed);
  EXPECT_GT(v->frame->world_y(), plain_height + 250);
}
