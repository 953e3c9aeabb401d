// Pointer and keyboard operations of a window tree: hover, press, drag and
// release by rect kind, the key dispatch, and the notifications to pages.
// Positions given to these operations are root units (clip coordinates of
// the root's view); each window maps them through its `pick_inverse`.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/gui_registry.h"
#include "gui/main_pages.h"
#include "gui/menu_bar.h"
#include "platform/math/math.h"

namespace {

// The menu bar and its menus need their own path in hover and mouse_up: their entries are shown
// while the pointer is over them and hidden again after a click.
bool is_menu(const gui_window* w) { return w->kind == wk_menu_bar || w->kind == wk_menu; }

// A range test, so the handle kinds must stay contiguous in the enumeration, with
// rk_handle_top_left first and rk_handle_top last.
bool is_handle(int32_t kind) { return kind >= rk_handle_top_left && kind <= rk_handle_top; }

// Row vector times matrix with z taken as 0 and no division by w, so it suits a pick_inverse
// without perspective. The translation sits in row 3.
void to_window_units(const gui_window* w, float x, float y, float& wx, float& wy) {
  const mat4& m = w->pick_inverse;
  wx = x * m.m[0][0] + y * m.m[1][0] + m.m[3][0];
  wy = x * m.m[0][1] + y * m.m[1][1] + m.m[3][1];
}

// The innermost open window whose shown rects cover the point of root units
// (x, y), or null: the page under the pointer also where none of its rects
// reacts to hovering.
gui_window* window_under(gui_window* w, float x, float y) {
  // A closed or degenerate window hides its whole subtree here, since its children are not looked
  // at either.
  if (!w || !w->open || w->degenerate) return nullptr;
  // Children are drawn in rising order, so walking backwards asks the topmost one first.
  for (int32_t i = w->child_count - 1; i >= 0; --i)
    if (gui_window* inner = window_under(w->child_at(i), x, y)) return inner;
  float wx = 0, wy = 0;
  to_window_units(w, x, y, wx, wy);
  for (const auto& r : w->rects) {
    if (!r || !r->visible) continue;
    float x1, y1, x2, y2;
    r->shown_corners(x1, y1, x2, y2);
    if (wx >= x1 && wx <= x2 && wy >= y1 && wy <= y2) return w;
  }
  return nullptr;
}

// Lines a text box, or rows a list box, scrolls for one notch of the wheel.
constexpr int32_t wheel_lines = 3;

// A press on a row or an edit field gives it the focus; an edit field also
// starts the editor on a copy of its text. A text the editor cannot hold is
// not edited: the buffer must never carry another field's text into this one.
void focus_pressed_field(gui_window* w, const gui_rect* r) {
  // Drawing treats a focused rect like a pressed one, so the row stays highlighted after mouse_up
  // has cleared `pressed`. Both are 1-based rect indices, with 0 for none.
  if (r->kind == rk_row) w->focus = w->pressed;
  if (r->kind != rk_edit) return;
  gui_context& c = g_gui_context;
  w->focus = w->pressed;
  c.edit_window = make_window_ref(w);
  c.multi_line_edit = r->multi_line;
  const size_t length = std::strlen(r->get_text());
  if (length < static_cast<size_t>(edit_buffer_size)) {
    // The length plus one takes the terminator along, and the test above leaves room for it. The
    // caret then starts behind the last character.
    std::memcpy(c.edit_buffer, r->get_text(), length + 1);
    c.caret = static_cast<int32_t>(length);
    c.edit_mode = 1;
  } else {
    c.edit_buffer[0] = 0;
    c.caret = 0;
  }
}

// Moves a thumb's committed and shown offset along its axis.
void step_thumb(gui_rect* thumb, bool vertical, float step) {
  // References pick the axis, so one body serves both thumbs. With a travel of 0.8, a rest of 0.7
  // and a step of 0.2 the thumb stops at 0.8. The shown offset is committed at once, because
  // mouse_up commits an offset only when the thumb itself was pressed.
  if (!thumb) return;
  float& rest = vertical ? thumb->rest_y : thumb->rest_x;
  float& offset = vertical ? thumb->offset_y : thumb->offset_x;
  rest = step >= 0 ? std::min(thumb->travel, rest + step) : std::max(0.0f, rest + step);
  offset = rest;
}

// One row (a list) or line (a text) of a box's vertical scroll, up for a
// positive sign: the step of its arrows.
void step_rows(gui_window* w, float sign) {
  gui_rect* v = w->find_rect_by_kind(rk_v_thumb);
  // At least one row, so an empty list or text does not divide by zero. A travel of 0.5 over 20
  // rows makes a step of 0.025.
  const float rows = static_cast<float>(std::max(1, w->kind == wk_list_box ? w->list_item_count() : w->text_lines));
  if (v) step_thumb(v, true, sign * v->travel / rows);
}

// Changes the text of the first edit field of the box. Text without a leading number reads as 0,
// so a step up from it shows "1". The parent page is told by press_rect, not here.
void spin(gui_window* w, int32_t delta) {
  gui_rect* field = w->find_rect_by_kind(rk_edit);
  if (!field || !field->text) return;
  // Read as "%d" would, but a number past the int range saturates instead
  // of overflowing, and so does the step.
  const long long value = std::clamp<long long>(std::strtoll(field->get_text(), nullptr, 10), INT32_MIN, INT32_MAX);
  char text[32];
  // The sum is formed in long long, where an int value plus an int step cannot overflow:
  // 2147483647 and a step of 1 stay at 2147483647.
  std::snprintf(text, sizeof text, "%lld", std::clamp<long long>(value + delta, INT32_MIN, INT32_MAX));
  field->set_text(text);
}

// Offsets count from the rect's corner (x1, y1), which is where the drawing starts its cross
// lines. The rect must have x2 >= x1 and y2 >= y1, as std::clamp needs an ordered range.
void place_marker(gui_window* w, gui_rect* r) {
  r->offset_x = std::clamp(w->pointer_in_window[0] - r->x1, 0.0f, r->x2 - r->x1);
  r->offset_y = std::clamp(w->pointer_in_window[1] - r->y1, 0.0f, r->y2 - r->y1);
}

// Scale factor of a handle along x and y: -1 shrinks with a positive delta,
// 1 grows, 0 leaves that axis.
struct handle_signs {
  int8_t x, y;
};

// Call it only for kinds that pass is_handle, as the default stands for rk_handle_top. A left
// handle pulled by -0.1 gives -1 * -0.1, so the window grows.
handle_signs signs_of(int32_t kind) {
  switch (kind) {
    case rk_handle_top_left: return {-1, 1};
    case rk_handle_top_right: return {1, 1};
    case rk_handle_bottom_left: return {-1, -1};
    case rk_handle_bottom_right: return {1, -1};
    case rk_handle_left: return {-1, 0};
    case rk_handle_right: return {1, 0};
    case rk_handle_bottom: return {0, -1};
    default: return {0, 1};
  }
}

}  // namespace

