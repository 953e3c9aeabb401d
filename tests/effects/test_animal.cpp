// Animals by the built-in rules: the settings file, the kinds it makes, the
// box around the camera, re-choices, the animation table, pauses and
// loitering, the flap pair's morph, the night rule and what is freed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "app/globals.h"
#include "devices/sound_manager.h"
#include "platform/audio/audio.h"
#include "platform/gfx/gfx_mesh.h"
#include "platform/random.h"
#include "scene/scene_proxie.h"
#include "scene_graph/mesh.h"
#include "scene_graph/skinned_mesh.h"
#include "support_animals.h"
#include "support_clock_spans.h"

namespace {

// Scales a raw draw by random_max, so a test can work out what a re-choice makes of the same draw.
float fraction(int r) { return static_cast<float>(r) / static_cast<float>(random_max); }

// Reads the positions through the vertex buffer, stepping by the mesh's own vertex size and taking
// the first three floats of each vertex. A missing mesh or a failed lock gives an empty list, so
// callers check the count before they index.
std::vector<vec3> positions_of(mesh* m) {
  std::vector<vec3> out;
  gfx_mesh* g = m ? m->d3dx_mesh : nullptr;
  void* data = nullptr;
  if (!g || g->lock_vertex_buffer(0, &data) != S_OK) return out;
  for (uint32_t v = 0; v < g->get_num_vertices(); ++v) {
    vec3 p;
    std::memcpy(&p, static_cast<uint8_t*>(data) + v * g->get_num_bytes_per_vertex(), sizeof p);
    out.push_back(p);
  }
  g->unlock_vertex_buffer();
  return out;
}

TEST_F(animal_test, the_settings_file_sets_the_keys_it_names_and_skips_what_is_not_a_number) {
  struct setting_case {
    const char* text;  // null: no file
    float animal::*field;
    float expected;
  };
  const std::string long_number = "0.5" + std::string(200, '0');
  // With 200 letters run onto the key the line must leave fps at 1, while a key followed by a
  // space and more words still counts, as the last case shows.
  const std::string long_key = "3 [fps]" + std::string(200, 'x');
  const std::string long_number_line = long_number + " [fps]\n";
  const setting_case cases[] = {
      {nullptr, &animal::fps, 1},
      {nullptr, &animal::rmax, 100},
      {"30\t[rmin]\n", &animal::rmin, 30},
      {"12 [RMAX]\n", &animal::rmax, 12},
      {"5\t[scale]\r\n2\t[scale]\r\n", &animal::scale, 2},
      {"nan\t[fps]\n", &animal::fps, 1},
      {"inf\t[rmax]\n-INF [rmax]\n", &animal::rmax, 100},
      {long_number.c_str(), &animal::fps, 1},  // no key on the line
      {long_number_line.c_str(), &animal::fps, 0.5f},
      {long_key.c_str(), &animal::fps, 1},
      {"7 [change_time]\n@\nA gull of the harbour\n", &animal::change_time, 7},
      {"0.9 [loiter_prob]\n4 [homing_constant] trailing words\n", &animal::homing_constant, 4},
  };
  int k = 0;
  for (const setting_case& c : cases) {
    // A folder for each case, so no case reads the file of another and the case without a file
    // finds none.
    const std::string kind = "kind" + std::to_string(k++);
    if (c.text) write_settings(kind.c_str(), c.text);
    SCOPED_TRACE(c.text ? c.text : "(no file)");
    animal a;
    // The result tells whether there was a file, not whether a line of it was used: the nan case
    // returns true and still leaves fps at 1.
    EXPECT_EQ(a.read_settings(kind.c_str()), c.text != nullptr);
    EXPECT_FLOAT_EQ(a.*c.field, c.expected);
  }
  // [night]: any value but 0 is true.
  for (const char* text : {"0 [night]\n", "2 [night]\n", "-0.5 [NIGHT]\n"}) {
    // -0.5 is among the values because a cut to a whole number would turn it into 0, and so into
    // false.
    write_settings("night", text);
    animal a;
    a.read_settings("night");
    EXPECT_EQ(a.night, std::strcmp(text, "0 [night]\n") != 0) << text;
  }
}

TEST_F(animal_test, a_fish_swims_under_the_surface_and_hides_in_shallow_water) {
  // Both heights lie below 0, which makes the animal a swimmer. They count from the sea surface,
  // here at 0, so its world height equals its altitude.
  write_settings("fish", "-5 [min_alt]\n-2 [max_alt]\n");
  set_heights(-50, 0);
  animal* a = make("fish");
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->under_water);
  EXPECT_FALSE(a->on_ground);
  EXPECT_GE(a->altitude, -5);
  EXPECT_LE(a->altitude, -2);
  EXPECT_NEAR(a->world_y(), a->altitude, 1e-4);
  // Ten seconds of swimming, after which the fish may be 0.2 m outside its band of -5 to -2 at
  // either end.
  for (int i = 0; i < 100; ++i) step(a, 0.1f);
  EXPECT_TRUE(a->active);
  EXPECT_GE(a->world_y(), -5.2f);
  EXPECT_LE(a->world_y(), -1.8f);

