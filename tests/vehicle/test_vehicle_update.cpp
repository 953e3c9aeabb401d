#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "ocean_sky/wake.h"
#include "scene_graph/frame.h"
#include "support_elements.h"
#include "support_world.h"

namespace {

using vehicle_update = world_test;

using call_list = std::vector<std::string>;

bool has(const char* name) { return std::find(g_calls.begin(), g_calls.end(), name) != g_calls.end(); }

// A boat at rest on a sea at `sea` m, heading east into the swell.
std::unique_ptr<vehicle> boat_on_the_water(float sea) {
  g_fixture.sea = sea;
  auto v = world_test::make_vehicle(vehicle_boat, 10, 0, 20);
  v->place(1.5707964f, 0, 0, false);
  return v;
}

}  // namespace

TEST_F(vehicle_update, remote_wins_over_replay_and_records_its_track) {
  record_neighbours();
  auto v = make_vehicle(vehicle_boat, 0, 0, 0);
  v->remote_driven = 3;
  v->replay_on = 1;
  v->update();
  const call_list expected{"interpolate_remote", "update_effects", "trim_sails", "update_level_of_detail",
                           "update_playback_sounds", "update_weapons", "record_track"};
  EXPECT_EQ(g_calls, expected);
}

TEST_F(vehicle_update, a_replayed_vehicle_hands_on_its_bow_wave_and_records_nothing) {
  record_neighbours();
  auto v = make_vehicle(vehicle_boat, 0, 0, 0);
  v->replay_on = 1;
  v->update();
  const call_list expected{"play_replay", "update_effects", "trim_sails", "update_level_of_detail",
                           "update_playback_sounds", "update_weapons", "update_bow_wave"};
  EXPECT_EQ(g_calls, expected);
}

TEST_F(vehicle_update, a_simulated_vehicle_runs_its_steps_in_order) {
  record_neighbours();
  auto v = make_vehicle(vehicle_boat, 0, 0, 0);
  v->auto_sail_on = 1;
  v->update();
  const call_list expected{"autopilot_step", "script_step", "autopilot_controller", "built_in_model",
                           "trim_sails auto", "update_effects", "update_level_of_detail", "update_live_sounds",
                           "update_weapons", "record_track"};
  EXPECT_EQ(g_calls, expected);
}

// A simulated frame longer than the longest frame the clock passes at the
// real rate (100 ms: a raised rate, or a slow frame at it) is cut into
// equal control steps no longer than that: the autopilot, the script, the
// state, the model and the sails run once a step with the step's share of
// the frame, as at the real rate; the effects, sounds, weapons and the
// track once a frame, with the frame's own clock, which is put back.
TEST_F(vehicle_update, a_long_simulated_frame_runs_the_controls_and_model_in_steps_of_at_most_100_ms) {
  struct frame_case {
    float frame_time, real_frame_time;
    int32_t sub_steps;
    int steps;
  };
  const frame_case cases[] = {
      {0.02f, 0.02f, 2, 1},       {0.1f, 0.1f, 10, 1},     {0.1f * 1.00001f, 0.1f, 11, 1},
      {0.16f, 0.1f, 11, 2},       {1.611f, 0.1f, 11, 17},  {0.2667f, 1.0f / 60, 27, 3},
      {102.4f, 0.1f, 11, 1024},   {1000.0f, 0.1f, 11, 1024},
  };
  static std::vector<float> seen;
  for (const frame_case& c : cases) {
    SCOPED_TRACE(c.frame_time);
    record_neighbours();
    g_vehicle_neighbours.autopilot_controller = [](vehicle&) {
      seen.push_back(g_world.frame_time);
      seen.push_back(g_world.real_frame_time);
      seen.push_back(g_world.sub_step * static_cast<float>(g_world.sub_steps));
    };
    g_calls.clear();
    seen.clear();
    auto v = make_vehicle(vehicle_boat, 0, 0, 0);
    scene_proxie& w = g_world;
    w.frame_time = c.frame_time;
    w.real_frame_time = c.real_frame_time;
    w.sub_steps = c.sub_steps;
    w.sub_step = c.frame_time / static_cast<float>(c.sub_steps);
    const float sub_step = w.sub_step;
    v->update();
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "autopilot_step"), c.steps);
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "built_in_model"), c.steps);
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "update_effects"), 1);
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "record_track"), 1);
    ASSERT_EQ(seen.size(), 3u * static_cast<size_t>(c.steps));
    const float share = 1.0f / static_cast<float>(c.steps);
    for (size_t i = 0; i < seen.size(); i += 3) {
      EXPECT_FLOAT_EQ(seen[i], c.frame_time * share);
      EXPECT_FLOAT_EQ(seen[i + 1], c.real_frame_time * share);
      EXPECT_NEAR(seen[i + 2], c.frame_time * share, 1e-6f * c.frame_time);
    }
    EXPECT_EQ(w.frame_time, c.frame_time);
    EXPECT_EQ(w.real_frame_time, c.real_frame_time);
    EXPECT_EQ(w.sub_steps, c.sub_steps);
    EXPECT_EQ(w.sub_step, sub_step);
    EXPECT_EQ(w.control_steps, 1);
  }
}

