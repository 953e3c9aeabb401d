// Select Vehicle: the situation editor's choice of a vehicle to add to the
// situation being edited, at the editor's marked point moved south until it
// keeps clear of every vehicle already there, or, where that puts it on
// land it cannot stand on or water it cannot float in, at the nearest place
// it can; the user is told where it kept less room from the others or
// found no such place. Nothing enters the scene.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <strings.h>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/page_parts.h"
#include "scene/scene.h"
#include "situations/situation.h"
#include "vehicle/vehicle.h"
#include "windows/sim_pages.h"
#include "windows/vehicle_page_parts.h"

namespace {

constexpr int32_t slot_list = 0;
// The index entry of the vehicle folder, -1 when none.
int32_t index_entry(const char* name) {
  const int32_t n = std::min(std::max(g_world.vehicle_index_count, 0), vehicle_index_capacity);
  for (int32_t i = 0; i < n; ++i)
    if (strcasecmp(g_world.vehicle_names[static_cast<size_t>(i)].data(), name) == 0) return i;
  return -1;
}
constexpr int32_t slot_description = 1;
constexpr int32_t slot_picture = 0;
constexpr int32_t slot_add = 0;
constexpr int32_t slot_cancel = 1;

void show_selected(gui_window* w) {
  const gui_window* list = w->child_slot(0, slot_list);
  const char* name = list ? list->selected_item_text() : "";
  show_vehicle_picture(w->rect_slot(1, slot_picture), name);
  show_vehicle_readme(w->child_slot(0, slot_description), name);
}

void build(gui_window* w) {
  w->clear();
  w->open = 1;
  w->set_frame(-1.0f, -1.3f, 1.0f, 1.28f, wk_dialog);
  w->set_caption("Select Vehicle");
  add_rect(w, -0.95f, 1.07f, -0.30f, 1.15f, rk_heading, "Available Vehicles");
  gui_window* list = add_list(w, -0.95f, 0.10f, -0.30f, 1.07f);
  w->set_child_slot(0, slot_list, list);
  w->set_rect_slot(1, slot_picture, add_rect(w, -0.25f, 0.10f, 0.95f, 1.15f, rk_picture, ""));
  add_rect(w, -0.95f, -0.02f, 0.95f, 0.05f, rk_heading, "Description");
  gui_window* box = add_control(w, -0.95f, -1.0f, 0.95f, -0.02f, wk_text_box);
  if (gui_rect* text = box->find_rect_by_kind(rk_text)) text->multi_line = 1;
  w->set_child_slot(0, slot_description, box);
  w->set_rect_slot(0, slot_add, add_rect(w, -0.95f, -1.25f, -0.10f, -1.05f, rk_picture_button_white, "Add Vehicle"));
  w->set_rect_slot(0, slot_cancel, add_rect(w, 0.10f, -1.25f, 0.95f, -1.05f, rk_picture_button_white, "Cancel"));
  const int32_t n = std::min(std::max(g_world.vehicle_index_count, 0), vehicle_index_capacity);
  for (int32_t i = 0; i < n; ++i) list->add_list_item(g_world.vehicle_names[static_cast<size_t>(i)].data());
  list->sort_list();
  if (!g_scene.own_vehicle && list->list_item_count() > 0) {
    list->select_list_item(0);
    show_selected(w);
  }
}

// Where the vehicle could not keep its room from the others, or found
// nowhere it floats or stands, the user hears where it went.
void tell_room(gui_window* w, place_room room, int32_t type, const char* name) {
  if (room == place_room::full) return;
  char text[overlay_text_size];
  if (room == place_room::shrunk)
    std::snprintf(text, sizeof text,
                  "There is no room 250 m clear of the other vehicles near the marked point: %.39s was placed "
                  "closer to them, clear of their hulls.",
                  name);
  else if (type == vehicle_boat || type == vehicle_submarine)
    std::snprintf(text, sizeof text,
                  "No water deep enough for %.39s near the marked point: it was placed in the deepest water found.",
                  name);
  else
    std::snprintf(text, sizeof text,
                  "No ground %.39s can stand on near the marked point: it was placed on the highest ground found.",
                  name);
  notice(w, "Add Vehicle", text);
}

void add_to_situation(gui_window* w) {
  const gui_window* list = w->child_slot(0, slot_list);
  situation& s = g_situation;
  if (!list || list->selected_list_index() < 0) return;
  const int32_t k = s.vehicle_count;
  if (k < 0 || k >= situation_max_vehicles) return;
  float east = 0, north = 0;
  const int32_t entry = index_entry(list->selected_item_text());
  const int32_t type = entry >= 0 ? g_world.vehicle_types[static_cast<size_t>(entry)] : 0;
  const float size = entry >= 0 ? g_world.vehicle_sizes[static_cast<size_t>(entry)] : 0.0f;
  const place_room room =
      added_vehicle_point(s, s.cursor_east, s.cursor_north, type, size, loaded_ground_over_water, &east, &north);
  // The entry may hold what a removed vehicle left there.
  clear_situation_vehicle(s, k);
  std::snprintf(s.vehicle_name[static_cast<size_t>(k)].data(), situation_name_size, "%s",
                list->selected_item_text());
  s.vehicle_east[static_cast<size_t>(k)] = east;
  s.vehicle_north[static_cast<size_t>(k)] = north;
  s.camera_east = east;
  s.camera_north = north;
  s.own_index = k;
  s.selected_vehicle = k + 1;
  s.vehicle_count = k + 1;
  s.refresh_lists = true;
  w->open = 0;
  tell_room(w, room, type, s.vehicle_name[static_cast<size_t>(k)].data());
}

}  // namespace

void select_vehicle_point(const situation& s, float east, float north, float* out_east, float* out_north) {
  const int32_t n = std::clamp(s.vehicle_count, 0, situation_max_vehicles);
  stepped_clear_point({s.vehicle_east.data(), s.vehicle_north.data(), n}, east, north, out_east, out_north);
}

place_room added_vehicle_point(const situation& s, float east, float north, int32_t type, float size,
                               ground_over_water_at ground, float* out_east, float* out_north) {
  // Each vehicle of the situation keeps clear by its size in the index.
  const int32_t n = std::clamp(s.vehicle_count, 0, situation_max_vehicles);
  std::array<float, situation_max_vehicles> sizes{};
  for (int32_t i = 0; i < n; ++i) {
    const int32_t entry = index_entry(s.vehicle_name[static_cast<size_t>(i)].data());
    sizes[static_cast<size_t>(i)] = entry >= 0 ? g_world.vehicle_sizes[static_cast<size_t>(entry)] : 0.0f;
  }
  return clear_vehicle_point({s.vehicle_east.data(), s.vehicle_north.data(), n, sizes.data()}, east, north, type, size,
                             ground, out_east, out_north);
}

void select_vehicle_page(gui_window* window, int event) {
  switch (event) {
    case event_build: build(window); break;
    case event_child_pressed:
      if (window->active_child() == window->child_slot(0, slot_list)) show_selected(window);
      break;
    case event_click: {
      const gui_rect* pressed = window->pressed_rect();
      if (!pressed) break;
      if (pressed == window->rect_slot(0, slot_cancel))
        window->open = 0;
      else if (pressed == window->rect_slot(0, slot_add))
        add_to_situation(window);
      break;
    }
    default: break;
  }
}