  struct depth_case {
    float ground;
    bool active;
  };
  // The cases lie on both sides of the 5 m that [min_alt] asks for: 4.9 m of water hides the fish
  // and 5.5 m shows it. The order also takes it from hidden back to active.
  for (const depth_case& c : {depth_case{-4.9f, false}, depth_case{-1, false}, depth_case{-5.5f, true},
                              depth_case{-40, true}}) {
    set_heights(c.ground, 0);
    EXPECT_EQ(a->update_active(), c.active) << "ground at " << c.ground;
    step(a, 0.1f);
    EXPECT_EQ(a->active, c.active) << "updated over ground at " << c.ground;
  }
}

TEST_F(animal_test, a_walker_follows_the_ground_and_hides_in_water) {
  // Both heights at 0 make a walker, which stands at the ground's height: 3 at first, then 5 after
  // the ground is raised.
  write_settings("walker", "0 [min_alt]\n0 [max_alt]\n2 [min_vel]\n2 [max_vel]\n");
  set_heights(3, 0);
  animal* a = make("walker");
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->on_ground);
  EXPECT_FALSE(a->under_water);
  EXPECT_FLOAT_EQ(a->world_y(), 3);
  set_heights(5, 0);
  step(a, 0.1f);
  EXPECT_TRUE(a->active);
  EXPECT_NEAR(a->world_y(), 5, 1e-4);
  // The ground is now a metre below the surface, so a walker on it would stand in water.
  set_heights(-1, 0);
  EXPECT_FALSE(a->update_active());
  step(a, 0.1f);
  EXPECT_FALSE(a->active);
}

TEST_F(animal_test, an_animal_left_beyond_the_box_jumps_twice_its_half_width_towards_the_camera) {
  write_settings("bird", "100 [rmax]\n0 [min_vel]\n0 [max_vel]\n");
  // With no wind and no speed the bird stays where it is put, so a change of place can come from
  // the jump alone.
  g_world.wind_x = g_world.wind_z = 0;
  animal* a = make("bird");
  ASSERT_NE(a, nullptr);
  a->set_position(10, 75, 20);
  // The camera is 150 m east of the bird, past the half width of 100. The jump is 2 * 100 m, from
  // 10 to 210, which leaves the bird 50 m beyond the camera and inside the box.
  place_camera(160, 75, 20);
  step(a, 0.1f);
  EXPECT_NEAR(a->world_x(), 210, 1e-3);
  EXPECT_NEAR(a->world_z(), 20, 1e-3);
  // Inside the box nothing jumps.
  step(a, 0.1f);
  EXPECT_NEAR(a->world_x(), 210, 1e-3);
  // The camera far above: hidden.
  place_camera(210, 75 + 501, 20);
  step(a, 0.1f);
  EXPECT_FALSE(a->active);
}

