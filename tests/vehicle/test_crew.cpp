// Crew files and crew figures, the pilot figure's set scan and its
// animation states (hang glider, para wing, other pilots), on figures made
// here: crew models written as small model files, pilot and wing meshes
// given an animation controller of named sets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/globals.h"
#include "platform/xfile/x_writer.h"
#include "scene_graph/animation_controller.h"
#include "scene_graph/frame.h"
#include "scene_graph/sframe.h"
#include "scene_graph/skinned_mesh.h"
#include "support_vehicle.h"
#include "vehicle/ejector.h"

namespace {

// Checks how a vehicle reads its crew files and how its crew, pilot and wing figures choose
// frames, states and animation sets. The fixture makes one vehicle and fixes the shared clock in
// g_world; a test then writes files or hands a mesh a controller of named sets, changes a control
// on the vehicle and calls animate() or animate_crew() once per simulated frame. Crew figures read
// the controls through pointers into the vehicle, so the vehicle has to outlive them. Many
// expected values come from counting passes of 0.125 s.
struct crew_test : vehicle_test {
  std::unique_ptr<vehicle> v;
  void SetUp() override {
    vehicle_test::SetUp();
    // Far enough from zero that tests can place an event 5000 or 6000 ms in the past and still
    // have a positive time.
    g_world.now_ms = 100000;
    // A step that adds up exactly: eight make a second (the figures age
    // with the real one, the simulation rate 1).
    g_world.frame_time = g_world.real_frame_time = 0.125f;
    v = make("Yawl");
    give_frames(*v);
  }
  void TearDown() override {
    // The figure hangs below the vehicle's frames: it goes first.
    member.reset();
    v.reset();
    vehicle_test::TearDown();
  }
  // A model file with one frame, at a path of the data tree.
  void model_file(const char* path) {
    x_scene s;
    x_add_frame(s, "body", x_none, mat4_translation(0, 0, 0));
    ASSERT_TRUE(x_write_scene_file(path, s, x_write_format::text));
  }
  // A crew member with a figure that was never loaded, from a crew file.
  crew_member& figure(const std::string& cfg) {
    write("vehicles/Yawl/pilot0.cfg", cfg);
    // Replaces the figure of an earlier call, so a reference returned by that call is dead from
    // here on. A test that builds two figures finishes with the first before it asks for the
    // second.
    member = std::make_unique<crew_member>();
    EXPECT_TRUE(member->read_crew_animation("vehicles\\Yawl\\pilot0.cfg"));
    EXPECT_EQ(create_shierarchy(v->model_frame, &member->model), S_OK);
    // The order matters: the loading test expects load_crew() to put the helm in slot 0 and the
    // jib's sail in slot 5, and this list has to match it for animate() to see the right control.
    member->sources = {&v->stick_x, &v->throttle, &v->main_sail_angle, &v->jib_sail_angle, &v->main_sail, &v->jib_sail};
    // The type is copied at this moment, so a test that needs another type sets v->type before it
    // calls figure().
    member->vehicle_type = v->type;
    return *member;
  }
  std::unique_ptr<crew_member> member;
};

// A controller of empty sets with these names and periods (seconds).
anim_controller* sets(std::initializer_list<std::pair<const char*, double>> named) {
  auto* c = new anim_controller;
  for (const auto& [name, period] : named) {
    anim_set s;
    s.name = name;
    s.ticks_per_second = 100;
    // With 100 ticks a second, a period of 0.8 s becomes 80 ticks, and the scans read it back as
    // 0.8.
    s.period_ticks = 100 * period;
    c->sets.push_back(s);
  }
  return c;
}

// The position in this list is the set number the tests expect from track_set(): stop 1, run 2,
// prone 3, Pull 4, left 5, stand 6, push 7, right 8. Inserting or moving a set changes those
// expectations.
CSkinnedMesh* pilot_with_sets(vehicle& v) {
  CSkinnedMesh* m = nullptr;
  EXPECT_EQ(create_skinned_mesh(v.pilot_frame, &m), S_OK);
  // Set 0 is a set no scan looks for; "Pull" matches regardless of case.
  m->controller = sets({{"wave", 3}, {"stop", 1}, {"run", 0.8}, {"prone", 1}, {"Pull", 2}, {"left", 2}, {"stand", 1},
                        {"push", 2}, {"right", 2}});
  v.pilot_figure.mesh = m;
  return m;
}

// Gives the number of the set a track plays, which shows the pose chosen where the state number
// alone would not.
uint32_t track_set(const CSkinnedMesh& m, uint32_t track) { return m.controller->tracks[track].set; }

}  // namespace

