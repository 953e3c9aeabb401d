// The chart's information panel, layers and overlays on the null device:
// the texts as laid out (kept as strings with their colour and place) and
// the line work as recorded, on the chart page of a root and on a cockpit
// page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/d3d_font.h"
#include "app/globals.h"
#include "gui/support_gui.h"
#include "navigation/chart_drawing.h"
#include "navigation/nav_units.h"
#include "navigation/naval_map.h"
#include "navigation/naval_radar.h"
#include "network/nmea_output.h"
#include "platform/gfx/gfx_device.h"
#include "platform/math/math.h"
#include "scene_graph/frame.h"
#include "tests/windows/support_windows.h"

namespace {

struct laid_text {
  std::string text;
  float x, y;
  uint32_t colour;
};
std::vector<laid_text> texts;
void keep_text(const char* t, float x, float y, uint32_t colour) { texts.push_back({t, x, y, colour}); }

constexpr uint32_t black = 0xFF000000u;

class chart_drawing : public vehicle_panel_test {
 protected:
  void SetUp() override {
    vehicle_panel_test::SetUp();
    g_overlay.create_fonts();
    g_overlay.use_font_set_a();
    const mat4 identity = mat4_identity();
    device->set_transform(TS_WORLD, &identity);
    set_font_text_observer(keep_text);
    const char* lc_all = std::getenv("LC_ALL");
    const char* lc_time = std::getenv("LC_TIME");
    kept_lc_all = lc_all ? std::make_unique<std::string>(lc_all) : nullptr;
    kept_lc_time = lc_time ? std::make_unique<std::string>(lc_time) : nullptr;
    unsetenv("LC_ALL");
    setenv("LC_TIME", "C", 1);
    g_world.scenery_loaded = 0;
    g_world.scenery_count = 0;
    g_world.navaid_count = 0;
    g_world.wind_speed = 0;
    g_world.wind_direction = 0;
    g_world.current_x = g_world.current_z = 0;
    g_scene.beacon_count = g_scene.runway_count = g_scene.title_count = g_scene.location_count = 0;
    g_scene.world = mat4_identity();
    gui_chart = naval_map{};
    cockpit_chart = naval_map{};
    open(map_window_proc);
    ASSERT_NE(page, nullptr);
    naval_map& c = chart();
    // A flat chart over no scenery, nothing rendered.
    c.outside_scenery = 0;
    c.scenery_in_view = 0;
    c.picture_range = 0;
  }
  void TearDown() override {
    set_font_text_observer(nullptr);
    // The world map a chart over no scenery loads lives on this device.
    if (g_world.world_map_texture) {
      g_world.world_map_texture->release();
      g_world.world_map_texture = nullptr;
    }
    if (kept_lc_all) setenv("LC_ALL", kept_lc_all->c_str(), 1);
    if (kept_lc_time)
      setenv("LC_TIME", kept_lc_time->c_str(), 1);
    else
      unsetenv("LC_TIME");
    g_scene.object_records.reset();
    g_scene.object_count = g_scene.indexed_object_count = g_scene.object_table_size = 0;
    g_scene.beacon_count = 0;
    g_world.navaid_count = 0;
    g_world.scenery_count = 0;
    g_world.scenery_loaded = 0;
    g_world.time_of_day = 10;
    // The records point at the page windows the root frees.
    gui_chart = naval_map{};
    cockpit_chart = naval_map{};
    release_overlay_font_textures();
    vehicle_panel_test::TearDown();
  }
  static naval_map& chart() { return gui_chart; }

