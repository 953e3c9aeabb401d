#include "gui/gui.h"
#include "navigation/navigation.h"

void gps_window_proc(gui_window* window, int event) { framed_page(window, event); }
void map_window_proc(gui_window* window, int event) { framed_page(window, event); }
void radar_window_proc(gui_window* window, int event) { framed_page(window, event); }
void echo_window_proc(gui_window* window, int event) { framed_page(window, event); }
void sonar_window_proc(gui_window* window, int event) { framed_page(window, event); }
