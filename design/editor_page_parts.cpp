// The parts the elevation and texture editors share: their camera, common
// controls, navigation, overview map, strips, hints and the way back.
#include "design/editor_page_parts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/globals.h"
#include "design/designer_views.h"
#include "design/scenery_design.h"
#include "gui/gui.h"
#include "gui/page_parts.h"
#include "gui/status_line.h"
#include "platform/gfx/gfx_device.h"

// Gives both scenery editors their shared controls, mouse navigation, painting, overlay drawing
// and exit. run_editor_event sends press, drag and wheel to the shared handlers, and the other
// events to the page's callbacks. The handlers move this camera and the designer's view values,
// then refill the grid through refresh_editor_grid. Brush strokes stay in the grid with pending
// raised, so write_back_pending has to run before a refill, which takes its vertices from the
// matrix. On leaving or switching, the target passes through degrees, because the two editors may
// use different projections.
editor_camera_state editor_camera;

namespace {

constexpr float two_pi = 6.2831853f;
constexpr uint32_t white = 0xFFFFFFFFu;
constexpr uint32_t half_white = 0x80FFFFFFu;
constexpr uint32_t map_outline = 0xC0FFFFFFu;
// Font kinds of the overlay: normal and bold 16.
constexpr int32_t plain_font = 0;
constexpr int32_t bold_font = 1;
constexpr int32_t text_centred = 1;
// A drag of one GUI unit moves the target 50 grid units.
constexpr float move_per_unit = 50.0f;
// Applied to vertical drags: one GUI unit tilts by 0.5 rad, while heading takes a horizontal drag
// unscaled, one rad per unit.
constexpr float pitch_per_unit = 0.5f;
// Wheel steps of the altitude, grid units.
constexpr float altitude_step = 5.0f;
// Width of a hint's character, GUI units.
constexpr float hint_char_width = 0.023f;

constexpr int image_exit = 405;
constexpr int image_save = 407;
constexpr int image_add = 455;
constexpr int image_subtract = 456;
constexpr int image_undo = 457;
constexpr int image_set = 458;
constexpr int image_soften = 459;

constexpr const char* help_text =
    "Pan - Right mouse button, Move - Left mouse button, Zoom - mouse wheel, Shift - move while editing";

float half_width() { return g_overlay.base_text_scale_x; }
float half_height() { return g_overlay.base_text_scale_y; }

// Takes its corners in GUI units, so callers multiply their fractions by W and H first.
gui_rect* add_label(gui_window* w, float x1, float y1, float x2, float y2, const char* text) {
  gui_rect* r = add_rect(w, x1, y1, x2, y2, rk_label, text);
  r->set_text_colour(255, 255, 255, 255);
  r->on_top = 1;
  return r;
}

void frame_left_aligned(gui_rect* r) {
  r->framed = 1;
  r->set_frame_colour(255, 255, 255, 255);
  r->centred = 0;
  r->left_aligned = 1;
}

// A toggle button keeps a checked state, which choose_brush reads; the others act once per click.
struct picture_control {
  int32_t slot;
  float x1, y1, x2, y2;  // fractions of W and H
  int image;
  bool toggle;
};

// In the right column each button is 0.12 H high with a gap of 0.02 H, so each starts 0.14 H below
// the one before: 0.20, 0.06, -0.08 and so on.
constexpr picture_control picture_controls[] = {
    {slot_exit, -0.98f, -0.92f, -0.88f, -0.80f, image_exit, false},
    {slot_add, 0.86f, 0.20f, 0.96f, 0.32f, image_add, true},
    {slot_subtract, 0.86f, 0.06f, 0.96f, 0.18f, image_subtract, true},
    {slot_set, 0.86f, -0.08f, 0.96f, 0.04f, image_set, true},
    {slot_soften, 0.86f, -0.22f, 0.96f, -0.10f, image_soften, true},
    {slot_undo, 0.86f, -0.36f, 0.96f, -0.24f, image_undo, false},
    {slot_save, 0.86f, -0.50f, 0.96f, -0.38f, image_save, false},
};

// The brush buttons in the order of their codes 1 to 4.
constexpr int32_t brush_slots[] = {slot_add, slot_subtract, slot_set, slot_soften};

// Tests the rect of the last press, not the one under the pointer. pressed counts from 1, hence
// the - 1. The null test matters: without it a missing rect would equal a missing first rect and
// count as the view.
bool pointer_over_view(const gui_window* w) {
  const gui_rect* r = w->rect_at(w->pressed - 1);
  return r && r == w->first_rect();
}

// Shift is asked for at every call, so pressing it in the middle of a stroke turns the same drag
// from painting into moving.
bool move_mode(const editor_page_state& s) { return s.tool == 0 || g_gui_context.shift(); }

// The pointer in back-buffer pixels, from its place in the page (GUI units
// spanning the viewport).
void pointer_pixels(const gui_window* w, float* x, float* y) {
  // x runs from -W..W to 0..width, and y is flipped because GUI units grow upward while pixels
  // grow downward. With a 1920 x 1080 buffer a pointer at (W/2, 0) lands on pixel (1440, 540).
  const float width = static_cast<float>(g_app.present_parameters.back_buffer_width);
  const float height = static_cast<float>(g_app.present_parameters.back_buffer_height);
  *x = 0.5f * (w->pointer_in_window[0] / half_width() + 1.0f) * width;
  *y = 0.5f * (1.0f - w->pointer_in_window[1] / half_height()) * height;
}

// pending is raised whatever stroke answers, so it says that a brush was tried, not that a vertex
// changed.
void stroke_at_pointer(gui_window* w, editor_page_state& s) {
  if (!s.operations.stroke) return;
  float x = 0, y = 0;
  pointer_pixels(w, &x, &y);
  s.operations.stroke(x, y, s.tool, s.brush_size, s.amount);
  s.pending = 1;
}

void draw_overview_map(const editor_page_state& s) {
  gfx_device* d = g_app.device;
  const designer_state& g = g_designer;
  // With both counts above zero, the division by the longer side below cannot be by zero.
  if (!d || g.rows <= 0 || g.cols <= 0) return;
  mat4 saved;
  d->get_transform(TS_WORLD, &saved);
  const float k = s.short_side;
  // The left factor acts first: the map is scaled, then moved to the upper right, then put through
  // the world transform already set. Using the short side for both scales ties the map's size to
  // the smaller half-extent of the page.
  const mat4 placed = mat4_scaling(0.375f * k, 0.5f * k, 1.0f) *
                      mat4_translation(0.85f * half_width(), 0.8f * half_height(), 0.0f) * saved;
  d->set_transform(TS_WORLD, &placed);
  const auto rows = static_cast<float>(g.rows), cols = static_cast<float>(g.cols);
  // Scales cells so that the matrix's longer side is 0.5 long and its proportions hold. For 1000
  // rows and 500 columns u is 0.0005, and the box reaches 0.125 to each side and 0.25 up and down.
  const float m = std::max(rows, cols), u = 0.5f / m;
  g_overlay.fill_rect(-u * cols / 2, -u * rows / 2, u * cols / 2, u * rows / 2, half_white);
  const float step = static_cast<float>(editor_grid_step());
  // The outline is centred on the target; taking off half the map puts cell 0 on its left edge.
  // With u 0.0005, 500 columns, a grid of 128 columns at step 2 and target column 250, x1 is
  // 0.0005 x 122 - 0.125 = -0.064 and the width is 0.128, so the outline sits in the middle.
  const float x1 = u * (editor_camera.target_col - static_cast<float>(g.grid_cols) * step / 2) - u * cols / 2;
  const float y1 = u * (editor_camera.target_row - static_cast<float>(g.grid_rows) * step / 2) - u * rows / 2;
  g_overlay.draw_rect(x1, y1, x1 + u * static_cast<float>(g.grid_cols) * step,
                      y1 + u * static_cast<float>(g.grid_rows) * step, map_outline);
  // The strips, texts and hints drawn afterwards need the earlier world transform, or they would
  // be shrunk into the map's corner.
  d->set_transform(TS_WORLD, &saved);
}

void draw_strips() {
  const float W = half_width(), H = half_height();
  const float heading = editor_camera.heading, pitch = g_designer.view_pitch;
  g_overlay.draw_rect(-0.01f, H - 0.2f, 0.01f, H - 0.05f, half_white);
  if (gfx_texture* t = g_world.compass_tape_texture) {
    // One turn spans the tape's whole width and 0.4 of it is shown, with the heading at the
    // centre, u + 0.5. Heading 0 shows 0.3 to 0.7; a quarter turn gives u = -0.25 and shows 0.05
    // to 0.45. The heading is not wrapped, so u can leave 0..1 after further turning.
    const float u = -heading / two_pi;
    g_overlay.draw_image_part(-0.5f, H - 0.2f, 0.5f, H - 0.05f, u + 0.3f, 0.99f, u + 0.7f, 0.01f, half_white, t);
  }
  g_overlay.draw_rect(-W + 0.05f, -0.01f, -W + 0.2f, 0.01f, half_white);
  if (gfx_texture* t = g_world.pitch_tape_texture) {
    // The pitch limits keep v between about 0.03 and 0.25, so the part shown, from v + 0.3 to v +
    // 0.7, stays within the tape.
    const float v = -pitch / two_pi;
    g_overlay.draw_image_part(-W + 0.05f, -0.5f, -W + 0.2f, 0.5f, 0.01f, v + 0.7f, 0.99f, v + 0.3f, half_white, t);
  }
}

// Shows one kind of hint at a time, in this order: the exit button's, the hovered control's, then
// the read-outs of the view. The early returns keep the boxes from overlapping.
void draw_hints(gui_window* w, const editor_hint* hints, int32_t hint_count, const char* const* view_lines,
                int32_t line_count) {
  const float px = w->pointer_in_window[0], py = w->pointer_in_window[1];
  const gui_rect* over = w->hovered_rect();
  if (over && over == w->rect_slot(0, slot_exit)) {
    // This box opens to the right because the exit button sits at the left edge; the hints of the
    // right-hand buttons open to the left. Sixteen characters make it 16 x 0.023 = 0.368 wide.
    const char* text = "Resume Situation";
    g_overlay.draw_button(px, py + 0.1f, px + hint_char_width * static_cast<float>(std::strlen(text)), py + 0.2f, text,
                          false);
    return;
  }
  for (int32_t i = 0; i < hint_count; ++i) {
    if (!over || over != w->rect_slot(0, hints[i].slot)) continue;
    const float n = static_cast<float>(std::strlen(hints[i].text));
    g_overlay.draw_button(px - hint_char_width * n - 0.1f, py - 0.05f, px - 0.1f, py + 0.05f, hints[i].text, false);
    return;
  }
  // Read-outs need the last press on the view and the pointer over the view or over no rect at
  // all.
  if ((over && over != w->first_rect()) || !pointer_over_view(w)) return;
  // One line beside the pointer, or two: the first just above its height.
  for (int32_t i = 0; i < line_count; ++i) {
    // Each box is 0.1 high. A single line covers py - 0.05 to py + 0.05; of two, the first covers
    // py to py + 0.1 and the second py - 0.1 to py.
    const float n = static_cast<float>(std::strlen(view_lines[i]));
    const float y = line_count == 1 ? py - 0.05f : py + 0.1f * static_cast<float>(-i);
    g_overlay.draw_text_box_font(px - hint_char_width * n - 0.1f, y, px - 0.1f, y + 0.1f, view_lines[i], white, 1, 1,
                                 plain_font, 0);
  }
}

}  // namespace

