// The Water settings page on the scene's real sea with its worker: the
// boxes, the drop-down, the slider mappings and the wind's coupling, the
// per-frame labels, and the worker held while the page is shown (and only
// then), the level's base taken again when the page comes back.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <cmath>
#include <string>
#include <thread>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/main_pages.h"
#include "gui/settings_parts.h"
#include "platform/gfx/gfx.h"
#include "scene/scene.h"
#include "support_gui.h"
#include "support_settings_pages.h"
#include "wait_for.h"

namespace {

// The numbers by which slide, thumb, label and release address a slider, from polygons at 0 to
// brightness at 13. They count up by position, so a name put in between shifts the ones after it
// onto other sliders.
enum slider : int32_t {
  polygons = 0,
  swelling,
  bump,
  visibility,
  level,
  tide_amp,
  wave_height,
  wind_from,
  wind_speed,
  wave_length,
  red,
  green,
  blue,
  brightness,
};

// Takes a plain function pointer, so the lambdas passed in cannot capture; they reach the sea
// through sea_now() and other values through statics.
bool wait_until(bool (*done)()) { return wait_for(done, nullptr, wait_for_seconds, 1); }

terrain& sea_now() { return g_scene.terrain; }

// Works the page against the global scene's sea. Most tests need only its fields; start_sea() adds
// a device and the worker thread, and the worker flag tells TearDown to take them down again.
class water_page_test : public ::testing::Test, public settings_pages_driver {
 protected:
  void SetUp() override {
    g_app.reset();
    g_world = scene_proxie{};
    g_world.wind_speed = 5.0f;
    g_world.waves_on = 1;
    g_world.real_frame_time = 0.02f;
    g_world.camera_height_above_sea = 10.0f;
    // The terrain lives in g_scene and is not built anew between tests, so the fields the page
    // shows are set one by one.
    terrain& t = sea_now();
    t.use_tiles = 1;
    t.use_displacement = 0;
    t.use_waves = t.use_refmap = t.use_refrac = 1;
    t.wave_height = 1.0f;
    t.k_swell = 0;
    t.k_bump = 1.0f;
    t.choppiness = 0.5f;
    t.water_brightness = 0.5f;
    t.worker_allowed = true;
  }
  void TearDown() override {
    root.clear();
    // The sea's frames made the world's render targets on the device.
    g_world.release_resources();
    g_world.release_effects();
    if (worker) {
      // The sea gives up its worker and buffers while the device still exists, and g_app lets go
      // of the device before its release. The qualified name calls the sea's own release.
      sea_now().sea::release();
      g_app.device = nullptr;
      device->release();
    }
    sea_now().worker_allowed = true;
    g_world = scene_proxie{};
    g_app.reset();
    g_overlay.gui_command = 0;
  }
  // The sea's buffers and its worker on a null device.
  void start_sea() {
    ASSERT_EQ(gfx_create_null_device(64, 64, &device), S_OK);
    g_app.device = device;
    ASSERT_TRUE(sea_now().sea::init_device_objects());
    // Set last, so TearDown releases the sea only after both the device and the sea's objects were
    // made.
    worker = true;
  }
  gui_window* open() { return settings_pages_driver::open(water_settings_page); }
  // Chooses a row of the surface drop-down by its text.
  void choose_surface(const char* text) {
    gui_window* surface = page->find_child_by_kind(wk_drop_down);
    ASSERT_NE(surface, nullptr);
    gui_window* list = surface->last_child();
    gui_rect* row = gui_driver::find(*list, rk_row, text);
    ASSERT_NE(row, nullptr) << text;
    // Does by hand what a press on the row leads to: the row is marked in the list, the drop-down
    // becomes the active child, and the page's handler is told that a child changed.
    list->set_pressed_rect(row);
    page->set_active_child(surface);
    water_settings_page(page, event_child_changed);
  }
  // One GUI update and one sea frame, as the scene's update runs them.
  void frame() {
    root.update();
    sea_now().update();
  }

