#pragma once
// Pages of the GUI framework's own subsystem: the root pages (menu bar,
// start screen), the message box, and the option, help, weather and
// settings dialogs.
struct gui_window;

void main_menu_bar(gui_window* window, int event);
void start_screen(gui_window* window, int event);
void message_page(gui_window* window, int event);
void quit_page(gui_window* window, int event);
void keys_page(gui_window* window, int event);
void about_page(gui_window* window, int event);
void video_page(gui_window* window, int event);
void sound_page(gui_window* window, int event);
void joystick_page(gui_window* window, int event);
void joystick_buttons_page(gui_window* window, int event);
void keyboard_page(gui_window* window, int event);
// "Weather and Time", with its sister pages.
void weather_time_page(gui_window* window, int event);
void forecast_weather_page(gui_window* window, int event);
void advanced_weather_page(gui_window* window, int event);
// The weather and clock of the situation being prepared, a panel the
// situation editor hosts over the record's panel rectangle.
void situation_weather_panel(gui_window* window, int event);
void graphic_settings_page(gui_window* window, int event);
void land_settings_page(gui_window* window, int event);
void water_settings_page(gui_window* window, int event);
void panel_selection_page(gui_window* window, int event);
void animals_page(gui_window* window, int event);
// The own vehicle's live view: the dialog, the external window and a
// cockpit panel's page.
void external_camera_page(gui_window* window, int event);
// The Network menu's pages: the multi-player session with its trackers,
// the NMEA output and the router's port forwarding.
void netplay_page(gui_window* window, int event);
void nmea_page(gui_window* window, int event);
void router_page(gui_window* window, int event);
