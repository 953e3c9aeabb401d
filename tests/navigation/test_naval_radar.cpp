// The marine radar's state, page and plan display on the null device: the
// operator's controls as tables, the relative motion behind CPA and TCPA,
// and the display's lines and texts as recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/globals.h"
#include "navigation/naval_radar.h"
#include "platform/gfx/gfx_device.h"
#include "platform/math/math.h"
#include "scene_graph/frame.h"
#include "tests/windows/support_windows.h"

namespace {

// Drives the marine radar in two ways: by pressing and turning the controls of an opened page, and
// by drawing or updating a record directly. Results are read back from the global radar records,
// from the draws the null device records and from the texts an observer collects. The records, the
// scene and the world offset are global, so a test starts from fresh records and puts back the
// world values it changed.
constexpr float pi = 3.1415927f;
// Kept outside the fixture because the observer is a free function with no fixture to write to. It
// holds the texts of the latest draw, since drawn() empties it first.
std::vector<std::string> texts;
void keep_text(const char* t) { texts.emplace_back(t); }

// Fixture around two global records: a page opened in a window works on g_radars[1], a parentless
// cockpit page on g_radars[0]. The other vessels are owned here, while the scene holds plain
// pointers to them.
class radar_test : public vehicle_panel_test {
 protected:
  void SetUp() override {
    vehicle_panel_test::SetUp();
    g_radars[0] = naval_radar{};
    g_radars[1] = naval_radar{};
    texts.clear();
    set_radar_text_observer(keep_text);
  }
  // The observer goes first, so nothing is collected during teardown, and the own vehicle is let
  // go before the other vessels are freed.
  void TearDown() override {
    set_radar_text_observer(nullptr);
    own(nullptr);
    for (auto& v : others) v.reset();
    g_radars[0] = naval_radar{};
    g_radars[1] = naval_radar{};
    vehicle_panel_test::TearDown();
  }
  naval_radar& radar() { return g_radars[1]; }
  // Finds a control by both its kind and its text. The default kind suits the buttons; knobs have
  // to be asked for with rk_knob.
  gui_rect* control(const char* text, int32_t kind = rk_picture_button_dark) {
    return gui_driver::find(*page, kind, text);
  }
  void press(const char* text) { click(control(text)); }
  // A knob turned to v, as its drag leaves it.
  void turn(const char* text, float v) {
    gui_rect* knob = control(text, rk_knob);
    // A failed ASSERT in a helper leaves only the helper, so the calling test runs on with the
    // knob unturned.
    ASSERT_NE(knob, nullptr);
    knob->offset_x = v;
    // The drag is delivered with this knob as the pressed one, and the press is released
    // afterwards so that it can't affect a later event.
    page->set_pressed_rect(knob);
    page->handler(page, event_drag);
    page->pressed = 0;
  }
  // Another vessel in slot k at (x, z) heading h at speed s, not the user's.
  vehicle* add_vessel(int32_t k, float x, float z, float h, float s) {
    // Using a slot again destroys the vessel that was in it, so pointers from an earlier call for
    // that slot go stale. k must stay below 4, the size of others, and slot 0 belongs to the
    // user's vehicle.
    others[static_cast<size_t>(k)] = make_panel_vehicle();
    vehicle* v = others[static_cast<size_t>(k)].get();
    v->vehicle_index = k;
    place(v, x, z, h, s);
    g_scene.vehicles[static_cast<size_t>(k)] = v;
    // The count is one past the highest slot in use, not the number of vessels, and it never
    // shrinks here.
    g_scene.vehicle_count = std::max(g_scene.vehicle_count, k + 1);
    return v;
  }
  static void place(vehicle* v, float x, float z, float h, float s) {
    // Rotation comes first, so the vessel turns about its own origin and h doesn't swing its
    // position. The matrix and the heading field are set together to keep them in agreement.
    v->frame->world = mat4_rotation_y(h) * mat4_translation(x, 0, z);
    v->heading = h;
    v->speed = s;
  }
  // Returns the draws of one radar picture only: texts and the recording are emptied first, and
  // recording is on just around the call. shown() therefore speaks of the latest drawn().
  std::vector<gfx_recorded_draw> drawn(naval_radar& r) {
    texts.clear();
    device->clear_recording();
    device->set_recording(true);
    draw_radar_ppi(r, 1.0f);
    device->set_recording(false);
    return device->recorded_draws();
  }
  // Counts the draws that have exactly this many primitives and one colour throughout. The
  // primitive count tells shapes apart: 36 for a range ring, 8 for a target's circle.
  static int count(const std::vector<gfx_recorded_draw>& draws, uint32_t colour, uint32_t primitives) {
    return static_cast<int>(std::count_if(draws.begin(), draws.end(), [&](const gfx_recorded_draw& d) {
      const auto v = d.expanded();
      // The empty check is needed because all_of is true for an empty range.
      return d.primitive_count == primitives && !v.empty() &&
             std::all_of(v.begin(), v.end(), [&](const gfx_decoded_vertex& p) { return p.diffuse == colour; });
    }));
  }
  // Counts vertices, not draws, so it suits only questions of whether a colour appears at all.
  static int any_in(const std::vector<gfx_recorded_draw>& draws, uint32_t colour) {
    int n = 0;
    for (const gfx_recorded_draw& d : draws)
      for (const gfx_decoded_vertex& p : d.expanded()) n += p.diffuse == colour;
    return n;
  }
  static bool shown(const char* t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); }
  std::array<std::unique_ptr<vehicle>, 4> others;
};

