#pragma once
// The script pilot of one vehicle: a small command language compiled from
// "scripts\<name>" into a fixed program of numbered commands, and the AI
// pilot that runs it one step a vehicle update. The AI pilot flies nothing
// itself: it writes the vehicle's autopilot targets, mode bits and
// switches, and the autopilot and the dynamics do the flying.
//
// Everything is fixed-size inside the vehicle record; no step allocates.
// Script numbers keep the file's units (nautical miles, minutes, feet,
// degrees, knots) until a command runs; the state below is in metres,
// seconds, radians and degrees of longitude and latitude.
//
// Main thread only, inside the vehicle update.
#include <array>
#include <cstdint>
#include <cstdio>

struct vehicle;

constexpr int script_command_capacity = 1024;
constexpr int script_text_capacity = 64;
constexpr int script_text_size = 128;
constexpr int script_param_count = 6;
constexpr int script_file_size = 40;
constexpr int script_status_size = 128;
// A word of the file keeps at most 255 characters.
constexpr int script_word_size = 256;
constexpr int script_pattern_corners = 8;

// Opcodes of the command language; 0 is no command.
enum script_opcode : int32_t {
  op_none = 0,
  op_takeoff = 1,
  op_engage = 2,
  op_disengage = 3,
  op_until = 4,
  op_done = 5,
  op_fly = 6,
  op_bomb = 7,
  op_land = 8,
  op_turn = 9,
  op_stay = 10,
  op_refuel = 11,
  op_break = 12,
  op_repair = 13,
  op_eject = 14,
  op_lights = 15,
  op_horn = 16,
  op_engine = 17,
  op_restart = 18,
  op_print = 19,
  op_verbal = 20,
  op_random = 21,
  op_respawn = 22,
  op_anchor = 23,
  op_dock = 24,
  op_wait = 25,
  op_moveto = 26,
  op_moveby = 27,
  op_thrusters = 28,
  op_gear = 29,
  op_parachute = 30,
  op_animation = 31,
  op_door = 32,
  op_fold = 33,
};
constexpr int script_opcode_count = 34;

// Target kinds of fly (`mode` while a fly command runs); 7 is the bomb run
// a navigation becomes when a bomb command follows it.
enum script_fly_target : int32_t {
  fly_ahead = 0,
  fly_heading = 1,
  fly_waypoint = 2,
  fly_position = 3,
  fly_origin = 4,
  fly_airport = 5,
  fly_enemy = 6,
  fly_bomb_run = 7,
};

// Where the AI pilot's reports go: the status line and the voice. Tests
// put recorders in their place.
struct script_voice {
  void (*show)(const char* text);
  void (*say)(const char* text);
};
extern script_voice g_script_voice;
const script_voice& real_script_voice();

struct vehicle_script {
  // ---------------------------------------------------------------- the program
  std::array<int32_t, script_command_capacity> opcodes{};
  std::array<std::array<char, script_text_size>, script_text_capacity> texts{};
  std::array<std::array<float, script_param_count>, script_command_capacity> params{};
  int32_t length = 0;
  int32_t text_count = 0;
  // The current command; the program is finished once this reaches `length`.
  int32_t position = 0;
  // The name of the last successful load; empty when none is loaded.
  char script_file[script_file_size] = {};

  // ---------------------------------------------------------------- the AI pilot
  char status_text[script_status_size] = {};
  char spoken_text[script_status_size] = {};
  // 0: the current command has not started; 1 or more: its phase.
  int32_t step_state = 0;
  // Record the start point at the next step.
  bool capture_start = true;
  // Start point: degrees, absolute metres (world + floating origin), rad.
  float start_east = 0, start_north = 0;
  float start_x = 0, start_y = 0, start_z = 0;
  float start_heading = 0;
  // Engagement rules: who (0 any, 1 the user's vehicle, 2 any), kind
  // (0 or 4 any, 1 on the ground, 2 in the water, 3 in the air), ranges m.
  bool engaged = false;
  int32_t engage_who = 0, engage_kind = 0;
  float engage_range = 0, fire_range = 0;
  // Until conditions; 0 = not set. Metres, seconds, metres, count,
  // fraction of a full tank, and "until a target is engaged".
  float until_distance = 0, until_time = 0, until_altitude = 0;
  float until_kills = 0, until_fuel = 0, until_engaged = 0;
  int32_t mode = 0;
  // Kills since the command or until began: the vehicle's kill count
  // minus `kill_mark`.
  int32_t kills = 0;
  int32_t kill_mark = 0;
  int32_t shots_fired = 0;
  float heading_target = 0;   // rad
  float altitude_target = 0;  // m, or m/s for surface vehicles
  float distance_run = 0;     // m since the command (or leg) began
  float turn_sum = 0;         // rad over the current landing leg
  float elapsed_time = 0;     // s since the command (or leg) began
  float target_east = 0, target_north = 0;
  // Landing pattern corners 1 to 5: absolute metres, degrees.
  std::array<float, script_pattern_corners> pattern_altitude{};
  std::array<float, script_pattern_corners> pattern_east{};
  std::array<float, script_pattern_corners> pattern_north{};
  bool verbal = false;
  float last_distance = 0;
  // Clock ms before which surface guns do not fire.
  int32_t next_shot_time = 0;
  // The runway search's results; reset leaves them.
  float vehicle_east = 0, vehicle_north = 0, runway_heading = 0;

