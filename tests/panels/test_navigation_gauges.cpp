// The flight and radio instruments: the receiver geometry against a small
// navaid table around the instrument and the values their needles get.
#include <gtest/gtest.h>

#include <cmath>

#include "app/globals.h"
#include "panels/panel.h"
#include "scene_graph/frame.h"
#include "support_gauges.h"

namespace {

constexpr float pi = 3.14159274f;
// The receivers must turn degrees back into metres with this same factor for the distances below
// to hold. It serves east and north alike, so 1000 m is about 0.009 degrees either way.
constexpr float metres_per_degree = 111120.0f;  // without a terrain grid

// Places navaid `k` at world (x, z) from the origin; kind, course (degrees)
// and range (m).
void put_navaid(int32_t k, int32_t kind, float x, float z, float course, float range) {
  // The entry is cleared first so that nothing of an earlier navaid stays in it. The values are
  // course, frequency and range; the course is in degrees, while knobs, headings and bearings here
  // are radians. The table's count is left alone.
  navaid& n = g_world.navaids[static_cast<size_t>(k)];
  n = navaid{};
  n.kind = kind;
  n.east = x / metres_per_degree;
  n.north = z / metres_per_degree;
  n.altitude = 0;
  n.values = {course, 100, range};
}

struct navigation_gauges : ::testing::Test {
  float heading = 0, pitch = 0, bank = 0, waypoint_bearing = 0;
  panel p;

