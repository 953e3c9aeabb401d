// The echo sounder and sonar pages on the GUI root, driven by their events:
// the echo sounder's auto range, slider, ZOOM and LOCK; the sonar's MODE,
// knobs, ZOOM and LOCK.
#include <gtest/gtest.h>

#include "app/globals.h"
#include "gui/gui.h"
#include "navigation/naval_sonar.h"
#include "navigation/navigation.h"
#include "platform/math/math.h"

namespace {

// The fixture drives pages through their handlers alone. On this menu-bar root they work on
// g_sonars[1], a global that outlives the fixture, so tests read their results from there.
class sonar_page_test : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_world = g_scene.world;
    g_world.ground_altitude(0, 0, &ground);
    root.kind = wk_menu_bar;
  }
  // The sonar's knobs, ranges and mode go back to fixed values for the next test. Its window
  // pointer is nulled because root.clear() has just dropped the window it named.
  void TearDown() override {
    root.clear();
    g_scene.world = saved_world;
    naval_sonar& s = g_sonars[1];
    s.zoom = 0.01f;
    s.bottom_measured = 0;
    s.mode = 0;
    s.lock = 0;
    s.depth_knob = 0.5f;
    s.range_knob = 0.2f;
    s.gain_knob = 1;
    s.noise_knob = 0;
    s.depth_range = 250;
    s.range = 100;
    s.gain = 1;
    s.noise = 0;
    s.window = nullptr;
  }
  // Heights count from the terrain at the origin, read once in SetUp; a negative value puts the
  // source below the ground.
  void source_above_ground(float metres) { g_scene.world = mat4_translation(0, ground + metres, 0); }
  gui_window* open(page_handler page) {
    root.open_page(page);
    return root.find_page(page);
  }
  static gui_rect* find_text(gui_window* w, const char* text) {
    for (int32_t i = 0; i < w->rect_count; ++i)
      if (gui_rect* r = w->rect_at(i); r && std::string(r->get_text()) == text) return r;
    return nullptr;
  }
  // A toggle's checked state flips before the event goes out, so the handler already sees the new
  // state. The ASSERT leaves only this helper: the calling test runs on.
  static void click(gui_window* w, gui_rect* r) {
    ASSERT_NE(r, nullptr);
    if (r->toggle) r->checked = !r->checked;
    w->set_pressed_rect(r);
    w->handler(w, event_click);
  }
  static gui_window* slider_of(gui_window* w) { return w->find_child_by_kind(wk_slider_vertical); }
  // The value is set on the slider first, then the parent window gets the event and finds the
  // slider as its active child.
  void drag_slider(gui_window* w, float value) {
    gui_window* slider = slider_of(w);
    slider->set_slider_value(value);
    w->set_active_child(slider);
    w->handler(w, event_child_dragged);
  }
  // The knob of the label's text: the rect after the label.
  static gui_rect* knob(gui_window* w, const char* label) {
    return w->rect_at(w->index_of(find_text(w, label)) + 1);
  }
  // The knob's value travels in offset_x, from 0 to 1 in these tests.
  static void turn(gui_window* w, const char* label, float value) {
    gui_rect* k = knob(w, label);
    k->offset_x = value;
    w->set_pressed_rect(k);
    w->handler(w, event_drag);
  }
  gui root;
  mat4 saved_world;
  float ground = 0;
  naval_sonar& sonar = g_sonars[1];
};

TEST_F(sonar_page_test, echo_sounder_auto_range) {
  struct range_case {
    float depth, zoom, slider;
  } cases[] = {{0.5f, 1.0f, 0.5f}, {40.0f, 0.02f, 25.0f}, {500.0f, 1.0f / 625.0f, 255.0f}};
  for (const range_case& c : cases) {
    source_above_ground(c.depth);
    gui_window* w = open(echo_window_proc);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(sonar.instance_index, 1);
    EXPECT_NEAR(sonar.zoom, c.zoom, 1e-6f) << c.depth;
    EXPECT_NEAR(slider_of(w)->slider_value(), c.slider, 0.01f) << c.depth;
    EXPECT_STREQ(w->find_rect_by_kind(rk_caption)->get_text(), "ECHO SOUND");
    root.clear();
  }
}

TEST_F(sonar_page_test, echo_sounder_slider_and_zoom) {
  source_above_ground(40);
  gui_window* w = open(echo_window_proc);
  drag_slider(w, 0);
  EXPECT_FLOAT_EQ(sonar.zoom, 0.2f) << "5 m";
  drag_slider(w, 255);
  EXPECT_FLOAT_EQ(sonar.zoom, 0.5f / 255.0f) << "510 m";
  gui_rect* lock = find_text(w, "LOCK");
  click(w, lock);
  EXPECT_TRUE(lock->checked);
  click(w, find_text(w, "ZOOM"));
  EXPECT_FALSE(lock->checked) << "ZOOM lets the picture move again";
  // Worked out afresh from the 40 m source, whatever the slider left: 1 / (1.25 * 40).
  EXPECT_FLOAT_EQ(sonar.zoom, 0.02f);
  // Locked again, so that the drag is what has to clear it.
  click(w, lock);
  drag_slider(w, 100);
  EXPECT_FALSE(lock->checked);
}

