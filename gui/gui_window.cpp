// Windows: building them from standard rects, taking them apart, and the
// accessors pages use to reach their rects and children.
#include <cmath>
#include <cstring>
#include <strings.h>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/gui_registry.h"
#include "platform/fs/fs.h"

namespace {

// Scroll thumbs shorter in travel than this are not shown.
constexpr float min_thumb_travel = 0.02f;

// Appends one rect, then fetches it through last_rect(), which works because add_rect() has
// already updated rect_count. The returned pointer survives later additions: the vector holds
// unique_ptrs, so growth moves the pointers and not the rects.
gui_rect* add_kind(gui_window* w, float x1, float y1, float x2, float y2, int32_t kind) {
  w->add_rect();
  gui_rect* r = w->last_rect();
  r->set_kind(x1, y1, x2, y2, kind);
  return r;
}

// A thumb with its travel; a travel at or below 0 (the control is shorter
// than its fixed parts) has no value scale rather than an infinite one.
void set_thumb(gui_rect* thumb, float travel, bool slider) {
  // The thumb rests at an offset equal to its full travel. For a slider, value_scale maps the
  // travel to 0..255: a travel of 0.5 gives 255 / 0.5 = 510, so half the travel (0.25) stands for
  // 127.5.
  thumb->travel = travel;
  thumb->offset_y = thumb->rest_y = travel;
  if (slider) thumb->value_scale = travel > 0 ? 255.0f / travel : 0.0f;
  if (travel < min_thumb_travel) thumb->visible = 0;
}

// y grows upwards here: the caption is the 0.08 strip below y2 and the background takes the rest.
// The handles straddle the frame edges by 0.02 on each side, so they reach outside the window's
// own rectangle; the side handles stop at the caption's lower edge.
void dialog_rects(gui_window* w, float x1, float y1, float x2, float y2, bool size_box, bool handles) {
  add_kind(w, x1, y1, x2, y2 - 0.08f, rk_background);
  add_kind(w, x1, y2 - 0.08f, x2, y2, rk_caption);
  add_kind(w, x2 - 0.054f, y2 - 0.072f, x2 - 0.006f, y2 - 0.008f, rk_close_box);
  if (size_box) add_kind(w, x2 - 0.114f, y2 - 0.072f, x2 - 0.066f, y2 - 0.008f, rk_size_box)->checked = w->maximised;
  if (!handles) return;
  add_kind(w, x1 - 0.02f, y1 + 0.02f, x1 + 0.02f, y2 - 0.08f, rk_handle_left);
  add_kind(w, x2 - 0.02f, y1 + 0.02f, x2 + 0.02f, y2 - 0.08f, rk_handle_right);
  add_kind(w, x1 + 0.02f, y1 - 0.02f, x2, y1 + 0.02f, rk_handle_bottom);
  add_kind(w, x1 + 0.02f, y2 - 0.02f, x2, y2 + 0.02f, rk_handle_top);
  add_kind(w, x1 - 0.02f, y1 - 0.02f, x1 + 0.02f, y1 + 0.02f, rk_handle_bottom_left);
  add_kind(w, x2 - 0.02f, y1 - 0.02f, x2 + 0.02f, y1 + 0.02f, rk_handle_bottom_right);
  add_kind(w, x1 - 0.02f, y2 - 0.02f, x1 + 0.02f, y2 + 0.02f, rk_handle_top_left);
  add_kind(w, x2 - 0.02f, y2 - 0.02f, x2 + 0.02f, y2 + 0.02f, rk_handle_top_right);
}

void list_rects(gui_window* w, float x1, float y1, float x2, float y2) {
  add_kind(w, x1, y1, x2 - 0.06f, y2, rk_list_body);
  add_kind(w, x2 - 0.06f, y1, x2, y2, rk_track);
  add_kind(w, x2 - 0.054f, y1 + 0.008f, x2 - 0.006f, y1 + 0.088f, rk_down_arrow);
  add_kind(w, x2 - 0.054f, y2 - 0.088f, x2 - 0.006f, y2 - 0.008f, rk_up_arrow);
  set_thumb(add_kind(w, x2 - 0.054f, y1 + 0.096f, x2 - 0.006f, y1 + 0.176f, rk_v_thumb), (y2 - y1) - 0.272f, false);
}

// The thumb is built at the x1 end, so the track piece before it starts with zero width and the
// second piece begins where the thumb ends. The order matters: the red and green variant colours
// rects 0 and 1, which must be the two track pieces.
void horizontal_slider_rects(gui_window* w, float x1, float x2, float y2) {
  add_kind(w, x1, y2 - 0.048f, x1, y2 - 0.032f, rk_track);
  add_kind(w, x1 + 0.06f, y2 - 0.048f, x2, y2 - 0.032f, rk_track);
  set_thumb(add_kind(w, x1, y2 - 0.072f, x1 + 0.06f, y2 - 0.008f, rk_h_thumb), (x2 - x1) - 0.06f, true);
}

// Same order as the horizontal slider: lower track piece (zero height at first), upper piece,
// thumb. half is half the thumb's width around the centre line cx, and the 0.08 taken from the
// height is the thumb's own length.
void vertical_slider_rects(gui_window* w, float cx, float half, float y1, float y2) {
  add_kind(w, cx - 0.006f, y1, cx + 0.006f, y1, rk_track);
  add_kind(w, cx - 0.006f, y1 + 0.08f, cx + 0.006f, y2, rk_track);
  set_thumb(add_kind(w, cx - half, y1, cx + half, y1 + 0.08f, rk_v_thumb), (y2 - y1) - 0.08f, true);
}

// kind is passed in rather than read from the window, because set_frame() stores the plain slider
// kind for the two coloured ones. Cases that use rect_at(0) and rect_at(1) count on the window
// having no rects beforehand. An unlisted kind gets no rects.
void standard_rects(gui_window* w, float x1, float y1, float x2, float y2, int32_t kind) {
  const float width = x2 - x1, height = y2 - y1;
  switch (kind) {
    case wk_dialog: dialog_rects(w, x1, y1, x2, y2, true, true); break;
    // A fixed dialog has no resize handles, but it still gets a size box when the page rebuilds
    // itself on a resize.
    case wk_dialog_fixed: dialog_rects(w, x1, y1, x2, y2, w->rebuild_on_resize != 0, false); break;
    case wk_panel: add_kind(w, x1, y1, x2, y2, rk_background)->framed = 0; break;
    case wk_text_box:
      // The text leaves a 0.06 column on the right and a 0.08 strip at the bottom for the two
      // scroll bars; the plain rect fills the corner where they meet.
      add_kind(w, x1, y1 + 0.08f, x2 - 0.06f, y2, rk_text);
      add_kind(w, x1, y1, x2 - 0.06f, y1 + 0.08f, rk_track);
      add_kind(w, x2 - 0.06f, y1 + 0.08f, x2, y2, rk_track);
      add_kind(w, x2 - 0.06f, y1, x2, y1 + 0.08f, rk_plain);
      add_kind(w, x2 - 0.054f, y1 + 0.088f, x2 - 0.006f, y1 + 0.168f, rk_down_arrow);
      add_kind(w, x2 - 0.054f, y2 - 0.088f, x2 - 0.006f, y2 - 0.008f, rk_up_arrow);
      // The vertical bar starts above the bottom strip, so its fixed parts are 0.08 more than a
      // list's: 0.272 + 0.08 = 0.352. Across, each end loses 0.072 or 0.132 to arrow, gaps and
      // thumb, and the corner column takes another 0.06, which makes 0.264.
      set_thumb(add_kind(w, x2 - 0.054f, y1 + 0.176f, x2 - 0.006f, y1 + 0.256f, rk_v_thumb), height - 0.352f, false);
      add_kind(w, x1 + 0.006f, y1 + 0.008f, x1 + 0.066f, y1 + 0.072f, rk_left_arrow);
      add_kind(w, x2 - 0.126f, y1 + 0.008f, x2 - 0.066f, y1 + 0.072f, rk_right_arrow);
      set_thumb(add_kind(w, x1 + 0.072f, y1 + 0.008f, x1 + 0.132f, y1 + 0.072f, rk_h_thumb), width - 0.264f, false);
      break;
    case wk_list_box: list_rects(w, x1, y1, x2, y2); break;
    case wk_drop_down: {
      add_kind(w, x1, y2 - 0.08f, x2 - 0.06f, y2, rk_drop_field)->left_aligned = 1;
      add_kind(w, x2 - 0.054f, y2 - 0.08f, x2, y2, rk_down_arrow);
      // The list is a child window of its own, and the combo methods find it as last_child(). A
      // child added to the box after it would be taken for the list.
      w->add_child();
      gui_window* list = w->last_child();
      if (w->drops_below)
        list->set_frame(x1, y1 - 0.36f, x2, y1 - 0.008f, wk_list_box);
      else
        list->set_frame(x1 - width - 0.006f, y2 - 0.32f, x1 - 0.006f, y2 + 0.08f, wk_list_box);
      // The list starts closed, so destroying it unopened sends no close event.
      list->open = 0;
      if (gui_rect* body = list->find_rect_by_kind(rk_list_body)) body->fill_colour[3] = 255;
      break;
    }
    case wk_slider:
    case wk_slider_red_green:
      horizontal_slider_rects(w, x1, x2, y2);
      if (kind == wk_slider_red_green) {
        // Only the first three colour components change; the fourth is read back from the rect so
        // that it keeps its value.
        w->rect_at(0)->set_fill_colour(255, 0, 0, w->rect_at(0)->fill_colour[3]);
        w->rect_at(1)->set_fill_colour(0, 255, 0, w->rect_at(1)->fill_colour[3]);
      }
      break;
    case wk_slider_square: {
      // The thumb is as wide as the control is high, so the travel is width less height: a control
      // of 0.4 by 0.1 gives 0.3 and a value scale of 850.
      gui_rect* left = add_kind(w, x1, y1 + 0.008f, x1, y2 - 0.008f, rk_track);
      left->set_style(3);
      add_kind(w, x1 + height, y1 + 0.008f, x2, y2 - 0.008f, rk_track)->set_style(3);
      set_thumb(add_kind(w, x1, y1, x1 + height, y2, rk_h_thumb), width - height, true);
      break;
    }
    case wk_slider_vertical: vertical_slider_rects(w, (x1 + x2) * 0.5f, 0.2f * width, y1, y2); break;
    case wk_slider_vertical_red_green:
      // The centre line is fixed 0.03 from the right edge whatever the width, so the thumb covers
      // x2 - 0.054 to x2 - 0.006, the same column as a list's scroll thumb.
      vertical_slider_rects(w, x2 - 0.03f, 0.024f, y1, y2);
      w->rect_at(0)->set_fill_colour(255, 0, 0, w->rect_at(0)->fill_colour[3]);
      w->rect_at(1)->set_fill_colour(0, 255, 0, w->rect_at(1)->fill_colour[3]);
      break;
    case wk_spin_box: {
      // The arrows are placed from the middle line, each 0.076 tall with 0.004 between it and the
      // line, so they do not stretch with the control.
      const float m = (y1 + y2) * 0.5f;
      add_kind(w, x1, y1, x2 - 0.063f, y2, rk_edit);
      add_kind(w, x2 - 0.057f, m + 0.004f, x2 - 0.006f, m + 0.08f, rk_up_arrow);
      add_kind(w, x2 - 0.057f, m - 0.08f, x2 - 0.006f, m - 0.004f, rk_down_arrow);
      break;
    }
    case wk_menu_bar: {
      add_kind(w, x1, y1, x2, y2, rk_menu_background)->pressable = 0;
      gui_rect* spare = add_kind(w, x1, y2 - 0.1f, x2, y2, rk_plain);
      spare->visible = 0;
      spare->framed = 0;
      break;
    }
    case wk_menu: {
      // The invisible, bevelled frame comes first and the background second, so first_rect() of a
      // menu is the frame.
      gui_rect* frame = add_kind(w, x1, y1, x2, y2, rk_plain);
      frame->visible = 0;
      frame->filled = 0;
      frame->framed = 0;
      frame->bevelled = 1;
      add_kind(w, x1, y1, x2, y2, rk_menu_background);
      break;
    }
    default: break;
  }
}

bool fade_limited_kind(int32_t kind) {
  return kind == wk_dialog || kind == wk_dialog_fixed || kind == wk_text_box || kind == wk_list_box ||
         kind == wk_drop_down || kind == wk_spin_box;
}

// pressed, hovered and active_child_index hold an index plus one, so 0 means none; their getters
// subtract one and let the bounds check turn -1 into null.
void zero_indices(gui_window* w) {
  w->pressed = w->focus = w->active_child_index = w->hovered = w->hovered_child = 0;
  w->idle_time = 0;
}

bool valid_slot(int32_t array, int32_t arrays, int32_t index) {
  return array >= 0 && array < arrays && index >= 0 && index < slot_count;
}

}  // namespace