// ---------------------------------------------------------------- files and loading

TEST_F(crew_test, crew_files_stop_at_the_first_missing_number) {
  // pilot1.cfg is left out on purpose: pilot2.cfg is valid and its model exists, yet it must not
  // be reached, so the count stays at 1.
  write("vehicles/Yawl/pilot0.cfg", "helm\n1\t[x_pos]\n");
  write("vehicles/Yawl/pilot2.cfg", "helm\n2\t[x_pos]\n");
  model_file("vehicles\\Yawl\\helm.x");
  v->load_crew();
  EXPECT_EQ(v->crew_count, 1);
  ASSERT_NE(v->crew[0], nullptr);
  EXPECT_EQ(v->crew[1], nullptr);
  EXPECT_EQ(v->crew[0]->model->parent, v->model_frame);
  EXPECT_FLOAT_EQ(v->crew[0]->model->local_x(), 1);
  EXPECT_EQ(v->crew[0]->sources[0], &v->stick_x);
  EXPECT_EQ(v->crew[0]->sources[5], &v->jib_sail);
}

// A missing file ends the scan, but a file whose model is missing is passed over. The slots stay
// packed: pilot1.cfg names no model that exists, so the helm of pilot2.cfg lands in crew[1]. That
// helm exists in both folders and must come from the vehicle's own.
TEST_F(crew_test, crew_models_are_found_in_the_vehicle_folder_first_then_shared) {
  write("vehicles/Yawl/pilot0.cfg", "deckhand\n");
  write("vehicles/Yawl/pilot1.cfg", "missing\n");
  write("vehicles/Yawl/pilot2.cfg", "helm\n");
  std::filesystem::create_directories(root + "/pilots");
  model_file("pilots\\deckhand.x");
  model_file("pilots\\helm.x");
  model_file("vehicles\\Yawl\\helm.x");
  v->load_crew();
  ASSERT_EQ(v->crew_count, 2) << "a model missing everywhere skips its file";
  EXPECT_STREQ(v->crew[0]->name, "deckhand");
  EXPECT_NE(std::string(v->crew[0]->model->folder).find("pilots"), std::string::npos);
  EXPECT_STREQ(v->crew[1]->name, "helm");
  // The folder is looked for in lower case, although the files were written under Yawl.
  EXPECT_NE(std::string(v->crew[1]->model->folder).find("yawl"), std::string::npos);
}

TEST_F(crew_test, scale_factor_two_doubles_size_and_position) {
  write("vehicles/Yawl/pilot0.cfg", "helm\n1\t[x_pos]\n0.5\t[y_pos]\n-2\t[z_pos]\n");
  model_file("vehicles\\Yawl\\helm.x");
  v->scale_factor = 2;
  v->load_crew();
  ASSERT_EQ(v->crew_count, 1);
  const crew_member& c = *v->crew[0];
  EXPECT_FLOAT_EQ(c.scale, 2);
  EXPECT_FLOAT_EQ(c.z_pos, -4);
  EXPECT_FLOAT_EQ(c.model->local_y(), 1);
  EXPECT_NEAR(c.model->axis_length_x(), 2, 1e-5);
}

