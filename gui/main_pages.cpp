// The main dialogs in least form: a frame with its close and size boxes and
// nothing inside yet.
#include "gui/main_pages.h"

#include "gui/gui.h"

void water_settings_page(gui_window* window, int event) { framed_page(window, event); }
void weather_page(gui_window* window, int event) { framed_page(window, event); }
void keys_help_page(gui_window* window, int event) { framed_page(window, event); }
void panel_selection_page(gui_window* window, int event) { framed_page(window, event); }