// Finds the topmost thing under the pointer and leaves the path to it in `hovered_child` and
// `hovered`, 1-based, at each level. The drawing reads `hovered` to choose the colours.
bool gui_window::hover(float x, float y) {
  hovered = hovered_child = 0;
  if (degenerate) return false;
  // Every menu is asked (each shows its entries only while the pointer is
  // over it); one under the pointer hides the pages below it.
  for (bool over : {true, false}) {
    for (int32_t i = child_count - 1; i >= 0; --i) {
      gui_window* c = child_at(i);
      // The hover call stands last in the condition because it has side effects: only open
      // children of the current layer may be asked.
      if (!c || !c->open || lies_over_pages(c) != over || !c->hover(x, y)) continue;
      hovered_child = i + 1;
      // A page ends the search, but a menu does not: the remaining menus must still be asked so
      // that those the pointer has left hide their entries.
      if (!is_menu(c)) return true;
    }
    if (hovered_child != 0) break;
  }
  // A window's own rects count only where no child covers the pointer.
  if (hovered_child == 0) {
    to_window_units(this, x, y, pointer_in_window[0], pointer_in_window[1]);
    for (int32_t i = rect_count - 1; i >= 0; --i) {
      gui_rect* r = rect_at(i);
      if (r && r->hover_test(pointer_in_window[0], pointer_in_window[1])) {
        hovered = i + 1;
        break;
      }
    }
  }
  const bool found = hovered != 0 || hovered_child != 0;
  // A menu opens while the pointer is over it.
  if (is_menu(this))
    for (const auto& r : rects)
      if (r->kind != rk_menu_background) r->visible = found ? 1 : 0;
  return found;
}

// Offers the press to the children first, top layer and latest child first, and then to the
// window's own rects. The taker is left in `active_child_index` and `pressed`, which later moves
// and the release rely on.
bool gui_window::mouse_down(float x, float y) {
  layout();
  gui_context& c = g_gui_context;
  // Must come before focus_pressed_field, which may start a new edit or set the focus for this
  // same press.
  c.drop_keyboard_holds();
  pressed = 0;
  if (degenerate) return false;
  // A page's handler may destroy this window while a child handles the press. The id is kept
  // outside the object, so it can be tested before members are touched again.
  const uint64_t self = id;
  for (bool over : {true, false})
    for (int32_t i = child_count - 1; i >= 0; --i) {
      gui_window* child = child_at(i);
      if (!child || lies_over_pages(child) != over) continue;
      // Set before the call, so that it already names the child while handlers run and still does
      // after a successful return. gui::mouse_down uses it to bring a dialog forward.
      active_child_index = i + 1;
      if (child->open && child->mouse_down(x, y)) return true;
      if (!window_alive(self)) return false;
    }
  to_window_units(this, x, y, pointer_in_window[0], pointer_in_window[1]);
  // The scale at the press stays the factor for the whole drag of a handle, while `local` changes
  // with each move.
  press_scale_x = local.m[0][0];
  press_scale_y = local.m[1][1];
  // Kept in root units, since mouse_move forms its deltas there before converting them.
  last_x = x;
  last_y = y;
  active_child_index = 0;
  // A list keeps its focused row, so that pressing its arrows or track does not lose the
  // selection.
  if (kind != wk_list_box) focus = 0;
  const float px = pointer_in_window[0], py = pointer_in_window[1];
  for (int32_t i = rect_count - 1; i >= 0; --i) {
    gui_rect* r = rect_at(i);
    if (!r || !r->hit_test(px, py)) continue;
    pressed = i + 1;
    if (r->edit) {
      // The caret is placed at the next drawing, which knows the font and the text's offsets. Only
      // the press point, in window units, is stored here.
      r->caret_pending = 1;
      r->press_x = px;
      r->press_y = py;
    }
    // Needs `pressed` to be set already, as it copies that index into `focus`.
    focus_pressed_field(this, r);
    break;
  }
  return press_rect();
}

