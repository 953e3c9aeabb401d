// The "Advanced Weather" page: the water current, the wind gusts, the mean
// water level and the tide, and the clock again; two toggles switch the
// gusts and the tide. Changes go straight into the live world.
#include <cmath>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/main_pages.h"
#include "gui/page_parts.h"
#include "gui/weather_parts.h"
#include "platform/math/math.h"

namespace {

enum control_slot : int32_t {
  slot_current_from = 1,
  slot_current_speed = 2,
  slot_gust_size = 3,
  slot_gust_horizontal = 4,
  slot_gust_vertical = 5,
  slot_water_level = 6,
  slot_tide_amplitude = 7,
  slot_time = 8,
};
constexpr int32_t left_column[] = {slot_current_from,    slot_current_speed, slot_gust_size,     slot_gust_horizontal,
                                   slot_gust_vertical,   slot_water_level,   slot_tide_amplitude};
constexpr int32_t time_column[] = {slot_time};
constexpr int32_t button_array = 1;
constexpr int32_t button_buffets = 1, button_tide = 2;
constexpr float degrees_per_radian = 57.29578f;
// The water-level thumb's centre.
constexpr float level_centre = 127.5f;

// The page's working values: the current as last shown (m/s, and degrees it
// comes from) and the mean level the water-level slider is centred on (m).
struct page_values {
  float current_speed = 0;
  float current_from = 180.0f;
  float level_reference = 0;
};
page_values values;

// The controls that store their value as it is; the current's two make the
// current vector from the pair.
const weather_field plain_fields[] = {
    {slot_current_from, &current_from_control, [] { return &values.current_from; }},
    {slot_current_speed, &current_speed_control, [] { return &values.current_speed; }},
    {slot_gust_size, &gust_size_control, [] { return &g_world.buffet_cell_size; }},
    {slot_gust_horizontal, &gust_horizontal_control, [] { return &g_world.buffet_scale_x; }},
    {slot_gust_vertical, &gust_vertical_control, [] { return &g_world.buffet_scale_y; }},
    {slot_tide_amplitude, &tide_amplitude_control, [] { return &g_world.tide_amp; }},
    {slot_time, &time_of_day_control, [] { return &g_world.time_of_day; }},
};

void set_current() {
  const float toward = (values.current_from + 180.0f) / degrees_per_radian;
  g_world.current_x = values.current_speed * std::sin(toward);
  g_world.current_z = values.current_speed * std::cos(toward);
}

void show_water_level(gui_window* w, bool keep_thumb) {
  show_control(w, slot_water_level, water_level_around(values.level_reference), g_world.tide_alt, keep_thumb,
               g_world.water_level);
}

void fill(gui_window* w) {
  scene_proxie& world = g_world;
  values.current_speed = std::sqrt(world.current_x * world.current_x + world.current_z * world.current_z);
  values.current_from = (std::atan2(world.current_x, world.current_z) + math_pi) * degrees_per_radian;
  // The slider centres on the level of the moment: a level a situation or
  // a peer set since the last look must not jump at the first drag.
  values.level_reference = world.tide_alt;
  for (const weather_field& f : plain_fields) show_field(w, f);
  show_water_level(w, false);
  w->frame_events = 1;
}

gui_rect* add_toggle(gui_window* w, int32_t slot, float y1, float y2, const char* text, bool on) {
  gui_rect* r = add_rect(w, 0.1f, y1, 0.75f, y2, rk_picture_button_white, text);
  r->toggle = 1;
  r->checked = on ? 1 : 0;
  w->set_rect_slot(button_array, slot, r);
  return r;
}

void build(gui_window* w) {
  begin_weather_page(w, "Advanced Weather");
  add_control_column(w, left_column, 7, -0.94f, -0.12f, 1.04f);
  add_control_column(w, time_column, 1, 0.1f, 0.75f, -0.4f);
  add_toggle(w, button_buffets, -0.95f, -0.8f, "Wind Buffets", g_app.use_buffet != 0);
  add_toggle(w, button_tide, -1.2f, -1.05f, "Dynamic Tide", g_app.use_tide != 0);
  add_weather_tabs(w);
  fill(w);
}

void click(gui_window* w) {
  const gui_rect* pressed = w->pressed_rect();
  if (!pressed || click_tab_row(w, weather_tab_row)) return;
  if (pressed == w->rect_slot(button_array, button_buffets))
    g_app.use_buffet = pressed->checked ? 1 : 0;
  else if (pressed == w->rect_slot(button_array, button_tide))
    g_app.use_tide = pressed->checked ? 1 : 0;
}

// The water-level slider let go: it centres again on the level reached, so
// each drag moves the level by at most 12.75 m from where the last one left
// it, and the land's patches follow the new water line.
void child_changed(gui_window* w) {
  gui_window* slider = w->child_slot(0, slot_water_level);
  if (!slider || w->active_child() != slider) return;
  values.level_reference = g_world.tide_alt;
  slider->set_slider_value(level_centre);
  g_scene.terrain.update_patches();
}

void child_dragged(gui_window* w) {
  int32_t slot = 0;
  float s = 0;
  if (!dragged_control(w, &slot, &s)) return;
  scene_proxie& world = g_world;
  switch (slot) {
    case slot_water_level:
      world.tide_alt = control_value(water_level_around(values.level_reference), s);
      show_water_level(w, true);
      break;
    default:
      if (const weather_field* f = field_of_slot(plain_fields, slot)) drag_field(w, *f, s);
      if (slot == slot_current_from || slot == slot_current_speed) set_current();
      // The actual level moves with the amplitude.
      if (slot == slot_tide_amplitude) show_water_level(w, true);
      break;
  }
}

}  // namespace

void advanced_weather_page(gui_window* window, int event) {
  switch (event) {
    case event_build: build(window); break;
    case event_click: click(window); break;
    case event_frame: show_water_level(window, true); break;
    case event_reshown: fill(window); break;
    case event_child_changed: child_changed(window); break;
    case event_child_dragged: child_dragged(window); break;
    default: break;
  }
}
