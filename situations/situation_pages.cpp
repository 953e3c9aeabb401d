// The situation editor in least form: a dialog with its caption saying that
// it is not available yet.
#include "situations/situation_pages.h"

#include "gui/gui.h"

void situation_editor_page(gui_window* window, int event) { least_form_page(window, event, "Situation Editor"); }
