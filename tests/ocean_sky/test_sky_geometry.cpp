// The sky's geometry as written into its buffers: the dome, the light cone,
// the moon disc, the cloud layer, the atmosphere ring and the globe's cap.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "app/globals.h"
#include "ocean_sky/globe.h"
#include "ocean_sky/sky.h"
#include "support_sky_device.h"

namespace {

// Height y is left out, so this is the distance from the vertical axis.
float radius_of(float x, float z) { return std::sqrt(x * x + z * z); }

using geometry_test = sky_device_test;

}  // namespace

// The count is 18 sectors times 11 rings times 6 corners: ten cone rings 0.1 wide plus the skirt
// ring make 1188.
TEST_F(geometry_test, the_dome_is_a_unit_cone_with_a_skirt_in_sky_blue) {
  sky& s = g_scene.sky;
  ASSERT_TRUE(s.build_dome());
  ASSERT_EQ(s.dome_vertex_count, 1188);
  const auto v = buffer_vertices<sky_vertex>(s.dome_buffer, s.dome_vertex_count);
  int skirt = 0;
  for (const sky_vertex& p : v) {
    EXPECT_EQ(p.colour, 0xFF3F7FFFu);
    const float r = radius_of(p.x, p.z);
    // The rim itself has radius 1 and height 0, so a negative height marks the skirt. The second
    // condition also catches a corner beyond the rim that was left at height 0, which then fails
    // the check for -1.
    if (p.y < 0.0f || (p.y == 0.0f && r > 1.05f)) {
      // The skirt: height -1 at radius 1.1 below the rim.
      ++skirt;
      EXPECT_NEAR(p.y, -1.0f, 1e-6);
      EXPECT_NEAR(r, 1.1f, 1e-5);
    } else {
      EXPECT_NEAR(p.y, 1.0f - r, 1e-5) << "a point at radius r lies at height 1 - r";
    }
  }
  // Of the six corners of a cell, three use ring b + 1, so each of the 18 skirt cells gives three
  // low corners.
  EXPECT_EQ(skirt, 18 * 3) << "half the skirt's corners lie low";
  // The first cell: (a, b), (a, b + 1), (a + 1, b), then (a + 1, b + 1),
  // (a + 1, b), (a, b + 1); sector 0 at angle 0, ring 0 at the zenith.
  EXPECT_NEAR(v[0].y, 1.0f, 1e-6);
  // Corner 1 is sector 0, ring 1: radius 0.1 and therefore height 0.9.
  EXPECT_NEAR(v[1].x, 0.1f, 1e-6);
  EXPECT_NEAR(v[1].y, 0.9f, 1e-6);
  // One sector spans 360 / 18 = 20 degrees, which is 0.34906587 radians, turning from x toward z.
  EXPECT_NEAR(v[3].x, 0.1f * std::cos(0.34906587f), 1e-6);
  EXPECT_NEAR(v[3].z, 0.1f * std::sin(0.34906587f), 1e-6);
  EXPECT_EQ(v[4].x, v[2].x);
  EXPECT_EQ(v[5].x, v[1].x);
}

// 12 rings times 12 sectors times 6 corners gives 864. The lower bound on the height has a small
// tolerance because the rim may round to just under zero, while a skirt at -1 would fail.
TEST_F(geometry_test, the_light_cone_has_twelve_rings_of_twelve_sectors_without_skirt) {
  sky& s = g_scene.sky;
  ASSERT_TRUE(s.build_light_cone());
  ASSERT_EQ(s.light_cone_vertex_count, 864);
  for (const sky_vertex& p : buffer_vertices<sky_vertex>(s.light_cone_buffer, 864)) {
    EXPECT_EQ(p.colour, 0x40FFFFFFu);
    EXPECT_GE(p.y, -1e-6f);
    EXPECT_NEAR(p.y, 1.0f - radius_of(p.x, p.z), 1e-5);
  }
}

