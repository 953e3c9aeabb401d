#include "windows/conning.h"

#include "gui/gui.h"

void conning_window_proc(gui_window* window, int event) {
  if (event == event_open && window->rects.empty()) {
    window->add_rect(2);
    window->add_rect(3);
  }
}