  // Records one drawing routine: its draws, and its texts in `texts`.
  const std::vector<gfx_recorded_draw>& record(void (*draw)(naval_map&), naval_map& c) {
    texts.clear();
    device->clear_recording();
    device->set_recording(true);
    draw(c);
    device->set_recording(false);
    return device->recorded_draws();
  }
  static bool shown(const std::string& t) {
    return std::any_of(texts.begin(), texts.end(), [&](const laid_text& l) { return l.text == t; });
  }
  static bool shown_starting(const std::string& t) {
    return std::any_of(texts.begin(), texts.end(), [&](const laid_text& l) { return l.text.rfind(t, 0) == 0; });
  }
  static std::string text_starting(const std::string& t) {
    for (const laid_text& l : texts)
      if (l.text.rfind(t, 0) == 0) return l.text;
    return {};
  }
  // Draws of the primitive type whose vertices all have the colour.
  static std::vector<const gfx_recorded_draw*> all_of(const std::vector<gfx_recorded_draw>& draws, uint32_t colour,
                                                      uint32_t type) {
    std::vector<const gfx_recorded_draw*> out;
    for (const gfx_recorded_draw& d : draws) {
      if (d.primitive_type != type || d.vertex_count == 0) continue;
      bool all = true;
      for (uint32_t i = 0; i < d.vertex_count && all; ++i) all = d.vertex(i).diffuse == colour;
      if (all) out.push_back(&d);
    }
    return out;
  }
  static int vertices_of(const std::vector<gfx_recorded_draw>& draws, uint32_t colour) {
    int n = 0;
    for (const gfx_recorded_draw& d : draws)
      for (uint32_t i = 0; i < d.vertex_count; ++i) n += d.vertex(i).diffuse == colour;
    return n;
  }
  // The map marker (the cursor) on a geographic point.
  static void cursor_at(float lon, float lat) {
    naval_map& c = chart();
    gui_rect* m = chart_map_rect(c);
    m->offset_x = (lon - c.centre_lon) * c.units_per_deg_lon + c.map_half_width;
    m->offset_y = (lat - c.centre_lat) * c.units_per_deg_lat + c.map_half_height;
  }

