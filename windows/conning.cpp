#include "windows/conning.h"

#include "gui/gui.h"

void conning_window_proc(gui_window* window, int event) { least_form_page(window, event, "Conning Display"); }
