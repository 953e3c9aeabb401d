#pragma once
// The pointer state of the scene. Window mouse messages become three things:
// look angles that steer the camera (right button held), drag deltas that
// move cockpit controls and panel knobs (left button held), and pointer
// events routed in a fixed order: the GUI page under the pointer, the scene's
// default panel, the own vehicle's cockpit controls, the scenery designer,
// and the pick-and-drag of user objects while the dock page is open. The
// right-button look angles reach the camera whatever the routing.
//
// Angles in radians, points in window pixels (screen pixels full screen),
// times in the frame clock's milliseconds.
#include <cstdint>

#include "platform/win/win.h"

struct panel;
struct vehicle;

// Where the routing sends pointer events. The defaults reach the GUI root,
// the panels, the own vehicle and the designer; tests put recorders in their
// place to watch the order.
struct mouse_receivers {
  void (*gui_move)(int32_t x, int32_t y, int32_t buttons);
  bool (*gui_down)(int32_t x, int32_t y, int32_t buttons);
  void (*gui_up)();
  void (*panel_hover)(panel* p, int32_t x, int32_t y);
  void (*panel_drag)(panel* p, int32_t x, int32_t y, int32_t buttons, float delta);
  bool (*panel_pick)(panel* p, int32_t x, int32_t y, int32_t buttons);
  void (*panel_unpick)(panel* p);
  void (*drag_control)(vehicle* v, int32_t x, int32_t y, int32_t buttons, float drag_pitch, float drag_heading);
  bool (*pick_control)(vehicle* v, int32_t x, int32_t y, int32_t buttons);
  void (*select_control_by_key)(vehicle* v, int32_t key_code);
  void (*center_selected_control)(vehicle* v, bool double_click);
  void (*edit_selection_by_drag)(int32_t x, int32_t y, int32_t press_x, int32_t press_y);
  void (*drag_picked_objects)(int32_t x, int32_t y, int32_t press_x, int32_t press_y);
  void (*pick_design_object)(int32_t x, int32_t y);
  void (*pick_object)(int32_t x, int32_t y);
  void (*select_objects_in_window)();
};

mouse_receivers default_mouse_receivers();

// Presses closer together than this are a double click, ms.
constexpr int32_t double_click_ms = 300;
// The cursor is wanted this long after a move, ms.
constexpr int32_t cursor_show_ms = 3000;

struct mouse {
  int32_t buttons = 0;  // MK_ flags of the last message: 1 left, 2 right
  int32_t hide_deadline = 0;
  int32_t press_time = 0;
  // Point of the last press; panel, designer and object drags move it along
  // so that they receive incremental deltas.
  int32_t press_x = 0, press_y = 0;
  int32_t cursor_x = 0, cursor_y = 0;
  float move_x = 0, move_y = 0;  // cursor - press point
  float drag_pitch = 0, drag_heading = 0;
  float look_pitch = 0, look_heading = 0;
  // Look angles at the start of the current drag.
  float base_heading = 0, base_pitch = 0;
  float drag_heading_scale = 0.002f;
  float drag_pitch_scale = -0.002f;
  float look_heading_scale = -0.005f;
  float look_pitch_scale = -0.0025f;
  bool double_click = false;
  // Added to the drag of a press on a stepped control, changing sign each
  // press, so that presses step it alternately up and down.
  float panel_press_offset = 0.1f;
  float vehicle_press_offset = 0.1f;
  mouse_receivers receivers = default_mouse_receivers();

  mouse();
  virtual ~mouse();
  mouse(const mouse&) = delete;
  mouse& operator=(const mouse&) = delete;

  void on_message(hwnd window, uint32_t message, wparam wp, lparam lp);
  // Key commands 1 to 5: look ahead, down, up, right, left.
  void key_action(int command);
  // Keeps the look angles in [-pi, pi], turning the camera's look offsets
  // along so that it keeps turning the short way.
  void wrap_look_angles();
  void commit_look();
  void on_move(int32_t x, int32_t y);
  void on_button_down(int32_t x, int32_t y);
  void on_button_up();

 private:
  bool is_bound() const;
};