// The turn toward the camera lags the error by the frame time; a step of a
// second or more (a simulated frame of a high rate) takes it to its target
// and no further, so the bird keeps a heading.
TEST_F(animal_test, the_turn_toward_the_camera_reaches_its_target_in_a_long_step_and_goes_no_further) {
  write_settings("bird", "0 [min_vel]\n0 [max_vel]\n");
  g_world.wind_x = g_world.wind_z = 0;
  animal* a = make("bird");
  ASSERT_NE(a, nullptr);
  a->set_position(0, 75, 0);
  place_camera(100, 75, 0);
  const float gain = 0.5f;
  const float error = 1.5707964f;  // the camera due east, the bird heading north
  struct row {
    float seconds, first_turn;
  };
  // In 0.1 s the turn covers a tenth of its target, 0.1 * 0.5 * 1.5708 = 0.0785. In 102.4 s it
  // stops at the whole target, 0.785, where plain scaling by the time would give about 80.
  for (const row& r : {row{0.1f, 0.1f * gain * error}, row{102.4f, gain * error}}) {
    SCOPED_TRACE(r.seconds);
    a->heading = 0;
    a->turn = 0;
    a->homing_gain = gain;
    a->change_timer = 0;
    step(a, r.seconds);
    EXPECT_NEAR(a->turn, r.first_turn, 1e-5f);
    for (int i = 0; i < 20; ++i) {
      // Put back before each step, since a re-choice in the step before may have drawn another
      // gain.
      a->homing_gain = gain;
      step(a, r.seconds);
      ASSERT_TRUE(std::isfinite(a->heading)) << i;
      // A heading error is at most half a turn, so the gain times pi bounds the turn whatever way
      // the bird faces.
      EXPECT_LE(std::fabs(a->turn), gain * 3.1415927f) << i;
    }
  }
}

TEST_F(animal_test, a_re_choice_draws_height_then_speed_then_homing_and_no_top_speed_keeps_the_frame_rate) {
  write_settings("bird", "10 [min_alt]\n50 [max_alt]\n2 [min_vel]\n0 [max_vel]\n3 [fps]\n0.5 [homing_constant]\n"
                         "4 [change_time]\n");
  animal* a = make("bird");
  ASSERT_NE(a, nullptr);
  EXPECT_FLOAT_EQ(a->anim_rate, 3) << "[max_vel] 0: the animation runs at [fps]";
  // The camera is 50 m straight ahead of a bird that heads along +z, inside the default [rmax] of
  // 100, so neither a turn nor a jump mixes with the re-choice.
  place_camera(a->world_x(), 0, a->world_z() + 50);
  a->heading = 0;
  a->turn = 0;
  // Past the [change_time] of 4, so the next step makes a re-choice and sets the timer back to 0.
  a->change_timer = 4.5f;
  random_seed(77);
  // Takes the three draws that the step will make, then seeds again so that the step meets the
  // same ones. Separate declarators are evaluated from left to right, so r1 is surely the first
  // draw; function arguments would give no such order.
  const float r1 = fraction(random_next()), r2 = fraction(random_next()), r3 = fraction(random_next());
  random_seed(77);
  step(a, 0.1f);
  EXPECT_FLOAT_EQ(a->change_timer, 0);
  EXPECT_FLOAT_EQ(a->altitude, 10 + 40 * r1);
  // The speed runs from [min_vel] 2 towards [max_vel] 0 although the minimum is the larger, so a
  // draw of 0.25 gives 1.5.
  EXPECT_FLOAT_EQ(a->speed, 2 - 2 * r2);
  EXPECT_FLOAT_EQ(a->homing_gain, 0.1f * 0.5f * r3);
  EXPECT_FLOAT_EQ(a->anim_rate, 3);
}

TEST_F(animal_test, the_animation_table_takes_walk_pause_and_loiter_by_name_among_the_first_twelve_sets) {
  // The file's order differs from the table's on purpose, and so does the case of the names. Set k
  // lasts k + 1 seconds, so a period also tells which set was taken: WALK is set 2 and lasts 3 s.
  write_skinned("fish", {"Loiter", "dance", "WALK", "pause"});
  animal* a = make("fish");
  ASSERT_NE(a, nullptr);
  ASSERT_TRUE(a->skinned);
  struct entry_case {
    int slot;
    uint32_t set;
    float period;
  };
  // Entry 0 is walk, 1 pause and 2 loiter. The set named dance gets no entry of its own, and
  // entries 3 and 11 stay at set 0 with period 0.
  for (const entry_case& c : {entry_case{0, 2, 3}, entry_case{1, 3, 4}, entry_case{2, 0, 1}, entry_case{3, 0, 0},
                              entry_case{11, 0, 0}}) {
    EXPECT_EQ(a->anim_table[static_cast<size_t>(c.slot)].set, c.set) << "entry " << c.slot;
    EXPECT_NEAR(a->anim_table[static_cast<size_t>(c.slot)].period, c.period, 1e-3) << "entry " << c.slot;
  }
  EXPECT_EQ(a->anim_slot, animal_anim_walk);

  // A walk set beyond the twelfth is not looked at.
  write_skinned("crowd", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "pause", "walk"});
  animal* crowd = make("crowd");
  ASSERT_NE(crowd, nullptr);
  // Here pause is the twelfth set, index 11, and is still found. The walk at index 12 is not, so
  // entry 0 keeps set 0 and period 0.
  EXPECT_EQ(crowd->anim_table[1].set, 11u);
  EXPECT_EQ(crowd->anim_table[0].set, 0u);
  EXPECT_FLOAT_EQ(crowd->anim_table[0].period, 0);
}