// A frame's displacement is its movement over the whole frame. Asked inside
// the control steps (a script's aim and shot), its velocity is that
// movement over the frame's time, as outside them: over one step's share
// it read 16 times the speed at x16.
TEST_F(vehicle_update, a_frame_s_velocity_inside_the_control_steps_is_its_movement_over_the_frame) {
  struct rate_case {
    const char* what;
    float frame_time;
    int steps;
  };
  const rate_case cases[] = {{"x1 at 10 frames a second", 0.1f, 1}, {"x16 at 10 frames a second", 1.6f, 16}};
  // What the script step saw of a frame going 5 m/s ((3, 0, 4) m/s): its
  // velocity, speed, components, and its velocity relative to one at rest.
  static frame* asked = nullptr;
  static frame* at_rest = nullptr;
  static std::vector<vec3> seen;
  for (const rate_case& c : cases) {
    SCOPED_TRACE(c.what);
    record_neighbours();
    g_vehicle_neighbours.script_step = [](vehicle&) {
      seen.push_back(asked->velocity());
      seen.push_back({asked->velocity_x(), asked->velocity_y(), asked->velocity_z()});
      seen.push_back({asked->speed(), 0, 0});
      vec3 relative;
      asked->relative_velocity(at_rest, &relative);
      seen.push_back(relative);
    };
    seen.clear();
    frame moving, still;
    asked = &moving;
    at_rest = &still;
    scene_proxie& w = g_world;
    w.frame_time = c.frame_time;
    w.real_frame_time = 0.1f;
    w.sub_steps = 11;
    w.sub_step = c.frame_time / 11;
    moving.displacement = vec3{3, 0, 4} * c.frame_time;
    auto v = make_vehicle(vehicle_boat, 0, 0, 0);
    v->update();
    ASSERT_EQ(seen.size(), 4u * static_cast<size_t>(c.steps));
    for (size_t i = 0; i < seen.size(); i += 4) {
      for (size_t k = 0; k < 2; ++k) {
        EXPECT_NEAR(seen[i + k].x, 3, 1e-4) << "step " << i / 4;
        EXPECT_NEAR(seen[i + k].y, 0, 1e-4) << "step " << i / 4;
        EXPECT_NEAR(seen[i + k].z, 4, 1e-4) << "step " << i / 4;
      }
      EXPECT_NEAR(seen[i + 2].x, 5, 1e-4) << "step " << i / 4;
      EXPECT_NEAR(seen[i + 3].x, -3, 1e-4) << "step " << i / 4;
      EXPECT_NEAR(seen[i + 3].z, -4, 1e-4) << "step " << i / 4;
    }
    // Outside the steps, with the frame's own clock put back.
    EXPECT_NEAR(moving.speed(), 5, 1e-4);
    asked = at_rest = nullptr;
  }
}

