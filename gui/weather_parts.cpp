// The weather control table, the date codec, the precipitation list and the
// weather tab row that the weather pages and the situation weather panel
// share.
#include "gui/weather_parts.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "gui/gui.h"
#include "gui/page_parts.h"
#include "platform/math/math.h"

namespace {

// Turns slider positions into weather values and back, and writes the labels for them. A
// weather_control row holds both directions as scale and offset, so control_value and
// control_thumb work as near inverses, and control_label formats the same value for the show
// functions. A date travels as a single float, split by decode_date and joined by encode_date.
// Precipitation goes by row number into one table, which the list box, the weather state and the
// forecast code share.
constexpr float lowest = -std::numeric_limits<float>::max();
constexpr float feet_per_metre = 3.28084f;
constexpr float knots_per_ms = 1.945f;
constexpr float degrees_per_radian = 57.29578f;
// 24 date units a year, 365 days a year.
constexpr float date_units_a_year = 24.0f;
constexpr float days_a_year = 365.0f;
constexpr int32_t first_year = 2005;
constexpr int32_t last_year = 2200;
constexpr int32_t month_days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Largest float below the int range: a label's number is clamped to it.
constexpr float int_limit = 2147483520.0f;
// Layout of a control column: element height and step, window units.
constexpr float control_height = 0.1f;
constexpr float control_step = 0.12f;
// The water level's slider: 0.1 m a step, centred at 127.5.
constexpr float level_half_span = 12.75f;
constexpr float slider_noise = 0.001f;
constexpr double seconds_an_hour = 3600.0, seconds_a_minute = 60.0;

constexpr page_tab weather_tabs[] = {{"Weather", 18}, {"Forecast", 19}, {"Advanced", 20}};

}  // namespace

// 255 steps of 0.024639944 make a full turn of 2 pi, and to_scale is the inverse of from_scale. A
// change to one needs the other changed too, or a redrawn thumb would leave the place it was
// dragged to. A least of `lowest` means no floor.
const weather_control wind_from_control{"Wind From %d",           weather_label::wind_from, 0.024639944f, 0, lowest,
                                        40.58451f, 0, degrees_per_radian};
const weather_control wind_speed_control{"Wind Speed %d kt", weather_label::whole, 0.1f, 0, lowest, 10.0f, 0,
                                         knots_per_ms};
// The floor acts on values from the slider: thumb 1 would give 0.05 m and stores 0.1 m.
const weather_control wave_height_control{"Wave Height %3.1f ft", weather_label::tenths, 1.0f / 20.0f, 0, 0.1f,
                                          20.0f, 0, feet_per_metre};
// The thumb counts from 100 m where the value counts from 128 m.
const weather_control visibility_control{"Visibility %d m", weather_label::whole, 100.0f, 128.0f, lowest, 0.01f,
                                         100.0f, 1.0f};
const weather_control clouds_control{"Clouds %d %%", weather_label::whole, 1.0f / 255.0f, 0, lowest, 255.0f, 0,
                                     100.0f};
// At 255 this gives 23.9955 h, shown as 23:59.
const weather_control time_of_day_control{"Time of Day %02d:%02d", weather_label::clock, 0.0941f, 0, lowest,
                                          10.625f, 0, 1.0f};
// At 255 this gives 24.0006 h, which the clock label rounds to the second and shows as 24:00.
const weather_control target_time_control{"Time of Day %02d:%02d", weather_label::clock, 0.09412f, 0, lowest,
                                          10.625f, 0, 1.0f};
const weather_control cloud_base_control{"Cloud Base %d ft", weather_label::whole, 25.0f, 0, lowest, 1.0f / 25.0f, 0,
                                         feet_per_metre};
const weather_control date_control{"Date = %02d / %02d / %04d", weather_label::date, days_a_year / 255.0f, 0, lowest,
                                   255.0f / days_a_year, 0, 1.0f};
const weather_control fog_altitude_control{"Fog Altitude %d ft", weather_label::whole, 25.0f, 0, lowest,
                                           1.0f / 25.0f, 0, feet_per_metre};
