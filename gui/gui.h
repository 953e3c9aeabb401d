#pragma once
// The GUI framework: elements (`gui_rect`), windows and pages (`gui_window`)
// and the one root (`gui`) with the four windows shown in the external
// system windows. Pages are handler functions called with their window and an
// event number.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/math/math_types.h"
#include "platform/win/win.h"

struct gui_window;
using page_handler = void (*)(gui_window* window, int event);

enum gui_event : int {
  event_open = 0,
  event_close = 7,
};

struct gui_rect {
  int32_t kind = 0;  // 2 close box, 3 size box, ...
  uint8_t visible = 1;
};

struct gui_window {
  gui_window* parent = nullptr;
  page_handler handler = nullptr;
  mat4 local;  // scale on the diagonal, translation in the last row
  float page_frame_height = 1.0f;  // set by the page's frame layout
  uint8_t open = 1;
  uint8_t dirty = 1;
  std::vector<gui_rect> rects;

  gui_window();
  void set_page(page_handler page);
  void set_scale(float x, float y);
  void set_position(float x, float y);
  gui_rect* find_rect_by_kind(int kind);
  gui_rect* add_rect(int kind);
  void on_key_message(hwnd window, uint32_t message, wparam wp, lparam lp);
  // Pages opened from this window, each a window of its own.
  std::vector<std::unique_ptr<gui_window>> pages;
  // Opens the page of `handler` when there is none, else flips its open
  // state; returns whether it is open now.
  bool toggle_page(page_handler handler);
  bool page_open(page_handler handler) const;
  // Draws the window's page and its children with the current transforms.
  void draw();
  // Fits the GUI to the device's viewport: the overlay's text scale, the 2D
  // view matrix and the fonts rendered at the new scale.
  void fit_to_viewport();
};

// The page in least form: a frame with its close and size boxes, added at
// the first opening, and nothing inside yet.
void framed_page(gui_window* window, int event);

// The root window; it embeds the windows of the external displays in the
// order camera, map, radar, conning display.
struct gui : gui_window {
  std::array<gui_window, 4> external;
  int32_t mode = 0;
  // Keyboard captures: an edit field has the focus, a list has the focus,
  // typing selects in a list. While one is set keys stay in the GUI.
  uint8_t text_focus = 0;
  uint8_t list_focus = 0;
  uint8_t list_typing = 0;

  // Pointer events: to the page of the external window that has the focus,
  // otherwise to the root. A move without a button is the hover test.
  void mouse_move(int32_t x, int32_t y, int32_t buttons);
  // True when a GUI element took the press.
  bool mouse_down(int32_t x, int32_t y, int32_t buttons);
  void mouse_up();
  // Per frame: the pages and the external windows.
  void update();

  // The 2D overlay and the GUI pages, in a scene of their own.
  void render();
  // The GUI's device objects (the overlay's fonts and pictures among them)
  // at start-up and shut-down.
  void restore_device_objects();
  void release_device_objects();
};

// Page of the external camera view.
void camera_window_proc(gui_window* window, int event);
