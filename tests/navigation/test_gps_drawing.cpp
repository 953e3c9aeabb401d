// The GPS text and map pages: the read-outs' texts, and by recorded draws on
// a null device the list scroll, the compass rose, the track, the scale bar,
// the navaids, the HEAD_UP turn and the world map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "app/globals.h"
#include "gui/support_gui.h"
#include "navigation/gps_receiver.h"
#include "platform/gfx/gfx_device.h"
#include "platform/math/math.h"
#include "scene_graph/frame.h"
#include "support_gps.h"

namespace {

// Checks what the GPS pages print and draw, without a real screen. The fixture puts a recording
// null device into the globals, so a test sets fields of g_gps, calls a page's draw function and
// then reads the recorded draws back. boxes_of turns those draws into bounding boxes in window
// units, picked by vertex colour, and text formats a single read-out. The recording accumulates,
// so a test that draws more than once clears it before each case it measures. Expected positions
// derive from the receiver's own screen edges, centre and zoom.
struct corner_box {
  float x1 = 1e9f, y1 = 1e9f, x2 = -1e9f, y2 = -1e9f;
  float cx() const { return 0.5f * (x1 + x2); }
  float cy() const { return 0.5f * (y1 + y2); }
};

struct gps_drawing : gps_fixture {
  gfx_device* device = nullptr;
  std::string saved_lc_all, saved_lc_time;
  bool had_lc_all = false, had_lc_time = false;