  vehicle_script() { reset(); }
  ~vehicle_script() { reset(); }
  vehicle_script(const vehicle_script&) = delete;
  vehicle_script& operator=(const vehicle_script&) = delete;

  // ---------------------------------------------------------------- loader (script_loader.cpp)
  // Empties the program and the AI pilot's state.
  void reset();
  // Compiles "scripts\<name>" after a reset; a name that is no plain file
  // name of at most 39 characters, or a file that cannot be opened, leaves
  // the program empty.
  void load(const char* name);
  // Brings a freshly loaded script to command `n`, running the bookkeeping
  // commands (engage, disengage, until, done, verbal) on the way.
  void seek(vehicle& v, int32_t n);
  // The next word of the stream, lower-cased, into `word` (empty at the
  // end); with `pushed_back` set, clears it and leaves the word as it is.
  static void next_token(FILE* stream, char (&word)[script_word_size], bool& pushed_back);
  bool runs() const { return script_file[0] != '\0'; }
  bool finished() const { return position >= length; }

  // ---------------------------------------------------------------- driver (vehicle_script.cpp)
  void step(vehicle& v);
  void check_until(vehicle& v, bool keep_running);
  void speak_status(vehicle& v);
  void run_until(vehicle& v);
  void run_done(vehicle& v);
  void run_verbal(vehicle& v);

  // ---------------------------------------------------------------- manoeuvres (ai_pilot_manoeuvres.cpp)
  void run_takeoff(vehicle& v);
  void run_fly(vehicle& v);
  void run_bomb(vehicle& v);
  void run_land(vehicle& v);
  void run_turn(vehicle& v);
  void run_stay(vehicle& v);
  void run_refuel(vehicle& v);
  void run_break(vehicle& v);
  void run_repair(vehicle& v);
  void run_eject(vehicle& v);
  void run_lights(vehicle& v);
  void run_horn(vehicle& v);
  void run_engine(vehicle& v);
  void run_restart(vehicle& v);
  void run_print(vehicle& v);
  void run_random(vehicle& v);
  void run_respawn(vehicle& v);
  void run_anchor(vehicle& v);
  void run_dock(vehicle& v);
  void run_wait(vehicle& v);
  void run_moveto(vehicle& v);
  void run_moveby(vehicle& v);
  void run_thrusters(vehicle& v);
  void run_gear(vehicle& v);
  void run_parachute(vehicle& v);
  void run_animation(vehicle& v);
  void run_door(vehicle& v);
  void run_fold(vehicle& v);
  void find_nearest_runway(vehicle& v);

  // ---------------------------------------------------------------- combat (ai_pilot_combat.cpp)
  void run_engage(vehicle& v);
  void run_disengage(vehicle& v);
  void combat_step(vehicle& v);
  // The nearest vehicle the engagement filters allow; null when none.
  vehicle* nearest_enemy(vehicle& v) const;

  // ---------------------------------------------------------------- shared by the handlers
  // Parameter i of the current command.
  float param(int32_t i) const;
  // Seconds of simulated time this step.
  static float step_time();
  // Adds the step to `elapsed_time` and `distance_run`.
  void accumulate(const vehicle& v);
  // The broken-vehicle rule of the lasting commands: true while it holds
  // the command (which moves on once the wreck is on ground or water).
  bool held_by_wreck(vehicle& v);
  // Ends the current command.
  void next_command();
  // The kills count restarts from the vehicle's kill count.
  void restart_kills(const vehicle& v);
  void set_status(const char* text);
  // Shows and speaks a text now.
  static void announce(const char* text);
};

// A script number as a whole number, toward zero; 0 beyond +-1e9.
int32_t script_int(float value);
// True when the vehicle's main element is broken.
bool script_vehicle_broken(const vehicle& v);
