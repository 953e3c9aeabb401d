// The sample fleet's panels as the user opens them, and the sample
// submarine dived and surfaced as a user with a keyboard and a mouse does
// it: P opens its panel, a press on the panel's dive lever and a drag down
// fill the ballast tanks, a drag up blows them. The vehicles are loaded from
// the generator's folders as the program loads them; the panel is the
// scene's own, the pointer events go through the scene's mouse, and the
// dynamics run on a fixed clock without a drawn world.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "app/globals.h"
#include "panels/panel.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "support_sample_fleet.h"
#include "tools/datagen/sample_fleet.h"
#include "tools/datagen/sample_panels.h"

namespace {

// Pixels of the back buffer the pointer events are given in.
constexpr uint32_t screen_width = 1280, screen_height = 1024;
// The type code of the panel's dive lever, which works the ballast flow.
constexpr int32_t dive_lever = 53;
// s: the longest a dive or an ascent may take, from the press on the lever.
constexpr float minute = 60;
// s: how long the user holds the lever over before letting go, about the
// time the tanks take to fill or empty at full flow.
constexpr float hold_time = 12;

struct sample_panel_test : sample_fleet_test {
  std::unique_ptr<vehicle> v;
  float aspect = static_cast<float>(screen_width) / static_cast<float>(screen_height);
  view_pointers saved_view{};
  gfx_present_parameters saved_present{};

  void SetUp() override {
    sample_fleet_test::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(write_sample_panels(root));
    g_fixture.ground = -50;
    g_fixture.sea = 0;
    g_app.controls_delay = 0;
    g_app.panel_shown = 0;
    g_app.windowed = 1;
    saved_present = g_app.present_parameters;
    g_app.present_parameters.back_buffer_width = screen_width;
    g_app.present_parameters.back_buffer_height = screen_height;
    saved_view = g_world.view_globals;
    g_world.view_globals.aspect = &aspect;
    g_scene.current_panel_file[0] = 0;
  }
  void TearDown() override {
    g_world.view_globals = saved_view;
    g_app.present_parameters = saved_present;
    sample_fleet_test::TearDown();
  }
  void release_vehicles() override {
    g_scene.panel.clear();
    g_scene.current_panel_file[0] = 0;
    g_app.panel_shown = 0;
    g_scene.own_vehicle = nullptr;
    g_scene.vehicles[0] = nullptr;
    g_scene.vehicle_count = 0;
    if (v) v->release();
    v.reset();
  }

  // The vehicle of `folder` as the user's own, afloat over deep water or
  // standing on the ground beside it, at rest.
  void drive(const char* folder) {
    release_vehicles();
    v = std::make_unique<vehicle>();
    ASSERT_TRUE(v->load(folder, 0)) << folder;
    ASSERT_NE(v->main_element, nullptr) << folder;
    v->set_fuel(-1);
    v->frame->set_position(0, 0, 0);
    v->frame->update_world();
    v->place(0, 0, 0, false);
    g_scene.vehicles[0] = v.get();
    g_scene.vehicle_count = 1;
    g_scene.own_vehicle = v.get();
  }

  // The P key, as the window delivers it.
  static void press_key(uintptr_t key) { g_world.dispatch_key(g_controls, WM_KEYDOWN, key, 0); }

  // The pixel over the middle of the default panel's instrument of `type`:
  // the panel stands in its own orthographic view, as wide as the screen's
  // aspect and one unit high, whose pick ray runs through the pixel.
  bool pixel_of(int32_t type, int32_t* x, int32_t* y) const {
    const panel& p = g_scene.panel;
    for (int32_t k = 0; k < p.instrument_count; ++k) {
      const instrument* i = p.instruments[static_cast<size_t>(k)];
      if (!i || i->type != type || !i->frame) continue;
      const mat4& m = i->frame->world;
      const float cx = 2 * m.m[3][0] / aspect, cy = 2 * m.m[3][1];
      *x = static_cast<int32_t>(std::lround(0.5f * (cx + 1) * screen_width));
      *y = static_cast<int32_t>(std::lround(0.5f * (1 - cy) * screen_height));
      return true;
    }
    return false;
  }

