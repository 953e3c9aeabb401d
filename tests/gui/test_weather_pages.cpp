// The weather pages and the situation weather panel on the live world, the
// forecast record and the situation record: the control table both ways,
// the date, the precipitation list, the clock, the real weather from a
// loopback server, the water level and the tabs. Weather messages are
// counted through the session's hook.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "../platform/loopback_http_server.h"
#include "app/globals.h"
#include "devices/sound_buffer.h"
#include "gui/gui.h"
#include "gui/main_pages.h"
#include "gui/weather_parts.h"
#include "ocean_sky/sky.h"
#include "platform/math/math.h"
#include "platform/net/http.h"
#include "platform/win/win.h"
#include "scene/scene_services.h"
#include "support_gui.h"
#include "wait_for.h"

namespace {

// Index in g_scene.sounds where the real weather tests put their own buffer, so that its playing
// flag shows whether a beep was sounded.
constexpr int32_t beep = 7;

int weather_messages = 0;
// Counts a weather message when it goes to every player. Other types, and a message to a single
// slot, pass uncounted, so an expected count of 1 also proves who it was sent to.
void count_message(int32_t type, int32_t slot) {
  if (type == scene_message_weather && slot == every_player_slot) ++weather_messages;
}

// Events a page received through the recorder, and the page it forwards to.
std::vector<int> recorded_events;
page_handler recorded_page = nullptr;
// Stands in for a page's own handler and passes each event on, so the page still works while its
// events are noted. recorded_page must be set before the window gets this handler, since it is
// called without a null check.
void recorder(gui_window* w, int event) {
  recorded_events.push_back(event);
  recorded_page(w, event);
}

// Seconds since 1970 of a universal time, or of a local time of this
// process's zone.
int64_t clock_seconds(bool local, int year, int month, int day, int hour, int minute) {
  // The fields of std::tm count years from 1900 and months from 0. With tm_isdst at -1, mktime
  // works out for itself whether daylight saving applies on that date, which a fixed 0 or 1 could
  // get wrong by an hour.
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_isdst = -1;
  return static_cast<int64_t>(local ? std::mktime(&t) : timegm(&t));
}
int64_t utc_seconds(int year, int month, int day, int hour, int minute) {
  return clock_seconds(false, year, month, day, hour, minute);
}

class weather_pages_test : public ::testing::Test {
 protected:
  // The hook goes in after the reset, with the counter at zero, so each test starts from no
  // messages.
  void SetUp() override {
    reset_world();
    weather_messages = 0;
    netplay_session::scene_message_hook = count_message;
    root.kind = wk_menu_bar;
  }
  // Undoes what a test left in the globals. The sky is released in case a weather request is still
  // out, and the sound slot is emptied because a derived fixture's buffer dies with the fixture
  // while the global pointer would live on.
  void TearDown() override {
    root.clear();
    g_scene.sky.release();
    netplay_session::scene_message_hook = nullptr;
    g_scene.sounds[beep] = nullptr;
    unpin_clock();
    g_overlay.gui_command = 0;
    reset_world();
  }
  // Puts the globals the pages read or write back to a known state. Tests that loop over cases
  // call it again for each case, so that one case's weather cannot leak into the next. The cloud
  // layer is the one flag that starts switched on.
  static void reset_world() {
    g_world = scene_proxie{};
    g_app.at_start_screen = g_app.use_forecast = g_app.use_buffet = g_app.use_tide = g_app.real_weather_on = 0;
    g_app.show_cloud_layer = 1;
    sky& s = g_scene.sky;
    for (rain* box : {&s.rain, &s.hail, &s.snow}) box->reset();
    s.clouds.reset();
    s.thunder = 0;
    g_scene.terrain.wave_height = 1.0f;
    g_scene.terrain.k_bump = 1.0f;
    g_situation = situation{};
  }

  // Opens the page under root and remembers both the window and its handler, which the other
  // helpers use. The window pointer is good until root.clear(). Tests that want a page shown again
  // set page->open to 0 and call this a second time.
  gui_window* open(page_handler p) {
    handler = p;
    root.open_page(p);
    page = root.find_page(p);
    EXPECT_NE(page, nullptr);
    return page;
  }
  gui_window* slider(int32_t slot) const { return page->child_slot(0, slot); }
  // Does by hand what a mouse drag does: moves the thumb, names the slider as the active child,
  // then tells the page. The handler finds the slider through the active child, so that must be
  // set before the event. A failed ASSERT leaves this helper but not the test that called it.
  void drag(int32_t slot, float s) {
    gui_window* c = slider(slot);
    ASSERT_NE(c, nullptr) << slot;
    c->set_slider_value(s);
    page->set_active_child(c);
    handler(page, event_child_dragged);
  }
  // Sends the release that ends a drag. The thumb stays where the last drag put it unless the page
  // itself moves it.
  void let_go(int32_t slot) {
    page->set_active_child(slider(slot));
    handler(page, event_child_changed);
  }
  // A missing label gives "(none)", so a wrong slot shows up as a failed comparison instead of a
  // null access.
  std::string label(int32_t slot) const {
    const gui_rect* r = page->rect_slot(0, slot);
    return r ? r->get_text() : "(none)";
  }
  float thumb(int32_t slot) const { return slider(slot)->slider_value(); }
  gui_rect* find(int32_t kind, const char* text, gui_window** owner = nullptr) {
    gui_rect* r = gui_driver::find(*page, kind, text, owner);
    EXPECT_NE(r, nullptr) << text;
    return r;
  }
  // Sends the click through root, so the gui's own dispatch runs, unlike drag and choose, which
  // call the page handler directly. A text that is not found has already failed in find, and no
  // click follows.
  void click(int32_t kind, const char* text) {
    gui_window* owner = nullptr;
    if (gui_rect* r = find(kind, text, &owner)) driver.click(root, *owner, *r);
  }
  gui_window* list() const { return page->find_child_by_kind(wk_list_box); }
  std::string shown_entry() const { return list()->selected_item_text(); }
  // Selecting the line alone does not reach the page; the event with the list as active child
  // does. The list is left unpressed so that later events do not find it held.
  void choose(const char* entry) {
    gui_window* l = list();
    l->select_list_item_by_text(entry);
    page->set_active_child(l);
    handler(page, event_child_changed);
    l->pressed = 0;
  }
  // The spin boxes in build order: the year, then daylight saving.
  gui_window* spin_box(int n) const {
    // The count goes up for spin boxes alone, because the && skips seen++ for other kinds. With
    // fewer than n + 1 boxes the result is null.
    int seen = 0;
    for (int32_t i = 0; i < page->child_count; ++i)
      if (page->child_at(i)->kind == wk_spin_box && seen++ == n) return page->child_at(i);
    return nullptr;
  }
  std::string box_text(int n) const { return spin_box(n)->find_rect_by_kind(rk_edit)->get_text(); }
  // Changes the text alone. The page takes the number over when the test sends event_enter or
  // clicks an arrow.
  void type_into(int n, const char* text) { spin_box(n)->set_box_text(text); }

