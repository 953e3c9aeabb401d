#pragma once
// The GUI framework: elements (`gui_rect`), windows, pages and compound
// controls (`gui_window`) and the one root (`gui`) with the four windows shown
// in the external system windows. Pages are handler functions called with
// their window and an event number.
//
// Units: window and rect corners are floats with y up. The root's units span
// minus to plus viewport width / 640 across and height / 480 up.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "gui/gui_ref.h"
#include "platform/math/math_types.h"
#include "platform/win/win.h"

class gfx_texture;
struct gui_window;
using page_handler = void (*)(gui_window* window, int event);

enum gui_event : int {
  event_build = 0,
  event_press = 1,
  event_click = 2,
  event_drag = 3,
  event_draw = 4,
  event_frame = 5,
  event_reshown = 6,
  event_close = 7,
  event_enter = 8,
  event_answered = 9,
  event_child_pressed = 10,
  event_child_changed = 11,
  event_child_dragged = 12,
  event_wheel_forward = 13,
  event_wheel_back = 14,
  // Design mode's click changed the current object.
  event_selection_changed = 15,
};

enum rect_kind : int32_t {
  rk_background = 0,
  rk_caption = 1,
  rk_close_box = 2,
  rk_size_box = 3,
  rk_up_arrow = 4,
  rk_down_arrow = 5,
  rk_left_arrow = 6,
  rk_right_arrow = 7,
  rk_check_box = 8,
  rk_button = 9,
  rk_text = 10,
  rk_label = 11,
  rk_h_thumb = 12,
  rk_v_thumb = 13,
  rk_track = 14,
  rk_list_body = 15,
  rk_row = 16,
  rk_picture = 17,
  rk_menu_background = 18,
  rk_heading = 19,
  rk_menu_entry = 20,
  rk_drop_field = 21,
  rk_marker = 22,
  rk_knob = 23,
  rk_edit = 24,
  rk_frame = 25,
  rk_tab = 26,
  rk_gradient_panel = 27,
  rk_handle_top_left = 28,
  rk_handle_top_right = 29,
  rk_handle_bottom_left = 30,
  rk_handle_bottom_right = 31,
  rk_handle_left = 32,
  rk_handle_right = 33,
  rk_handle_bottom = 34,
  rk_handle_top = 35,
  rk_picture_button_white = 36,
  rk_large_button = 37,
  rk_picture_button_light = 38,
  rk_picture_button_mid = 39,
  rk_picture_button_dark = 40,
  rk_plain = 41,
};

enum window_kind : int32_t {
  wk_dialog = 0,
  wk_dialog_fixed = 1,
  wk_panel = 2,
  wk_text_box = 3,
  wk_list_box = 4,
  wk_drop_down = 5,
  wk_slider = 6,
  wk_slider_square = 7,
  wk_slider_vertical = 8,
  wk_slider_red_green = 9,
  wk_slider_vertical_red_green = 10,
  wk_spin_box = 11,
  wk_menu_bar = 12,
  wk_menu = 13,
  wk_none = 14,
};

// Text buffer sizes by rect kind, terminator included.
constexpr int32_t rect_text_size = 256;
constexpr int32_t edit_text_size = 2048;
constexpr int32_t multi_line_text_size = 16384;
constexpr int32_t slot_count = 64;
constexpr int32_t rect_slot_arrays = 7;
constexpr int32_t child_slot_arrays = 4;
constexpr int32_t page_slot_count = 5;
// The editor's working copy: 1023 characters and the terminator.
constexpr int32_t edit_buffer_size = 1024;

using gui_rgba = std::array<int32_t, 4>;
using gui_rgb = std::array<int32_t, 3>;