TEST_F(animal_test, a_near_camera_makes_a_skinned_animal_pause_and_call_then_walk_after_one_pause) {
  write_skinned("seal", {"walk", "pause", "loiter"});
  write_call("seal");
  // A [loiter_prob] of 0 keeps loitering out of the test. With [fps] 2 the pause runs at half of
  // that, a rate of 1.
  write_settings("seal", "2 [fps]\n10 [change_time]\n30 [rmin]\n0 [loiter_prob]\n");
  animal* a = make("seal");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->call, nullptr);
  // The camera takes the animal's own x and z, well within the [rmin] of 30 that starts a pause.
  place_camera(a->world_x(), 0, a->world_z());
  a->heading = 0;
  a->turn = 0;
  g_world.now_ms = 1000;
  step(a, 0.1f);
  EXPECT_EQ(a->anim_slot, animal_anim_pause);
  EXPECT_FLOAT_EQ(a->speed, 0);
  EXPECT_FLOAT_EQ(a->homing_gain, 0);
  EXPECT_FLOAT_EQ(a->anim_rate, 1);
  // The step first moves the clock from 1000 to 1100, and the 10 s of [change_time] count from
  // there.
  EXPECT_EQ(a->pause_until_ms, 1100 + 10000);
  g_sound.commit_listener();
  audio_sound_report r;
  ASSERT_TRUE(audio_sound_read_back(a->call->sound, &r));
  EXPECT_TRUE(r.playing) << "the call plays as the pause starts";

  // One pause period (2 s at half the frame rate) later it walks again.
  int steps = 0;
  // The limit of 100 steps lets a pause that does not end fail the checks below instead of hanging
  // the run.
  while (a->anim_slot == animal_anim_pause && steps < 100) {
    step(a, 0.1f);
    ++steps;
  }
  EXPECT_EQ(a->anim_slot, animal_anim_walk);
  EXPECT_NEAR(steps, 20, 1);
  EXPECT_GT(a->speed, 0) << "the walk starts with a re-choice";
  EXPECT_FLOAT_EQ(a->change_timer, 0);
  // Within [change_time] of the last pause the near camera starts none.
  step(a, 0.1f);
  EXPECT_EQ(a->anim_slot, animal_anim_walk);
}

TEST_F(animal_test, a_pause_lasts_at_most_a_billion_ms_whatever_the_change_time) {
  write_skinned("seal", {"walk", "pause", "loiter"});
  for (const out_of_range_seconds& c : out_of_range_seconds_cases) {
    SCOPED_TRACE(c.trace());
    // Values that a file refuses are written as 10 here and put into the field after the load.
    write_settings("seal", std::string("2 [fps]\n") + (c.file_value ? c.file_value : "10") +
                               " [change_time]\n30 [rmin]\n0 [loiter_prob]\n");
    animal* a = make("seal");
    ASSERT_NE(a, nullptr);
    if (!c.file_value) a->change_time = c.field_value;
    place_camera(a->world_x(), 0, a->world_z());
    g_world.now_ms = 1000;
    // Cleared so that no wait left from an earlier pause holds this one off.
    a->pause_until_ms = 0;
    step(a, 0.1f);
    ASSERT_EQ(a->anim_slot, animal_anim_pause);
    // From 1100, the text 1e30 gives 1000001100, -1e30 gives -999998900 and NaN gives 1100 itself.
    EXPECT_EQ(a->pause_until_ms, 1100 + c.span_ms);
    frame* f = a;
    // Deleted in each round, so the root does not gather one seal a case.
    delete_frame(f);
  }
}

