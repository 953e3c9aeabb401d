#pragma once
// What the elevation and texture editors share: the editor camera both
// look through, the controls they both have, the navigation by mouse and
// wheel with its move mode, the overview map, the heading and pitch strips,
// the hints beside the pointer, the fields of their rows and the way back
// to the running world. The editors are full-screen root pages; GUI units
// span -W..W across and -H..H up (the GUI's half-width and half-height).
#include <cstdint>

struct gui_window;
struct gui_rect;

// The view both editors share for the whole run. Its pitch, step and
// altitude live in the designer's state (view_pitch, view_step,
// view_altitude).
struct editor_camera_state {
  // The point the camera stands over, in cells of the matrix as loaded.
  float target_col = 0, target_row = 0;
  // rad; 0 looks toward increasing rows (north).
  float heading = 0;
};
extern editor_camera_state editor_camera;

// Limits of the view: pitch (rad, looking down), step (cells a grid unit)
// and altitude above the highest vertex (grid units).
constexpr float editor_lowest_pitch = -1.5707963f;
constexpr float editor_highest_pitch = -0.2f;
constexpr float editor_least_step = 1.0f, editor_most_step = 16.0f;
constexpr float editor_least_altitude = 1.0f, editor_most_altitude = 50.0f;

// The view the Design menu hands the editors: target (cells), altitude
// (cells), step, pitch and heading (rad), each brought within the limits.
void set_editor_camera(float col, float row, float altitude, float step, float pitch, float heading);

// The step the edit grid samples with: ceiling of the view step.
int32_t editor_grid_step();

// Rect slots (array 0) of the controls both editors have.
enum editor_slot : int32_t {
  slot_exit = 1,
  slot_add = 2,
  slot_subtract = 3,
  slot_undo = 4,
  slot_save = 5,
  slot_set = 8,
  slot_soften = 9,
};
// Edit fields by their number (slot array 1) and tiles (array 2).
constexpr int32_t field_slots = 1;
constexpr int32_t tile_slots = 2;

// What an editor does where the shared navigation and drawing need it.
struct editor_operations {
  // The brush at the back-buffer pixel: false when nothing was picked.
  bool (*stroke)(float x, float y, int32_t tool, int32_t radius, float amount);
  // Strokes of the grid into the matrix or the map.
  bool (*write_back)();
  void (*draw_grid)(float pitch, float heading, float altitude);
};

struct editor_page_state {
  int32_t tool = 0;  // brush_tool, 0 while none is chosen
  // Strokes in the grid not yet written back.
  uint8_t pending = 0;
  float amount = 0;  // handed to every stroke
  int32_t brush_size = 1;  // radius, grid vertices
  float last_x = 0, last_y = 0;  // pointer, GUI units
  float short_side = 1;  // min(W, H) at build, for the overview map
  editor_operations operations{};
};

// Builds the frame and the common controls: caption, help line, exit, the
// four brushes, undo and save. Asks for draw events.
void build_editor_controls(gui_window* w, editor_page_state& s, const char* caption);
// A push button over x1..x2, y1..y2 in fractions of W and H, in rect slot
// array 0.
gui_rect* add_editor_button(gui_window* w, int32_t slot, float x1, float y1, float x2, float y2, const char* text);
// An edit field (slot array 1) and its label, corners in fractions of W
// and H.
void add_editor_field(gui_window* w, int32_t slot, float x1, float x2, float field_y1, float field_y2, float label_y1,
                      float label_y2, const char* label);
// The bottom row: fields from x 0.26W (`first_width` W wide), each further
// pair 0.2W to the left.
void add_editor_field_row(gui_window* w, const char* const* labels, int32_t count, float first_width);

// Field texts: a text that does not parse keeps the value.
void read_field(gui_window* w, int32_t slot, float& value);
void read_field(gui_window* w, int32_t slot, int32_t& value);
// A field as the user left it: the text the value is shown with (`format`)
// keeps the value whole, though the text shows fewer digits; another text
// is read as above.
void read_field(gui_window* w, int32_t slot, const char* format, float& value);
void show_field(gui_window* w, int32_t slot, const char* format, float value);
void show_field(gui_window* w, int32_t slot, int32_t value);

// The rect slot of the pressed rect (array 0), 0 for none.
int32_t pressed_slot(const gui_window* w);
bool is_brush_slot(int32_t slot);
// A brush button was clicked: the tool is the one it chose (0 when it went
// up) and the other three go up; soften paints with amount 0, the others
// take theirs from `update_amount`.
void choose_brush(gui_window* w, editor_page_state& s, int32_t slot, void (*update_amount)());

// The events only a page handles itself; the shared part handles press,
// drag and the wheel. Null entries do nothing.
struct editor_page_events {
  void (*build)(gui_window* w);
  void (*click)(gui_window* w);
  void (*draw)(gui_window* w);
  void (*close)(gui_window* w);
  void (*commit)(gui_window* w);
  void (*answered)(gui_window* w);
};
void run_editor_event(gui_window* w, int event, editor_page_state& s, const editor_page_events& e);

// Navigation: press and drag on the view, and the wheel.
void editor_press(gui_window* w, editor_page_state& s);
void editor_drag(gui_window* w, editor_page_state& s);
void editor_wheel(editor_page_state& s, bool forward);
// Writes pending strokes back and clears the flag.
void write_back_pending(editor_page_state& s);
// The grid refilled around the editor camera.
void refresh_editor_grid(bool force);

// The hints of the controls by slot, for the draw.
struct editor_hint {
  int32_t slot;
  const char* text;
};
// Draws the grid, the overview map, "Pixel Size", the strips, the status
// message and the hints; `view_lines` are the read-outs shown beside the
// pointer while the last press is on the view (one or two lines).
void draw_editor(gui_window* w, const editor_page_state& s, const editor_hint* hints, int32_t hint_count,
                 const char* const* view_lines, int32_t line_count);

// The editor camera's target in degrees east and north, by the plain map
// projection (flat) or the cos-latitude-corrected one, and back.
void editor_target_to_geo(bool flat, float* east, float* north);
void geo_to_editor_target(bool flat, float east, float north);
// The scene's ground from the scenery's files again: the elevations (with
// the sea floor and the texture map, which a reload of the elevations
// drops) and, with `textures`, the rules and the ground textures; then the
// patches.
void reload_ground(bool textures);
// Back to the running world, then command 1: a free camera goes to the
// editor camera's spot (target converted with the projection the matrix
// was loaded for); with an own vehicle the view stays with it and the
// vehicles where they were. The view's angles become the editor's. The
// caller reloads the terrain first.
void leave_editor(bool flat);
// To the other editor: the target taken from one projection to the other,
// then the command.
void switch_editor(bool from_flat, int32_t command);

// "<what> written" or "<what> not written" on the status line.
void report_written(const char* what, bool written);
