// The script language's loader (keywords by containment, pushed-back
// words, numbers, comments, prints, the bounds of the program and of the
// file name), seek and reset, and the interpreter's driver: until
// conditions, the clock at other simulation rates, the collision-avoidance
// gate, the broken-vehicle rule and the spoken reports.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "situations/vehicle_script.h"
#include "tests/situations/support_script.h"
#include "vehicle/autopilot.h"

namespace {

using vehicle_script_test = script_test;

struct compiled {
  const char* text;
  int32_t length;
  // The first command: opcode and p0 to p3.
  int32_t opcode;
  float p[4];
};

constexpr float knots_10 = 10 * 3.28084f / 1.945f;

const compiled compile_cases[] = {
    {"GO heading 90 speed 10", 1, op_fly, {1, 90, 0, knots_10}},
    {"fly altitude 3000", 1, op_fly, {0, 0, 0, 3000}},
    {"until 5", 1, op_until, {0, 5, 0, 0}},
    {"until time 3", 1, op_until, {2, 3, 0, 0}},
    {"landing", 1, op_land, {0, 0, 0, 0}},
    {"goto", 1, op_fly, {0, 0, 0, 0}},
    {"disengaged", 1, op_disengage, {0, 0, 0, 0}},
    {"turn around", 1, op_turn, {0, 0, 0, 0}},
    {"turn right\nstay", 2, op_turn, {2, 0, 0, 0}},
    {"engage all air range 5 fire 2", 1, op_engage, {2, 3, 5, 2}},
    {"engage fire 2", 1, op_engage, {0, 0, 0, 2}},
    {"engage me\nfly heading 90", 2, op_engage, {1, 0, 0, 0}},
    {"fly waypoint c", 1, op_fly, {2, 3, 0, 0}},
    {"fly waypoint 3", 1, op_fly, {2, 0, 0, 0}},
    {"fly position 5.25 43.5 altitude 800", 1, op_fly, {3, 5.25f, 43.5f, 800}},
    {"fly//test\nstay", 1, op_stay, {0, 0, 0, 0}},
    {"lights dim\nstay", 2, op_lights, {0, 0, 0, 0}},
    {"engine off", 1, op_engine, {2, 0, 0, 0}},
    {"bomb 2", 1, op_bomb, {2, 0, 0, 0}},
    {"random 2 45", 1, op_random, {2, 45, 0, 0}},
    {"moveto 5.1 43.2 90", 1, op_moveto, {5.1f, 43.2f, 90, 0}},
    {"thrusters 0.5 -0.5 2", 1, op_thrusters, {0.5f, -0.5f, 2, 0}},
    {"nothing here\n\nwait 1", 1, op_wait, {1, 0, 0, 0}},
    // A pushed-back word at the end of the file is still read.
    {"engage\nstay", 2, op_engage, {0, 0, 0, 0}},
    // Numbers: the longest leading decimal part only.
    {"fly heading 12abc", 1, op_fly, {1, 12, 0, 0}},
    {"fly heading -1.5e2x", 1, op_fly, {1, -150, 0, 0}},
    {"wait .5", 1, op_wait, {0.5f, 0, 0, 0}},
    {"wait 1e", 1, op_wait, {1, 0, 0, 0}},
    {"wait +2.", 1, op_wait, {2, 0, 0, 0}},
    {"fly heading nan", 1, op_fly, {1, 0, 0, 0}},
    {"fly heading inf", 1, op_fly, {1, 0, 0, 0}},
    {"fly heading -infinity", 1, op_fly, {1, 0, 0, 0}},
    {"fly heading 1e39", 1, op_fly, {1, 0, 0, 0}},
    {"fly heading 0x10", 1, op_fly, {1, 0, 0, 0}},
    {"wait -", 1, op_wait, {0, 0, 0, 0}},
};

}  // namespace

