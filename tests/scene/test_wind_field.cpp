/*
 * Checks two things the world works out from shared globals: the wind at a point, made of the mean
 * wind, gusts from a table and lift along sloping ground, and the buoys that stand at the shared
 * waypoints. The wind fixtures put known values into g_world and g_scene, and the tests change a
 * few of them before asking wind_at. The slope fixture builds on the gust fixture and turns the
 * gusts off again, so its own settings must come second. The waypoint tests fill a waypoint list,
 * rebuild the markers or switch the own vehicle, and read the outcome from the children of
 * g_scene.transps.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/globals.h"
#include "scene_graph/frame.h"
#include "support_update.h"
#include "terrain/blinker.h"
#include "terrain/terrain.h"
#include "vehicle/vehicle.h"

namespace {

class wind_field_test : public update_test {
 protected:
  void SetUp() override {
    update_test::SetUp();
    g_world.set_wind(5, 0.5f);
    // With the table zeroed, whatever gust a test sees comes from the entries it sets itself.
    for (auto& row : g_world.turbulence) row.fill({0, 0, 0});
    g_app.use_buffet = 1;
    g_world.buffet_cell_size = 5;
    // The horizontal and vertical factors differ, so a mix-up of the two shows in the sums below.
    g_world.buffet_scale_x = 2;
    g_world.buffet_scale_y = 3;
    g_world.cloud_base = 1000;
  }
  vec3 mean() const { return {g_world.wind_x, 0, g_world.wind_z}; }
};

// The tolerance is absolute, and a NaN on either side fails, because no comparison with NaN holds.
void expect_vec(vec3 a, vec3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4);
  EXPECT_NEAR(a.y, b.y, 1e-4);
  EXPECT_NEAR(a.z, b.z, 1e-4);
}

}  // namespace

TEST_F(wind_field_test, without_buffets_the_wind_is_the_mean_wind) {
  // This entry belongs to the point asked for, so it would show if the switch were ignored.
  g_world.turbulence[0][0] = {1, 1, 1};
  g_app.use_buffet = 0;
  expect_vec(g_world.wind_at(0, 10, 0), mean());
  EXPECT_NEAR(g_world.wind_x, 5 * std::sin(0.5f), 1e-5);
}

TEST_F(wind_field_test, at_the_drift_point_the_gust_is_the_first_table_entry_scaled) {
  g_world.turbulence[0][0] = {0.5f, -1, 0.25f};
  // A drift point away from zero shows that the table is read relative to it. The expected gust is
  // (2 * 0.5, 3 * -1, 2 * 0.25) = (1, -3, 0.5).
  g_world.buffet_origin_x = 123;
  g_world.buffet_origin_z = -45;
  const vec3 w = g_world.wind_at(123, 10, -45);
  expect_vec(w, mean() + vec3{2 * 0.5f, 3 * -1.0f, 2 * 0.25f});
}

TEST_F(wind_field_test, gusts_blend_the_four_entries_of_a_cell) {
  g_world.turbulence[3][7] = {1, 0, 0};
  g_world.turbulence[4][7] = {0, 1, 0};
  g_world.turbulence[3][8] = {0, 0, 1};
  g_world.turbulence[4][8] = {1, 1, 1};
  // u = 3.25 cells, s = 7.5 cells.
  const vec3 w = g_world.wind_at(16.25f, 10, 37.5f);
  // The first index follows x and the second z. Entries [3][7] and [3][8] weigh 0.375 each, [4][7]
  // and [4][8] 0.125 each, so t is (0.5, 0.25, 0.5) and the scaled gust (1, 0.75, 1).
  const float fu = 0.25f, fs = 0.5f;
  const vec3 t{(1 - fs) * (1 - fu) + fs * fu, (1 - fs) * fu + fs * fu, fs * (1 - fu) + fs * fu};
  expect_vec(w, mean() + vec3{2 * t.x, 3 * t.y, 2 * t.z});
}

TEST_F(wind_field_test, the_table_mirrors_at_the_drift_point_and_repeats_every_100_cells) {
  for (size_t i = 0; i < 100; ++i)
    for (size_t j = 0; j < 100; ++j)
      g_world.turbulence[i][j] = {std::sin(0.37f * i + 0.11f * j), std::cos(0.5f * i), std::sin(0.23f * j)};
  g_world.buffet_origin_x = 40;
  // 12.5 m is 2.5 cells to either side of the drift point; the next two lines step 500 m, which is
  // 100 cells of 5 m, along x and then along z.
  expect_vec(g_world.wind_at(40 - 12.5f, 10, 3), g_world.wind_at(40 + 12.5f, 10, 3));
  expect_vec(g_world.wind_at(40 + 500, 10, 0), g_world.wind_at(40, 10, 0));
  expect_vec(g_world.wind_at(40 + 2.5f, 10, 500 + 7.5f), g_world.wind_at(40 + 2.5f, 10, 7.5f));
}

TEST_F(wind_field_test, gusts_stop_1000_m_above_the_cloud_base) {
  g_world.turbulence[0][0] = {1, 1, 1};
  // Absolute height is world y plus the offset: 1799.5 + 200 = 1999.5 m is still inside the layer,
  // 1800.5 + 200 = 2000.5 m is outside.
  g_world.origin_offset = {0, 200, 0};
  // Cloud base 1000 m absolute: the gust layer ends at 1800 m of world y.
  EXPECT_NE(g_world.wind_at(0, 1799.5f, 0).y, 0.0f);
  expect_vec(g_world.wind_at(0, 1800.5f, 0), mean());
}

TEST_F(wind_field_test, odd_settings_and_positions_stay_finite) {
  g_world.turbulence[0][0] = {1, 1, 1};
  // A cell size of zero would divide by zero when a position is turned into cells.
  g_world.buffet_cell_size = 0;
  const vec3 a = g_world.wind_at(0.05f, 10, 0);
  EXPECT_TRUE(std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z));
  g_world.buffet_cell_size = 5;
  // Cell numbers this large do not fit an integer when far is 1e30 or -3e38, and converting such a
  // float directly is undefined behaviour.
  for (float far : {1e30f, -3e38f, 2147483648.0f}) {
    const vec3 w = g_world.wind_at(far, 10, far);
    EXPECT_TRUE(std::isfinite(w.x) && std::isfinite(w.y) && std::isfinite(w.z)) << far;
  }
  // A position that is NaN, or an infinite height, yields the plain mean wind without a gust.
  expect_vec(g_world.wind_at(NAN, 10, 0), mean());
  expect_vec(g_world.wind_at(0, INFINITY, 0), mean());
}

namespace {

// Ground rising 1 m per metre toward the east (10 m cells, 8 x 8 posts):
// its normal leans west at 45 degrees, and at x metres east it stands x m
// high.
class slope_wind_test : public wind_field_test {
 protected:
  void SetUp() override {
    wind_field_test::SetUp();
    g_app.use_buffet = 0;
    terrain& land = g_scene.terrain;
    land.rows = land.cols = 8;
    land.cell_size = 10;
    land.elevations.reset(new int16_t[64]);
    // i % 8 is the column, so every row reads 0, 10, ... 70 m from west to east.
    for (int32_t i = 0; i < 64; ++i) land.elevations[static_cast<size_t>(i)] = static_cast<int16_t>(10 * (i % 8));
    land.texture_map.reset(new uint8_t[64]());
    land.levelled_map.reset(new uint8_t[64]());
  }
  // The terrain belongs to the global scene and outlives the test, so its size goes back to zero
  // along with the arrays.
  void TearDown() override {
    terrain& land = g_scene.terrain;
    land.rows = land.cols = 0;
    land.elevations.reset();
    land.texture_map.reset();
    land.levelled_map.reset();
    wind_field_test::TearDown();
  }
};

}  // namespace

TEST_F(slope_wind_test, wind_up_the_slope_lifts_and_down_it_sinks_fading_with_height) {
  struct slope_case {
    const char* what;
    float wind_x, wind_z, y, lift;
  };
  // On the ground the lift is 6 * 0.7071 = 4.24 m/s. Higher up it shrinks by ground height over
  // height, 35 / 70 = 0.5 at 70 m, and below the ground the factor stays 1 and does not grow to 35
  // / 20.
  const float half_root = std::sqrt(0.5f);
  // The ground at x = 35 m stands 35 m high.
  const slope_case cases[] = {
      {"eastward wind on the ground", 6, 0, 35, 6 * half_root},
      {"westward wind on the ground", -6, 0, 35, -6 * half_root},
      {"northward wind along the contour", 0, 6, 35, 0},
      {"eastward wind at twice the ground height", 6, 0, 70, 3 * half_root},
      {"below the ground counts as on it", 6, 0, 20, 6 * half_root},
  };
  for (const slope_case& c : cases) {
    g_world.wind_x = c.wind_x;
    g_world.wind_z = c.wind_z;
    const vec3 w = g_world.wind_at(35, c.y, 35);
    EXPECT_NEAR(w.y, c.lift, 1e-4) << c.what;
    EXPECT_FLOAT_EQ(w.x, c.wind_x) << c.what;
    EXPECT_FLOAT_EQ(w.z, c.wind_z) << c.what;
  }
}

TEST_F(slope_wind_test, the_lift_adds_to_the_gusts) {
  g_app.use_buffet = 1;
  g_world.wind_x = 6;
  g_world.wind_z = 0;
  g_world.turbulence[0][0] = {0, 1, 0};
  // With the drift point at the position asked for, entry [0][0] counts unblended: 1 * 3 on top of
  // the lift of 4.24.
  g_world.buffet_origin_x = 35;
  g_world.buffet_origin_z = 35;
  EXPECT_NEAR(g_world.wind_at(35, 35, 35).y, 6 * std::sqrt(0.5f) + 3, 1e-4);
}

TEST_F(wind_field_test, set_wind_brings_the_direction_into_one_turn) {
  // -1 becomes 2 pi - 1, about 5.28; sine and cosine repeat each turn, so the components are those
  // of -1.
  g_world.set_wind(4, -1);
  EXPECT_FLOAT_EQ(g_world.wind_direction, 2 * math_pi - 1);
  EXPECT_NEAR(g_world.wind_x, 4 * std::sin(-1.0f), 1e-5);
  EXPECT_NEAR(g_world.wind_z, 4 * std::cos(-1.0f), 1e-5);
}

namespace {

class waypoint_marker_test : public update_test {
 protected:
  void SetUp() override {
    update_test::SetUp();
    g_scene.create_object_arrays(false);
    // Water at 2 m absolute with the origin at 1 m puts the surface at world y = 1, where the
    // buoys must stand.
    g_world.water_level = 2;
    g_world.origin_offset = {0, 1, 0};
  }
  void TearDown() override {
    for (frame** root : {&g_scene.objects, &g_scene.effects, &g_scene.anchors, &g_scene.transps, &g_scene.roads,
                         &g_scene.runways})
      delete_frame(*root);
    update_test::TearDown();
  }
  void waypoints(int32_t n) {
    // The count is stored as given, even out of range, but at most 64 slots are filled.
    g_world.shared_waypoint_count = n;
    for (int32_t k = 0; k < std::min(n, 64); ++k) g_world.shared_waypoints[static_cast<size_t>(k)] = {0.01f * k, 0.02f * k, 0};
  }
  // Picks the blinkers out of all children by their type before casting; inactive ones are
  // included, and the scene keeps ownership.
  std::vector<blinker*> markers() const {
    std::vector<blinker*> out;
    frame* t = g_scene.transps;
    for (int32_t c = 0; c < t->child_count; ++c)
      if (t->children[c] && t->children[c]->type == frame_type_blinker) out.push_back(static_cast<blinker*>(t->children[c]));
    return out;
  }
  int active_count() const {
    int n = 0;
    for (blinker* b : markers()) n += b->active ? 1 : 0;
    return n;
  }
};

}  // namespace

TEST_F(waypoint_marker_test, one_buoy_on_the_water_at_each_waypoint) {
  waypoints(5);
  g_world.rebuild_waypoint_markers(false, 0);
  const std::vector<blinker*> m = markers();
  ASSERT_EQ(m.size(), 5u);
  for (size_t k = 0; k < m.size(); ++k) {
    float x = 0, z = 0;
    g_world.geo_to_world(0.01f * k, 0.02f * k, &x, &z);
    const vec3 p{m[k]->local.m[3][0], m[k]->local.m[3][1], m[k]->local.m[3][2]};
    EXPECT_FLOAT_EQ(p.x, x);
    EXPECT_FLOAT_EQ(p.y, 1.0f) << "the water surface in world coordinates";
    EXPECT_FLOAT_EQ(p.z, z);
    EXPECT_TRUE(m[k]->active);
    EXPECT_FLOAT_EQ(m[k]->min_view_distance, 10.0f);
  }
}

TEST_F(waypoint_marker_test, fewer_waypoints_leave_markers_inactive_and_more_reuse_them) {
  waypoints(5);
  g_world.rebuild_waypoint_markers(false, 0);
  // Going from 5 to 2 and back to 5 must keep the same number of markers: spare ones are switched
  // off, not deleted.
  waypoints(2);
  g_world.rebuild_waypoint_markers(false, 0);
  EXPECT_EQ(markers().size(), 5u);
  EXPECT_EQ(active_count(), 2);
  waypoints(5);
  g_world.rebuild_waypoint_markers(false, 0);
  EXPECT_EQ(markers().size(), 5u);
  EXPECT_EQ(active_count(), 5);
}

TEST_F(waypoint_marker_test, hidden_waypoints_stay_hidden_also_for_new_markers) {
  waypoints(2);
  g_world.rebuild_waypoint_markers(false, 0);
  g_app.see_waypoints = 0;
  // Two of the four markers are created only now, after the switch went off, and must start hidden
  // too.
  waypoints(4);
  g_world.rebuild_waypoint_markers(false, 0);
  EXPECT_EQ(markers().size(), 4u);
  EXPECT_EQ(active_count(), 0);
}

TEST_F(waypoint_marker_test, waypoints_on_land_get_no_visible_buoy) {
  // The ground at 50 m is above the water at 2 m, so markers are made but stay inactive.
  g_world.default_ground_height = 50;
  waypoints(3);
  g_world.rebuild_waypoint_markers(false, 0);
  EXPECT_EQ(markers().size(), 3u);
  EXPECT_EQ(active_count(), 0);
}

TEST_F(waypoint_marker_test, a_count_out_of_range_is_bounded) {
  waypoints(500);
  g_world.rebuild_waypoint_markers(false, 0);
  EXPECT_EQ(markers().size(), 64u);
  // A negative count acts as an empty list: the 64 markers from before go inactive.
  g_world.shared_waypoint_count = -3;
  g_world.rebuild_waypoint_markers(false, 0);
  EXPECT_EQ(active_count(), 0);
}

TEST_F(waypoint_marker_test, the_buoys_follow_the_own_vehicle_through_a_change_and_its_loss) {
  record_neighbours();
  ASSERT_TRUE(g_scene.add_vehicle("launch"));
  ASSERT_TRUE(g_scene.add_vehicle("tug"));
  struct route_case {
    int32_t vehicle;  // the own vehicle's place in the scene; -1: none
    int32_t buoys;
  };
  for (int32_t i = 0; i < 2; ++i) {
    vehicle* v = g_scene.vehicles[static_cast<size_t>(i)];
    v->waypoint_count = i == 0 ? 3 : 1;
    for (int32_t k = 0; k < v->waypoint_count; ++k) {
      // The shift by i gives each route its own first waypoint, east 0 for the launch and 0.01 for
      // the tug, so the first buoy tells whose route is shown.
      v->waypoint_east[static_cast<size_t>(k)] = 0.01f * static_cast<float>(k + i);
      v->waypoint_north[static_cast<size_t>(k)] = 0.02f * static_cast<float>(k);
    }
  }
  for (const route_case c : {route_case{0, 3}, route_case{1, 1}, route_case{-1, 0}}) {
    SCOPED_TRACE(c.vehicle);
    if (c.vehicle >= 0) {
      g_scene.select_vehicle(c.vehicle, 1);
    } else {
      // As an ejection leaves the scene: no own vehicle.
      g_scene.own_vehicle->set_user_vehicle(false);
      // The vehicle is told first, while the pointer still leads to it; the copy that follows then
      // finds no own vehicle and empties the list.
      g_scene.own_vehicle = nullptr;
      g_world.copy_own_waypoints();
    }
    EXPECT_EQ(g_world.shared_waypoint_count, c.buoys);
    EXPECT_EQ(active_count(), c.buoys);
    if (c.buoys == 0) continue;
    // The first buoy stands at the own vehicle's first waypoint.
    float x = 0, z = 0;
    g_world.geo_to_world(0.01f * static_cast<float>(c.vehicle), 0, &x, &z);
    EXPECT_FLOAT_EQ(markers()[0]->local.m[3][0], x);
  }
  EXPECT_FLOAT_EQ(g_world.shared_waypoints[0][0], 0.0f) << "without an own vehicle the list is emptied";
}