// Keys match regardless of case, and an unknown key is skipped without ending the file, since the
// [x_pos] after it still counts. Some values are converted as they are read: a delay of 0.5 s is
// kept as 500 ms, and scale_throt 1 as 0.01. A range is kept as span and sum, so steer0 2 and
// steer1 8 give 8 - 2 = 6 and 8 + 2 = 10.
TEST_F(crew_test, crew_file_keys_defaults_and_bad_pairs) {
  crew_member& c = figure(
      "helm\n1 [X_POS]\n25 [fps]\n0.5 [delay]\n0 [auto_loop]\n1 [scale_throt]\n2 [steer0]\n8 [steer1]\n"
      "7 [unknown]\n3 [x_pos]\nabc [y_pos]\n4 [z_pos]\n");
  EXPECT_FLOAT_EQ(c.x_pos, 3) << "a later pair wins";
  EXPECT_FLOAT_EQ(c.y_pos, 0);
  EXPECT_FLOAT_EQ(c.z_pos, 0) << "a word that is no number ends the file";
  EXPECT_EQ(c.delay, 500);
  EXPECT_EQ(c.auto_loop, 0);
  EXPECT_EQ(c.auto_hide, 1);
  EXPECT_FLOAT_EQ(c.scale_throt, 0.01f);
  EXPECT_FLOAT_EQ(c.range_span[crew_steer], 6);
  EXPECT_FLOAT_EQ(c.range_sum[crew_steer], 10);

  // The word of 70 letters stands where a key belongs. Reading stops there, so x_pos from before
  // it is kept and z_pos after it stays 0.
  crew_member& d = figure("helm\n1 [x_pos]\n2 " + std::string(70, 'k') + "\n3 [z_pos]\n");
  EXPECT_FLOAT_EQ(d.x_pos, 1);
  EXPECT_FLOAT_EQ(d.z_pos, 0) << "an over-long word ends the file";
}

// A name may have at most 39 characters and no path parts. On refusal the reader returns false and
// leaves the name empty, so no part of a bad name remains for a later load.
TEST_F(crew_test, crew_model_names_must_be_one_plain_name_that_fits) {
  const std::string forty(40, 'n');
  for (const std::string& bad : {forty, std::string("..\\..\\boot"), std::string("a/b")}) {
    write("vehicles/Yawl/pilot0.cfg", bad + "\n1 [x_pos]\n");
    crew_member c;
    EXPECT_FALSE(c.read_crew_animation("vehicles\\Yawl\\pilot0.cfg")) << bad;
    EXPECT_STREQ(c.name, "");
  }
  EXPECT_TRUE(log_has("Crew model name nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn... refused in vehicles\\Yawl\\pilot0.cfg"));
  write("vehicles/Yawl/pilot0.cfg", std::string(39, 'n') + "\n");
  crew_member c;
  EXPECT_TRUE(c.read_crew_animation("vehicles\\Yawl\\pilot0.cfg"));
  EXPECT_EQ(std::string(c.name).size(), 39u);
}

// Refusal and a missing file differ in what gets logged, but both leave no mesh and an empty
// pilot_name.
TEST_F(crew_test, a_pilot_name_that_is_no_plain_name_loads_nothing) {
  std::snprintf(v->pilot_name, sizeof v->pilot_name, "..\\ghost");
  v->pilot_x = 1;
  v->load_pilot(0, 0, 0);
  EXPECT_EQ(v->pilot_figure.mesh, nullptr);
  EXPECT_TRUE(log_has("Pilot name ..\\ghost refused"));
  EXPECT_STREQ(v->pilot_name, "");
  std::snprintf(v->pilot_name, sizeof v->pilot_name, "skipper");
  v->component_count = 2;
  v->pilot_scale = 2;
  // The argument is added to the pilot's own offset: x is 1 + 1 = 2. The z of 3 comes through
  // unchanged, so pilot_scale 2 does not stretch the position.
  v->load_pilot(1, 2, 3);
  EXPECT_EQ(v->pilot_figure.mesh, nullptr) << "no file: no figure";
  EXPECT_FLOAT_EQ(v->pilot_frame->local_x(), 2) << "placed all the same";
  EXPECT_FLOAT_EQ(v->pilot_frame->local_z(), 3);
  EXPECT_EQ(v->pilot_frame->component_number, 2);
  EXPECT_STREQ(v->pilot_name, "");
}

