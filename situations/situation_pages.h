#pragma once
// The situation pages the GUI's commands and menus open.
struct gui_window;

void load_situation_page(gui_window* window, int event);
void save_situation_page(gui_window* window, int event);
void select_situation_page(gui_window* window, int event);
void situation_editor_page(gui_window* window, int event);
// A name the save page accepts: one file name, without a separator, "..",
// "@" or a control character.
bool valid_situation_name(const char* name);
