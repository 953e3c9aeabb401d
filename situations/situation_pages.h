#pragma once
// The situation pages the GUI's commands and menus open.
struct gui_window;

void load_situation_page(gui_window* window, int event);
void save_situation_page(gui_window* window, int event);
void select_situation_page(gui_window* window, int event);
void situation_editor_page(gui_window* window, int event);
