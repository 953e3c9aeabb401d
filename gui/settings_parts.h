#pragma once
// What the three settings pages (Graphic, Land, Water) share: their tab
// strip, their check boxes as a table of text, live flag and tooltip, the
// hover look of boxes and labels, the tooltip box of the hovered element,
// and labels formatted from live values.
#include <cstdint>

#include "gui/page_parts.h"

struct gui_window;
struct gui_rect;

// Water (command 21), Land (22), Graphics (25) below the dialog frame, in
// rect slot array 6.
extern const tab_row settings_tab_row;
void add_settings_tabs(gui_window* w);

// Slot arrays the pages keep their controls in: check boxes in table order,
// slider labels, sliders.
constexpr int32_t box_slots = 0;
constexpr int32_t label_slots = 1;
constexpr int32_t slider_slots = 0;

// A check box of a settings page. `setting` is the live flag it shows and
// sets (null: the page shows and stores it itself); `after` runs once the
// flag is stored.
struct settings_box {
  const char* text;
  uint8_t* (*setting)();
  const char* tooltip;
  void (*after)();
};

// The box of row `slot`, not centred, kept in the box slots.
gui_rect* add_settings_box(gui_window* w, int32_t slot, const settings_box& box, float x1, float y1, float x2,
                           float y2);
// Every box with a flag shows it; a box whose setting the adapter does not
// draw (shadows on a software rasteriser) shows it off, greyed, and takes
// no clicks, so that the setting keeps the user's choice.
void show_settings_boxes(gui_window* w, const settings_box* boxes, int32_t count);
// A box the adapter cannot honour: empty, greyed, taking no clicks.
void show_box_unavailable(gui_rect* box);
// The table row of the pressed rect, -1 when it is no box of the table.
int32_t pressed_settings_box(const gui_window* w, int32_t count);
// The row's flag takes its box (then `after`); false for a row without one.
bool store_settings_box(const gui_window* w, const settings_box& box, int32_t slot);
bool box_checked(const gui_window* w, int32_t slot);
void set_box_checked(gui_window* w, int32_t slot, bool on);

// Boxes (and, with `labels`, labels) light up under the pointer with black
// text; the page gets draw events for its tooltips.
void apply_settings_hover(gui_window* w, bool labels);

// The tooltip text of a hovered box of the table, null for another rect.
const char* settings_box_tooltip(const gui_window* w, const gui_rect* hovered, const settings_box* boxes,
                                 int32_t count);
// Draws `text` in a tooltip box right-aligned 0.1 inside the rect's right
// edge, just under its bottom: `char_width` window units a character.
constexpr int32_t tooltip_text_size = 120;
void draw_settings_tooltip(const gui_rect& rect, const char* text, float char_width);
// Where tooltips go: the overlay's button by default; tests record them.
using tooltip_drawer = void (*)(float x1, float y1, float x2, float y2, const char* text);
extern tooltip_drawer g_tooltip_drawer;

// The label in slot `slot` of the label slots, formatted (a bounded copy).
void set_slot_label(gui_window* w, int32_t slot, const char* format, ...) __attribute__((format(printf, 3, 4)));
// A label's whole number: a value out of range is clamped, NaN is 0.
int32_t label_int(float value);
// A slider's thumb from a live value, kept within 0..255 (NaN: 0).
void set_slot_slider(gui_window* w, int32_t slot, float value);
// The slider of the slots that sent the last child event, -1 for another.
int32_t active_slider(const gui_window* w, int32_t count);
// The position of slider `slot`, to a thousandth.
float slot_slider_value(const gui_window* w, int32_t slot);
