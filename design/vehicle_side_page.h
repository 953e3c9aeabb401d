#pragma once
// The frame the vehicle designer's side pages share: a dialog at the top
// right of the screen whose height follows the screen's, two tabs under it
// that hand over to the sister pages, a status line, the Yes/No questions,
// and the per-frame following of the scene's own vehicle.
#include <cstddef>
#include <cstdint>

struct gui;
struct gui_rect;
struct gui_window;

// Page units: the dialog spans these, its tabs hang below its bottom edge.
constexpr float side_page_x1 = -0.3f, side_page_y1 = -1.76f, side_page_x2 = 0.3f, side_page_y2 = 1.25f;

// Rect slot array 6 holds the frame's own rects.
enum side_slot : int32_t { side_left_tab = 0, side_right_tab, side_status };

struct side_tab {
  const char* text;
  int32_t command;
};

// Clears the window and makes it the dialog with the caption, scaled by
// viewport height / 780 and placed with its top right at the screen's, the
// size box hidden, per-frame events on; then the two tabs and the status
// line.
void build_side_page(gui_window* w, const char* caption, const side_tab& left, const side_tab& right);
// A full-width push button of the page, kept in rect slot array 0.
struct side_button {
  int32_t slot;
  float y1, y2;
  const char* text;
};
void add_side_button(gui_window* w, const side_button& b);
template <size_t n>
void add_side_buttons(gui_window* w, const side_button (&buttons)[n]) {
  for (const side_button& b : buttons) add_side_button(w, b);
}
// A section heading (half transparent) over the rectangle.
gui_rect* add_side_heading(gui_window* w, float x1, float y1, float x2, float y2, const char* text);
// When a tab was pressed: its page's command is set pending and this page
// closes. True when it was a tab.
bool click_side_tab(gui_window* w);
void set_side_status(gui_window* w, const char* text);

// Per frame: the ground grid is held off for 200 ms, and the own vehicle's
// scene index (-1 without one) is compared with *last; true, with *last
// updated, when it changed.
bool own_vehicle_changed(int32_t* last);
// The camera out of the cockpit, behind the own vehicle and turned half a
// radian, so that the vehicle is seen from outside.
void view_own_vehicle_from_outside();

// A Yes/No question owned by the page; its answer comes as event 9 with the
// code.
void ask_side_question(gui_window* w, const char* caption, const char* text, int32_t code);
// A notice with an Ok button.
void tell_side_notice(gui_window* w, const char* caption, const char* text);

// The text after "=" and the blank that follows it; empty without "=".
const char* value_of_row(const char* row);
