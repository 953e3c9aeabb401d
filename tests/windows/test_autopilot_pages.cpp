// The two autopilot pages on hand-made own vehicles: whole steps of held
// values, the mode buttons, the take-off programme, the repeat of a held
// step button on two open instances, the gain slider, and a held heading
// read within one turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/d3d_font.h"
#include "app/globals.h"
#include "navigation/nav_units.h"
#include "platform/math/math.h"
#include "support_windows.h"
#include "vehicle/autopilot.h"
#include "windows/autopilot_common.h"
#include "windows/sim_pages.h"

namespace {

constexpr float nan_value = std::numeric_limits<float>::quiet_NaN();
constexpr float inf_value = std::numeric_limits<float>::infinity();

// A quarter step is added away from zero and the fraction then dropped: 0.74 becomes 0.99 and
// counts 0, 0.75 becomes 1. Likewise 4.76 steps count as 5 but 9.725 as 9. NaN and infinity count
// as 0, while finite values too large for the integer stop at its limits.
TEST(autopilot_step_count, whole_steps_forgive_a_quarter_step_towards_zero) {
  struct row {
    float value, step;
    int32_t steps;
  };
  const row rows[] = {
      {145.0f * 3.28084f, 1, 475},  // 475.72 ft
      {5.0f * 1.945f, 1, 9},        // 9.725 kts
      {145.0f, 30.48f, 5},          // 4.76 steps of 100 ft
      {5.0f, 0.5141388f, 9},
      {10.0f * 0.5141388f, 0.5141388f, 10},
      {-145.0f, 30.48f, -5},
      {0.74f, 1, 0},
      {0.75f, 1, 1},
      {-0.74f, 1, 0},
      {nan_value, 1, 0},
      {inf_value, 1, 0},
      {1e30f, 1, INT_MAX},
      {-1e30f, 1, INT_MIN},
  };
  for (const row& r : rows) EXPECT_EQ(step_count(r.value, r.step), r.steps) << r.value << " / " << r.step;
}

TEST(autopilot_whole_degree, a_held_heading_steps_to_a_heading_whatever_it_held) {
  struct row {
    float heading;
    int32_t direction;
    float degrees;  // NaN: any heading within one turn either way
  };
  // The held fraction is dropped before the step: 10.75 counts as 10, so one step leads to 9 or 11
  // and not to 9.75 or 11.75. NaN counts as 0. For infinite and huge headings no exact result is
  // asked for, only a finite one.
  const row rows[] = {
      {10.75f / degrees_per_radian, -1, 9},
      {10.75f / degrees_per_radian, 1, 11},
      {nan_value, 1, 1},
      {nan_value, -1, -1},
      {inf_value, 1, nan_value},
      {-inf_value, -1, nan_value},
      {1e30f, 1, nan_value},
      {-1e30f, -1, nan_value},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.heading) + " by " + std::to_string(r.direction));
    const float d = step_whole_degree(r.heading, r.direction) * degrees_per_radian;
    // NaN in the table is a marker and equals nothing, itself included, so it is tested with
    // isnan.
    if (std::isnan(r.degrees)) {
      EXPECT_TRUE(std::isfinite(d));
      EXPECT_LT(std::fabs(d), 360.0f);
    } else {
      EXPECT_NEAR(d, r.degrees, 1e-4f);
    }
  }
}

// Numbers on both sides of the tables are asked for, -1 and 34 among them, because a lookup
// without a range check would read outside the table. An unknown opcode reads the same as opcode
// 0, and an unknown stage gives an empty text, not null.
TEST(autopilot_names, opcodes_zero_to_thirty_three_and_stages_have_names_others_none_or_empty) {
  EXPECT_STREQ(autopilot_opcode_name(0), "NONE");
  EXPECT_STREQ(autopilot_opcode_name(1), "TAKEOFF");
  EXPECT_STREQ(autopilot_opcode_name(8), "LANDING");
  EXPECT_STREQ(autopilot_opcode_name(25), "WAIT");
  EXPECT_STREQ(autopilot_opcode_name(26), "MOVETO");
  EXPECT_STREQ(autopilot_opcode_name(33), "FOLD");
  EXPECT_STREQ(autopilot_opcode_name(34), "NONE");
  EXPECT_STREQ(autopilot_opcode_name(40), "NONE");
  EXPECT_STREQ(autopilot_opcode_name(-1), "NONE");
  EXPECT_STREQ(landing_stage_name(2), "Crosswind");
  EXPECT_STREQ(landing_stage_name(6), "Flare");
  EXPECT_STREQ(landing_stage_name(1), "");
  EXPECT_STREQ(landing_stage_name(10), "");
  EXPECT_STREQ(landing_stage_name(-3), "");
}