TEST_F(vehicle_script_test, compiles_each_case_of_the_language) {
  for (const compiled& c : compile_cases) {
    SCOPED_TRACE(c.text);
    load(c.text);
    const vehicle_script& s = v->script;
    ASSERT_EQ(s.length, c.length);
    EXPECT_EQ(s.opcodes[0], c.opcode);
    for (size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(s.params[0][i], c.p[i]) << "p" << i;
    EXPECT_TRUE(std::isfinite(s.params[0][1]));
    EXPECT_STREQ(s.script_file, "test.txt");
    EXPECT_EQ(s.position, 0);
  }
}

TEST_F(vehicle_script_test, long_words_comments_and_print_texts_are_cut_without_spilling_into_commands) {
  struct long_case {
    std::string text;
    std::vector<int32_t> opcodes;
  };
  const std::string many_x(300, 'x');
  const long_case cases[] = {
      // The word keeps its first 255 characters; the rest is no word of its own.
      {"stay" + many_x + " lights on", {op_stay, op_lights}},
      {many_x + "fly\nstay", {op_stay}},
      // A comment of any length is skipped to its line's end.
      {"// " + std::string(400, 'a') + " fly heading 90\nstay", {op_stay}},
      {"print " + std::string(200, 'p') + " fly heading 90\nstay", {op_print, op_stay}},
  };
  for (const long_case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 20));
    load(c.text);
    ASSERT_EQ(v->script.length, static_cast<int32_t>(c.opcodes.size()));
    for (size_t i = 0; i < c.opcodes.size(); ++i) EXPECT_EQ(v->script.opcodes[i], c.opcodes[i]);
  }
  EXPECT_EQ(std::string(v->script.texts[0].data()), " " + std::string(126, 'p'));
}

TEST_F(vehicle_script_test, a_print_keeps_its_line_from_the_blank_and_its_case) {
  load("print Harbour Tug Leaving\r\nprint\nstay");
  const vehicle_script& s = v->script;
  ASSERT_EQ(s.length, 3);
  EXPECT_EQ(s.text_count, 2);
  EXPECT_STREQ(s.texts[0].data(), " Harbour Tug Leaving");
  EXPECT_STREQ(s.texts[1].data(), "");
  EXPECT_EQ(s.params[1][0], 1);
  EXPECT_EQ(s.opcodes[2], op_stay);
}

TEST_F(vehicle_script_test, a_program_keeps_1024_commands_and_64_texts) {
  std::string text;
  for (int i = 0; i < 1030; ++i) text += "stay\n";
  load(text);
  EXPECT_EQ(v->script.length, 1024);

  text.clear();
  for (int i = 0; i < 64; ++i) text += "print message " + std::to_string(i) + "\n";
  // The 65th print has no room: its keyword is passed over and the rest of
  // its line read as words.
  text += "print stay\n";
  load(text);
  const vehicle_script& s = v->script;
  EXPECT_EQ(s.text_count, 64);
  ASSERT_EQ(s.length, 65);
  EXPECT_EQ(s.opcodes[63], op_print);
  EXPECT_STREQ(s.texts[63].data(), " message 63");
  EXPECT_EQ(s.opcodes[64], op_stay);
}

TEST_F(vehicle_script_test, only_a_plain_name_that_fits_loads) {
  folder->write("secret.txt", "stay\n");
  const std::string name_39(35, 'n');
  const std::string name_40(36, 'n');
  folder->write("scripts\\" + name_39 + ".txt", "stay\n");
  folder->write("scripts\\" + name_40 + ".txt", "stay\n");
  struct name_case {
    std::string name;
    bool loads;
  };
  const name_case cases[] = {
      {name_39 + ".txt", true}, {name_40 + ".txt", false}, {"..\\secret.txt", false},
      {"../secret.txt", false}, {"..", false},              {"", false},
      {"missing.txt", false},
  };
  for (const name_case& c : cases) {
    SCOPED_TRACE(c.name);
    load("stay\nstay\n");
    ASSERT_EQ(v->script.length, 2);
    v->script.load(c.name.c_str());
    EXPECT_EQ(v->script.length, c.loads ? 1 : 0);
    EXPECT_STREQ(v->script.script_file, c.loads ? c.name.c_str() : "");
  }
  v->script.load(nullptr);
  EXPECT_EQ(v->script.length, 0);
}