TEST_F(radar_test, a_new_page_starts_at_one_mile_with_rings_a_fifth_apart) {
  open(radar_window_proc);
  ASSERT_NE(page, nullptr);
  const naval_radar& r = radar();
  EXPECT_EQ(r.window, page);
  EXPECT_EQ(r.render_slot, 1);
  EXPECT_FLOAT_EQ(r.range_nm, 1.0f);
  EXPECT_FLOAT_EQ(r.ring_spacing_nm, 0.2f);
  EXPECT_EQ(r.range_index, 4);
  EXPECT_EQ(r.mode, radar_north_up);
  EXPECT_FALSE(r.ebl_on || r.vrm_on || r.mob_on || r.rings_on || r.overlay_on || r.tracks_on);
  EXPECT_NEAR(r.display_x2 - r.display_x1, 0.75f * (r.display_y2 - r.display_y1), 1e-6f);
  press("RNG +");
  EXPECT_FLOAT_EQ(radar().range_nm, 1.5f);
  press("RNG -");
  EXPECT_FLOAT_EQ(radar().range_nm, 1.0f);
  // Stepping up and back restores the range but not the spacing: the page starts with 0.2, and the
  // steps leave 0.25.
  EXPECT_FLOAT_EQ(radar().ring_spacing_nm, 0.25f);
}

TEST_F(radar_test, the_range_stops_at_both_ends_of_the_table_but_still_clicks) {
  open(radar_window_proc);
  struct end_case {
    int32_t index;
    const char* button;
    float range;
  };
  for (const end_case& c : {end_case{9, "RNG +", 24.0f}, end_case{0, "RNG -", 0.15f}}) {
    radar().range_index = c.index;
    radar().range_nm = c.range;
    // A range change rescales the offset, so an untouched 100 shows that the press at the end of
    // the table changed nothing.
    radar().offset_x = 100;
    // Earlier sounds are dropped so that played(4) can only be answered by this press.
    forget_sounds();
    press(c.button);
    EXPECT_EQ(radar().range_index, c.index) << c.button;
    EXPECT_FLOAT_EQ(radar().range_nm, c.range) << c.button;
    EXPECT_FLOAT_EQ(radar().offset_x, 100) << c.button;
    EXPECT_TRUE(played(4)) << c.button;
  }
}

TEST_F(radar_test, the_arrows_move_the_centre_a_tenth_of_the_range_and_no_farther_than_the_range) {
  open(radar_window_proc);
  // One nautical mile in metres, the range a new page starts with. Offsets are in metres while
  // ranges are in miles.
  const float R = 1852.0f;
  press(">");
  press("^");
  press("^");
  EXPECT_NEAR(radar().offset_x, 0.1f * R, 1e-3f);
  EXPECT_NEAR(radar().offset_z, 0.2f * R, 1e-3f);
  // The offset keeps its place on the screen when the range changes.
  press("RNG +");
  // 185.2 m at 1 mile becomes 277.8 m at 1.5 miles, a tenth of the range in both cases.
  EXPECT_NEAR(radar().offset_x, 0.15f * R, 1e-2f);
  // Thirty presses are more than enough to reach the limit: at 277.8 m a press, x needs 11 to go
  // from 277.8 to -2778 and z needs 12.
  for (int i = 0; i < 30; ++i) press("<");
  for (int i = 0; i < 30; ++i) press("v");
  EXPECT_FLOAT_EQ(radar().offset_x, -1.5f * R);
  EXPECT_FLOAT_EQ(radar().offset_z, -1.5f * R);
  // Changing the mode also recentres the picture.
  press("MODE");
  EXPECT_EQ(radar().mode, radar_head_up);
  EXPECT_EQ(radar().offset_x, 0);
  EXPECT_EQ(radar().offset_z, 0);
  press(">");
  press("O");
  EXPECT_EQ(radar().offset_x, 0);
  EXPECT_TRUE(radar().clear_picture);
  // The mode is head up by now, so three more presses complete the round of four.
  for (int i = 0; i < 3; ++i) press("MODE");
  EXPECT_EQ(radar().mode, radar_north_up);
}