const weather_control cloud_thickness_control{"Cloud Thickness %d ft", weather_label::whole, 20.0f, 0, lowest,
                                              1.0f / 20.0f, 0, feet_per_metre};
const weather_control current_from_control{"Current From %d", weather_label::whole, 360.0f / 255.0f, 0, lowest,
                                           255.0f / 360.0f, 0, 1.0f};
const weather_control current_speed_control{"Current Speed %3.1f kt", weather_label::tenths, 0.04f, 0, lowest, 25.0f,
                                            0, knots_per_ms};
const weather_control gust_size_control{"Gust Size %3.1f m", weather_label::tenths, 0.1f, 0, 1.0f, 10.0f, 0, 1.0f};
const weather_control gust_horizontal_control{"Horizontal Speed %3.1f m/s", weather_label::tenths, 0.04f, 0, lowest,
                                              25.0f, 0, 1.0f};
const weather_control gust_vertical_control{"Vertical Speed %3.1f m/s", weather_label::tenths, 0.04f, 0, lowest,
                                            25.0f, 0, 1.0f};
const weather_control water_level_control{"Mean Water Level %3.1f (Act %3.1f) ft", weather_label::water_level, 0.1f,
                                          -level_half_span, lowest, 10.0f, -level_half_span, feet_per_metre};
const weather_control tide_amplitude_control{"Tide Amplitude %3.1f ft", weather_label::tenths, 1.0f / 25.0f, 0,
                                             lowest, 25.0f, 0, feet_per_metre};

weather_control water_level_around(float reference) {
  weather_control c = water_level_control;
  c.from_offset = c.to_offset = reference - level_half_span;
  return c;
}

float control_value(const weather_control& c, float slider) {
  // A thumb read back at a step carries float noise (254.99998 for 255):
  // the step it stands on counts.
  const float step = std::round(slider);
  if (std::fabs(slider - step) < slider_noise) slider = step;
  const float v = slider * c.from_scale + c.from_offset;
  if (c.label == weather_label::date) return std::floor(v + 0.5f);
  return std::max(c.least, v);
}

float control_thumb(const weather_control& c, float value) {
  if (!std::isfinite(value)) return 0.0f;
  // Exactly 2 pi is let through, so a thumb at the right end stays at 255; fmod would give 0 and
  // throw it to the left end. A direction of -pi/2 becomes 3 pi/2 and lands at 191.25.
  if (c.label == weather_label::wind_from && (value < 0.0f || value > 2.0f * math_pi)) {
    value = std::fmod(value, 2.0f * math_pi);
    if (value < 0.0f) value += 2.0f * math_pi;
  }
  return (value - c.to_offset) * c.to_scale;
}

int32_t label_number(float value) {
  // The NaN test comes first because std::clamp lets NaN through, and converting NaN or an
  // out-of-range float to an integer is undefined.
  if (std::isnan(value)) return 0;
  return static_cast<int32_t>(std::clamp(value, -int_limit, int_limit));
}

namespace {

double tenths_number(float value) { return std::isfinite(value) ? static_cast<double>(value) : 0.0; }

}  // namespace

// The format comes from time_of_day_control for the other clock control too, so a change to
// target_time_control's text would not show.
void clock_label(int32_t hour, int32_t minute, char* out, size_t size) {
  std::snprintf(out, size, time_of_day_control.format, hour, minute);
}

float clock_hours(int32_t hour, int32_t minute, int32_t second) {
  return static_cast<float>(hour) + static_cast<float>(minute) / 60.0f + static_cast<float>(second) / 3600.0f;
}

void date_label(int32_t day, int32_t month_index, int32_t year, char* out, size_t size) {
  std::snprintf(out, size, date_control.format, day, month_index + 1, year);
}

