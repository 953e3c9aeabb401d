// The main pages in least form: each a dialog with its caption saying that
// it is not available yet. The root pages give the root its kind, as the
// built pages will (12 for the menu bar, 2 for a full-screen page).
#include "gui/main_pages.h"

#include "gui/gui.h"

namespace {

void least_root_page(gui_window* window, int event, int32_t kind) {
  if (event != event_build) return;
  window->reset(0, 0, 0, 0, kind);
  window->open = 1;
}

}  // namespace

void main_menu_bar(gui_window* window, int event) { least_root_page(window, event, wk_menu_bar); }
void message_page(gui_window* window, int event) { least_form_page(window, event, "Message"); }
void quit_page(gui_window* window, int event) { least_form_page(window, event, "Quit"); }
void keys_page(gui_window* window, int event) { least_form_page(window, event, "Keys"); }
void about_page(gui_window* window, int event) { least_form_page(window, event, "About"); }
void sound_page(gui_window* window, int event) { least_form_page(window, event, "Sound Properties"); }
void joystick_page(gui_window* window, int event) { least_form_page(window, event, "Joystick"); }
void joystick_buttons_page(gui_window* window, int event) { least_form_page(window, event, "Joystick Buttons"); }
void keyboard_page(gui_window* window, int event) { least_form_page(window, event, "Keyboard Buttons"); }
void weather_time_page(gui_window* window, int event) { least_form_page(window, event, "Weather and Time"); }
void forecast_weather_page(gui_window* window, int event) { least_form_page(window, event, "Forecast Weather"); }
void advanced_weather_page(gui_window* window, int event) { least_form_page(window, event, "Advanced Weather"); }
void graphic_settings_page(gui_window* window, int event) { least_form_page(window, event, "Graphic Settings"); }
void land_settings_page(gui_window* window, int event) { least_form_page(window, event, "Land Settings"); }
void water_settings_page(gui_window* window, int event) { least_form_page(window, event, "Water Settings"); }
void keys_help_page(gui_window* window, int event) { least_form_page(window, event, "Keys and controls"); }
void panel_selection_page(gui_window* window, int event) { least_form_page(window, event, "Panel Selection"); }