// The disc is a flat grid of 8 by 8 cells, 384 corners in all, and the roundness lies in the
// normals alone. At the centre nz is 1; at a corner such as (2, 2) the root's argument is 1 - 1 -
// 1 = -1, so it has to be held at 0 or the normal becomes NaN.
TEST_F(geometry_test, the_moon_disc_bulges_toward_the_viewer) {
  sky& s = g_scene.sky;
  s.build_moon_disc();
  ASSERT_EQ(s.moon_disc_count, 384);
  for (int i = 0; i < s.moon_disc_count; ++i) {
    const sky_lit_vertex& p = s.moon_disc[static_cast<size_t>(i)];
    EXPECT_EQ(p.z, 0.0f);
    EXPECT_GE(p.x, -2.0f);
    EXPECT_LE(p.x, 2.0f);
    EXPECT_FLOAT_EQ(p.nx, p.x / 2);
    EXPECT_FLOAT_EQ(p.nz, std::sqrt(std::max(0.0f, 1 - p.x * p.x / 4 - p.y * p.y / 4)));
    EXPECT_FLOAT_EQ(p.u, (p.x + 2) / 4);
    // v runs against y: the top edge y = 2 maps to 0 and the bottom edge y = -2 maps to 1.
    EXPECT_FLOAT_EQ(p.v, (2 - p.y) / 4);
  }
  // Cell (0, 0): (c, w), (c + 1, w), (c + 1, w + 1).
  EXPECT_EQ(s.moon_disc[0].x, -2.0f);
  // Cells are 4 / 8 = 0.5 wide, so the second corner lies at -1.5.
  EXPECT_EQ(s.moon_disc[1].x, -1.5f);
  EXPECT_EQ(s.moon_disc[2].y, -1.5f);
}