  std::unique_ptr<std::string> kept_lc_all, kept_lc_time;
};

// ------------------------------------------------------------------ the information panel

TEST_F(chart_drawing, the_panel_writes_positions_with_their_hemispheres) {
  naval_map& c = chart();
  struct position_case {
    float lon, lat;
    const char* lon_text;
    const char* lat_text;
  };
  const position_case cases[] = {{0, -0.5f, "00:00.000E", "00:30.000S"},
                                 {-4.25f, 33.5f, "04:15.000W", "33:30.000N"},
                                 {12.0f, -33.5f, "12:00.000E", "33:30.000S"}};
  for (const position_case& p : cases) {
    c.centre_lon = p.lon;
    c.centre_lat = p.lat;
    cursor_at(p.lon, p.lat);
    record(draw_chart_info, c);
    auto cursor = std::find_if(texts.begin(), texts.end(), [](const laid_text& l) { return l.text == "CURSOR"; });
    ASSERT_NE(cursor, texts.end());
    ASSERT_GE(texts.end() - cursor, 3);
    EXPECT_EQ(cursor[1].text, p.lat_text);
    EXPECT_EQ(cursor[2].text, p.lon_text);
    EXPECT_EQ(cursor[1].colour, black);
    EXPECT_FLOAT_EQ(c.work[0], chart().centre_lon);
  }
}

TEST_F(chart_drawing, the_distance_turns_to_the_great_circle_past_sixty_miles) {
  naval_map& c = chart();
  float lon = 0, lat = 0;
  chart_camera_geo(&lon, &lat);
  c.centre_lon = lon;
  c.centre_lat = lat;
  struct distance_case {
    float zoom, dlon, dlat;
    const char* dist;
    const char* bearing;
  };
  // North of the camera by 59 and 61 minutes; the antipode at zoom 1.
  const distance_case cases[] = {{1024, 0, 59.0f / 60, "DIST 59.0 NM", "BRG 000~"},
                                 {1024, 0, 61.0f / 60, "DIST 61.0 NM", "BRG 000~"},
                                 {1024, 0, -0.5f, "DIST 30.0 NM", "BRG 180~"}};
  for (const distance_case& d : cases) {
    c.zoom = d.zoom;
    chart_apply_scale(c, chart_map_rect(c)->x1, chart_map_rect(c)->y1, chart_map_rect(c)->x2, chart_map_rect(c)->y2,
                      true);
    cursor_at(lon + d.dlon, lat + d.dlat);
    record(draw_chart_info, c);
    EXPECT_TRUE(shown(d.dist)) << text_starting("DIST ");
    EXPECT_TRUE(shown(d.bearing)) << text_starting("BRG ");
  }
  // The antipode: the cosine's rounding past -1 is held, half the earth's
  // round on that radius.
  c.zoom = 1;
  chart_apply_scale(c, chart_map_rect(c)->x1, chart_map_rect(c)->y1, chart_map_rect(c)->x2, chart_map_rect(c)->y2,
                    true);
  cursor_at(lon + 180.0f, -lat);
  record(draw_chart_info, c);
  const std::string dist = text_starting("DIST ");
  EXPECT_EQ(dist.find("nan"), std::string::npos) << dist;
  EXPECT_NEAR(std::atof(dist.c_str() + 5), 6366707.0 * 3.14159265358979 / 1852.0, 0.2) << dist;
}

// The panel's separators: black line lists of the information column.
int separators(const std::vector<gfx_recorded_draw>& draws) {
  int n = 0;
  for (const gfx_recorded_draw& d : draws)
    if (d.primitive_type == PT_LINELIST && d.vertex_count > 0 && d.vertex(0).diffuse == black) n += d.primitive_count;
  return n;
}

TEST_F(chart_drawing, the_vessel_blocks_follow_its_waypoint) {
  naval_map& c = chart();
  vehicle& v = *boat;
  v.heading = -0.5f * 3.1415927f;
  v.speed = 2;
  v.ap_altitude = 3;  // the speed a boat's autopilot holds, m/s
  v.ap_heading = 0.5f * 3.1415927f;
  v.velocity = {0, 0, 1};  // north at 1 m/s
  struct waypoint_case {
    const char* name;
    int32_t next;
    float bearing, distance, hours_of_day;
    bool ttg;
    const char* eta;
    int separators;
  };
  const waypoint_case cases[] = {
      // Time and camera, cursor, vessel, final.
      {"no waypoint", 0, 0, 0, 10, false, nullptr, 4},
      // Sailing away: TO WP but nothing to go, and no separator of its own.
      {"sailing away", 1, 3.1415927f, 3600, 10, false, nullptr, 4},
      // One hour to go at 23:30: the arrival after midnight.
      {"toward it", 2, 0, 3600, 23.5f, true, "ETA 00:30:00", 5},
  };
  for (const waypoint_case& w : cases) {
    SCOPED_TRACE(w.name);
    v.waypoint_index = w.next;
    v.waypoint_bearing = w.bearing;
    v.waypoint_distance = w.distance;
    g_world.time_of_day = w.hours_of_day;
    const auto& draws = record(draw_chart_info, c);
    EXPECT_TRUE(shown("HDG 270.0~"));
    EXPECT_TRUE(shown("SPD 3.9 KT"));
    EXPECT_TRUE(shown("SOG 1.9 KT"));
    EXPECT_TRUE(shown("COG 0.0~"));
    EXPECT_TRUE(shown_starting("DPT "));
    EXPECT_TRUE(shown("AP SPD 5.8 KT")) << text_starting("AP SPD");
    EXPECT_TRUE(shown("AP HDG 090~"));
    EXPECT_EQ(shown_starting("TO WP"), w.next != 0);
    if (w.next) {
      EXPECT_TRUE(shown(std::string("TO WP ") + static_cast<char>('A' + w.next - 1)));
      EXPECT_TRUE(shown("DIST  1.94 NM"));
      const char* bearing = w.bearing > 3 ? "180" : "000";
      EXPECT_TRUE(shown(std::string("BRG ") + bearing + "~"));
      EXPECT_TRUE(shown(std::string("ROUTE ") + bearing + "~"));
    }
    EXPECT_EQ(shown("TTG 01:00:00"), w.ttg);
    EXPECT_EQ(shown_starting("ETA"), w.eta != nullptr);
    if (w.eta) {
      EXPECT_TRUE(shown(w.eta)) << text_starting("ETA");
    }
    EXPECT_EQ(separators(draws), w.separators);
  }
}

// "AP SPD" is the speed the own vehicle's autopilot holds: a car's, boat's
// or submarine's controller holds it in its target, where an aircraft's
// holds an altitude and keeps its speed beside it.
TEST_F(chart_drawing, ap_spd_reads_the_speed_the_autopilot_holds) {
  struct type_case {
    int32_t type;
    const char* shown;
  };
  const type_case cases[] = {{vehicle_car, "AP SPD 11.7 KT"},
                             {vehicle_boat, "AP SPD 11.7 KT"},
                             {vehicle_submarine, "AP SPD 11.7 KT"},
                             {vehicle_airplane, "AP SPD 77.8 KT"},
                             {vehicle_helicopter, "AP SPD 77.8 KT"}};
  vehicle& v = *boat;
  v.ap_altitude = 6;  // m/s, or m for an aircraft
  v.ap_speed = 40;
  for (const type_case& c : cases) {
    SCOPED_TRACE(c.type);
    v.type = c.type;
    record(draw_chart_info, chart());
    EXPECT_TRUE(shown(c.shown)) << text_starting("AP SPD");
  }
}

TEST_F(chart_drawing, the_panel_without_own_vessel_and_on_a_cockpit_page) {
  own(nullptr);
  const auto& draws = record(draw_chart_info, chart());
  EXPECT_TRUE(shown("LOCAL TIME"));
  EXPECT_TRUE(shown("UTC TIME"));
  EXPECT_TRUE(shown("CURSOR"));
  EXPECT_FALSE(shown_starting("HDG") || shown_starting("AP SPD") || shown_starting("TO WP"));
  // The final separator falls on the cursor block's.
  EXPECT_EQ(separators(draws), 3);
  // White column right of the map.
  const gui_rect* m = chart_map_rect(chart());
  const auto filled = all_of(draws, 0xFFFFFFFFu, PT_TRIANGLELIST);
  ASSERT_EQ(filled.size(), 1u);
  float left = 1e9f;
  for (uint32_t i = 0; i < filled[0]->vertex_count; ++i) left = std::min(left, filled[0]->vertex(i).position.x);
  EXPECT_NEAR(left, m->x2, 1e-5f);
  for (const laid_text& t : texts) EXPECT_GT(t.x, m->x2);

  build_parentless(map_window_proc);
  const auto& none = record(draw_chart_info, cockpit_chart);
  EXPECT_TRUE(none.empty());
  EXPECT_TRUE(texts.empty());
}

// ------------------------------------------------------------------ the layers

struct scenery_fixture_data {
  static constexpr uint32_t light_colour = 0xFF12AB34u;
};

class chart_layers : public chart_drawing {
 protected:
  void SetUp() override {
    chart_drawing::SetUp();
    naval_map& c = chart();
    c.centre_lon = 5.0f;
    c.centre_lat = 43.0f;
    c.zoom = 1024;
    apply();
    // A light, a navaid, a runway and some objects round the centre.
    g_scene.beacon_count = 1;
    g_scene.beacon_positions[0] = {5.01f, 43.01f};
    g_scene.beacon_colours[0] = scenery_fixture_data::light_colour;
    g_scene.beacon_kinds[0] = 0;
    g_world.navaid_count = 1;
    g_world.navaids[0] = navaid{};
    g_world.navaids[0].kind = 1;
    std::snprintf(g_world.navaids[0].name, sizeof g_world.navaids[0].name, "SBY");
    g_world.navaids[0].east = 4.99f;
    g_world.navaids[0].north = 42.99f;
    c.runway_count = 1;
    c.runways[0] = {5.02f, 42.98f, 0.5f, 800.0f};
    objects(10, 0, 5.0f, 43.0f);
    g_world.scenery_loaded = 1;
    c.scenery_in_view = 1;
    own(nullptr);
    g_scene.vehicle_count = 0;
  }
  static void apply() {
    naval_map& c = chart();
    const gui_rect* m = chart_map_rect(c);
    chart_apply_scale(c, m->x1, m->y1, m->x2, m->y2, true);
  }
  // `count` objects at (lon, lat), the first `indexed` from the tile index.
  static void objects(int32_t count, int32_t indexed, float lon, float lat) {
    g_scene.object_records.reset(new object_record[static_cast<size_t>(count)]);
    for (int32_t i = 0; i < count; ++i) {
      g_scene.object_records[static_cast<size_t>(i)].east = lon;
      g_scene.object_records[static_cast<size_t>(i)].north = lat;
    }
    g_scene.object_count = g_scene.object_table_size = count;
    g_scene.indexed_object_count = indexed;
  }
};

TEST_F(chart_layers, each_mode_shows_its_layers) {
  struct mode_case {
    const char* mode;
    uint8_t marine, chart_colours, object_ranges;
    bool lights, navaids, runways, objects;
  };
  const mode_case modes[] = {{"PHOTO", 0, 0, 0, false, true, true, false},
                             {"MARIN", 1, 1, 0, true, false, false, false},
                             {"TOPO", 0, 1, 0, false, true, true, false},
                             {"OBJCT", 1, 1, 1, true, false, false, true}};
  naval_map& c = chart();
  for (const mode_case& m : modes) {
    SCOPED_TRACE(m.mode);
    c.marine = m.marine;
    c.chart_colours = m.chart_colours;
    c.object_ranges = m.object_ranges;
    const auto& draws = record(draw_chart_layers, c);
    EXPECT_EQ(vertices_of(draws, scenery_fixture_data::light_colour) > 0, m.lights);
    EXPECT_EQ(shown("SBY"), m.navaids);
    EXPECT_EQ(vertices_of(draws, 0x40FFFF00u) > 0, m.runways);
    EXPECT_EQ(!all_of(draws, 0xFFFF0000u, PT_LINELIST).empty(), m.objects);
    // The ranges ring round the camera goes with the objects.
    EXPECT_EQ(vertices_of(draws, 0x80FF00FFu) > 0, m.objects);
    // Scale bar and wind rose in every mode.
    EXPECT_TRUE(shown_starting("Wind "));
  }
}

TEST_F(chart_layers, soundings_write_whole_metres_every_eighth_sample_staggered) {
  naval_map& c = chart();
  c.grid_size = 64;
  for (int j = 0; j < 64; ++j) {
    c.grid_x[static_cast<size_t>(j)] = 0.01f * static_cast<float>(j);
    c.grid_y[static_cast<size_t>(j)] = 0.01f * static_cast<float>(j);
  }
  struct sounding_case {
    const char* mode;
    uint8_t marine;
    float water, land;
  };
  // The half of the grid below j = 32 is water, the rest land.
  for (const sounding_case& s : {sounding_case{"MARIN", 1, -12.7f, 30.2f}, sounding_case{"TOPO", 0, -30.2f, 12.7f}}) {
    SCOPED_TRACE(s.mode);
    c.marine = s.marine;
    for (int j = 0; j < 64; ++j)
      for (int i = 0; i < 64; ++i) c.grid[static_cast<size_t>(j)][static_cast<size_t>(i)] = j < 32 ? s.water : s.land;
    c.contour_colour = s.marine ? 0xFF008080u : 0xFFFFFFC0u;
    record(draw_chart_layers, c);
    std::vector<laid_text> figures;
    for (const laid_text& t : texts)
      if (t.colour == c.contour_colour) figures.push_back(t);
    ASSERT_FALSE(figures.empty());
    for (const laid_text& t : figures) {
      EXPECT_EQ(t.text, "12");
      const int j = static_cast<int>(std::lround(t.x / 0.01f)), i = static_cast<int>(std::lround(t.y / 0.01f));
      EXPECT_EQ(i % 8, 0) << t.y;
      // Rows 0, 16, ... start at 0; rows 8, 24, ... half a step on.
      EXPECT_EQ(j % 8, (i / 8) % 2 ? 4 : 0) << t.x << " row " << i;
      EXPECT_EQ(j < 32, s.marine != 0) << "only the water (MARIN) or the land (TOPO)";
    }
    // 8 rows of 4 figures on their half.
    EXPECT_EQ(figures.size(), 32u);
  }
}

TEST_F(chart_layers, the_object_marks_go_out_once_past_1016_vertices) {
  naval_map& c = chart();
  c.object_ranges = 1;
  // 300 crosses of four vertices and 5 ticks of two.
  objects(305, 5, 5.0f, 43.0f);
  const auto& draws = record(draw_chart_layers, c);
  std::vector<uint32_t> lists;
  for (const gfx_recorded_draw& d : draws)
    if (d.primitive_type == PT_LINELIST && d.vertex_count > 0 &&
        (d.vertex(d.vertex_count - 1).diffuse == 0xFFFF0000u || d.vertex(0).diffuse == 0x00FFFF00u))
      lists.push_back(d.vertex_count);
  // 5 ticks (10) and 252 crosses pass 1016; then the other 48 crosses.
  EXPECT_EQ(lists, (std::vector<uint32_t>{1018, 192}));
}

TEST_F(chart_layers, routes_letters_and_the_line_to_the_next_waypoint) {
  naval_map& c = chart();
  own(boat.get());
  vehicle& v = *boat;
  v.waypoint_count = 27;
  for (int l = 0; l < 27; ++l) {
    v.waypoint_east[static_cast<size_t>(l)] = 5.0f + 0.001f * static_cast<float>(l);
    v.waypoint_north[static_cast<size_t>(l)] = 43.0f;
  }
  struct route_case {
    const char* name;
    int32_t selected, next;
    bool route, line;
  };
  const route_case cases[] = {{"all vessels", 0, 3, true, true},
                              {"this vessel", 1, 27, true, true},
                              {"a number naming no vehicle", 5, 3, false, false},
                              {"a next waypoint past the route", 0, 70, true, false},
                              {"the route's end", 0, 28, true, false}};
  for (const route_case& r : cases) {
    SCOPED_TRACE(r.name);
    c.selected_vessel = r.selected;
    v.waypoint_index = r.next;
    const auto& draws = record(draw_chart_layers, c);
    const auto strips = all_of(draws, 0xFF0000FFu, PT_LINESTRIP);
    EXPECT_EQ(!strips.empty(), r.route);
    if (r.route) {
      ASSERT_EQ(strips.size(), 1u);
      EXPECT_EQ(strips[0]->primitive_count, 26u);
      EXPECT_TRUE(shown("A"));
      EXPECT_TRUE(shown("Z"));
      EXPECT_TRUE(shown("[")) << "the 27th waypoint";
    } else {
      EXPECT_FALSE(shown("A"));
    }
    int lines = 0;
    for (const gfx_recorded_draw* d : all_of(draws, 0xFFFF0000u, PT_LINELIST)) lines += d->primitive_count == 1;
    EXPECT_EQ(lines, r.line ? 1 : 0);
  }
}

// The speed is over the ground, as a chart's: 5.2 m/s north-east, where its
// speed through the air with a following wind is 1 m/s.
TEST_F(chart_layers, vessels_carry_number_name_and_speed) {
  naval_map& c = chart();
  own(boat.get());
  vehicle& v = *boat;
  std::snprintf(v.vehicle_name, sizeof v.vehicle_name, "Launch");
  v.velocity = {3.12f, 0, 4.16f};
  v.speed = 1;
  record(draw_chart_layers, c);
  EXPECT_TRUE(shown("1\nLaunch\n10 kt")) << text_starting("1\n");
  // A network player's vehicle shows the player's name, read no further
  // than its 40 bytes.
  v.remote_driven = 7;
  std::memset(v.remote_name, 'x', sizeof v.remote_name);
  record(draw_chart_layers, c);
  EXPECT_TRUE(shown("1\n" + std::string(40, 'x') + "\n10 kt")) << text_starting("1\n");
  v.remote_driven = 0;
}

// The fields of a comma-separated sentence.
std::vector<std::string> sentence_fields(const std::string& sentence) {
  std::vector<std::string> fields(1);
  for (char ch : sentence) {
    if (ch == ',')
      fields.emplace_back();
    else if (ch == '\r' || ch == '\n')
      break;
    else
      fields.back() += ch;
  }
  return fields;
}

// The speed over ground of the AIS position report that starts the text,
// tenths of a knot: bits 50 to 59 of the armoured payload (the sentence's
// sixth field), six bits a character.
int64_t ais_speed_tenths(const std::string& text) {
  const size_t at = text.find("!AIVDM");
  if (at == std::string::npos) return -1;
  const std::vector<std::string> fields = sentence_fields(text.substr(at));
  if (fields.size() < 6) return -1;
  std::string bits;
  for (char ch : fields[5]) {
    int value = ch - 48;
    if (value > 40) value -= 8;
    for (int b = 5; b >= 0; --b) bits += (value >> b) & 1 ? '1' : '0';
  }
  if (bits.size() < 60) return -1;
  int64_t tenths = 0;
  for (size_t i = 50; i < 60; ++i) tenths = tenths * 2 + (bits[i] == '1' ? 1 : 0);
  return tenths;
}

// Speed and course over ground are horizontal wherever they are shown: a
// balloon climbing at 1158 ft/min or falling at 2532 ft/min in a wind that
// carries it 4 m/s (7.78 kt) on 036.9 makes 7.78 kt over the ground, as a
// chart plotter reading the RMC or the AIS takes it, and a wreck sinking
// straight down makes none. Through the chart's vessel label, its
// information panel, the radar's target read-out, the NMEA RMC of the
// user's vessel and the AIS position report of another.
TEST_F(chart_layers, speed_over_ground_leaves_out_the_climb_and_the_fall) {
  struct motion_case {
    const char* name;
    vec3 velocity;  // m/s, x east, y up, z north
    const char* label;
    const char* info_sog;
    const char* info_cog;
    const char* rmc_sog;
    const char* rmc_cog;
    int64_t ais_tenths;
  };
  const motion_case cases[] = {
      {"level", {2.4f, 0, 3.2f}, "1\nBalloon\n7 kt", "SOG 7.8 KT", "COG 36.9~", "7.78", "36.87", 77},
      {"climbing 1158 ft/min", {2.4f, 5.8826f, 3.2f}, "1\nBalloon\n7 kt", "SOG 7.8 KT", "COG 36.9~", "7.78", "36.87", 77},
      {"falling 2532 ft/min", {2.4f, -12.8626f, 3.2f}, "1\nBalloon\n7 kt", "SOG 7.8 KT", "COG 36.9~", "7.78", "36.87",
       77},
      {"sinking straight down", {0, -3, 0}, "1\nBalloon\n0 kt", "SOG 0.0 KT", "COG 0.0~", "0.00", "0.00", 0},
  };
  naval_map& c = chart();
  vehicle& v = *boat;
  std::snprintf(v.vehicle_name, sizeof v.vehicle_name, "Balloon");
  v.speed = 1;
  nmea_output::set_sentence(0, true);
  for (const motion_case& m : cases) {
    SCOPED_TRACE(m.name);
    own(boat.get());
    v.velocity = m.velocity;
    record(draw_chart_layers, c);
    EXPECT_TRUE(shown(m.label)) << text_starting("1\n");
    record(draw_chart_info, c);
    EXPECT_TRUE(shown(m.info_sog)) << text_starting("SOG");
    EXPECT_TRUE(shown(m.info_cog)) << text_starting("COG");
    EXPECT_NEAR(knots(naval_radar{}.radar_target_speed(0)), std::atof(m.rmc_sog), 0.01f);

    int32_t sequence = 0;
    const nmea_snapshot own_vessel = nmea_output::gather();
    ASSERT_EQ(own_vessel.own_number, 1);
    const std::vector<std::string> rmc = sentence_fields(nmea_output::vessel_text(own_vessel, 0, &sequence));
    ASSERT_GE(rmc.size(), 9u);
    EXPECT_EQ(rmc[0], "$GPRMC");
    EXPECT_EQ(rmc[7], m.rmc_sog);
    EXPECT_EQ(rmc[8], m.rmc_cog);

    // Without an own vehicle every vessel goes out as AIS.
    g_scene.own_vehicle = nullptr;
    const nmea_snapshot others = nmea_output::gather();
    ASSERT_EQ(others.own_number, 0);
    EXPECT_EQ(ais_speed_tenths(nmea_output::vessel_text(others, 0, &sequence)), m.ais_tenths);
  }
}

TEST_F(chart_layers, a_navaid_on_the_map_edge_is_left_out) {
  naval_map& c = chart();
  c.marine = 0;
  const gui_rect* m = chart_map_rect(c);
  // On the top edge, and just inside it.
  float lat = c.centre_lat + c.map_half_height / c.units_per_deg_lat;
  float x = 0, y = 0;
  for (int k = 0; k < 64; ++k) {
    chart_point(c, c.centre_lon, lat, &x, &y);
    if (y == m->y2) break;
    lat = std::nextafter(lat, y < m->y2 ? 90.0f : -90.0f);
  }
  ASSERT_EQ(y, m->y2) << "no latitude on the edge";
  g_world.navaids[0].east = c.centre_lon;
  g_world.navaids[0].north = lat;
  record(draw_chart_layers, c);
  EXPECT_FALSE(shown("SBY"));
  g_world.navaids[0].north = lat - 0.001f;
  record(draw_chart_layers, c);
  EXPECT_TRUE(shown("SBY"));
}

TEST_F(chart_layers, the_browsed_scenery_is_yellow_and_the_others_washed) {
  naval_map& c = chart();
  c.outside_scenery = 1;
  c.zoom = 16;
  apply();
  g_world.scenery_count = 2;
  const char* names[] = {"Sample Bay", "Gull Rock"};
  for (int i = 0; i < 2; ++i) {
    std::snprintf(g_world.scenery_names[static_cast<size_t>(i)].data(), index_name_size, "%s", names[i]);
    g_world.left_map_x[static_cast<size_t>(i)] = 4.0f + static_cast<float>(i);
    g_world.right_map_x[static_cast<size_t>(i)] = 4.5f + static_cast<float>(i);
    g_world.lower_map_y[static_cast<size_t>(i)] = 42.5f;
    g_world.upper_map_y[static_cast<size_t>(i)] = 43.0f;
    g_world.scenery_order[static_cast<size_t>(i)] = i;
  }
  c.browsed_scenery = 2;
  const auto& draws = record(draw_chart_layers, c);
  for (const laid_text& t : texts) {
    if (t.text == "Sample Bay") {
      EXPECT_EQ(t.colour, 0xFFFFFFFFu);
    }
    if (t.text == "Gull Rock") {
      EXPECT_EQ(t.colour, 0xFFFFFF00u);
    }
  }
  EXPECT_TRUE(shown("Sample Bay") && shown("Gull Rock"));
  // One washed, one outlined in yellow.
  EXPECT_EQ(all_of(draws, 0x40FFFFFFu, PT_TRIANGLELIST).size(), 1u);
  EXPECT_EQ(all_of(draws, 0xFFFFFF00u, PT_LINESTRIP).size(), 1u);
}

// ------------------------------------------------------------------ the overlays

TEST_F(chart_layers, the_scale_bar_by_zoom_and_latitude) {
  naval_map& c = chart();
  const gui_rect* m = chart_map_rect(c);
  const float width = m->x2 - m->x1;
  struct bar_case {
    float lat, units_per_mile;
    const char* text;
  };
  const bar_case cases[] = {{0, 0.6f, "0.5 nm"},
                            {0, 0.15f, "2 nm"},
                            {0, 0.0015f, "200 nm"},
                            {0, 10.0f, "0.1 nm"},
                            {0, 15.5f, nullptr},
                            // Near the pole the cosine is held at 0.01.
                            {89.9f, 0.15f, "2 nm"}};
  for (const bar_case& b : cases) {
    SCOPED_TRACE(b.units_per_mile);
    c.centre_lat = b.lat;
    const float cos_lat = b.lat > 89 ? 0.01f : 1.0f;
    c.zoom = b.units_per_mile * 21600.0f * cos_lat / width;
    apply();
    record(draw_chart_scale_and_rose, c);
    if (b.text) {
      EXPECT_TRUE(shown(b.text)) << text_starting("0");
    } else {
      EXPECT_FALSE(std::any_of(texts.begin(), texts.end(),
                               [](const laid_text& t) { return t.text.find(" nm") != std::string::npos; }));
    }
    EXPECT_TRUE(shown("Wind 0.0"));
  }
}

TEST_F(chart_layers, the_weather_panel_names_where_wind_and_current_come_from) {
  naval_map& c = chart();
  g_world.current_x = 0.5f;  // toward the east
  g_world.current_z = 0;
  g_world.wind_direction = 3.1415927f;  // toward the south
  g_world.wind_speed = 10;
  record(draw_weather_panel, c);
  EXPECT_TRUE(shown("Current 270~"));
  EXPECT_TRUE(shown("Drift 0.97 kn"));
  EXPECT_TRUE(shown("Wind 0~"));
  EXPECT_TRUE(shown("Speed 19.45 kn"));
}

TEST_F(chart_layers, the_distance_tool_and_the_cursor_read_out) {
  naval_map& c = chart();
  c.measuring = 1;
  c.units_per_deg_lat = 0.6f;
  c.distance_ends[0] = {0.0f, -0.3f};
  c.distance_ends[1] = {0.0f, 0.3f};
  c.centre_lat = -33.5f;
  c.centre_lon = 151.25f;
  cursor_at(151.25f, -33.5f);
  record(draw_chart_camera_and_tools, c);
  EXPECT_TRUE(shown("60.0 nm 0 deg"));
  EXPECT_TRUE(shown("33:30.000S"));
  EXPECT_TRUE(shown("151:15.000E"));
}

}  // namespace