struct gui_rect {
  std::unique_ptr<char[]> text;
  int32_t text_size = 0;
  std::unique_ptr<char[]> tooltip;
  // Each holds one reference, released with the rect.
  gfx_texture* texture = nullptr;
  gfx_texture* pressed_texture = nullptr;
  gfx_texture* hover_texture = nullptr;
  gfx_texture* icon = nullptr;
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  float offset_x = 0, offset_y = 0;
  float rest_x = 0, rest_y = 0;
  float press_x = 0, press_y = 0;
  float travel = 0;
  float value_scale = 1;
  float blink = 1;  // s
  float angle_at_0 = 0, angle_at_1 = -6.2831853f;
  int32_t kind = rk_plain;
  gui_rgba fill_colour{225, 225, 225, 255};
  gui_rgba frame_colour{0, 0, 0, 255};
  gui_rgba text_colour{0, 0, 0, 255};
  gui_rgb pressed_fill_colour{255, 255, 255};
  gui_rgb hover_fill_colour{127, 127, 127};
  gui_rgb pressed_frame_colour{0, 0, 0};
  gui_rgb hover_frame_colour{0, 0, 0};
  gui_rgb pressed_text_colour{0, 0, 0};
  gui_rgb hover_text_colour{0, 0, 0};
  uint32_t gradient_b = 0xFF000080u;
  uint32_t gradient_a = 0xFF00FFFFu;
  uint8_t visible = 1;
  uint8_t pressable = 1;
  uint8_t hover_active = 0;
  uint8_t shows_pressed = 1;
  uint8_t on_top = 0;
  uint8_t draggable = 0;
  uint8_t scrolls = 0;
  uint8_t filled = 0;
  uint8_t framed = 0;
  uint8_t checked = 0;
  uint8_t bevelled = 0;
  uint8_t toggle = 0;
  uint8_t font_2 = 0;
  uint8_t centred = 1;
  uint8_t left_aligned = 0;
  uint8_t multi_line = 0;
  uint8_t font_1 = 0;
  uint8_t font_5 = 0;
  uint8_t font_4 = 0;
  uint8_t font_6 = 0;
  uint8_t font_3 = 0;
  uint8_t edit = 0;
  uint8_t arrow_right = 0;
  uint8_t arrow_left = 0;
  uint8_t point_filtered = 0;
  uint8_t untinted = 0;
  uint8_t gradient = 0;
  uint8_t caret_pending = 0;
  uint64_t id = 0;

  gui_rect();
  virtual ~gui_rect();
  gui_rect(const gui_rect&) = delete;
  gui_rect& operator=(const gui_rect&) = delete;

  void set_kind(float x1, float y1, float x2, float y2, int32_t kind);
  void set_style(int32_t style);
  void set_corners(float x1, float y1, float x2, float y2);
  // Bounded copy into the text buffer; nothing when the rect has none.
  void set_text(const char* value);
  const char* get_text() const { return text ? text.get() : ""; }
  void set_tooltip(const char* value);
  void set_fill_colour(int32_t r, int32_t g, int32_t b, int32_t a);
  void set_frame_colour(int32_t r, int32_t g, int32_t b, int32_t a);
  void set_text_colour(int32_t r, int32_t g, int32_t b, int32_t a);
  void set_hover_fill_colour(int32_t r, int32_t g, int32_t b, int32_t a);
  void set_pressed_fill_colour(int32_t r, int32_t g, int32_t b, int32_t a);
  void set_hover_frame_colour(int32_t r, int32_t g, int32_t b, int32_t a);
  void set_pressed_frame_colour(int32_t r, int32_t g, int32_t b, int32_t a);
  void set_hover_text_colour(int32_t r, int32_t g, int32_t b, int32_t a);
  void set_pressed_text_colour(int32_t r, int32_t g, int32_t b, int32_t a);
  // Takes one reference to the texture and drops the slot's old one.
  static void assign_texture(gfx_texture** slot, gfx_texture* texture);

