#pragma once
// Weak handles to GUI windows and rects. Every window and rect gets an id
// that is never reused while the program runs; a handle resolves to the
// object while it lives and to null once it is destroyed, so the keyboard
// holds, the message box's owner and the tooltip can outlive what they name.
#include <cstdint>

struct gui_window;
struct gui_rect;

struct window_ref {
  uint64_t id = 0;
};

struct rect_ref {
  uint64_t id = 0;
};

window_ref make_window_ref(const gui_window* window);
rect_ref make_rect_ref(const gui_rect* rect);
// The live object of a handle, or null.
gui_window* resolve(window_ref ref);
gui_rect* resolve(rect_ref ref);