void set_editor_camera(float col, float row, float altitude, float step, float pitch, float heading) {
  // std::clamp does not stop a NaN, since comparisons with it are false, so values that are not
  // finite are replaced before clamping. Target and heading get this check alone and have no
  // range.
  auto finite_or = [](float v, float fallback) { return std::isfinite(v) ? v : fallback; };
  editor_camera.target_col = finite_or(col, 0.0f);
  editor_camera.target_row = finite_or(row, 0.0f);
  editor_camera.heading = finite_or(heading, 0.0f);
  designer_state& d = g_designer;
  d.view_altitude = std::clamp(finite_or(altitude, 10.0f), editor_least_altitude, editor_most_altitude);
  d.view_step = std::clamp(finite_or(step, 1.0f), editor_least_step, editor_most_step);
  d.view_pitch = std::clamp(finite_or(pitch, -0.5f), editor_lowest_pitch, editor_highest_pitch);
}

int32_t editor_grid_step() {
  // view_step may be fractional, but the grid samples whole cells: 1.2 gives 2. Clamping before
  // the cast keeps the answer within 1 to 16.
  return static_cast<int32_t>(std::ceil(std::clamp(g_designer.view_step, editor_least_step, editor_most_step)));
}

void build_editor_controls(gui_window* w, editor_page_state& s, const char* caption) {
  const float W = half_width(), H = half_height();
  w->clear();
  w->open = 1;
  // Measured at build, so the overview map keeps this size until the page is built again.
  s.short_side = std::min(W, H);
  // The window's first rect serves as the view. pointer_over_view and draw_hints recognise it by
  // that place, so no other rect may come ahead of it.
  w->set_frame(-W, -H, W, H, wk_panel);
  // The view: a press on it steers or paints; the grid is drawn over it.
  if (gui_rect* view = w->first_rect()) {
    view->set_fill_colour(0, 0, 0, 255);
    view->pressable = view->draggable = 1;
  }
  // The caption on the top band and the help line on the band under it,
  // above the texture editor's tiles; each wide enough for its text on one
  // line.
  gui_rect* r = add_label(w, -0.95f * W, 0.91f * H, 0.10f * W, 0.99f * H, caption);
  frame_left_aligned(r);
  r->font_6 = 1;
  r = add_label(w, -0.95f * W, 0.86f * H, 0.20f * W, 0.90f * H, help_text);
  frame_left_aligned(r);
  for (const picture_control& c : picture_controls) {
    r = add_rect(w, c.x1 * W, c.y1 * H, c.x2 * W, c.y2 * H, rk_large_button, nullptr);
    r->toggle = c.toggle ? 1 : 0;
    r->on_top = 1;
    g_overlay.load_resource_texture(c.image, &r->texture, 0);
    // pressed_slot, choose_brush and draw_hints find the button again by this number; without a
    // slot its clicks and hints would be lost.
    w->set_rect_slot(0, c.slot, r);
  }
  w->draw_events = 1;
}