TEST_F(animal_test, a_pause_late_in_the_clock_ends_no_earlier_than_its_change_time) {
  write_skinned("seal", {"walk", "pause", "loiter"});
  for (const late_clock_span& c : late_clock_spans) {
    SCOPED_TRACE(std::to_string(c.clock_ms) + " ms + " + c.seconds + " s");
    write_settings("seal", std::string("2 [fps]\n") + c.seconds + " [change_time]\n30 [rmin]\n0 [loiter_prob]\n");
    animal* a = make("seal");
    ASSERT_NE(a, nullptr);
    place_camera(a->world_x(), 0, a->world_z());
    g_world.now_ms = c.clock_ms - 100;  // the step moves it on by 100 ms
    a->pause_until_ms = 0;
    step(a, 0.1f);
    ASSERT_EQ(a->anim_slot, animal_anim_pause);
    // In the last case 2147483000 + 1000 would pass the largest value, 2147483647, by 353, so the
    // time is held at that value instead of wrapping to a negative one.
    EXPECT_EQ(a->pause_until_ms, c.until_ms);
    frame* f = a;
    delete_frame(f);
  }
}

TEST_F(animal_test, a_re_choice_may_loiter_for_one_loiter_period) {
  write_skinned("seal", {"walk", "pause", "loiter"});
  // A [loiter_prob] of 1 makes the re-choice sure to loiter, and an [rmin] of 1 with the camera 40
  // m away keeps a pause from starting first.
  write_settings("seal", "2 [fps]\n10 [change_time]\n1 [rmin]\n1 [loiter_prob]\n");
  animal* a = make("seal");
  ASSERT_NE(a, nullptr);
  place_camera(a->world_x(), 0, a->world_z() + 40);
  a->heading = 0;
  a->turn = 0;
  // Past the [change_time] of 10, so the very next step makes the re-choice.
  a->change_timer = 11;
  step(a, 0.1f);
  EXPECT_EQ(a->anim_slot, animal_anim_loiter);
  EXPECT_FLOAT_EQ(a->speed, 0);
  EXPECT_FLOAT_EQ(a->anim_rate, 1);
  // The end of the loiter brings another re-choice; at a probability of 1 that would start the
  // next loiter and the walk would never come.
  a->loiter_prob = 0;
  int steps = 0;
  while (a->anim_slot == animal_anim_loiter && steps < 100) {
    step(a, 0.1f);
    ++steps;
  }
  EXPECT_EQ(a->anim_slot, animal_anim_walk);
  EXPECT_NEAR(steps, 30, 1) << "the loiter set lasts 3 s at half the frame rate";
  EXPECT_GT(a->speed, 0);
}

TEST_F(animal_test, the_flap_pair_morphs_between_its_key_shapes) {
  write_flap_pair("gull");
  bool loaded = false;
  animal* a = make("gull", &loaded);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(loaded);
  ASSERT_TRUE(a->flapping);
  ASSERT_NE(a->flap_mesh, nullptr);
  // The morphed mesh hangs under the animal and is drawn with it; the wings-up key shape has no
  // parent and serves as a source for the morph.
  EXPECT_EQ(a->flap_mesh->parent, a);
  EXPECT_EQ(a->flap_mesh_a->parent, nullptr);
  const std::vector<vec3> up = positions_of(a->flap_mesh_a), down = positions_of(a->flap_mesh_b);
  ASSERT_EQ(up.size(), 4u);
  ASSERT_EQ(down.size(), 4u);
  struct morph_case {
    float t;
    float weight_up;  // a = 0.5 (1 - sin 2 pi t)
    float wrapped;
  };
  // At 0.25 the sine is 1, so the weight is 0 and the wings are fully down. At 0.75 it is -1 and
  // they are fully up. 1.5 wraps to 0.5, where the sine is 0 and the shapes mix evenly.
  for (const morph_case& c : {morph_case{0.5f, 0.5f, 0.5f}, morph_case{0.25f, 0, 0.25f}, morph_case{0.75f, 1, 0.75f},
                              morph_case{1.5f, 0.5f, 0.5f}}) {
    float t = c.t;
    // animate writes the wrapped time back into t, so each case starts from a copy.
    a->animate(t);
    EXPECT_FLOAT_EQ(t, c.wrapped);
    const std::vector<vec3> drawn = positions_of(a->flap_mesh);
    ASSERT_EQ(drawn.size(), 4u);
    for (size_t v = 0; v < drawn.size(); ++v) {
      const vec3 expected = up[v] * c.weight_up + down[v] * (1 - c.weight_up);
      EXPECT_NEAR(drawn[v].x, expected.x, 1e-5) << "t " << c.t << " vertex " << v;
      EXPECT_NEAR(drawn[v].y, expected.y, 1e-5) << "t " << c.t << " vertex " << v;
      EXPECT_NEAR(drawn[v].z, expected.z, 1e-5) << "t " << c.t << " vertex " << v;
    }
  }
  // At the mean shape the tips lie level with the body.
  float t = 0.5f;
  a->animate(t);
  for (const vec3& p : positions_of(a->flap_mesh)) EXPECT_NEAR(p.y, 0, 1e-5);
}