class autopilot_page_test : public vehicle_panel_test {
 protected:
  gui_rect* button(const char* text) const { return gui_driver::find(*page, rk_picture_button_white, text); }
  bool caption_is(const char* text) const { return gui_driver::find(*page, rk_caption, text) != nullptr; }
  // Makes the own vehicle an aircraft.
  void fly() {
    boat->type = vehicle_airplane;
    boat->vehicle_index = 3;
    // Starts with no mode held, so the flags read later come from the buttons alone.
    boat->ap_flags = 0;
  }
  void draw(gui_window* w) { w->handler(w, event_draw); }
  // Presses the rect and keeps it down; the frame clock then runs by hand.
  void press(gui_rect* r) {
    ASSERT_NE(r, nullptr);
    driver.press(root, *page, *r);
  }
};

TEST_F(autopilot_page_test, aviation_alt_and_roc_exclude_each_other_and_copy_the_present_values) {
  fly();
  open(aviation_autopilot_page);
  ASSERT_TRUE(caption_is("Aviation Auto Pilot"));
  boat->altitude = 145;
  boat->vertical_speed = 2;
  // The present altitude becomes the held one at the click, so engaging the mode does not send the
  // aircraft to an old target.
  click(button("ALT"));
  EXPECT_TRUE(button("ALT")->checked);
  EXPECT_EQ(boat->ap_flags, ap_alt);
  EXPECT_FLOAT_EQ(boat->ap_altitude, 145);
  click(button("ROC"));
  EXPECT_FALSE(button("ALT")->checked);
  // The flags are compared whole: ROC must have cleared ap_alt as well as set its own bit.
  EXPECT_EQ(boat->ap_flags, ap_roc);
  EXPECT_FLOAT_EQ(boat->ap_vertical_speed, 2);
  boat->altitude = 300;
  click(button("ALT"));
  click(button("ALT"));  // unchecks, and still copies
  EXPECT_FALSE(button("ALT")->checked);
  EXPECT_FALSE(button("ROC")->checked);
  EXPECT_FLOAT_EQ(boat->ap_altitude, 300);
  EXPECT_EQ(boat->ap_flags, 0);
  const float held = boat->ap_altitude, rate = boat->ap_vertical_speed;
  click(button("^"));
  click(button("v"));
  // Compared exactly, not within a tolerance, as a step without a mode must not even round the
  // value to its grid.
  EXPECT_EQ(boat->ap_altitude, held) << "no mode, no step";
  EXPECT_EQ(boat->ap_vertical_speed, rate);
}

TEST_F(autopilot_page_test, aviation_steps_altitude_rate_and_heading_on_their_grids) {
  fly();
  open(aviation_autopilot_page);
  boat->altitude = 145;
  click(button("ALT"));
  // The click on ALT may have played a sound, so the record is cleared to tie the next one to the
  // step button.
  forget_sounds();
  click(button("^"));
  // 145 m is 4.76 steps of 100 ft and counts as 5, so one up is 6 steps, 182.88 m. The two steps
  // down then end at 4, 121.92 m.
  EXPECT_NEAR(boat->ap_altitude, 182.88f, 1e-3f);
  EXPECT_TRUE(played(7));
  click(button("v"));
  click(button("v"));
  EXPECT_NEAR(boat->ap_altitude, 121.92f, 1e-3f);
  click(button("ROC"));
  boat->ap_vertical_speed = 1.0f;  // 196.9 fpm: two whole steps of 100
  click(button("^"));
  // Two whole steps and one more make 300 fpm, which is 1.524 m/s.
  EXPECT_NEAR(boat->ap_vertical_speed, 1.524f, 1e-4f);
  boat->heading = 0;
  click(button("HDG"));
  click(button("<"));
  // The held heading may go below zero, and only the compass reading turns -1 into 359.
  EXPECT_NEAR(boat->ap_heading * degrees_per_radian, -1.0f, 1e-4f);
  EXPECT_EQ(static_cast<int>(compass_degrees(boat->ap_heading)), 359);
  click(button(">"));
  click(button(">"));
  EXPECT_NEAR(boat->ap_heading * degrees_per_radian, 1.0f, 1e-4f);
}