// The id is copied before the call because the handler may delete the window; afterwards only the
// registry is asked and the pointer is not touched. A window without a handler simply reports
// whether it is registered.
bool send_event(gui_window* window, int event) {
  if (!window) return false;
  const uint64_t id = window->id;
  if (window->handler) window->handler(window, event);
  return window_alive(id);
}

gui_window::gui_window() {
  local = world = pick_inverse = world_inverse = mat4_identity();
  rects.reserve(static_cast<size_t>(rect_capacity));
  children.reserve(static_cast<size_t>(child_capacity));
  id = register_window(this);
}

// The close event goes out only if the window is still open, so one already closed through close()
// is not told twice. Rects and children are cleared after the handler has run. During that call
// send_event() on this window returns false, since its id is already gone.
gui_window::~gui_window() {
  // Handles to this window die first, so that a page told of the close finds
  // no keyboard hold or capture naming it.
  unregister_window(id);
  if (handler && open) {
    open = 0;
    handler(this, event_close);
  }
  clear();
}

// Returns the new count, which is also the new rect's index plus one, the form that pressed and
// hovered use.
int32_t gui_window::add_rect() {
  if (rect_count >= rect_capacity) {
    rect_capacity += slot_count;
    rects.reserve(static_cast<size_t>(rect_capacity));
  }
  rects.push_back(std::make_unique<gui_rect>());
  rect_count = static_cast<int32_t>(rects.size());
  return rect_count;
}