// The effects frame hangs under no root the scene steps, so the vehicle
// steps its wakes: a visible wake moves its emitter to the bow point, one
// not drawn since its last step drops its segments. Remote, replayed and
// simulated vehicles alike.
TEST_F(vehicle_update, every_kind_of_vehicle_steps_the_wakes_under_its_effects_frame) {
  struct mode_case {
    const char* name;
    int32_t remote;
    uint8_t replay;
  };
  const mode_case cases[] = {{"remote", 3, 0}, {"replayed", 0, 1}, {"simulated", 0, 0}};
  for (const mode_case& c : cases) {
    record_neighbours();
    g_world.frame_time = g_world.real_frame_time = 0.02f;
    auto v = make_vehicle(vehicle_boat, 10, 0, 20);
    v->remote_driven = c.remote;
    v->replay_on = c.replay;
    wake* seen = nullptr;
    wake* hidden = nullptr;
    ASSERT_EQ(create_wake(v->effects_frame, &seen), S_OK);
    ASSERT_EQ(create_wake(v->effects_frame, &hidden), S_OK);
    for (wake* w : {seen, hidden}) {
      w->segment_length = 7;
      w->forward_offset = 2;
      w->segment_count = 3;
    }
    seen->visible = true;
    hidden->visible = false;
    v->update();
    EXPECT_NEAR(seen->emit_point.x, 10, 1e-4) << c.name;
    EXPECT_NEAR(seen->emit_point.z, 22, 1e-4) << c.name << ": 2 m ahead of the frame, heading north";
    EXPECT_EQ(seen->segment_count, 3) << c.name << ": no ribbon buffers, nothing laid";
    EXPECT_EQ(hidden->segment_count, 0) << c.name << ": not drawn, so emptied";
    EXPECT_EQ(v->effects_frame->child_count, 2) << c.name;
  }
}

TEST_F(vehicle_update, an_element_list_selects_the_element_model_and_an_unknown_type_runs_none) {
  record_neighbours();
  auto v = make_vehicle(vehicle_boat, 0, 0, 0);
  v->element_count = 1;
  v->update();
  EXPECT_TRUE(has("model_elements"));
  EXPECT_FALSE(has("built_in_model"));
  EXPECT_TRUE(has("autopilot_controller"));
  g_calls.clear();
  v->type = 13;
  v->update();
  EXPECT_FALSE(has("model_elements"));
  EXPECT_FALSE(has("autopilot_controller"));
  EXPECT_TRUE(has("record_track"));
}

// The lines of the body's step name the vehicle, as the other status lines
// do, whatever its main element is called: nothing (a tree of components
// under a built-in model) or the element file's block word "body".
TEST_F(vehicle_update, the_body_steps_lines_name_the_vehicle) {
  struct row {
    const char* what;
    bool elements;
    const char* main_element_name;
  };
  const row rows[] = {{"a built-in model's unnamed main element", false, ""},
                      {"an element model's main element \"body\"", true, "body"}};
  const float nan = std::nanf("");
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    g_fixture.ground = -1;
    auto v = make_vehicle(vehicle_boat, 0, 0, 0);
    std::snprintf(v->vehicle_name, sizeof v->vehicle_name, "%s", "Harbour Tug");
    if (r.elements) give_motor_boat_elements(*v);
    rigid_body& body = *v->main_element;
    body.set_name(r.main_element_name);

    g_app.log_text[0] = '\0';
    body.velocity = {nan, 0, 0};
    v->update();
    EXPECT_NE(std::string(g_app.log_text)
                  .find("Refresh in body calculation - Harbour Tug: speed, spin or position was not a number"),
              std::string::npos)
        << g_app.log_text;

    body.angular_velocity = {0, 200, 0};
    g_world.status_text[0] = '\0';
    v->update();
    EXPECT_STREQ(g_world.status_text, "Refresh in body calculation - Harbour Tug");

    // Broken, it sinks onto the ground a metre down and comes to rest.
    body.set_broken(true, 1);
    for (int f = 0; f < 3000 && !body.frozen; ++f) {
      g_world.status_text[0] = '\0';
      run(*v, 0.02f);
    }
    ASSERT_TRUE(body.frozen);
    EXPECT_STREQ(g_world.status_text, "Body is frozen - Harbour Tug");
  }
}

TEST_F(vehicle_update, out_of_view_sounds_play_within_the_objects_distance_and_stop_at_it) {
  record_neighbours();
  auto v = make_vehicle(vehicle_boat, 0, 0, 0);
  g_world.max_objects_dist = 500;
  v->replay_on = 1;
  // Between the state update (which runs the visibility test) and the
  // presentation: out of view at the distance kept in a work value.
  g_vehicle_neighbours.update_effects = [](vehicle& w) {
    w.is_visible = 0;
    w.frame->camera_distance = w.model_values[0];
  };
  for (float distance : {499.0f, 500.0f, 501.0f}) {
    g_calls.clear();
    v->model_values[0] = distance;
    v->update();
    EXPECT_EQ(has("update_playback_sounds"), distance < 500) << distance;
    EXPECT_FALSE(has("update_level_of_detail")) << distance;
  }
}