TEST_F(autopilot_page_test, a_nan_hold_steps_from_zero_and_draws) {
  fly();
  boat->ap_flags = ap_alt;
  boat->ap_altitude = nan_value;
  boat->auto_pilot_on = 1;
  open(aviation_autopilot_page);
  draw(page);
  EXPECT_TRUE(button("ALT")->checked);
  click(button("^"));
  // NaN counts as no steps, so one up gives exactly one step of 100 ft; otherwise the hold would
  // stay NaN for good.
  EXPECT_NEAR(boat->ap_altitude, 30.48f, 1e-4f);
}

TEST_F(autopilot_page_test, take_off_lists_one_command_and_ends_unchecked) {
  fly();
  open(aviation_autopilot_page);
  draw(page);
  ASSERT_TRUE(caption_is("Auto Pilot - Panel Boat"));
  click(button("TO"));
  EXPECT_EQ(boat->script.length, 1);
  EXPECT_EQ(boat->script.opcodes[0], op_takeoff);
  EXPECT_TRUE(boat->script.verbal);
  // AP is lit although the vehicle's autopilot is still off: the button shows the programme, which
  // engages the autopilot later.
  EXPECT_TRUE(button("AP")->checked);
  EXPECT_EQ(boat->auto_pilot_on, 0) << "the script pilot engages it";
  click(button("LAND"));
  // LAND replaces the take-off command instead of joining a second one to it.
  EXPECT_EQ(boat->script.length, 1);
  EXPECT_EQ(boat->script.opcodes[0], op_land);
  EXPECT_FALSE(button("TO")->checked);
  draw(page);
  EXPECT_TRUE(button("LAND")->checked) << "running";
  // Position 1 of a script of length 1 is past its last command, which is how the page knows that
  // the programme has ended. The button changes at the next draw.
  boat->script.position = 1;
  draw(page);
  EXPECT_FALSE(button("LAND")->checked) << "ended";
  click(button("TO"));
  click(button("AP"));
  EXPECT_EQ(boat->script.length, 0) << "AP clears the programme";
  EXPECT_FALSE(button("TO")->checked);
}

// A wreck's autopilot stays off: AP leaves it off and unchecked on both
// pages, and the take-off and landing programmes, which the script pilot
// runs, leave AP unchecked too.
TEST_F(autopilot_page_test, ap_and_the_programmes_leave_a_wrecks_autopilot_off) {
  for (const auto page_kind : {aviation_autopilot_page, marine_autopilot_page}) {
    if (page_kind == aviation_autopilot_page) fly();
    boat->crashed = 1;
    open(page_kind);
    draw(page);
    click(button("AP"));
    EXPECT_EQ(boat->auto_pilot_on, 0);
    EXPECT_FALSE(button("AP")->checked);
    // Only the aviation page has the programme buttons, so the marine pass ends here.
    if (page_kind != aviation_autopilot_page) continue;
    for (const char* programme : {"TO", "LAND"}) {
      click(button(programme));
      EXPECT_FALSE(button("AP")->checked) << programme;
      EXPECT_EQ(boat->auto_pilot_on, 0) << programme;
    }
    // The aviation pass made the boat an aircraft; the marine pass needs it back as a boat.
    boat->type = vehicle_boat;
  }
}

TEST_F(autopilot_page_test, without_own_vehicle_the_pages_reset_and_ignore_clicks) {
  fly();
  boat->ap_flags = ap_alt | ap_hdg;
  boat->auto_pilot_on = 1;
  open(aviation_autopilot_page);
  draw(page);
  ASSERT_TRUE(button("AP")->checked);
  vehicle* v = boat.get();
  // The scene forgets the vehicle but the fixture still owns it, so `v` stays valid and can show
  // that later clicks did not reach it.
  own(nullptr);
  draw(page);
  EXPECT_TRUE(caption_is("Aviation Auto Pilot"));
  EXPECT_FALSE(button("AP")->checked);
  EXPECT_FALSE(button("ALT")->checked);
  click(button("AP"));
  EXPECT_EQ(v->auto_pilot_on, 1);
  EXPECT_EQ(v->ap_flags, ap_alt | ap_hdg);
}

