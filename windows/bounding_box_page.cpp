// The bounding box editor: the camera behind the own vehicle, its model box
// drawn round it, the view frame on the chosen corner and moved by the
// spring sliders, the moved position stored as that corner; the box reset to
// the model's own, loaded from or saved to box.cfg.
#include <algorithm>
#include <array>
#include <cstdio>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/page_parts.h"
#include "scene/scene.h"
#include "vehicle/vehicle.h"
#include "windows/sim_pages.h"
#include "windows/vehicle_panels.h"
#include "windows/view_frame_editor.h"

int32_t box_page_vehicle = -1;

namespace {

constexpr const char* plain_caption = "Bounding Box";
constexpr int32_t maximum_row = 1;

// Rect slots (array 0).
constexpr int32_t slot_reset = 1;
constexpr int32_t slot_load = 2;
constexpr int32_t slot_save = 3;

struct button {
  int32_t slot;
  float x1, x2;
  const char* text;
};

constexpr button buttons[] = {
    {slot_load, -0.5f, -0.18f, "Load Box"},
    {slot_reset, -0.16f, 0.16f, "Reset Box"},
    {slot_save, 0.18f, 0.5f, "Save Box"},
};

gui_window* corner_list(const gui_window* w) { return w->child_slot(1, 1); }

void build(gui_window* w) {
  build_view_frame_page(w, -0.6f, -0.8f, 0.6f, 0.88f, plain_caption, -0.5f, 0.1f, 0.5f, 0.7f);
  for (const button& b : buttons)
    w->set_rect_slot(0, b.slot, add_rect(w, b.x1, -0.1f, b.x2, 0.05f, rk_picture_button_mid, b.text));
  add_view_frame_sliders(w, box_frame_layout);
  w->draw_events = 1;
  box_page_vehicle = -1;
}

void draw(gui_window* w) {
  vehicle* v = g_scene.own_vehicle;
  gui_window* list = corner_list(w);
  if (v && v->model && v->vehicle_index != box_page_vehicle) {
    g_scene.attach_camera(true);
    if (list) {
      list->clear_list();
      list->add_list_item("Box Minimum");
      list->add_list_item("Box Maximum");
      list->select_list_item(maximum_row);
    }
    v->place_camera_at_box_corner(maximum_row);
    char caption[96];
    std::snprintf(caption, sizeof caption, "Bounding Box - %s", v->vehicle_name);
    w->set_caption(caption);
    box_page_vehicle = v->vehicle_index;
    g_world.box_window_open = 1;
  } else if ((!v || !v->model) && box_page_vehicle != -1) {
    if (list) list->clear_list();
    w->set_caption(plain_caption);
    box_page_vehicle = -1;
    g_world.box_window_open = 0;
  }
  if (v) draw_view_frame_editor(w, box_frame_layout);
}

// Loading a box leaves the viewpoints alone: the vehicle's reader empties
// them, and "Save positions" would then write an empty views.cfg.
void load_box(vehicle& v) {
  const int32_t count = v.view_count;
  const int32_t index = v.view_index;
  const std::array<vec3, vehicle_view_capacity> views = v.views;
  v.read_box();
  v.view_count = count;
  v.view_index = index;
  v.views = views;
}

void click(gui_window* w) {
  vehicle* v = g_scene.own_vehicle;
  const gui_rect* pressed = w->pressed_rect();
  if (!v || !pressed) return;
  if (pressed == w->rect_slot(0, slot_reset))
    v->reset_box();
  else if (pressed == w->rect_slot(0, slot_load))
    load_box(*v);
  else if (pressed == w->rect_slot(0, slot_save))
    report_saved_file(v->write_box(), "Box saved", "box.cfg");
  else
    return;
  box_page_vehicle = -1;
}

void child_changed(gui_window* w) {
  view_frame_child_changed(w, box_frame_layout, [](vehicle& v, int32_t row) { v.place_camera_at_box_corner(row); });
}

}  // namespace

void bounding_box_page(gui_window* window, int event) {
  switch (event) {
    case event_build: build(window); break;
    case event_draw: draw(window); break;
    case event_click: click(window); break;
    case event_child_changed: child_changed(window); break;
    case event_reshown: box_page_vehicle = -1; break;
    case event_close: g_world.box_window_open = 0; break;
    default: break;
  }
}
