// The sails panel on a hand-made yacht: when the controls follow the
// vehicle, the sheet sliders' side and range, the apparent wind text, the
// spinnaker and jib, the compass panel, and sheets past a quarter turn.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "support_windows.h"
#include "windows/sim_pages.h"
#include "windows/vehicle_panels.h"

namespace {

// A quarter turn in radians, the sheet angle that a slider's full 255 stands for.
constexpr float half_pi = 1.5707964f;

class sails_page_test : public vehicle_panel_test {
 protected:
  // The time of the last sync is a global, so it is cleared here; otherwise a time left by an
  // earlier test could hold back the first draw.
  void SetUp() override {
    vehicle_panel_test::SetUp();
    sails_sync_time = 0;
    boat->has_sails = 1;
    g_scene.current_panel_file[0] = 0;
  }
  // The panel frame belongs to the global scene and can outlive a test, so it is hidden and its
  // file name cleared before the base class takes the rest down.
  void TearDown() override {
    g_scene.current_panel_file[0] = 0;
    if (g_scene.panel.frame) g_scene.panel.frame->visible = false;
    vehicle_panel_test::TearDown();
  }
  gui_rect* button(const char* text) { return gui_driver::find(*page, rk_picture_button_dark, text); }
  // Sliders in the order Main Reef, Jib Reef, Main Sheet, Jib Sheet.
  gui_window* slider(int32_t i) { return page->child_slot(0, i); }
  const char* wind_text() { return page->rect_slot(0, 3)->get_text(); }
  void draw() { sails_page(page, event_draw); }
  // The page reads the value from its active child, so both the value and the child must be set
  // before the event is sent.
  void drag(int32_t i, float value) {
    slider(i)->set_slider_value(value);
    page->set_active_child(slider(i));
    sails_page(page, event_child_dragged);
  }
};

// Reef sliders run from 0 to 255 for a sail of 0 to 1: 0.2 shows as 51, and 102 sets 0.4. Both
// waits must be exceeded, not just reached: nothing moves at exactly 100 or 200 ms, and one
// millisecond more lets the vehicle's value through.
TEST_F(sails_page_test, the_controls_follow_the_vehicle_at_most_every_100_ms_and_wait_200_ms_after_a_drag) {
  open(sails_page);
  ASSERT_NE(gui_driver::find(*page, rk_caption, "SAILS PANEL"), nullptr);
  boat->main_sail = 1;
  draw();
  EXPECT_FLOAT_EQ(slider(0)->slider_value(), 255);
  boat->main_sail = 0.2f;
  g_world.now_ms += 100;
  draw();
  EXPECT_FLOAT_EQ(slider(0)->slider_value(), 255) << "not past the 100 ms yet";
  g_world.now_ms += 1;
  draw();
  EXPECT_NEAR(slider(0)->slider_value(), 51, 1e-3f);
  g_world.now_ms += 500;
  drag(0, 102);
  EXPECT_NEAR(boat->main_sail, 0.4f, 1e-6f);
  boat->main_sail = 1;
  g_world.now_ms += 200;
  draw();
  EXPECT_NEAR(slider(0)->slider_value(), 102, 1e-3f) << "held for 200 ms after the drag";
  g_world.now_ms += 1;
  draw();
  EXPECT_FLOAT_EQ(slider(0)->slider_value(), 255);
}

// The old angle gives only the side, its size is ignored: -1.0 with the slider at 127.5 becomes
// half of -half_pi, about -0.785. An angle of 0 has no side, so sign_of must return 1 for it, or
// the sheet could never leave the middle.
TEST_F(sails_page_test, sheet_sliders_ease_the_sheet_on_its_side_up_to_a_quarter_turn) {
  open(sails_page);
  EXPECT_EQ(sign_of(0.0f), 1.0f);
  struct sheet_case {
    float angle_before, value, angle_after;
  };
  for (const sheet_case& c : {sheet_case{0, 255, half_pi}, sheet_case{-0.3f, 255, -half_pi},
                              sheet_case{0.7f, 0, 0}, sheet_case{-1.0f, 127.5f, -0.5f * half_pi}}) {
    SCOPED_TRACE(c.angle_before);
    boat->main_sail_angle = c.angle_before;
    boat->jib_sail_angle = c.angle_before;
    drag(2, c.value);
    drag(3, c.value);
    EXPECT_NEAR(boat->main_sail_angle, c.angle_after, 1e-6f);
    EXPECT_NEAR(boat->jib_sail_angle, c.angle_after, 1e-6f);
  }
}

// The slider shows the angle's size without its side. 2.5 radians would come to about 406 on the
// scale and is held at 255.
TEST_F(sails_page_test, a_sheet_past_a_quarter_turn_holds_the_slider_at_its_end) {
  EXPECT_FLOAT_EQ(sheet_slider_value(-0.5f * half_pi), 127.5f);
  EXPECT_FLOAT_EQ(sheet_slider_value(2.5f), 255);
  EXPECT_FLOAT_EQ(sheet_slider_value(-2.5f), 255);
  open(sails_page);
  boat->main_sail_angle = 2.0f;
  draw();
  EXPECT_FLOAT_EQ(slider(2)->slider_value(), 255);
}

// 4 m/s is 7.78 knots. The side is the negated angle in whole degrees: 0.5 rad is 28.6, cut to
// -28, and a full turn makes it 332; -0.5 rad gives 28, padded to three digits.
TEST_F(sails_page_test, the_wind_text_gives_knots_and_the_side_it_blows_from) {
  open(sails_page);
  boat->apparent_wind_speed = 4;
  boat->apparent_wind_angle = 0.5f;
  draw();
  EXPECT_STREQ(wind_text(), "Apparent\nWind\n7.78 kts\nFrom 332~");
  boat->apparent_wind_angle = -0.5f;
  g_world.now_ms += 101;
  draw();
  EXPECT_STREQ(wind_text(), "Apparent\nWind\n7.78 kts\nFrom 028~");
}

// The angle is negated first, so +infinity ends at the lowest 32-bit integer, and adding 360 gives
// -2147483288. -infinity ends at the highest, which is positive and gets no turn. NaN counts as 0.
TEST_F(sails_page_test, a_wind_angle_beyond_any_whole_number_gives_a_defined_side) {
  struct wind_case {
    float angle;
    const char* side;
  };
  // Cut toward zero, then a turn added to what is negative.
  const wind_case cases[] = {{std::nanf(""), "From 000~"},
                             {INFINITY, "From -2147483288~"},
                             {-INFINITY, "From 2147483647~"},
                             {1e30f, "From -2147483288~"},
                             {-1e30f, "From 2147483647~"}};
  open(sails_page);
  boat->apparent_wind_speed = 4;
  for (const wind_case& c : cases) {
    SCOPED_TRACE(c.angle);
    boat->apparent_wind_angle = c.angle;
    g_world.now_ms += 101;
    draw();
    EXPECT_EQ(std::string(wind_text()), std::string("Apparent\nWind\n7.78 kts\n") + c.side);
  }
}

TEST_F(sails_page_test, the_spinnaker_furls_the_jib_and_striking_it_sets_the_jib_again) {
  open(sails_page);
  click(button("Spinnaker"));
  EXPECT_EQ(boat->spinnaker_up, 1);
  EXPECT_EQ(boat->jib_sail, 0);
  click(button("Spinnaker"));
  EXPECT_EQ(boat->spinnaker_up, 0);
  EXPECT_EQ(boat->jib_sail, 1);
  // Drawn before the box is read, so that it shows the vehicle's state.
  draw();
  ASSERT_TRUE(button("Auto Sail")->checked) << "the vehicle starts with auto sail on";
  click(button("Auto Sail"));
  EXPECT_EQ(boat->auto_sail_on, 0);
}

TEST_F(sails_page_test, compass_loads_the_compass_panel_each_time_on_and_only_hides_it_off) {
  work_folder folder;
  folder.write("panels/compass.cfg", "compass panel_name\n");
  open(sails_page);
  // Earlier sounds are dropped so that the one checked below can only come from this click.
  forget_sounds();
  click(button("Compass"));
  EXPECT_STREQ(g_scene.current_panel_file, "panels\\compass.cfg");
  EXPECT_EQ(g_app.panel_shown, 1);
  EXPECT_TRUE(!g_scene.panel.frame || g_scene.panel.frame->visible) << "a loaded board is shown";
  EXPECT_TRUE(played(4));
  // Emptying the name by hand lets the next clicks tell a new load from a name that was merely
  // left there.
  g_scene.current_panel_file[0] = 0;
  click(button("Compass"));
  EXPECT_EQ(g_app.panel_shown, 0);
  EXPECT_TRUE(!g_scene.panel.frame || !g_scene.panel.frame->visible);
  EXPECT_STREQ(g_scene.current_panel_file, "") << "off does not load";
  click(button("Compass"));
  EXPECT_STREQ(g_scene.current_panel_file, "panels\\compass.cfg") << "on loads again";
}

// The hand-made boat still exists but is no longer the user's own, so its untouched sail and
// spinnaker show that the page writes only to the own vehicle.
TEST_F(sails_page_test, without_an_own_vehicle_nothing_moves) {
  own(nullptr);
  open(sails_page);
  draw();
  EXPECT_STREQ(wind_text(), "");
  drag(0, 0);
  click(button("Spinnaker"));
  EXPECT_EQ(boat->main_sail, 1);
  EXPECT_EQ(boat->spinnaker_up, 0);
}

}  // namespace
