#pragma once
// Inside the GUI: ids for the weak handles, and the event send that tells
// whether the window outlived its handler.
#include <cstdint>

struct gui_window;
struct gui_rect;

uint64_t register_window(gui_window* window);
void unregister_window(uint64_t id);
uint64_t register_rect(gui_rect* rect);
void unregister_rect(uint64_t id);
bool window_alive(uint64_t id);

// Sends the event to the window's page when it has one; returns whether the
// window still lives afterwards (a handler may destroy its own window).
bool send_event(gui_window* window, int event);

// The drop-down menus of a menu bar lie over every page of their root: they
// are drawn after the pages and take the pointer before them.
bool lies_over_pages(const gui_window* window);