gui_rect* add_editor_button(gui_window* w, int32_t slot, float x1, float y1, float x2, float y2, const char* text) {
  const float W = half_width(), H = half_height();
  gui_rect* r = add_rect(w, x1 * W, y1 * H, x2 * W, y2 * H, rk_button, text);
  r->font_5 = 1;
  r->on_top = 1;
  w->set_rect_slot(0, slot, r);
  return r;
}

void add_editor_field(gui_window* w, int32_t slot, float x1, float x2, float field_y1, float field_y2, float label_y1,
                      float label_y2, const char* label) {
  const float W = half_width(), H = half_height();
  gui_rect* r = add_rect(w, x1 * W, field_y1 * H, x2 * W, field_y2 * H, rk_edit, nullptr);
  r->on_top = 1;
  // Fields have a slot array of their own, so field 0 is valid and field numbers cannot collide
  // with button slots.
  w->set_rect_slot(field_slots, slot, r);
  add_label(w, x1 * W, label_y1 * H, x2 * W, label_y2 * H, label);
}

void add_editor_field_row(gui_window* w, const char* const* labels, int32_t count, float first_width) {
  for (int32_t i = 0; i < count; ++i) {
    // Fields run from right to left: numbers 0 to 4 start at 0.26, 0.06, -0.14, -0.34 and -0.54 of
    // W.
    const float x1 = 0.26f - 0.2f * static_cast<float>(i);
    add_editor_field(w, i, x1, x1 + first_width, -0.96f, -0.92f, -0.90f, -0.86f, labels[i]);
  }
}

