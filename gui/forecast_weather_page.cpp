// The "Forecast Weather" page: the weather the live weather drifts toward
// while forecasting is on, and the time of day it is reached. It edits only
// the forecast record; the sky's update does the drifting.
#include <algorithm>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/main_pages.h"
#include "gui/page_parts.h"
#include "gui/weather_parts.h"

namespace {

// The forecast record's entries: wind direction (blown toward, rad) and
// speed (m/s), wave height (m), visibility (m), cloud cover (0..1), the
// time it is reached (h), cloud base and fog top (m); entry 8 (the fog
// distance) is not the page's; cloud thickness (m) and the precipitation
// code.
enum forecast_entry : int32_t {
  entry_wind_direction = 0,
  entry_wind_speed = 1,
  entry_wave_height = 2,
  entry_visibility = 3,
  entry_cover = 4,
  entry_time = 5,
  entry_cloud_base = 6,
  entry_fog_altitude = 7,
  entry_thickness = 9,
  entry_precipitation = 10,
};

enum page_slot : int32_t {
  slot_fog_altitude = 11,
  slot_thickness = 12,
};

template <int32_t index>
float* entry_of() {
  return &g_world.forecast_target[index];
}
float& entry(int32_t index) { return g_world.forecast_target[static_cast<size_t>(index)]; }

const weather_field fields[] = {
    {slot_wind_from, &wind_from_control, entry_of<entry_wind_direction>},
    {slot_wind_speed, &wind_speed_control, entry_of<entry_wind_speed>},
    {slot_wave_height, &wave_height_control, entry_of<entry_wave_height>},
    {slot_visibility, &visibility_control, entry_of<entry_visibility>},
    {slot_clouds, &clouds_control, entry_of<entry_cover>},
    {slot_time_of_day, &target_time_control, entry_of<entry_time>},
    {slot_cloud_base, &cloud_base_control, entry_of<entry_cloud_base>},
    {slot_fog_altitude, &fog_altitude_control, entry_of<entry_fog_altitude>},
    {slot_thickness, &cloud_thickness_control, entry_of<entry_thickness>},
};
constexpr int32_t left_column[] = {slot_wind_from,  slot_wind_speed, slot_wave_height, slot_visibility,
                                   slot_clouds,     slot_cloud_base, slot_fog_altitude, slot_thickness};
constexpr int32_t time_column[] = {slot_time_of_day};
// The slots a precipitation choice rewrites.
constexpr int32_t sky_slots[] = {slot_visibility, slot_clouds, slot_fog_altitude, slot_thickness};

constexpr int32_t button_array = 1, other_array = 1;
constexpr int32_t button_enable = 1, button_generate = 2;
constexpr int32_t child_list = 1;
// The forecast's waves from its wind: m per (m/s)^2.
constexpr float wave_height_per_wind2 = 0.0125f;

void show_slot(gui_window* w, int32_t slot) {
  if (const weather_field* f = field_of_slot(fields, slot)) show_field(w, *f);
}

void fill(gui_window* w) {
  for (const weather_field& f : fields) show_field(w, f);
  show_precipitation(w->child_slot(other_array, child_list), precipitation_of_code(entry(entry_precipitation)));
}

void build(gui_window* w) {
  begin_weather_page(w, "Forecast Weather");
  add_control_column(w, left_column, 8, -0.94f, -0.12f, 1.04f);
  add_control_column(w, time_column, 1, 0.1f, 0.75f, -0.4f);
  gui_rect* enable = add_rect(w, 0.1f, -0.95f, 0.75f, -0.8f, rk_picture_button_white, "Enable forecast");
  enable->toggle = 1;
  enable->checked = g_app.use_forecast ? 1 : 0;
  w->set_rect_slot(button_array, button_enable, enable);
  w->set_rect_slot(button_array, button_generate,
                   add_rect(w, 0.1f, -1.2f, 0.75f, -1.05f, rk_picture_button_white, "Generate Forecast"));
  add_rect(w, 0.12f, 1.04f, 0.74f, 1.12f, rk_heading, "Precipitation");
  w->set_child_slot(other_array, child_list, add_precipitation_list(w, 0.12f, 0.24f, 0.74f, 1.04f));
  add_weather_tabs(w);
  fill(w);
}

void click(gui_window* w) {
  const gui_rect* pressed = w->pressed_rect();
  if (!pressed || click_tab_row(w, weather_tab_row)) return;
  if (pressed == w->rect_slot(button_array, button_enable)) {
    const bool was_on = g_app.use_forecast != 0;
    g_app.use_forecast = pressed->checked ? 1 : 0;
    // The drift starts from the weather of the moment it is switched on,
    // not from whatever start an earlier forecast left.
    if (!was_on && g_app.use_forecast) g_scene.sky.capture_forecast_start();
  } else if (pressed == w->rect_slot(button_array, button_generate)) {
    g_scene.sky.generate_forecast();
    fill(w);
  }
}

void child_changed(gui_window* w) {
  const gui_window* list = w->child_slot(other_array, child_list);
  if (w->active_child() != list) return;
  const int32_t index = chosen_precipitation(list);
  if (index < 0) return;
  const precipitation_entry& e = precipitation_entries[index];
  entry(entry_precipitation) = e.code;
  entry(entry_visibility) = e.visibility;
  entry(entry_cover) = e.cover;
  entry(entry_fog_altitude) = entry(entry_cloud_base);
  for (int32_t slot : sky_slots) show_slot(w, slot);
}

void child_dragged(gui_window* w) {
  int32_t slot = 0;
  float s = 0;
  if (!dragged_control(w, &slot, &s)) return;
  const weather_field* f = field_of_slot(fields, slot);
  if (!f) return;
  drag_field(w, *f, s);
  if (f->slot == slot_wind_speed) {
    const float speed = entry(entry_wind_speed);
    entry(entry_wave_height) = wave_height_per_wind2 * speed * speed;
    show_slot(w, slot_wave_height);
  }
}

}  // namespace

void forecast_weather_page(gui_window* window, int event) {
  switch (event) {
    case event_build: build(window); break;
    case event_click: click(window); break;
    case event_reshown: fill(window); break;
    case event_child_changed: child_changed(window); break;
    case event_child_dragged: child_dragged(window); break;
    default: break;
  }
}
