// The "Weather and Time" page: wind, waves, visibility, clouds, the
// precipitation, the clock and the date of the live world, the real weather
// at the camera and the clock set to now. Every control writes the live
// state at once, and nearly every change goes to the other players as the
// weather message.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/main_pages.h"
#include "gui/page_parts.h"
#include "gui/weather_parts.h"
#include "platform/win/win.h"

namespace {

enum page_slot : int32_t {
  slot_date = 9,
  slot_fog_altitude = 11,
  slot_thickness = 12,
};
// The controls that only store their value.
const weather_field plain_fields[] = {
    {slot_visibility, &visibility_control, [] { return &g_world.fog_air; }},
    {slot_time_of_day, &time_of_day_control, [] { return &g_world.time_of_day; }},
    {slot_cloud_base, &cloud_base_control, [] { return &g_world.cloud_base; }},
    {slot_fog_altitude, &fog_altitude_control, [] { return &g_world.fog_alt; }},
};
constexpr int32_t left_column[] = {slot_wind_from,  slot_wind_speed, slot_wave_height, slot_visibility,
                                   slot_clouds,     slot_cloud_base, slot_fog_altitude, slot_thickness};
constexpr int32_t right_column[] = {slot_date, slot_time_of_day};
// Rect slot array 1 the picture buttons, 2 the check boxes; child slot
// array 1 the list and the two spin boxes.
constexpr int32_t button_array = 1, box_array = 2, other_array = 1;
constexpr int32_t button_now = 1, button_real_weather = 2;
constexpr int32_t box_cloud_layer = 1, box_real_weather = 2;
constexpr int32_t child_list = 1, child_year = 2, child_daylight = 3;

constexpr int32_t sound_beep = 7;
constexpr int32_t first_year = 2005;
// Daylight saving as situations apply it, whole hours.
constexpr int32_t least_daylight_saving = -5, most_daylight_saving = 5;
// The sea's waves from the wind: m per (m/s)^2, and the bump full at 20 m/s.
constexpr float wave_height_per_wind2 = 0.0125f;
constexpr float full_bump_wind = 20.0f;
constexpr float feet_per_metre = 3.28084f;
// The period of waves of a height: 0.73 sqrt(4 g h), seconds.
constexpr float wave_period_factor = 0.73f;
constexpr float gravity = 9.81f;

// The page's working values, one set for the page.
struct page_values {
  weather_date date;
  // A real-weather request this page started is under way: the page
  // refills once it is gone.
  bool waiting_for_weather = false;
};
page_values values;

bool in_menu() { return g_app.at_start_screen != 0; }

void send_weather() { g_netplay.send_scene_message(scene_message_weather, every_player_slot); }

gui_window* other(const gui_window* w, int32_t slot) { return w->child_slot(other_array, slot); }

void set_box_text_number(gui_window* box, int32_t value) {
  if (!box) return;
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  box->set_box_text(text);
}

const char* box_text(const gui_window* box) {
  const gui_rect* field = box ? box->find_rect_by_kind(rk_edit) : nullptr;
  return field ? field->get_text() : "";
}

void rebuild_sea() {
  if (!in_menu()) g_scene.terrain.init_spectrum(false);
}

void show_slot(gui_window* w, int32_t slot) {
  if (const weather_field* f = field_of_slot(plain_fields, slot)) show_field(w, *f);
}

void show_sky_values(gui_window* w) {
  const sky& s = g_scene.sky;
  show_slot(w, slot_visibility);
  show_control(w, slot_clouds, clouds_control, s.clouds.get_cover());
  show_slot(w, slot_fog_altitude);
  show_control(w, slot_thickness, cloud_thickness_control, s.clouds.thickness);
}

void fill(gui_window* w) {
  const scene_proxie& world = g_world;
  const sky& s = g_scene.sky;
  show_control(w, slot_wind_from, wind_from_control, world.wind_direction);
  show_control(w, slot_wind_speed, wind_speed_control, world.wind_speed);
  show_control(w, slot_wave_height, wave_height_control, g_scene.terrain.wave_height);
  for (const weather_field& f : plain_fields) show_field(w, f);
  show_sky_values(w);
  values.date = decode_date(world.time_offset);
  show_date(w, slot_date, values.date.day_of_year, values.date.year_index);
  set_box_text_number(other(w, child_year), values.date.year_index + first_year);
  set_box_text_number(other(w, child_daylight), world.daylight_saving);
  if (gui_rect* box = w->rect_slot(box_array, box_cloud_layer)) box->checked = g_app.show_cloud_layer ? 1 : 0;
  if (gui_rect* box = w->rect_slot(box_array, box_real_weather)) box->checked = g_app.real_weather_on ? 1 : 0;
  show_precipitation(other(w, child_list),
                     precipitation_of_state(s.snow.intensity() != 0.0f, s.hail.intensity() != 0.0f,
                                            s.rain.intensity() != 0.0f, s.thunder != 0, s.clouds.get_cover() != 0.0f,
                                            world.fog_air));
}

void build(gui_window* w) {
  begin_weather_page(w, "Weather and Time");
  add_control_column(w, left_column, 8, -0.94f, -0.12f, 1.04f);
  w->set_rect_slot(button_array, button_now,
                   add_rect(w, 0.1f, -0.95f, 0.75f, -0.8f, rk_picture_button_white, "Set Time to Now"));
  w->set_rect_slot(button_array, button_real_weather,
                   add_rect(w, 0.1f, -1.2f, 0.75f, -1.05f, rk_picture_button_white, "Get Real Weather"));
  add_rect(w, 0.12f, 1.04f, 0.74f, 1.12f, rk_heading, "Precipitation");
  w->set_child_slot(other_array, child_list, add_precipitation_list(w, 0.12f, 0.24f, 0.74f, 1.04f));
  w->set_child_slot(other_array, child_year, add_control(w, 0.12f, 0.0f, 0.42f, 0.1f, wk_spin_box));
  add_rect(w, 0.42f, 0.0f, 0.59f, 0.08f, rk_label, "Hour +");
  w->set_child_slot(other_array, child_daylight, add_control(w, 0.59f, 0.0f, 0.74f, 0.1f, wk_spin_box));
  add_control_column(w, right_column, 2, 0.12f, 0.74f, -0.15f);
  w->set_rect_slot(box_array, box_cloud_layer,
                   add_rect(w, -0.74f, -1.0f, -0.04f, -0.9f, rk_check_box, "Show Cloud Layer"));
  w->set_rect_slot(box_array, box_real_weather,
                   add_rect(w, -0.74f, -1.15f, -0.04f, -1.05f, rk_check_box, "Update Real Weather"));
  add_weather_tabs(w);
  w->frame_events = 1;
  fill(w);
}

void show_time(gui_window* w) { show_slot(w, slot_time_of_day); }

// "Set Time to Now": the computer's universal time moved into the camera's
// zone; the date is that of the moved time, so it turns over at the zone's
// midnight, not at the universal one.
void set_time_to_now(gui_window* w) {
  using namespace std::chrono;
  system_time t{};
  get_system_time(&t);
  const sys_days utc_day{year_month_day{year{t.year}, month{t.month}, day{t.day}}};
  const sys_seconds local = utc_day + hours{t.hour + g_world.time_zone} + minutes{t.minute} + seconds{t.second};
  const sys_days local_day = floor<days>(local);
  const year_month_day date{local_day};
  const hh_mm_ss<seconds> clock{local - local_day};
  const int32_t hour = static_cast<int32_t>(clock.hours().count());
  const int32_t minute = static_cast<int32_t>(clock.minutes().count());
  const int32_t second = static_cast<int32_t>(clock.seconds().count());
  const int32_t y = static_cast<int32_t>(date.year());
  const int32_t m = static_cast<int32_t>(static_cast<unsigned>(date.month()));
  const int32_t d = static_cast<int32_t>(static_cast<unsigned>(date.day()));

  g_world.time_of_day = clock_hours(hour, minute, second);
  values.date.day_of_year = day_of_year_of(m, d);
  values.date.year_index = y - first_year;
  g_world.time_offset = encode_date(values.date.day_of_year, values.date.year_index);
  show_date(w, slot_date, values.date.day_of_year, values.date.year_index);
  show_time(w);
  char text[rect_text_size];
  if (gui_rect* label = w->rect_slot(0, slot_date)) {
    date_label(d, m - 1, y, text, sizeof text);
    label->set_text(text);
  }
  if (gui_rect* label = w->rect_slot(0, slot_time_of_day)) {
    clock_label(hour, minute, text, sizeof text);
    label->set_text(text);
  }
  set_box_text_number(other(w, child_year), y);
  send_weather();
}

// "Get Real Weather": the clock from the computer, then the weather service
// asked on the sky's own thread; the sky applies the answer, beeps and
// sends the weather message, and the page refills once the request is
// gone. A click while a request runs starts none.
void get_real_weather(gui_window* w) {
  sky& s = g_scene.sky;
  if (s.weather_request) return;
  g_world.sync_clock_to_local_time(true, true);
  if (s.start_weather_request(g_world.camera_north, g_world.camera_east)) {
    values.waiting_for_weather = true;
    fill(w);
    return;
  }
  // Not even started: the weather stays, and the page answers as for a
  // failed request.
  g_world.play_sound(sound_beep, 0);
  fill(w);
  send_weather();
}

void click(gui_window* w) {
  const gui_rect* pressed = w->pressed_rect();
  if (!pressed) return;
  if (pressed_weather_tab(w)) {
    send_weather();
    click_tab_row(w, weather_tab_row);
  } else if (pressed == w->rect_slot(button_array, button_now)) {
    set_time_to_now(w);
  } else if (pressed == w->rect_slot(button_array, button_real_weather)) {
    get_real_weather(w);
  } else {
    const gui_rect* layer = w->rect_slot(box_array, box_cloud_layer);
    const gui_rect* real = w->rect_slot(box_array, box_real_weather);
    if (layer) g_app.show_cloud_layer = layer->checked ? 1 : 0;
    if (real) g_app.real_weather_on = real->checked ? 1 : 0;
  }
}

// The year typed or spun: 2005..2200, the clamped year written back.
void take_year(gui_window* w) {
  values.date = decode_date(g_world.time_offset);
  gui_window* box = other(w, child_year);
  const int32_t year = parse_year(box_text(box));
  set_box_text_number(box, year);
  values.date.year_index = year - first_year;
  g_world.time_offset = encode_date(values.date.day_of_year, values.date.year_index);
  show_date(w, slot_date, values.date.day_of_year, values.date.year_index);
}

// Daylight saving typed or spun, -5..5 hours; anything else leaves it.
bool take_daylight_saving(gui_window* w, int32_t* old_value) {
  *old_value = g_world.daylight_saving;
  int32_t hours = 0;
  if (!parse_whole_within(box_text(other(w, child_daylight)), least_daylight_saving, most_daylight_saving, &hours))
    return false;
  g_world.daylight_saving = hours;
  return true;
}

void enter(gui_window* w) {
  take_year(w);
  int32_t old_value = 0;
  take_daylight_saving(w, &old_value);
  show_time(w);
}

void apply_precipitation(gui_window* w, int32_t index) {
  const precipitation_entry& e = precipitation_entries[index];
  sky& s = g_scene.sky;
  s.rain.set_intensity(e.rain);
  s.hail.set_intensity(e.hail);
  s.snow.set_intensity(e.snow);
  s.thunder = e.thunder;
  g_world.fog_air = e.visibility;
  if (!in_menu()) s.clouds.set_cover(e.cover);
  g_world.fog_alt = g_world.cloud_base;
  show_sky_values(w);
}

void child_changed(gui_window* w) {
  const gui_window* child = w->active_child();
  if (!child) return;
  if (child == other(w, child_list)) {
    const int32_t index = chosen_precipitation(child);
    if (index >= 0) apply_precipitation(w, index);
  } else if (child == other(w, child_year)) {
    take_year(w);
  } else if (child == other(w, child_daylight)) {
    // The zone moves with the clock: the scene update, which follows the
    // zone of the camera's longitude plus daylight saving, then finds it
    // already there and does not add the hours a second time.
    int32_t old_value = 0;
    if (take_daylight_saving(w, &old_value)) {
      const int32_t delta = g_world.daylight_saving - old_value;
      g_world.time_of_day += static_cast<float>(delta);
      g_world.time_zone += delta;
      g_world.wrap_time_of_day();
    }
    show_time(w);
  }
  send_weather();
}

void child_dragged(gui_window* w) {
  int32_t slot = 0;
  float s = 0;
  if (!dragged_control(w, &slot, &s)) return;
  scene_proxie& world = g_world;
  sky& sk = g_scene.sky;
  if (const weather_field* f = field_of_slot(plain_fields, slot)) {
    drag_field(w, *f, s);
    send_weather();
    return;
  }
  switch (slot) {
    case slot_wind_from:
      world.set_wind(world.wind_speed, control_value(wind_from_control, s));
      show_control(w, slot, wind_from_control, world.wind_direction, true);
      rebuild_sea();
      break;
    case slot_wind_speed: {
      world.set_wind(control_value(wind_speed_control, s), world.wind_direction);
      show_control(w, slot, wind_speed_control, world.wind_speed, true);
      sea& water = g_scene.terrain;
      water.wave_height = wave_height_per_wind2 * world.wind_speed * world.wind_speed;
      water.k_bump = std::min(1.0f, world.wind_speed / full_bump_wind);
      rebuild_sea();
      break;
    }
    case slot_wave_height:
      g_scene.terrain.wave_height = control_value(wave_height_control, s);
      show_control(w, slot, wave_height_control, g_scene.terrain.wave_height, true);
      rebuild_sea();
      break;
    case slot_clouds:
      // Without a cruise the layer is not rebuilt: the cover waits for the
      // next build.
      if (in_menu())
        sk.clouds.cover = control_value(clouds_control, s);
      else
        sk.clouds.set_cover(control_value(clouds_control, s));
      show_control(w, slot, clouds_control, sk.clouds.get_cover(), true);
      break;
    case slot_date: {
      values.date.day_of_year = static_cast<int32_t>(control_value(date_control, s));
      world.time_offset = encode_date(values.date.day_of_year, values.date.year_index);
      show_date(w, slot_date, values.date.day_of_year, values.date.year_index, true);
      break;
    }
    case slot_thickness:
      sk.clouds.set_thickness(control_value(cloud_thickness_control, s));
      show_control(w, slot, cloud_thickness_control, sk.clouds.thickness, true);
      break;
    default: return;
  }
  send_weather();
}

void per_frame(gui_window* w) {
  if (values.waiting_for_weather && !g_scene.sky.weather_request) {
    values.waiting_for_weather = false;
    fill(w);
  }
  const float h = g_scene.terrain.wave_amplitude.load(std::memory_order_relaxed);
  const float period = h > 0.0f ? wave_period_factor * std::sqrt(4.0f * gravity * h) : 0.0f;
  if (gui_rect* label = w->rect_slot(0, slot_wave_height)) {
    char text[rect_text_size];
    std::snprintf(text, sizeof text, "Act Wave Height %3.1f ft ( %3.1f sec )",
                  std::isfinite(h) ? static_cast<double>(h * feet_per_metre) : 0.0,
                  std::isfinite(period) ? static_cast<double>(period) : 0.0);
    label->set_text(text);
  }
}

}  // namespace

void weather_time_page(gui_window* window, int event) {
  switch (event) {
    case event_build: build(window); break;
    case event_click: click(window); break;
    case event_frame: per_frame(window); break;
    case event_reshown: fill(window); break;
    case event_enter: enter(window); break;
    case event_child_changed: child_changed(window); break;
    case event_child_dragged: child_dragged(window); break;
    default: break;
  }
}
