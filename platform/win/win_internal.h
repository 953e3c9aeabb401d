#pragma once
// State shared by the files of the windows layer; not for use outside platform/win.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/win.h"

struct SDL_Window;

struct win_window {
  std::string class_name;
  std::string title;
  window_proc proc = nullptr;
  uint32_t style = 0;
  // Outer rectangle in screen coordinates, as Win32 reports it.
  int x = 0, y = 0, width = 0, height = 0;
  bool visible = false;
  bool minimized = false;
  bool maximized = false;
  SDL_Window* sdl = nullptr;
  uint32_t sdl_id = 0;
};

// A queued message with the input-state change it carries: the key state the
// program reads (get_key_state) changes when the message is taken from the
// queue, as on Windows, not when the system reported the event.
struct queued_message {
  win_msg msg;
  int16_t key = -1;       // virtual key that changes with this message, -1 for none
  int16_t side_key = -1;  // its left/right variant
  bool key_down = false;
  int16_t buttons = -1;  // mouse button bits after this message, -1 for no change
};

struct win_state {
  bool headless = false;
  bool sdl_video = false;
  std::vector<window_class> classes;
  std::vector<std::unique_ptr<win_window>> windows;
  std::deque<queued_message> queue;
  bool quit_posted = false;
  int quit_code = 0;
  hwnd main_window = nullptr;
  hwnd focus_window = nullptr;
  hwnd capture_window = nullptr;
  // Input as the system reports it (async state) and as the program has taken
  // it from the queue so far (key state).
  uint8_t key_down[256] = {};
  uint8_t taken_key_down[256] = {};
  uint8_t taken_key_toggled[256] = {};
  uint8_t taken_mouse_buttons = 0;
  int cursor_counter = 0;
  win_point cursor;  // last known cursor position, screen coordinates
  uint8_t mouse_buttons = 0;  // MK_LBUTTON / MK_RBUTTON / MK_MBUTTON bits
  int key_menu_candidate = 0;  // Alt or F10 pressed with no other key since
  std::string clipboard;       // headless clipboard
  int headless_screen_width = 1280;
  int headless_screen_height = 1024;
  int message_box_answer = 0;  // non-zero: answer every message box with it (tests)
};

win_state& win();

constexpr int frame_size = 4;
constexpr int caption_size = 23;

bool has_frame(uint32_t style);
// Where the client area starts inside the outer rectangle: the frame to the
// left, frame and caption above; nothing for a window without a frame.
win_point client_offset(uint32_t style);
// Client size of a window of that outer size and style.
void client_size_for(uint32_t style, int width, int height, int* cw, int* ch);
win_window* find_window(hwnd window);
win_window* find_window_by_sdl_id(uint32_t id);
// Appends a message to the queue, stamped with the time and cursor position;
// the caller may attach the input change it carries.
queued_message& queue_message(hwnd window, uint32_t message, wparam wp, lparam lp);
// SIGINT or SIGTERM arrived and was not yet turned into a close of the main
// window; the request stays.
bool close_signal_pending();
// Pulls the system's pending events into the message queue.
void pump_system_events();
// Makes an SDL surface-ready ARGB picture from an ICON resource; false when absent.
bool load_icon_pixels(int icon_id, int* width, int* height, std::vector<uint32_t>* argb);