  // Corners as drawn and hit: displaced by the offsets the kind uses.
  void shown_corners(float& ax1, float& ay1, float& ax2, float& ay2) const;
  bool hover_test(float x, float y);
  bool hit_test(float x, float y) const;
  // An edit field (kind 24) or text rect (kind 10) takes a file's text, as
  // much as it holds. The result is the file offset where the taken text
  // ends (the file's size when all of it fits; 0 when nothing was read), so
  // that a caller can keep what the field could not hold.
  int64_t load_text_file(const char* path, bool skip_marker);
  // Draws the element in the window's current transform: `pressed` when it
  // is the window's pressed or focused rect, `hovered` when hovered; its text
  // goes into the font's batch when `batched`, else is drawn at once.
  void draw(bool pressed, bool hovered, float text_scale_x, float text_scale_y, bool batched);
  // Whether a pick ray (world space) meets the front of the rect placed by
  // the window's world matrix; the ray parameter of the hit in *distance.
  bool hit_ray(const vec3& origin, const vec3& direction, const mat4& window_world, float* distance) const;
};

// Measures text of an overlay font kind in pixels; the GUI asks it for text
// box scroll ranges and caret placement. Tests put in fixed cells.
struct font_metrics {
  virtual ~font_metrics() = default;
  virtual bool text_extent(int32_t font_kind, const char* text, int32_t* width, int32_t* height) const = 0;
  // Byte index of the character nearest (px, py) pixels from the text's origin.
  virtual int32_t char_index_at(int32_t font_kind, const char* text, float px, float py) const = 0;
};

struct gui_window {
  gui_window* parent = nullptr;
  mat4 local;
  mat4 world;
  mat4 pick_inverse;
  mat4 world_inverse;
  int32_t kind = wk_none;
  uint8_t open = 1;
  uint8_t fade_limited = 0;
  uint8_t draw_events = 0;
  uint8_t frame_events = 0;
  uint8_t rebuild_on_resize = 0;
  uint8_t idle_fade = 0;
  uint8_t fade_in = 0;
  uint8_t small = 0;
  uint8_t maximised = 0;
  uint8_t resizing = 0;
  uint8_t dirty = 1;
  uint8_t scroll_up = 1;
  uint8_t drops_below = 1;
  uint8_t notify_parent = 1;
  // The world matrix has no inverse (a zero scale): the window is neither
  // drawn nor hit until its transform changes.
  uint8_t degenerate = 0;
  float width = 0, height = 0;
  float hit_distance = 0;
  float text_scale_x = 1, text_scale_y = 1;
  float last_x = 0, last_y = 0;
  float pointer_in_window[2] = {0, 0};
  float last_ray_x = 0, last_ray_y = 0;
  float press_scale_x = 1, press_scale_y = 1;
  float alpha = 255;
  float idle_time = 0;  // s
  float row_height = 1.2f;
  std::array<uint8_t, 9> row_style{0, 0, 1, 0, 0, 0, 0, 0, 0};
  int32_t rect_count = 0, child_count = 0;
  int32_t pressed = 0, focus = 0, active_child_index = 0, hovered = 0, hovered_child = 0;
  int32_t text_columns = 0, text_lines = 0;
  int32_t rect_capacity = slot_count, child_capacity = slot_count;
  std::vector<std::unique_ptr<gui_rect>> rects;
  std::vector<std::unique_ptr<gui_window>> children;
  std::array<std::array<gui_rect*, slot_count>, rect_slot_arrays> rect_slots{};
  std::array<std::array<gui_window*, slot_count>, child_slot_arrays> child_slots{};
  std::array<uint64_t, page_slot_count> page_slots{};
  float frame_rect[4] = {0, 0, 0, 0};
  page_handler handler = nullptr;
  uint64_t id = 0;

  gui_window();
  virtual ~gui_window();
  gui_window(const gui_window&) = delete;
  gui_window& operator=(const gui_window&) = delete;

