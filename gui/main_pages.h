#pragma once
// Main dialogs the scene's commands open: "Water Settings", "Weather and
// Time", the keys and controls help, and "Panel Selection".
struct gui_window;

void water_settings_page(gui_window* window, int event);
void weather_page(gui_window* window, int event);
void keys_help_page(gui_window* window, int event);
void panel_selection_page(gui_window* window, int event);
