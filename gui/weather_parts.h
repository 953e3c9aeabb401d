#pragma once
// What the three weather pages and the situation weather panel share: the
// weather control table (how a 0..255 slider sets a value, where a value puts
// the thumb, how the label shows it), the date as one float, the
// precipitation list and the tab row Weather | Forecast | Advanced.
//
// Every weather control is a label and under it a horizontal slider, kept in
// slot `slot` of rect slot array 0 and child slot array 0 of its page.
#include <cstddef>
#include <cstdint>

struct gui_window;
struct tab_row;

// How a label shows its value.
enum class weather_label : int32_t {
  whole,        // "%d" of value x label_scale, truncated toward zero
  tenths,       // "%3.1f" of value x label_scale
  wind_from,    // the direction a wind blows toward, shown as where it comes from
  clock,        // hours as "%02d:%02d"
  date,         // a day of the year with the page's year
  water_level,  // the mean and the actual level, both x label_scale
};

struct weather_control {
  const char* format;
  weather_label label;
  // From slider s: value = max(least, s x from_scale + from_offset); a
  // date's day of the year is rounded to the nearest whole day.
  float from_scale, from_offset, least;
  // To slider: thumb = (value - to_offset) x to_scale.
  float to_scale, to_offset;
  float label_scale;
};

// The weather control table. Units: m, m/s, hours, radians; labels in feet
// (3.28084 per m), knots (1.945 per m/s) and degrees.
extern const weather_control wind_from_control;
extern const weather_control wind_speed_control;
extern const weather_control wave_height_control;
extern const weather_control visibility_control;
extern const weather_control clouds_control;
// The live clock stops short of midnight at 255; the forecast's and the
// situation's clock reach 24:00.
extern const weather_control time_of_day_control;
extern const weather_control target_time_control;
extern const weather_control cloud_base_control;
extern const weather_control date_control;
extern const weather_control fog_altitude_control;
extern const weather_control cloud_thickness_control;
// The Advanced page's water and gust controls; the current's direction in
// degrees it comes from. The water level's offsets follow the level the
// slider is centred on (see water_level_around).
extern const weather_control current_from_control;
extern const weather_control current_speed_control;
extern const weather_control gust_size_control;
extern const weather_control gust_horizontal_control;
extern const weather_control gust_vertical_control;
extern const weather_control water_level_control;
extern const weather_control tide_amplitude_control;
// The water-level control centred on a mean level, m: the slider spans it
// by 12.75 m either way.
weather_control water_level_around(float reference);

float control_value(const weather_control& c, float slider);
// The thumb for a value; a wind direction is first brought into 0..2 pi and
// a value that is not a number puts the thumb at 0.
float control_thumb(const weather_control& c, float value);
// How a label's whole numbers ("%d") come from its value: the weather
// pages truncate them toward zero; the situation panel, whose slider stores
// any value along its travel, shows the nearest, so that its label reads
// what the record holds (10.65 m/s, 20.7 kt, as 21 kt).
enum class label_numbers : uint8_t { truncated, nearest };

// The label of a value (`second`: the actual water level). Numbers are
// clamped into the int range before the conversion and NaN shows as 0. A
// clock shows the minute of the whole second nearest its value.
void control_label(const weather_control& c, float value, char* out, size_t size, float second = 0,
                   label_numbers numbers = label_numbers::truncated);
// The whole number a label shows for a value: truncated toward zero, NaN 0.
int32_t label_number(float value);

// Slots of the controls that the Weather and Forecast pages and the
// situation panel share; each page adds its own.
enum weather_slot : int32_t {
  slot_wind_from = 1,
  slot_wind_speed = 2,
  slot_wave_height = 3,
  slot_visibility = 4,
  slot_clouds = 5,
  slot_time_of_day = 7,
  slot_cloud_base = 8,
};