void read_field(gui_window* w, int32_t slot, float& value) {
  const gui_rect* r = w->rect_slot(field_slots, slot);
  float v = 0;
  // sscanf takes a leading number and ignores the rest, so "12 m" reads as 12. It also accepts
  // "nan" and "inf", which the finite test rejects; an empty text leaves the value alone.
  if (r && std::sscanf(r->get_text(), "%f", &v) == 1 && std::isfinite(v)) value = v;
}

void read_field(gui_window* w, int32_t slot, const char* format, float& value) {
  const gui_rect* r = w->rect_slot(field_slots, slot);
  if (!r) return;
  char shown[64];
  std::snprintf(shown, sizeof shown, format, static_cast<double>(value));
  // Comparing with the text the value would show avoids rounding it at every read: 0.1234 shown by
  // "%4.2f" as "0.12" stays 0.1234 unless the user types something else.
  if (std::strcmp(r->get_text(), shown) != 0) read_field(w, slot, value);
}

void read_field(gui_window* w, int32_t slot, int32_t& value) {
  const gui_rect* r = w->rect_slot(field_slots, slot);
  int v = 0;
  // Reading stops at the first character that is not part of a whole number, so "3.7" gives 3.
  if (r && std::sscanf(r->get_text(), "%d", &v) == 1) value = v;
}

