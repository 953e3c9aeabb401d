#include "gui/gui.h"

gui_window::gui_window() {
  for (int i = 0; i < 4; ++i) local.m[i][i] = 1.0f;
}

void gui_window::set_page(page_handler page) {
  if (handler) handler(this, event_close);
  handler = page;
  if (handler) handler(this, event_open);
}

void gui_window::set_scale(float x, float y) {
  local.m[0][0] = x;
  local.m[1][1] = y;
  dirty = 1;
}

void gui_window::set_position(float x, float y) {
  local.m[3][0] = x;
  local.m[3][1] = y;
  dirty = 1;
}

gui_rect* gui_window::find_rect_by_kind(int kind) {
  for (gui_rect& r : rects)
    if (r.kind == kind) return &r;
  return nullptr;
}

gui_rect* gui_window::add_rect(int kind) {
  rects.push_back(gui_rect{kind, 1});
  return &rects.back();
}

void gui_window::on_key_message(hwnd, uint32_t, wparam, lparam) {}

void camera_window_proc(gui_window* window, int event) {
  // Every page has a frame with a close box and a size box.
  if (event == event_open && window->rects.empty()) {
    window->add_rect(2);
    window->add_rect(3);
  }
}
