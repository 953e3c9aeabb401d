#pragma once
// A vehicle of the scene: its frames, dynamics, controls and panel.
#include <cstdint>

struct panel;

struct vehicle {
  // The vehicle's own cockpit panel; null when it has none.
  struct panel* panel = nullptr;
  // Its cockpit controls may be dragged with the mouse.
  uint8_t controls_draggable = 0;
  // Drag value stored by a mouse press on a control.
  float drag_value = 0;

  // Cockpit controls under the mouse (stick, rudder, throttles, brakes,
  // flaps, trim, sails, thrusters and the like).
  void drag_control(int32_t x, int32_t y, int32_t buttons, float drag_pitch, float drag_heading);
  bool pick_control(int32_t x, int32_t y, int32_t buttons);
  void select_control_by_key(int32_t key_code);
  void center_selected_control(bool double_click);
};