void control_label(const weather_control& c, float value, char* out, size_t size, float second, label_numbers numbers) {
  auto whole = [numbers](float v) { return label_number(numbers == label_numbers::nearest ? std::round(v) : v); };
  switch (c.label) {
    case weather_label::whole: std::snprintf(out, size, c.format, whole(value * c.label_scale)); break;
    case weather_label::tenths: std::snprintf(out, size, c.format, tenths_number(value * c.label_scale)); break;
    case weather_label::wind_from: {
      float from = value * c.label_scale - 180.0f;
      if (from < 0.0f) from += 360.0f;
      // A wind from 359.6 degrees comes from the north.
      int32_t shown = whole(from);
      // Rounding, or adding 360 to a tiny negative angle, can reach 360 itself, which is shown as
      // 0.
      if (shown >= 360) shown -= 360;
      std::snprintf(out, size, c.format, shown);
      break;
    }
    case weather_label::clock: {
      // From the whole second the value lies nearest: in single precision
      // 1:01 lies a hair below its minute.
      const double seconds = std::isfinite(value) ? std::round(static_cast<double>(value) * seconds_an_hour) : 0.0;
      // For 1:01 the seconds round to 3660: 1 hour, and the 60 seconds left make 1 minute. Nothing
      // wraps at the day's end, so 24 hours show as 24:00.
      const double hours = std::trunc(seconds / seconds_an_hour);
      const double minutes = std::trunc((seconds - hours * seconds_an_hour) / seconds_a_minute);
      clock_label(label_number(static_cast<float>(hours)), label_number(static_cast<float>(minutes)), out, size);
      break;
    }
    case weather_label::date: {
      int32_t day = 1, month = 0;
      date_of_day(label_number(value), &day, &month);
      date_label(day, month, first_year, out, size);
      break;
    }
    case weather_label::water_level:
      std::snprintf(out, size, c.format, tenths_number(value * c.label_scale), tenths_number(second * c.label_scale));
      break;
  }
}

// Label and slider share a slot number in array 0 of the rects and of the children, which
// show_control and dragged_control rely on to pair them.
void add_control_column(gui_window* w, const int32_t* slots, int32_t count, float x1, float x2, float top,
                        float unit) {
  const float height = control_height * unit, step = control_step * unit;
  float y = top;
  for (int32_t i = 0; i < count; ++i) {
    w->set_rect_slot(0, slots[i], add_rect(w, x1, y, x2, y + height, rk_label, ""));
    y -= step;
    w->set_child_slot(0, slots[i], add_slider(w, x1, y, x2, y + height, 0.0f));
    y -= step;
  }
}

// A missing label or slider is skipped. During a drag keep_thumb should be true, or a floored or
// rounded value would move the thumb under the pointer: wave height at thumb 1 is stored as 0.1 m,
// which stands at thumb 2.
void show_control(gui_window* w, int32_t slot, const weather_control& c, float value, bool keep_thumb, float second,
                  label_numbers numbers) {
  if (gui_rect* label = w->rect_slot(0, slot)) {
    char text[rect_text_size];
    control_label(c, value, text, sizeof text, second, numbers);
    label->set_text(text);
  }
  if (keep_thumb) return;
  if (gui_window* slider = w->child_slot(0, slot)) slider->set_slider_value(control_thumb(c, value));
}

void show_field(gui_window* w, const weather_field& f, bool keep_thumb) {
  show_control(w, f.slot, *f.control, *f.value(), keep_thumb);
}

void drag_field(gui_window* w, const weather_field& f, float slider) {
  *f.value() = control_value(*f.control, slider);
  show_field(w, f, true);
}

bool dragged_control(const gui_window* w, int32_t* slot, float* value) {
  const gui_window* slider = w->active_child();
  // Without this test a null active child would match the first empty slot. On failure slot and
  // value are left as they were.
  if (!slider) return false;
  for (int32_t i = 0; i < slot_count; ++i) {
    if (w->child_slot(0, i) != slider) continue;
    *slot = i;
    *value = slider->slider_value();
    return true;
  }
  return false;
}