// A control and the float it edits.
struct weather_field {
  int32_t slot;
  const weather_control* control;
  float* (*value)();
};
// The entry of a table for a slot, or null.
template <class field, size_t count>
const field* field_of_slot(const field (&table)[count], int32_t slot) {
  for (const field& f : table)
    if (f.slot == slot) return &f;
  return nullptr;
}
void show_field(gui_window* w, const weather_field& f, bool keep_thumb = false);
// The value from its slider, and its label rewritten (the thumb stays).
void drag_field(gui_window* w, const weather_field& f, float slider);

// Builds a column of controls: for each slot a label and 0.12 lower its
// slider, each `height` high, the next label 0.12 below the slider; `top`
// is the first label's lower edge. Steps and height scale by `unit`.
void add_control_column(gui_window* w, const int32_t* slots, int32_t count, float x1, float x2, float top,
                        float unit = 1.0f);
// Writes the label and, unless `keep_thumb`, the thumb of a slot.
void show_control(gui_window* w, int32_t slot, const weather_control& c, float value, bool keep_thumb = false,
                  float second = 0, label_numbers numbers = label_numbers::truncated);
// The slot (child slot array 0) and the value of the slider that raised the
// event; false when the active child is none of the page's sliders.
bool dragged_control(const gui_window* w, int32_t* slot, float* value);

// The date: 24 units a year from the start of 2005 plus 24 x day / 365,
// with fixed month lengths (no leap days).
struct weather_date {
  int32_t day_of_year = 0;  // 0..365
  int32_t day = 1;          // 1..31
  int32_t month_index = 0;  // 0..11
  int32_t year_index = 0;   // years since 2005
};
weather_date decode_date(float time_offset);
float encode_date(int32_t day_of_year, int32_t year_index);
// Day and month of a day of the year (day at least 1).
void date_of_day(int32_t day_of_year, int32_t* day, int32_t* month_index);
// Day of the year of a day of a month 1..12: the day plus the months before.
int32_t day_of_year_of(int32_t month, int32_t day);
void date_label(int32_t day, int32_t month_index, int32_t year, char* out, size_t size);
void clock_label(int32_t hour, int32_t minute, char* out, size_t size);
// Hours of a clock time.
float clock_hours(int32_t hour, int32_t minute, int32_t second);
// Writes the Date label and, unless `keep_thumb`, the thumb of a slot from a
// day of the year and a year index.
void show_date(gui_window* w, int32_t slot, int32_t day_of_year, int32_t year_index, bool keep_thumb = false);
// A year typed or spun: 2005..2200. Returns the year, clamped; a text that
// is not a number gives 2005.
int32_t parse_year(const char* text);
// A whole number within least..most; false for anything else.
bool parse_whole_within(const char* text, int32_t least, int32_t most, int32_t* out);

// The precipitation list: what choosing an entry sets, and its forecast code.
struct precipitation_entry {
  const char* name;
  int8_t rain, hail, snow, thunder;
  float visibility;  // m
  float cover;       // 0..1
  float code;
};
constexpr int32_t precipitation_count = 9;
extern const precipitation_entry precipitation_entries[precipitation_count];
// The entry a weather shows: snow, hail, rain (with or without thunder),
// then clear under no cover, thunder, and hazy below 15000 m.
int32_t precipitation_of_state(bool snow, bool hail, bool rain, bool thunder, bool covered, float visibility);
// The entry of a forecast code: above 8 snow, ... above 1 scattered, else clear.
int32_t precipitation_of_code(float code);
// The list box over the rectangle, filled with the nine entries.
gui_window* add_precipitation_list(gui_window* w, float x1, float y1, float x2, float y2);
// The entry the list's pressed row names, or -1.
int32_t chosen_precipitation(const gui_window* list);
void show_precipitation(gui_window* list, int32_t index);

// Starts building a weather page: the window emptied and open as the dialog
// all three pages share, with its caption.
void begin_weather_page(gui_window* w, const char* caption);

// The weather pages' tabs: Weather (command 18), Forecast (19), Advanced
// (20), in rect slot array 3 from slot 1.
extern const tab_row weather_tab_row;
void add_weather_tabs(gui_window* w);
bool pressed_weather_tab(const gui_window* w);
