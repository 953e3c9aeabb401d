#include "app/d3d_app.h"

#include "app/globals.h"
#include "platform/gfx/gfx_system.h"

d3d_application::d3d_application() { read_screen_metrics(); }

d3d_application::~d3d_application() {
  // The device goes before the textures of the cache, the log last so that
  // it holds everything.
  release_device();
  release_cached_textures();
  write_log_file();
}

void d3d_application::reset() {
  stop_log_file();
  release_cached_textures();
  if (direct3d) direct3d->release();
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
  // Full screen at the configured size; format and refresh rate stay those
  // read from the adapter or chosen on the video options page.
  windowed = 0;
  display_mode.width = static_cast<uint32_t>(window_width);
  display_mode.height = static_cast<uint32_t>(window_height);
  apply_window_style();
}

void d3d_application::apply_window_style() {
  set_window_style(main_window, windowed ? WS_OVERLAPPEDWINDOW : WS_POPUP);
  if (windowed) {
    move_window(main_window, 0, 0, screen_width, screen_height, true);
    show_window(main_window, SW_SHOW);
  } else {
    // The device takes the screen at its reset; the window it takes it
    // through must be on screen (it is still hidden after start-up).
    show_window(main_window, SW_SHOW);
  }
  resize_device();
}

void d3d_application::place_window() {
  gfx_display_mode current;
  if (direct3d) direct3d->get_adapter_display_mode(adapter, &current);
  int width = static_cast<int>(display_mode.width);
  int height = static_cast<int>(display_mode.height);
  if (display_mode.width == current.width && display_mode.height == current.height) {
    move_window(main_window, 0, 0, width, height, true);
  } else {
    // The client area gets the mode's size; the frame goes around it,
    // centred (off the edges when the window is larger than the display).
    int outer_width = width + 2 * get_system_metrics(SM_CXFRAME);
    int outer_height = height + 2 * get_system_metrics(SM_CYFRAME) + get_system_metrics(SM_CYCAPTION);
    int x = (static_cast<int>(current.width) - outer_width) / 2;
    int y = (static_cast<int>(current.height) - outer_height) / 2;
    move_window(main_window, x, y, outer_width, outer_height, true);
  }
  show_window(main_window, SW_SHOW);
}
