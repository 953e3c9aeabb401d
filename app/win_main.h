#pragma once
// The program's entry, the main window procedure and the message loop.
#include "platform/win/win.h"

// The steps one pass of the message loop runs when no message waits; the
// program uses the scene's, tests put their own.
struct frame_steps {
  void (*update)();
  void (*render)();
  bool (*reset_device)();
  void (*sleep)(uint32_t ms);
};

const frame_steps& scene_frame_steps();

// While a cruise runs, hands what the allocator keeps of freed heap back to
// the system once a minute (`*last`: the tick count of the last hand-back;
// true when it handed back); the start screen hands it back when it goes
// idle.
bool hand_back_heap_while_cruising(uint32_t* last);

// Runs the loop until WM_QUIT and returns the quit message's wParam.
int run_message_loop(const frame_steps& steps);

// What the command line asks of a start.
constexpr int start_situation_size = 64;
struct start_options {
  // The local clock to start the cruise at (0 to 24 h); below 0 the world's
  // own clock.
  float hour = -1.0f;
  // A situation of "situations\" (plain name without extension) entered at
  // once, or the last position (`resume`), in place of the start screen.
  char situation[start_situation_size] = {};
  bool resume = false;
  // A netplay session started once the first screen is up: hosted on
  // `host_port`, or joined at `join_address`:`join_port` (digits only).
  char host_port[8] = {};
  char join_address[256] = {};
  char join_port[8] = {};
  // False: the start-up world runs at once, without the start screen
  // (benchmarks that measure the way to the first world frame).
  bool start_screen = true;
};

// Exit codes beside the quit message's 0; a failed start-up also ends with 0.
constexpr int exit_no_display = 1;
// The working folder does not hold the data tree; nothing was written there.
constexpr int exit_no_data_tree = 3;
// Another run of the program holds the data tree.
constexpr int exit_already_running = 4;
// The settings could not be written at the end; the user was told.
constexpr int exit_settings_not_saved = 5;

int win_main(const start_options& options = {});
// The program's command line: "--hour H" or "--hour=H" sets the starting
// hour, "--situation NAME" enters that situation, "--resume" the last
// position, "--host PORT" hosts a netplay session and "--join ADDRESS:PORT"
// joins one. False (with a message on stderr) for anything else.
bool parse_command_line(int argc, const char* const* argv, start_options* options);
lresult main_window_proc(hwnd window, uint32_t message, wparam wp, lparam lp);
lresult external_window_proc(int index, hwnd window, uint32_t message, wparam wp, lparam lp);
const char* external_window_title(int index);
// The class of the main window; the external windows take it with their own
// procedure and name.
window_class main_window_class();