// The second half of a press, shared by the pointer and ray versions: it applies what a rect does
// at once and then notifies the page. The answer is true as soon as a rect was pressed, even if a
// handler has closed the window since.
bool gui_window::press_rect() {
  gui_rect* r = pressed_rect();
  if (!r) return false;
  gui_context& c = g_gui_context;
  // Lists and texts take the keys after any press inside them, so the arrow keys and the wheel
  // scroll the one last used.
  if (kind == wk_list_box || kind == wk_text_box) {
    c.key_focus_window = make_window_ref(this);
    c.key_focus = 1;
  }
  gui_rect* v = find_rect_by_kind(rk_v_thumb);
  gui_rect* h = find_rect_by_kind(rk_h_thumb);
  const float rows = static_cast<float>(std::max(1, kind == wk_list_box ? list_item_count() : text_lines));
  const float columns = static_cast<float>(std::max(1, text_columns));
  const float px = pointer_in_window[0], py = pointer_in_window[1];
  switch (r->kind) {
    case rk_up_arrow:
    case rk_down_arrow: {
      const float sign = r->kind == rk_up_arrow ? 1.0f : -1.0f;
      if (kind == wk_list_box || kind == wk_text_box) {
        step_rows(this, sign);
      } else if (kind == wk_spin_box) {
        spin(this, r->kind == rk_up_arrow ? 1 : -1);
      }
      break;
    }
    case rk_left_arrow:
    case rk_right_arrow:
      if (kind == wk_text_box && h) step_thumb(h, false, (r->kind == rk_right_arrow ? 1.0f : -1.0f) * h->travel / columns);
      break;
    // A press beside the thumb moves it towards the pointer by five rows or columns, and a press
    // level with the thumb moves nothing. With 20 rows and a travel of 0.4 one press moves it by
    // 0.1.
    case rk_track: {
      if (kind == wk_list_box && v) {
        float ax1, ay1, ax2, ay2;
        v->shown_corners(ax1, ay1, ax2, ay2);
        if (py > ay2) step_thumb(v, true, 5.0f * v->travel / rows);
        else if (py < ay1) step_thumb(v, true, -5.0f * v->travel / rows);
      } else if (kind == wk_text_box) {
        // A text box has a track for each axis. The one this lookup returns counts as horizontal
        // and any other as vertical, so the rects of a text box must keep to that.
        if (r == find_rect_by_kind(rk_track)) {
          if (h) {
            float ax1, ay1, ax2, ay2;
            h->shown_corners(ax1, ay1, ax2, ay2);
            if (px > ax2) step_thumb(h, false, 5.0f * h->travel / columns);
            else if (px < ax1) step_thumb(h, false, -5.0f * h->travel / columns);
          }
        } else if (v) {
          float ax1, ay1, ax2, ay2;
          v->shown_corners(ax1, ay1, ax2, ay2);
          if (py > ay2) step_thumb(v, true, 5.0f * v->travel / rows);
          else if (py < ay1) step_thumb(v, true, -5.0f * v->travel / rows);
        }
      } else if ((kind == wk_slider || kind == wk_slider_square) && h) {
        float ax1, ay1, ax2, ay2;
        h->shown_corners(ax1, ay1, ax2, ay2);
        // Sliders have no rows, so a press moves the thumb by a tenth of its travel.
        if (px > ax2) step_thumb(h, false, 0.1f * h->travel);
        else if (px < ax1) step_thumb(h, false, -0.1f * h->travel);
      }
      break;
    }
    case rk_marker: place_marker(this, r); break;
    default: break;
  }
  // Both facts are read before layout and the handlers run, as `r` may not outlive them.
  const bool gutter = r->kind == rk_track;
  const bool row = r->kind == rk_row;
  layout();
  // A window with its own handler hears of the press itself. A plain control has none, so its
  // parent page is told, with the control as active child.
  if (handler) {
    send_event(this, event_press);
  } else if (parent && parent->handler) {
    gui_window* p = parent;
    const uint64_t parent_id = p->id;
    // A list reports a press only for a row. Its arrows scroll without an event, and its track is
    // reported below as a drag.
    if (kind != wk_list_box || row) {
      p->set_active_child(this);
      if (!send_event(p, event_child_pressed)) return true;
    }
    if (gutter && window_alive(parent_id) && window_alive(id)) {
      // Set again, because the handler of the event before may have made another child active.
      p->set_active_child(this);
      send_event(p, event_child_dragged);
    }
  }
  return true;
}

// Every open child gets the move, not just the pressed one. In a window without a pressed rect it
// only updates the pointer position and the last point, as drag returns at once.
void gui_window::mouse_move(float x, float y) {
  layout();
  const uint64_t self = id;
  // The walk overwrites the index so that handlers see the child being moved. The value from the
  // press is put back afterwards.
  const int32_t saved = active_child_index;
  for (int32_t i = 0; i < child_count; ++i) {
    gui_window* c = child_at(i);
    if (!c || !c->open) continue;
    active_child_index = i + 1;
    c->mouse_move(x, y);
    if (!window_alive(self)) return;
  }
  active_child_index = saved;
  to_window_units(this, x, y, pointer_in_window[0], pointer_in_window[1]);
  // A root unit is base / world scale window units. In a viewport 1280 wide the base is 2, so at
  // world scale 1 a move of 0.1 gives 0.2 window units. A scale of zero gives no movement instead
  // of a division by zero.
  const float sx = world.m[0][0], sy = world.m[1][1];
  const float dx = sx != 0 ? (x - last_x) * g_overlay.base_text_scale_x / sx : 0.0f;
  const float dy = sy != 0 ? (y - last_y) * g_overlay.base_text_scale_y / sy : 0.0f;
  // Updated before drag, whose events may destroy the window; nothing is touched after it.
  last_x = x;
  last_y = y;
  drag(dx, dy);
}