TEST_F(animal_test, an_animal_without_night_hides_at_night) {
  struct night_case {
    const char* settings;
    uint8_t world_night;
    bool active;
  };
  // The last case has a file with no keys and still expects an active animal, so [night] counts as
  // set when a file does not name it.
  const night_case cases[] = {{"0 [night]\n", 1, false}, {"0 [night]\n", 0, true}, {"1 [night]\n", 1, true},
                              {"", 1, true}};
  int k = 0;
  for (const night_case& c : cases) {
    const std::string kind = "bird" + std::to_string(k++);
    write_settings(kind.c_str(), c.settings);
    animal* a = make(kind.c_str());
    ASSERT_NE(a, nullptr);
    // Set after the load, so the check shows that the rule reads the world's night at the time of
    // the update.
    g_world.night = c.world_night;
    SCOPED_TRACE(testing::Message() << c.settings << " world night " << int(c.world_night));
    EXPECT_EQ(a->update_active(), c.active);
    // 40 m straight ahead, so distance gives no other cause for hiding the animal.
    place_camera(a->world_x(), 0, a->world_z() + 40);
    a->heading = 0;
    a->turn = 0;
    step(a, 0.1f);
    EXPECT_EQ(a->active, c.active);
  }
  g_world.night = 0;
}

TEST_F(animal_test, a_name_that_is_not_one_plain_folder_name_is_refused) {
  write_flap_pair("gull");
  // The folder gull exists, so "gull/../gull" would lead to a real model if it were followed; the
  // refusal rests on the name and not on a missing file.
  for (const char* name : {"..", "gull/../gull", "animals\\gull", "/tmp", "", "c:gull"}) {
    animal a;
    // Emptied for each name, so the message found below belongs to this one.
    g_app.log_text[0] = 0;
    EXPECT_FALSE(a.load(name)) << name;
    EXPECT_FALSE(a.flapping) << name;
    EXPECT_NE(std::strstr(g_app.log_text, "Refused animal name"), nullptr) << name;
  }
  animal plain;
  EXPECT_TRUE(plain.load("gull"));
  EXPECT_STREQ(plain.name, "gull");
}

TEST_F(animal_test, a_missing_kind_keeps_an_animal_that_draws_nothing) {
  // Starts as true, so the false expected below must have been written by make.
  bool loaded = true;
  animal* a = make("nothing_here", &loaded);
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(loaded);
  EXPECT_STREQ(a->name, "nothing_here");
  // 75 m is the altitude without a settings file; the bird tests above place their camera at that
  // height.
  EXPECT_FLOAT_EQ(a->altitude, 75);
  step(a, 0.1f);
  EXPECT_TRUE(std::isfinite(a->world_y()));
}

TEST_F(animal_test, the_call_and_the_models_are_freed_even_after_sound_was_switched_off) {
  write_flap_pair("gull");
  write_call("gull");
  // The counts are compared with this one, so buffers made elsewhere do not matter.
  const int before = audio_buffers_made();
  animal* a = make("gull");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->call, nullptr);
  EXPECT_EQ(a->call_3d, a->call);
  EXPECT_EQ(audio_buffers_made(), before + 1);
  // The call is started so that the release below has a sound at work to stop, and the check for
  // no sources in use means something.
  g_sound.play_once(a->call);
  g_sound.commit_listener();
  audio_sound_report r;
  ASSERT_TRUE(audio_sound_read_back(a->call->sound, &r));
  EXPECT_FLOAT_EQ(r.reference_distance, 10) << "the call's minimum distance is [rmin]";
  // Sound is switched off between playing and freeing: the release must give back the buffer and
  // the source whatever the switch says.
  g_sound.sound_on = 0;
  root.release();
  EXPECT_EQ(root.child_count, 0);
  EXPECT_EQ(audio_buffers_made(), before);
  EXPECT_EQ(audio_sources_in_use(), 0);
}

}  // namespace