void show_field(gui_window* w, int32_t slot, const char* format, float value) {
  gui_rect* r = w->rect_slot(field_slots, slot);
  if (!r) return;
  char text[64];
  std::snprintf(text, sizeof text, format, static_cast<double>(value));
  r->set_text(text);
}

void show_field(gui_window* w, int32_t slot, int32_t value) {
  gui_rect* r = w->rect_slot(field_slots, slot);
  if (!r) return;
  char text[32];
  std::snprintf(text, sizeof text, "%d", value);
  r->set_text(text);
}

int32_t pressed_slot(const gui_window* w) {
  const gui_rect* r = w->pressed_rect();
  if (!r) return 0;
  // Starts at 1 because 0 is the answer for no slot.
  for (int32_t i = 1; i < slot_count; ++i)
    if (w->rect_slot(0, i) == r) return i;
  return 0;
}

bool is_brush_slot(int32_t slot) { return std::find(std::begin(brush_slots), std::end(brush_slots), slot) != std::end(brush_slots); }

// The clicked button's checked state decides: down chooses its brush, up leaves tool 0, in which a
// left drag moves the view. The code is the slot's place in brush_slots plus one, so slot_set,
// slot 8, gives 3.
void choose_brush(gui_window* w, editor_page_state& s, int32_t slot, void (*update_amount)()) {
  const gui_rect* chosen = w->rect_slot(0, slot);
  s.tool = 0;
  if (chosen && chosen->checked) {
    for (int32_t other : brush_slots)
      if (other != slot)
        if (gui_rect* r = w->rect_slot(0, other)) r->checked = 0;
    // Slots in the order of the brush codes 1 to 4.
    s.tool = static_cast<int32_t>(std::find(std::begin(brush_slots), std::end(brush_slots), slot) -
                                  std::begin(brush_slots)) + 1;
  }
  // The tool is set before this point because update_amount may choose the amount by it.
  if (s.tool == 4)
    s.amount = 0;
  else if (update_amount)
    update_amount();
}

// A page shapes press, drag and wheel through s.operations, not through e, which has no entries
// for them. Unknown events are ignored.
void run_editor_event(gui_window* w, int event, editor_page_state& s, const editor_page_events& e) {
  auto call = [w](void (*f)(gui_window*)) {
    if (f) f(w);
  };
  switch (event) {
    case event_build: call(e.build); break;
    case event_press: editor_press(w, s); break;
    case event_click: call(e.click); break;
    case event_drag: editor_drag(w, s); break;
    case event_draw: call(e.draw); break;
    case event_close: call(e.close); break;
    case event_enter: call(e.commit); break;
    case event_answered: call(e.answered); break;
    case event_wheel_forward: editor_wheel(s, true); break;
    case event_wheel_back: editor_wheel(s, false); break;
    default: break;
  }
}

// Strokes still in the grid have to be written back first. Without force the refill may be put off
// until the refresh time has passed, which suits drags; a changed step or matrix is refilled with
// force.
void refresh_editor_grid(bool force) {
  update_grid(editor_camera.target_col, editor_camera.target_row, editor_grid_step(), g_designer.view_pitch,
              editor_camera.heading, force);
}

void write_back_pending(editor_page_state& s) {
  // Makes the call cheap where nothing was painted, so the handlers can call it on every moving
  // drag.
  if (!s.pending) return;
  if (s.operations.write_back) s.operations.write_back();
  s.pending = 0;
}

