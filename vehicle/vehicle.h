#pragma once
// A vehicle of the scene: its frames, dynamics, controls and panel.
#include <cstdint>

struct panel;
class frame;

struct vehicle {
  // The vehicle's own cockpit panel; null when it has none.
  struct panel* panel = nullptr;
  // Its cockpit controls may be dragged with the mouse.
  uint8_t controls_draggable = 0;
  // Drag value stored by a mouse press on a control.
  float drag_value = 0;
  // The frame the vehicle's model hangs under; null until it is loaded.
  frame* model_frame = nullptr;
  // The scene's camera rides this vehicle.
  uint8_t camera_on_board = 0;
  // The water is hidden inside the hull this frame.
  uint8_t water_masked = 0;
  uint8_t docked = 0;

  // The vehicle's draws in the passes of the frame render.
  void render_model(bool shadows_on);
  void render_edit_overlays();
  void render_water_mask();
  void render_helpers();
  void render_last_pass();
  // The plain model of the water-map passes.
  void render_basic();
  // Dock lines as the docked flag says; the cable, tow or hook let go.
  void refresh_dock_lines();
  void release_cable(bool silent);

  // Cockpit controls under the mouse (stick, rudder, throttles, brakes,
  // flaps, trim, sails, thrusters and the like).
  void drag_control(int32_t x, int32_t y, int32_t buttons, float drag_pitch, float drag_heading);
  bool pick_control(int32_t x, int32_t y, int32_t buttons);
  void select_control_by_key(int32_t key_code);
  void center_selected_control(bool double_click);
};