// Three clicks step through modes 1 to 3 and the fourth wraps to 0.
TEST_F(sonar_page_test, sonar_mode_cycles_with_clicks) {
  gui_window* w = open(sonar_window_proc);
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w->find_rect_by_kind(rk_caption)->get_text(), "ECHO SONAR");
  EXPECT_EQ(sonar.window, w);
  for (int expected : {1, 2, 3, 0}) {
    click(w, find_text(w, "MODE"));
    EXPECT_EQ(sonar.mode, expected);
  }
}

TEST_F(sonar_page_test, sonar_knobs_at_their_ends) {
  gui_window* w = open(sonar_window_proc);
  struct knob_case {
    const char* label;
    float value;
    float naval_sonar::*field;
    float expected;
  } cases[] = {
      {"Depth", 0, &naval_sonar::depth_range, 10},  {"Depth", 1, &naval_sonar::depth_range, 500},
      {"Range", 0, &naval_sonar::range, 10},        {"Range", 1, &naval_sonar::range, 500},
      {"Gain", 0, &naval_sonar::gain, 0},           {"Gain", 1, &naval_sonar::gain, 1},
      {"Noise", 0, &naval_sonar::noise, 0},         {"Noise", 1, &naval_sonar::noise, 1},
  };
  for (const knob_case& c : cases) {
    turn(w, c.label, c.value);
    EXPECT_FLOAT_EQ(sonar.*c.field, c.expected) << c.label << " " << c.value;
  }
  // Halfway gives 0.5 * 500 = 250 m, while the knob's zero end gave 10 m and not 0.
  turn(w, "Depth", 0.5f);
  EXPECT_FLOAT_EQ(sonar.zoom, 1.0f / 250.0f) << "the echo trace follows the depth range";
}

// The range is one and a half times the height, but at least 10 m: a height of 6 m would give 9.
// The knob then shows 10 / 500 = 0.02.
TEST_F(sonar_page_test, sonar_zoom_near_or_below_the_ground_gives_ten_metres) {
  for (float height : {6.0f, -6.0f}) {
    source_above_ground(height);
    gui_window* w = open(sonar_window_proc);
    EXPECT_FLOAT_EQ(sonar.depth_range, 10) << height;
    click(w, find_text(w, "ZOOM"));
    EXPECT_FLOAT_EQ(sonar.depth_range, 10) << height;
    EXPECT_FLOAT_EQ(knob(w, "Depth")->offset_x, 0.02f);
    root.clear();
  }
  // Deeper than 500 m: the knob stops at its end, the range stays.
  source_above_ground(1000);
  // Opening the page fits the range without a click: 1.5 * 1000 = 1500 m, for which the knob would
  // need 3 and stops at 1.
  gui_window* w = open(sonar_window_proc);
  EXPECT_FLOAT_EQ(sonar.depth_range, 1500);
  EXPECT_FLOAT_EQ(sonar.depth_knob, 1);
  EXPECT_FLOAT_EQ(knob(w, "Depth")->offset_x, 1);
}

TEST_F(sonar_page_test, sonar_lock_stops_the_source_and_the_pictures) {
  source_above_ground(20);
  gui_window* w = open(sonar_window_proc);
  click(w, find_text(w, "LOCK"));
  EXPECT_EQ(sonar.lock, 1);
  const float y = sonar.own_y;
  source_above_ground(80);
  sonar.mode = 3;
  // A column is due at once, so a value still 0 after the frame shows that LOCK held it back and
  // not the timer.
  sonar.next_sample_ms = 0;
  g_world.now_ms = 5000;
  w->handler(w, event_frame);
  EXPECT_FLOAT_EQ(sonar.own_y, y);
  EXPECT_EQ(sonar.next_sample_ms, 0) << "no echo column";
  // ZOOM still works from the last source taken.
  click(w, find_text(w, "ZOOM"));
  // 1.5 times the 20 m taken before the lock; the new height of 80 m would give 120.
  EXPECT_FLOAT_EQ(sonar.depth_range, 30);
  click(w, find_text(w, "LOCK"));
  w->handler(w, event_frame);
  EXPECT_FLOAT_EQ(sonar.own_y, ground + 80);
  // The frame at 5000 ms took a column and set the next one 50 ms later.
  EXPECT_EQ(sonar.next_sample_ms, 5050);
  // The clock is global and TearDown leaves it alone.
  g_world.now_ms = 0;
}

}  // namespace
