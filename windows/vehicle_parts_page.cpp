// The vehicle parts panel: the own vehicle's movable parts as a list with
// their states (gear, cable, hook, doors, sliding doors, sweep, folding and
// five model animations); choosing a row flips that part, two buttons open
// or close them all, and a third pauses the part animations. The window
// keeps its share of the screen height in the top right corner.
#include <array>
#include <cstdio>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/page_parts.h"
#include "vehicle/vehicle.h"
#include "windows/sim_pages.h"
#include "windows/vehicle_panels.h"

float parts_page_scale = 1.0f;

namespace {

constexpr int32_t change_sound = 6;
constexpr int32_t refill_event = 15;
constexpr int32_t slot_open_all = 1, slot_close_all = 2, slot_pause = 3;
constexpr int32_t list_array = 1, slot_list = 1;
constexpr float part_row_height = 1.35f;
// row_style's place of the large text.
constexpr size_t row_style_large = 5;

// A flag row: its field, its texts when set and clear, and without a vehicle.
struct part_row {
  uint8_t vehicle::*flag;
  const char* set_text;
  const char* clear_text;
  const char* neutral_text;
};
constexpr std::array<part_row, 7> part_rows = {{
    {&vehicle::gear_down, "Gear Down", "Gear Up", "Gear Up/Down"},
    {&vehicle::cable_down, "Cable Down", "Cable Up", "Cable Up/Down"},
    {&vehicle::hook_down, "Hook Down", "Hook Up", "Hook Up/Down"},
    {&vehicle::doors_open, "Door Open", "Door Closed", "Door Open/Close"},
    {&vehicle::slide_door_open, "Pdoor Open", "Pdoor Closed", "Pdoor Open/Close"},
    {&vehicle::sweep_door_open, "Sweep Open", "Sweep Closed", "Sweep Open/Close"},
    {&vehicle::folded, "Fold On", "Fold Off", "Fold Open/Close"},
}};
constexpr int32_t first_anim_row = static_cast<int32_t>(part_rows.size());

gui_window* part_list(const gui_window* w) { return w->child_slot(list_array, slot_list); }

void build(gui_window* w) {
  w->clear();
  w->open = 1;
  set_bezel_frame(w, -0.3f, -0.65f, 0.3f, 1.08f, "VEHICLE PARTS");
  parts_page_scale = height_share_scale();
  place_top_right(w, 0.3f, 1.08f, parts_page_scale);
  gui_window* list = add_list(w, -0.25f, -0.15f, 0.25f, 0.95f);
  list->row_height = part_row_height;
  list->row_style[row_style_large] = 1;
  list->notify_parent = 0;
  w->set_child_slot(list_array, slot_list, list);
  w->set_rect_slot(0, slot_open_all, add_rect(w, -0.25f, -0.32f, 0.25f, -0.2f, rk_picture_button_white, "Open All"));
  w->set_rect_slot(0, slot_close_all, add_rect(w, -0.25f, -0.47f, 0.25f, -0.35f, rk_picture_button_white, "Close All"));
  gui_rect* pause = add_rect(w, -0.25f, -0.62f, 0.25f, -0.5f, rk_picture_button_white, "Pause Animations");
  pause->toggle = 1;
  w->set_rect_slot(0, slot_pause, pause);
  vehicle_parts_page(w, refill_event);
}

void refill(gui_window* w) {
  gui_window* list = part_list(w);
  if (!list) return;
  list->clear_list();
  const vehicle* v = g_scene.own_vehicle;
  for (const part_row& r : part_rows) list->add_list_item(!v ? r.neutral_text : v->*r.flag ? r.set_text : r.clear_text);
  char text[32];
  for (int32_t i = 0; i < vehicle_extra_animation_count; ++i) {
    const char* format = !v ? "Anim %d On/Off" : v->animation_on[static_cast<size_t>(i)] ? "Anim %d On" : "Anim %d Off";
    std::snprintf(text, sizeof text, format, i);
    list->add_list_item(text);
  }
  if (gui_rect* pause = w->rect_slot(0, slot_pause); pause && v) pause->checked = v->animations_running ? 0 : 1;
}

// After every change made here: the parts move again and the list follows.
void common_tail(gui_window* w, vehicle* v) {
  if (gui_rect* pause = w->rect_slot(0, slot_pause)) pause->checked = 0;
  v->animations_running = 1;
  g_world.play_sound(change_sound, 0);
  vehicle_parts_page(w, refill_event);
}

void row_chosen(gui_window* w) {
  gui_window* list = part_list(w);
  vehicle* v = g_scene.own_vehicle;
  if (!list || !v || w->active_child() != list) return;
  const int32_t row = list->selected_list_index();
  if (row < 0) return;
  if (row < first_anim_row) {
    uint8_t& flag = v->*part_rows[static_cast<size_t>(row)].flag;
    flag = flag ? 0 : 1;
  } else if (row < first_anim_row + vehicle_extra_animation_count) {
    uint8_t& on = v->animation_on[static_cast<size_t>(row - first_anim_row)];
    on = on ? 0 : 1;
  }
  common_tail(w, v);
  list->select_list_item(row);
}

// Every part open (true) or closed: the gear the other way round.
void set_all(vehicle& v, bool open) {
  for (const part_row& r : part_rows) v.*r.flag = open ? 1 : 0;
  v.gear_down = open ? 0 : 1;
  v.animation_on.fill(open ? 1 : 0);
}

void click(gui_window* w) {
  vehicle* v = g_scene.own_vehicle;
  const gui_rect* pressed = w->pressed_rect();
  if (!v || !pressed) return;
  if (pressed == w->rect_slot(0, slot_open_all) || pressed == w->rect_slot(0, slot_close_all)) {
    set_all(*v, pressed == w->rect_slot(0, slot_open_all));
    common_tail(w, v);
  } else if (pressed == w->rect_slot(0, slot_pause)) {
    v->animations_running = pressed->checked ? 0 : 1;
    g_world.play_sound(change_sound, 0);
  }
}

}  // namespace

void vehicle_parts_page(gui_window* window, int event) {
  switch (event) {
    case event_build: build(window); break;
    case event_click: click(window); break;
    case event_child_changed: row_chosen(window); break;
    case refill_event: refill(window); break;
    default: break;
  }
}