// ---------------------------------------------------------------- crew animation

TEST_F(crew_test, the_helm_shows_the_steer_range) {
  // The frame is (sum + d * span) / 2, with sum 40 and span 20 here: helm -1 gives 10, 0 gives 20
  // and 1 gives 30. Without auto_loop, d is held to the range, so -3 also shows 10, while
  // last_steer keeps the raw -3. With auto_loop, d wraps instead: 0.75 * 2 = 1.5 becomes 0.5, and
  // (40 + 10) / 2 = 25.
  crew_member& c = figure("helm\n0 [auto_loop]\n10 [steer0]\n30 [steer1]\n");
  struct {
    float helm, frame;
  } cases[] = {{-1, 10}, {0, 20}, {1, 30}, {-3, 10}};
  for (const auto& k : cases) {
    v->stick_x = k.helm;
    c.animate();
    EXPECT_FLOAT_EQ(c.frame, k.frame) << k.helm;
    EXPECT_FLOAT_EQ(c.last_steer, k.helm);
    EXPECT_EQ(c.last_change, g_world.now_ms);
  }
  crew_member& looping = figure("helm\n1 [auto_loop]\n2 [scale_steer]\n10 [steer0]\n30 [steer1]\n");
  v->stick_x = 0.75f;
  looping.animate();
  EXPECT_FLOAT_EQ(looping.frame, 25) << "d = 1.5 wraps to 0.5";
}

// One pass serves one changed control. The helm at 0.5 gives (40 + 10) / 2 = 25 and is then
// recorded as followed, so the second pass finds it unchanged and takes up the throttle.
TEST_F(crew_test, the_throttle_range_and_the_first_driver_wins) {
  crew_member& c = figure("hand\n0 [auto_loop]\n1 [scale_throt]\n40 [throt0]\n50 [throt1]\n10 [steer0]\n30 [steer1]\n");
  v->throttle = 1;
  v->stick_x = 0.5f;
  c.animate();
  EXPECT_FLOAT_EQ(c.frame, 25) << "the helm goes first";
  c.animate();
  EXPECT_FLOAT_EQ(c.frame, 50) << "then the throttle: e = 1 shows the last frame";
}

TEST_F(crew_test, reefing_follows_in_runs_of_at_most_0_2) {
  crew_member& c = figure("hand\n10 [fps]\n0 [reefb0]\n1 [reefb1]\n");
  v->main_sail = 0.5f;
  c.last_main_fraction = 0;
  int runs = 0;
  float followed[3] = {};
  // The limit of 100 passes ends the loop if the fraction never arrives, and runs < 3 keeps the
  // index inside followed.
  for (int pass = 0; pass < 100 && c.last_main_fraction != 0.5f; ++pass) {
    const float before = c.last_main_fraction;
    c.animate();
    if (c.last_main_fraction != before && runs < 3) followed[runs++] = c.last_main_fraction;
  }
  ASSERT_EQ(runs, 3);
  EXPECT_FLOAT_EQ(followed[0], 0.2f);
  EXPECT_FLOAT_EQ(followed[1], 0.4f);
  EXPECT_FLOAT_EQ(followed[2], 0.5f);
}

// At 4 frames a second a pass moves half a frame: 1, 0.5, 0. The next step would fall below the
// range, so the frame wraps to 2, and at that moment the new angle is taken as followed. With no
// change left, the last pass holds still.
TEST_F(crew_test, the_main_sheet_runs_against_the_change_until_it_wraps) {
  crew_member& c = figure("hand\n4 [fps]\n0 [sailb0]\n2 [sailb1]\n");
  c.frame = 1;
  v->main_sail_angle = 0.5f;
  c.animate();
  EXPECT_FLOAT_EQ(c.frame, 0.5f) << "the boom grew: the sheet runs backward";
  c.animate();
  EXPECT_FLOAT_EQ(c.frame, 0);
  EXPECT_FLOAT_EQ(c.last_main_boom, 0);
  c.animate();
  EXPECT_FLOAT_EQ(c.frame, 2) << "wrapped at the start of the range";
  EXPECT_FLOAT_EQ(c.last_main_boom, 0.5f) << "followed from now on";
  c.animate();
  EXPECT_FLOAT_EQ(c.frame, 2);
}

