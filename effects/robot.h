#pragma once
// A robot: a frame that brings the scenery object it hangs under (its
// parent, the model) to life by a script named after the model's file
// ("<name>.txt"): one command a line, one line an update, moves and waits
// taking their time.
//
// Commands (the first keyword found in a line wins, in this order):
// set_fps f, set_speed v, on_air, on_water, on_ground, on_road,
// set_sound file, play_loop, play, stop, set_frame t, set_position x y z h,
// goto n, move dx dy dz a, wait t. Distances metres, angles radians, times
// seconds, speeds m/s. Moves go along the model's own axes and turn it
// about its parent's vertical axis; on_water and on_ground keep it on the
// surface while it moves. A script without "goto" runs once; a last line
// "goto 0" repeats it.
//
// Scripts are data: a file over `robot_script_limit` is refused, a line
// counts only its first 119 characters, a command with missing or
// non-finite arguments does nothing but take its update, and a sound name
// is one plain file name. Main thread only.
#include <cstdint>

#include "scene_graph/frame.h"

struct sound_buffer;

// Line offsets are int32: a script is refused above 1 MiB.
constexpr int64_t robot_script_limit = 1 << 20;
constexpr int robot_line_limit = 119;

constexpr int32_t robot_on_air = 0;
constexpr int32_t robot_on_water = 1;
constexpr int32_t robot_on_ground = 2;
constexpr int32_t robot_on_road = 3;  // recorded; moves keep their heights

constexpr int32_t robot_reading = 0;
constexpr int32_t robot_moving = 1;
constexpr int32_t robot_waiting = 2;

class robot : public frame {
 public:
  int32_t line_count = 0;
  int32_t next_line = 0;
  int32_t* line_starts = nullptr;  // line_count + 1 offsets into script_text
  char* script_text = nullptr;     // the whole file, zero-terminated
  bool ready = true;
  float fps = 10;
  float speed = 10;
  float elapsed = 0;
  float duration = 0;
  // The model's absolute position (world + floating origin) at parsing.
  vec3 start_position;
  vec3 move_velocity;  // model's own axes
  float turn_rate = 0;
  int32_t surface_mode = robot_on_air;
  int32_t state = robot_reading;
  char sound_name[120] = {};
  sound_buffer* sound_clip = nullptr;
  // The clip's 3D settings are the buffer's own operations: `sound_clip`
  // once set up, null before.
  sound_buffer* sound_clip_3d = nullptr;

  robot();
  ~robot() override;

  // Loads the script of the robot's name (the model path with ".txt");
  // false when there is none or it cannot be read.
  bool load_script();
  bool read_script(const char* path);
  void parse_script();
  // Runs one line (at most robot_line_limit characters are read).
  void execute_line(const char* line);
  void load_robot_sound(const char* file_name);

  void release() override;
  void update() override;
  void apply_volume() override;
  void stop_sounds() override;

 private:
  void keep_on_surface(frame* model);
};