  void SetUp() override {
    g_world.origin_offset = {0, 0, 0};
    g_world.panel_for_surface_vehicle = 0;
    // The tuned stations are globals shared by all tests, so each test starts with none.
    g_world.tuned_adf = g_world.tuned_vor = g_world.tuned_ils = -1;
    // An NDB 1 km east, a VOR 1 km north, an ILS 5 km north on course 0.
    put_navaid(0, 1, 1000, 0, 0, 20000);
    put_navaid(1, 2, 0, 1000, 0, 50000);
    put_navaid(2, 3, 0, 5000, 0, 30000);
    g_world.navaid_count = 3;
    // The panel keeps pointers to the fixture's floats, so a test changes a source by assigning
    // the member and updating the gauge again.
    p.gauge_sources[gs_heading] = &heading;
    p.gauge_sources[gs_pitch] = &pitch;
    p.gauge_sources[gs_bank] = &bank;
    p.gauge_sources[gs_waypoint_bearing] = &waypoint_bearing;
  }
  void TearDown() override {
    g_world.navaid_count = 0;
    g_world.tuned_adf = g_world.tuned_vor = g_world.tuned_ils = -1;
  }
  // The default range maps -10..10 onto the same angles, a gain of 1, so a needle's angle equals
  // its value. The frame's world place is brought up to date because the receivers measure from
  // the instrument.
  instrument* gauge(const char* name, int32_t type, int32_t needles, needle_range r = {-10, 10, -10, 10}) {
    instrument* i = add_code_gauge(p, name, type, needles, r);
    i->frame->update_world();
    return i;
  }
};

TEST_F(navigation_gauges, a_vor_on_its_bearing_reads_to_and_turned_by_pi_reads_from) {
  instrument* vor = gauge("vor", 25, 3);
  vor->beacon = 1;
  vor->knob = 0;  // the VOR lies north: bearing 0
  update_instrument_needles(vor);
  EXPECT_TRUE(vor->receiving);
  EXPECT_NEAR(vor->beacon_distance, 1000, 0.5f);
  EXPECT_NEAR(vor->needles[1]->value, 0, 1e-3f);
  EXPECT_FLOAT_EQ(vor->needles[2]->value, 4.21f);
  EXPECT_EQ(g_world.tuned_vor, 1);

  // A course of pi is half a turn off the bearing 0. The deviation folds back to 0, and only the
  // third needle tells the two cases apart: 4.21 for TO, 0 for FROM.
  vor->knob = pi;
  update_instrument_needles(vor);
  EXPECT_NEAR(vor->needles[1]->value, 0, 1e-3f) << "folded";
  EXPECT_FLOAT_EQ(vor->needles[2]->value, 0) << "FROM";
  EXPECT_FLOAT_EQ(g_world.vor_course, pi);
}

TEST_F(navigation_gauges, deviations_beyond_ninety_degrees_fold) {
  instrument* vor = gauge("vor", 25, 2);
  vor->beacon = 1;
  // Folding mirrors about ninety degrees and keeps the sign: 100 gives 180 - 100 = 80, and -100
  // gives -80.
  const float hundred = 100.0f / 57.29578f, eighty = 80.0f / 57.29578f;
  vor->knob = hundred;
  update_instrument_needles(vor);
  EXPECT_NEAR(vor->needles[1]->value, eighty, 1e-3f);
  vor->knob = -hundred;
  update_instrument_needles(vor);
  EXPECT_NEAR(vor->needles[1]->value, -eighty, 1e-3f);
}

TEST_F(navigation_gauges, a_beacon_beyond_its_range_is_not_heard) {
  put_navaid(0, 1, 1000, 0, 0, 900);
  put_navaid(1, 2, 0, 1000, 0, 900);
  instrument* adf = gauge("adf", 23, 2);
  instrument* vor = gauge("vor", 25, 3);
  adf->beacon = 0;
  vor->beacon = 1;
  // With a heading of 0 the check on the ADF needle would prove less. A received beacon to the
  // east would now give 1 - pi / 2, about -0.57, so the 0 shows that it was not heard.
  heading = 1;
  update_instrument_needles(adf);
  update_instrument_needles(vor);
  EXPECT_FALSE(adf->receiving);
  EXPECT_FLOAT_EQ(adf->needles[1]->value, 0);
  EXPECT_FLOAT_EQ(vor->needles[2]->value, 2.26f);
  EXPECT_EQ(g_world.tuned_adf, -1);
}

TEST_F(navigation_gauges, an_ils_seen_from_behind_its_course_is_not_received) {
  instrument* ils = gauge("ils", 26, 5);
  ils->beacon = 2;
  update_instrument_needles(ils);
  EXPECT_TRUE(ils->receiving) << "course 0 and bearing 0";
  EXPECT_EQ(g_world.tuned_ils, 2);
  // Cleared by hand so that the -1 checked below proves the second update did not tune the station
  // again.
  g_world.tuned_ils = -1;
  put_navaid(2, 3, 0, 5000, 180, 30000);
  update_instrument_needles(ils);
  EXPECT_FALSE(ils->receiving);
  EXPECT_EQ(g_world.tuned_ils, -1);
  EXPECT_FLOAT_EQ(ils->needles[3]->value, 2.26f);
}

TEST_F(navigation_gauges, two_adfs_leave_the_beacon_of_the_last_one_updated) {
  // Entry 1 is a VOR in the fixture; it becomes an NDB here so that the second ADF has a beacon of
  // its own. Both gauges write the one tuned_adf, so the order of updates decides it.
  put_navaid(1, 1, 0, 1000, 0, 50000);
  instrument* a = gauge("adf", 23, 2);
  instrument* b = gauge("adf", 23, 2);
  a->beacon = 0;
  b->beacon = 1;
  update_instrument_needles(a);
  update_instrument_needles(b);
  EXPECT_EQ(g_world.tuned_adf, 1);
  heading = 0.5f;
  update_instrument_needles(a);
  EXPECT_EQ(g_world.tuned_adf, 0);
  EXPECT_NEAR(a->needles[1]->value, 0.5f - pi / 2, 1e-3f) << "heading less the bearing east";
}

// The VOR lies at bearing 0. The card follows the heading, the course needle is the negated knob,
// and the last needle is heading less waypoint bearing, 0.2 - 0.05 = 0.15. Needle 4 shows 2.26,
// the value an ILS gauge gives without reception, since a VOR is tuned.
TEST_F(navigation_gauges, an_hsi_on_a_vor_follows_the_course_selector) {
  instrument* hsi = gauge("hsi", 29, 7);
  hsi->beacon = 1;
  hsi->knob = 0.3f;
  heading = 0.2f;
  waypoint_bearing = 0.05f;
  update_instrument_needles(hsi);
  EXPECT_FLOAT_EQ(hsi->needles[0]->value, 0.2f);
  EXPECT_FLOAT_EQ(hsi->needles[1]->value, -0.3f);
  EXPECT_FLOAT_EQ(hsi->needles[3]->value, 0);
  EXPECT_FLOAT_EQ(hsi->needles[3]->angle, 0);
  EXPECT_FLOAT_EQ(hsi->needles[4]->value, 2.26f);
  EXPECT_FLOAT_EQ(hsi->needles[4]->angle, 2.26f);
  EXPECT_FLOAT_EQ(hsi->needles[5]->value, 4.21f);
  EXPECT_NEAR(hsi->needles[6]->value, 0.15f, 1e-6f);
}

TEST_F(navigation_gauges, a_deviation_bar_with_reversed_angles_sits_at_its_upper_limit) {
  // The angles run from 0.5 down to -0.5, so the lower limit lies above the upper one. The bar
  // then rests at -0.5 for every knob tried, even at 0, where a plain linear map would give 0.
  instrument* hsi = gauge("hsi", 29, 4, {-1, 1, 0.5f, -0.5f});
  hsi->beacon = 1;
  for (float knob : {-0.2f, 0.0f, 0.2f}) {
    hsi->knob = knob;
    update_instrument_needles(hsi);
    EXPECT_FLOAT_EQ(hsi->needles[2]->angle, -0.5f) << knob;
  }
}

TEST_F(navigation_gauges, the_gyro_adds_its_drift_to_the_heading) {
  instrument* gyro = gauge("gyro", 22, 1);
  gyro->knob = 0.1f;
  heading = 1.0f;
  update_instrument_needles(gyro);
  EXPECT_FLOAT_EQ(gyro->needles[0]->value, 1.1f);
  EXPECT_FLOAT_EQ(gyro->needles[0]->angle, 1.1f);
}

TEST_F(navigation_gauges, a_beacon_left_from_another_table_is_not_received) {
  instrument* vor = gauge("vor", 25, 3);
  vor->beacon = 1;
  update_instrument_needles(vor);
  ASSERT_TRUE(vor->receiving);
  // Valid indices are 0 to 2. The array has room beyond the count, so the index must be checked
  // against navaid_count, and the update must clear the reception that the first one set.
  vor->beacon = 3;  // the table holds three
  update_instrument_needles(vor);
  EXPECT_FALSE(vor->receiving);
  EXPECT_FLOAT_EQ(vor->needles[2]->value, 2.26f);
}

}  // namespace