TEST_F(crew_test, an_idle_loop_pauses_for_its_delay) {
  crew_member& c = figure("hand\n10 [fps]\n0 [loop0]\n10 [loop1]\n5 [delay]\n");
  // Six seconds without a change is longer than the 5 s delay, so the first loop may start at
  // once.
  c.last_change = g_world.now_ms - 6000;
  int wraps = 0;
  int32_t first_wrap = 0, second_wrap = 0;
  for (int pass = 0; pass < 200; ++pass) {
    const float before = c.frame;
    c.animate();
    if (c.frame < before) {
      ++wraps;
      if (wraps == 1) first_wrap = g_world.now_ms;
      if (wraps == 2) second_wrap = g_world.now_ms;
    }
    // The clock is moved by hand, in step with frame_time. A loop of 10 frames at 1.25 a pass
    // takes 8 passes or 1 s, so wraps lie about 5 + 1 = 6 s apart, and 200 passes cover 25 s.
    g_world.now_ms += 125;
  }
  ASSERT_GE(wraps, 2);
  EXPECT_GT(second_wrap - first_wrap, 5900);
  EXPECT_LT(second_wrap - first_wrap, 6500) << "one loop after a 5 s pause";
}

// For a boat the step is fps_rpm * 0.125 * (2 * throttle - 1): 0.75 gives 1.25 * 0.5 = 0.625, half
// throttle stands still, and 0.25 runs backward.
TEST_F(crew_test, a_boat_crew_loops_with_the_throttle_and_backward_astern) {
  v->type = vehicle_boat;
  crew_member& c = figure("hand\n10 [fps_rpm]\n0 [loop0]\n10 [loop1]\n");
  struct {
    float throttle, step;
  } cases[] = {{0.75f, 0.625f}, {0.5f, 0}, {0.25f, -0.625f}};
  for (const auto& k : cases) {
    c.frame = 5;
    // Made equal to the throttle so that the pass sees no lever movement and the idle loop alone
    // moves the frame.
    c.last_throttle = k.throttle;
    v->throttle = k.throttle;
    c.animate();
    EXPECT_NEAR(c.frame, 5 + k.step, 1e-5) << k.throttle;
  }
}

// ---------------------------------------------------------------- pilot figures

TEST_F(crew_test, set_scans_fill_the_named_positions) {
  // The same mesh serves both scans, because the vehicle's pilot and the ejected one look for
  // different names in one controller.
  CSkinnedMesh* m = pilot_with_sets(*v);
  ASSERT_TRUE(v->find_pilot_animations());
  EXPECT_EQ(v->pilot_figure.set_index[figure_stop], 1);
  EXPECT_EQ(v->pilot_figure.set_index[figure_pull], 4);
  EXPECT_FLOAT_EQ(v->pilot_figure.set_period[figure_run], 0.8f);
  EXPECT_EQ(v->pilot_figure.set_index[figure_close], 0) << "a name the pilot scan does not look for";
  EXPECT_FALSE(v->find_wing_animations()) << "no wing";

  ejector e;
  EXPECT_FALSE(e.find_animations());
  e.figure = m;
  ASSERT_TRUE(e.find_animations());
  EXPECT_EQ(e.set_index[ejector_stand], 6);
  EXPECT_EQ(e.set_index[ejector_left], 5);
  EXPECT_EQ(e.set_index[ejector_stop], 1);
  // The mesh is only lent to e, so it is taken back before e is destroyed.
  e.figure = nullptr;
}