// The child keeps a plain pointer to this window, which owns it; update_transforms() follows that
// pointer to the parent's world matrix.
int32_t gui_window::add_child() {
  if (child_count >= child_capacity) {
    child_capacity += slot_count;
    children.reserve(static_cast<size_t>(child_capacity));
  }
  auto child = std::make_unique<gui_window>();
  child->parent = this;
  children.push_back(std::move(child));
  child_count = static_cast<int32_t>(children.size());
  return child_count;
}

// Empties the window before building, so it can be called again to change kind or size. The
// original new_kind goes to standard_rects(), as the stored kind no longer tells a coloured slider
// from a plain one. The indices are zeroed because they could name rects that are gone.
void gui_window::set_frame(float x1, float y1, float x2, float y2, int32_t new_kind) {
  clear();
  // Kinds 9 and 10 are built as their plain kinds with coloured tracks.
  kind = new_kind == wk_slider_red_green ? wk_slider : new_kind == wk_slider_vertical_red_green ? wk_slider_vertical
                                                                                                  : new_kind;
  frame_rect[0] = x1;
  frame_rect[1] = y1;
  frame_rect[2] = x2;
  frame_rect[3] = y2;
  width = x2 - x1;
  height = y2 - y1;
  fade_limited = fade_limited_kind(kind) ? 1 : 0;
  standard_rects(this, x1, y1, x2, y2, new_kind);
  zero_indices(this);
}