TEST_F(radar_test, acq_steps_through_the_other_vessels_and_none) {
  open(radar_window_proc);
  // Only the user's vehicle (slot 0): the target stays at none.
  press("ACQ");
  EXPECT_EQ(radar().acquired_target, 0);
  add_vessel(1, 100, 0, 0, 0);
  add_vessel(2, 200, 0, 0, 0);
  std::vector<int32_t> seen;
  for (int i = 0; i < 4; ++i) {
    press("ACQ");
    seen.push_back(radar().acquired_target);
  }
  // The number is the slot plus one, with 0 for none. Slots 1 and 2 read as 2 and 3, the user's
  // slot 0 is skipped, and none comes between the last vessel and the first.
  EXPECT_EQ(seen, (std::vector<int32_t>{2, 3, 0, 2}));
  own(nullptr);
  press("ACQ");
  // The loop above ended on 2, so 0 is a change made since and not a leftover.
  EXPECT_EQ(radar().acquired_target, 0) << "no vehicle at all";
}

TEST_F(radar_test, the_knobs_set_their_values_and_are_kept_for_the_next_build) {
  open(radar_window_proc);
  struct knob_case {
    const char* knob;
    float v;
    // A pointer to member lets each row name the field it checks. GAIN has two rows because the
    // one knob sets both the gain and the echo threshold.
    float naval_radar::*field;
    float expected;
  };
  const knob_case cases[] = {
      {"GAIN", 1.0f, &naval_radar::gain, 5.0f},         {"GAIN", 1.0f, &naval_radar::echo_threshold, 0.002f},
      {"SEA", 0.0f, &naval_radar::sea_clutter, 5.0f},   {"RAIN", 0.25f, &naval_radar::rain_clutter, 4.0f},
      {"EBL", 0.5f, &naval_radar::ebl_bearing, pi},     {"VRM", 0.5f, &naval_radar::vrm_range, 0.5f},
  };
  for (const knob_case& c : cases) {
    turn(c.knob, c.v);
    EXPECT_NEAR(radar().*c.field, c.expected, 1e-5f) << c.knob;
  }
  turn("COLOR", 0.0f);
  EXPECT_EQ(radar().tint_colour, 0x003F7FFFu);
  turn("COLOR", 1.0f);
  EXPECT_EQ(radar().tint_colour, 0x3F3F7FFFu);
  turn("GAIN", 0.75f);
  // The page is destroyed and built anew, so the knob's position can only come back from the
  // values kept in the record.
  root.clear();
  open(radar_window_proc);
  EXPECT_FLOAT_EQ(control("GAIN", rk_knob)->offset_x, 0.75f);
}

TEST_F(radar_test, toggles_copy_their_state_and_mob_marks_the_absolute_position) {
  open(radar_window_proc);
  g_world.origin_offset = {1000, 0, -2000};
  // Set by hand in local metres, as no picture is updated here. MOB adds the world's origin
  // offset: 5 + 1000 = 1005 and 7 - 2000 = -1993.
  radar().own_x = 5;
  radar().own_z = 7;
  press("RING");
  press("MOB");
  EXPECT_TRUE(radar().rings_on);
  EXPECT_TRUE(radar().mob_on);
  EXPECT_FLOAT_EQ(radar().mob_x, 1005);
  EXPECT_FLOAT_EQ(radar().mob_z, -1993);
  root.clear();
  open(radar_window_proc);
  EXPECT_TRUE(control("RING")->checked);
  g_world.origin_offset = {};
}

TEST_F(radar_test, a_cockpit_page_has_its_own_record_and_small_letters) {
  build_parentless(radar_window_proc);
  EXPECT_EQ(g_radars[0].window, &cockpit);
  EXPECT_EQ(g_radars[0].render_slot, 0);
  EXPECT_FLOAT_EQ(g_radars[0].page_scale, 1.0f);
  EXPECT_TRUE(control("RNG +")->font_6);
  EXPECT_FALSE(control("O")->font_6);
  press("RNG +");
  EXPECT_FLOAT_EQ(g_radars[0].range_nm, 1.5f);
  // The other record keeps its range, so the two pages don't share state.
  EXPECT_FLOAT_EQ(g_radars[1].range_nm, 1.0f);
}