// Height is judged in wing spans, 6 / 10 = 0.6, and the sign of the vertical speed decides at that
// height. For this type gear_down carries the answer.
TEST_F(crew_test, hang_glider_pilot_near_the_ground_by_climb_and_sink) {
  v->type = vehicle_hang_glider;
  pilot_with_sets(*v);
  v->find_pilot_animations();
  v->wing_span = 10;
  v->height_above_surface = 6;
  v->vertical_speed = 1;
  v->animate_crew();
  EXPECT_EQ(v->gear_down, 0) << "climbing at 0.6 spans is not near";
  v->vertical_speed = -1;
  v->animate_crew();
  EXPECT_EQ(v->gear_down, 1) << "sinking at 0.6 spans is";
}

// Eight passes of 0.125 s fill the one second of prone, and the state changes on the pass after
// them. State 2 is used in both directions: lying down after take-off, and on landing entered with
// its time at 1, the end of the set.
TEST_F(crew_test, hang_glider_pilot_lies_down_in_flight_and_stands_up_to_land) {
  v->type = vehicle_hang_glider;
  CSkinnedMesh* m = pilot_with_sets(*v);
  v->find_pilot_animations();
  v->wing_span = 10;
  v->height_above_surface = 50;
  v->pilot_figure.state = 6;
  v->last_on_ground_ms = g_world.now_ms - 5000;
  v->animate_crew();
  EXPECT_EQ(v->pilot_figure.state, 2);
  EXPECT_EQ(track_set(*m, 0), 3u) << "prone";
  for (int i = 0; i < 8; ++i) v->animate_crew();
  EXPECT_EQ(v->pilot_figure.state, 2) << "lying down over one second";
  v->animate_crew();
  EXPECT_EQ(v->pilot_figure.state, 3);
  EXPECT_EQ(track_set(*m, 0), 4u) << "pull";
  EXPECT_EQ(track_set(*m, 1), 5u) << "left";

  // Touching down: up over one second, then a run, then standing.
  v->height_above_surface = 0.2f;
  v->on_ground = 1;
  v->forward_speed = 3;
  v->animate_crew();
  EXPECT_EQ(v->pilot_figure.state, 2);
  EXPECT_FLOAT_EQ(v->pilot_figure.time, 1);
  for (int i = 0; i < 8; ++i) v->animate_crew();
  EXPECT_EQ(v->pilot_figure.state, 2);
  v->animate_crew();
  EXPECT_EQ(v->pilot_figure.state, 1) << "running";
  EXPECT_EQ(track_set(*m, 0), 2u);
  v->forward_speed = 0.1f;
  v->animate_crew();
  EXPECT_EQ(v->pilot_figure.state, 6) << "standing";
  EXPECT_EQ(track_set(*m, 0), 7u) << "push";
  EXPECT_EQ(track_set(*m, 1), 8u) << "right";
  v->forward_speed = 1;
  v->animate_crew();
  EXPECT_EQ(v->pilot_figure.state, 1) << "runs again";
}

// The closing set lasts 1 s and its time is held at 0.99. Unfolding takes it back down: after 7
// passes 0.99 - 0.875 = 0.115 is left, and the eighth goes below zero, which returns the wing to
// state 3.
TEST_F(crew_test, the_para_wing_folds_below_minus_1_25_and_unfolds) {
  v->type = vehicle_para_glider;
  ASSERT_TRUE(create_frame(v->frame, &v->wing_frame, "wing_frame"));
  CSkinnedMesh* w = nullptr;
  ASSERT_EQ(create_skinned_mesh(v->wing_frame, &w), S_OK);
  w->controller = sets({{"pull", 2}, {"left", 2}, {"close", 1}});
  v->wing_figure.mesh = w;
  ASSERT_TRUE(v->find_wing_animations());
  v->wing_figure.state = 3;
  v->para_wing_angle = -1.2f;
  v->animate_crew();
  EXPECT_EQ(v->wing_figure.state, 3);
  v->para_wing_angle = -1.3f;
  v->animate_crew();
  EXPECT_EQ(v->wing_figure.state, 8);
  EXPECT_EQ(track_set(*w, 0), 2u);
  for (int i = 0; i < 30; ++i) v->animate_crew();
  EXPECT_FLOAT_EQ(v->wing_figure.time, 0.99f) << "holds just before the end";
  v->para_wing_angle = 0;
  for (int i = 0; i < 7; ++i) v->animate_crew();
  EXPECT_EQ(v->wing_figure.state, 8) << "unfolding over one second";
  v->animate_crew();
  EXPECT_EQ(v->wing_figure.state, 3);
  EXPECT_EQ(track_set(*w, 0), 0u);
}