// Unlike set_frame(), this builds no rects, leaves frame_rect as it was and sets fade_limited
// whatever the kind. The page adds its own rects.
void gui_window::reset(float x1, float y1, float x2, float y2, int32_t new_kind) {
  clear();
  kind = new_kind;
  width = x2 - x1;
  height = y2 - y1;
  zero_indices(this);
  fade_limited = 1;
}

void gui_window::set_simple_frame(float x1, float y1, float x2, float y2, int32_t new_kind) {
  reset(x1, y1, x2, y2, new_kind);
  dialog_rects(this, x1, y1, x2, y2, false, false);
}

void gui_window::set_caption(const char* text) {
  gui_rect* r = find_rect_by_kind(rk_caption);
  if (!r) r = find_rect_by_kind(rk_heading);
  if (r) r->set_text(text);
}

// Translation sits in the fourth row of the matrix. Only local changes here; world and the
// inverses follow at the next update_transforms(), which dirty asks for.
void gui_window::set_position(float x, float y) {
  local.m[3][0] = x;
  local.m[3][1] = y;
  dirty = 1;
}

void gui_window::set_scale(float x, float y) {
  local.m[0][0] = x;
  local.m[1][1] = y;
  dirty = 1;
}

void gui_window::reset_transform() {
  local = world = pick_inverse = world_inverse = mat4_identity();
  pointer_in_window[0] = pointer_in_window[1] = 0;
  last_x = last_y = last_ray_x = last_ray_y = hit_distance = 0;
  dirty = 1;
}

