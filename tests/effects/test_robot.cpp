// Robots: scripts read beside their models, one line an update, moves that
// take their time and turn as they go, waits, jumps, sounds, surfaces, and
// the lines and files that must do nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/globals.h"
#include "devices/sound_manager.h"
#include "effects/robot.h"
#include "platform/audio/audio.h"
#include "platform/fs/fs.h"
#include "platform/math/math.h"
#include "scene/scene_proxie.h"
#include "scene_graph/sframe.h"
#include "support_effects.h"

namespace {

// Each test puts a script into a temporary folder, loads it into a robot hung under a model frame,
// and steps the model so that the robot works through its lines. The frames form a chain from root
// through anchor and model to the robot, so releasing root ends the whole chain and the three
// pointers must be set again before use. Results are read from the robot's fields, the model's
// world placement, the audio read-back or the log. Time passes only as g_world.frame_time per
// update, and the script must be on disk before the robot loads it.
std::vector<uint8_t> short_wave() { return tone_wave_file(4410, 5000, 0.3); }

struct robot_test : effects_test {
  std::string previous_folder, folder;
  frame root;
  frame* anchor = nullptr;  // a tile frame, away from the world origin
  frame* model = nullptr;
  robot* bot = nullptr;

  void SetUp() override {
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    effects_test::SetUp();
    previous_folder = fs_working_folder();
    char pattern[] = "/tmp/korrin_robots_XXXXXX";
    // mkdtemp fills in the pattern and returns null on failure, which leaves folder empty for the
    // next assertion to catch.
    if (const char* made = ::mkdtemp(pattern)) folder = made;
    ASSERT_FALSE(folder.empty());
    // The working folder belongs to the whole process, so relative paths such as common/horn2.wav
    // now resolve here until TearDown puts the old one back.
    ASSERT_TRUE(fs_set_working_folder(folder));
    ASSERT_TRUE(fs_create_directories("common"));
    ASSERT_TRUE(fs_create_directories("sounds"));
    g_sound = sound_manager{};
    ASSERT_TRUE(g_sound.init_device());
    g_world.frame_time = 0.1f;
    ASSERT_TRUE(create_frame(&root, &anchor, "tile"));
  }
  void TearDown() override {
    // The frames go before the sound device, because a robot in the tree may still hold a sound
    // clip.
    root.release();
    g_sound.release_device();
    g_sound = sound_manager{};
    fs_set_working_folder(previous_folder);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    effects_test::TearDown();
  }
  void write(const std::string& path, const std::string& text) {
    ASSERT_TRUE(fs_write_file_atomic(path, text.data(), text.size())) << path;
  }
  // A model "common\ferry_robo.x" under the anchor at `at` with a robot
  // running `script`.
  robot* attach(const std::string& script, vec3 at = {}, frame* given_model = nullptr) {
    // The script shares the model's base name, which is how the robot finds it, and each call
    // overwrites the one before.
    write("common/ferry_robo.txt", script);
    model = given_model;
    if (!model) {
      EXPECT_TRUE(create_frame(anchor, &model, "common\\ferry_robo.x"));
    }
    if (given_model) {
      anchor->add_child(given_model);
      given_model->set_name("common\\ferry_robo.x");
    }
    // Placement comes before load_script, since the robot records its start position while
    // parsing.
    model->set_position(at.x, at.y, at.z);
    bot = new robot;
    model->add_child(bot);
    // The robot takes over the model's name first, because load_script derives the script's path
    // from it.
    bot->set_name(model->name);
    bot->owned = true;
    bot->load_script();
    return bot;
  }
  // Updating the model rather than the robot also exercises the path from a parent frame to its
  // child.
  void run(int updates, float dt = 0.1f) {
    g_world.frame_time = dt;
    for (int i = 0; i < updates; ++i) model->update();
  }
  // Updates until the robot is ready for its next line; the count.
  int run_until_ready(int limit = 1000) {
    // At least one update runs even if the robot is already ready, and the update that makes it
    // ready is counted. A robot that never gets ready yields the limit.
    int n = 0;
    do {
      run(1);
      ++n;
    } while (!bot->ready && n < limit);
    return n;
  }
};

TEST_F(robot_test, the_arc_script_travels_ten_metres_turning_a_quarter_waits_and_repeats) {
  attach("set_speed 2\nmove 10 0 0 1.57\nwait 3\ngoto 0\n");
  EXPECT_EQ(bot->line_count, 4);
  const vec3 start = model->world_position();
  run(1);
  EXPECT_FLOAT_EQ(bot->speed, 2);
  run(1);
  EXPECT_EQ(bot->state, robot_moving);
  // 10 m at 2 m/s gives 5 s, and 1.57 radians spread over them gives a turn rate of 0.314 a
  // second.
  EXPECT_FLOAT_EQ(bot->duration, 5);
  EXPECT_FLOAT_EQ(bot->move_velocity.x, 2);
  EXPECT_FLOAT_EQ(bot->turn_rate, 1.57f / 5);
  // The move ends at the first update after 5 s.
  const int steps = run_until_ready();
  // 5 s in steps of 0.1 s is 50 updates; the spare one allows for rounding in the summed time.
  EXPECT_NEAR(steps, 50, 1);
  const float turned = bot->turn_rate * 0.1f * static_cast<float>(steps);
  EXPECT_NEAR(turned, 1.57f, 0.04f);
  // An arc of 10 m turning a quarter: its chord is 2 R sin(pi / 4) with
  // R = 10 / (pi / 2), about 9 m; started along +x, ending along -z.
  const float travelled = vec3_length(model->world_position() - start);
  EXPECT_NEAR(travelled, 9.0f * static_cast<float>(steps) / 50, 0.15f);
  EXPECT_GT(model->world_x() - start.x, 5);
  EXPECT_LT(model->world_z() - start.z, -3);
  // A positive quarter turn swings the model's own x axis from +x to -z, and the movement follows
  // that axis.
  const vec3 own_x = model->world_right();
  EXPECT_NEAR(own_x.z, -1, 0.01f);
  // The wait: a line of its own, then 3 s standing.
  const vec3 at_end = model->world_position();
  run(1);
  EXPECT_EQ(bot->state, robot_waiting);
  EXPECT_NEAR(run_until_ready(), 30, 1);
  EXPECT_FLOAT_EQ(vec3_length(model->world_position() - at_end), 0);
  // goto 0, then the first line again.
  run(1);
  // The jump uses up an update of its own and only sets next_line, so set_speed and move need the
  // two updates that follow.
  EXPECT_EQ(bot->next_line, 0);
  run(2);
  EXPECT_EQ(bot->state, robot_moving);
}

TEST_F(robot_test, a_slow_move_lasts_its_distance_over_one_metre_a_second_and_covers_half_as_much) {
  attach("set_speed 0.5\nmove 4 0 0 1\n");
  run(2);
  // At 0.5 m/s the 4 m would need 8 s, but the time is worked out with a speed of at least 1,
  // giving 4 s. The velocity stays 0.5, so only 2 m are covered.
  EXPECT_FLOAT_EQ(bot->duration, 4);
  EXPECT_FLOAT_EQ(bot->move_velocity.x, 0.5f);
  EXPECT_FLOAT_EQ(bot->turn_rate, 0.25f);
  const int steps = run_until_ready();
  EXPECT_NEAR(steps, 40, 1);
  const float path = 0.5f * 0.1f * static_cast<float>(steps);
  EXPECT_NEAR(path, 2.0f, 0.06f);
  // The path bends by a radian: the chord is a little shorter.
  EXPECT_NEAR(vec3_length(model->world_position()), 2 * (2 / 1.0f) * std::sin(0.5f), 0.08f);
}

TEST_F(robot_test, a_last_line_without_a_newline_never_runs) {
  attach("set_speed 3\nset_speed 7");
  // Lines are counted by their newline, so the unterminated second one is not part of the script.
  EXPECT_EQ(bot->line_count, 1);
  run(10);
  EXPECT_FLOAT_EQ(bot->speed, 3);
  for (const char* script : {"", "set_speed 7", "move 1 0 0 0"}) {
    // The previous robot and model go with the tree, so a fresh anchor is needed before attach can
    // be called again.
    root.release();
    ASSERT_TRUE(create_frame(&root, &anchor, "tile"));
    attach(script);
    EXPECT_EQ(bot->line_count, 0) << script;
    run(5);
    // 10 is the speed a robot has before any set_speed line has run.
    EXPECT_FLOAT_EQ(bot->speed, 10) << script;
    EXPECT_FLOAT_EQ(model->world_x(), 0) << script;
  }
}

TEST_F(robot_test, play_before_set_sound_does_nothing_and_the_sound_is_found_beside_the_model) {
  const std::vector<uint8_t> wave = short_wave();
  ASSERT_TRUE(fs_write_file_atomic("common/horn2.wav", wave.data(), wave.size()));
  attach("play\nstop\nset_sound horn2.wav\nplay\nset_sound HORN2.WAV\n");
  // Play and stop both meet a null clip here and must pass over it, each using its update.
  run(2);
  EXPECT_EQ(bot->sound_clip, nullptr);
  run(1);
  ASSERT_NE(bot->sound_clip, nullptr);
  EXPECT_STREQ(bot->sound_name, "horn2.wav");
  g_sound.commit_listener();
  audio_sound_report r;
  ASSERT_TRUE(audio_sound_read_back(bot->sound_clip->sound, &r));
  EXPECT_FALSE(r.playing) << "a sound does not start by itself";
  run(1);
  g_sound.commit_listener();
  ASSERT_TRUE(audio_sound_read_back(bot->sound_clip->sound, &r));
  EXPECT_TRUE(r.playing);
  EXPECT_FLOAT_EQ(r.reference_distance, 100);
  // The same name in other letters loads nothing new.
  sound_buffer* first = bot->sound_clip;
  // Names are compared without regard to case, so HORN2.WAV matches the loaded clip and the
  // pointer stays the same.
  run(1);
  EXPECT_EQ(bot->sound_clip, first);
}

TEST_F(robot_test, a_sound_name_that_is_no_plain_file_name_is_refused_and_a_missing_one_skipped) {
  const std::vector<uint8_t> wave = short_wave();
  ASSERT_TRUE(fs_write_file_atomic("sounds/horn2.wav", wave.data(), wave.size()));
  attach("set_sound ../sounds/horn2.wav\nset_sound sounds\\horn2.wav\nset_sound gone.wav\nset_sound horn2.wav\n");
  // Both names contain a path separator, one of each kind, and are refused before being
  // remembered.
  run(2);
  EXPECT_EQ(bot->sound_clip, nullptr);
  EXPECT_STREQ(bot->sound_name, "");
  EXPECT_NE(std::strstr(g_app.log_text, "Refused robot sound"), nullptr);
  run(1);
  EXPECT_EQ(bot->sound_clip, nullptr);
  EXPECT_STREQ(bot->sound_name, "gone.wav") << "remembered, so not looked for again";
  run(1);
  // The file exists only in sounds, so the search has to go on there after the model's own folder
  // fails.
  EXPECT_NE(bot->sound_clip, nullptr) << "found in sounds";
}

TEST_F(robot_test, set_position_counts_from_where_the_model_stood_at_parsing) {
  anchor->set_position(1000, 0, 500);
  g_world.origin_offset = {100, 0, 50};
  attach("set_position 0 0 0 0\nset_position 5 1 -2 1\n", {10, 0, 20});
  // The start is kept free of the floating origin: 1000 + 10 + 100 is 1110 along x, and 500 + 20 +
  // 50 is 570 along z.
  EXPECT_FLOAT_EQ(bot->start_position.x, 1110);
  EXPECT_FLOAT_EQ(bot->start_position.z, 570);
  // Turning and moving the model away shows that set_position works from the recorded start and
  // not from where the model stands now.
  model->set_rotation(2, 0, 0);
  model->set_position(0, 0, 0);
  // The floating origin has moved since.
  g_world.origin_offset = {300, 0, 0};
  struct place_case {
    vec3 offset;
    float heading;
  };
  for (const place_case& c : {place_case{{0, 0, 0}, 0}, place_case{{5, 1, -2}, 1}}) {
    run(1);
    // For the second line x is 1110 - 300 + 5 = 815, using the origin offset in force now and not
    // the one at parsing.
    const vec3 expected = bot->start_position - g_world.origin_offset + c.offset;
    EXPECT_NEAR(model->world_x(), expected.x, 1e-3);
    EXPECT_NEAR(model->world_y(), expected.y, 1e-3);
    EXPECT_NEAR(model->world_z(), expected.z, 1e-3);
    EXPECT_NEAR(frame_heading(model), c.heading, 1e-5);
  }
}

TEST_F(robot_test, a_move_of_no_distance_turns_at_once_and_ends_at_the_next_update) {
  attach("move 0 0 0 0.5\nset_speed 3\n", {4, 0, 6});
  run(1);
  EXPECT_NEAR(frame_heading(model), 0.5f, 1e-5);
  EXPECT_EQ(bot->state, robot_moving);
  EXPECT_FALSE(bot->ready);
  // No distance means no duration, so dividing the turn by it would give infinity.
  EXPECT_TRUE(std::isfinite(bot->turn_rate));
  run(1);
  EXPECT_TRUE(bot->ready);
  EXPECT_NEAR(frame_heading(model), 0.5f, 1e-5);
  EXPECT_FLOAT_EQ(model->world_x(), 4);
  EXPECT_FLOAT_EQ(model->world_z(), 6);
  run(1);
  EXPECT_FLOAT_EQ(bot->speed, 3);
}

TEST_F(robot_test, a_goto_outside_the_script_ends_it) {
  // With three lines the valid targets are 0 to 2. The cases are one past the end, one before the
  // start, and a number too large for 32 bits.
  for (const char* target : {"3", "-1", "99999999999"}) {
    root.release();
    ASSERT_TRUE(create_frame(&root, &anchor, "tile"));
    attach(std::string("set_speed 2\ngoto ") + target + "\nset_speed 9\n");
    run(10);
    EXPECT_FLOAT_EQ(bot->speed, 2) << target;
    EXPECT_EQ(bot->next_line, bot->line_count) << target;
  }
  // The last tree is not released here, so a second model joins the same anchor; run steps only
  // the new one.
  attach("set_speed 2\ngoto 2\nset_speed 9\n");
  run(3);
  EXPECT_FLOAT_EQ(bot->speed, 9) << "a target inside runs";
}

TEST_F(robot_test, long_lines_and_lines_without_numbers_do_nothing_but_take_their_update) {
  struct line_case {
    std::string line;
    int32_t state;
    float speed;
  };
  // A missing, infinite or non-numeric argument must leave state and speed untouched. In the last
  // case the cut at 119 characters leaves 109 digits, still far beyond the range of a float.
  const line_case cases[] = {
      {"set_speed nan", robot_reading, 10},
      {"set_speed inf", robot_reading, 10},
      {"set_speed", robot_reading, 10},
      {"move 1 2", robot_reading, 10},
      {"move inf 0 0 0", robot_reading, 10},
      {"move 1 0 0 nan", robot_reading, 10},
      {"wait nan", robot_reading, 10},
      {"set_position 1 2 3", robot_reading, 10},
      {"set_frame", robot_reading, 10},
      // Only the first 119 characters count: the keyword beyond is unseen.
      {"wait 2" + std::string(200, ' ') + "set_speed 9", robot_waiting, 10},
      {std::string(100000, 'x') + " set_speed 9", robot_reading, 10},
      {"set_speed " + std::string(300, '4'), robot_reading, 10},
  };
  for (const line_case& c : cases) {
    root.release();
    ASSERT_TRUE(create_frame(&root, &anchor, "tile"));
    attach(c.line + "\nset_speed 5\n", {1, 2, 3});
    SCOPED_TRACE(c.line.substr(0, 40));
    run(1);
    EXPECT_EQ(bot->state, c.state);
    EXPECT_FLOAT_EQ(bot->speed, c.speed);
    EXPECT_EQ(bot->next_line, 1);
    EXPECT_FLOAT_EQ(model->world_x(), 1);
    EXPECT_FLOAT_EQ(model->world_z(), 3);
    // The waiting case is left out, since its next line would come only after 2 s.
    if (c.state == robot_reading) {
      run(1);
      EXPECT_FLOAT_EQ(bot->speed, 5) << "the next line comes at the next update";
    }
  }
}

TEST_F(robot_test, a_script_over_one_mebibyte_is_refused) {
  std::string big = "set_speed 4\n";
  while (big.size() <= static_cast<size_t>(robot_script_limit)) big += "wait 1\n";
  attach(big);
  EXPECT_EQ(bot->line_count, 0);
  EXPECT_EQ(bot->script_text, nullptr);
  EXPECT_NE(std::strstr(g_app.log_text, "larger than 1 MiB"), nullptr);
  run(2);
  EXPECT_FLOAT_EQ(bot->speed, 10);

  std::string fits = "set_speed 4\n";
  // Padding to one byte under the limit and adding a newline makes the file exactly the limit,
  // which is still accepted. The spaces count as a second line.
  fits.resize(static_cast<size_t>(robot_script_limit) - 1, ' ');
  fits += "\n";
  root.release();
  ASSERT_TRUE(create_frame(&root, &anchor, "tile"));
  attach(fits);
  EXPECT_EQ(bot->line_count, 2);
  run(1);
  EXPECT_FLOAT_EQ(bot->speed, 4);
}

TEST_F(robot_test, on_water_keeps_the_model_on_the_surface_under_a_tile_away_from_the_origin) {
  g_world.water_level = 2;
  struct tile_case {
    vec3 tile;
    float heading;
  };
  // The tiles at heights 20 and -7 need local heights of -18 and 9 to put the model at world
  // height 2.
  for (const tile_case& c : {tile_case{{0, 0, 0}, 0}, tile_case{{1000, 20, 500}, 0}, tile_case{{-300, -7, 80}, 0.7f}}) {
    root.release();
    ASSERT_TRUE(create_frame(&root, &anchor, "tile"));
    anchor->set_rotation(c.heading, 0, 0);
    anchor->set_position(c.tile.x, c.tile.y, c.tile.z);
    attach("on_water\nset_speed 2\nmove 10 0 0 0\n", {30, 5, 40});
    const vec3 start = model->world_position();
    run(3);
    run_until_ready();
    SCOPED_TRACE(testing::Message() << "tile at " << c.tile.x << ", " << c.tile.y << ", " << c.tile.z);
    EXPECT_NEAR(model->world_y(), 2, 1e-3) << "on the water, in world heights";
    // Only x and z are compared, because the drop from the starting height to the water would add
    // to the length.
    const vec3 moved = model->world_position() - start;
    // Each step covers 0.2 m, so 50 updates make 10 m and 51 make 10.2 m.
    EXPECT_NEAR(std::sqrt(moved.x * moved.x + moved.z * moved.z), 10.2f, 0.25f);
  }
}

TEST_F(robot_test, the_frame_rate_and_frame_lines_drive_an_animated_model_only) {
  SHierarchy* h = nullptr;
  ASSERT_EQ(create_shierarchy(nullptr, &h), S_OK);
  // A nonzero start value makes it visible that the robot clears the trigger distance.
  h->trigger_distance = 50;
  attach("set_fps 15\nset_frame 3\n", {}, h);
  run(2);
  EXPECT_FLOAT_EQ(bot->fps, 15);
  EXPECT_FLOAT_EQ(h->anim_speed, 15);
  EXPECT_FLOAT_EQ(h->trigger_distance, 0);
  EXPECT_NEAR(h->anim_time, 3, 0.5f);

  root.release();
  ASSERT_TRUE(create_frame(&root, &anchor, "tile"));
  // A plain frame has no animation to drive, so the robot just keeps the rate and must pass over
  // set_frame without harm.
  attach("set_fps 15\nset_frame 3\n");
  run(2);
  EXPECT_FLOAT_EQ(bot->fps, 15);
}

TEST_F(robot_test, the_sound_is_freed_even_after_sound_was_switched_off) {
  const std::vector<uint8_t> wave = short_wave();
  ASSERT_TRUE(fs_write_file_atomic("common/horn2.wav", wave.data(), wave.size()));
  const int before = audio_buffers_made();
  attach("set_sound horn2.wav\nplay_loop\n");
  run(2);
  ASSERT_NE(bot->sound_clip, nullptr);
  EXPECT_EQ(audio_buffers_made(), before + 1);
  // Switching sound off before the release checks that freeing the clip does not depend on the
  // switch.
  g_sound.sound_on = 0;
  root.release();
  EXPECT_EQ(audio_buffers_made(), before);
  EXPECT_EQ(audio_sources_in_use(), 0);
}

}  // namespace
