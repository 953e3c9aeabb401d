// The in-simulation windows in least form: each a dialog with its caption
// saying that it is not available yet.
#include "windows/sim_pages.h"

#include "gui/gui.h"

void flight_data_page(gui_window* window, int event) { least_form_page(window, event, "Flight Data"); }