// Only dialogs store the value, but it is handed down through windows of other kinds, so a dialog
// nested in a panel still receives it.
void gui_window::set_alpha(float value) {
  if (kind == wk_dialog || kind == wk_dialog_fixed) alpha = value;
  for (int32_t i = 0; i < child_count; ++i)
    if (gui_window* c = child_at(i)) c->set_alpha(value);
}

// Relies on the numeric order of the rect kinds: one placed between caption and size box, or
// between the top-left and top handles, would be hidden too.
void gui_window::hide_frame_rects() {
  for (const auto& r : rects)
    if ((r->kind >= rk_caption && r->kind <= rk_size_box) || (r->kind >= rk_handle_top_left && r->kind <= rk_handle_top))
      r->visible = 0;
}

void gui_window::append_text_line(const char* text) {
  if (kind != wk_text_box) return;
  gui_rect* t = find_rect_by_kind(rk_text);
  if (!t || !t->text) return;
  const size_t used = std::strlen(t->text.get());
  // text_size counts the terminator. With a size of 16 and 10 characters used, room is 5: one for
  // the newline and up to 4 of the text, which leaves the last byte for the zero. Longer text is
  // cut, and a full buffer stays as it is.
  const size_t room = static_cast<size_t>(t->text_size) - 1 - used;
  if (room > 0) {
    char* end = t->text.get() + used;
    *end++ = '\n';
    const size_t n = std::min(std::strlen(text ? text : ""), room - 1);
    if (n) std::memcpy(end, text, n);
    end[n] = 0;
  }
  layout();
}

void gui_window::fill_list_with_folders(const char* pattern) {
  if (!pattern) return;
  // The search is asked without the entries for the folder and its parent,
  // so none is skipped here.
  for (const fs_find_data& d : fs_find_all(pattern, fs_find_dots::no))
    if (d.is_directory && std::strlen(d.name) > 2) add_list_item(d.name);
}

void gui_window::update_transforms(const mat4& view, bool parent_changed) {
  // A new view alone does not count as a change, so the caller has to pass parent_changed for
  // pick_inverse to follow it. A changed window passes the flag on, since its children's world
  // matrices are built from its own.
  const bool changed = dirty || parent_changed;
  if (changed) {
    world = parent ? mat4_multiply(local, parent->world) : local;
    // A window scaled to nothing has no inverse: it is neither hit nor
    // drawn, and no identity stands in for the inverse it lacks.
    const bool world_ok = mat4_inverse(world_inverse, world);
    const bool pick_ok = mat4_inverse(pick_inverse, mat4_multiply(world, view));
    degenerate = world_ok && pick_ok ? 0 : 1;
    // The identity only keeps the matrix defined; degenerate is what records that there was no
    // inverse.
    if (!world_ok) world_inverse = mat4_identity();
    if (!pick_ok) pick_inverse = mat4_identity();
    // Root units per window unit along the world's x and y axes.
    const float sx = std::sqrt(world.m[0][0] * world.m[0][0] + world.m[0][1] * world.m[0][1] + world.m[0][2] * world.m[0][2]);
    const float sy = std::sqrt(world.m[1][0] * world.m[1][0] + world.m[1][1] * world.m[1][1] + world.m[1][2] * world.m[1][2]);
    // Dividing by the window's scale cancels it: at a scale of 0.5 the text scale is twice the
    // base. A scale of zero falls back to the base. Only windows with a parent can be marked
    // small, at 0.75 or less on either axis.
    text_scale_x = sx > 0 ? g_overlay.base_text_scale_x / sx : g_overlay.base_text_scale_x;
    text_scale_y = sy > 0 ? g_overlay.base_text_scale_y / sy : g_overlay.base_text_scale_y;
    small = parent && (sx <= 0.75f || sy <= 0.75f) ? 1 : 0;
    dirty = 0;
  }
  for (int32_t i = 0; i < child_count; ++i)
    if (gui_window* c = child_at(i)) c->update_transforms(view, changed);
}

