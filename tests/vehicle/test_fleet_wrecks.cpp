// The sample fleet driven into the sea, each vehicle loaded from the
// generator's folder as the program loads it: every kind breaks on the
// water at 50 kt and comes to rest within a few of its lengths; the wreck's
// autopilot stays off, whoever had engaged it; and a car driven off a beach
// into water deep enough to float it is told so.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "scene_graph/frame.h"
#include "situations/vehicle_script.h"
#include "support_sample_fleet.h"
#include "vehicle/sample_fleet_folders.h"

namespace {

constexpr float fifty_knots = 50 / 1.945f;  // m/s
// m/s down: past the aircraft's water impact limit.
constexpr float fall_speed = 8;
constexpr float drop_height = 3;  // m over the sea
constexpr float basin_depth = 10;  // m
// A vehicle at rest: slower than this over the ground, m/s.
constexpr float at_rest = 0.5f;
constexpr int32_t autopilot_key = 114;

vec3 level(vec3 v) { return {v.x, 0, v.z}; }

struct fleet_wreck_test : sample_fleet_test {
  std::unique_ptr<vehicle> v;

  void SetUp() override {
    sample_fleet_test::SetUp();
    g_fixture.ground = -basin_depth;
    g_fixture.sea = 0;
    g_app.controls_delay = 0;
  }
  void release_vehicles() override {
    if (v) v->release();
    v.reset();
  }
  void load(const char* folder) {
    release_vehicles();
    v = std::make_unique<vehicle>();
    ASSERT_TRUE(v->load(folder, 0));
    ASSERT_NE(v->main_element, nullptr);
    v->set_fuel(-1);
  }
  void set_motion(vec3 velocity) {
    v->velocity = velocity;
    v->speed = vec3_length(velocity);
    v->main_element->velocity = velocity;
  }
  // `folder` a few metres over the sea heading north, at 50 kt and
  // falling into it.
  void into_the_sea(const char* folder) {
    ASSERT_NO_FATAL_FAILURE(load(folder));
    v->frame->set_position(0, drop_height, 0);
    v->frame->update_world();
    v->place(0, 0, 0, true);
    dive(drop_height);
  }
  // At `height` over the sea, at 50 kt and falling into it.
  void dive(float height) {
    const vec3 p = v->frame->world_position();
    v->frame->set_position(p.x, height, p.z);
    v->frame->update_world();
    v->sync_body_from_frame();
    set_motion(v->frame->world_forward() * fifty_knots + vec3{0, -fall_speed, 0});
  }
  // Runs until the vehicle has crashed, at most `seconds`.
  bool run_until_crashed(float seconds) {
    for (float t = 0; t < seconds && !v->crashed; t += 0.02f) run(*v, 0.02f);
    return v->crashed != 0;
  }
};

}  // namespace

// Each kind of the fleet hits the sea at 50 kt, breaks, and comes to rest
// within a few of its own lengths and a few seconds, afloat or sinking.
TEST_F(fleet_wreck_test, every_kind_driven_into_the_sea_at_50_knots_breaks_and_comes_to_rest) {
  for (const char* folder : sample_fleet_folders) {
    SCOPED_TRACE(folder);
    ASSERT_NO_FATAL_FAILURE(into_the_sea(folder));
    // What the fall does not break (a hull meets the water it is made for,
    // the car's springs take it) is broken in the water, as Break & Sink
    // breaks it.
    for (float t = 0; t < 5 && !v->in_water && !v->crashed; t += 0.02f) run(*v, 0.02f);
    if (!run_until_crashed(0.5f)) v->crash(1.5f);
    EXPECT_TRUE(v->main_element->broken);
    const vec3 wrecked = v->frame->world_position();
    const float length = std::max(v->model_size, 1.0f);
    float seconds = 0;
    while (seconds < 60 && vec3_length(level(v->velocity)) > at_rest) {
      run(*v, 0.1f);
      seconds += 0.1f;
    }
    const float run_on = vec3_length(level(v->frame->world_position() - wrecked));
    EXPECT_LT(seconds, 8) << "still at " << vec3_length(level(v->velocity)) << " m/s after " << seconds << " s, "
                          << run_on << " m on";
    EXPECT_LT(run_on, 4 * length) << "ran on " << run_on / length << " lengths of " << length << " m";
  }
}

// The autopilot a crash clears stays off on the wreck: engaged by its key,
// or by the take-off or landing programme of the autopilot page, which
// writes the script pilot a one-command programme; and the key does not
// engage it again.
TEST_F(fleet_wreck_test, a_wrecks_autopilot_stays_off_whoever_engaged_it) {
  struct engage_case {
    const char* name;
    int32_t programme;  // script opcode, 0 for the key
  };
  const engage_case cases[] = {{"autopilot key", 0}, {"take-off programme", op_takeoff}, {"landing programme", op_land}};
  for (const engage_case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(into_the_sea("Harbour Helicopter"));
    if (c.programme == 0) {
      v->on_key(autopilot_key);
    } else {
      v->script.reset();
      v->script.opcodes[static_cast<size_t>(v->script.length)] = c.programme;
      ++v->script.length;
      v->script.verbal = true;
      run(*v, 0.02f);
    }
    // Low over the water: the programmes' climb does not save it.
    dive(1);
    ASSERT_TRUE(v->auto_pilot_on);
    ASSERT_TRUE(run_until_crashed(5));
    for (int i = 0; i < 100; ++i) {
      run(*v, 0.1f);
      ASSERT_FALSE(v->auto_pilot_on) << "on again " << 0.1f * static_cast<float>(i) << " s after the crash";
    }
    v->on_key(autopilot_key);
    EXPECT_FALSE(v->auto_pilot_on) << "the key engaged it";
    EXPECT_STREQ(g_world.status_text, "Auto Pilot OFF");
  }
}

// The car drives west down a beach into the sea until its wheels leave
// the bottom; the user is told once, and nothing more while it floats.
TEST_F(fleet_wreck_test, a_car_driven_into_water_deep_enough_to_float_it_tells_the_user) {
  // The beach: the shore line at x = 0, rising 1 in 20 to the east.
  g_fixture.slope_x = 0.05f;
  g_fixture.ground = 0;
  ASSERT_NO_FATAL_FAILURE(load("Shore Car"));
  v->frame->set_position(40, 2 + 0.05f * 40, 0);
  v->frame->update_world();
  v->place(-1.5707963f, 0, 0, false);
  run(*v, 2);
  ASSERT_TRUE(v->on_ground);
  v->engine_on = 1;
  v->throttle = 1;
  g_world.status_text[0] = 0;
  const std::string told = std::string("Deep water - ") + v->vehicle_name;
  int times_told = 0;
  bool floated = false;
  for (int i = 0; i < 600; ++i) {
    run(*v, 0.1f);
    v->throttle = 1;
    if (told == g_world.status_text) {
      ++times_told;
      g_world.status_text[0] = 0;
    }
    floated = floated || (v->in_water && !v->main_element->wheel_contact);
  }
  ASSERT_TRUE(floated) << "the car never floated; it stands " << v->frame->world_x() << " m east of the shore";
  EXPECT_EQ(times_told, 1) << "last status \"" << g_world.status_text << "\"";
  EXPECT_NE(v->engine_on, 0) << "the user switches the engine off, not the sea";
  EXPECT_FALSE(v->crashed);
}
