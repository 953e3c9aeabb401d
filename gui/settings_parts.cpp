// The settings pages' tab strip, check-box tables, hover look, tooltips and
// value labels.
#include "gui/settings_parts.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "app/globals.h"
#include "gui/gui.h"

namespace {

constexpr page_tab settings_tabs[] = {{"Water", 21}, {"Land", 22}, {"Graphics", 25}};
constexpr int32_t tab_array = 6;

void overlay_tooltip(float x1, float y1, float x2, float y2, const char* text) {
  g_overlay.draw_button(x1, y1, x2, y2, text, false);
}

}  // namespace

const tab_row settings_tab_row{settings_tabs, 3, -0.85f, 0.3f, 0.35f, tab_array, 0};

tooltip_drawer g_tooltip_drawer = overlay_tooltip;

void add_settings_tabs(gui_window* w) { add_tab_row(w, settings_tab_row, -1.3f, -1.2f); }

gui_rect* add_settings_box(gui_window* w, int32_t slot, const settings_box& box, float x1, float y1, float x2,
                           float y2) {
  gui_rect* r = add_rect(w, x1, y1, x2, y2, rk_check_box, box.text);
  r->centred = 0;
  w->set_rect_slot(box_slots, slot, r);
  return r;
}

bool box_checked(const gui_window* w, int32_t slot) {
  const gui_rect* r = w->rect_slot(box_slots, slot);
  return r && r->checked;
}

void set_box_checked(gui_window* w, int32_t slot, bool on) {
  if (gui_rect* r = w->rect_slot(box_slots, slot)) r->checked = on ? 1 : 0;
}

void show_box_unavailable(gui_rect* box) {
  if (!box) return;
  box->checked = 0;
  box->pressable = 0;
  box->set_text_colour(128, 128, 128, 255);
}

void show_settings_boxes(gui_window* w, const settings_box* boxes, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (!boxes[i].setting) continue;
    const uint8_t* setting = boxes[i].setting();
    if (setting == &g_app.use_shadow && !g_app.can_shadows)
      show_box_unavailable(w->rect_slot(box_slots, i));
    else
      set_box_checked(w, i, *setting != 0);
  }
}

int32_t pressed_settings_box(const gui_window* w, int32_t count) {
  const gui_rect* pressed = w->pressed_rect();
  for (int32_t i = 0; pressed && i < count; ++i)
    if (pressed == w->rect_slot(box_slots, i)) return i;
  return -1;
}

bool store_settings_box(const gui_window* w, const settings_box& box, int32_t slot) {
  if (!box.setting || !w->rect_slot(box_slots, slot)) return false;
  *box.setting() = box_checked(w, slot) ? 1 : 0;
  if (box.after) box.after();
  return true;
}

void apply_settings_hover(gui_window* w, bool labels) {
  for (int32_t i = 0; i < w->rect_count; ++i) {
    gui_rect* r = w->rect_at(i);
    if (r->kind != rk_check_box && !(labels && r->kind == rk_label)) continue;
    r->hover_active = 1;
    r->set_hover_text_colour(0, 0, 0, 255);
  }
  w->draw_events = 1;
}

const char* settings_box_tooltip(const gui_window* w, const gui_rect* hovered, const settings_box* boxes,
                                 int32_t count) {
  for (int32_t i = 0; hovered && i < count; ++i)
    if (hovered == w->rect_slot(box_slots, i)) return boxes[i].tooltip;
  return nullptr;
}

void draw_settings_tooltip(const gui_rect& rect, const char* text, float char_width) {
  if (!text || !text[0]) return;
  char shown[tooltip_text_size];
  std::snprintf(shown, sizeof shown, "%s", text);
  const float right = rect.x2 - 0.1f;
  const float left = right - char_width * static_cast<float>(std::strlen(shown));
  g_tooltip_drawer(left, rect.y1 - 0.07f, right, rect.y1 + 0.01f, shown);
}

void set_slot_label(gui_window* w, int32_t slot, const char* format, ...) {
  gui_rect* r = w->rect_slot(label_slots, slot);
  if (!r) return;
  char text[rect_text_size];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  r->set_text(text);
}

int32_t label_int(float value) {
  if (std::isnan(value)) return 0;
  // The largest float below 2^31 is 2147483520.
  if (value >= 2147483520.0f) return 2147483520;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(value);
}

void set_slot_slider(gui_window* w, int32_t slot, float value) {
  gui_window* s = w->child_slot(slider_slots, slot);
  if (!s) return;
  if (std::isnan(value)) value = 0;
  s->set_slider_value(value < 0 ? 0 : value > 255 ? 255 : value);
}

int32_t active_slider(const gui_window* w, int32_t count) {
  const gui_window* active = w->active_child();
  for (int32_t i = 0; active && i < count; ++i)
    if (active == w->child_slot(slider_slots, i)) return i;
  return -1;
}

float slot_slider_value(const gui_window* w, int32_t slot) {
  const gui_window* s = w->child_slot(slider_slots, slot);
  // The thumb's offset times its scale misses whole positions by a float's
  // rounding (255 reads 254.99998): thousandths of a position are kept.
  return s ? std::round(s->slider_value() * 1000.0f) / 1000.0f : 0.0f;
}
