#include "app/d3d_app.h"

#include "app/globals.h"

d3d_application::d3d_application() { read_screen_metrics(); }

d3d_application::~d3d_application() { write_log_file(); }

void d3d_application::reset() {
  static_cast<d3d_application_fields&>(*this) = d3d_application_fields{};
  read_screen_metrics();
}

void d3d_application::read_screen_metrics() {
  // The client area of a maximised window.
  screen_width = get_system_metrics(SM_CXMAXIMIZED) - 2 * get_system_metrics(SM_CXFRAME);
  screen_height = get_system_metrics(SM_CYMAXIMIZED) - 2 * get_system_metrics(SM_CYFRAME) -
                  get_system_metrics(SM_CYCAPTION);
  window_width = screen_width;
  window_height = screen_height;
}

void d3d_application::apply_window_mode() {
  if (window_mode >= 2) {
    show_window(main_window, SW_SHOWMAXIMIZED);
    update_window(main_window);
    return;
  }
  if (window_mode == 1) {
    windowed = 1;
    if (window_height < screen_height || window_width < screen_width) {
      int x = (screen_width - window_width) / 2;
      int y = (screen_height - window_height) / 2;
      // A window that nearly fills the screen takes all of it.
      if (x < 50) {
        x = 0;
        window_width = screen_width;
      }
      if (y < 50) {
        y = 0;
        window_height = screen_height;
      }
      move_window(main_window, x, y, window_width, window_height, true);
      show_window(main_window, SW_SHOW);
      update_window(main_window);
    } else {
      show_window(main_window, SW_SHOWMAXIMIZED);
      update_window(main_window);
    }
    return;
  }
  // Full screen: a popup over the whole display at the configured size.
  windowed = 0;
  set_window_style(main_window, WS_POPUP);
  move_window(main_window, 0, 0, window_width, window_height, true);
  show_window(main_window, SW_SHOW);
  update_window(main_window);
}