TEST_F(radar_test, target_motion_by_cases) {
  struct motion_case {
    const char* name;
    float tx, tz, th, ts;  // target position, heading, speed
    float own_speed;
    bool known;
    float cpa, tcpa;
  };
  const motion_case cases[] = {
      {"at the own position", 0, 0, pi, 5, 5, false, 0, 0},
      {"same velocity", 500, 500, 0, 5, 5, false, 0, 0},
      {"opening", 10, 1000, 0, 8, 5, false, 0, 0},
      {"head on", 0, 600, pi, 1, 0, true, 0, 600},
      // Crossing from the east, westward at the own speed: the relative
      // track runs south-west past the own ship.
      {"crossing", 1000, 0, -pi / 2, 5, 5, true, 707.107f, 100},
  };
  for (const motion_case& c : cases) {
    // Own vessel at the origin, heading north. In the crossing case the relative velocity is (-5,
    // -5) from (1000, 0), so the closest point comes after 5000 / 50 = 100 s at (500, -500),
    // 707.107 m away.
    place(boat.get(), 0, 0, 0, c.own_speed);
    add_vessel(1, c.tx, c.tz, c.th, c.ts);
    radar_target_motion m;
    ASSERT_EQ(radar().compute_target_motion(1, &m), c.known) << c.name;
    // No motion is known without relative speed, when the vessels are opening, or when they share
    // a position, so cpa and tcpa are compared only after a true result.
    if (!c.known) continue;
    EXPECT_NEAR(m.cpa, c.cpa, 0.01f) << c.name;
    EXPECT_NEAR(m.tcpa, c.tcpa, 0.01f) << c.name;
  }
  radar_target_motion m;
  // The scene still holds the last case of the table, the crossing one, so its rows must keep that
  // order.
  ASSERT_TRUE(radar().compute_target_motion(1, &m));
  EXPECT_NEAR(m.motion_angle, -0.75f * pi, 1e-5f) << "south-west";
  // The argument is a slot, unlike acquired_target, which is the slot plus one.
  EXPECT_FALSE(radar().compute_target_motion(0, &m)) << "the own vehicle";
  EXPECT_FALSE(radar().compute_target_motion(7, &m)) << "no vehicle there";
  own(nullptr);
  // The target is put back by hand, so that the lack of an own vehicle is what makes the call
  // fail.
  g_scene.vehicles[1] = others[1].get();
  g_scene.vehicle_count = 2;
  EXPECT_FALSE(radar().compute_target_motion(1, &m)) << "no own vehicle";
}

TEST_F(radar_test, rings_reach_the_extended_range_off_centre) {
  naval_radar& r = radar();
  r.rings_on = true;
  r.ring_spacing_nm = 0.25f;
  EXPECT_EQ(count(drawn(r), r.ring_colour, 36), 4);
  EXPECT_FALSE(shown("OFF-C"));
  // An offset of 1852 m adds a mile to the 1 mile range, so rings 0.25 apart go from 4 to 8 and
  // both texts read 2.00.
  r.offset_x = 1852;
  r.vrm_on = true;
  const auto draws = drawn(r);
  EXPECT_EQ(count(draws, r.ring_colour, 36), 8);
  EXPECT_TRUE(shown("OFF-C"));
  EXPECT_TRUE(shown("VRM 2.00 NM"));
  EXPECT_TRUE(shown("RANGE: 2.00 NM"));
  EXPECT_TRUE(r.drawn);
}

TEST_F(radar_test, targets_show_only_with_one_acquired) {
  naval_radar& r = radar();
  add_vessel(1, 300, 300, 0, 2);
  add_vessel(2, 9000, 0, 0, 2);  // beyond the range
  auto draws = drawn(r);
  EXPECT_EQ(count(draws, r.target_colour, 8), 0);
  EXPECT_FALSE(shown("TARGET"));
  r.acquired_target = 2;
  draws = drawn(r);
  EXPECT_TRUE(shown("TARGET"));
  EXPECT_TRUE(shown("2. Panel Boat"));
  EXPECT_TRUE(shown("CPA: --- M"));
  // Its speed as the radar tracks it: over the ground, 3 m/s where it
  // makes 2 m/s through the water against a current.
  others[1]->velocity = {0, 0, 3};
  draws = drawn(r);
  std::string spd;
  for (const std::string& t : texts)
    if (t.rfind("SPD: ", 0) == 0) spd = t;
  // 3 m/s is 5.8 knots; the 2 m/s in the speed field would have printed 3.9.
  EXPECT_EQ(spd, "SPD: 5.8 KT");
  // The own vehicle in range gets a circle; the far vessel none.
  EXPECT_EQ(count(draws, r.target_colour, 8), 1);
}