void editor_press(gui_window* w, editor_page_state& s) {
  if (!pointer_over_view(w)) return;
  // Kept for any button, so the first drag event measures its distance from the press and the view
  // does not jump.
  s.last_x = w->pointer_in_window[0];
  s.last_y = w->pointer_in_window[1];
  if (!(g_overlay.mouse_buttons & 1)) return;
  if (move_mode(s)) {
    float x = 0, y = 0;
    pointer_pixels(w, &x, &y);
    int32_t row = 0, col = 0;
    // The row and column are not used here. The pick is made for the height and texture index it
    // leaves behind, which the read-out beside the pointer shows.
    pick_grid_point(x, y, row, col);
  } else {
    // A press alone already paints once, without waiting for a drag.
    stroke_at_pointer(w, s);
  }
}

void editor_drag(gui_window* w, editor_page_state& s) {
  if (!pointer_over_view(w)) return;
  const bool moving = move_mode(s);
  // Goes before any camera change, because the refill that follows would replace strokes held only
  // in the grid.
  if (moving) write_back_pending(s);
  const float x = w->pointer_in_window[0], y = w->pointer_in_window[1];
  const float dx = x - s.last_x, dy = y - s.last_y;
  const int32_t buttons = g_overlay.mouse_buttons;
  designer_state& d = g_designer;
  // With both buttons down the right one wins, so the view turns and the target stays.
  if (buttons & 2) {
    if (moving) {
      editor_camera.heading += dx;
      d.view_pitch = std::clamp(d.view_pitch - pitch_per_unit * dy, editor_lowest_pitch, editor_highest_pitch);
      refresh_editor_grid(false);
    }
  } else if (buttons & 1) {
    if (moving) {
      const float step = static_cast<float>(editor_grid_step());
      // Scaled by the step so that a drag covers the same number of grid units at any zoom: 0.1
      // units at step 2 is 50 x 2 x 0.1 = 10 cells.
      const float mx = move_per_unit * step * dx, my = move_per_unit * step * dy;
      const float h = editor_camera.heading;
      // Turns the drag by the heading so that the ground follows the pointer. At heading 0,
      // dragging right lowers target_col and dragging up lowers target_row; at a quarter turn,
      // dragging up raises target_col and dragging right lowers target_row.
      editor_camera.target_col += std::sin(h) * my - std::cos(h) * mx;
      editor_camera.target_row -= std::cos(h) * my + std::sin(h) * mx;
      refresh_editor_grid(false);
    } else if (s.tool != 0) {
      stroke_at_pointer(w, s);
    }
  }
  // Also kept up while painting, so pressing Shift in mid-drag moves the view from the current
  // pointer and not from where the stroke began.
  if (buttons & 3) {
    s.last_x = x;
    s.last_y = y;
  }
}

// Zooming in lowers the step to 1 first and then the altitude; zooming out raises the altitude to
// 50 first and then the step. From step 2 and altitude 50, two notches forward give step 1, then
// altitude 45.
void editor_wheel(editor_page_state& s, bool forward) {
  designer_state& d = g_designer;
  if (forward) {
    if (d.view_step > editor_least_step) {
      // The strokes go into the matrix first, because the new step samples it again and refills
      // the whole grid.
      write_back_pending(s);
      d.view_step = std::max(d.view_step - 1.0f, editor_least_step);
      refresh_editor_grid(true);
    } else {
      // Needs no refill: the altitude is handed to the drawing and does not enter the vertices.
      // The steps stop at the limit, so 5 goes to 1, not 0.
      d.view_altitude = std::max(d.view_altitude - altitude_step, editor_least_altitude);
    }
    return;
  }
  if (d.view_altitude < editor_most_altitude) {
    d.view_altitude = std::min(d.view_altitude + altitude_step, editor_most_altitude);
  } else {
    write_back_pending(s);
    d.view_step = std::min(d.view_step + 1.0f, editor_most_step);
    refresh_editor_grid(true);
  }
}