  // ---------------------------------------------------------------- building
  int32_t add_rect();
  int32_t add_child();
  void set_frame(float x1, float y1, float x2, float y2, int32_t kind);
  void reset(float x1, float y1, float x2, float y2, int32_t kind);
  void set_simple_frame(float x1, float y1, float x2, float y2, int32_t kind);
  void set_caption(const char* text);
  void set_position(float x, float y);
  void set_scale(float x, float y);
  void reset_transform();
  void set_alpha(float value);
  void hide_frame_rects();
  void append_text_line(const char* text);
  void fill_list_with_folders(const char* pattern);
  // The menu bar (kind 12) and its drop-down menus (kind 13): a title with
  // its menu window, and an entry under the menu's last one.
  void add_menu(const char* name, page_handler menu);
  void add_menu_entry(const char* name);
  // Matrices, text scales and `small` from the view transform, for this
  // window and its children; only where `dirty` (or a parent's change) asks.
  void update_transforms(const mat4& view, bool parent_changed = false);

  // ---------------------------------------------------------------- taking apart
  void clear();
  void remove_last_rect();
  void close();
  void remove_child(int32_t index);
  void close_front_dialogs();

  // ---------------------------------------------------------------- accessors
  gui_rect* rect_at(int32_t index) const;
  gui_window* child_at(int32_t index) const;
  int32_t index_of(const gui_rect* rect) const;
  int32_t index_of_child(const gui_window* child) const;
  gui_rect* first_rect() const;
  gui_rect* last_rect() const;
  gui_rect* find_rect_by_kind(int32_t kind) const;
  gui_rect* find_last_rect_by_kind(int32_t kind) const;
  gui_window* last_child() const;
  gui_window* find_child_by_kind(int32_t kind) const;
  gui_window* find_last_child_by_kind(int32_t kind) const;
  gui_rect* pressed_rect() const;
  void set_pressed_rect(const gui_rect* rect);
  bool pressed_caption_is(const char* text) const;
  // The same for the pressed rect of the last child: the row chosen in a
  // drop-down box's list.
  bool child_pressed_caption_is(const char* text) const;
  gui_rect* hovered_rect() const;
  gui_window* active_child() const;
  void set_active_child(const gui_window* child);
  void add_combo_item(const char* text);
  void select_combo_item(int32_t index);
  // Drop-down box: selects the first row of its list equal to the text
  // (ignoring case), scrolled into view, and shows the selected row's text
  // in its field; no such row leaves the selection as it was.
  void select_list_entry(const char* text);
  // Drop-down box: its list re-laid out to show max(4, rows) rows.
  void fit_drop_down_list();
  int32_t combo_selected_index() const;
  // Slot arrays; out-of-range positions read as null and ignore writes.
  gui_rect* rect_slot(int32_t array, int32_t index) const;
  void set_rect_slot(int32_t array, int32_t index, gui_rect* rect);
  gui_window* child_slot(int32_t array, int32_t index) const;
  void set_child_slot(int32_t array, int32_t index, gui_window* child);
  uint64_t page_slot(int32_t index) const;
  void set_page_slot(int32_t index, uint64_t value);

  // ---------------------------------------------------------------- pages
  void set_page(page_handler page);
  void open_page(page_handler page, int32_t mode = 0, float x1 = 0, float y1 = 0, float x2 = 0, float y2 = 0);
  void close_page(page_handler page);
  bool toggle_page(page_handler page);
  gui_window* find_page(page_handler page) const;
  bool page_open(page_handler page) const;
  void update();

  // ---------------------------------------------------------------- input
  bool hover(float x, float y);
  bool mouse_down(float x, float y);
  bool press_rect();
  void mouse_move(float x, float y);
  void drag(float dx, float dy);
  void mouse_up();
  void key_down(int32_t key);
  void send_event_to_tree(int32_t event);
  void notify_parent_of_change();
  void on_key_message(hwnd window, uint32_t message, wparam wp, lparam lp);
  // Pages drawn on a cockpit panel, operated by a pick ray in world space.
  bool hover_ray(const vec3& origin, const vec3& direction);
  bool mouse_down_ray(const vec3& origin, const vec3& direction);
  void mouse_move_ray(const vec3& origin, const vec3& direction);