// The grid has 19 by 19 cells of 40000 units, and 361 times 6 corners gives 2166.
TEST_F(geometry_test, the_cloud_layer_fades_to_nothing_at_its_rim) {
  clouds& c = g_scene.sky.clouds;
  c.layer.build();
  ASSERT_EQ(c.layer.vertex_count, 2166);
  const auto v = buffer_vertices<cloud_layer_vertex>(c.layer.vertex_buffer, 2166);
  bool saw_middle = false, saw_rim = false;
  for (const cloud_layer_vertex& p : v) {
    const float a = p.z / 40000.0f, b = p.x / 40000.0f;
    // Opacity falls with the square of the distance in cells. At (5, 5) it is 255 - 150 = 105; at
    // (10, 10) the loss is 600, so without the clamp the value would go negative and spill into
    // the colour byte.
    const int expected = std::max(0, 255 - static_cast<int>(std::lround(3 * (a * a + b * b))));
    EXPECT_EQ(static_cast<int>(p.colour >> 24), expected);
    EXPECT_EQ(p.colour & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_FLOAT_EQ(p.u0, b);
    EXPECT_FLOAT_EQ(p.v0, a);
    if (a == 0 && b == 0) saw_middle = true;
    if (a == 10 && b == 10) saw_rim = true;
  }
  EXPECT_TRUE(saw_middle);
  EXPECT_TRUE(saw_rim) << "the grid runs from -9 to +10 cells";
}

// Two bands of 72 segments with 6 corners each give 864 vertices, and 360 / 72 is the 5 degree
// step.
TEST_F(geometry_test, the_atmosphere_ring_has_two_bands_of_72_segments) {
  globe& g = g_scene.globe;
  g.init_device_objects();
  ASSERT_EQ(g.ring_vertex_count, 864);
  const auto v = buffer_vertices<ring_vertex>(g.ring_buffer, 864);
  std::set<uint32_t> colours;
  for (const ring_vertex& p : v) colours.insert(p.colour);
  // The set shows which colours occur, not which ring carries them. Their top bytes step down from
  // 0xFF through 0xA0 to 0.
  EXPECT_EQ(colours, (std::set<uint32_t>{0xFFACD3EAu, 0xA02A5499u, 0x00000080u}));
  // The first triangle: inner ring at angle 0, middle ring at 0, inner at 5 degrees.
  EXPECT_FLOAT_EQ(v[0].x, 0.99f);
  EXPECT_FLOAT_EQ(v[0].y, -0.01f);
  EXPECT_FLOAT_EQ(v[1].x, 1.01f);
  EXPECT_FLOAT_EQ(v[1].y, 0.5f);
  EXPECT_NEAR(v[2].z, 0.99f * std::sin(0.0872664675f), 1e-6);
}

TEST_F(geometry_test, the_globe_cap_follows_altitude_and_latitude) {
  struct cap_case {
    const char* what;
    float altitude, north;
    int n;
    int triangles;
  };
  // The grid is 2n cells on a side with two triangles per cell, so n = 24 gives 4608 triangles and
  // n = 23 gives 4232. A count of -1 means the number depends on the clamped rows and is worked
  // out below.
  const cap_case cases[] = {
      {"sea level: a point", 0.0f, 40.0f, 24, 48 * 48 * 2},
      {"globe altitude", 15240.0f, 40.0f, 23, 46 * 46 * 2},
      {"near the pole", 15240.0f, 88.0f, 23, -1},
  };
  globe& g = g_scene.globe;
  g.init_device_objects();
  for (const cap_case& c : cases) {
    g_world.camera_altitude = c.altitude;
    g_world.camera_north = c.north;
    g_world.camera_east = 10.0f;
    g_world.far_distance = 150000.0f;
    g_world.now_ms = 5000;
    g.build_cap();
    EXPECT_EQ(g.half_cells, c.n) << c.what;
    // 13824 is 48 * 48 * 6, the vertex count of the largest grid here.
    EXPECT_LE(g.triangle_count * 3, 13824) << c.what;
    if (c.triangles >= 0) {
      EXPECT_EQ(g.triangle_count, c.triangles) << c.what;
    }
    EXPECT_EQ(g.last_build, 5000);
    const auto v = buffer_vertices<globe_vertex>(g.globe_buffer, g.triangle_count * 3);
    if (c.altitude == 0.0f) {
      EXPECT_FLOAT_EQ(g.scale, 1.0f);
      for (const globe_vertex& p : v) {
        EXPECT_FLOAT_EQ(p.x, v[0].x) << "degenerate: every point is the point below";
        EXPECT_FLOAT_EQ(p.z, v[0].z);
      }
    } else if (c.north == 40.0f) {
      // With 15240 of altitude the horizon distance is close to the square root of 2 * radius *
      // altitude. The expected scale agrees with half the far distance over it: 75000 / 440800 =
      // 0.170.
      EXPECT_NEAR(g.horizon_distance, 440800.0f, 500.0f);
      EXPECT_NEAR(g.horizon_angle, 0.0691f, 0.0005f);
      EXPECT_NEAR(g.scale, 0.170f, 0.001f);
      for (const globe_vertex& p : v) {
        EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), g.scaled_radius, 2.0f);
        // Positions are measured from the globe's centre, so they can serve as normals, but their
        // length is the scaled radius rather than 1.
        EXPECT_EQ(p.nx, p.x) << "the normal is the position";
      }
    } else {
      // Past the pole: the rows beyond it are pulled onto it, the cells
      // between two such rows are left out.
      int clamped = 0;
      // A grid of 2n cells has 2n + 1 rows of points, hence the inclusive bound.
      for (int i = 0; i <= 2 * g.half_cells; ++i) clamped += g.row_clamped[static_cast<size_t>(i)];
      EXPECT_GT(clamped, 1);
      // Clamped rows are neighbours, so c of them enclose c - 1 empty cell rows. With 5 clamped
      // rows and n = 23, 46 - 4 = 42 rows remain, or 42 * 46 * 2 = 3864 triangles.
      const int rows_drawn = 2 * g.half_cells - (clamped - 1);
      EXPECT_EQ(g.triangle_count, rows_drawn * 2 * g.half_cells * 2);
      for (const globe_vertex& p : v) EXPECT_LE(p.v, 0.5f) << "all in the north";
    }
  }
}
