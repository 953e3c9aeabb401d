#pragma once
// Building blocks the dialog pages share: an element or a control added at
// its place in window units, and a row of tabs each of which hides the page
// and asks for another one by its GUI command.
#include <cstdint>

struct gui_window;
struct gui_rect;
struct gui;

// A rect of the kind over x1..x2, y1..y2, with its text when given.
gui_rect* add_rect(gui_window* w, float x1, float y1, float x2, float y2, int32_t kind, const char* text);
// A control child window of the kind (list box, slider, drop-down box ...).
gui_window* add_control(gui_window* w, float x1, float y1, float x2, float y2, int32_t kind);
gui_window* add_list(gui_window* w, float x1, float y1, float x2, float y2);
// A horizontal slider at a value 0..255.
gui_window* add_slider(gui_window* w, float x1, float y1, float x2, float y2, float value);

struct page_tab {
  const char* text;
  int32_t command;
};

// A row of tabs: `count` tabs `width` wide, `step` apart from x0, over y1..y2,
// kept in rect slots `array` from `first_slot` on.
struct tab_row {
  const page_tab* tabs;
  int32_t count;
  float x0, width, step;
  int32_t array, first_slot;
};

// The option pages' tabs: Video, Sound, Joystick, Buttons, Keyboard.
extern const tab_row options_tab_row;

void add_tab_row(gui_window* w, const tab_row& row, float y1, float y2);
// When the pressed rect is one of the row's tabs: its page's command is set
// pending and this page hides (its own tab too: the command shows it again).
bool click_tab_row(gui_window* w, const tab_row& row);

// Save and load questions of the controls scheme pages: the save question
// (answer code 1) takes a typed name, "Defaults" offered; the load question
// (code 2) offers the "*.cfg" files by name.
constexpr int32_t scheme_save_code = 1;
constexpr int32_t scheme_load_code = 2;
void ask_scheme_save(gui_window* w, const char* caption);
void ask_scheme_load(gui_window* w, const char* caption);
// On the answer: with yes, the named scheme file is written (code 1) or read
// (code 2); returns the code acted on, 0 for no, cancel or a name that is
// not one plain file name (refused with a status line).
int32_t apply_scheme_answer();

// Image resource of the bezel picture the small instrument pages lie on.
constexpr int image_bezel = 550;
// A dialog drawn as the bezel picture: the picture over the whole window in
// place of the background, the caption over all of it (a drag anywhere on
// the free area moves the window), white frame boxes, the size box hidden.
void set_bezel_frame(gui_window* w, float x1, float y1, float x2, float y2, const char* caption);

// The scale of the pages that keep their share of the screen height: the
// viewport's height in pixels / 780 (1 without a device).
float height_share_scale();
// Scales the window by s and moves it so that its corner (x2, y2), in its own
// units, meets the screen's top right corner.
void place_top_right(gui_window* w, float x2, float y2, float s);

// The GUI a page hangs in, where its questions and notices go (the
// program's own when it hangs in none).
gui* root_of(gui_window* w);