void gui_window::clear() {
  // The children present now go; pages told of their close may add new ones,
  // which stay.
  std::vector<std::unique_ptr<gui_window>> old_children;
  old_children.swap(children);
  child_count = 0;
  // Each child is emptied before it is destroyed, so a handler told of the close from the child's
  // destructor finds the child without its rects.
  for (auto& c : old_children) {
    c->clear();
    c.reset();
  }
  // This window's rects go after the children, so a page told of a child's close can still reach
  // them. Rects added to this window during those calls go as well, unlike new children.
  std::vector<std::unique_ptr<gui_rect>> old_rects;
  old_rects.swap(rects);
  rect_count = static_cast<int32_t>(rects.size());
  child_count = static_cast<int32_t>(children.size());
  rect_slots[0].fill(nullptr);
  old_rects.clear();
}

// The rect is moved out first and dies at the end of the scope, when rect_count is already right.
void gui_window::remove_last_rect() {
  if (rects.empty()) return;
  std::unique_ptr<gui_rect> r = std::move(rects.back());
  rects.pop_back();
  rect_count = static_cast<int32_t>(rects.size());
}

// Tells the page and then the children, but destroys nothing. open is cleared before the call so
// that a handler calling close() again gets no second event. A window without a handler, or
// already closed, still passes the close on to its children.
void gui_window::close() {
  const uint64_t self = id;
  if (handler && open) {
    open = 0;
    if (!send_event(this, event_close)) return;
  }
  for (int32_t i = 0; i < child_count && window_alive(self); ++i)
    if (gui_window* c = child_at(i)) c->close();
}

// The child leaves the list before its handler runs, so the page sees this window without it. The
// event is sent even if the child was already closed, unlike in close() and the destructor. The
// keyboard holds are dropped last, when handles to the child no longer resolve.
void gui_window::remove_child(int32_t index) {
  if (index < 0 || index >= child_count) return;
  std::unique_ptr<gui_window> c = std::move(children[static_cast<size_t>(index)]);
  children.erase(children.begin() + index);
  child_count = static_cast<int32_t>(children.size());
  // Told once: the destructor does not repeat it.
  if (c->handler) c->handler(c.get(), event_close);
  c->open = 0;
  c->clear();
  c.reset();
  g_gui_context.drop_keyboard_holds();
}

bool lies_over_pages(const gui_window* window) { return window && window->kind == wk_menu; }

// Works back from the last child and stops at the first that is no dialog: panel, dialog, dialog
// loses both dialogs, while dialog, panel loses nothing. child_count is read afresh on each pass
// because a close handler may add children.
void gui_window::close_front_dialogs() {
  if (kind != wk_menu_bar && kind != wk_panel) return;
  while (child_count > 0) {
    gui_window* last = last_child();
    if (!last || (last->kind != wk_dialog && last->kind != wk_dialog_fixed)) break;
    remove_child(child_count - 1);
  }
}

// Any index out of range, negative ones included, gives null. The getters that subtract one from a
// stored index depend on this.
gui_rect* gui_window::rect_at(int32_t index) const {
  return index >= 0 && index < static_cast<int32_t>(rects.size()) ? rects[static_cast<size_t>(index)].get() : nullptr;
}

gui_window* gui_window::child_at(int32_t index) const {
  return index >= 0 && index < static_cast<int32_t>(children.size()) ? children[static_cast<size_t>(index)].get()
                                                                     : nullptr;
}

// Compares addresses without looking into the rect. A null or foreign pointer gives -1, which
// set_pressed_rect() turns into 0, meaning none.
int32_t gui_window::index_of(const gui_rect* rect) const {
  for (size_t i = 0; rect && i < rects.size(); ++i)
    if (rects[i].get() == rect) return static_cast<int32_t>(i);
  return -1;
}

int32_t gui_window::index_of_child(const gui_window* child) const {
  for (size_t i = 0; child && i < children.size(); ++i)
    if (children[i].get() == child) return static_cast<int32_t>(i);
  return -1;
}

gui_rect* gui_window::first_rect() const { return rect_at(0); }
gui_rect* gui_window::last_rect() const { return rect_at(rect_count - 1); }