  // ---------------------------------------------------------------- controls
  void layout();
  void fill_list_from_files(const char* pattern, bool keep_extension, const char* exclusion);
  void add_list_item(const char* text);
  int32_t list_item_count() const;
  void remove_last_list_item();
  void clear_list();
  void select_list_item(int32_t index);
  void select_list_item_by_text(const char* text);
  int32_t selected_list_index() const;
  void mark_selected_row();
  void set_all_rows_highlight(bool on);
  void reset_list_scroll();
  void set_list_item(int32_t index, const char* text);
  void fit_list_to_items();
  void sort_list();
  const char* selected_item_text() const;
  void list_key(int32_t key);
  float slider_value() const;
  void set_slider_value(float value);
  void text_box_key(int32_t key);
  void set_box_text(const char* text);
  void load_text_file(const char* path, bool skip_marker);

  // ---------------------------------------------------------------- drawing
  void draw();
  void fit_to_viewport();
};

// Every piece of GUI state that is not a window's: the editor, the keyboard
// holds, the capture, the marker and hovered windows, the tooltip, and the
// injected clock, modifier state and font measure. One instance, the GUI's.
struct gui_context {
  uint8_t edit_mode = 0;
  window_ref edit_window;
  uint8_t multi_line_edit = 0;
  char edit_buffer[edit_buffer_size] = {};
  int32_t caret = 0;
  window_ref key_focus_window;
  uint8_t key_focus = 0;
  uint8_t type_ahead_pending = 0;
  int32_t type_ahead_time = 0;  // ms
  window_ref capture_window;
  int32_t captured_key = 0;
  window_ref marker_window;
  window_ref hovered_external;
  rect_ref tooltip_rect;
  // The drop-down menu the keyboard walks (F10), none outside the walk.
  window_ref menu_walk;
  // Shared bitmaps of the rect kinds, by resource id; loaded once per device.
  gfx_texture* knob_bitmap = nullptr;                 // 174
  std::array<gfx_texture*, 4> button_bitmaps{};       // 227 to 230
  std::array<gfx_texture*, 4> pressed_button_bitmaps{};  // 243 to 246

  uint32_t (*clock_ms)() = nullptr;  // null: the system's tick count
  bool (*shift_down)() = nullptr;
  bool (*control_down)() = nullptr;
  const font_metrics* fonts = nullptr;  // null: the overlay's fonts

  int32_t now_ms() const;
  bool shift() const;
  bool control() const;
  const font_metrics& metrics() const;
  // Drops edit mode, the list keyboard hold and a pending type-ahead.
  void drop_keyboard_holds();
  // The field the editor types into: the edit window's focused edit rect
  // while edit mode is on, else null. Only this field shows a caret.
  gui_rect* edit_field() const;
  // The GUI takes the keyboard: an edit field, a list or text box, a list's
  // type-ahead or a page waiting for one key. The scene then leaves keys
  // alone.
  bool holds_keyboard() const;
  // Back to the start-up state, including the overlay's message box fields
  // and the pending command; the clock, key state and fonts stay injected.
  void reset();
  void load_bitmaps();
  void release_bitmaps();
};

extern gui_context g_gui_context;

// Commits the edit buffer into the focused edit field of the window holding
// the keyboard.
void commit_edit();

// The root window; it embeds the windows of the external displays in the
// order camera, map, radar, conning display. Its `kind` is the GUI's mode.
struct gui : gui_window {
  std::array<gui_window, 4> external;

  gui();
  ~gui() override;

  void mouse_move(int32_t x, int32_t y, int32_t buttons);
  bool mouse_down(int32_t x, int32_t y, int32_t buttons);
  void mouse_up();
  void update();
  void run_command();
  void message_box(gui_window* owner, const char* caption, const char* text, int32_t kind, int32_t tag,
                   const char* input);

  void render();
  void restore_device_objects();
  void release_device_objects();
};

// Helpers of the GUI and its pages.
int32_t tick_count_ms();
float fixed_to_float(int32_t v);
int32_t float_to_fixed(float x);
bool ray_hits_triangle(const vec3& origin, const vec3& direction, const vec3& a, const vec3& b, const vec3& c,
                       float* distance);
