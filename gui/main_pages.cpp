// The main pages in least form: each a dialog with its caption saying that
// it is not available yet.
#include "gui/main_pages.h"

#include "gui/gui.h"

void netplay_page(gui_window* window, int event) { least_form_page(window, event, "Netplay Session"); }
void nmea_page(gui_window* window, int event) { least_form_page(window, event, "NMEA Data Output"); }