TEST_F(vehicle_script_test, seek_keeps_the_bookkeeping_of_the_commands_it_passes) {
  const char* text =
      "verbal on\nengage all range 2 fire 1\nuntil time 2\nfly heading 90\ndone\nuntil distance 1\nstay\n";
  load(text);
  put(*v, 111.12f, 10, 222.24f);
  v->script.seek(*v, 0);
  EXPECT_EQ(v->script.position, 0);
  EXPECT_EQ(v->script.start_east, 0);

  v->script.seek(*v, 4);
  const vehicle_script& s = v->script;
  EXPECT_EQ(s.position, 4);
  EXPECT_TRUE(s.verbal);
  EXPECT_TRUE(s.engaged);
  EXPECT_EQ(s.engage_who, 2);
  EXPECT_FLOAT_EQ(s.engage_range, 2 * 1852);
  EXPECT_FLOAT_EQ(s.fire_range, 1852);
  EXPECT_FLOAT_EQ(s.until_time, 120);
  EXPECT_NEAR(s.start_east, 0.001f, 1e-6);
  EXPECT_NEAR(s.start_north, 0.002f, 1e-6);
  EXPECT_EQ(s.step_state, 0);
  // Seeking back does nothing.
  v->script.seek(*v, 2);
  EXPECT_EQ(s.position, 4);

  load(text);
  v->script.seek(*v, 100);
  EXPECT_TRUE(s.finished());
  EXPECT_EQ(s.until_time, 0) << "done cleared it";
  EXPECT_FLOAT_EQ(s.until_distance, 1852);
  EXPECT_TRUE(s.engaged);
}

TEST_F(vehicle_script_test, reset_empties_the_program_and_the_pilot) {
  load("verbal on\nprint hello\nengage all\nuntil time 1\nstay\n");
  step(6);
  vehicle_script& s = v->script;
  ASSERT_EQ(s.position, 4);
  ASSERT_FALSE(s.capture_start);
  s.reset();
  EXPECT_EQ(s.length, 0);
  EXPECT_EQ(s.position, 0);
  EXPECT_EQ(s.text_count, 0);
  EXPECT_EQ(s.opcodes[0], 0);
  EXPECT_EQ(s.texts[0][0], '\0');
  EXPECT_STREQ(s.script_file, "");
  EXPECT_STREQ(s.status_text, "");
  EXPECT_STREQ(s.spoken_text, "");
  EXPECT_TRUE(s.capture_start);
  EXPECT_FALSE(s.verbal);
  EXPECT_FALSE(s.engaged);
  EXPECT_EQ(s.until_time, 0);
  EXPECT_EQ(s.step_state, 0);
}

TEST_F(vehicle_script_test, a_single_heading_ends_on_its_second_step_and_leaves_the_heading_held) {
  load("fly heading 90");
  step();
  EXPECT_EQ(v->script.step_state, 1);
  EXPECT_TRUE(v->auto_pilot_on);
  EXPECT_EQ(v->ap_flags, ap_alt | ap_hdg | ap_col);
  EXPECT_FLOAT_EQ(v->ap_heading, 90 / 57.29578f);
  step();
  EXPECT_TRUE(v->script.finished());
  v->ap_flags = 7;
  step();
  EXPECT_EQ(v->ap_flags, 7) << "a finished script leaves the autopilot alone";
  EXPECT_FLOAT_EQ(v->ap_heading, 90 / 57.29578f);
}

TEST_F(vehicle_script_test, until_conditions_add_up_and_done_clears_them) {
  load("until time 2\nuntil distance 1\nstay\ndone\nstay\n");
  v->speed = 30;
  step(2);
  ASSERT_EQ(v->script.position, 2);
  EXPECT_FLOAT_EQ(v->script.until_time, 120);
  EXPECT_FLOAT_EQ(v->script.until_distance, 1852);
  int steps = 0;
  while (v->script.position == 2 && steps < 2000) {
    step();
    ++steps;
  }
  // 1852 m at 30 m/s come before two minutes: 62 s of 0.1 s steps.
  EXPECT_NEAR(steps, 1 + 618, 2);
  step(2);
  EXPECT_EQ(v->script.until_time, 0);
  // Without conditions the second stay ends on its first running step.
  EXPECT_EQ(v->script.position, 4);
  step(2);
  EXPECT_TRUE(v->script.finished());
}

TEST_F(vehicle_script_test, time_runs_on_simulated_seconds) {
  // The clock's step at rate 2: twice the real 0.1 s.
  g_world.sim_rate = 2;
  g_world.frame_time = 0.2f;
  load("until time 2\nfly heading 90\nstay\n");
  step();
  int steps = 0;
  while (v->script.position == 1 && steps < 5000) {
    step();
    ++steps;
  }
  // 120 simulated seconds at 0.2 s a step: 600 running steps and the start.
  EXPECT_NEAR(steps, 601, 1);
  EXPECT_FLOAT_EQ(v->script.until_time, 120) << "the condition stays for later commands";
}