// Takes a movement in window units, from the pointer or a ray, and applies it by the kind of the
// pressed rect. The event goes out for any pressed rect, also one whose kind does not move.
void gui_window::drag(float dx, float dy) {
  gui_rect* r = pressed_rect();
  if (!r) return;
  switch (r->kind) {
    case rk_caption:
      // The position is in the parent's units, so the delta is multiplied by the window's own
      // scale.
      set_position(local.m[3][0] + dx * local.m[0][0], local.m[3][1] + dy * local.m[1][1]);
      break;
    // Only the shown offset follows the pointer; mouse_up copies it into `rest_x`. The inner max
    // keeps the clamp range ordered when the travel is negative.
    case rk_h_thumb: r->offset_x = std::clamp(r->offset_x + dx, 0.0f, std::max(0.0f, r->travel)); break;
    case rk_v_thumb: r->offset_y = std::clamp(r->offset_y + dy, 0.0f, std::max(0.0f, r->travel)); break;
    case rk_marker: place_marker(this, r); break;
    // For a knob `offset_x` is its value from 0 to 1, and moving right or up both raise it. With a
    // value_scale of 2, a move of 0.1 across and 0.05 up adds 0.3.
    case rk_knob: r->offset_x = std::clamp(r->offset_x + r->value_scale * (dx + dy), 0.0f, 1.0f); break;
    default:
      if (is_handle(r->kind)) {
        const handle_signs s = signs_of(r->kind);
        float sx = local.m[0][0], sy = local.m[1][1];
        // A window without a size cannot be scaled by a handle.
        if (s.x && width > 0) sx = std::max(0.5f, sx + s.x * press_scale_x * dx / width);
        if (s.y && height > 0) sy = std::max(0.5f, sy + s.y * press_scale_y * dy / height);
        // Half the movement goes to the position, so the opposite edge stays put. A window 2 wide
        // at scale 1, centred on its origin and pulled 0.2 at the right handle, grows by 0.1 on
        // each side and shifts by 0.1.
        set_position(local.m[3][0] + (s.x ? dx * 0.5f : 0.0f), local.m[3][1] + (s.y ? dy * 0.5f : 0.0f));
        set_scale(sx, sy);
      } else if (r->draggable) {
        r->offset_x += dx;
        r->offset_y += dy;
      }
      break;
  }
  layout();
  if (handler) {
    send_event(this, event_drag);
  } else if (parent && parent->handler) {
    parent->set_active_child(this);
    send_event(parent, event_child_dragged);
  }
}

// Ends a press: releases the children first, then applies what the pressed rect does on release,
// notifies the page and clears the press. key_down also calls it to finish a choice made by
// keyboard.
void gui_window::mouse_up() {
  layout();
  const uint64_t self = id;
  for (int32_t i = 0; i < child_count; ++i) {
    gui_window* c = child_at(i);
    if (c && c->open) c->mouse_up();
    if (!window_alive(self)) return;
  }
  gui_rect* r = pressed_rect();
  if (!r) {
    active_child_index = 0;
    set_cursor_shape(cursor_arrow);
    return;
  }
  gui_context& ctx = g_gui_context;
  const float base_x = g_overlay.base_text_scale_x, base_y = g_overlay.base_text_scale_y;
  switch (r->kind) {
    case rk_close_box:
      // Closed before the handler is asked, so event_close already sees the window shut, and the
      // test of `open` below then suppresses the click.
      open = 0;
      ctx.drop_keyboard_holds();
      if (handler && !send_event(this, event_close)) return;
      break;
    // Repeated clicks run through normal, maximised, small and back to normal.
    case rk_size_box: {
      if (maximised) {
        maximised = 0;
        small = 1;
      } else if (small) {
        small = 0;
      } else {
        maximised = 1;
      }
      r->checked = maximised;
      // Such a window lays itself out for its new state, so it is not scaled as well.
      if (rebuild_on_resize) {
        if (!send_event(this, event_build)) return;
        break;
      }
      // When maximised, the tighter axis fills three quarters of the viewport, which spans 2 *
      // base units: with a base of 2 and a width of 2 the scale is 1.5, so 3 of 4 units.
      float scale = 1.0f;
      if (maximised)
        scale = width > 0 && height > 0 ? 1.5f * std::min(base_x / width, base_y / height) : 1.0f;
      else if (small)
        scale = 0.5f;
      set_scale(scale, scale);
      if (const gui_rect* bg = find_rect_by_kind(rk_background)) {
        // The viewport's right and upper edges lie at base_x and base_y. With a base of 2, a scale
        // of 1.5 and x2 = 1 the position may be at most 0.5. The window is only ever moved left or
        // down here.
        const float tx = std::min(local.m[3][0], base_x - scale * bg->x2);
        const float ty = std::min(local.m[3][1], base_y - scale * bg->y2);
        set_position(tx, ty);
      }
      break;
    }
    case rk_check_box: r->checked = r->checked ? 0 : 1; break;
    case rk_button:
    case rk_picture_button_white:
    case rk_large_button:
    case rk_picture_button_light:
    case rk_picture_button_mid:
    case rk_picture_button_dark:
      if (r->toggle) r->checked = r->checked ? 0 : 1;
      break;
    // Commits the dragged offset, from which the next arrow or track step starts.
    case rk_h_thumb: r->rest_x = r->offset_x; break;
    case rk_v_thumb: r->rest_y = r->offset_y; break;
    default:
      if (is_handle(r->kind) && rebuild_on_resize) {
        // Turns the scale made by dragging into a real size for the rebuild: a frame from -1 with
        // a width of 2 at scale 1.5 becomes -1.5 to 1.5.
        const float sx = local.m[0][0], sy = local.m[1][1];
        frame_rect[0] *= sx;
        frame_rect[1] *= sy;
        frame_rect[2] = frame_rect[0] + width * sx;
        frame_rect[3] = frame_rect[1] + height * sy;
        // Back to scale 1, or the new frame size would be scaled a second time.
        set_scale(1, 1);
        // Set only around the build, so the handler can tell a resize from any other build.
        resizing = 1;
        if (!send_event(this, event_build)) return;
        resizing = 0;
      }
      break;
  }
  // Fetched again, because a build above may have replaced the rects and left the old pointer
  // dangling.
  r = pressed_rect();
  const bool menu_entry = r && r->kind == rk_menu_entry;
  const bool row = r && r->kind == rk_row;
  layout();
  if (handler) {
    if (open) {
      if (!send_event(this, event_click)) return;
      // Choosing an entry closes the menu at once, although the pointer still rests on it.
      if (is_menu(this) && menu_entry)
        for (const auto& rect : rects)
          if (rect->kind != rk_menu_background) rect->visible = 0;
    }
  } else if (kind == wk_drop_down) {
    // The last child of a drop-down is its list. A click opens or shuts it, and the key focus
    // follows.
    if (gui_window* list = last_child()) {
      list->open = list->open ? 0 : 1;
      ctx.key_focus = list->open;
      ctx.key_focus_window = make_window_ref(list);
    }
  } else if (parent && parent->kind == wk_drop_down) {
    gui_window* box = parent;
    // Only a row ends the choice; a click on the list's arrows or track leaves the list open.
    if (row) {
      if (gui_rect* field = box->find_rect_by_kind(rk_drop_field)) field->set_text(selected_item_text());
      open = 0;
      if (box->parent && box->parent->handler) {
        // The page is told about the drop-down box, not the list inside it, as the box is the
        // page's own child.
        box->parent->set_active_child(box);
        if (!send_event(box->parent, event_child_changed) || !window_alive(self)) return;
      }
    }
  } else if (parent && parent->handler) {
    parent->set_active_child(this);
    if (!send_event(parent, event_child_changed) || !window_alive(self)) return;
  }
  // Cleared only after the events, so that handlers can still see which rect was released.
  pressed = 0;
  active_child_index = 0;
  set_cursor_shape(cursor_arrow);
}