gui_rect* gui_window::find_rect_by_kind(int32_t wanted) const {
  for (const auto& r : rects)
    if (r->kind == wanted) return r.get();
  return nullptr;
}

gui_rect* gui_window::find_last_rect_by_kind(int32_t wanted) const {
  for (auto it = rects.rbegin(); it != rects.rend(); ++it)
    if ((*it)->kind == wanted) return it->get();
  return nullptr;
}

gui_window* gui_window::last_child() const { return child_at(child_count - 1); }

gui_window* gui_window::find_child_by_kind(int32_t wanted) const {
  for (const auto& c : children)
    if (c->kind == wanted) return c.get();
  return nullptr;
}

gui_window* gui_window::find_last_child_by_kind(int32_t wanted) const {
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if ((*it)->kind == wanted) return it->get();
  return nullptr;
}

gui_rect* gui_window::pressed_rect() const { return rect_at(pressed - 1); }
void gui_window::set_pressed_rect(const gui_rect* rect) { pressed = index_of(rect) + 1; }

// Ignores case. No pressed rect, a rect without text or a null value all count as no match.
bool gui_window::pressed_caption_is(const char* value) const {
  const gui_rect* r = pressed_rect();
  return r && r->text && value && strcasecmp(r->text.get(), value) == 0;
}

bool gui_window::child_pressed_caption_is(const char* value) const {
  const gui_window* list = last_child();
  return list && list->pressed_caption_is(value);
}

gui_rect* gui_window::hovered_rect() const { return rect_at(hovered - 1); }
gui_window* gui_window::active_child() const { return child_at(active_child_index - 1); }
void gui_window::set_active_child(const gui_window* child) { active_child_index = index_of_child(child) + 1; }

void gui_window::add_combo_item(const char* value) {
  if (gui_window* list = last_child()) list->add_list_item(value);
}

namespace {

// A drop-down box's field shows its list's selected row (empty for none).
void show_chosen_row(gui_window& box, const gui_window& list) {
  if (gui_rect* field = box.first_rect()) field->set_text(list.selected_item_text());
}

}  // namespace

// The field is filled from the list after the selection, so it shows what the list holds as
// selected rather than what was asked for.
void gui_window::select_combo_item(int32_t index) {
  gui_window* list = last_child();
  if (!list) return;
  list->select_list_item(index);
  show_chosen_row(*this, *list);
}

void gui_window::select_list_entry(const char* value) {
  gui_window* list = last_child();
  if (!list) return;
  list->select_list_item_by_text(value);
  show_chosen_row(*this, *list);
}

void gui_window::fit_drop_down_list() {
  if (gui_window* list = last_child()) list->fit_list_to_items();
}

int32_t gui_window::combo_selected_index() const {
  const gui_window* list = last_child();
  return list ? list->selected_list_index() : -1;
}

gui_rect* gui_window::rect_slot(int32_t array, int32_t index) const {
  return valid_slot(array, rect_slot_arrays, index) ? rect_slots[static_cast<size_t>(array)][static_cast<size_t>(index)]
                                                    : nullptr;
}

// Slots do not own what they name. A write outside the arrays is ignored, and reading there gives
// null.
void gui_window::set_rect_slot(int32_t array, int32_t index, gui_rect* rect) {
  if (valid_slot(array, rect_slot_arrays, index)) rect_slots[static_cast<size_t>(array)][static_cast<size_t>(index)] = rect;
}

gui_window* gui_window::child_slot(int32_t array, int32_t index) const {
  return valid_slot(array, child_slot_arrays, index)
             ? child_slots[static_cast<size_t>(array)][static_cast<size_t>(index)]
             : nullptr;
}

void gui_window::set_child_slot(int32_t array, int32_t index, gui_window* child) {
  if (valid_slot(array, child_slot_arrays, index))
    child_slots[static_cast<size_t>(array)][static_cast<size_t>(index)] = child;
}

// A result of 0 can mean a stored zero as well as an index out of range.
uint64_t gui_window::page_slot(int32_t index) const {
  return index >= 0 && index < page_slot_count ? page_slots[static_cast<size_t>(index)] : 0;
}

void gui_window::set_page_slot(int32_t index, uint64_t value) {
  if (index >= 0 && index < page_slot_count) page_slots[static_cast<size_t>(index)] = value;
}
