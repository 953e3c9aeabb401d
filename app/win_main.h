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

// Runs the loop until WM_QUIT and returns the quit message's wParam.
int run_message_loop(const frame_steps& steps);

// start_hour: the local clock to start at (0 to 24 h, from the command
// line); below 0 the world's own clock.
int win_main(float start_hour = -1.0f);
// The program's command line: "--hour H" or "--hour=H" sets the starting
// hour. False (with a message on stderr) for anything else.
bool parse_command_line(int argc, const char* const* argv, float* start_hour);
lresult main_window_proc(hwnd window, uint32_t message, wparam wp, lparam lp);
lresult external_window_proc(int index, hwnd window, uint32_t message, wparam wp, lparam lp);
const char* external_window_title(int index);
// The class of the main window; the external windows take it with their own
// procedure and name.
window_class main_window_class();
