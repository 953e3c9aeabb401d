// The navigation pages in least form: each a dialog with its caption saying
// that it is not available yet.
#include "gui/gui.h"
#include "navigation/navigation.h"

void gps_window_proc(gui_window* window, int event) { least_form_page(window, event, "GPS"); }
void map_window_proc(gui_window* window, int event) { least_form_page(window, event, "Chart"); }
void radar_window_proc(gui_window* window, int event) { least_form_page(window, event, "Radar"); }
