#pragma once
// The cruise's menu bar: its seven menus, what their entries open, the
// keyboard walk through them and the help manual.
#include <cstdint>

struct gui_window;

// The menu handlers, one per menu; each acts on a click of one of its
// entries.
void menu_situation(gui_window* window, int event);
void menu_change(gui_window* window, int event);
void menu_tools(gui_window* window, int event);
void menu_design(gui_window* window, int event);
void menu_network(gui_window* window, int event);
void menu_options(gui_window* window, int event);
void menu_help(gui_window* window, int event);

// Whether the root shows the menu bar, so that F10 walks its menus rather
// than pausing the simulation.
bool menu_bar_takes_f10(const gui_window* root);

// The keyboard walk: F10 opens the first menu, Left and Right change menus,
// Up and Down move the checked entry, Enter chooses it as a release on it
// would, Escape or F10 closes. True when the key message was the walk's.
bool menu_walk_key(gui_window* root, uint32_t message, int32_t code);
// Ends a keyboard walk: its menu loses its check mark; what shows is left
// to the pointer.
void end_menu_walk();

// Hands "help\index.htm" of the program folder to the desktop by its
// absolute path; a missing manual is logged. False when nothing opened.
bool open_manual();

// The status line of a cruise's first frame: where the menus are.
extern const char* const menu_hint_text;
