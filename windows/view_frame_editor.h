#pragma once
// The three spring sliders the viewpoint, box and dock point editors share:
// held off the middle they move the own vehicle's view frame (x, y, z of its
// local translation, vehicle axes), released they spring back and store the
// frame's position into the entry of the page's list chosen by row.
#include <cstdint>

struct gui_window;
struct vehicle;

enum class view_store : int32_t {
  view_position,  // the vehicle's viewpoint of the row, r < view_count
  box_corner,     // the model box's maximum corner for r > 0, else its minimum
  dock_point,     // the dock point of the row
};

struct view_frame_layout {
  // The first (X) slider; Y and Z lie 0.2 and 0.4 below it.
  float slider_x1, slider_y1, slider_x2, slider_y2;
  // The first read-out box, the others likewise 0.2 apart.
  float text_x1, text_y1, text_x2, text_y2;
  view_store target;
};

extern const view_frame_layout views_frame_layout;
extern const view_frame_layout box_frame_layout;
extern const view_frame_layout dock_frame_layout;

// Slider value at rest: the middle of 0..255.
constexpr float view_slider_rest = 127.5f;
// Metres a second a slider held at one end moves the frame.
constexpr float view_slider_speed = 10.0f;

// The sliders in child slots 1 to 3 of the window's first child-slot array.
void add_view_frame_sliders(gui_window* w, const view_frame_layout& l);
// Each draw: the yellow read-out of the view frame's position, and the
// sliders' nudge for this frame (the cube of the offset gives fine control
// near the middle).
void draw_view_frame_editor(gui_window* w, const view_frame_layout& l);
// Event 11: when the active child is one of the sliders, it springs back and
// the frame's position goes into the target for the row; true when it was.
bool release_view_frame_slider(gui_window* w, const view_frame_layout& l, int32_t row);
// The editor pages' frame: the bezel dialog with its caption and white boxes,
// and the page's list in child slot 1 of the second child-slot array; the
// list.
gui_window* build_view_frame_page(gui_window* w, float x1, float y1, float x2, float y2, const char* caption,
                                  float list_x1, float list_y1, float list_x2, float list_y2);
// The selected row of that list, -1 for none.
int32_t view_frame_row(const gui_window* w);
// Event 11 of an editor page: a slider's release stores into the selected
// row; a choice in the list hands the row to `choose` with the own vehicle.
void view_frame_child_changed(gui_window* w, const view_frame_layout& l, void (*choose)(vehicle&, int32_t));
// The frame's position into the target entry; false when there is none.
bool store_view_frame(vehicle& v, view_store target, int32_t row);
// The status line after an editor page's Save: `saved` when the file was
// written, else "<file> could not be written".
void report_saved_file(bool written, const char* saved, const char* file);