// Return goes to the first taker of the focused list, the single-line edit and the last child. Of
// the other keys only the scroll keys act, and they need a focused list or text.
void gui_window::key_down(int32_t key) {
  gui_context& c = g_gui_context;
  if (key == VK_RETURN) {
    gui_window* list = resolve(c.key_focus_window);
    if (c.key_focus && list) {
      c.key_focus = 0;
      // Takes the same path as releasing the button, so with a row pressed in a drop-down's list
      // the field is filled and the list closes.
      list->mouse_up();
      return;
    }
    if (c.edit_mode) {
      gui_window* w = resolve(c.edit_window);
      if (!w) {
        c.edit_mode = 0;
        return;
      }
      if (c.multi_line_edit) return;
      gui_window* target = w->handler ? w : w->parent;
      // The handler of event_enter may close the window that holds the field, so only the id is
      // used to test it afterwards.
      const uint64_t wid = w->id;
      if (target && target->handler) send_event(target, event_enter);
      if (window_alive(wid)) w->pressed = w->focus = 0;
      // Cleared after the event, so the handler still runs in edit mode. An edit that the handler
      // itself starts is ended here too.
      c.edit_mode = 0;
      return;
    }
    gui_window* last = last_child();
    if (last && last->handler && last->open) send_event(last, event_enter);
    return;
  }
  // The four arrow key codes are contiguous from VK_LEFT to VK_DOWN, while Home and End lie just
  // below them and stay out.
  const bool scroll_key = key == VK_PRIOR || key == VK_NEXT || (key >= VK_LEFT && key <= VK_DOWN);
  if (!scroll_key || !c.key_focus) return;
  gui_window* w = resolve(c.key_focus_window);
  if (!w) return;
  if (w->kind == wk_list_box) {
    w->list_key(key);
    c.type_ahead_pending = 1;
    c.type_ahead_time = c.now_ms();
  } else if (w->kind == wk_text_box) {
    w->text_box_key(key);
  }
}

// A closed window skips its own handler but still passes the event on, and each child tests its
// own `open`.
void gui_window::send_event_to_tree(int32_t event) {
  const uint64_t self = id;
  if (open && handler && !send_event(this, event)) return;
  for (int32_t i = child_count - 1; i >= 0 && window_alive(self); --i) {
    // A handler may have removed several children. If five shrink to three while child 4 is
    // handled, index 3 is skipped and the walk goes on at 2.
    if (i >= child_count) continue;
    active_child_index = i + 1;
    if (gui_window* c = child_at(i)) c->send_event_to_tree(event);
  }
}

// Gives the page the same pair of events as a click, press and then change, for a change made
// without the pointer.
void gui_window::notify_parent_of_change() {
  gui_window* p = parent;
  if (!p || !p->handler || !notify_parent) return;
  const uint64_t self = id;
  p->set_active_child(this);
  if (!send_event(p, event_child_pressed) || !window_alive(self)) return;
  p->set_active_child(this);
  send_event(p, event_child_changed);
}


// ------------------------------------------------------------------ keyboard

