/*
 * Puts questions to `g_world` about places, dates, blasts, the own vehicle, wind and sight, and
 * compares the answers with values worked out by hand. The inputs are set straight into the shared
 * globals `g_world` and `g_scene`, so a value set in one step, such as the floating origin, still
 * holds in the next. Vehicles have to be added and selected before the own vehicle questions have
 * a subject. The sound test at the end calls plain functions and needs no fixture.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/globals.h"
#include "effects/weapon.h"
#include "scene/scene_services.h"
#include "scene_graph/frame.h"
#include "support_update.h"
#include "vehicle/vehicle.h"

namespace {

class geo_queries_test : public update_test {};

TEST_F(geo_queries_test, degrees_and_metres_without_a_grid) {
  struct geo_case {
    float lon, lat;
    vec3 origin;
    float x, z;
  };
  const geo_case cases[] = {
      {1, 1, {0, 0, 0}, 111120, 111120},
      {-0.5f, 2, {0, 0, 0}, -55560, 222240},
      {1, 1, {1000, 50, -2000}, 110120, 113120},
  };
  for (const geo_case& c : cases) {
    g_world.origin_offset = c.origin;
    float x = 0, z = 0, lon = 0, lat = 0;
    g_world.geo_to_world(c.lon, c.lat, &x, &z);
    EXPECT_NEAR(x, c.x, 0.01f);
    EXPECT_NEAR(z, c.z, 0.01f);
    g_world.world_to_geo(&lon, &lat, x, z);
    EXPECT_NEAR(lon, c.lon, 1e-5);
    EXPECT_NEAR(lat, c.lat, 1e-5);
  }
  float lon = 0, lat = 0;
  // The origin of the last case, (1000, 50, -2000), is still set. The result is a whole degree all
  // the same, as grid coordinates do not take in the floating origin.
  g_world.grid_to_geo(&lon, &lat, 111120, -111120);
  EXPECT_FLOAT_EQ(lon, 1);
  EXPECT_FLOAT_EQ(lat, -1);
}

TEST_F(geo_queries_test, on_a_grid_the_middle_column_keeps_its_place_at_any_latitude) {
  terrain& land = g_scene.terrain;
  land.cols = land.rows = 100;
  land.cell_size = 30;
  land.west = 10;
  land.east = 11;
  land.south = 50;
  land.north = 51;
  struct grid_case {
    float lon, lat;
  };
  for (const grid_case& c : {grid_case{10.5f, 50.5f}, grid_case{10.5f, 50.1f}, grid_case{10.7f, 50.9f}}) {
    float x = 0, z = 0, lon = 0, lat = 0;
    land.geo_to_grid(c.lon, c.lat, &x, &z);
    // 100 columns of 30 m put the middle at 1500 m. Off the middle x depends on the latitude, so
    // 10.7 is checked only by the way there and back.
    if (c.lon == 10.5f) {
      EXPECT_NEAR(x, 1500.0f, 1e-2) << c.lat;
    }
    EXPECT_NEAR(z, 100.0f * (c.lat - 50.0f) * 30.0f, 1e-1);
    land.grid_to_geo(&lon, &lat, x, z);
    EXPECT_NEAR(lon, c.lon, 1e-4);
    EXPECT_NEAR(lat, c.lat, 1e-4);
  }
  // Back to no grid in the shared scene, which other tests here count on.
  land.cols = land.rows = 0;
}

TEST_F(geo_queries_test, the_date_and_time_of_the_world) {
  struct date_case {
    // The offset counts 24 to a year, with day 0 of 2005 at 0. 132 / 24 = 5.5 gives 2010 and 0.5 *
    // 365 = 182.5, rounded to day 183, 2 July. Years have 365 days, leap years too: day 100 of
    // 2004 is 10 April.
    float time_offset, time_of_day;
    uint16_t year, month, day, hour, minute, second;
  };
  const date_case cases[] = {
      {132.0f, 10.0f, 2010, 7, 2, 10, 0, 0},   // the default clock
      {0.0f, 0.0f, 2004, 12, 31, 0, 0, 0},     // a whole year: the last day of the one before
      {24.0f * 100.0f / 365.0f - 24.0f, 0.0f, 2004, 4, 10, 0, 0, 0},
      {23.99f, 23.5f, 2005, 12, 31, 23, 30, 0},
      {24.0f + 24.0f * 59.0f / 365.0f, 6.25f, 2006, 2, 28, 6, 15, 0},
      {24.0f + 24.0f * 60.0f / 365.0f, 13.75390625f, 2006, 3, 1, 13, 45, 14},
      {132.0f, -7.5f, 2010, 7, 2, 7, 30, 0},   // a negative hour counts by its size
  };
  for (const date_case& c : cases) {
    g_world.time_offset = c.time_offset;
    g_world.time_of_day = c.time_of_day;
    system_time t{};
    g_world.local_date_time(&t);
    EXPECT_EQ(t.year, c.year) << c.time_offset;
    EXPECT_EQ(t.month, c.month) << c.time_offset;
    EXPECT_EQ(t.day, c.day) << c.time_offset;
    // The weekday is not worked out: 2 July 2010 was a Friday and reads 0 as well.
    EXPECT_EQ(t.day_of_week, 0);
    EXPECT_EQ(t.hour, c.hour) << c.time_of_day;
    EXPECT_EQ(t.minute, c.minute) << c.time_of_day;
    EXPECT_EQ(t.second, c.second) << c.time_of_day;
    EXPECT_EQ(t.milliseconds, 0);
  }
}

TEST_F(geo_queries_test, universal_time_takes_off_the_zone_without_moving_the_date) {
  struct utc_case {
    float time_of_day;
    // Hours ahead of universal time, taken off and wrapped into the day: 2.5 - 5 = -2.5 becomes
    // 21:30, and 23 + 3 = 26 becomes 2:00.
    int32_t zone;
    uint16_t hour, minute;
  };
  const utc_case cases[] = {{2.5f, 5, 21, 30}, {12.0f, 1, 11, 0}, {23.0f, -3, 2, 0}, {0.0f, 0, 0, 0}};
  for (const utc_case& c : cases) {
    g_world.time_offset = 132.0f;
    g_world.time_of_day = c.time_of_day;
    g_world.time_zone = c.zone;
    system_time t{};
    g_world.utc_date_time(&t);
    EXPECT_EQ(t.hour, c.hour) << c.time_of_day << " " << c.zone;
    EXPECT_EQ(t.minute, c.minute);
    EXPECT_EQ(t.day, 2) << "the date stays";
  }
}

TEST_F(geo_queries_test, blasts_above_fifty_metres_crash_the_vehicles_within_reach) {
  record_neighbours();
  // A vehicle crashes at most once a second of the frame clock.
  g_world.now_ms = 10000;
  ASSERT_TRUE(g_scene.add_vehicle("near"));
  ASSERT_TRUE(g_scene.add_vehicle("far"));
  g_scene.vehicles[0]->frame->set_position(59, 0, 0);
  g_scene.vehicles[1]->frame->set_position(0, 0, 70);
  g_world.apply_blast(0, 0, 0, 50);
  EXPECT_EQ(g_scene.vehicles[0]->crashed, 0);
  // The size is also the reach: 59 lies within 60, 70 does not.
  g_world.apply_blast(0, 0, 0, 60);
  EXPECT_EQ(g_scene.vehicles[0]->crashed, 1);
  EXPECT_FLOAT_EQ(g_scene.vehicles[0]->crash_severity, 2.5f);
  EXPECT_EQ(g_scene.vehicles[1]->crashed, 0);
}

TEST_F(geo_queries_test, the_own_vehicle_questions) {
  EXPECT_FALSE(g_world.has_own_vehicle());
  EXPECT_TRUE(g_world.own_vehicle_is_surface_vehicle()) << "no vehicle counts as on the surface";
  float up = 0, right = 0;
  EXPECT_FALSE(g_world.target_screen_offset(&up, &right, true));
  record_neighbours();
  ASSERT_TRUE(g_scene.add_vehicle("plane"));
  g_scene.select_vehicle(0, 1);
  EXPECT_TRUE(g_world.has_own_vehicle());
  EXPECT_FALSE(g_world.own_vehicle_is_surface_vehicle());
  EXPECT_FALSE(g_world.own_vehicle_has_waypoints());
  vehicle* v = g_scene.own_vehicle;
  v->waypoint_count = 2;
  v->waypoint_east[1] = 3.0f;
  v->waypoint_north[1] = 4.0f;
  v->waypoint_altitude[1] = 5.0f;
  EXPECT_TRUE(g_world.own_vehicle_has_waypoints());
  g_world.copy_own_waypoints();
  EXPECT_EQ(g_world.shared_waypoint_count, 2);
  EXPECT_FLOAT_EQ(g_world.shared_waypoints[1][2], 5.0f);
  v->waypoint_count = 1000;  // more than the list holds
  // Only the count was raised, so the copy has to cut it to 64 or it would run past the end of the
  // shared list.
  g_world.copy_own_waypoints();
  EXPECT_EQ(g_world.shared_waypoint_count, 64);
}

TEST_F(geo_queries_test, the_weapon_target_in_half_views) {
  record_neighbours();
  ASSERT_TRUE(g_scene.add_vehicle("plane"));
  g_scene.select_vehicle(0, 1);
  frame* target = nullptr;
  ASSERT_TRUE(create_frame(nullptr, &target, "target"));
  // Straight ahead of the camera, up by the tangent of a quarter view.
  g_scene.fov = 1.0f;
  g_scene.aspect = 1.0f;
  target->set_position(0, 100.0f * std::tan(0.25f), 100.0f);
  vehicle* own = g_scene.own_vehicle;
  own->release_weapon_stations();
  own->weapon_stations[0] = new weapon;
  own->station_count = 1;
  // Stations are selected counting from 1, so this is `weapon_stations[0]`.
  own->selected_station = 1;
  own->weapon_stations[0]->target = target;
  float up = 0, right = 0;
  EXPECT_TRUE(g_world.target_screen_offset(&up, &right, true));
  // The offset is a ratio of angles, not of tangents: 0.25 rad up over half the view, 0.5 rad, is
  // 0.5, where tan(0.25) / tan(0.5) would give 0.467.
  EXPECT_NEAR(up, 0.5f, 1e-4);
  EXPECT_NEAR(right, 0.0f, 1e-5);
  // The frame belongs to the test, which deletes it below, so the weapon lets go of it first.
  own->weapon_stations[0]->target = nullptr;
  own->release_weapon_stations();
  EXPECT_FALSE(g_world.target_screen_offset(&up, &right, true)) << "no station, no target";
  delete_frame(target);
}

TEST_F(geo_queries_test, flat_ground_gives_no_slope_lift_and_the_wind_is_the_mean_wind) {
  g_world.wind_x = 3;
  g_world.wind_z = -4;
  // Starts at 1 so that the 0 below shows the call wrote it.
  float lift = 1;
  g_world.slope_wind_factor(10, 20, 30, &lift);
  EXPECT_FLOAT_EQ(lift, 0.0f);
  const vec3 w = g_world.wind_at(0, 0, 0);
  EXPECT_FLOAT_EQ(w.x, 3);
  EXPECT_FLOAT_EQ(w.z, -4);
  float h = 0;
  g_world.array_element_altitude(0, 0, 0xFFFFFFFFu, &h, 1.0f);
  EXPECT_FLOAT_EQ(h, -1000000.0f) << "no array element stands without a grid";
}

TEST_F(geo_queries_test, visibility_through_the_fog_top_and_the_water) {
  struct sight_case {
    const char* what;
    float camera_y, object_y;
    uint8_t fog_above_water;
    // A sight partly inside the layer sees the layer's range times its whole height over the
    // height inside. From 990 to 1100 that is 110 m with 10 m in the fog: 10000 * 110 / 10 =
    // 110000. The height inside counts as at least 1 m, so 999.5 to 1000.5 gives 10000 and not
    // 20000.
    float expected;
  };
  // Fog top at 1000 m, the sea at 0; air 10 km, above the fog 150 km, water
  // 50 m.
  const sight_case cases[] = {
      {"both above the fog", 1200, 3000, 1, 150000},
      {"both below the fog", 10, 500, 1, 10000},
      {"camera 10 m under the fog top, object 100 m over it", 990, 1100, 1, 10000 * 110.0f / 10.0f},
      {"object far below a camera over the fog", 2000, 0, 1, 10000 * 2000.0f / 1000.0f},
      {"a short sight across the top counts at least a metre", 999.5f, 1000.5f, 1, 10000},
      {"under water: the water is the layer", -5, -20, 0, 50},
      {"from under water up into the air", -5, 15, 0, 50 * 20.0f / 5.0f},
  };
  for (const sight_case& c : cases) {
    g_world.fog_above_water = c.fog_above_water;
    g_scene.set_position(0, c.camera_y, 0);
    EXPECT_NEAR(g_world.visibility_at_altitude(c.object_y), c.expected, c.expected * 1e-4) << c.what;
  }
  g_world.origin_offset = {0, 500, 0};
  g_scene.set_position(0, 400, 0);  // absolute 900, under the fog top
  // The object stands at 950 absolute, so the whole sight lies in the fog.
  EXPECT_FLOAT_EQ(g_world.visibility_at_altitude(450), 10000) << "heights are taken from the floating origin";
}

TEST(ambient_sounds, air_density_is_continuous_and_the_wind_sound_saturates) {
  EXPECT_NEAR(air_density(0), 1.225f, 1e-5);
  EXPECT_NEAR(air_density(11000.0f), 0.3639f, 1e-3);
  // Either side of 11000 m, where the density must not jump; half a metre of height alone changes
  // it by about 0.00003.
  EXPECT_NEAR(air_density(11000.0f), air_density(11000.5f), 1e-4);
  struct sound_case {
    // The sizes of wind and camera speed add up, to 50 at most, at 1000 Hz each over a base of
    // 100: 5 and -3 give 8100, while 49 and 2 make 51 and stop at 50100. The part over the base
    // shrinks with the air density: 10000 * 0.3639 / 1.225 + 100 is about 3070.
    float wind, camera, altitude;
    uint32_t hz;
  };
  const sound_case cases[] = {
      {0, 0, 0, 100}, {5, 0, 0, 5100}, {5, -3, 0, 8100}, {60, 0, 0, 50100}, {49, 2, 0, 50100}, {10, 0, 11000, 3070},
  };
  for (const sound_case& c : cases)
    EXPECT_NEAR(static_cast<double>(wind_sound_frequency(c.wind, c.camera, c.altitude)), c.hz, 1.0)
        << c.wind << " " << c.altitude;
}

}  // namespace
