// The vehicle designer's side-page frame.
#include "design/vehicle_side_page.h"

#include <cstring>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/page_parts.h"
#include "scene/scene.h"
#include "vehicle/vehicle.h"

namespace {

// ms: the ground grid stays hidden this long after the last frame of a side
// page.
constexpr int32_t grid_hold_off_ms = 200;
// rad: the chase view's turn, so that the vehicle is seen from above and
// aside.
constexpr float outside_view_angle = 0.5f;
// GUI answer kinds.
constexpr int32_t box_question = 0;
constexpr int32_t box_notice = 1;

// The frame's rects live in slot array 6, apart from array 0, which the pages number for
// themselves.
constexpr int32_t frame_slots = 6;

// The tabs' commands, kept with the page: each page has one pair.
struct tab_commands {
  // 0 means no command; click_side_tab then treats the tab as not pressed.
  int32_t left = 0, right = 0;
};

// Reads back what build_side_page stored in page slots 0 and 1, narrowed again from 64 bits.
tab_commands tabs_of(const gui_window* w) {
  return {static_cast<int32_t>(w->page_slot(0)), static_cast<int32_t>(w->page_slot(1))};
}

}  // namespace

void build_side_page(gui_window* w, const char* caption, const side_tab& left, const side_tab& right) {
  w->clear();
  w->open = 1;
  w->set_frame(side_page_x1, side_page_y1, side_page_x2, side_page_y2, wk_dialog);
  w->set_caption(caption);
  // A viewport 1170 high gives 1170 / 780 = 1.5.
  const float s = height_share_scale();
  if (gui_rect* size = w->find_rect_by_kind(rk_size_box)) size->visible = 0;
  place_top_right(w, side_page_x2, side_page_y2, s);
  w->set_rect_slot(frame_slots, side_left_tab, add_rect(w, -0.28f, -1.86f, -0.02f, -1.76f, rk_tab, left.text));
  w->set_rect_slot(frame_slots, side_right_tab, add_rect(w, 0.02f, -1.86f, 0.28f, -1.76f, rk_tab, right.text));
  gui_rect* status = add_rect(w, -0.28f, -1.75f, 0.28f, -1.66f, rk_label, "");
  status->font_2 = 1;
  w->set_rect_slot(frame_slots, side_status, status);
  // Kept in the window rather than in a static, so one click handler serves pages with different
  // sister pages.
  w->set_page_slot(0, static_cast<uint64_t>(left.command));
  w->set_page_slot(1, static_cast<uint64_t>(right.command));
  w->frame_events = 1;
}

void add_side_button(gui_window* w, const side_button& b) {
  w->set_rect_slot(0, b.slot, add_rect(w, -0.25f, b.y1, 0.25f, b.y2, rk_button, b.text));
}

gui_rect* add_side_heading(gui_window* w, float x1, float y1, float x2, float y2, const char* text) {
  gui_rect* r = add_rect(w, x1, y1, x2, y2, rk_heading, text);
  r->fill_colour[3] = 127;
  return r;
}

bool click_side_tab(gui_window* w) {
  const gui_rect* pressed = w->pressed_rect();
  if (!pressed) return false;
  const tab_commands c = tabs_of(w);
  // Stays 0 when the press was on another rect, and the caller then goes on with its own buttons.
  int32_t command = 0;
  if (pressed == w->rect_slot(frame_slots, side_left_tab))
    command = c.left;
  else if (pressed == w->rect_slot(frame_slots, side_right_tab))
    command = c.right;
  if (command == 0) return false;
  // Only leaves the command pending; the sister page isn't opened from here.
  g_overlay.gui_command = command;
  w->close();
  return true;
}

void set_side_status(gui_window* w, const char* text) {
  if (gui_rect* r = w->rect_slot(frame_slots, side_status)) r->set_text(text);
}

bool own_vehicle_changed(int32_t* last) {
  // Renewed before the comparison, so frames without a change extend it too. At 5000 ms it is set
  // to 5200.
  g_world.controls_hold_off_ms = g_world.now_ms + grid_hold_off_ms;
  const int32_t index = g_scene.own_vehicle ? g_scene.own_vehicle->vehicle_index : -1;
  if (index == *last) return false;
  *last = index;
  return true;
}

void view_own_vehicle_from_outside() {
  scene& s = g_scene;
  if (!s.own_vehicle || !s.parent) return;
  s.attach_camera(true);
  // About 28.6 degrees on both axes. The scene and the pointer get the same angles so that they
  // agree when the look is committed.
  s.look_pitch = s.look_heading = outside_view_angle;
  s.pointer.look_pitch = s.pointer.look_heading = outside_view_angle;
  s.pointer.commit_look();
}

// The root window shows the box, but w is passed as its owner, so the answer returns to the page
// that asked.
void ask_side_question(gui_window* w, const char* caption, const char* text, int32_t code) {
  root_of(w)->message_box(w, caption, text, box_question, code, "");
}

// Code 0 matches none of the pages' answer codes, so closing a notice starts no action.
void tell_side_notice(gui_window* w, const char* caption, const char* text) {
  root_of(w)->message_box(w, caption, text, box_notice, 0, "");
}

// The result points into the row itself and is valid only as long as the row is. "[num_props] = 1"
// gives "1"; a row that ends at its "=" gives the empty end of the string instead of stepping past
// it.
const char* value_of_row(const char* row) {
  const char* equals = row ? std::strchr(row, '=') : nullptr;
  if (!equals) return "";
  // "key = value": the value starts two characters after the "=".
  return equals[1] ? equals + 2 : equals + 1;
}
