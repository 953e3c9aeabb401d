// The weapons panel: the own vehicle's weapon stations marked on a plan of
// a hull or a jet, a line each with its rounds, the list of their names, and
// PREV, NEXT, SHOOT and CLEAR. The selection lives in the vehicle
// (`selected_station`, from 1; 0 none), so keys and scripts that change it
// show at the next draw.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/d3d_font.h"
#include "app/globals.h"
#include "effects/weapon.h"
#include "gui/gui.h"
#include "gui/page_parts.h"
#include "vehicle/vehicle.h"
#include "windows/sim_pages.h"

// The vehicle index whose stations fill the list box; -1 when it is empty.
int32_t weapons_page_vehicle = -1;

namespace {

constexpr int32_t click_sound = 4;
constexpr int image_hull_plan = 295;
constexpr int image_jet_plan = 466;
// Load type: black is transparent.
constexpr int32_t colour_keyed = 1;
constexpr float out_of_sight = 1000000.0f;
// Below this half length (m) the marks all go to the centre.
constexpr float least_half_length = 0.001f;
// The aircraft's plan sits this much lower in the area than the hull's.
constexpr float jet_offset = 0.25f;

constexpr uint32_t green = 0xFF00FF00u;
constexpr uint32_t selected_fill = 0xC000FF00u;
constexpr uint32_t black = 0xFF000000u;

constexpr int32_t slot_area = 0, slot_jet = 1, slot_hull = 2;
constexpr int32_t slot_list = 0;

// The station area.
constexpr float area_x1 = -0.65f, area_y1 = -0.7f, area_x2 = 0.32f, area_y2 = 0.65f;

struct button_place {
  float y1, y2;
  const char* text;
};
constexpr button_place buttons[] = {
    {-0.13f, 0.0f, "PREV"}, {-0.29f, -0.16f, "NEXT"}, {-0.48f, -0.35f, "SHOOT"}, {-0.64f, -0.51f, "CLEAR"}};

gui_window* list_of(const gui_window* w) { return w->child_slot(0, slot_list); }

int32_t stations(const vehicle& v) { return std::clamp(v.station_count, 0, vehicle_station_capacity); }

const weapon* station(const vehicle& v, int32_t j) { return v.weapon_stations[static_cast<size_t>(j)]; }

void add_plan(gui_window* w, int32_t s, int image) {
  gui_rect* r = add_rect(w, out_of_sight, out_of_sight, out_of_sight, out_of_sight, rk_picture, nullptr);
  r->visible = 0;
  g_overlay.load_resource_texture(image, &r->texture, colour_keyed);
  w->set_rect_slot(0, s, r);
}

void build(gui_window* w) {
  w->clear();
  w->open = 1;
  set_bezel_frame(w, -0.7f, -0.75f, 0.75f, 0.77f, "WEAPONS PANEL");
  if (gui_rect* close = w->find_rect_by_kind(rk_close_box)) close->set_text_colour(255, 255, 255, 255);
  if (gui_rect* size = w->find_rect_by_kind(rk_size_box)) size->set_text_colour(255, 255, 255, 255);
  // As a dialog its top right corner sits 0.01 below the screen's; a
  // cockpit panel places its own pages.
  if (w->parent) w->set_position(g_overlay.base_text_scale_x - 0.75f, g_overlay.base_text_scale_y - 0.78f);
  gui_rect* area = add_rect(w, area_x1, area_y1, area_x2, area_y2, rk_plain, nullptr);
  area->set_fill_colour(0, 80, 0, 255);
  area->filled = 1;
  w->set_rect_slot(0, slot_area, area);
  add_plan(w, slot_jet, image_jet_plan);
  add_plan(w, slot_hull, image_hull_plan);
  gui_window* list = add_list(w, 0.35f, 0.05f, 0.7f, 0.65f);
  list->row_style[5] = 1;  // large text
  w->set_child_slot(0, slot_list, list);
  for (const button_place& b : buttons) add_rect(w, 0.35f, b.y1, 0.7f, b.y2, rk_picture_button_white, b.text);
  w->draw_events = 1;
  weapons_page_vehicle = -1;
}

void select_row(const gui_window* w, int32_t row) {
  if (gui_window* list = list_of(w)) list->select_list_item(row);
}

void click(gui_window* w) {
  vehicle* v = g_scene.own_vehicle;
  if (!v) return;
  if (w->pressed_caption_is("PREV")) {
    v->selected_station = std::max(v->selected_station - 1, 0);
    select_row(w, v->selected_station - 1);
  } else if (w->pressed_caption_is("NEXT")) {
    v->selected_station = std::min(v->selected_station + 1, stations(*v));
    select_row(w, v->selected_station - 1);
  } else if (w->pressed_caption_is("SHOOT")) {
    v->fire_weapons(false);
  } else if (w->pressed_caption_is("CLEAR")) {
    v->selected_station = 0;
    select_row(w, -1);
  }
}

void chosen(gui_window* w) {
  vehicle* v = g_scene.own_vehicle;
  const gui_window* list = list_of(w);
  if (!v || !list || w->active_child() != list) return;
  v->selected_station = std::clamp(list->selected_list_index() + 1, 0, stations(*v));
  g_world.play_sound(click_sound, 0);
}

void refill_list(const gui_window* w, const vehicle* v) {
  gui_window* list = list_of(w);
  if (v && v->vehicle_index != weapons_page_vehicle) {
    if (list) {
      list->clear_list();
      for (int32_t j = 0; j < stations(*v); ++j) {
        const weapon* s = station(*v, j);
        list->add_list_item(s ? s->name : "");
      }
      list->select_list_item(v->selected_station - 1);
    }
    weapons_page_vehicle = v->vehicle_index;
  } else if (!v && weapons_page_vehicle >= 0) {
    if (list) list->clear_list();
    weapons_page_vehicle = -1;
  }
}

void draw_station(const vehicle& v, int32_t j, float d) {
  const weapon* s = station(v, j);
  if (!s) return;
  const float cx = 0.5f * (area_x1 + area_x2), cy = 0.5f * (area_y1 + area_y2);
  const float hx = 0.5f * (area_x2 - area_x1), hy = 0.5f * (area_y2 - area_y1);
  // A vehicle without a model has no size: every mark at the centre.
  const float half_length = 0.5f * v.model_size;
  const bool sized = std::isfinite(half_length) && half_length >= least_half_length;
  const float px = cx + (sized ? hx * s->station_offset.x / half_length : 0.0f);
  const float py = cy + (sized ? hy * s->station_offset.z / half_length : 0.0f) - d;
  const bool selected = v.selected_station == j + 1;
  char text[128];
  if (s->idle)
    std::snprintf(text, sizeof text, "X");
  else
    std::snprintf(text, sizeof text, "%d", j);
  if (selected) {
    g_overlay.fill_rect(px - 0.02f, py - 0.03f, px + 0.02f, py + 0.03f, selected_fill);
    g_overlay.draw_text_box_font(px - 0.01f, py - 0.03f, px + 0.09f, py + 0.07f, text, black, 1, 1, 5, 0);
  } else {
    g_overlay.draw_rect(px - 0.02f, py - 0.03f, px + 0.02f, py + 0.03f, green);
    g_overlay.draw_text_box_font(px - 0.01f, py - 0.03f, px + 0.09f, py + 0.07f, text, green, 1, 1, 5, 0);
  }
  if (s->idle)
    std::snprintf(text, sizeof text, "%d - [Empty]", j);
  else if (selected && s->weapon_guided && s->target)
    std::snprintf(text, sizeof text, "%d. %s - Locked", j, s->name);
  else
    std::snprintf(text, sizeof text, "%d. %s (%d)", j, s->name, std::max(s->max_rounds - s->rounds_fired, 0));
  const float y2 = area_y2 - 0.1f * static_cast<float>(j);
  g_overlay.draw_text_box_font(area_x1 + 0.05f, y2 - 0.1f, area_x1 + 0.65f, y2, text, green, 1, 1, selected ? 1 : 5, 0);
}

void draw(gui_window* w) {
  const vehicle* v = g_scene.own_vehicle;
  refill_list(w, v);
  if (!v) return;
  const bool surface = v->is_surface_vehicle();
  const float d = surface ? 0.0f : jet_offset;
  if (const gui_rect* plan = w->rect_slot(0, surface ? slot_hull : slot_jet); plan && plan->texture)
    g_overlay.draw_image(area_x1 + 0.1f, area_y1, area_x2 - 0.1f, area_y2 - 0.15f, green, plan->texture);
  for (int32_t j = 0; j < stations(*v); ++j) draw_station(*v, j, d);
}

}  // namespace

void weapons_page(gui_window* window, int event) {
  switch (event) {
    case event_build: build(window); break;
    case event_click: click(window); break;
    case event_draw: draw(window); break;
    case event_child_changed: chosen(window); break;
    default: break;
  }
}