namespace {

constexpr int32_t scene_click_sound = 4;
// Key codes a page waiting for one key never takes: Shift, Control, Alt,
// Pause and Caps Lock.
constexpr int32_t first_modifier = 16, last_modifier = 20;
// Added above the virtual-key codes, which fit in one byte, so key and modifiers share one
// integer.
constexpr int32_t shift_bit = 0x100, control_bit = 0x200;

void play_gui_click() { g_world.play_sound(scene_click_sound, 0); }

bool is_dialog(const gui_window* w) { return w && (w->kind == wk_dialog || w->kind == wk_dialog_fixed); }

// The root a message of the main window or of an external window belongs
// to: an external window's focus flag is set while its procedure runs.
gui_window* root_for_message(gui_window* self) {
  if (self != &g_gui) return self;
  for (size_t i = 0; i < g_gui.external.size(); ++i)
    if (g_app.external_focus[i]) return &g_gui.external[i];
  return self;
}

// The bound keeps the result at most edit_buffer_size - 1, even if the terminator were lost.
int32_t edit_length() {
  return static_cast<int32_t>(strnlen(g_gui_context.edit_buffer, edit_buffer_size - 1));
}

// Handles caret movement and Delete only; typed characters and Backspace arrive as WM_CHAR in
// edit_char. commit_edit runs when the text changes, not when the caret moves.
void edit_key_down(int32_t key) {
  gui_context& c = g_gui_context;
  char* b = c.edit_buffer;
  const int32_t n = edit_length();
  c.caret = std::clamp(c.caret, 0, n);
  // The cast makes characters above 127 count as printable; as a signed char they would be
  // negative and pass for line breaks.
  auto printable = [b](int32_t i) { return static_cast<unsigned char>(b[i]) > 31; };
  switch (key) {
    case VK_LEFT: c.caret = std::max(0, c.caret - 1); break;
    case VK_RIGHT: c.caret = std::min(n, c.caret + 1); break;
    // Goes to the end of the previous line, without keeping the column. In "ab", one break and
    // "cd", the caret at 4 goes to 3, the start of its line, and over the break to 2. Blank lines
    // are crossed in the same step.
    case VK_UP:
      while (c.caret > 0 && printable(c.caret - 1)) --c.caret;
      while (c.caret > 0 && !printable(c.caret - 1)) --c.caret;
      break;
    // Goes to the start of the next line: in the same text the caret at 1 runs to 2 and over the
    // break to 3.
    case VK_DOWN: {
      int32_t at = c.caret;
      while (at < n && printable(at)) ++at;
      while (at < n && !printable(at)) ++at;
      // Not past the last character, nor back from where it stood.
      if (at > c.caret) c.caret = std::min(at, std::max(n - 1, c.caret));
      break;
    }
    // Home and End go to the ends of the caret's line (its printable run
    // between line breaks), with Control to those of the whole text.
    case VK_HOME:
      if (c.control()) {
        c.caret = 0;
        break;
      }
      while (c.caret > 0 && printable(c.caret - 1)) --c.caret;
      break;
    case VK_END:
      if (c.control()) {
        c.caret = n;
        break;
      }
      while (c.caret < n && printable(c.caret)) ++c.caret;
      break;
    case VK_DELETE:
      // At the end there is nothing under the caret: the terminator stays.
      if (c.caret < n) {
        // The count takes in the terminator: for "abc" with the caret at 1 two bytes move, leaving
        // "ac".
        std::memmove(b + c.caret, b + c.caret + 1, static_cast<size_t>(n - c.caret));
        commit_edit();
      }
      break;
    default: break;
  }
}

void edit_char(gui_window* root, int32_t ch) {
  gui_context& c = g_gui_context;
  char* b = c.edit_buffer;
  const int32_t n = edit_length();
  c.caret = std::clamp(c.caret, 0, n);
  // A plain Return ends a single-line edit. In a multi-line field, or with Shift or Control held,
  // it is inserted like any other character.
  if (ch == VK_RETURN && !c.multi_line_edit && !c.shift() && !c.control()) {
    root->key_down(VK_RETURN);
    return;
  }
  if (ch == VK_BACK) {
    if (c.caret > 0 && n > 0) {
      // Moves the tail with its terminator one place down: "abc" with the caret at 2 becomes "ac"
      // with the caret at 1.
      std::memmove(b + c.caret - 1, b + c.caret, static_cast<size_t>(n - c.caret + 1));
      --c.caret;
      commit_edit();
    }
    return;
  }
  // The buffer holds 1023 characters and the terminator: a character that
  // would need a 1025th byte is dropped.
  if (n + 1 >= edit_buffer_size) return;
  std::memmove(b + c.caret + 1, b + c.caret, static_cast<size_t>(n - c.caret + 1));
  b[c.caret] = static_cast<char>(ch);
  ++c.caret;
  commit_edit();
}

// Opens the main menu when the GUI is closed, otherwise closes the topmost open dialog, and offers
// the quit page when there was none to close.
void escape(gui_window* root) {
  play_gui_click();
  if (!root->open) {
    root->set_page(main_menu_bar);
    return;
  }
  const uint64_t self = root->id;
  bool closed_open_one = false;
  for (int32_t i = root->child_count - 1; i >= 0 && !closed_open_one && window_alive(self); --i) {
    gui_window* c = root->child_at(i);
    if (!is_dialog(c)) continue;
    // Read before remove_child, after which the pointer may be stale. Dialogs already closed are
    // removed on the way but do not use up the key press.
    closed_open_one = c->open != 0;
    root->remove_child(i);
  }
  if (closed_open_one || !window_alive(self)) return;
  root->open_page(quit_page);
  if (g_app.at_start_screen && window_alive(self)) root->open_page(quit_page);
}

}  // namespace

// A window reference counts only while it still resolves, so a window that has gone does not keep
// holding the keyboard.
bool gui_context::holds_keyboard() const {
  return edit_mode || key_focus || type_ahead_pending || resolve(capture_window) != nullptr ||
         resolve(menu_walk) != nullptr;
}

// The order decides who gets a key: the menu walk, then Escape, then a page waiting for a key, and
// last the edit, the focused list or the tree.
void gui_window::on_key_message(hwnd, uint32_t message, wparam wp, lparam) {
  gui_window* root = root_for_message(this);
  gui_context& c = g_gui_context;
  const int32_t code = static_cast<int32_t>(wp & 0xFFFF);
  if (menu_walk_key(root, message, code)) return;
  if (message == WM_KEYDOWN && code == VK_ESCAPE) {
    escape(root);
    return;
  }
  if (message == WM_KEYDOWN || message == WM_CHAR) {
    if (gui_window* capture = resolve(c.capture_window)) {
      // Escape's character follows its key-down, which closed a dialog: it
      // is no key to bind either.
      if ((code >= first_modifier && code <= last_modifier) || code == VK_ESCAPE) return;
      // Control, Shift and A give 65 + 0x100 + 0x200 = 0x341. Modifier keys pressed alone were
      // turned away above, so the page goes on waiting for the full combination.
      c.captured_key = code + (c.shift() ? shift_bit : 0) + (c.control() ? control_bit : 0);
      send_event(capture, event_enter);
      return;
    }
  }
  switch (message) {
    case WM_KEYDOWN:
      if (c.edit_mode) {
        play_gui_click();
        edit_key_down(code);
      } else {
        root->key_down(code);
      }
      return;
    case WM_CHAR:
      if (c.edit_mode) {
        edit_char(root, code);
        return;
      }
      // Characters typed at a focused list restart its type-ahead time, as its scroll keys do.
      if (gui_window* list = resolve(c.key_focus_window); c.key_focus && list && list->kind == wk_list_box) {
        list->list_key(code);
        c.type_ahead_pending = 1;
        c.type_ahead_time = c.now_ms();
      }
      return;
    case WM_MOUSEWHEEL: {
      // The high word is signed: 0xFF88 is -120, a notch towards the user. Without the int16_t
      // cast every turn would count as forward.
      const bool forward = static_cast<int16_t>((wp >> 16) & 0xFFFF) > 0;
      gui_window* box = nullptr;
      for (bool over : {true, false})
        for (int32_t i = root->child_count - 1; i >= 0 && !box; --i)
          if (lies_over_pages(root->child_at(i)) == over)
            box = window_under(root->child_at(i), g_overlay.pointer_x, g_overlay.pointer_y);
      // The list or text that took the keys takes the wheel too, unless the
      // pointer rests over another window: a map or list pointed at takes
      // it, and the focused list does not step to another row unseen.
      if (gui_window* focused = resolve(c.key_focus_window); c.key_focus && focused && (!box || box == focused)) {
        // Sent as an arrow key, so a focused list moves its selection, unlike the plain scrolling
        // below.
        root->key_down(forward ? VK_UP : VK_DOWN);
        return;
      }
      // A text under the pointer, such as the keys list, scrolls; so does a
      // list, as its arrows scroll it, its selection kept.
      if (box && box->kind == wk_text_box) {
        for (int32_t i = 0; i < wheel_lines; ++i) box->text_box_key(forward ? VK_UP : VK_DOWN);
        return;
      }
      if (box && box->kind == wk_list_box) {
        for (int32_t i = 0; i < wheel_lines; ++i) step_rows(box, forward ? 1.0f : -1.0f);
        // The steps changed only the thumb's offsets, so the box is laid out again to follow them.
        box->layout();
        return;
      }
      // Reached when no list or text took the wheel: the whole tree hears it, then the marker
      // window or, failing that, the external window under the pointer.
      const int32_t event = forward ? event_wheel_forward : event_wheel_back;
      root->send_event_to_tree(event);
      // Resolved after the tree was notified, since its handlers may have closed either window.
      gui_window* marker = resolve(c.marker_window);
      gui_window* external = resolve(c.hovered_external);
      if (marker && marker->handler)
        send_event(marker, event);
      else if (external && external->handler)
        send_event(external, event);
      return;
    }
    default: return;
  }
}