  // The device goes into g_app before the fonts are created, and recording starts last, so the
  // recording begins with what the test itself draws. The zeroed scenery, navaid and scene counts
  // keep world objects out of the plot unless a test adds them.
  void SetUp() override {
    gps_fixture::SetUp();
    set_headless(true);
    ASSERT_EQ(gfx_create_null_device(1280, 720, &device), S_OK);
    g_app.device = device;
    g_overlay.create_fonts();
    g_overlay.use_font_set_a();
    const mat4 identity = mat4_identity();
    device->set_transform(TS_WORLD, &identity);
    device->set_recording(true);
    g_world.scenery_loaded = 0;
    g_world.navaid_count = 0;
    g_scene.runway_count = g_scene.title_count = g_scene.location_count = g_scene.beacon_count = 0;
    // Whether a variable existed is kept apart from its value, because an unset variable and an
    // empty one must be restored differently.
    for (auto [name, had, saved] : {std::tuple{"LC_ALL", &had_lc_all, &saved_lc_all},
                                    std::tuple{"LC_TIME", &had_lc_time, &saved_lc_time}}) {
      const char* v = std::getenv(name);
      *had = v != nullptr;
      *saved = v ? v : "";
    }
    // LC_ALL overrides LC_TIME, so it has to go before the C time locale set next can take effect.
    unsetenv("LC_ALL");
    setenv("LC_TIME", "C", 1);
  }
  // Resources go in reverse: the map texture and font textures are released while the device still
  // exists. LC_ALL is only written back if it was set, since SetUp already removed it, whereas
  // LC_TIME must be unset explicitly because SetUp gave it a value.
  void TearDown() override {
    if (g_world.world_map_texture) {
      g_world.world_map_texture->release();
      g_world.world_map_texture = nullptr;
    }
    release_overlay_font_textures();
    g_app.device = nullptr;
    device->release();
    g_world.navaid_count = 0;
    if (had_lc_all) setenv("LC_ALL", saved_lc_all.c_str(), 1);
    if (had_lc_time)
      setenv("LC_TIME", saved_lc_time.c_str(), 1);
    else
      unsetenv("LC_TIME");
    gps_fixture::TearDown();
  }
  const std::vector<gfx_recorded_draw>& draws() const { return device->recorded_draws(); }
  // Untextured draws with a vertex of the colour, in window units (each
  // through its own world transform).
  std::vector<corner_box> boxes_of(uint32_t colour, uint32_t type = 0) const {
    std::vector<corner_box> out;
    for (const gfx_recorded_draw& d : draws()) {
      // A type of 0 accepts every primitive type.
      if (d.fvf != (FVF_XYZ | FVF_DIFFUSE) || (type && d.primitive_type != type)) continue;
      // The box starts inside out (1e9 to -1e9), so the first matching vertex sets all four edges.
      corner_box b;
      bool any = false;
      for (const gfx_decoded_vertex& v : d.expanded()) {
        // Vertices of other colours in the same draw are skipped, so the box covers just the part
        // of the draw in the wanted colour.
        if (v.diffuse != colour) continue;
        vec3 p;
        transform_point(&p, {v.position.x, v.position.y, v.position.z}, d.world);
        b = {std::min(b.x1, p.x), std::min(b.y1, p.y), std::max(b.x2, p.x), std::max(b.y2, p.y)};
        any = true;
      }
      if (any) out.push_back(b);
    }
    return out;
  }
  std::string text(gps_readout which) const {
    char t[gps_text_size];
    gps_readout_text(g_gps, which, t, sizeof t);
    return t;
  }
};

// Angles are set in degrees for the position and radians for the course, speed in metres per
// second. The latitude -33.875 gives 33 degrees and 0.875 * 60 = 52.5 minutes south, 5.144 m/s is
// 10.0 knots, and a course of -pi/2 is brought into 0 to 360 as 270.
TEST_F(gps_drawing, read_out_texts) {
  gps_receiver& g = g_gps;
  g.north = -33.875f;
  g.east = 151.25f;
  g.speed = 5.144f;
  g.course = -math_half_pi;
  EXPECT_EQ(text(gps_latitude), "33:52.500S");
  EXPECT_EQ(text(gps_longitude), "151:15.000E");
  EXPECT_EQ(text(gps_speed), "SPD 10.0 kt");
  EXPECT_EQ(text(gps_heading), "HDG 270.0~");
  // Nothing to navigate to: dashes.
  EXPECT_EQ(text(gps_bearing), "BRG --- ~");
  EXPECT_EQ(text(gps_distance), "DST --- nm");
  EXPECT_EQ(text(gps_time_to_go), "TTG   --:--:--");
  EXPECT_EQ(text(gps_arrival_time), "ETA   --:--:--");
  EXPECT_EQ(text(gps_elapsed), "ELAPSE   --:--:--");
  // The timer holds seconds: 5400 is one and a half hours.
  g.timer = 5400;
  EXPECT_EQ(text(gps_total), "TOTAL   01:30:00");
  // At rest a metre an hour: 1852 m take 1852 hours.
  g.active_waypoint = 1;
  g.speed = 0;
  g.waypoint_distance = 1852;
  g.waypoint_bearing = math_half_pi;
  EXPECT_EQ(text(gps_time_to_go), "TTG   1852:00:00");
  EXPECT_EQ(text(gps_distance), "DST  1.00 nm");
  EXPECT_EQ(text(gps_bearing), "BRG 90.0~");
}

// 3600 m at 1 m/s takes one hour, and 23.5 + 1 = 24.5 hours must read as half past midnight.
TEST_F(gps_drawing, the_arrival_time_wraps_past_midnight) {
  g_world.time_of_day = 23.5f;
  g_gps.active_waypoint = 1;
  g_gps.speed = 1;  // 3600 m an hour
  g_gps.waypoint_distance = 3600;
  EXPECT_EQ(text(gps_arrival_time), "ETA   00:30:00");
}

TEST_F(gps_drawing, the_goto_list_scrolls_to_keep_the_selected_row) {
  // Twenty waypoints follow the list's fixed first row, so the valid selections run from 0 to 20.
  for (int i = 0; i < 20; ++i) add_shared_waypoint(10.0f * static_cast<float>(i), 0);
  const gps_receiver& g = g_gps;
  // Each expected top is written as the row's lower edge plus the row height of 0.15. Row 7 still
  // sits at its unscrolled place, 7 * 0.15 below the screen's top; row 15 has scrolled, with its
  // lower edge held 0.01 above the screen's bottom.
  struct row {
    int selection;
    float top_of_highlight;
  } rows[] = {{0, g.screen_top - 0.15f + 0.15f}, {7, g.screen_top - 8 * 0.15f + 0.15f},
              {15, g.screen_bottom + 0.01f + 0.15f}};
  for (const row& c : rows) {
    device->clear_recording();
    g_gps.selection = c.selection;
    gps_draw_goto_page(g_gps);
    const auto highlights = boxes_of(g.highlight_colour);
    ASSERT_EQ(highlights.size(), 1u) << c.selection;
    EXPECT_NEAR(highlights[0].y2, c.top_of_highlight, 1e-4f) << c.selection;
    EXPECT_NEAR(highlights[0].y2 - highlights[0].y1, 0.15f, 1e-5f);
  }
  // Beyond the list the selection is held to it.
  g_gps.selection = 40;
  gps_draw_goto_page(g_gps);
  // Drawing the page writes the held value back into the receiver, so the selection changes from
  // 40 to 20 without any button.
  EXPECT_EQ(g_gps.selection, 20);
}

TEST_F(gps_drawing, a_list_row_stays_one_row_high_on_a_tall_page) {
  g_gps.scale = 1.5f;
  g_gps.screen_top = 0.65f * 1.5f - 0.08f;
  g_gps.screen_bottom = -0.65f * 1.5f;
  // Both list pages share the signature and the row height, which grows with the page's scale:
  // 0.15 * 1.5 = 0.225.
  for (auto draw_page : {gps_draw_goto_page, gps_draw_menu_page}) {
    device->clear_recording();
    g_gps.selection = 0;
    draw_page(g_gps);
    const auto highlights = boxes_of(g_gps.highlight_colour);
    ASSERT_EQ(highlights.size(), 1u);
    EXPECT_NEAR(highlights[0].y2 - highlights[0].y1, 0.225f, 1e-5f);
  }
}

// Widths are squeezed by 0.75 against heights, so the circle of radius 0.34667 that puts the box
// above the centre puts it only 0.75 * 0.34667 = 0.26 to the right.
TEST_F(gps_drawing, the_rose_puts_the_waypoint_ahead_at_the_top_and_abeam_at_the_right) {
  const gps_receiver& g = g_gps;
  const float cx = g.screen_centre_x, cy = g.screen_bottom + 0.4f;
  struct row {
    float bearing_off_course;
    float box_x, box_y;
  } rows[] = {{0, cx, cy + 0.34667f}, {math_half_pi, cx + 0.26f, cy}};
  for (const row& c : rows) {
    device->clear_recording();
    g_gps.active_waypoint = 1;
    // The course is not zero, so a rose that used the bearing alone instead of bearing minus
    // course would miss both expected places.
    g_gps.course = 0.4f;
    g_gps.waypoint_bearing = 0.4f + c.bearing_off_course;
    gps_draw_compass_rose(g_gps);
    const auto boxes = boxes_of(g.title_colour);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NEAR(boxes[0].cx(), c.box_x, 1e-4f);
    EXPECT_NEAR(boxes[0].cy(), c.box_y, 1e-4f);
    // The red arrow reaches 0.25 from the centre toward the waypoint.
    corner_box red;
    // The arrow may come as several red draws; their boxes are merged so that its full reach can
    // be measured.
    for (const corner_box& b : boxes_of(0xFFFF0000u))
      red = {std::min(red.x1, b.x1), std::min(red.y1, b.y1), std::max(red.x2, b.x2), std::max(red.y2, b.y2)};
    if (c.bearing_off_course == 0) {
      EXPECT_NEAR(red.y2, cy + 0.25f, 1e-4f);
      EXPECT_NEAR(red.cx(), cx, 1e-4f);
    } else {
      EXPECT_NEAR(red.x2, cx + 0.75f * 0.25f, 1e-4f);
      EXPECT_NEAR(red.cy(), cy, 1e-4f);
    }
  }
  // Without a waypoint a cross, and the whole rose is one line list of 152
  // vertices.
  device->clear_recording();
  g_gps.active_waypoint = 0;
  gps_draw_compass_rose(g_gps);
  EXPECT_TRUE(boxes_of(0xFFFF0000u).empty());
  int lines = 0;
  for (const gfx_recorded_draw& d : draws())
    if (d.primitive_type == PT_LINELIST && d.fvf == (FVF_XYZ | FVF_DIFFUSE)) {
      ++lines;
      // 152 vertices make 76 separate line segments.
      EXPECT_EQ(d.vertex_count, 152u);
    }
  EXPECT_EQ(lines, 1);
}

TEST_F(gps_drawing, the_track_is_one_line_strip_of_its_segments) {
  g_gps.page = gps_page_north_up;
  // Points 0 to last give last + 1 vertices and last segments. With an index of 0 or 1 no strip is
  // expected; 2 is the smallest index that draws one, with 3 vertices.
  for (int last : {0, 1, 2, 600}) {
    device->clear_recording();
    g_gps.track_index = last;
    gps_draw_map_plot(g_gps);
    int strips = 0;
    for (const gfx_recorded_draw& d : draws())
      if (d.primitive_type == PT_LINESTRIP && d.stride == 16 && d.vertex_count == static_cast<uint32_t>(last + 1)) {
        ++strips;
        EXPECT_EQ(d.primitive_count, static_cast<uint32_t>(last));
        // Degrees to window units by the transform.
        const float kx = 0.75f * 4096 * (g_gps.screen_right - g_gps.screen_left) / 360;
        EXPECT_NEAR(d.world.m[0][0], kx, 1e-3f);
      }
    EXPECT_EQ(strips, last > 1 ? 1 : 0) << last;
  }
}

TEST_F(gps_drawing, the_scale_bar_takes_the_longest_listed_length_that_fits) {
  g_gps.page = gps_page_north_up;
  struct row {
    float zoom, miles;
  } rows[] = {{4096, 2}, {1, 2000}, {1000000, 0.1f}};
  for (const row& c : rows) {
    device->clear_recording();
    g_gps.zoom = c.zoom;
    g_gps.north = 0;
    gps_draw_map_plot(g_gps);
    // A mile here is one minute of arc, hence the division by 60 after the one by 360.
    const float units_per_mile = 0.75f * c.zoom * (g_gps.screen_right - g_gps.screen_left) / 360 / 60;
    // The bar: the line list starting 0.05 in from the bottom left corner.
    bool found = false;
    for (const gfx_recorded_draw& d : draws()) {
      if (d.primitive_type != PT_LINELIST || d.vertex_count != 6) continue;
      const auto v = d.expanded();
      // Other line lists with six vertices are passed over by their start; the first segment of
      // the remaining one runs from v[0] to v[1] along the bar.
      if (std::fabs(v[0].position.x - (g_gps.screen_left + 0.05f)) > 1e-5f) continue;
      // Dividing the drawn length by the units per mile gives miles back, and the tolerance scales
      // with the expected length, because the rows range from 0.1 to 2000.
      EXPECT_NEAR((v[1].position.x - v[0].position.x) / units_per_mile, c.miles, 1e-3f * c.miles) << c.zoom;
      found = true;
    }
    EXPECT_TRUE(found) << c.zoom;
  }
  // Pins the scale itself for a screen 0.99 wide: a mile is 0.1408 units at zoom 4096, so the
  // two-mile bar is about 0.28 long.
  EXPECT_NEAR(0.75f * 4096 * 0.99f / 360 / 60, 0.1408f, 1e-4f);
}

TEST_F(gps_drawing, a_navaid_on_the_screens_edge_is_left_out) {
  // A screen of plain numbers: one degree is one unit across.
  g_gps.screen_left = g_gps.screen_bottom = -0.5f;
  g_gps.screen_right = g_gps.screen_top = 0.5f;
  g_gps.screen_centre_x = g_gps.screen_centre_y = 0;
  // 0.75 * 480 * 1 / 360 = 1, which is what makes east equal to the window x below.
  g_gps.zoom = 480;
  g_gps.page = gps_page_north_up;
  struct row {
    float east;
    bool drawn;
  } rows[] = {{0.5f, false}, {0.49f, true}, {-0.5f, false}};
  for (const row& c : rows) {
    device->clear_recording();
    g_world.navaid_count = 1;
    g_world.navaids[0] = navaid{};
    g_world.navaids[0].kind = 1;
    g_world.navaids[0].east = c.east;
    gps_draw_map_plot(g_gps);
    // A visible navaid shows as two white line lists. The count of 0 for the edge rows also relies
    // on nothing else in this plot being a white line list.
    EXPECT_EQ(boxes_of(0xFFFFFFFFu, PT_LINELIST).size(), c.drawn ? 2u : 0u) << c.east;
  }
}

// The camera's heading and the receiver's course are both 0.5 rad, so the rotation expected below
// fits either of them as its source.
TEST_F(gps_drawing, head_up_turns_the_map_and_the_north_arrow_only) {
  put_camera(0, 0, 0.5f);
  g_gps.page = gps_page_head_up;
  g_gps.course = 0.5f;
  gps_draw_map_plot(g_gps);
  EXPECT_FLOAT_EQ(g_gps.map_rotation, 0.5f);
  const float cx = g_gps.screen_centre_x, cy = g_gps.screen_centre_y;
  // The own triangle, turned with the map, points up the screen.
  const auto own = boxes_of(g_gps.text_colour, PT_TRIANGLELIST);
  ASSERT_GE(own.size(), 2u);
  EXPECT_NEAR(own[0].cx(), cx, 0.01f);
  EXPECT_GT(own[0].y2 - cy, 0.02f);
  // The north arrow (the last filled shape) turned to the left of up.
  const corner_box arrow = own.back();
  const float px = g_gps.screen_right - 0.1f;
  // The check relies on draw order: own.back() is the arrow only while no other filled shape in
  // the text colour is drawn after it.
  EXPECT_LT(arrow.x1, px - 0.03f);
  // The cross stays upright: drawn with the page's own transform.
  int crosses = 0;
  for (const gfx_recorded_draw& d : draws()) {
    if (d.primitive_type == PT_LINESTRIP) continue;  // the track
    const auto v = d.expanded();
    if (!v.empty() && v[0].diffuse == g_gps.track_colour && d.fvf == (FVF_XYZ | FVF_DIFFUSE)) {
      ++crosses;
      // An off-diagonal term of zero means the transform carries no turn.
      EXPECT_FLOAT_EQ(d.world.m[0][1], 0.0f);
    }
  }
  EXPECT_EQ(crosses, 1);
}

// SetUp cleared scenery_loaded, which is the condition for the map here. The texture is handed to
// g_world, and TearDown releases it from there.
TEST_F(gps_drawing, without_a_scenery_the_world_map_lies_under_the_plot) {
  ASSERT_EQ(device->create_texture(4, 4, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &g_world.world_map_texture), S_OK);
  g_gps.page = gps_page_north_up;
  gps_draw_map_plot(g_gps);
  int with_map = 0;
  for (const gfx_recorded_draw& d : draws())
    if (d.textures[0] == static_cast<const gfx_base_texture*>(g_world.world_map_texture)) ++with_map;
  EXPECT_EQ(with_map, 1);
}

}  // namespace