void draw_editor(gui_window* w, const editor_page_state& s, const editor_hint* hints, int32_t hint_count,
                 const char* const* view_lines, int32_t line_count) {
  const designer_state& d = g_designer;
  // Drawn first, so that the map, strips, texts and hints come out over the ground.
  if (s.operations.draw_grid) s.operations.draw_grid(d.view_pitch, editor_camera.heading, d.view_altitude);
  // The textured view's effect leaves its programs and volume bound; the
  // overlay draws with the fixed pipeline.
  if (gfx_device* device = g_app.device) {
    device->set_vertex_shader(nullptr);
    device->set_pixel_shader(nullptr);
    device->set_texture(0, nullptr);
  }
  draw_overview_map(s);
  const float W = half_width(), H = half_height();
  char text[64];
  std::snprintf(text, sizeof text, "Pixel Size %d Alt %3.1f", editor_grid_step(), static_cast<double>(d.view_altitude));
  g_overlay.draw_text_box_font(0.72f * W, 0.6f * H, 0.96f * W, 0.7f * H, text, white, 1, 1, bold_font, 0);
  draw_strips();
  // The message line under the texture editor's rule fields, clear of the
  // controls of both editors and wide enough for a file's refusal.
  status_message_box(-0.6f * W, 0.40f * H, 0.6f * W, 0.48f * H);
  // Last, so that a hint beside the pointer is not covered by the other overlay parts.
  draw_hints(w, hints, hint_count, view_lines, line_count);
}

void editor_target_to_geo(bool flat, float* east, float* north) {
  const terrain& land = g_scene.terrain;
  // Columns run along x and rows along z; cells times the cell size give the terrain's own units.
  // flat has to match the projection the matrix was loaded with, or the spot shifts.
  const float x = editor_camera.target_col * land.cell_size, z = editor_camera.target_row * land.cell_size;
  if (flat)
    land.grid_to_geo_flat(east, north, x, z);
  else
    land.grid_to_geo(east, north, x, z);
}

void geo_to_editor_target(bool flat, float east, float north) {
  const terrain& land = g_scene.terrain;
  float x = 0, z = 0;
  if (flat)
    land.geo_to_grid_flat(east, north, &x, &z);
  else
    land.geo_to_grid(east, north, &x, &z);
  // Stands in for a cell size of zero or less, which would make the target infinite or mirrored.
  const float cell = land.cell_size > 0.0f ? land.cell_size : 1.0f;
  editor_camera.target_col = x / cell;
  editor_camera.target_row = z / cell;
}

void reload_ground(bool textures) {
  terrain& land = g_scene.terrain;
  // The order counts: the sea floor and the texture map build on the elevations just read.
  land.load_elevations(true);
  land.fill_sea_floor();
  // After the elevations: the slope bands follow the cell size.
  if (textures) land.read_scenery_txt();
  // A texture map that cannot be loaded is generated instead.
  if (!land.load_texture_map()) land.generate_texture_map();
  if (textures) {
    land.texture_slices = land.slices_in_use();
    land.load_land_textures();
    land.load_dense_textures();
  }
  land.update_patches();
  // The vegetation took its heights from the ground as it stood: it stands
  // again on the ground read now, whatever was saved.
  land.scatter_arrays();
}

void leave_editor(bool flat) {
  // The cruise goes on as it was left: with an own vehicle the view stays
  // with it and every vehicle where it was (the editor's spot may lie on
  // land); a free camera goes to the editor's spot.
  if (!g_scene.own_vehicle) {
    float east = 0, north = 0;
    editor_target_to_geo(flat, &east, &north);
    // The altitude is counted in cells here: 10 with a cell size of 50 passes 500.
    g_world.move_to_geo_position(east, north, g_designer.view_altitude * g_scene.terrain.cell_size);
  }
  // The view goes on looking down as the editor's did: a chase camera
  // orbits its target by the look pitch with the other sign (a negative one
  // would put it below the target, under the water or the ground).
  const bool chasing = !g_scene.parent && g_scene.target && !g_scene.look_at_target;
  g_scene.pointer.look_pitch = chasing ? -g_designer.view_pitch : g_designer.view_pitch;
  g_scene.pointer.look_heading = editor_camera.heading;
  g_overlay.gui_command = 1;
}

void switch_editor(bool from_flat, int32_t command) {
  float east = 0, north = 0;
  // One cell number means different places under the two projections, so the target goes through
  // degrees and comes back in the other one. Pitch, step, altitude and heading are shared and stay
  // as they are.
  editor_target_to_geo(from_flat, &east, &north);
  geo_to_editor_target(!from_flat, east, north);
  g_overlay.gui_command = command;
}

void report_written(const char* what, bool written) {
  g_world.format_status_text("%s %s", what, written ? "written" : "not written");
}