// ------------------------------------------------------------------ pointer routing

namespace {

// Pixels of a client area of w x h to root units (clip coordinates).
void pixels_to_root(int32_t x, int32_t y, float w, float h, float& rx, float& ry) {
  // A collapsed client area counts as one pixel, which avoids a division by zero.
  w = std::isfinite(w) && w >= 1 ? w : 1;
  h = std::isfinite(h) && h >= 1 ? h : 1;
  // Pixels run down and root units up, hence the sign on y: in 800 x 600 the pixel (200, 150)
  // becomes (-0.5, 0.5).
  rx = 2.0f * static_cast<float>(x) / w - 1.0f;
  ry = -(2.0f * static_cast<float>(y) / h - 1.0f);
}

void main_viewport_to_root(int32_t x, int32_t y, float& rx, float& ry) {
  if (gfx_device* d = g_app.device) {
    gfx_viewport v;
    d->get_viewport(&v);
    pixels_to_root(x, y, static_cast<float>(v.width), static_cast<float>(v.height), rx, ry);
    return;
  }
  g_world.screen_to_clip(static_cast<float>(x), static_cast<float>(y), &rx, &ry);
}

// The external window whose procedure runs now, -1 for the main window.
int focused_external() {
  for (size_t i = 0; i < g_app.external_focus.size(); ++i)
    if (g_app.external_focus[i]) return static_cast<int>(i);
  return -1;
}

void external_to_root(int index, int32_t x, int32_t y, float& rx, float& ry) {
  win_rect r{};
  hwnd w = g_app.external_windows[static_cast<size_t>(index)];
  if (!w || !get_client_rect(w, &r)) r = {0, 0, 1, 1};
  pixels_to_root(x, y, static_cast<float>(r.right - r.left), static_cast<float>(r.bottom - r.top), rx, ry);
}

// The flag keeps the cursor from being set anew with each move over empty ground.
void restore_arrow() {
  if (g_overlay.cursor_changed) set_cursor_shape(cursor_arrow);
  g_overlay.cursor_changed = 0;
}

}  // namespace

// With a button down a move is a drag, and without one it is hovering. An external window is
// served first, with positions scaled to its own client area.
void gui::mouse_move(int32_t x, int32_t y, int32_t buttons) {
  if (!open) return;
  float rx = 0, ry = 0;
  const int e = focused_external();
  if (e >= 0) {
    gui_window& w = external[static_cast<size_t>(e)];
    external_to_root(e, x, y, rx, ry);
    if (buttons & 1) {
      w.mouse_move(rx, ry);
      return;
    }
    const bool hit = w.hover(rx, ry);
    if (!hit) restore_arrow();
    // Only the camera and map windows take the wheel for their pages.
    if (e <= 1) g_gui_context.hovered_external = hit ? make_window_ref(&w) : window_ref{};
    return;
  }
  // Cleared with each move and set again only by the dialog search at the end, so during a drag it
  // stays 0.
  g_app.gui_has_wheel = 0;
  g_overlay.mouse_buttons = buttons;
  main_viewport_to_root(x, y, rx, ry);
  g_overlay.pointer_x = rx;
  g_overlay.pointer_y = ry;
  if (buttons) {
    gui_window::mouse_move(rx, ry);
    return;
  }
  if (!hover(rx, ry)) {
    restore_arrow();
    g_gui_context.tooltip_rect = {};
  }
  // The wheel over a page is the page's: the camera does not zoom under it.
  for (int32_t i = child_count - 1; i >= 0; --i) {
    gui_window* page = child_at(i);
    // window_under is used instead of the hover result, so a page's bare background also keeps the
    // wheel.
    if (is_dialog(page) && window_under(page, rx, ry)) {
      g_app.gui_has_wheel = 1;
      break;
    }
  }
}

