// The scenery chart over the started harbour: its picture of the
// surroundings read back (the photographic picture tells water from land
// as the ground does; the chart-colour picture is clear where no object
// stands; the 3D picture shows the channel's buoys), and its page: the
// marine chart on the screen, and driven through its handler the caption,
// the contours round the island, the modes, the zoom limits, moving the
// launch with MOV SL, and a move to a point of another scenery.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/globals.h"
#include "navigation/nav_units.h"
#include "navigation/naval_map.h"
#include "network/netplay.h"
#include "scene_graph/frame.h"
#include "support_world_frame.h"
#include "vehicle/vehicle.h"

namespace {

struct chart_display : world_window_test {
  chart_display() : world_window_test("chart_display", true) {}
};


gui_window* chart_page() { return g_gui.find_page(map_window_proc); }

// The page's rect that reads `text`, or null.
gui_rect* page_button(gui_window* w, const char* text) {
  for (int32_t i = 0; i < w->rect_count; ++i)
    if (gui_rect* r = w->rect_at(i); r && std::strcmp(r->get_text(), text) == 0) return r;
  return nullptr;
}

// A click on the rect as the pointer gives it to the page.
void click_page(gui_window* w, gui_rect* r) {
  w->set_pressed_rect(r);
  map_window_proc(w, event_click);
}

TEST_F(chart_display, the_photographic_picture_tells_water_from_land) {
  if (!start_world("situations\\Harbour Departure.txt")) GTEST_SKIP() << "no GL device";
  g_world.request_render_passes(pass_pictures);
  auto chart = std::make_unique<naval_map>();
  const vec3 eye = g_scene.world_position();
  constexpr float half = 2000.0f;
  render_chart_picture(*chart, eye.x, 5000 + g_world.origin_offset.y, eye.z, half, 1, 2);
  gfx_texture* picture = g_world.pass_textures[picture_chart_2];
  ASSERT_NE(picture, nullptr);
  const std::vector<uint32_t> texels = target_texels(picture);
  ASSERT_EQ(texels.size(), 1024u * 1024u);
  int agree = 0, asked = 0;
  for (int i = 0; i < 20; ++i)
    for (int j = 0; j < 20; ++j) {
      const float u = (static_cast<float>(i) + 0.5f) / 20, v = (static_cast<float>(j) + 0.5f) / 20;
      const float x = eye.x + (2 * u - 1) * half, z = eye.z + (1 - 2 * v) * half;
      float g = 0;
      g_world.ground_altitude(x, z, &g);
      const float above_sea = g + g_world.origin_offset.y - g_world.water_level;
      // Shores are left out: a texel there may show either side.
      if (std::fabs(above_sea) < 2) continue;
      const uint32_t t = texels[static_cast<size_t>(v * 1024) * 1024 + static_cast<size_t>(u * 1024)];
      const bool water_texel = ((t >> 16) & 0xFF) < 10;
      ++asked;
      if (water_texel == (above_sea < 0)) ++agree;
    }
  ASSERT_GT(asked, 200);
  EXPECT_GE(agree, asked * 9 / 10) << agree << " of " << asked;

  // Chart colours: only the objects, in sand, on a clear ground.
  render_chart_picture(*chart, eye.x, 5000 + g_world.origin_offset.y, eye.z, half, 0, 2);
  const std::vector<uint32_t> flat = target_texels(picture);
  const size_t clear = static_cast<size_t>(std::count(flat.begin(), flat.end(), 0u));
  EXPECT_GT(clear, flat.size() * 3 / 4) << "transparent where no object stands";
  const size_t sand = static_cast<size_t>(std::count_if(flat.begin(), flat.end(), [](uint32_t t) {
    return (t & 0xFF000000u) && ((t >> 16) & 0xFF) > 200 && (t & 0xFF) < 160;
  }));
  EXPECT_GT(sand, 0u) << "the quay and houses in sand";
}

TEST_F(chart_display, the_page_follows_the_harbour_and_takes_its_controls) {
  if (!start_world("situations\\Harbour Departure.txt")) GTEST_SKIP() << "no GL device";
  ASSERT_NE(g_scene.own_vehicle, nullptr);
  g_gui.open_page(map_window_proc, 0);
  gui_window* w = chart_page();
  ASSERT_NE(w, nullptr);
  for (int i = 0; i < 3; ++i) {
    g_scene.update();
    g_scene.render_scene();
  }
  const gui_rect* title = w->find_rect_by_kind(rk_caption);
  ASSERT_NE(title, nullptr);
  EXPECT_STREQ(title->get_text(), "Map of the Sample Bay scenery");
  naval_map& c = gui_chart;
  EXPECT_EQ(c.render_slot, 1);
  EXPECT_TRUE(c.scenery_in_view);
  EXPECT_GT(c.contour_vertex_count, 0) << "depth contours round the island";
  EXPECT_EQ(c.contour_colour, 0xFF008080u);

  // The chart in MARIN as it reached the screen: water blue where the
  // ground lies below the sea and land colours where it stands above, the
  // white information column with black text, and teal depth contours round
  // the island's coast.
  ASSERT_TRUE(c.marine && !c.three_d && !c.object_ranges);
  const std::vector<uint32_t> pixels = back_buffer_pixels();
  ASSERT_EQ(pixels.size(), static_cast<size_t>(world_view_width) * world_view_height);
  auto pixel_at = [&](float x, float y) { return window_pixel(pixels, *w, x, y); };
  // Metres of the ground above the sea under a point of the page.
  auto above_sea = [&](float x, float y) {
    float lon = c.centre_lon + (x - c.map_centre_x) / c.units_per_deg_lon;
    float lat = c.centre_lat + (y - c.map_centre_y) / c.units_per_deg_lat;
    float wx = 0, wz = 0, g = 0;
    g_world.geo_to_world(lon, lat, &wx, &wz);
    g_world.ground_altitude(wx, wz, &g);
    return g + g_world.origin_offset.y - g_world.water_level;
  };
  const gui_rect* area = chart_map_rect(c);
  ASSERT_NE(area, nullptr);
  const float s = c.panel_scale;

  // 300 points over the map, the wind and current panel left out.
  int asked = 0, agree = 0;
  for (int i = 0; i < 20; ++i)
    for (int j = 0; j < 15; ++j) {
      const float x = area->x1 + (area->x2 - area->x1) * (static_cast<float>(i) + 0.5f) / 20;
      const float y = area->y1 + (area->y2 - area->y1) * (static_cast<float>(j) + 0.5f) / 15;
      if (x < area->x1 + 0.25f * s && y > area->y2 - 0.55f * s) continue;
      const float h = above_sea(x, y);
      // Shores are left out: a pixel there may show either side.
      if (std::fabs(h) < 2) continue;
      const uint32_t p = pixel_at(x, y);
      const int r = static_cast<int>(p >> 16) & 0xFF, g = static_cast<int>(p >> 8) & 0xFF, b = static_cast<int>(p & 0xFF);
      const bool blue = b > r + 20 && b >= g;
      ++asked;
      if (blue == (h < 0)) ++agree;
    }
  ASSERT_GT(asked, 150);
  EXPECT_GE(agree, asked * 9 / 10) << agree << " of " << asked;

  // The information column: white, with black letters.
  int white = 0, black = 0, column = 0;
  for (float x = area->x2 + 0.01f * s; x < area->x2 + 0.24f * s; x += 0.004f)
    for (float y = area->y1 + 0.01f; y < area->y2 - 0.01f; y += 0.004f) {
      const uint32_t p = pixel_at(x, y);
      ++column;
      white += p == 0xFFFFFFu;
      black += (p >> 16) < 0x50 && ((p >> 8) & 0xFF) < 0x50 && (p & 0xFF) < 0x50;
    }
  ASSERT_GT(column, 1000);
  EXPECT_GT(white, column * 3 / 4) << white << " of " << column;
  EXPECT_GT(black, column / 100) << black << " of " << column;

  // Teal lines of the depth contours lie round the coast: the ground 200 m
  // about them crosses the sea level.
  const float metres = 200.0f / metres_per_degree_latitude * c.units_per_deg_lat;
  int teal = 0, by_coast = 0;
  for (float x = area->x1; x < area->x2; x += 0.006f)
    for (float y = area->y1; y < area->y2; y += 0.006f) {
      const uint32_t p = pixel_at(x, y);
      const int r = static_cast<int>(p >> 16) & 0xFF, g = static_cast<int>(p >> 8) & 0xFF, b = static_cast<int>(p & 0xFF);
      if (r > 40 || std::abs(g - 0x80) > 40 || std::abs(b - 0x80) > 40) continue;
      ++teal;
      const bool wet = above_sea(x, y) < 0;
      bool crosses = false;
      for (int k = 0; k < 8 && !crosses; ++k) {
        const float a = 0.7853982f * static_cast<float>(k);
        crosses = (above_sea(x + 0.75f * metres * std::cos(a), y + metres * std::sin(a)) < 0) != wet;
      }
      by_coast += crosses;
    }
  EXPECT_GT(teal, 20);
  EXPECT_GT(by_coast, 10) << by_coast << " of " << teal << " teal pixels by the coast";

  // The modes, by their buttons.
  struct mode_case {
    const char* text;
    uint8_t three_d, marine, chart_colours, object_ranges;
  };
  const mode_case modes[] = {{"PHOTO", 0, 0, 0, 0}, {"TOPO", 0, 0, 1, 0}, {"OBJCT", 0, 1, 1, 1},
                             {"3D", 1, 1, 0, 0},    {"MARIN", 0, 1, 1, 0}};
  auto button = [&](const char* text) { return page_button(w, text); };
  auto click = [&](gui_rect* r) { click_page(w, r); };
  for (const mode_case& m : modes) {
    click(button(m.text));
    EXPECT_EQ(c.three_d, m.three_d) << m.text;
    EXPECT_EQ(c.marine, m.marine) << m.text;
    EXPECT_EQ(c.chart_colours, m.chart_colours) << m.text;
    EXPECT_EQ(c.object_ranges, m.object_ranges) << m.text;
    int checked = 0;
    for (const mode_case& n : modes) checked += button(n.text)->checked;
    EXPECT_EQ(checked, 1) << m.text;
  }

  // Zoom limits.
  struct zoom_case {
    const char* text;
    float before, after;
  };
  const zoom_case zooms[] = {{"Z IN", 1000000, 1000000}, {"Z OUT", 1.2f, 1}, {"Z OUT", 1, 1}, {"Z IN", 100, 125}};
  for (const zoom_case& z : zooms) {
    c.zoom = z.before;
    click(button(z.text));
    EXPECT_FLOAT_EQ(c.zoom, z.after) << z.text << " from " << z.before;
  }

  // A DEL WP with a vessel number that names no vehicle does nothing.
  c.selected_vessel = 99;
  click(button("DEL WP"));
  EXPECT_STREQ(g_world.status_text, "No vessel selected");

  // MOV SL: the launch dragged onto the island stands on its ground.
  click(button("CENTR"));
  gui_rect* move = button("MOV SL");
  move->checked = 1;
  gui_rect* map = chart_map_rect(c);
  ASSERT_NE(map, nullptr);
  vehicle* launch = g_scene.own_vehicle;
  const vec3 at = launch->frame->world_position();
  float lon = 0, lat = 0;
  g_world.world_to_geo(&lon, &lat, at.x, at.z);
  float x = 0, y = 0;
  chart_point(c, lon, lat, &x, &y);
  map->offset_x = x - map->x1;
  map->offset_y = y - map->y1;
  w->set_pressed_rect(map);
  map_window_proc(w, event_press);
  EXPECT_EQ(chart_vessel(c.selected_vessel), launch);
  EXPECT_FALSE(c.panning);
  // 500 m north: inland from the quay.
  map->offset_y += 500.0f / metres_per_degree_latitude * c.units_per_deg_lat;
  map_window_proc(w, event_drag);
  const vec3 moved = launch->frame->world_position();
  float ground = 0;
  g_world.ground_altitude(moved.x, moved.z, &ground);
  EXPECT_NEAR(moved.z - at.z, 500.0f, 30.0f);
  EXPECT_FLOAT_EQ(moved.y, std::max(ground, g_world.water_level - g_world.origin_offset.y));

  // A waypoint number left over from a deleted waypoint moves nothing.
  const int32_t route = launch->waypoint_count;
  c.selected_waypoint = route + 3;
  map->offset_y -= 0.1f;
  map_window_proc(w, event_drag);
  EXPECT_EQ(launch->waypoint_count, route);
  EXPECT_EQ(launch->waypoint_east[static_cast<size_t>(route + 2)], 0.0f);

  // DIST: a press near both ends of a short line takes end 2, and the
  // position goes to the clipboard.
  // The GUI flips a toggle before the page hears the click.
  move->checked = 0;
  button("DIST")->checked = 1;
  click(button("DIST"));
  ASSERT_TRUE(c.measuring);
  const float ex = map->x1 + 0.3f, ey = map->y1 + 0.3f;
  c.distance_ends[0] = {ex, ey};
  c.distance_ends[1] = {ex + 0.04f, ey};
  map->offset_x = 0.32f;
  map->offset_y = 0.3f;
  w->set_pressed_rect(map);
  map_window_proc(w, event_press);
  EXPECT_EQ(c.dragged_end, 2);
  EXPECT_NE(std::strstr(g_world.status_text, "copied to clipboard"), nullptr) << g_world.status_text;
  map->offset_x = 0.5f;
  map_window_proc(w, event_drag);
  EXPECT_FLOAT_EQ(c.distance_ends[1][0], map->x1 + 0.5f);
  EXPECT_FLOAT_EQ(c.distance_ends[0][0], ex);
  g_gui.close_page(map_window_proc);
}

// Texels of a chart picture strongly of one primary colour: 0 red, 1 green.
int primary_texels(const std::vector<uint32_t>& texels, int channel) {
  int n = 0;
  for (uint32_t t : texels) {
    const int r = static_cast<int>(t >> 16) & 0xFF, g = static_cast<int>(t >> 8) & 0xFF, b = static_cast<int>(t & 0xFF);
    if (channel == 0 ? r > 160 && g < 90 && b < 90 : g > 160 && r < 90 && b < 90) ++n;
  }
  return n;
}

TEST_F(chart_display, the_3d_chart_shows_the_channels_buoys) {
  if (!start_world("situations\\Harbour Departure.txt")) GTEST_SKIP() << "no GL device";
  ASSERT_GT(g_scene.beacon_count, 0) << "the channel's marks";
  g_gui.open_page(map_window_proc, 0);
  gui_window* w = chart_page();
  ASSERT_NE(w, nullptr);
  gui_rect* three_d = page_button(w, "3D");
  ASSERT_NE(three_d, nullptr);
  click_page(w, three_d);
  naval_map& c = gui_chart;
  ASSERT_TRUE(c.three_d);
  // The perspective picture of the page, drawn on its next frames.
  auto picture = [&] {
    c.render_now = 1;
    for (int i = 0; i < 2; ++i) {
      g_scene.update();
      g_scene.render_scene();
    }
    return target_texels(g_world.pass_textures[picture_chart_0 + c.render_slot]);
  };
  const std::vector<uint32_t> with_marks = picture();
  ASSERT_EQ(with_marks.size(), 1024u * 1024u);
  const int32_t marks = g_scene.beacon_count;
  g_scene.beacon_count = 0;
  const std::vector<uint32_t> without = picture();
  g_scene.beacon_count = marks;
  // The red and the green lateral mark as symbols of their colour laid on
  // the water, beside what the buoys' own models show.
  EXPECT_GT(primary_texels(with_marks, 0), primary_texels(without, 0) + 40);
  EXPECT_GT(primary_texels(with_marks, 1), primary_texels(without, 1) + 40);
  g_gui.close_page(map_window_proc);
}

std::vector<int32_t> scene_messages;
void keep_scene_message(int32_t type, int32_t) { scene_messages.push_back(type); }

TEST_F(chart_display, move_to_point_in_the_browsed_scenery_switches_to_it_and_keeps_the_fleet_on_the_globe) {
  if (!start_world("situations\\Harbour Departure.txt")) GTEST_SKIP() << "no GL device";
  vehicle* own = g_scene.own_vehicle;
  ASSERT_NE(own, nullptr);
  g_gui.open_page(map_window_proc, 0);
  gui_window* w = chart_page();
  ASSERT_NE(w, nullptr);
  for (int i = 0; i < 2; ++i) {
    g_scene.update();
    g_scene.render_scene();
  }
  naval_map& c = gui_chart;
  ASSERT_STREQ(c.scenery_name, "Sample Bay");
  // Where the other vehicles stand on the globe.
  struct kept {
    const vehicle* v;
    float lon, lat;
  };
  std::vector<kept> fleet;
  for (int32_t i = 0; i < g_scene.present_vehicle_count(); ++i) {
    const vehicle* v = g_scene.vehicles[static_cast<size_t>(i)];
    if (!v || v == own || !v->frame) continue;
    kept k{v, 0, 0};
    const vec3 p = v->frame->world_position();
    g_world.world_to_geo(&k.lon, &k.lat, p.x, p.z);
    fleet.push_back(k);
  }
  ASSERT_FALSE(fleet.empty());

  auto click = [&](const char* text) {
    gui_rect* r = page_button(w, text);
    EXPECT_NE(r, nullptr) << text;
    if (r) click_page(w, r);
  };
  auto answer = [&](const char* input) {
    g_overlay.message_answer = 1;
    std::snprintf(g_overlay.message_input, sizeof g_overlay.message_input, "%s", input);
    map_window_proc(w, event_answered);
  };
  click("SCENERY");
  answer("Gull Rock");
  ASSERT_GT(c.browsed_scenery, 0);
  // The marker at the middle of the browsed scenery: the islet's strip.
  const float lon = c.centre_lon, lat = c.centre_lat;
  scene_messages.clear();
  netplay_session::scene_message_hook = keep_scene_message;
  click("MOV TP");
  answer("On ground");
  netplay_session::scene_message_hook = nullptr;

  EXPECT_STREQ(g_world.scenery_name, "Gull Rock");
  float own_lon = 0, own_lat = 0;
  const vec3 p = own->frame->world_position();
  g_world.world_to_geo(&own_lon, &own_lat, p.x, p.z);
  EXPECT_NEAR(own_lon, lon, 1e-4f);
  EXPECT_NEAR(own_lat, lat, 1e-4f);
  for (const kept& k : fleet) {
    float now_lon = 0, now_lat = 0;
    const vec3 q = k.v->frame->world_position();
    g_world.world_to_geo(&now_lon, &now_lat, q.x, q.z);
    EXPECT_NEAR(now_lon, k.lon, 1e-4f) << k.v->vehicle_name;
    EXPECT_NEAR(now_lat, k.lat, 1e-4f) << k.v->vehicle_name;
  }
  EXPECT_EQ(std::count(scene_messages.begin(), scene_messages.end(), 11), 1) << "the camera's new place";
  g_gui.close_page(map_window_proc);
}

}  // namespace