  gfx_device* device = nullptr;
  bool worker = false;
};

TEST_F(water_page_test, boxes_show_their_values_and_clicks_store_them) {
  terrain& t = sea_now();
  t.use_waves = 0;
  g_app.use_tide = 1;
  open();
  EXPECT_EQ(box("Show Waves")->checked, 0);
  EXPECT_EQ(box("Dynamic Tide")->checked, 1);
  // Ticked without being set here: the wave height follows the wind unless the box is cleared.
  EXPECT_EQ(box("Wind Driven")->checked, 1);
  click("Show Waves");
  EXPECT_EQ(t.use_waves, 1);
  click("Dynamic Tide");
  EXPECT_EQ(g_app.use_tide, 0);
  int boxes = 0;
  // A comparison adds 0 or 1, so the sum is the number of check boxes on the page.
  for (int32_t i = 0; i < page->rect_count; ++i) boxes += page->rect_at(i)->kind == rk_check_box;
  EXPECT_EQ(boxes, 5);
}

TEST_F(water_page_test, maximal_waves_and_displacement_exclude_each_other) {
  terrain& t = sea_now();
  // Both on from the file: Displacement shows unchecked under the tiles.
  t.use_displacement = 1;
  open();
  EXPECT_EQ(box("Maximal Waves")->checked, 1);
  EXPECT_EQ(box("Displacement")->checked, 0);
  // Each box clears the other's flag as it sets its own, but clearing one does not set the other:
  // the last click leaves both at 0.
  click("Displacement");
  EXPECT_EQ(box("Maximal Waves")->checked, 0);
  EXPECT_EQ(t.use_displacement, 1);
  EXPECT_EQ(t.use_tiles, 0);
  click("Maximal Waves");
  EXPECT_EQ(box("Displacement")->checked, 0);
  EXPECT_EQ(t.use_displacement, 0);
  EXPECT_EQ(t.use_tiles, 1);
  click("Maximal Waves");
  EXPECT_EQ(t.use_tiles, 0);
  EXPECT_EQ(t.use_displacement, 0);
}

TEST_F(water_page_test, the_surface_mode_shows_and_sets_reflection_and_refraction) {
  terrain& t = sea_now();
  const struct {
    const char* text;
    uint8_t refmap, refrac;
  } modes[] = {{"Shaded", 0, 0}, {"Refract", 0, 1}, {"Reflect", 1, 0}, {"Ref+Ref", 1, 1}};
  for (const auto& m : modes) {
    SCOPED_TRACE(m.text);
    t.use_refmap = m.refmap;
    t.use_refrac = m.refrac;
    open();
    gui_window* surface = page->find_child_by_kind(wk_drop_down);
    EXPECT_STREQ(surface->find_rect_by_kind(rk_drop_field)->get_text(), m.text);
    // Closed so that the next open() reads the flags afresh; the second loop then goes the other
    // way, from the chosen row to the flags.
    root.close_page(water_settings_page);
  }
  open();
  for (const auto& m : modes) {
    SCOPED_TRACE(m.text);
    choose_surface(m.text);
    EXPECT_EQ(t.use_refmap, m.refmap);
    EXPECT_EQ(t.use_refrac, m.refrac);
  }
}

TEST_F(water_page_test, sliders_map_their_values) {
  open();
  terrain& t = sea_now();
  // A tenth of the slider's value is the speed in m/s: 200 gives 20, which is 38.9 kt, cut to 38.
  // The wind carries the waves with it, a quarter of the speed being 5 m of height, and the
  // height's thumb moves to 125.
  slide(wind_speed, 200);
  EXPECT_FLOAT_EQ(g_world.wind_speed, 20.0f);
  EXPECT_EQ(label(wind_speed), "Wind Speed 38 kt");
  EXPECT_FLOAT_EQ(t.wave_height, 5.0f);
  EXPECT_FLOAT_EQ(t.k_bump, 1.0f);
  EXPECT_EQ(label(bump), "Water Bump 100%");
  EXPECT_FLOAT_EQ(thumb(wave_height), 125.0f);
  EXPECT_FLOAT_EQ(thumb(bump), 255.0f);
  // The bottom of the slider stops at 0.1 m/s, not at a dead calm; as 0.19 kt it still reads 0.
  slide(wind_speed, 0);
  EXPECT_FLOAT_EQ(g_world.wind_speed, 0.1f);
  EXPECT_EQ(label(wind_speed), "Wind Speed 0 kt");

  slide(wind_from, 0);
  EXPECT_EQ(label(wind_from), "Wind From 180");
  EXPECT_FLOAT_EQ(g_world.wind_direction, 0.0f);
  // The slider spans a full turn over 255: 128 is 3.154 rad, or 180.7 degrees. The stored angle is
  // where the wind goes and the label where it comes from, half a turn on, so 360.7 wraps to 0.
  slide(wind_from, 128);
  EXPECT_EQ(label(wind_from), "Wind From 0");
  EXPECT_NEAR(g_world.wind_direction, 3.154f, 1e-3f);

  // The getters capture nothing, so they fit a function pointer and read the value only when
  // called, after the slide.
  const struct {
    int32_t slot;
    float s;
    float (*value)();
    float expected;
    const char* text;
  } cases[] = {
      {wave_height, 0, [] { return sea_now().wave_height; }, 0.1f, "Wave Height 0.3 ft"},
      {visibility, 0, [] { return g_world.fog_sea; }, 1.0f, "Underwater Visibility   1"},
      {tide_amp, 50, [] { return g_world.tide_amp; }, 2.0f, "Tide Amplitude 6.6 ft"},
      {swelling, 51, [] { return sea_now().choppiness; }, 0.2f, "Wave Swelling 20%"},
      {brightness, 255, [] { return sea_now().water_brightness; }, 1.0f, "Brightness 100%"},
      {wave_length, 100, [] { return sea_now().k_swell; }, 2.0f, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slot);
    slide(c.slot, c.s);
    EXPECT_FLOAT_EQ(c.value(), c.expected);
    if (c.text) {
      EXPECT_EQ(label(c.slot), c.text);
    }
  }
}

TEST_F(water_page_test, without_wind_driven_the_wind_leaves_the_waves) {
  open();
  click("Wind Driven");
  slide(wind_speed, 200);
  // Still the height from SetUp; with the box ticked the same slide makes it 5.
  EXPECT_FLOAT_EQ(sea_now().wave_height, 1.0f);
  EXPECT_FLOAT_EQ(sea_now().k_bump, 1.0f);
  // A second click ticks the box again, since no line of the fixture sets it by name.
  click("Wind Driven");
}

TEST_F(water_page_test, colour_sliders_tint_the_swatch) {
  open();
  slide(red, 200);
  // The fraction is dropped on storing, 10.7 to 10, and the swatch shows the stored whole numbers.
  slide(green, 10.7f);
  EXPECT_EQ(g_world.sea_r, 200);
  EXPECT_EQ(g_world.sea_g, 10);
  EXPECT_EQ(label(red), "Water Red 200");
  const gui_rect* swatch = gui_driver::find(*page, rk_drop_field, "Water Color");
  ASSERT_NE(swatch, nullptr);
  EXPECT_EQ(swatch->fill_colour, (gui_rgba{200, 10, g_world.sea_b, 255}));
}

TEST_F(water_page_test, the_mean_level_moves_from_its_base_and_the_base_follows_each_release) {
  g_world.tide_alt = 2.0f;
  open();
  EXPECT_FLOAT_EQ(thumb(level), 127.5f);
  // The thumb's distance from the middle, divided by ten, is added to the base in metres: (255 -
  // 127.5) / 10 = 12.75, so a base of 2 gives 14.75.
  slide(level, 255);
  EXPECT_NEAR(g_world.tide_alt, 14.75f, 1e-4f);
  // Letting go makes 14.75 the new base and puts the thumb back in the middle, so the same slide
  // again reaches 27.5. Were the base not moved, the level would stay at 14.75.
  release(level);
  EXPECT_FLOAT_EQ(thumb(level), 127.5f);
  slide(level, 255);
  EXPECT_NEAR(g_world.tide_alt, 27.5f, 1e-4f);
  release(level);
  // A level loaded while the page is away is the base when it is back.
  root.close_page(water_settings_page);
  g_world.tide_alt = -1.0f;
  open();
  EXPECT_FLOAT_EQ(thumb(level), 127.5f);
  // Ten steps above the middle raise the level by one metre, from the freshly taken base of -1 to
  // 0.
  slide(level, 137.5f);
  EXPECT_NEAR(g_world.tide_alt, 0.0f, 1e-4f);
  // The same when it comes back by a tab.
  tab("Land");
  g_world.tide_alt = 5.0f;
  tab("Water");
  EXPECT_FLOAT_EQ(thumb(level), 127.5f);
  slide(level, 117.5f);
  EXPECT_NEAR(g_world.tide_alt, 4.0f, 1e-4f);
}

TEST_F(water_page_test, each_frame_shows_the_actual_waves_polygons_and_length) {
  terrain& t = sea_now();
  open();
  // Opening the page leaves this label empty; its text comes with the first update.
  EXPECT_EQ(label(polygons), "");
  t.wave_amplitude.store(1.0f);
  t.tile_indices_drawn = 3000;
  // Three indices make a polygon: 3000 are 1000 polygons. With the tiles off the mesh's count is
  // used instead, and its 601 indices read as 200.
  t.mesh_index_count = 601;
  t.wave_cell = 1.5f;
  g_world.tide_alt = 1.0f;
  g_world.water_level = 2.0f;
  root.update();
  // 0.73 x sqrt(4 x 9.81 x 1) = 4.57 s.
  EXPECT_EQ(label(wave_height), "Act Wave Height 3.3 ft ( 4.6 sec )");
  EXPECT_EQ(label(polygons), "Wave Polygons 1000");
  EXPECT_EQ(label(wave_length), "Wave Length 30.0 m");
  EXPECT_EQ(label(level), "Mean Water Level 3.3 (Act 6.6) ft");
  t.use_tiles = 0;
  root.update();
  EXPECT_EQ(label(polygons), "Wave Polygons 200");
}

TEST_F(water_page_test, tooltips_use_a_fiftieth_a_character) {
  std::string shown;
  float left = 0, right = 0;
  static std::string* out = nullptr;
  static float *l = nullptr, *r = nullptr;
  // The drawer's lambda captures nothing and writes through static pointers, which are aimed at
  // this test's locals before it can be called.
  out = &shown;
  l = &left;
  r = &right;
  const tooltip_drawer kept = g_tooltip_drawer;
  g_tooltip_drawer = [](float x1, float, float x2, float, const char* text) {
    *out = text;
    *l = x1;
    *r = x2;
  };
  open();
  gui_rect* tide = box("Dynamic Tide");
  // The hovered index counts from one, hence the 1 added to the rect's index.
  page->hovered = page->index_of(tide) + 1;
  water_settings_page(page, event_draw);
  g_tooltip_drawer = kept;
  const std::string expected = "Adjust water level according to tide amplitude and local time of day";
  EXPECT_EQ(shown, expected);
  EXPECT_FLOAT_EQ(right, tide->x2 - 0.1f);
  // The text has 68 characters, so the tooltip is 1.36 wide, reaching left from its right edge.
  EXPECT_NEAR(right - left, 0.02f * static_cast<float>(expected.size()), 1e-5f);
}

// One frame whose step goes to the worker: the frame hands it out, the
// worker is not parked, and the step counter rises off the main thread.
bool worker_takes_a_frame(const std::function<void()>& frame) {
  // Read before the frame runs; read after it, the count could already hold the worker's step and
  // the wait would ask for one more.
  const uint32_t before = sea_now().step_count.load();
  frame();
  if (sea_now().worker_suspended.load()) return false;
  // Static because the lambda given to wait_until cannot capture. Waiting for step_ready as well
  // means that the worker has finished the step when the next frame begins.
  static uint32_t wanted = 0;
  wanted = before + 1;
  return wait_until([] { return sea_now().step_ready.load() && sea_now().step_count.load() >= wanted; });
}

TEST_F(water_page_test, the_worker_is_held_while_the_page_is_shown_and_only_then) {
  start_sea();
  terrain& t = sea_now();
  const auto one_frame = [this] { frame(); };
  // Proves first that the worker runs without the page, so the later checks show a change and not
  // a worker that never started.
  ASSERT_TRUE(worker_takes_a_frame(one_frame));
  open();
  EXPECT_FALSE(t.worker_allowed);
  frame();
  // Opening the page only withdraws the permission; the worker parks on its own thread some time
  // after, so the count is not read until it has.
  ASSERT_TRUE(wait_until([] { return sea_now().worker_suspended.load(); }));
  for (int i = 0; i < 3; ++i) {
    const uint32_t before = t.step_count.load();
    frame();
    // With the worker parked, nobody else raises the counter: it must go up by exactly one before
    // update returns, without a wait.
    EXPECT_EQ(t.step_count.load(), before + 1) << "stepped by the frame itself";
  }
  // Hidden by a tab: the worker is given back.
  tab("Land");
  EXPECT_TRUE(t.worker_allowed);
  EXPECT_TRUE(worker_takes_a_frame(one_frame));
  // The sister closed: still the worker's.
  root.close_page(land_settings_page);
  EXPECT_TRUE(worker_takes_a_frame(one_frame));
  // Shown again: held again.
  root.open_page(water_settings_page);
  page = root.find_page(water_settings_page);
  EXPECT_FALSE(t.worker_allowed);
  frame();
  ASSERT_TRUE(wait_until([] { return sea_now().worker_suspended.load(); }));
  // Closed by its close box: the worker's again.
  click(page->find_rect_by_kind(rk_close_box));
  EXPECT_TRUE(t.worker_allowed);
  EXPECT_TRUE(worker_takes_a_frame(one_frame));
}

}  // namespace
