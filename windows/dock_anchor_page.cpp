// The docking panel: the own vehicle's sixteen dock and anchor lines round a
// hull symbol, "+" and "-" beside the hovered line's button to shorten or
// give line while held, freezing, and the model animations and gear. The
// page only reads the lines; a new dock-flags word goes to the vehicle, which
// makes and takes in the lines. As a dialog it also keeps the anchor pick and
// drag of the view alive and marks the anchor of the line last clicked.
#include <array>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <utility>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "gui/gui.h"
#include "gui/page_parts.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"
#include "windows/sim_pages.h"
#include "windows/vehicle_panels.h"

int32_t dock_anchor_mode = 1;
int32_t dock_anchor_mask = 0xF00;
int32_t dock_current_slot = -1;

namespace {

constexpr int32_t docking_points_command = 45;
constexpr int32_t check_sound = 5;
// Frame-clock ms the anchor pick stays on after the panel's last draw.
constexpr int32_t pick_hold_ms = 200;
constexpr int32_t dock_all_flags = 0x1000F;
constexpr int32_t freeze_flag = 0x10000;
// "+" and "-" change a line by this share of the vehicle's size each frame.
constexpr float rest_step_share = 0.001f;

constexpr uint32_t stretched_colour = 0xFFFF8000u;
constexpr uint32_t slack_colour = 0xFFFFF000u;
constexpr uint32_t hull_colour = 0xC0FFFFFFu;
constexpr float half_pi = 1.5707964f;

// Rect slots (array 0).
constexpr int32_t dock_button_count = 16;
// Slots 14 and 15 (points 15 and 16) are dock points whatever the mask says.
constexpr int32_t first_dock_only_slot = 14;
constexpr int32_t slot_dock_points = 16;
constexpr int32_t slot_dock_all = 17;
constexpr int32_t slot_dock_none = 18;
constexpr int32_t slot_minus = 20;
constexpr int32_t slot_plus = 21;
constexpr int32_t slot_freeze = 26;
constexpr int32_t slot_docking = 27;
constexpr int32_t slot_anchoring = 28;
constexpr int32_t slot_first_anim = 30;
constexpr int32_t anim_button_count = 6;  // "Anim 1" to "Anim 5", "Anim G"
constexpr int32_t slot_anim_gear = slot_first_anim + 5;

struct corners {
  float x1, y1, x2, y2;
};

// The dock point (1-based) of each dock button slot, and the slot of each
// dock point k + 1.
constexpr std::array<int32_t, dock_button_count> slot_point = {3, 5, 7, 1, 4, 6, 8, 2, 13, 10, 14, 11, 9, 12, 15, 16};
constexpr std::array<int32_t, dock_button_count> point_slot = {3, 7, 0, 4, 1, 5, 2, 6, 12, 9, 11, 13, 8, 10, 14, 15};

// Dock buttons round the hull: a row of four over it, four under it, and
// three a side; points 15 and 16 share the places of anchor points 11 and 12.
constexpr std::array<corners, dock_button_count> button_corners = {{
    {-0.857f, 0.429f, -0.557f, 0.643f},
    {-0.387f, 0.429f, -0.087f, 0.643f},
    {0.083f, 0.429f, 0.383f, 0.643f},
    {0.553f, 0.429f, 0.853f, 0.643f},
    {-0.857f, -0.643f, -0.557f, -0.429f},
    {-0.387f, -0.643f, -0.087f, -0.429f},
    {0.083f, -0.643f, 0.383f, -0.429f},
    {0.553f, -0.643f, 0.853f, -0.429f},
    {-0.857f, 0.15f, -0.557f, 0.35f},
    {-0.857f, -0.1f, -0.557f, 0.1f},
    {-0.857f, -0.35f, -0.557f, -0.15f},
    {0.557f, 0.15f, 0.857f, 0.35f},
    {0.557f, -0.1f, 0.857f, 0.1f},
    {0.557f, -0.35f, 0.857f, -0.15f},
    {0.557f, 0.15f, 0.857f, 0.35f},
    {0.557f, -0.35f, 0.857f, -0.15f},
}};

// The line indicator of each dock point k + 1, beside the hull symbol.
constexpr std::array<corners, dock_button_count> indicator_corners = {{
    {0.27f, 0.25f, 0.35f, 0.35f},
    {0.27f, -0.35f, 0.35f, -0.25f},
    {-0.4f, 0.25f, -0.32f, 0.35f},
    {-0.4f, -0.35f, -0.32f, -0.25f},
    {-0.25f, 0.25f, -0.17f, 0.35f},
    {-0.25f, -0.35f, -0.17f, -0.25f},
    {0.15f, 0.25f, 0.23f, 0.35f},
    {0.15f, -0.35f, 0.23f, -0.25f},
    {0.42f, -0.05f, 0.5f, 0.05f},
    {-0.54f, -0.05f, -0.46f, 0.05f},
    {0.37f, 0.15f, 0.45f, 0.25f},
    {0.37f, -0.25f, 0.45f, -0.15f},
    {-0.5f, 0.15f, -0.42f, 0.25f},
    {-0.5f, -0.25f, -0.42f, -0.15f},
    {0.37f, 0.15f, 0.45f, 0.25f},
    {0.37f, -0.25f, 0.45f, -0.15f},
}};

struct named_button {
  int32_t slot;
  corners at;
  const char* text;
  bool toggle;
};

constexpr named_button row_buttons[] = {
    {slot_dock_points, {-0.75f, -1.02f, -0.3f, -0.82f}, "Dock Points", false},
    {slot_dock_all, {-0.2f, -1.02f, 0.25f, -0.82f}, "Dock All", false},
    {slot_dock_none, {0.35f, -1.02f, 0.8f, -0.82f}, "Dock None", false},
    {slot_freeze, {-0.2f, -1.3f, 0.25f, -1.1f}, "Freeze Motion", true},
    {slot_docking, {-0.75f, -1.3f, -0.3f, -1.1f}, "Docking", true},
    {slot_anchoring, {0.35f, -1.3f, 0.8f, -1.1f}, "Anchoring", true},
};

bool on_cockpit(const gui_window* w) { return w->parent == nullptr; }

gui_rect* slot(const gui_window* w, int32_t index) { return w->rect_slot(0, index); }

bool is_dock_button(int32_t s) { return s >= 0 && s < dock_button_count; }

// The line of a dock button slot; null for other slots and absent lines.
rigid_body* line_of_slot(const vehicle* v, int32_t s) {
  if (!v || !is_dock_button(s)) return nullptr;
  return v->dock_lines[static_cast<size_t>(slot_point[static_cast<size_t>(s)] - 1)];
}

bool checked(const gui_window* w, int32_t index) {
  const gui_rect* r = slot(w, index);
  return r && r->checked;
}

void set_checked(const gui_window* w, int32_t index, bool on) {
  if (gui_rect* r = slot(w, index)) r->checked = on ? 1 : 0;
}

// Docking shows the buttons of the points that are not anchor points,
// anchoring those that are, with the animation row.
void apply_visibility(const gui_window* w) {
  for (int32_t s = 0; s < dock_button_count; ++s) {
    const bool anchor = (dock_anchor_mask >> (slot_point[static_cast<size_t>(s)] - 1)) & 1;
    if (gui_rect* r = slot(w, s)) r->visible = anchor != (dock_anchor_mode != 0) ? 1 : 0;
  }
  for (int32_t i = 0; i < anim_button_count; ++i)
    if (gui_rect* r = slot(w, slot_first_anim + i)) r->visible = dock_anchor_mode == 0 ? 1 : 0;
}

// The dock-line anchors of every vehicle lose their mark, and no other
// object's mark is touched (the designer keeps its own selection).
void clear_anchor_marks() {
  const scene& s = g_scene;
  for (const vehicle* v : s.vehicles) {
    if (!v) continue;
    for (const rigid_body* line : v->dock_lines)
      if (line && line->attached_frame) line->attached_frame->hide_boxes();
  }
}

void build(gui_window* w) {
  if (const vehicle* v = g_scene.own_vehicle) dock_anchor_mask = v->anchor_lines;
  w->clear();
  w->open = 1;
  set_bezel_frame(w, -1.0f, -1.5f, 1.0f, 0.88f, "DOCKING PANEL");
  if (gui_rect* size = w->find_rect_by_kind(rk_size_box)) size->visible = 1;
  w->set_position(g_overlay.base_text_scale_x - 1.0f, g_overlay.base_text_scale_y - 0.88f);
  if (!on_cockpit(w)) {
    gui_rect* hint = add_rect(w, -0.9f, 0.7f, 0.9f, 0.78f, rk_label,
                              "Pick and drag the buoys with mouse, Long press +/- to tighten/loosen");
    hint->set_frame_colour(255, 255, 255, 255);
    hint->set_text_colour(255, 255, 255, 255);
  }
  char text[32];
  for (int32_t s = 0; s < dock_button_count; ++s) {
    const int32_t point = slot_point[static_cast<size_t>(s)];
    const bool anchor = s < first_dock_only_slot && ((dock_anchor_mask >> (point - 1)) & 1);
    std::snprintf(text, sizeof text, anchor ? "Anchor %d" : "Dock %d", point);
    const corners& c = button_corners[static_cast<size_t>(s)];
    gui_rect* r = add_rect(w, c.x1, c.y1, c.x2, c.y2, rk_picture_button_white, text);
    r->toggle = 1;
    w->set_rect_slot(0, s, r);
  }
  for (const named_button& b : row_buttons) {
    gui_rect* r = add_rect(w, b.at.x1, b.at.y1, b.at.x2, b.at.y2, rk_picture_button_white, b.text);
    r->toggle = b.toggle ? 1 : 0;
    w->set_rect_slot(0, b.slot, r);
  }
  set_checked(w, slot_docking, dock_anchor_mode != 0);
  set_checked(w, slot_anchoring, dock_anchor_mode == 0);
  for (const auto& [index, text_of] : {std::pair{slot_minus, "-"}, std::pair{slot_plus, "+"}}) {
    const float x1 = index == slot_minus ? -0.85f : -0.3f;
    gui_rect* r = add_rect(w, x1, -0.95f, x1 + 0.1f, -0.85f, rk_button, text_of);
    r->font_5 = 1;
    r->visible = 0;
    r->on_top = 1;
    w->set_rect_slot(0, index, r);
  }
  for (int32_t i = 0; i < anim_button_count; ++i) {
    if (i < vehicle_extra_animation_count)
      std::snprintf(text, sizeof text, "Anim %d", i + 1);
    else
      std::snprintf(text, sizeof text, "Anim G");
    const float x1 = -0.85f + 0.29f * static_cast<float>(i);
    gui_rect* r = add_rect(w, x1, -0.7f, x1 + 0.25f, -0.52f, rk_picture_button_white, text);
    r->toggle = 1;
    w->set_rect_slot(0, slot_first_anim + i, r);
  }
  apply_visibility(w);
  w->draw_events = 1;
  w->frame_events = 1;
}

void draw(gui_window* w) {
  if (const vehicle* v = g_scene.own_vehicle) {
    for (int32_t k = 0; k < dock_button_count; ++k) {
      const rigid_body* line = v->dock_lines[static_cast<size_t>(k)];
      if (!line) continue;
      const corners& c = indicator_corners[static_cast<size_t>(k)];
      g_overlay.fill_rect(c.x1, c.y1, c.x2, c.y2, line->line_length > line->rest_length ? stretched_colour : slack_colour);
    }
    const int32_t mask = v->dock_line_mask();
    for (int32_t k = 0; k < dock_button_count; ++k) set_checked(w, point_slot[static_cast<size_t>(k)], (mask >> k) & 1);
    set_checked(w, slot_freeze, v->main_element && v->main_element->frozen);
    set_checked(w, slot_anim_gear, !v->gear_down);
    for (int32_t i = 0; i < vehicle_extra_animation_count; ++i)
      set_checked(w, slot_first_anim + i, v->animation_on[static_cast<size_t>(i)] != 0);
  }
  g_overlay.fill_hull_symbol(0, 0, 0.133f, 0.5f, -half_pi, hull_colour);
  if (!on_cockpit(w)) g_world.pick_until_ms = g_world.now_ms + pick_hold_ms;
}

// One step of "+" (shorter, sign -1) or "-" (longer, +1) on the current line.
void step_line(float sign) {
  const vehicle* v = g_scene.own_vehicle;
  rigid_body* line = line_of_slot(v, dock_current_slot);
  if (!line) return;
  line->rest_length = std::fmax(dock_line_least_rest, line->rest_length + sign * rest_step_share * v->model_size);
}

// The slot of a dock button or of "Dock Points", "Dock All" and "Dock None"
// (which hide "+" and "-"); -1 for every other rect.
int32_t dock_row_slot(const gui_window* w, const gui_rect* r) {
  for (int32_t i = 0; i <= slot_dock_none; ++i)
    if (slot(w, i) == r) return i;
  return -1;
}

void per_frame(gui_window* w) {
  gui_rect* hovered = w->hovered_rect();
  if (!hovered) return;
  const int32_t s = dock_row_slot(w, hovered);
  if (s >= 0) {
    dock_current_slot = s;
    gui_rect* minus = slot(w, slot_minus);
    gui_rect* plus = slot(w, slot_plus);
    const uint8_t shown = hovered->checked ? 1 : 0;
    if (minus) {
      minus->set_corners(hovered->x1 - 0.1f, hovered->y1 + 0.04f, hovered->x1, hovered->y2 - 0.04f);
      minus->visible = shown;
    }
    if (plus) {
      plus->set_corners(hovered->x2, hovered->y1 + 0.04f, hovered->x2 + 0.1f, hovered->y2 - 0.04f);
      plus->visible = shown;
    }
  }
  if (hovered != w->pressed_rect()) return;
  if (hovered == slot(w, slot_minus)) step_line(1.0f);
  if (hovered == slot(w, slot_plus)) step_line(-1.0f);
}

void set_mode(gui_window* w, int32_t mode) {
  dock_anchor_mode = mode;
  set_checked(w, slot_docking, mode != 0);
  set_checked(w, slot_anchoring, mode == 0);
  apply_visibility(w);
}

// Every button's state into the vehicle: lines and freezing as one word,
// the animations and the gear.
void apply_buttons(gui_window* w, vehicle* v) {
  int32_t flags = checked(w, slot_freeze) ? freeze_flag : 0;
  for (int32_t k = 0; k < dock_button_count; ++k)
    if (checked(w, point_slot[static_cast<size_t>(k)])) flags |= 1 << k;
  v->apply_dock_flags(flags);
  if (!on_cockpit(w)) {
    clear_anchor_marks();
    const gui_rect* pressed = w->pressed_rect();
    for (int32_t s = 0; s < dock_button_count; ++s) {
      if (!pressed || pressed != slot(w, s)) continue;
      const rigid_body* line = line_of_slot(v, s);
      if (line && line->attached_frame) line->attached_frame->show_boxes();
    }
  }
  v->gear_down = checked(w, slot_anim_gear) ? 0 : 1;
  for (int32_t i = 0; i < vehicle_extra_animation_count; ++i)
    v->animation_on[static_cast<size_t>(i)] = checked(w, slot_first_anim + i) ? 1 : 0;
  g_world.play_sound(check_sound, 0);
}

void click(gui_window* w) {
  vehicle* v = g_scene.own_vehicle;
  if (!v) return;
  const gui_rect* pressed = w->pressed_rect();
  if (pressed && pressed == slot(w, slot_dock_points))
    g_overlay.gui_command = docking_points_command;
  else if (pressed && pressed == slot(w, slot_dock_all))
    v->apply_dock_flags(dock_all_flags);
  else if (pressed && pressed == slot(w, slot_dock_none))
    v->apply_dock_flags(0);
  else if (pressed && pressed == slot(w, slot_minus))
    step_line(1.0f);
  else if (pressed && pressed == slot(w, slot_plus))
    step_line(-1.0f);
  else if (pressed && pressed == slot(w, slot_docking))
    set_mode(w, 1);
  else if (pressed && pressed == slot(w, slot_anchoring))
    set_mode(w, 0);
  else
    apply_buttons(w, v);
}

}  // namespace

void dock_anchor_page(gui_window* window, int event) {
  switch (event) {
    case event_build: build(window); break;
    case event_click: click(window); break;
    case event_draw: draw(window); break;
    case event_frame: per_frame(window); break;
    case event_close:
      if (!on_cockpit(window)) clear_anchor_marks();
      break;
    default: break;
  }
}