weather_date decode_date(float time_offset) {
  // Dates far outside any calendar (or not numbers) count as the first day.
  if (!std::isfinite(time_offset) || std::fabs(time_offset) > 1.0e6f) time_offset = 0.0f;
  // Adding ten years of 24 units keeps the remainder from going negative for offsets down to -240:
  // -12 gives 228, a remainder of 12 and day 183.
  const float frac = std::fmod(time_offset + 240.0f, date_units_a_year);
  weather_date d;
  d.day_of_year = static_cast<int32_t>(frac * days_a_year / date_units_a_year + 0.5f);
  // Taking off the remainder leaves a multiple of 24, up to float error that the 0.5 absorbs.
  // Offset -12 gives -24 and year -1; offset 36 gives 24 and year 1.
  d.year_index = static_cast<int32_t>(std::floor((time_offset - frac) / date_units_a_year + 0.5f));
  date_of_day(d.day_of_year, &d.day, &d.month_index);
  return d;
}

// Day 73 of year index 1 is 4.8 + 24 = 28.8, which decode_date turns back into 73 and 1.
float encode_date(int32_t day_of_year, int32_t year_index) {
  return static_cast<float>(day_of_year) * date_units_a_year / days_a_year +
         static_cast<float>(year_index) * date_units_a_year;
}

void date_of_day(int32_t day_of_year, int32_t* day, int32_t* month_index) {
  // Day 0, which decode_date can return, counts as 1 January. Day 60 loses January's 31 and
  // February's 28 and becomes 1 March.
  int32_t d = std::max(day_of_year, 1);
  int32_t m = 0;
  while (m < 12 && month_days[m] < d) d -= month_days[m++];
  // Past the year's end the day stays in December.
  if (m == 12) {
    m = 11;
    d = month_days[11];
  }
  *day = d;
  *month_index = m;
}

int32_t day_of_year_of(int32_t month, int32_t day) {
  int32_t n = day;
  // The second limit makes a month above 12 add the whole year rather than read past the table;
  // month 1 or less adds nothing. 1 March gives 31 + 28 + 1 = 60.
  for (int32_t m = 0; m + 1 < month && m < 12; ++m) n += month_days[m];
  return n;
}

void show_date(gui_window* w, int32_t slot, int32_t day_of_year, int32_t year_index, bool keep_thumb) {
  if (gui_rect* label = w->rect_slot(0, slot)) {
    int32_t day = 1, month = 0;
    date_of_day(day_of_year, &day, &month);
    char text[rect_text_size];
    date_label(day, month, year_index + first_year, text, sizeof text);
    label->set_text(text);
  }
  if (keep_thumb) return;
  if (gui_window* slider = w->child_slot(0, slot))
    slider->set_slider_value(control_thumb(date_control, static_cast<float>(day_of_year)));
}

namespace {

// A leading whole number as "%d" reads one (blanks, a sign, digits); huge
// ones saturate instead of overflowing.
bool leading_whole(const char* text, long long* out) {
  if (!text) return false;
  char* end = nullptr;
  errno = 0;
  // strtoll stops at the first character that does not fit, so "2010x" reads 2010, and it leaves
  // end at text when there is no number at all.
  const long long v = std::strtoll(text, &end, 10);
  if (end == text) return false;
  *out = v;
  return true;
}

}  // namespace

int32_t parse_year(const char* text) {
  long long year = first_year;
  if (!leading_whole(text, &year)) return first_year;
  // Clamped while still a long long, since narrowing first could wrap a huge number into the
  // range. 1990 gives 2005 and 2500 gives 2200.
  return static_cast<int32_t>(std::clamp<long long>(year, first_year, last_year));
}

