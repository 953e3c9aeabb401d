// The main pages in least form: each a dialog with its caption saying that
// it is not available yet.
#include "gui/main_pages.h"

#include "gui/gui.h"

void graphic_settings_page(gui_window* window, int event) { least_form_page(window, event, "Graphic Settings"); }
void land_settings_page(gui_window* window, int event) { least_form_page(window, event, "Land Settings"); }
void water_settings_page(gui_window* window, int event) { least_form_page(window, event, "Water Settings"); }
void netplay_page(gui_window* window, int event) { least_form_page(window, event, "Netplay Session"); }
void nmea_page(gui_window* window, int event) { least_form_page(window, event, "NMEA Data Output"); }