bool gui::mouse_down(int32_t x, int32_t y, int32_t buttons) {
  if (!open) return false;
  float rx = 0, ry = 0;
  const int e = focused_external();
  if (e >= 0) {
    external_to_root(e, x, y, rx, ry);
    return external[static_cast<size_t>(e)].mouse_down(rx, ry);
  }
  g_overlay.mouse_buttons = buttons;
  main_viewport_to_root(x, y, rx, ry);
  g_overlay.pointer_x = rx;
  g_overlay.pointer_y = ry;
  const uint64_t self = id;
  const bool taken = gui_window::mouse_down(rx, ry);
  if (!window_alive(self)) return taken;
  // A dialog pressed behind another comes to the front: it is drawn last and
  // tested first.
  const int32_t hit = active_child_index - 1;
  const int32_t last = child_count - 1;
  if (taken && hit >= 0 && hit < last && is_dialog(child_at(hit))) {
    // The two dialogs trade places and the others keep theirs: with A, B, C and a press on A the
    // order becomes C, B, A.
    std::swap(children[static_cast<size_t>(hit)], children[static_cast<size_t>(last)]);
    // The index follows the moved dialog, so it still names the window that took the press.
    active_child_index = last + 1;
  }
  return taken;
}

void gui::mouse_up() {
  if (!open) return;
  const int e = focused_external();
  if (e >= 0)
    external[static_cast<size_t>(e)].mouse_up();
  else
    gui_window::mouse_up();
}

// ------------------------------------------------------------------ pick rays

bool gui_rect::hit_ray(const vec3& origin, const vec3& direction, const mat4& window_world, float* distance) const {
  // Tests the rect as two triangles in world space that share the diagonal from a to c. The
  // distance counts in lengths of `direction`, so the hit point is origin + direction * t.
  if (!pressable || !visible) return false;
  float ax1, ay1, ax2, ay2;
  shown_corners(ax1, ay1, ax2, ay2);
  const vec3 a = vec3_transform_coord({ax1, ay1, 0}, window_world);
  const vec3 b = vec3_transform_coord({ax1, ay2, 0}, window_world);
  const vec3 c = vec3_transform_coord({ax2, ay2, 0}, window_world);
  const vec3 d = vec3_transform_coord({ax2, ay1, 0}, window_world);
  float t = 0;
  if (ray_hits_triangle(origin, direction, a, b, c, &t) || ray_hits_triangle(origin, direction, c, d, a, &t)) {
    if (!std::isfinite(t)) return false;
    if (distance) *distance = t;
    return true;
  }
  return false;
}

// Takes the first hit in reverse drawing order, not the nearest along the ray, as the parts of a
// window lie over one another.
bool gui_window::hover_ray(const vec3& origin, const vec3& direction) {
  hovered = hovered_child = 0;
  if (degenerate) return false;
  for (int32_t i = child_count - 1; i >= 0; --i) {
    gui_window* c = child_at(i);
    if (c && c->open && c->hover_ray(origin, direction)) {
      hovered_child = i + 1;
      return true;
    }
  }
  for (int32_t i = rect_count - 1; i >= 0; --i) {
    gui_rect* r = rect_at(i);
    float t = 0;
    if (!r || !r->hover_active || !r->hit_ray(origin, direction, world, &t)) continue;
    hovered = i + 1;
    // mouse_down_ray stores the distance of a press in the same field, and mouse_move_ray reads it
    // from there.
    hit_distance = t;
    // Remembered for the wheel, which on_key_message passes to this window when no list or text
    // takes it.
    if (r->kind == rk_marker) g_gui_context.marker_window = make_window_ref(this);
    return true;
  }
  return false;
}

// The ray version of mouse_down, with the children asked in one pass from last to first. Both end
// in press_rect.
bool gui_window::mouse_down_ray(const vec3& origin, const vec3& direction) {
  layout();
  gui_context& c = g_gui_context;
  c.drop_keyboard_holds();
  pressed = 0;
  if (degenerate) return false;
  const uint64_t self = id;
  for (int32_t i = child_count - 1; i >= 0; --i) {
    gui_window* child = child_at(i);
    active_child_index = i + 1;
    if (child && child->open && child->mouse_down_ray(origin, direction)) return true;
    if (!window_alive(self)) return false;
  }
  active_child_index = 0;
  if (kind != wk_list_box) focus = 0;
  for (int32_t i = rect_count - 1; i >= 0; --i) {
    gui_rect* r = rect_at(i);
    float t = 0;
    if (!r || !r->hit_ray(origin, direction, world, &t)) continue;
    pressed = i + 1;
    hit_distance = t;
    // The hit point is brought back into window units, where the last ray position is kept too,
    // unlike `last_x` and `last_y`, which are root units.
    const vec3 p = vec3_transform_coord(vec3_add(origin, vec3_scale(direction, t)), world_inverse);
    pointer_in_window[0] = last_ray_x = p.x;
    pointer_in_window[1] = last_ray_y = p.y;
    press_scale_x = local.m[0][0];
    press_scale_y = local.m[1][1];
    // No caret position is asked for here, so an edit begun by a ray starts with its caret at the
    // end of the text.
    focus_pressed_field(this, r);
    break;
  }
  return press_rect();
}

void gui_window::mouse_move_ray(const vec3& origin, const vec3& direction) {
  layout();
  const uint64_t self = id;
  const int32_t saved = active_child_index;
  for (int32_t i = 0; i < child_count; ++i) {
    gui_window* c = child_at(i);
    if (!c || !c->open) continue;
    active_child_index = i + 1;
    c->mouse_move_ray(origin, direction);
    if (!window_alive(self)) return;
  }
  active_child_index = saved;
  if (degenerate) return;
  // The point stays at the distance of the press and no rect is hit again, so a drag goes on when
  // the ray leaves the window.
  const vec3 p = vec3_transform_coord(vec3_add(origin, vec3_scale(direction, hit_distance)), world_inverse);
  // A point that is not finite is dropped before it can spoil the last position and, through it,
  // the next deltas.
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
  pointer_in_window[0] = p.x;
  pointer_in_window[1] = p.y;
  // Already in window units, so no scaling by the text scale is needed as in mouse_move.
  const float dx = p.x - last_ray_x, dy = p.y - last_ray_y;
  last_ray_x = p.x;
  last_ray_y = p.y;
  drag(dx, dy);
}