// One control is changed before each pass, so the state reached names the control that moved last.
// The states pick sets by name: 3 plays Pull, 7 right and 6 push.
TEST_F(crew_test, another_pilot_moves_the_hand_to_the_control_that_moved) {
  v->type = vehicle_airplane;
  CSkinnedMesh* m = pilot_with_sets(*v);
  v->find_pilot_animations();
  v->pilot_figure.state = 0;
  v->animate_crew();
  EXPECT_EQ(v->pilot_figure.state, 3) << "stick";
  v->rudder = 0.5f;
  v->animate_crew();
  EXPECT_EQ(v->pilot_figure.state, 7) << "pedals";
  EXPECT_EQ(track_set(*m, 0), 8u);
  v->throttle = 0.5f;
  v->animate_crew();
  EXPECT_EQ(v->pilot_figure.state, 6) << "throttle";
  EXPECT_EQ(track_set(*m, 0), 7u);
  v->stick_y = 0.9f;
  v->animate_crew();
  EXPECT_EQ(v->pilot_figure.state, 3) << "back to the stick";
  EXPECT_EQ(track_set(*m, 0), 4u);
  // The pose of the throttle state: track 0 at the throttle's fraction.
  v->pilot_figure.state = 6;
  // These are the followed values of stick x, stick y, rudder and throttle. They equal the
  // controls as they now stand, so no control counts as moved and state 6 lasts through all the
  // passes.
  v->crew_animation = {0, 0.9f, 0.5f, 0.25f};
  v->throttle = 0.25f;
  for (int i = 0; i < 60; ++i) v->animate_crew();
  EXPECT_EQ(v->pilot_figure.state, 6);
  // A quarter of push's 2 s period, 0.5 s.
  EXPECT_NEAR(m->track_position(0), 0.25 * 2, 1e-4);
  EXPECT_NEAR(m->controller->tracks[0].weight, 0.26f, 1e-5);
}

// The pilot's hands follow the controls in real seconds: at the top
// simulation rate (a simulated frame 1024 times the real one) they reach
// the same pose as at the real rate, and stay numbers.
TEST_F(crew_test, the_pilots_hands_follow_in_real_time_at_every_rate) {
  v->type = vehicle_airplane;
  CSkinnedMesh* m = pilot_with_sets(*v);
  v->find_pilot_animations();
  for (const float rate : {1.0f, 1024.0f}) {
    SCOPED_TRACE(rate);
    // Only the simulated step grows, to 128 s at the top rate; real_frame_time stays 0.125, so 60
    // passes are 7.5 real seconds in both rounds.
    g_world.frame_time = rate * g_world.real_frame_time;
    v->pilot_figure.state = 6;
    // The followed throttle starts at 0.9, away from the lever's 0.25, so the hand has a way to go
    // in each round.
    v->crew_animation = {0, 0.9f, 0.5f, 0.9f};
    v->throttle = 0.25f;
    for (int i = 0; i < 60; ++i) v->animate_crew();
    EXPECT_EQ(v->pilot_figure.state, 6);
    EXPECT_NEAR(v->crew_animation[3], 0.25f, 1e-4f);
    EXPECT_NEAR(m->track_position(0), 0.25 * 2, 1e-4);
  }
}
