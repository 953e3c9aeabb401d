// The chart record's transform: the scale rule over the map rect and the
// way between marker offsets, geographic points and window units.
#include <gtest/gtest.h>

#include <memory>

#include "navigation/naval_map.h"

namespace {

// The map rect of a page with a parent at a panel scale of 1.
constexpr float x1 = -0.78f, y1 = -0.78f, x2 = 0.4f, y2 = 0.78f;

TEST(chart_state, construction_sets_the_defaults) {
  const auto c = std::make_unique<naval_map>();
  EXPECT_EQ(c->zoom, 1024.0f);
  EXPECT_EQ(c->contour_colour, 0xFFFFFF00u);
  EXPECT_EQ(c->grid_size, 64);
  EXPECT_EQ(c->level_count, 5);
  EXPECT_EQ(c->picture_period, 500);
  EXPECT_TRUE(c->outside_scenery && c->render_now && c->marine && c->chart_colours && c->show_weather &&
              c->rebuild_contours);
  EXPECT_FALSE(c->three_d || c->object_ranges || c->measuring || c->panning);
}

TEST(chart_state, the_scale_rule) {
  struct scale_case {
    float zoom;
    bool whole;
  };
  for (const scale_case& s : {scale_case{1, true}, scale_case{64, true}, scale_case{360, false}}) {
    const auto c = std::make_unique<naval_map>();
    c->zoom = s.zoom;
    chart_apply_scale(*c, x1, y1, x2, y2, s.whole);
    EXPECT_FLOAT_EQ(c->units_per_deg_lon, s.zoom * 0.75f * (x2 - x1) / 360);
    EXPECT_FLOAT_EQ(c->units_per_deg_lat, s.zoom * (y2 - y1) / 360);
    EXPECT_FLOAT_EQ(c->map_centre_x, s.whole ? (x1 + x2) / 2 : 0.0f);
    EXPECT_FLOAT_EQ(c->map_half_height, s.whole ? (y2 - y1) / 2 : 0.0f);
  }
  // At zoom 1 the map's height spans 360 degrees of latitude.
  const auto c = std::make_unique<naval_map>();
  c->zoom = 1;
  chart_apply_scale(*c, x1, y1, x2, y2, true);
  EXPECT_FLOAT_EQ(2 * c->map_half_height / c->units_per_deg_lat, 360.0f);
}

TEST(chart_state, the_marker_the_chart_point_and_the_window_agree) {
  const auto c = std::make_unique<naval_map>();
  c->zoom = 2000;
  c->centre_lon = 5.12f;
  c->centre_lat = 43.02f;
  chart_apply_scale(*c, x1, y1, x2, y2, true);
  // The marker at the middle of the rect is the centre.
  float lon = 0, lat = 0;
  chart_marker_to_geo(*c, c->map_half_width, c->map_half_height, &lon, &lat);
  EXPECT_FLOAT_EQ(lon, 5.12f);
  EXPECT_FLOAT_EQ(lat, 43.02f);
  // A marker at the lower left corner is drawn at that corner.
  chart_marker_to_geo(*c, 0, 0, &lon, &lat);
  float x = 0, y = 0;
  chart_point(*c, lon, lat, &x, &y);
  EXPECT_NEAR(x, x1, 1e-4f);
  EXPECT_NEAR(y, y1, 1e-4f);
  float west = 0, south = 0, east = 0, north = 0;
  chart_visible_window(*c, &west, &south, &east, &north);
  EXPECT_NEAR(west, lon, 1e-5f);
  EXPECT_NEAR(south, lat, 1e-5f);
  EXPECT_NEAR(east - 5.12f, 5.12f - west, 1e-5f);
  EXPECT_NEAR(north - south, 2 * 0.78f / c->units_per_deg_lat, 1e-5f);
}

}  // namespace