TEST_F(vehicle_script_test, a_timed_command_waits_while_collision_avoidance_holds) {
  load("turn left\nlights on\n");
  v->ap_hold_left = 1.0f;
  step(5);
  EXPECT_EQ(v->script.step_state, 0);
  EXPECT_EQ(v->ap_flags, ap_alt | ap_hdg | ap_col);
  // The hold ends once a second has been stepped: the eleventh step runs
  // the command.
  step(6);
  EXPECT_EQ(v->script.step_state, 1);
  // An instant command runs whatever the hold.
  load("lights on\n");
  v->ap_hold_left = 1.0f;
  step();
  EXPECT_TRUE(v->lights_on);
  EXPECT_EQ(v->ap_flags, ap_alt | ap_hdg);
}

TEST_F(vehicle_script_test, a_broken_aircraft_keeps_its_command_until_it_rests_on_ground_or_water) {
  load("fly heading 90\nstay\n");
  step();
  v->main_element->broken = true;
  step(20);
  EXPECT_EQ(v->script.position, 0);
  EXPECT_EQ(v->script.step_state, 1);
  v->in_water = 1;
  step();
  EXPECT_EQ(v->script.position, 1);
  EXPECT_EQ(v->script.step_state, 0);
}

// The script pilot engages the autopilot at every step; once the crash has
// cleared it, a wreck's stays off, held on its command or moving on past
// it, and the pilot's programme comes to its end as before.
TEST_F(vehicle_script_test, a_wrecks_script_leaves_its_autopilot_off) {
  load("fly heading 90\nstay\nlights on\n");
  step();
  ASSERT_TRUE(v->auto_pilot_on);
  v->crash(1.5f);
  ASSERT_FALSE(v->auto_pilot_on);
  for (int i = 0; i < 20; ++i) {
    step();
    ASSERT_FALSE(v->auto_pilot_on) << "held, step " << i;
  }
  v->in_water = 1;
  while (v->script.position < v->script.length) {
    step();
    ASSERT_FALSE(v->auto_pilot_on) << "at command " << v->script.position;
  }
  EXPECT_TRUE(v->lights_on) << "the programme ran to its end";
}

TEST_F(vehicle_script_test, a_verbal_pilot_speaks_each_new_status_once) {
  load("verbal on\nuntil time 1\nturn left\nverbal off\nverbal on\nturn left\nturn right\n");
  while (v->script.position < 5) step();
  ASSERT_EQ(g_said.size(), 1u);
  EXPECT_EQ(g_said[0], "Test Craft : Turning Left");
  EXPECT_EQ(g_shown, g_said);
  while (v->script.position < 6) step();
  EXPECT_EQ(g_said.size(), 1u) << "switching verbal off and on again speaks nothing new";
  step(2);
  ASSERT_EQ(g_said.size(), 2u);
  EXPECT_EQ(g_said[1], "Test Craft : Turning Right");
}

TEST_F(vehicle_script_test, a_silent_pilot_keeps_its_status_to_itself) {
  load("turn left\nuntil time 1\n");
  step(3);
  EXPECT_STREQ(v->script.status_text, "Turning Left");
  EXPECT_TRUE(g_said.empty());
  EXPECT_STREQ(v->script.spoken_text, "");
}

TEST_F(vehicle_script_test, kills_count_from_the_command_that_began) {
  v->kill_count = 3;
  load("until kills 1\nstay\nlights on\n");
  step(3);
  ASSERT_EQ(v->script.position, 1);
  EXPECT_EQ(v->script.kills, 0);
  v->kill_count = 4;
  step();
  EXPECT_EQ(v->script.position, 2);
}

TEST_F(vehicle_script_test, an_unknown_opcode_holds_the_script_where_it_is) {
  load("stay\n");
  v->script.opcodes[0] = 99;
  step(3);
  EXPECT_EQ(v->script.position, 0);
  v->script.position = -5;
  step();
  EXPECT_EQ(v->script.position, -5);
}