bool parse_whole_within(const char* text, int32_t least, int32_t most, int32_t* out) {
  long long v = 0;
  if (!leading_whole(text, &v) || v < least || v > most) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

// Row order must match precipitation_index, whose values are used as row numbers. Codes lie half a
// unit above the row number, away from the whole-number limits in precipitation_of_code. Names
// must differ, because the list is matched by name.
const precipitation_entry precipitation_entries[precipitation_count] = {
    {"Clear", 0, 0, 0, 0, 25000.0f, 0.0f, 0.5f},
    {"Scattered", 0, 0, 0, 0, 20000.0f, 0.2f, 1.5f},
    {"Cloudy", 0, 0, 0, 0, 5000.0f, 0.5f, 2.5f},
    {"Cloudy + Thunders", 0, 0, 0, 1, 5000.0f, 0.5f, 3.5f},
    {"Rain", 1, 0, 0, 0, 5000.0f, 0.5f, 4.5f},
    {"Rain + Thunders", 1, 0, 0, 1, 5000.0f, 0.5f, 5.5f},
    {"Hail", 0, 1, 0, 0, 5000.0f, 0.5f, 6.5f},
    {"Hail + Thunders", 0, 1, 0, 1, 5000.0f, 0.5f, 7.5f},
    {"Snow", 0, 0, 1, 0, 5000.0f, 0.5f, 8.5f},
};

namespace {

enum precipitation_index : int32_t {
  p_clear = 0,
  p_scattered,
  p_cloudy,
  p_cloudy_thunders,
  p_rain,
  p_rain_thunders,
  p_hail,
  p_hail_thunders,
  p_snow,
};
// Below this visibility, m, a cloudy sky counts as overcast.
constexpr float scattered_visibility = 15000.0f;

}  // namespace

// The order decides: snow hides thunder, and thunder without cover or precipitation still counts
// as clear. The table's visibilities lead back to their own rows: under cover, 20000 m is
// Scattered and 5000 m Cloudy.
int32_t precipitation_of_state(bool snow, bool hail, bool rain, bool thunder, bool covered, float visibility) {
  if (snow) return p_snow;
  if (hail) return thunder ? p_hail_thunders : p_hail;
  if (rain) return thunder ? p_rain_thunders : p_rain;
  if (!covered) return p_clear;
  if (thunder) return p_cloudy_thunders;
  return visibility >= scattered_visibility ? p_scattered : p_cloudy;
}

// Runs from the highest limit down, and the limits are exclusive: 8.5 is snow, 1.0 is clear. NaN
// fails the comparisons and gives clear as well.
int32_t precipitation_of_code(float code) {
  for (int32_t i = p_snow; i > p_clear; --i)
    if (code > static_cast<float>(i)) return i;
  return p_clear;
}

gui_window* add_precipitation_list(gui_window* w, float x1, float y1, float x2, float y2) {
  gui_window* list = add_list(w, x1, y1, x2, y2);
  for (const precipitation_entry& e : precipitation_entries) list->add_list_item(e.name);
  return list;
}

int32_t chosen_precipitation(const gui_window* list) {
  if (!list) return -1;
  for (int32_t i = 0; i < precipitation_count; ++i)
    if (list->pressed_caption_is(precipitation_entries[i].name)) return i;
  return -1;
}

void show_precipitation(gui_window* list, int32_t index) {
  // An index of -1, which chosen_precipitation returns for no choice, leaves the list unchanged.
  if (!list || index < 0 || index >= precipitation_count) return;
  list->select_list_item_by_text(precipitation_entries[index].name);
  // The row stays marked as the focused one; left pressed, the next release
  // anywhere on the page would take it as chosen and apply it again.
  list->pressed = 0;
}

// Rect slot array 3 holds the tabs; the pages keep their labels, buttons and
// check boxes in arrays 0 to 2.
const tab_row weather_tab_row{weather_tabs, 3, -0.95f, 0.4f, 0.45f, 3, 1};

void add_weather_tabs(gui_window* w) { add_tab_row(w, weather_tab_row, -1.45f, -1.35f); }

bool pressed_weather_tab(const gui_window* w) {
  const gui_rect* pressed = w->pressed_rect();
  // Testing pressed keeps a null from matching an empty slot.
  for (int32_t i = 0; pressed && i < weather_tab_row.count; ++i)
    if (pressed == w->rect_slot(weather_tab_row.array, weather_tab_row.first_slot + i)) return true;
  return false;
}

// Has to run before the page adds its controls, because clear empties the window.
void begin_weather_page(gui_window* w, const char* caption) {
  w->clear();
  w->open = 1;
  w->set_frame(-1.0f, -1.35f, 1.0f, 1.28f, wk_dialog);
  w->set_caption(caption);
}