// A held "^" with a dialog and a cockpit page open: only the window pressed
// repeats, first after the page's delay, then every 100 ms.
TEST_F(autopilot_page_test, a_held_step_repeats_only_in_its_own_window) {
  struct row {
    page_handler handler;
    int32_t type;
    int32_t first_ms;
    float speed, step;
  };
  // On the marine page ap_altitude holds a speed, so its step is one knot in m/s and its start 5
  // m/s, with a longer first delay of 300 ms.
  const row rows[] = {
      {aviation_autopilot_page, vehicle_airplane, 100, 145.0f, 30.48f},
      {marine_autopilot_page, vehicle_boat, 300, 5.0f, 0.5141388f},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.first_ms);
    boat->type = r.type;
    boat->ap_flags = ap_alt;
    boat->ap_altitude = r.speed;
    // The cockpit instance is built first, since opening the dialog then moves `page` to the
    // dialog, the one that gets pressed.
    build_parentless(r.handler);
    gui_window* panel = page;
    open(r.handler);
    draw(panel);
    draw(page);
    press(button("^"));
    const float start = boat->ap_altitude;
    // One millisecond short of the delay; the 2 ms added below carry the clock just past it.
    g_world.now_ms += r.first_ms - 1;
    draw(page);
    EXPECT_EQ(boat->ap_altitude, start) << "not yet";
    g_world.now_ms += 2;
    // The other instance is drawn first on purpose: if the two shared their hold state, this draw
    // would take the step or use up the repeat.
    draw(panel);
    EXPECT_EQ(boat->ap_altitude, start) << "the other instance holds nothing";
    draw(page);
    // From 145 m the count is 5, so the first repeat lands on 6 steps, the next on 7 and the
    // release on 8. The marine row starts at 9 whole knots and goes through 10, 11 and 12.
    const int32_t first = step_count(start, r.step) + 1;
    EXPECT_NEAR(boat->ap_altitude, r.step * static_cast<float>(first), 1e-3f);
    draw(page);
    EXPECT_NEAR(boat->ap_altitude, r.step * static_cast<float>(first), 1e-3f) << "within 100 ms";
    g_world.now_ms += 101;
    draw(panel);
    draw(page);
    EXPECT_NEAR(boat->ap_altitude, r.step * static_cast<float>(first + 1), 1e-3f);
    // Letting go over the button is a click, and a click makes a step of its own, whatever the
    // repeats have done.
    driver.release(root);
    EXPECT_NEAR(boat->ap_altitude, r.step * static_cast<float>(first + 2), 1e-3f) << "and once on release";
    g_world.now_ms += 1000;
    draw(page);
    EXPECT_NEAR(boat->ap_altitude, r.step * static_cast<float>(first + 2), 1e-3f);
    // Both windows are emptied, or the next row would build its page onto the old one.
    root.clear();
    cockpit.clear();
  }
}

TEST_F(autopilot_page_test, marine_heading_turns_a_quarter_degree_and_held_whole_degrees) {
  boat->heading = 10.75f / degrees_per_radian;
  open(marine_autopilot_page);
  ASSERT_TRUE(caption_is("Marine Auto Pilot"));
  click(button("HDG"));
  EXPECT_EQ(boat->ap_flags, ap_hdg);
  press(button("<"));
  g_world.now_ms += 301;
  draw(page);
  // The held button has dropped the fraction and gone from 10 to 9, where a single click moves by
  // a quarter of a degree. The release is such a click and gives 8.75.
  EXPECT_NEAR(boat->ap_heading * degrees_per_radian, 9.0f, 1e-4f);
  driver.release(root);
  EXPECT_NEAR(boat->ap_heading * degrees_per_radian, 8.75f, 1e-4f);
  boat->ap_heading = 3.1415f;
  // A quarter degree is 0.0044 rad, which takes 3.1415 past pi to 3.1459; less a full turn that is
  // -3.1373.
  click(button(">"));
  EXPECT_LT(boat->ap_heading, -3.1f) << "wrapped past south";
}

