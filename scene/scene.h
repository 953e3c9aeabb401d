#pragma once
// The scene: the world with its roots, the camera, the vehicles; start-up and
// shut-down, the per-frame update and render, the settings file.
#include "platform/win/win.h"
#include "scene_graph/mouse.h"

struct scene {
  struct mouse pointer;

  bool start_up();
  void shut_down();
  void update();
  void render_scene();
  // Reads the window and sound keys of the settings file before the main
  // window exists.
  void load_window_settings();
  bool handle_window_message(hwnd window, uint32_t message, wparam wp, lparam lp);
  void save_situation(const char* path, const char* description, bool picture);
  bool reset_device();
};