  gui_driver driver;
  gui root;
  gui_window* page = nullptr;
  page_handler handler = nullptr;
};

// ---------------------------------------------------------------- the control table

TEST_F(weather_pages_test, sliders_set_the_values_their_labels_show) {
  // One drag: s is the thumb's place on a travel of 0 to 255, and label is the text the slot must
  // then show.
  struct drag_case {
    page_handler page;
    int32_t slot;
    float s;
    const char* label;
  };
  // The expected texts follow from the scales. Visibility is 128 + 100 * s, so 255 gives 25628 m.
  // Wind at 64 blows towards 64 / 255 * 360 = 90.35 degrees, so it comes from 270. Wind speed at
  // 100 is 10 m/s, or 19.45 kt, cut to 19. Cloud base at 40 is 1000 m, or 3280 ft.
  const drag_case cases[] = {
      {weather_time_page, 3, 0, "Wave Height 0.3 ft"},
      {weather_time_page, 4, 0, "Visibility 128 m"},
      {weather_time_page, 4, 255, "Visibility 25628 m"},
      {weather_time_page, 1, 0, "Wind From 180"},
      {weather_time_page, 1, 255, "Wind From 180"},
      {weather_time_page, 1, 64, "Wind From 270"},
      {weather_time_page, 2, 100, "Wind Speed 19 kt"},
      {weather_time_page, 5, 51, "Clouds 20 %"},
      {weather_time_page, 7, 255, "Time of Day 23:59"},
      {weather_time_page, 8, 40, "Cloud Base 3280 ft"},
      {weather_time_page, 9, 0, "Date = 01 / 01 / 2005"},
      {weather_time_page, 9, 255, "Date = 31 / 12 / 2005"},
      {weather_time_page, 11, 4, "Fog Altitude 328 ft"},
      {weather_time_page, 12, 50, "Cloud Thickness 3280 ft"},
      {forecast_weather_page, 7, 255, "Time of Day 24:00"},
      {forecast_weather_page, 2, 200, "Wind Speed 38 kt"},
      {forecast_weather_page, 3, 0, "Wave Height 0.3 ft"},
      {advanced_weather_page, 1, 0, "Current From 0"},
      {advanced_weather_page, 2, 25, "Current Speed 1.9 kt"},
      {advanced_weather_page, 3, 5, "Gust Size 1.0 m"},
      {advanced_weather_page, 3, 100, "Gust Size 10.0 m"},
      {advanced_weather_page, 4, 50, "Horizontal Speed 2.0 m/s"},
      {advanced_weather_page, 5, 25, "Vertical Speed 1.0 m/s"},
      {advanced_weather_page, 7, 50, "Tide Amplitude 6.6 ft"},
      {advanced_weather_page, 8, 255, "Time of Day 23:59"},
  };
  for (const drag_case& c : cases) {
    reset_world();
    // Offset 0 is 1 January 2005. The date slider moves the day within the year held here, so the
    // expected labels depend on it.
    g_world.time_offset = 0;
    open(c.page);
    drag(c.slot, c.s);
    EXPECT_EQ(label(c.slot), c.label) << c.label;
    root.clear();
  }
}

TEST_F(weather_pages_test, the_live_values_behind_the_sliders) {
  open(weather_time_page);
  drag(3, 0);
  EXPECT_FLOAT_EQ(g_scene.terrain.wave_height, 0.1f) << "never below 0.1 m";
  drag(4, 0);
  EXPECT_FLOAT_EQ(g_world.fog_air, 128.0f);
  drag(4, 255);
  EXPECT_FLOAT_EQ(g_world.fog_air, 25628.0f);
  drag(1, 255);
  EXPECT_NEAR(g_world.wind_direction, 2.0f * math_pi, 1e-5f);
  drag(7, 255);
  // The live clock's travel ends at 23.9955, just short of midnight: 0.9955 * 60 = 59.7, so the
  // label reads 23:59. The forecast page's travel reaches 24:00 instead.
  EXPECT_NEAR(g_world.time_of_day, 23.9955f, 1e-4f);
  drag(2, 200);
  EXPECT_FLOAT_EQ(g_world.wind_speed, 20.0f);
  EXPECT_NEAR(g_world.wind_z, 20.0f, 1e-4f) << "the wind vector follows";
  // Moving the wind sets the wave height to a quarter of the speed: 20 m/s gives 5 m. The wave
  // label is not rewritten by that drag and keeps the text of the first one until a frame event
  // comes.
  EXPECT_FLOAT_EQ(g_scene.terrain.wave_height, 5.0f) << "the sea follows the wind";
  EXPECT_FLOAT_EQ(g_scene.terrain.k_bump, 1.0f);
  EXPECT_EQ(label(3), "Wave Height 0.3 ft") << "the wave label stays";
  drag(12, 50);
  EXPECT_FLOAT_EQ(g_scene.sky.clouds.thickness, 1000.0f);
  // Each frame the wave label shows the sea's actual height and period.
  g_scene.terrain.wave_amplitude.store(1.0f);
  weather_time_page(page, event_frame);
  EXPECT_EQ(label(3), "Act Wave Height 3.3 ft ( 4.6 sec )");
}

TEST_F(weather_pages_test, a_release_elsewhere_does_not_choose_the_shown_entry_again) {
  g_scene.sky.rain.set_intensity(1);
  open(weather_time_page);
  ASSERT_EQ(shown_entry(), "Rain");
  drag(4, 0);
  // The weather is moved away from what choosing "Rain" would write. If the page took the check
  // box's event for a choice in the list, visibility would jump to 5000 m and the rain would
  // change as well.
  g_scene.sky.rain.set_intensity(0.5f);
  click(rk_check_box, "Show Cloud Layer");
  EXPECT_FLOAT_EQ(g_world.fog_air, 128.0f) << "not the entry's 5000 m";
  EXPECT_FLOAT_EQ(g_scene.sky.rain.intensity(), 0.5f);
  EXPECT_EQ(shown_entry(), "Rain") << "still marked";
}

TEST_F(weather_pages_test, filling_puts_each_thumb_where_its_value_lies) {
  g_world.fog_air = 25000;
  g_world.set_wind(30, 0);
  g_world.time_offset = 0;
  open(weather_time_page);
  // (25000 - 128) / 100 is 248.72, and filling puts the thumb on the nearest whole step, 249.
  EXPECT_FLOAT_EQ(thumb(4), 249.0f);
  EXPECT_EQ(label(1), "Wind From 180");
  // At a tenth of a m/s per step, 30 m/s would need a thumb at 300. The thumb is held at 255, but
  // the label is worked out from the world's value: 30 * 1.945 = 58.35, cut to 58.
  EXPECT_FLOAT_EQ(thumb(2), 255.0f) << "a wind beyond the travel sits at the end";
  EXPECT_EQ(label(2), "Wind Speed 58 kt") << "the label still shows the real speed";
  EXPECT_EQ(label(9), "Date = 01 / 01 / 2005");
  EXPECT_EQ(box_text(0), "2005");
  root.clear();

  g_world.forecast_target[0] = -0.5f * math_pi;
  g_world.forecast_target[1] = 0;
  open(forecast_weather_page);
  // The slider runs from 0 to 2 pi, so -pi/2 is first turned into 3 pi/2. One radian is 255 / (2
  // pi) = 40.58451 steps, which puts the thumb at 191.25. Blowing towards 270 degrees means coming
  // from 90.
  EXPECT_NEAR(thumb(1), 1.5f * math_pi * 40.58451f, 1e-3f) << "a westward target from -pi..pi, wrapped";
  EXPECT_EQ(label(1), "Wind From 90");
  drag(2, 200);
  // Forecast waves follow the forecast wind as the live ones do: 20 m/s gives 5 m, and at 0.05 m
  // per step the wave thumb moves to 100.
  EXPECT_FLOAT_EQ(g_world.forecast_target[2], 5.0f);
  EXPECT_FLOAT_EQ(thumb(3), 100.0f);
  root.clear();

  g_world.tide_amp = 2;
  open(advanced_weather_page);
  EXPECT_FLOAT_EQ(thumb(7), 50.0f);
  EXPECT_EQ(label(1), "Current From 180") << "no current: atan2(0, 0) is 0";
  EXPECT_EQ(label(2), "Current Speed 0.0 kt");
}

TEST_F(weather_pages_test, values_that_are_not_numbers_show_0_and_put_the_thumb_at_the_start) {
  g_world.fog_air = std::nanf("");
  // Far outside the int range, where converting a float to int is undefined in C++. The label has
  // to stop at 2147483520, the largest float below 2 to the power of 31.
  g_world.cloud_base = 1.0e30f;
  g_world.time_of_day = -std::numeric_limits<float>::infinity();
  open(weather_time_page);
  EXPECT_EQ(label(4), "Visibility 0 m");
  EXPECT_EQ(thumb(4), 0.0f);
  EXPECT_EQ(label(8), "Cloud Base 2147483520 ft") << "clamped before the conversion";
  EXPECT_EQ(thumb(7), 0.0f);
  // The thumb is first moved off the start; otherwise a slider that ignored the NaN would pass as
  // well.
  slider(4)->set_slider_value(200);
  slider(4)->set_slider_value(std::nanf(""));
  EXPECT_EQ(thumb(4), 0.0f) << "the slider itself puts a NaN at the start";
  EXPECT_EQ(label_number(std::nanf("")), 0);
  // label_number cuts towards zero, so -3.7 becomes -3 and not -4.
  EXPECT_EQ(label_number(-3.7f), -3);
}

TEST_F(weather_pages_test, moving_current_speed_first_keeps_the_direction_shown) {
  g_world.current_x = 2.0f;  // flowing east: it comes from 270
  open(advanced_weather_page);
  EXPECT_EQ(label(1), "Current From 270");
  // The speed drag keeps the vector's direction and changes its length: 25 steps of 0.04 make 1
  // m/s, still along x. Had the page begun from a direction of 0, the current would have swung
  // round to z.
  drag(2, 25);
  EXPECT_NEAR(g_world.current_x, 1.0f, 1e-5f);
  EXPECT_NEAR(g_world.current_z, 0.0f, 1e-5f);
}

// ---------------------------------------------------------------- the date

TEST(weather_date, the_date_float_decodes_and_encodes_back) {
  const weather_date first = decode_date(0);
  EXPECT_EQ(first.day_of_year, 0);
  EXPECT_EQ(first.day, 1);
  EXPECT_EQ(first.month_index, 0);
  EXPECT_EQ(first.year_index, 0);
  // Every seventh year is enough to catch a loss of precision in the float as the counter grows,
  // while each day from 1 to 364 must come back exactly.
  for (int32_t year = 0; year < 40; year += 7) {
    // Day 365 is the next year's day 0: the counter cannot tell them apart.
    for (int32_t day = 1; day <= 364; ++day) {
      const weather_date d = decode_date(encode_date(day, year));
      ASSERT_EQ(d.day_of_year, day) << year;
      ASSERT_EQ(d.year_index, year) << day;
    }
  }
  // Days count from 1, so day 365 is 31 December, and 0 is read as 1 January too. Months come back
  // from 0, so 11 is December.
  int32_t day = 0, month = 0;
  date_of_day(365, &day, &month);
  EXPECT_EQ(day, 31);
  EXPECT_EQ(month, 11);
  date_of_day(0, &day, &month);
  EXPECT_EQ(day, 1);
  EXPECT_EQ(month, 0);
  // day_of_year_of takes the month counted from 1, while decode_date gives it from 0: March goes
  // in as 3 and comes out as 2.
  const weather_date march = decode_date(encode_date(day_of_year_of(3, 1), 1));
  EXPECT_EQ(march.day, 1);
  EXPECT_EQ(march.month_index, 2);
  EXPECT_EQ(decode_date(std::nanf("")).year_index, 0) << "not a date: the first day";
}

// ---------------------------------------------------------------- precipitation

TEST_F(weather_pages_test, choosing_an_entry_sets_the_weather_of_the_table) {
  // Each entry is tried both in flight and at the start screen, where choosing one must leave the
  // cloud cover alone.
  for (bool menu : {false, true}) {
    for (const precipitation_entry& e : precipitation_entries) {
      reset_world();
      g_app.at_start_screen = menu ? 1 : 0;
      // Neither value comes from the table. A fog altitude of 777 shows that it was copied from
      // the cloud base, and a cover still at 0.9 shows that the start screen left it alone.
      g_world.cloud_base = 777;
      g_scene.sky.clouds.set_cover(0.9f);
      open(weather_time_page);
      // Reset after the page is open, so the count covers the choice and nothing that opening did.
      weather_messages = 0;
      choose(e.name);
      const sky& s = g_scene.sky;
      EXPECT_EQ(s.rain.intensity(), e.rain) << e.name;
      EXPECT_EQ(s.hail.intensity(), e.hail) << e.name;
      EXPECT_EQ(s.snow.intensity(), e.snow) << e.name;
      EXPECT_EQ(s.thunder, e.thunder) << e.name;
      EXPECT_EQ(g_world.fog_air, e.visibility) << e.name;
      EXPECT_EQ(g_world.fog_alt, 777.0f) << e.name;
      EXPECT_FLOAT_EQ(s.clouds.get_cover(), menu ? 0.9f : e.cover) << e.name << " in menu " << menu;
      char visibility[64];
      std::snprintf(visibility, sizeof visibility, "Visibility %d m", static_cast<int>(e.visibility));
      EXPECT_EQ(label(4), visibility);
      EXPECT_EQ(label(11), "Fog Altitude 2549 ft");
      EXPECT_EQ(weather_messages, 1) << e.name;
      // Opened again, the page shows the entry it chose.
      page->open = 0;
      open(weather_time_page);
      // The entry is read back from the weather itself. At the start screen the cover stayed at
      // 0.9, so a choice such as "Clear" would no longer read back as itself.
      if (!menu) {
        EXPECT_EQ(shown_entry(), e.name);
      }
      root.clear();
    }
  }
}

TEST_F(weather_pages_test, the_entry_shown_for_a_weather) {
  struct state_case {
    bool snow, hail, rain, thunder, covered;
    float visibility;
    const char* entry;
  };
  // The rows fix the order of the tests: snow wins over everything, then hail, then rain, and
  // cloud cover decides last. Without precipitation or cover the answer is "Clear" even with
  // thunder. With cover and no thunder, visibility of 15000 m or more is "Scattered" and 14999 is
  // "Cloudy".
  const state_case cases[] = {
      {true, true, true, true, true, 100, "Snow"},
      {false, true, true, true, true, 100, "Hail + Thunders"},
      {false, true, false, false, true, 100, "Hail"},
      {false, false, true, true, true, 100, "Rain + Thunders"},
      {false, false, true, false, false, 100, "Rain"},
      {false, false, false, true, false, 100, "Clear"},
      {false, false, false, true, true, 100, "Cloudy + Thunders"},
      {false, false, false, false, true, 15000, "Scattered"},
      {false, false, false, false, true, 14999, "Cloudy"},
  };
  for (const state_case& c : cases)
    EXPECT_STREQ(precipitation_entries[precipitation_of_state(c.snow, c.hail, c.rain, c.thunder, c.covered,
                                                              c.visibility)].name,
                 c.entry);
  struct code_case {
    float code;
    const char* entry;
  };
  // A forecast holds its precipitation as one number. The cases sit at and between the borders:
  // 8.0 is still hail with thunder while 8.5 is snow, and 1.0 is still clear while 1.5 is
  // scattered.
  const code_case codes[] = {{8.5f, "Snow"}, {8.0f, "Hail + Thunders"}, {6.5f, "Hail"}, {4.5f, "Rain"},
                             {1.5f, "Scattered"}, {1.0f, "Clear"}, {0.5f, "Clear"}};
  for (const code_case& c : codes)
    EXPECT_STREQ(precipitation_entries[precipitation_of_code(c.code)].name, c.entry) << c.code;

  g_world.forecast_target[10] = 8.0f;
  open(forecast_weather_page);
  EXPECT_EQ(shown_entry(), "Hail + Thunders");
  // A page already open reads the record again on event_reshown, so a target changed elsewhere
  // appears in the list.
  g_world.forecast_target[10] = 8.5f;
  handler(page, event_reshown);
  EXPECT_EQ(shown_entry(), "Snow");
}

TEST_F(weather_pages_test, the_forecast_page_edits_only_the_record) {
  // Target 6 is the cloud base here: choosing an entry copies it to the fog altitude in target 7,
  // as the live page does with its own pair. Target 8 gets a value so that an unwanted write to it
  // would show.
  g_world.forecast_target[6] = 400;
  g_world.forecast_target[8] = 1234;
  // Kept to prove that the choice left the live visibility alone.
  const float fog = g_world.fog_air;
  open(forecast_weather_page);
  choose("Scattered");
  EXPECT_FLOAT_EQ(g_world.forecast_target[10], 1.5f);
  EXPECT_FLOAT_EQ(g_world.forecast_target[3], 20000.0f);
  EXPECT_FLOAT_EQ(g_world.forecast_target[4], 0.2f);
  EXPECT_FLOAT_EQ(g_world.forecast_target[7], 400.0f);
  EXPECT_FLOAT_EQ(g_world.forecast_target[8], 1234.0f) << "the entry the page does not own";
  EXPECT_EQ(label(5), "Clouds 20 %");
  EXPECT_EQ(g_world.fog_air, fog);
  EXPECT_EQ(weather_messages, 0);

  g_world.now_ms = 4242;
  click(rk_picture_button_white, "Generate Forecast");
  char wind[64];
  // The expected text is worked out from the record after the click, so the test relies on no
  // particular generated forecast. The cast cuts the knots to a whole number just as the label
  // does.
  std::snprintf(wind, sizeof wind, "Wind Speed %d kt", static_cast<int>(g_world.forecast_target[1] * 1.945f));
  EXPECT_EQ(label(2), wind) << "the new targets at once";

  click(rk_picture_button_white, "Enable forecast");
  EXPECT_EQ(g_app.use_forecast, 1);
  EXPECT_FLOAT_EQ(g_world.forecast_start[5], g_world.time_of_day) << "the drift starts now";
  click(rk_picture_button_white, "Enable forecast");
  EXPECT_EQ(g_app.use_forecast, 0);
}

// ---------------------------------------------------------------- the clock

TEST_F(weather_pages_test, hour_plus_moves_the_clock_one_hour_through_the_scene_update) {
  // Longitude, zone and daylight saving all start at 0, so the single change follow_time_zone can
  // see later is the hour added by the arrow.
  g_world.camera_east = 0;
  g_world.daylight_saving = 0;
  g_world.time_zone = 0;
  g_world.time_of_day = 10;
  open(weather_time_page);
  EXPECT_EQ(box_text(1), "0");
  gui_window* box = spin_box(1);
  driver.click(root, *box, *box->find_rect_by_kind(rk_up_arrow));
  EXPECT_EQ(g_world.daylight_saving, 1);
  EXPECT_FLOAT_EQ(g_world.time_of_day, 11.0f);
  // The arrow has already moved the clock from 10 to 11. The scene update must see that hour as
  // settled; if it took the new daylight saving for a fresh zone change, the clock would go to 12.
  follow_time_zone(g_world);
  EXPECT_FLOAT_EQ(g_world.time_of_day, 11.0f) << "one hour, not two";
  EXPECT_EQ(label(7), "Time of Day 11:00");
  EXPECT_EQ(weather_messages, 1) << "an arrow sends the weather";

  type_into(1, "9");
  weather_time_page(page, event_enter);
  EXPECT_EQ(g_world.daylight_saving, 1) << "outside -5..5: unchanged";
  type_into(1, "x");
  weather_time_page(page, event_enter);
  EXPECT_EQ(g_world.daylight_saving, 1);
  EXPECT_EQ(weather_messages, 1) << "Enter sends none";
  drag(5, 10);
  EXPECT_EQ(weather_messages, 2) << "a drag step does";

  // An arrow on a number past the int range saturates; it is out of range
  // for daylight saving all the same.
  type_into(1, "99999999999");
  // The box keeps the saturated number although the page refuses it, so the text and the stored
  // daylight saving differ from here on.
  driver.click(root, *box, *box->find_rect_by_kind(rk_up_arrow));
  EXPECT_EQ(box_text(1), "2147483647");
  EXPECT_EQ(g_world.daylight_saving, 1);
}

TEST_F(weather_pages_test, typed_years_stay_within_2005_to_2200) {
  struct year_case {
    const char* typed;
    const char* shown;
    int32_t year_index;
  };
  const year_case cases[] = {
      {"1999", "2005", 0}, {"99999999999", "2200", 195}, {"-99999999999", "2005", 0},
      {"abc", "2005", 0},  {"2030", "2030", 25},          {" 2012", "2012", 7},
  };
  // Day 100 lies well inside the year, so a typed year that also disturbed the day would be
  // noticed.
  g_world.time_offset = encode_date(100, 3);
  open(weather_time_page);
  for (const year_case& c : cases) {
    type_into(0, c.typed);
    weather_time_page(page, event_enter);
    EXPECT_EQ(box_text(0), c.shown) << c.typed;
    const weather_date d = decode_date(g_world.time_offset);
    EXPECT_EQ(d.year_index, c.year_index) << c.typed;
    EXPECT_EQ(d.day_of_year, 100) << c.typed;
  }
  EXPECT_EQ(weather_messages, 0);
}

TEST_F(weather_pages_test, set_time_to_now_takes_the_date_of_the_zone) {
  struct now_case {
    int64_t utc;
    int32_t zone;
    float time_of_day;
    int32_t day_of_year, year_index;
    const char* date;
    const char* time;
  };
  // The zone is added to the universal time before the date is taken. 23:30 on 10 March plus 2
  // hours is 01:30 on the 11th, day 31 + 28 + 11 = 70. The same shift carries 31 December into
  // year 22 (2027), and -3 hours carries 1 January 2027 back to day 365 of year 21.
  const now_case cases[] = {
      {utc_seconds(2026, 3, 10, 23, 30), 2, 1.5f, 31 + 28 + 11, 21, "Date = 11 / 03 / 2026", "Time of Day 01:30"},
      {utc_seconds(2026, 12, 31, 23, 30), 2, 1.5f, 1, 22, "Date = 01 / 01 / 2027", "Time of Day 01:30"},
      {utc_seconds(2027, 1, 1, 0, 30), -3, 21.5f, 365, 21, "Date = 31 / 12 / 2026", "Time of Day 21:30"},
      {utc_seconds(2026, 6, 15, 12, 0), 0, 12.0f, 166, 21, "Date = 15 / 06 / 2026", "Time of Day 12:00"},
  };
  for (const now_case& c : cases) {
    pin_clock(c.utc);
    g_world.time_zone = c.zone;
    open(weather_time_page);
    weather_messages = 0;
    click(rk_picture_button_white, "Set Time to Now");
    EXPECT_FLOAT_EQ(g_world.time_of_day, c.time_of_day) << c.date;
    // The counter cannot tell 31 December from the next 1 January: compare
    // the encoded date.
    EXPECT_FLOAT_EQ(g_world.time_offset, encode_date(c.day_of_year, c.year_index)) << c.date;
    // For 31 December the label cannot be read back from the counter, which would give 1 January;
    // it has to come from the date just set.
    EXPECT_EQ(label(9), c.date);
    EXPECT_EQ(label(7), c.time);
    EXPECT_EQ(weather_messages, 1);
    root.clear();
  }
}

TEST_F(weather_pages_test, the_check_boxes_store_their_flags) {
  open(weather_time_page);
  click(rk_check_box, "Show Cloud Layer");
  EXPECT_EQ(g_app.show_cloud_layer, 0);
  click(rk_check_box, "Update Real Weather");
  EXPECT_EQ(g_app.real_weather_on, 1);
  // The flag is changed behind the page's back, so the box can be right again only if showing the
  // page refills it.
  g_app.real_weather_on = 0;
  page->open = 0;
  open(weather_time_page);
  EXPECT_EQ(find(rk_check_box, "Update Real Weather")->checked, 0) << "shown again: refilled";
}

// ---------------------------------------------------------------- real weather

class real_weather_page_test : public weather_pages_test {
 protected:
  void SetUp() override {
    // The base set-up goes first because it resets the world, which would wipe out the camera
    // position set below.
    weather_pages_test::SetUp();
    g_sound.sound_on = 1;
    g_scene.sounds[beep] = &beeper;
    g_world.camera_north = 52.5f;
    g_world.camera_east = 13.25f;
  }
  // The server's port is known only once it is running, so the address is written for each test
  // after the server is built and before the button is clicked.
  void point_at(const loopback_http_server& server) {
    std::snprintf(g_world.weather_url, sizeof g_world.weather_url, "http://127.0.0.1:%d", server.port());
  }
  // Builds the request's path with the page's own function and no host in front, for the server to
  // match. The coordinates must equal the camera position from SetUp, or the route would not be
  // found.
  static std::string path() { return weather_request_url("", g_world.weather_key, 52.5f, 13.25f); }
  // Frames as the scene runs them (the sky polls, the page updates) until
  // the request is gone.
  void frames_until_answered() {
    // Each round polls the sky before the page gets its frame, as the page learns of the answer by
    // finding the request gone. The frame after the wait makes sure the page has run at least once
    // in that state.
    wait_for([] { return !g_scene.sky.weather_request; },
             [this] {
               g_scene.sky.poll_weather_request();
               weather_time_page(page, event_frame);
             });
    weather_time_page(page, event_frame);
  }

