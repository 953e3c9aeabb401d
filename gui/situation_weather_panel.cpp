// The situation weather panel: the weather and the clock of the situation
// being prepared, on a plain panel inside the situation editor. It edits
// only the situation record; the live world is not touched.
//
// A record may still hold its "not given" markers (a file that names few
// keys): an absent value shows the live one and is written only when its
// control moves; absent precipitation counts as none; an absent date shows
// the live date.
#include <algorithm>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/main_pages.h"
#include "gui/page_parts.h"
#include "gui/weather_parts.h"
#include "platform/win/win.h"

namespace {

enum panel_slot : int32_t {
  slot_fog_altitude = 9,
  slot_date = 10,
};

struct panel_field {
  int32_t slot;
  const weather_control* control;
  float situation::*value;
  // The live value an absent one shows.
  float (*live)();
};
const panel_field fields[] = {
    {slot_wind_from, &wind_from_control, &situation::wind_beta, [] { return g_world.wind_direction; }},
    {slot_wind_speed, &wind_speed_control, &situation::wind_speed, [] { return g_world.wind_speed; }},
    {slot_wave_height, &wave_height_control, &situation::wave_height, [] { return g_scene.terrain.wave_height; }},
    {slot_visibility, &visibility_control, &situation::fog_air, [] { return g_world.fog_air; }},
    {slot_clouds, &clouds_control, &situation::low_clouds, [] { return g_scene.sky.clouds.get_cover(); }},
    {slot_time_of_day, &target_time_control, &situation::time_of_day, [] { return g_world.time_of_day; }},
    {slot_cloud_base, &cloud_base_control, &situation::cloud_base, [] { return g_world.cloud_base; }},
    {slot_fog_altitude, &fog_altitude_control, &situation::fog_alt, [] { return g_world.fog_alt; }},
};
constexpr int32_t left_column[] = {slot_wind_from, slot_wind_speed, slot_wave_height, slot_visibility,
                                   slot_clouds,    slot_cloud_base, slot_fog_altitude};
constexpr int32_t clock_column[] = {slot_time_of_day, slot_date};
constexpr int32_t sky_slots[] = {slot_visibility, slot_clouds, slot_fog_altitude};
constexpr int32_t button_array = 1, button_now = 1;
constexpr int32_t other_array = 1, child_list = 1;
// Precipitation is stored as intensity x 1024.
constexpr int32_t level_scale = 1024;
constexpr int32_t first_year = 2005;

// The panel's working values: the date shown.
weather_date shown_date;

float shown_value(const panel_field& f) {
  const float v = g_situation.*f.value;
  return situation::has_float_value(v) ? v : f.live();
}

// The slider stores any value along its travel: the label shows its
// nearest whole number, not one below it.
void show_slot(gui_window* w, int32_t slot, bool keep_thumb = false) {
  if (const panel_field* f = field_of_slot(fields, slot))
    show_control(w, slot, *f->control, shown_value(*f), keep_thumb, 0, label_numbers::nearest);
}

bool level_on(int32_t level) { return situation::has_int_value(level) && level > 0; }

void fill(gui_window* w) {
  const situation& r = g_situation;
  for (const panel_field& f : fields) show_slot(w, f.slot);
  shown_date = decode_date(situation::has_float_value(r.time_offset) ? r.time_offset : g_world.time_offset);
  show_date(w, slot_date, shown_date.day_of_year, shown_date.year_index);
  const float cover = shown_value(*field_of_slot(fields, slot_clouds));
  show_precipitation(w->child_slot(other_array, child_list),
                     precipitation_of_state(level_on(r.snow_level), level_on(r.hail_level), level_on(r.rain_level),
                                            level_on(r.thunder), cover > 0.0f,
                                            shown_value(*field_of_slot(fields, slot_visibility))));
}

void build(gui_window* w) {
  const situation& r = g_situation;
  const float x1 = r.child_x1, y1 = r.child_y1, x2 = r.child_x2, y2 = r.child_y2;
  w->reset(x1, y1, x2, y2, wk_panel);
  w->open = 1;
  const float ux = (x2 - x1) / 1.5f, uy = (y2 - y1) / 1.75f;
  gui_rect* back = add_rect(w, x1, y1, x2, y2, rk_frame, nullptr);
  back->filled = 1;
  back->set_fill_colour(255, 255, 255, 128);
  add_control_column(w, left_column, 7, x1 + 0.06f * ux, x1 + 0.68f * ux, y2 - 0.15f * uy, uy);
  const float rx1 = x2 - 0.68f * ux, rx2 = x2 - 0.06f * ux;
  const float y0 = y2 - 0.1f * uy;
  add_rect(w, rx1, y0 - 0.08f, rx2, y0, rk_heading, "Precipitation");
  w->set_child_slot(other_array, child_list, add_precipitation_list(w, rx1, y0 - 0.8f * uy, rx2, y0 - 0.08f));
  const float clock_top = y2 - 1.07f * uy;
  add_control_column(w, clock_column, 2, rx1, rx2, clock_top, uy);
  // Under the Date slider, whose lower edge lies three steps below the
  // Time of Day label's.
  const float date_slider = clock_top - 3.0f * 0.12f * uy;
  w->set_rect_slot(button_array, button_now,
                   add_rect(w, rx1, date_slider - 0.24f * uy, rx2, date_slider + 0.1f * uy - 0.18f * uy,
                            rk_picture_button_white, "Set Time to Now"));
  fill(w);
}

// The computer's local clock and date into the record.
void set_time_to_now(gui_window* w) {
  situation& r = g_situation;
  system_time t{};
  get_local_time(&t);
  r.time_of_day = clock_hours(t.hour, t.minute, t.second);
  shown_date.day_of_year = day_of_year_of(t.month, t.day);
  shown_date.year_index = t.year - first_year;
  r.time_offset = encode_date(shown_date.day_of_year, shown_date.year_index);
  show_date(w, slot_date, shown_date.day_of_year, shown_date.year_index);
  show_slot(w, slot_time_of_day);
  char text[rect_text_size];
  if (gui_rect* label = w->rect_slot(0, slot_date)) {
    date_label(t.day, t.month - 1, t.year, text, sizeof text);
    label->set_text(text);
  }
  if (gui_rect* label = w->rect_slot(0, slot_time_of_day)) {
    clock_label(t.hour, t.minute, text, sizeof text);
    label->set_text(text);
  }
}

void click(gui_window* w) {
  const gui_rect* pressed = w->pressed_rect();
  if (pressed && pressed == w->rect_slot(button_array, button_now)) set_time_to_now(w);
}

void child_changed(gui_window* w) {
  const gui_window* list = w->child_slot(other_array, child_list);
  if (w->active_child() != list) return;
  const int32_t index = chosen_precipitation(list);
  if (index < 0) return;
  const precipitation_entry& e = precipitation_entries[index];
  situation& r = g_situation;
  r.rain_level = e.rain * level_scale;
  r.hail_level = e.hail * level_scale;
  r.snow_level = e.snow * level_scale;
  r.thunder = e.thunder;
  r.fog_air = e.visibility;
  r.low_clouds = e.cover;
  r.fog_alt = shown_value(*field_of_slot(fields, slot_cloud_base));
  for (int32_t slot : sky_slots) show_slot(w, slot);
}

void child_dragged(gui_window* w) {
  int32_t slot = 0;
  float s = 0;
  if (!dragged_control(w, &slot, &s)) return;
  if (slot == slot_date) {
    shown_date.day_of_year = static_cast<int32_t>(control_value(date_control, s));
    g_situation.time_offset = encode_date(shown_date.day_of_year, shown_date.year_index);
    show_date(w, slot_date, shown_date.day_of_year, shown_date.year_index, true);
    return;
  }
  const panel_field* f = field_of_slot(fields, slot);
  if (!f) return;
  g_situation.*f->value = control_value(*f->control, s);
  show_slot(w, slot, true);
}

}  // namespace

void situation_weather_panel(gui_window* window, int event) {
  switch (event) {
    case event_build: build(window); break;
    case event_click: click(window); break;
    case event_reshown: fill(window); break;
    case event_child_changed: child_changed(window); break;
    case event_child_dragged: child_dragged(window); break;
    default: break;
  }
}
