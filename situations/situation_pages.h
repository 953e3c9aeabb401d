#pragma once
// The situation pages the GUI's commands and menus open, and what they share
// about the situation files of "situations\".
#include <cstddef>

struct gui_window;

void load_situation_page(gui_window* window, int event);
void save_situation_page(gui_window* window, int event);
void select_situation_page(gui_window* window, int event);
void situation_editor_page(gui_window* window, int event);
// A name the pages accept: one file name, without a separator, "..", "@" or
// a control character.
bool valid_situation_name(const char* name);
// A name typed for a new file: valid, and short enough for the record's
// situation name (39 characters).
bool typed_situation_name(const char* name);
// "situations\<name><extension>" into out; false when it does not fit.
bool situation_path(const char* name, const char* extension, char* out, size_t size);
// The file's "[protected]" line, looked for before its "@" line; false for
// a missing file.
bool situation_file_protected(const char* name);
// Empties the list and adds the situation files by name, sorted ignoring
// case.
void list_situation_files(gui_window* list);