TEST_F(vehicle_update, a_boat_placed_at_rest_sits_at_its_waterline_and_floats_there) {
  auto v = boat_on_the_water(2);
  EXPECT_NEAR(v->frame->world_y(), 2 - (v->waterline_height - v->boat_cgy), 1e-5);
  EXPECT_EQ(v->in_water, 1);
  EXPECT_FLOAT_EQ(v->speed, 0);
  EXPECT_FLOAT_EQ(v->ap_altitude, 10);
  EXPECT_NEAR(v->heading, 1.5707964f, 1e-6);
  run(*v, 8);
  // Seven points carry the weight at 0.981 of the spring depth.
  const float keel = v->frame->world_y() - v->boat_cgy;
  EXPECT_NEAR(2 - keel, 0.981f * v->waterline_height, 0.03f);
  EXPECT_LT(std::fabs(v->main_element->velocity.y), 0.02f);
  EXPECT_EQ(v->in_water, 1);
  EXPECT_EQ(v->crashed, 0);
  EXPECT_NEAR(v->altitude, v->frame->world_y(), 1e-4);
}

TEST_F(vehicle_update, a_boat_follows_a_slow_swell) {
  auto v = boat_on_the_water(0);
  run(*v, 5);
  g_fixture.swell_amplitude = 0.5f;
  g_fixture.swell_length = 200;
  g_fixture.swell_period = 12;
  run(*v, 12);  // the swell came up at once: one period to settle
  float lowest = 1e9f, highest = -1e9f, worst = 0;
  for (int i = 0; i < 600; ++i) {  // one period
    run(*v, 0.02f);
    const vec3 p = v->frame->world_position();
    lowest = std::min(lowest, p.y);
    highest = std::max(highest, p.y);
    worst = std::max(worst, std::fabs(p.y - (fixture_sea(p.x, p.z) + 0.019f * v->waterline_height)));
  }
  EXPECT_NEAR(highest - lowest, 1.0f, 0.15f) << "heaves with the swell";
  EXPECT_LT(worst, 0.15f) << "stays at its draught on the moving surface";
  EXPECT_GT(std::fabs(v->pitch), 0.0f);
  EXPECT_EQ(v->crashed, 0);
}

// The cues follow in real seconds (0.02 s a frame here): at the top
// simulation rate as at the real one.
TEST_F(vehicle_update, motion_cues_filter_the_load_and_lean_the_view) {
  for (const float rate : {1.0f, 1024.0f}) {
    SCOPED_TRACE(rate);
    g_world.frame_time = rate * g_world.real_frame_time;
    auto v = make_vehicle(vehicle_airplane, 0, 100, 0);
    v->g_smoothing_rate = 0.5f;
    v->load_factor_raw = 2;
    v->roll = 0.2f;
    v->update_motion_cues();
    EXPECT_NEAR(v->wing_load_factor, 2 * 2 * 0.02f, 1e-6);
    EXPECT_NEAR(v->load_factor, 5 * 2 * 0.02f, 1e-6);
    EXPECT_NEAR(v->tint_load_factor, 0.5f * 2 * 0.02f, 1e-6);
    EXPECT_NEAR(v->roll_lagged, 2 * 0.2f * 0.02f, 1e-6);
    // Roll lean 0.5 x rate x difference x 0.8 (level nose): the view rolls.
    EXPECT_NEAR(frame_roll(v->view_frame), 0.5f * 0.5f * 0.2f * 0.8f, 1e-4);
    // Across the wrap the lagged roll turns a whole turn, not back through
    // 0.
    v->roll = 3.0f;
    v->roll_lagged = -3.0f;
    v->update_motion_cues();
    EXPECT_NEAR(v->roll_lagged, -3.0f + 6.2831855f + 2 * (6.0f - 6.2831855f) * 0.02f, 1e-4);
  }
}

TEST_F(vehicle_update, the_model_tail_skips_the_load_factor_without_a_weight) {
  auto v = make_vehicle(vehicle_boat, 0, 0, 0);
  v->total_weight = 0;
  v->load_factor_raw = 1.5f;
  model_tail(*v, true);
  EXPECT_FLOAT_EQ(v->load_factor_raw, 1.5f);
  EXPECT_TRUE(std::isfinite(v->alpha));
}
