// Select Vehicle: the situation editor's choice of a vehicle to add to the
// situation being edited, at the editor's marked point moved south until it
// keeps clear of every vehicle already there, or, where that puts it on
// land it cannot stand on or water it cannot float in, at the nearest place
// it can. Nothing enters the scene.
#include <algorithm>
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
constexpr float metres_per_degree = 111120.0f;
constexpr float clearance_m = 250.0f;
// A boat floats where the water is at least this deep, m; every other kind
// stands where the ground is at least this far above the water, m.
constexpr float least_float_depth = 3.0f;
constexpr float least_stand_height = 0.5f;
// The place is looked at across this share of the vehicle's size, m, and
// never less than the least.
constexpr float least_place_radius = 5.0f;
// Rings around the marked point this far apart, m, out to the reach, with
// a place every step along each.
constexpr float ring_step = 25.0f;
constexpr float search_reach = 3000.0f;
constexpr int32_t most_ring_places = 64;

enum class place_fit { fits, unfit, unknown };

// Whether the vehicle floats or stands at the place: its middle and eight
// points around it at the radius (m).
place_fit fit_at(ground_over_water_at ground, float east, float north, bool floats, float radius) {
  const float across = metres_per_degree * std::max(0.01f, std::cos(north * 0.017453292f));
  for (int32_t i = 0; i <= 8; ++i) {
    const float a = 0.78539816f * static_cast<float>(i);
    const float r = i == 8 ? 0.0f : radius;
    const float h = ground(east + r * std::sin(a) / across, north + r * std::cos(a) / metres_per_degree);
    if (!std::isfinite(h)) return place_fit::unknown;
    if (floats ? h > -least_float_depth : h < least_stand_height) return place_fit::unfit;
  }
  return place_fit::fits;
}

bool clear_of_vehicles(const situation& s, float east, float north) {
  const int32_t n = std::min(std::max(s.vehicle_count, 0), situation_max_vehicles);
  for (int32_t i = 0; i < n; ++i) {
    const double de = static_cast<double>(s.vehicle_east[static_cast<size_t>(i)]) - east;
    const double dn = static_cast<double>(s.vehicle_north[static_cast<size_t>(i)]) - north;
    if (std::sqrt(de * de + dn * dn) * metres_per_degree < clearance_m) return false;
  }
  return true;
}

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
}

}  // namespace

void select_vehicle_point(const situation& s, float east, float north, float* out_east, float* out_north) {
  constexpr float step_south = 0.00224982f;  // 250 m of latitude, degrees
  const int32_t n = std::min(std::max(s.vehicle_count, 0), situation_max_vehicles);
  // Each step south checks every vehicle again. A vehicle holds off at most
  // three steps, so the bound only guards bad numbers.
  for (int32_t steps = 0; steps <= 4 * n + 4 && !clear_of_vehicles(s, east, north); ++steps) north -= step_south;
  *out_east = east;
  *out_north = north;
}

float loaded_ground_over_water(float east, float north) {
  const terrain& t = g_scene.terrain;
  if (!t.has_grid() || !(east > t.west && east < t.east && north > t.south && north < t.north)) return NAN;
  float x = 0, z = 0, ground = 0;
  g_world.geo_to_world(east, north, &x, &z);
  g_world.ground_altitude(x, z, &ground);
  return ground - (g_world.water_level - g_world.origin_offset.y);
}

void added_vehicle_point(const situation& s, float east, float north, int32_t type, float size,
                         ground_over_water_at ground, float* out_east, float* out_north) {
  select_vehicle_point(s, east, north, out_east, out_north);
  if (!ground) return;
  const bool floats = type == vehicle_boat || type == vehicle_submarine;
  const float radius = std::max(least_place_radius, 0.5f * (std::isfinite(size) ? size : 0.0f));
  if (fit_at(ground, *out_east, *out_north, floats, radius) != place_fit::unfit) return;
  const float across = metres_per_degree * std::max(0.01f, std::cos(north * 0.017453292f));
  // Nearest first, each ring from the south round by the west; first
  // keeping clear of the other vehicles, then anywhere it fits.
  for (bool keep_clear : {true, false})
    for (float r = ring_step; r <= search_reach; r += ring_step) {
      const int32_t places =
          std::clamp(static_cast<int32_t>(std::ceil(6.2831853f * r / ring_step)), 8, most_ring_places);
      for (int32_t i = 0; i < places; ++i) {
        const float a = 3.1415927f + 6.2831853f * static_cast<float>(i) / static_cast<float>(places);
        const float e = east + r * std::sin(a) / across, n = north + r * std::cos(a) / metres_per_degree;
        if (keep_clear && !clear_of_vehicles(s, e, n)) continue;
        if (fit_at(ground, e, n, floats, radius) != place_fit::fits) continue;
        *out_east = e;
        *out_north = n;
        return;
      }
    }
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
