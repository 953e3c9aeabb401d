#include "gui/gui.h"
#include "navigation/navigation.h"

namespace {
void frame_page(gui_window* window, int event) {
  if (event == event_open && window->rects.empty()) {
    window->add_rect(2);
    window->add_rect(3);
  }
}
}  // namespace

void gps_window_proc(gui_window* window, int event) { frame_page(window, event); }
void map_window_proc(gui_window* window, int event) { frame_page(window, event); }
void radar_window_proc(gui_window* window, int event) { frame_page(window, event); }
void echo_window_proc(gui_window* window, int event) { frame_page(window, event); }
void sonar_window_proc(gui_window* window, int event) { frame_page(window, event); }