  sound_buffer beeper;
};

TEST_F(real_weather_page_test, frames_go_on_while_the_service_is_slow_then_the_page_refills_once) {
  loopback_http_server::route slow{path(), loopback_http_server::reply(200, R"({"wind":{"speed":12,"deg":0},"x":0})")};
  // The server holds this answer back until open_gate, which makes "still waiting" a state the
  // test controls rather than a matter of timing.
  slow.gated = true;
  loopback_http_server server({slow});
  point_at(server);
  open(weather_time_page);
  click(rk_picture_button_white, "Get Real Weather");
  ASSERT_NE(g_scene.sky.weather_request, nullptr) << "asked on the sky's thread";
  // Kept to compare identity: a second click that replaced the request would leave a different
  // pointer behind.
  const http_request* first = g_scene.sky.weather_request.get();
  click(rk_picture_button_white, "Get Real Weather");
  EXPECT_EQ(g_scene.sky.weather_request.get(), first) << "a click while one runs starts none";
  EXPECT_FALSE(beeper.playing);
  // The frames run while the answer is out.
  for (int k = 0; k < 5; ++k) {
    g_scene.sky.poll_weather_request();
    weather_time_page(page, event_frame);
  }
  EXPECT_EQ(g_scene.sky.weather_request.get(), first) << "still out";
  EXPECT_FALSE(beeper.playing);
  server.open_gate();
  frames_until_answered();
  EXPECT_TRUE(beeper.playing) << "the beep";
  EXPECT_EQ(weather_messages, 1);
  // 12 m/s * 1.945 is 23.34 kt, cut to 23.
  EXPECT_EQ(label(2), "Wind Speed 23 kt") << "refilled";
  EXPECT_EQ(server.request_count(), 1);
  // With the flag cleared, further frames show that the end of a request is handled once, with no
  // second beep or message.
  beeper.playing = false;
  for (int k = 0; k < 3; ++k) weather_time_page(page, event_frame);
  EXPECT_FALSE(beeper.playing);
  EXPECT_EQ(weather_messages, 1);
}

TEST_F(real_weather_page_test, a_failed_request_beeps_and_keeps_the_weather) {
  // The body carries a wind of 30 m/s on purpose: if the page ignored the status 500 and read it,
  // the wind would no longer be 3 m/s. The beep and the message still come, since they mark the
  // end of the request and not its success.
  loopback_http_server server({{path(), loopback_http_server::reply(500, R"({"wind":{"speed":30},"x":0})")}});
  point_at(server);
  g_world.set_wind(3, 0);
  open(weather_time_page);
  click(rk_picture_button_white, "Get Real Weather");
  frames_until_answered();
  EXPECT_TRUE(beeper.playing);
  EXPECT_FLOAT_EQ(g_world.wind_speed, 3.0f);
  // 3 m/s is 5.835 kt; the live page's label cuts it to 5.
  EXPECT_EQ(label(2), "Wind Speed 5 kt");
  EXPECT_EQ(weather_messages, 1);
}

TEST_F(real_weather_page_test, a_stalled_service_never_holds_the_frames) {
  loopback_http_server server({{path(), loopback_http_server::reply(200, "{}"), 0, true}});
  point_at(server);
  open(weather_time_page);
  click(rk_picture_button_white, "Get Real Weather");
  for (int k = 0; k < 10; ++k) {
    g_scene.sky.poll_weather_request();
    weather_time_page(page, event_frame);
  }
  ASSERT_NE(g_scene.sky.weather_request, nullptr);
  EXPECT_FALSE(g_scene.sky.weather_request->done());
  // Drops the request while the server still stands. The server is a local and is destroyed at the
  // end of this test, before TearDown makes its own release.
  g_scene.sky.release();
}

// ---------------------------------------------------------------- the water level

TEST_F(weather_pages_test, the_water_level_slider_centres_on_the_level_it_reached) {
  g_world.tide_alt = 3;
  open(advanced_weather_page);
  // The slider works as an offset from the level held when it was last centred, at 0.1 m per step.
  // From 3 m, a thumb at 255 adds 127.5 * 0.1 = 12.75 and gives 15.75 m.
  EXPECT_FLOAT_EQ(thumb(6), 127.5f);
  drag(6, 255);
  EXPECT_FLOAT_EQ(g_world.tide_alt, 15.75f);
  g_world.water_level = g_world.tide_alt;
  advanced_weather_page(page, event_frame);
  EXPECT_EQ(label(6), "Mean Water Level 51.7 (Act 51.7) ft");
  // Letting go takes the level reached as the new starting point and centres the thumb again.
  // Without that, the next drag to the middle would go back to 3 m.
  let_go(6);
  EXPECT_FLOAT_EQ(thumb(6), 127.5f);
  drag(6, 127.5f);
  EXPECT_FLOAT_EQ(g_world.tide_alt, 15.75f) << "the next drag starts from the new level";

  // A level set elsewhere (a situation, a peer) while the page was away.
  page->open = 0;
  // The page must take -4 as its new starting point on being shown. Working on from the old one, a
  // thumb in the middle would put the level back to 15.75.
  g_world.tide_alt = -4;
  open(advanced_weather_page);
  EXPECT_FLOAT_EQ(thumb(6), 127.5f);
  drag(6, 127.5f);
  EXPECT_FLOAT_EQ(g_world.tide_alt, -4.0f) << "no jump";
  g_world.water_level = -3;
  advanced_weather_page(page, event_frame);
  EXPECT_EQ(label(6), "Mean Water Level -13.1 (Act -9.8) ft") << "the actual level each frame";
}

TEST_F(weather_pages_test, the_toggles_store_their_flags) {
  open(advanced_weather_page);
  click(rk_picture_button_white, "Wind Buffets");
  click(rk_picture_button_white, "Dynamic Tide");
  EXPECT_EQ(g_app.use_buffet, 1);
  EXPECT_EQ(g_app.use_tide, 1);
  click(rk_picture_button_white, "Dynamic Tide");
  EXPECT_EQ(g_app.use_tide, 0);
  EXPECT_EQ(weather_messages, 0);
}

// ---------------------------------------------------------------- the tabs

TEST_F(weather_pages_test, the_tabs_ask_for_their_page_and_hide_this_one) {
  const page_handler pages[] = {weather_time_page, forecast_weather_page, advanced_weather_page};
  const char* tabs[] = {"Weather", "Forecast", "Advanced"};
  for (page_handler p : pages) {
    for (int t = 0; t < 3; ++t) {
      open(p);
      // Set before the recorder becomes the window's handler, because the click below sends events
      // through it at once.
      recorded_page = p;
      recorded_events.clear();
      page->handler = recorder;
      weather_messages = 0;
      click(rk_tab, tabs[t]);
      // The three tabs ask for commands 18, 19 and 20 in the order of the tabs array, whichever
      // page they are clicked on. A page's own tab hides it too.
      EXPECT_EQ(g_overlay.gui_command, 18 + t) << tabs[t];
      EXPECT_EQ(page->open, 0);
      EXPECT_EQ(std::count(recorded_events.begin(), recorded_events.end(), event_close), 0)
          << "hidden without a close event";
      EXPECT_EQ(weather_messages, p == weather_time_page ? 1 : 0);
      g_overlay.gui_command = 0;
      root.clear();
    }
  }
}

// ---------------------------------------------------------------- the situation panel

// The situation editor's way of hosting the panel: the record's rectangle,
// the panel opened on the host and found as its last plain panel.
void panel_host(gui_window* w, int event) {
  if (event != event_build) return;
  w->clear();
  w->open = 1;
  w->set_frame(-1.2f, -1.2f, 1.2f, 1.2f, wk_dialog);
  // The rectangle must be in the record before the panel is opened, since the panel takes its
  // place from it: x runs from -1.36 to -0.36, which gives the width of 1.0 the test expects.
  g_situation.child_x1 = -0.68f * 2.0f;
  g_situation.child_x2 = -0.18f * 2.0f;
  g_situation.child_y1 = -0.66f * 1.5f;
  g_situation.child_y2 = 0.12f * 1.5f;
  w->open_page(situation_weather_panel);
}

// Gives the live world values that differ from the records under test, so a panel that wrote to
// the world, or showed it in place of the record, would be found out.
class weather_panel_test : public weather_pages_test {
 protected:
  void SetUp() override {
    weather_pages_test::SetUp();
    g_world.fog_air = 9000;
    g_world.wind_speed = 5;
    g_world.time_of_day = 8;
    g_world.time_offset = encode_date(100, 7);
    g_scene.sky.clouds.set_cover(0.4f);
  }
  // Points page and handler at the panel inside the host, so the inherited helpers such as drag,
  // label and choose work on it unchanged.
  void open_panel() {
    root.open_page(panel_host);
    host = root.find_page(panel_host);
    ASSERT_NE(host, nullptr);
    page = host->find_last_child_by_kind(wk_panel);
    ASSERT_NE(page, nullptr);
    handler = situation_weather_panel;
  }
  // The live world the panel must not touch.
  void expect_live_unchanged() const {
    EXPECT_EQ(g_world.fog_air, 9000.0f);
    EXPECT_EQ(g_world.wind_speed, 5.0f);
    EXPECT_EQ(g_world.time_of_day, 8.0f);
    EXPECT_EQ(g_world.time_offset, encode_date(100, 7));
    EXPECT_FLOAT_EQ(g_scene.sky.clouds.get_cover(), 0.4f);
    EXPECT_EQ(g_scene.sky.rain.intensity(), 0.0f);
    EXPECT_EQ(weather_messages, 0);
  }

