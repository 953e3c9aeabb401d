// The situation pages in least form: each a dialog with its caption saying
// that it is not available yet.
#include "situations/situation_pages.h"

#include "gui/gui.h"

void load_situation_page(gui_window* window, int event) { least_form_page(window, event, "Load Situation"); }
void save_situation_page(gui_window* window, int event) { least_form_page(window, event, "Save situation"); }
void select_situation_page(gui_window* window, int event) { least_form_page(window, event, "Select Situation"); }
void situation_editor_page(gui_window* window, int event) { least_form_page(window, event, "Situation Editor"); }