TEST_F(autopilot_page_test, marine_speed_steps_whole_knots_and_ap_copies_speed_and_heading) {
  boat->speed = 5;
  boat->heading = 1;
  boat->ap_flags = 0;
  open(marine_autopilot_page);
  draw(page);
  ASSERT_TRUE(button("SAIL")->checked) << "from the vehicle";
  click(button("SPD"));
  EXPECT_FLOAT_EQ(boat->ap_altitude, 5);
  click(button("^"));
  // 5 m/s is 9.725 knots and counts as 9, so one up is 10 knots, 5.141 m/s.
  EXPECT_NEAR(boat->ap_altitude, 5.141388f, 1e-5f);
  click(button("AP"));
  EXPECT_EQ(boat->auto_pilot_on, 1);
  // AP takes the vehicle's own speed again, so the 10 knots just set are replaced by 5 m/s.
  EXPECT_FLOAT_EQ(boat->ap_altitude, 5);
  EXPECT_FLOAT_EQ(boat->ap_heading, 1);
  click(button("SAIL"));
  EXPECT_EQ(boat->auto_sail_on, 0);
  // Turning SAIL off leaves the speed mode held.
  EXPECT_EQ(boat->ap_flags, ap_alt);
}

TEST_F(autopilot_page_test, marine_sixth_button_reads_road_for_a_car) {
  for (const auto& [type, text] : {std::pair{vehicle_car, "ROAD"}, std::pair{vehicle_boat, "SAIL"},
                                   std::pair{vehicle_submarine, "SAIL"}}) {
    boat->type = type;
    open(marine_autopilot_page);
    draw(page);
    // The lookup goes by exact text, so it gives null if the button bears the other name.
    EXPECT_NE(button(text), nullptr) << type;
    root.clear();
  }
}

TEST_F(autopilot_page_test, marine_gain_slider_reads_back_what_it_shows) {
  boat->auto_pilot_gain = 1.0f;
  open(marine_autopilot_page);
  draw(page);
  gui_window* gain = page->child_slot(0, 1);
  ASSERT_NE(gain, nullptr);
  // The slider shows a hundred times the gain, and the drag event divides by the same number. A
  // different factor on one side would change the gain at a mere touch.
  EXPECT_FLOAT_EQ(gain->slider_value(), 100);
  page->set_active_child(gain);
  page->handler(page, event_child_dragged);
  EXPECT_FLOAT_EQ(boat->auto_pilot_gain, 1.0f) << "a touch keeps the gain";
  gain->set_slider_value(150);
  page->handler(page, event_child_dragged);
  EXPECT_FLOAT_EQ(boat->auto_pilot_gain, 1.5f);
  // A gain of 9 would need 900 on a slider that ends at 255. The reshown event makes the page take
  // the value from the vehicle again.
  boat->auto_pilot_gain = 9;
  page->handler(page, event_reshown);
  draw(page);
  EXPECT_FLOAT_EQ(gain->slider_value(), 255) << "clamped to the slider's range";
}

// Texts pile up here until cleared, so each page's draw has to start from an empty list.
std::vector<std::string> drawn_texts;
void keep_text(const char* text, float, float, uint32_t) { drawn_texts.emplace_back(text); }

TEST_F(autopilot_page_test, a_held_heading_past_a_whole_turn_reads_within_one_turn) {
  g_overlay.create_fonts();
  g_overlay.use_font_set_a();
  set_font_text_observer(keep_text);
  // Compares whole texts, so "388.6~" does not pass for "28.6~" although it ends in it.
  auto shows = [](const char* text) {
    return std::find(drawn_texts.begin(), drawn_texts.end(), text) != drawn_texts.end();
  };
  // 388.6 degrees, as a heading turned past north by the steps or a script
  // is held.
  const float held = 2 * math_pi + 0.5f;
  // The marine page reads tenths of a degree and the aviation page whole degrees, so the same
  // heading is looked for in two forms.
  const struct {
    bool aviation;
    const char *reads, *not_reads;
  } pages[] = {{false, "28.6~", "388.6~"}, {true, "28~", "388~"}};
  for (const auto& p : pages) {
    if (p.aviation) {
      root.clear();
      fly();
    }
    boat->ap_flags = ap_hdg;
    boat->ap_heading = held;
    open(p.aviation ? aviation_autopilot_page : marine_autopilot_page);
    drawn_texts.clear();
    draw(page);
    EXPECT_TRUE(shows(p.reads)) << p.reads;
    EXPECT_FALSE(shows(p.not_reads)) << p.not_reads;
  }
  // The fonts were made here by hand, so the fixture's fonts_made is still false and TearDown will
  // not release them. This has to happen while the device exists.
  set_font_text_observer(nullptr);
  release_overlay_font_textures();
}

}  // namespace