TEST_F(radar_test, tcpa_and_cpa_warning_limits) {
  naval_radar& r = radar();
  place(boat.get(), 0, 0, 0, 0);
  r.acquired_target = 2;
  struct tcpa_case {
    float z;
    const char* text;
  };
  // Coming up from the south, straight at the own ship or passing x to the
  // east: headed north, so its axes are exact.
  for (const tcpa_case& c : {tcpa_case{599, "TCPA: 599 SC"}, tcpa_case{600, "TCPA: 10 MN"}}) {
    // With the own ship at rest and the target at 1 m/s, the seconds to the closest point equal
    // the metres between them. 599 prints as seconds; 600 is the first value in minutes.
    add_vessel(1, 0, -c.z, 0, 1);
    drawn(r);
    EXPECT_TRUE(shown(c.text)) << c.text;
  }
  struct cpa_case {
    float x;
    bool warns;
  };
  for (const cpa_case& c : {cpa_case{499, true}, cpa_case{500, false}}) {
    add_vessel(1, c.x, -1000, 0, 1);
    // A target passing due north at x has a CPA of x metres, so the warning holds below 500 and
    // ends at 500 itself.
    EXPECT_EQ(any_in(drawn(r), r.warning_colour) > 0, c.warns) << c.x;
  }
}

TEST_F(radar_test, a_mode_beyond_the_four_prints_no_mode_line) {
  naval_radar& r = radar();
  r.mode = 7;
  drawn(r);
  for (const char* name : {"NORTH UP", "HEAD UP", "COURSE UP", "TRUE MO"}) EXPECT_FALSE(shown(name)) << name;
  // Shows that the unknown mode drops only its own line and the rest of the text is still drawn.
  EXPECT_TRUE(shown("ZOOM: 1.0"));
  r.mode = radar_true_motion;
  drawn(r);
  EXPECT_TRUE(shown("TRUE MO"));
}

TEST_F(radar_test, an_acquired_vehicle_removed_since_reads_as_none) {
  naval_radar& r = radar();
  add_vessel(1, 300, 300, 0, 2);
  r.acquired_target = 2;
  // The vessel itself stays alive in others; only its scene slot is emptied. Drawing is what
  // resets the acquired number to none.
  g_scene.vehicles[1] = nullptr;
  g_scene.vehicle_count = 1;
  drawn(r);
  EXPECT_EQ(r.acquired_target, 0);
  EXPECT_FALSE(shown("TARGET"));
  radar_target_motion m;
  EXPECT_FALSE(r.compute_target_motion(1, &m));
}

TEST_F(radar_test, the_course_is_the_heading_when_the_waypoint_number_is_beyond_the_list) {
  naval_radar& r = radar();
  place(boat.get(), 0, 0, 0.5f, 3);
  // Index 5 lies past a list of 2, so the course has to come from the heading instead of a
  // waypoint.
  boat->waypoint_index = 5;
  g_world.shared_waypoint_count = 2;
  update_radar_picture(r);
  EXPECT_FLOAT_EQ(r.own_course, 0.5f);
  EXPECT_FLOAT_EQ(r.own_speed, 3);
  g_world.shared_waypoint_count = 0;
}

TEST_F(radar_test, true_motion_measures_in_absolute_metres) {
  naval_radar& r = radar();
  r.mode = radar_true_motion;
  place(boat.get(), 400, 0, 0, 0);
  // Set before each update, in the state a draw leaves it.
  r.drawn = true;
  update_radar_picture(r);
  const float kept_x = r.offset_x;
  // The floating origin moves by a cell: the boat's world x jumps back by
  // 1000 m but it has not moved.
  g_world.origin_offset = {1000, 0, 0};
  place(boat.get(), -600, 0, 0, 0);
  r.drawn = true;
  update_radar_picture(r);
  EXPECT_FLOAT_EQ(r.offset_x, kept_x);
  place(boat.get(), -590, 0, 0, 0);
  r.drawn = true;
  update_radar_picture(r);
  // Ten metres east in the world moves the offset by the same ten metres the other way.
  EXPECT_FLOAT_EQ(r.offset_x, kept_x - 10);
  g_world.origin_offset = {};
}

}  // namespace
