// Picking a panel's instruments and turning their knobs, the tooltip text,
// and the radio receivers' tuning and queries.
#include <gtest/gtest.h>

#include <cstring>

#include "app/globals.h"
#include "gui/gui.h"
#include "panels/panel.h"
#include "scene_graph/frame.h"
#include "support_gauges.h"

namespace {

// A model part that every pick ray meets.
struct always_hit : frame {
  // Reports itself as the part met and leaves the distance unwritten, so a pick cannot be decided
  // here by which part is nearer.
  bool intersect_ray(vec3, vec3, frame** out, float*) override {
    *out = this;
    return true;
  }
};

instrument* pickable(panel& p, const char* name, int32_t type) {
  instrument* i = add_code_gauge(p, name, type, 1);
  auto* part = new always_hit;
  attach_created_frame(i->frame, part, "part");
  // Huge radii on the instrument and on the board keep a bounds check from dropping the ray before
  // it reaches the part.
  i->frame->radius = 1e6f;
  p.frame->radius = 1e6f;
  return i;
}

struct panel_pointer : ::testing::Test {
  void SetUp() override {
    // A drag turns a knob in proportion to the frame time, so it is fixed here for delta_for to
    // divide out again.
    g_world.real_frame_time = 0.02f;
    g_world.navaid_count = 0;
  }
};

TEST_F(panel_pointer, of_two_overlapping_instruments_the_earlier_one_is_picked) {
  panel p;
  add_code_gauge(p, "speed", 8, 1);  // never hit
  pickable(p, "vor", 25);
  pickable(p, "adf", 23);
  ASSERT_TRUE(p.pick(10, 10, 0));
  // Selections count from 1, with 0 for none. The speed gauge at index 0 is not hit, so the vor at
  // index 1 reads as 2, and it wins over the adf behind it in the list.
  EXPECT_EQ(p.selected_instrument, 2);
  EXPECT_EQ(p.selected_type, 25);
  p.unpick();
  EXPECT_EQ(p.selected_instrument, 0);
  EXPECT_EQ(p.selected_type, 0);
}

TEST_F(panel_pointer, nothing_under_the_pointer_picks_nothing) {
  panel p;
  add_code_gauge(p, "speed", 8, 1);
  EXPECT_FALSE(p.pick(10, 10, 0));
  EXPECT_EQ(p.selected_instrument, 0);
}

// A page window of the panel, facing the pointer 1 unit in front of the
// orthographic panel view, in place of instrument `owner`; `aside` moves it
// out from under the pointer.
gui_window* page_over_the_board(panel& p, int32_t owner, bool aside) {
  auto* w = new gui_window;
  w->add_rect();
  w->last_rect()->set_kind(-1000, -1000, 1000, 1000, rk_button);
  // The rect reaches 1000 units to each side, so a shift of 5000 takes it clear of a pointer at
  // the centre.
  w->local = mat4_translation(aside ? 5000.0f : 0.0f, 0, 1);
  // Marks the placement as changed before the transforms are updated, so that the new position is
  // the one the pick meets.
  w->dirty = 1;
  w->update_transforms(mat4_identity());
  p.pages[0] = w;
  // The owner is an index from 0, unlike the selected page and instrument, which count from 1.
  p.page_instrument[0] = owner;
  p.page_count = 1;
  return w;
}

TEST_F(panel_pointer, a_page_under_the_pointer_beats_the_instrument_the_ray_also_meets) {
  // With the page in front, the selection is page 1 and no instrument, yet the type is 206, taken
  // from dgnav at index 1. With the page aside, the adf is selected as instrument 1 and no page
  // is.
  const struct {
    bool aside;
    int32_t page, instrument, type;
  } cases[] = {
      {false, 1, 0, 206},  // the page, named by the instrument that owns it
      {true, 0, 1, 23},    // nothing in the way: the first instrument met
  };
  for (const auto& c : cases) {
    panel p;
    pickable(p, "adf", 23);
    add_code_gauge(p, "dgnav", 206, 0);
    page_over_the_board(p, 1, c.aside);
    ASSERT_TRUE(p.pick(0, 0, 0)) << c.aside;
    EXPECT_EQ(p.selected_page, c.page) << c.aside;
    EXPECT_EQ(p.selected_instrument, c.instrument) << c.aside;
    EXPECT_EQ(p.selected_type, c.type) << c.aside;
    p.unpick();
  }
}

// Drags whose step (pi x delta x frame step) turns a knob by `turn` radians.
float delta_for(float turn) { return turn / (3.14159274f * g_world.real_frame_time); }

TEST_F(panel_pointer, knobs_turn_each_their_way_and_show_their_setting) {
  // The adf, vor, ils and gyro turn against the drag, the nsd and hsi with it, and the speed gauge
  // has no knob to turn. Angles wrap at half a turn: 3.13 + 0.02 = 3.15 becomes about -3.133.
  // Titles cut the degrees toward zero before adding 360: -179.5 gives -179 and so 181, and -5.7
  // gives -5 and so 355.
  const struct {
    const char* name;
    int32_t type;
    float start, turn;
    float knob;
    const char* title;
  } cases[] = {
      {"adf", 23, 3.13f, -0.02f, 3.15f - 6.2831855f, "Heading 181~"},
      {"vor", 25, 0.5f, 0.2f, 0.3f, "OBS 017~"},
      {"ils", 26, 0.0f, 0.1f, -0.1f, "OBS 355~"},
      {"nsd", 27, 0.5f, 0.2f, 0.7f, "OBS 040~"},
      {"hsi", 29, 0.5f, 0.2f, 0.7f, "OBS 040~"},
      {"gyro", 22, 0.0f, -0.5f, 0.5f, "Heading 028~"},
      {"speed", 8, 0.0f, 0.5f, 0.0f, ""},
  };
  for (const auto& c : cases) {
    panel p;
    instrument* i = pickable(p, c.name, c.type);
    // Set before the drag, which adds to or takes from the present setting.
    i->knob = c.start;
    ASSERT_TRUE(p.pick(0, 0, 0)) << c.name;
    p.drag(0, 0, 0, delta_for(c.turn));
    EXPECT_NEAR(i->knob, c.knob, 1e-4f) << c.name;
    EXPECT_STREQ(p.title, c.title) << c.name;
  }
}

TEST_F(panel_pointer, a_drag_of_nothing_keeps_the_knob_and_writes_the_title) {
  panel p;
  instrument* i = pickable(p, "adf", 23);
  i->knob = 0.5f;
  ASSERT_TRUE(p.pick(0, 0, 0));
  // Picking alone leaves the title empty; the drag writes it, even when it turns nothing. 0.5
  // radians is 28.6 degrees, shown cut to 028.
  EXPECT_STREQ(p.title, "");
  p.drag(0, 0, 0, 0);
  EXPECT_FLOAT_EQ(i->knob, 0.5f);
  EXPECT_STREQ(p.title, "Heading 028~");
}

TEST_F(panel_pointer, the_tooltip_names_the_picked_instrument_and_its_receiver) {
  panel p;
  pickable(p, "hsi_main", 29);
  // Receivers are assigned by the rebuild, not by adding the gauge, so without it the tooltip
  // would have no N1 to show.
  p.rebuild_pages();
  ASSERT_EQ(p.nav1_receiver, 0);
  // A marker text: with nothing picked the call must leave the caller's buffer as it was.
  char text[64] = "unchanged";
  p.selected_instrument_name(text, sizeof text);
  EXPECT_STREQ(text, "unchanged") << "nothing picked";
  ASSERT_TRUE(p.pick(0, 0, 0));
  EXPECT_TRUE(p.selected_instrument_name(text, sizeof text));
  EXPECT_STREQ(text, "HSI_MAIN - N1");
  // Room for five characters and the terminator, so the longer name has to be cut and still end
  // properly.
  char small[6];
  p.selected_instrument_name(small, sizeof small);
  EXPECT_STREQ(small, "HSI_M") << "cut to the buffer";
  // Once a drag has written a title, the tooltip shows that setting in place of the instrument's
  // name.
  p.drag(0, 0, 0, 0);
  p.selected_instrument_name(text, sizeof text);
  EXPECT_STREQ(text, "OBS 000~");
}

TEST_F(panel_pointer, clearing_removing_or_rebuilding_ends_the_selection) {
  for (int how = 0; how < 3; ++how) {
    panel p;
    pickable(p, "adf", 23);
    pickable(p, "vor", 25);
    ASSERT_TRUE(p.pick(0, 0, 0));
    // Turns the knob first so that there is a title as well as a selection for each of the three
    // ways to clear.
    p.drag(0, 0, 0, 1);
    ASSERT_NE(p.title[0], 0);
    if (how == 0) p.rebuild_pages();
    if (how == 1) p.remove_instrument(1);
    if (how == 2) p.clear();
    EXPECT_EQ(p.selected_instrument, 0) << how;
    EXPECT_EQ(p.selected_type, 0) << how;
    EXPECT_EQ(p.title[0], 0) << how;
    p.drag(0, 0, 0, 1);  // nothing is selected: nothing turns
    EXPECT_EQ(p.title[0], 0) << how;
  }
}

// ------------------------------------------------------------------ radios

struct radio_receivers : ::testing::Test {
  void SetUp() override {
    // One beacon of each kind at a known index, and at index 3 an entry of kind 0 that no receiver
    // may take.
    g_world.navaids[0].kind = 1;  // NDB
    g_world.navaids[1].kind = 2;  // VOR
    g_world.navaids[2].kind = 3;  // ILS
    g_world.navaids[3].kind = 0;
    g_world.navaid_count = 4;
  }
  // The navaid table is shared by all tests of the program, so its count goes back to zero.
  void TearDown() override { g_world.navaid_count = 0; }
  static void build(panel& p, std::initializer_list<int32_t> types) {
    for (int32_t t : types) add_code_gauge(p, t == 23 ? "adf" : t == 25 ? "vor" : t == 26 ? "ils" : "hsi", t, 1);
    // The receivers exist only after this rebuild; tuning before it would find none.
    p.rebuild_pages();
  }
};

TEST_F(radio_receivers, each_receiver_takes_only_its_kind_of_beacon) {
  // Receiver 1 is the ADF, 2 is NAV 1 and 3 is NAV 2; 4 does not exist. Valid beacons are 0 to 3,
  // so 4 and -1 fall outside the table. A vor refuses the ILS beacon, while an ils takes both an
  // ILS and a VOR.
  const struct {
    std::initializer_list<int32_t> types;
    int32_t navaid, receiver;
    bool accepted;
    int32_t station_receiver;  // where the tuning is then reported, 0 none
  } cases[] = {
      {{23, 25}, 0, 1, true, 1},   {{23, 25}, 0, 2, false, 0},  {{23, 25}, 1, 2, true, 2},
      {{23, 25}, 2, 2, false, 0},  {{23, 25}, 3, 1, false, 0},  {{23, 25}, 4, 1, false, 0},
      {{23, 25}, -1, 1, false, 0}, {{25, 25}, 1, 3, true, 3},   {{26}, 2, 2, true, 2},
      {{26}, 1, 2, true, 2},       {{23}, 1, 2, false, 0},      {{25}, 1, 4, false, 0},
  };
  for (const auto& c : cases) {
    panel p;
    build(p, c.types);
    EXPECT_EQ(p.tune_nav_station(c.navaid, c.receiver), c.accepted) << c.navaid << " on " << c.receiver;
    // Every receiver is asked, not just the tuned one, so a tuning that also shows up on another
    // receiver fails.
    for (int32_t r = 1; r <= 3; ++r) {
      int32_t station = -5;
      const bool answered = p.get_nav_station(&station, r);
      EXPECT_EQ(answered, r == c.station_receiver) << c.navaid << " asked on " << r;
      if (answered) {
        EXPECT_EQ(station, c.navaid);
      }
    }
  }
}

TEST_F(radio_receivers, a_vor_for_nav1_on_a_panel_with_only_nav2_is_refused) {
  panel p;
  build(p, {23, 25});
  // Moves the vor from NAV 1 to NAV 2 by hand, which leaves NAV 1 empty.
  p.nav2_receiver = p.nav1_receiver;
  p.nav1_receiver = -1;
  EXPECT_FALSE(p.tune_nav_station(1, 2));
  // The same beacon and instrument are accepted as receiver 3, so the refusal above came from the
  // empty NAV 1 and not from the beacon.
  EXPECT_TRUE(p.tune_nav_station(1, 3));
}

TEST_F(radio_receivers, the_adf_gives_its_distance_only_while_it_hears_its_beacon) {
  panel p;
  build(p, {23, 25});
  ASSERT_TRUE(p.tune_nav_station(0, 1));
  ASSERT_TRUE(p.tune_nav_station(1, 2));
  // Distances are written straight into the instruments, since no update runs here to work them
  // out.
  p.instruments[0]->beacon_distance = 5000;
  p.instruments[1]->beacon_distance = 7000;
  float metres = 0;
  EXPECT_FALSE(p.get_nav_distance(&metres, 1));
  p.instruments[0]->receiving = true;
  EXPECT_TRUE(p.get_nav_distance(&metres, 1));
  EXPECT_FLOAT_EQ(metres, 5000);
  EXPECT_TRUE(p.get_nav_distance(&metres, 2)) << "NAV 1 answers when tuned, heard or not";
  EXPECT_FLOAT_EQ(metres, 7000);
  // The only vor is NAV 1, so there is no NAV 2 to answer.
  EXPECT_FALSE(p.get_nav_distance(&metres, 3));
}

TEST_F(radio_receivers, a_beacon_beyond_the_table_counts_as_untuned) {
  panel p;
  build(p, {23, 25});
  ASSERT_TRUE(p.tune_nav_station(1, 2));
  // The instrument still holds beacon 1, but the only valid index is now 0, so the queries must
  // check the table's present length and not just the stored tuning.
  g_world.navaid_count = 1;  // another scenery's shorter table
  int32_t station = -5;
  float metres = 0;
  EXPECT_FALSE(p.get_nav_station(&station, 2));
  EXPECT_FALSE(p.get_nav_distance(&metres, 2));
}

TEST_F(radio_receivers, clearing_untunes_everything_and_aligning_sets_the_cards) {
  panel p;
  build(p, {23, 25});
  // Added after the rebuild, yet aligned and cleared below like the others: both calls walk the
  // instruments, while only tuning needs the receivers.
  add_code_gauge(p, "gyro", 22, 1);
  ASSERT_TRUE(p.tune_nav_station(0, 1));
  ASSERT_TRUE(p.tune_nav_station(1, 2));
  for (int k = 0; k < 3; ++k) p.instruments[static_cast<size_t>(k)]->knob = 0.4f;
  p.align_heading_instruments();
  EXPECT_FLOAT_EQ(p.instruments[0]->knob, 0) << "the heading slot is unbound";
  // The vor's knob is a chosen course and not a heading card, so aligning leaves it alone.
  EXPECT_FLOAT_EQ(p.instruments[1]->knob, 0.4f);
  EXPECT_FLOAT_EQ(p.instruments[2]->knob, 0);
  float heading = 1.25f;
  p.gauge_sources[gs_heading] = &heading;
  p.align_heading_instruments();
  EXPECT_FLOAT_EQ(p.instruments[0]->knob, 1.25f);

  // Clearing goes further than aligning: it also sets the vor's knob to 0, along with every beacon
  // to -1.
  p.clear_nav_tuning();
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(p.instruments[static_cast<size_t>(k)]->beacon, -1);
    EXPECT_FLOAT_EQ(p.instruments[static_cast<size_t>(k)]->knob, 0);
  }
  int32_t station = 0;
  EXPECT_FALSE(p.get_nav_station(&station, 1));
  EXPECT_FALSE(p.get_nav_station(&station, 2));
}

}  // namespace
