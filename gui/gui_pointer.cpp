// Pointer events of the GUI root. No page takes the pointer yet; the hit
// tests and drags of the page elements go here.
#include "gui/gui.h"

void gui::mouse_move(int32_t, int32_t, int32_t) {}

bool gui::mouse_down(int32_t, int32_t, int32_t) { return false; }

void gui::mouse_up() {}