  gui_window* host = nullptr;
};

TEST_F(weather_panel_test, the_panel_lies_over_the_hosts_rectangle_and_shows_the_record) {
  g_situation.wind_speed = 10;
  g_situation.wind_beta = 0;
  g_situation.fog_air = 12000;
  g_situation.low_clouds = 0.5f;
  g_situation.rain_level = 512;
  g_situation.time_of_day = 14.5f;
  g_situation.time_offset = encode_date(364, 2);
  open_panel();
  const gui_rect* frame = page->find_rect_by_kind(rk_frame);
  ASSERT_NE(frame, nullptr);
  EXPECT_FLOAT_EQ(frame->x1, -1.36f);
  EXPECT_FLOAT_EQ(frame->y2, 0.18f);
  EXPECT_TRUE(frame->filled);
  EXPECT_EQ(frame->fill_colour[3], 128);
  EXPECT_NEAR(page->width, 1.0f, 1e-6f);
  // Rain levels in the record are in 1024ths, so 512 is an intensity of 0.5.
  EXPECT_EQ(shown_entry(), "Rain") << "512 is rain at half strength";
  EXPECT_EQ(label(2), "Wind Speed 19 kt");
  EXPECT_EQ(label(1), "Wind From 180");
  // The panel's date sits in slot 10; slot 9 is its fog altitude, unlike on the live page. Day 364
  // is 30 December, and year index 2 is 2007.
  EXPECT_EQ(label(10), "Date = 30 / 12 / 2007");
  EXPECT_EQ(label(7), "Time of Day 14:30");
  drag(7, 255);
  EXPECT_EQ(label(7), "Time of Day 24:00");
  // The date slider changes the day and keeps the year, so the start of its travel is 1 January
  // 2007 and not 2005.
  drag(10, 0);
  EXPECT_EQ(label(10), "Date = 01 / 01 / 2007");
  EXPECT_FLOAT_EQ(g_situation.time_offset, encode_date(0, 2));
  expect_live_unchanged();
}

// A slider stands anywhere along its travel, between its steps too; each
// label shows the value the record then holds, to the label's whole
// number: 10.65 m/s is 20.7 kt, read as 21 kt, not 20. A clock shows the
// minute the time stored lies in: 1:01 stays 01:01 through single
// precision.
TEST_F(weather_panel_test, each_label_shows_the_value_its_slider_stores) {
  open_panel();
  struct dragged {
    int32_t slot;
    float thumb;
    const char* label;
  };
  const dragged cases[] = {
      {2, 106.5f, "Wind Speed 21 kt"},                                       // 10.65 m/s
      {1, 65.0f, "Wind From 272"},                                           // towards 91.77 degrees
      {4, 49.507f, "Visibility 5079 m"},                                     // 5078.7 m
      {5, 52.9f, "Clouds 21 %"},                                             // 20.75 %
      {8, 10.36f, "Cloud Base 850 ft"},                                      // 259 m, 849.7 ft
      {9, 10.36f, "Fog Altitude 850 ft"}, {3, 30.7f, "Wave Height 5.0 ft"},  // 1.535 m, 5.04 ft
  };
  for (const dragged& c : cases) {
    drag(c.slot, c.thumb);
    EXPECT_EQ(label(c.slot), c.label) << "at " << c.thumb;
  }
  EXPECT_FLOAT_EQ(g_situation.wind_speed, 10.65f);
  for (int32_t minute : {1, 2, 3, 8, 59}) {
    // One minute past one cannot be stored exactly: 8388608 / 60 is 139810.13, so the fraction is
    // kept as 139810 steps and comes back as 0.999999 minutes. Simply cutting that would show
    // 01:00.
    g_situation.time_of_day = 1.0f + static_cast<float>(minute) / 60.0f;
    page->handler(page, event_reshown);
    char shown[32];
    std::snprintf(shown, sizeof shown, "Time of Day 01:%02d", minute);
    EXPECT_EQ(label(7), shown);
  }
  expect_live_unchanged();
}

TEST_F(weather_panel_test, set_time_to_now_takes_the_local_clock) {
  // Built from local time, so the expected 14:30 holds whatever time zone the test machine is in.
  pin_clock(clock_seconds(true, 2026, 5, 20, 14, 30));
  open_panel();
  click(rk_picture_button_white, "Set Time to Now");
  EXPECT_FLOAT_EQ(g_situation.time_of_day, 14.5f);
  // With 24 hours over 255 steps, 14.5 hours lies at 154.06.
  EXPECT_NEAR(thumb(7), 154.0f, 0.1f);
  EXPECT_EQ(label(7), "Time of Day 14:30");
  EXPECT_EQ(label(10), "Date = 20 / 05 / 2026");
  const weather_date d = decode_date(g_situation.time_offset);
  EXPECT_EQ(d.day_of_year, 31 + 28 + 31 + 30 + 20);
  EXPECT_EQ(d.year_index, 21);
  expect_live_unchanged();
}

TEST_F(weather_panel_test, choosing_scattered_writes_the_record) {
  g_situation.cloud_base = 800;
  // On the live page this flag keeps an entry from changing the cloud cover. The panel writes a
  // record, so the cover must become 0.2 all the same.
  g_app.at_start_screen = 1;
  open_panel();
  choose("Scattered");
  EXPECT_EQ(g_situation.fog_air, 20000.0f);
  EXPECT_FLOAT_EQ(g_situation.low_clouds, 0.2f);
  EXPECT_EQ(g_situation.fog_alt, 800.0f);
  EXPECT_EQ(g_situation.rain_level, 0);
  EXPECT_EQ(g_situation.thunder, 0);
  EXPECT_EQ(label(4), "Visibility 20000 m");
  EXPECT_EQ(label(5), "Clouds 20 %");
  EXPECT_EQ(label(9), "Fog Altitude 2625 ft") << "800 m, 2624.7 ft";
  choose("Rain + Thunders");
  EXPECT_EQ(g_situation.rain_level, 1024);
  EXPECT_EQ(g_situation.thunder, 1);
  expect_live_unchanged();
}

TEST_F(weather_panel_test, absent_values_show_the_live_ones_and_stay_absent_until_moved) {
  open_panel();
  EXPECT_EQ(label(4), "Visibility 9000 m") << "not the marker's 1000000";
  EXPECT_EQ(label(2), "Wind Speed 10 kt") << "5 m/s, 9.7 kt";
  // Day 100 is 31 + 28 + 31 = 90 days and then 10 April. February counts 28 days even in 2012.
  EXPECT_EQ(label(10), "Date = 10 / 04 / 2012") << "the live date";
  // The live cover of 0.4 counts as covered, and 9000 m is below the 15000 m that "Scattered"
  // needs.
  EXPECT_EQ(shown_entry(), "Cloudy") << "absent levels are none: the live cover and visibility";
  drag(2, 100);
  EXPECT_FLOAT_EQ(g_situation.wind_speed, 10.0f);
  EXPECT_FALSE(situation::has_float_value(g_situation.fog_air)) << "written only when moved";
  EXPECT_FALSE(situation::has_float_value(g_situation.wind_beta));
  // 254 and not 255: the end of the travel is day 365, which would decode as the first day of the
  // next year and spoil the check of the year.
  drag(10, 254);
  EXPECT_EQ(decode_date(g_situation.time_offset).year_index, 7) << "the live year";
  choose("Cloudy");
  EXPECT_EQ(g_situation.fog_alt, g_world.cloud_base) << "an absent cloud base: the live one";
  expect_live_unchanged();
}

}  // namespace