  static void mouse(uint32_t message, int32_t x, int32_t y) {
    g_scene.pointer.on_message(nullptr, message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, make_lparam(x, y));
  }

  // Press on the lever at (x, y), drag it `pixels` down (up when negative),
  // hold it there for `hold` seconds and let go; then the submarine runs on
  // until `done` holds or `limit` seconds from the press have passed.
  // Returns the seconds from the press, or a number past the limit.
  template <class condition>
  float work_lever(int32_t x, int32_t y, int32_t pixels, float hold, float limit, condition done) {
    mouse(WM_LBUTTONDOWN, x, y);
    mouse(WM_MOUSEMOVE, x, y + pixels);
    float t = 0;
    for (; t < hold; t += 0.5f) run(*v, 0.5f);
    mouse(WM_LBUTTONUP, x, y + pixels);
    for (; t < limit && !done(); t += 0.5f) run(*v, 0.5f);
    return t;
  }
};

}  // namespace

TEST_F(sample_panel_test, the_p_key_opens_a_panel_with_instruments_for_every_vehicle_of_the_fleet) {
  for (const char* folder : sample_fleet_folders) {
    SCOPED_TRACE(folder);
    drive(folder);
    if (HasFatalFailure()) return;
    g_app.log_text[0] = 0;
    press_key('P');
    EXPECT_EQ(g_app.panel_shown, 1);
    EXPECT_EQ(std::strstr(g_app.log_text, "Failed to load"), nullptr) << g_app.log_text;
    EXPECT_NE(g_scene.current_panel_file[0], 0) << "no panel file loaded";
    EXPECT_GT(g_scene.panel.instrument_count, 0) << g_scene.current_panel_file;
    press_key('P');
    EXPECT_EQ(g_app.panel_shown, 0);
  }
}

TEST_F(sample_panel_test, the_submarine_dives_below_five_metres_by_its_panels_dive_lever_and_surfaces_again) {
  drive("Bay Submarine");
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(v->type, vehicle_submarine);
  run(*v, 5);
  ASSERT_TRUE(v->in_water);
  EXPECT_GT(v->altitude, -1.5f) << "afloat with its tanks blown";
  EXPECT_FLOAT_EQ(v->buoyancy_level, 1);

  press_key('P');
  ASSERT_EQ(g_app.panel_shown, 1);
  ASSERT_STREQ(g_scene.current_panel_file, "panels\\sub.cfg") << g_app.log_text;
  int32_t x = 0, y = 0;
  ASSERT_TRUE(pixel_of(dive_lever, &x, &y)) << "the submarine's panel has no dive lever";

  // Down: the tanks fill, and it goes under.
  const float dived = work_lever(x, y, 60, hold_time, minute, [this] { return v->altitude < -5; });
  EXPECT_LT(dived, minute) << "still at " << v->altitude << " m a minute after the press, tanks at "
                           << v->buoyancy_level;
  EXPECT_LT(v->buoyancy_level, 0.2f) << "the tanks filled";
  EXPECT_EQ(v->selected_control, 0) << "let go";
  EXPECT_FALSE(v->crashed);
  // It keeps going down while the tanks stay full, until the user blows
  // them; the bottom lies far below.
  run(*v, 5);
  EXPECT_LT(v->altitude, -5);

  // Up: the tanks are blown, and it comes back to the surface.
  const float surfaced = work_lever(x, y, -60, hold_time, minute, [this] { return v->altitude > -1.5f; });
  EXPECT_LT(surfaced, minute) << "still at " << v->altitude << " m a minute after the press, tanks at "
                              << v->buoyancy_level;
  EXPECT_GT(v->buoyancy_level, 0.9f) << "the tanks blown";
  EXPECT_FALSE(v->crashed);
  EXPECT_STREQ(g_world.status_text, "");
}
