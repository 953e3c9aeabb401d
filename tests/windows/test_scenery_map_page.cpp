// The scenery selection map hosted as the situation pages host it (a child
// over the record's map frame): projection, wheel and read-out texts,
// culling, picking of sceneries, waypoints, vehicles and locations, pans and
// edit drags, stale selections, and the four place files read into its
// lists.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "navigation/nav_units.h"
#include "support_scenery_map.h"
#include "windows/scenery_maps.h"

namespace {

// The tests open the map through a host page, then drive its handler with reshow, frame, press,
// drag and wheel events. They read the outcome from the shared situation record and from the
// recorded draws, where a shape is recognised by its colour alone, which is what these constants
// are for. Presses and drags are given in degrees and projected through a view built separately
// from the page's own, so that view has to be centred as the page is at that moment. The list
// tests at the end need no page: they read place files into one lists object and draw from it
// directly.
constexpr uint32_t test_beacon = 0xFF123456u;
constexpr uint32_t other_beacon = 0xFF654321u;
constexpr uint32_t camera_disc = 0x80FFFFFFu;
constexpr uint32_t scenery_fill = 0x40FFFFFFu;
constexpr uint32_t picked_waypoint = 0x80FF0000u;
constexpr uint32_t other_waypoint = 0x800080FFu;

// The situation pages' way of hosting the map: the record's frame written
// first, then the map opened as a child of the host's dialog.
void map_host(gui_window* w, int event) {
  if (event != event_build) return;
  w->clear();
  w->open = 1;
  // The frame is written before the child is opened, because the map takes its place within a
  // parent that already has one.
  w->set_frame(-1.3f, -1.3f, 1.3f, 1.3f, wk_dialog);
  w->open_page(scenery_map_page);
}

// Three overlapping or distant sceneries give each choice a known answer: scenery_index counts
// from 1 in index order, so Wide is 1, Narrow is 2, Far is 3, and 0 means none.
class scenery_map_page_test : public scenery_map_test {
 protected:
  void SetUp() override {
    scenery_map_test::SetUp();
    // The numbers are the least east, least north, greatest east and greatest north in degrees.
    // Narrow lies wholly inside Wide, and Far overlaps neither.
    set_index({{"Wide", 0, 40, 10, 50}, {"Narrow", 4, 42, 6, 44}, {"Far", 20, 40, 30, 50}});
  }
  // Opens the map over the record's frame and re-centres it on the
  // situation's camera.
  void open_map(float camera_east = 5, float camera_north = 43) {
    // The camera has to be in the record before the page opens, since the reshow below centres the
    // map on it.
    g_situation.camera_east = camera_east;
    g_situation.camera_north = camera_north;
    root.open_page(map_host);
    gui_window* host = root.find_page(map_host);
    // A failed ASSERT returns from open_map only; the calling test would run on, with page unset
    // or wrong.
    ASSERT_NE(host, nullptr);
    page = host->find_last_child_by_kind(wk_panel);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->handler, scenery_map_page);
    page->handler(page, event_reshown);
    v = view_centred_on(camera_east, camera_north);
  }
  // Appends a vehicle to the record's parallel arrays and raises the count. The slot k is the
  // count before the call, while names and selections count from 1: the first vehicle is slot 0,
  // "Boat 1" and selected_vehicle 1.
  void add_vehicle(float east, float north, std::initializer_list<std::pair<float, float>> route = {}) {
    situation& s = g_situation;
    const auto k = static_cast<size_t>(s.vehicle_count++);
    s.vehicle_east[k] = east;
    s.vehicle_north[k] = north;
    std::snprintf(s.vehicle_name[k].data(), situation_name_size, "Boat %zu", k + 1);
    int32_t j = 0;
    for (const auto& p : route) s.vehicle_waypoint[k][static_cast<size_t>(j++)] = {p.first, p.second, 0};
    s.waypoint_count[k] = j;
  }
  // The view as open_map left it. It does not follow a later pan or wheel, so a test must
  // re-centre the page or build another view before using it again.
  scenery_map_view v;
};

TEST_F(scenery_map_page_test, the_map_fills_the_records_frame_and_projects_as_the_zoom_says) {
  // The frame is 1 wide and 1.25 high, hence the aspect of 0.8. At zoom 100 the height shows 360 /
  // 100 = 3.6 degrees.
  g_situation.child_x1 = -0.5f;
  g_situation.child_x2 = 0.5f;
  g_situation.child_y1 = -1.0f;
  g_situation.child_y2 = 0.25f;
  g_situation.map_zoom = 100;
  open_map();
  // A reference to the live rect, so the offsets that mark() changes further down are the ones
  // read back through r.
  const gui_rect& r = *map_rect(page);
  EXPECT_EQ(r.kind, rk_marker);
  EXPECT_FLOAT_EQ(r.x1, -0.5f);
  EXPECT_FLOAT_EQ(r.y2, 0.25f);
  EXPECT_TRUE(page->draw_events && page->frame_events);
  // 100 x 1.25 map units of height cover 360 degrees; across, the aspect
  // (0.8) scales the units a degree once more.
  EXPECT_FLOAT_EQ(v.scale_y, 100 * 1.25f / 360);
  EXPECT_FLOAT_EQ(v.scale_x, 0.8f * 100 * 1.0f / 360);
  // The marker sits on the camera after the re-centre; a point moved 0.1
  // across and up reads back.
  float east = 0, north = 0;
  marker_position(v, r, &east, &north);
  EXPECT_FLOAT_EQ(east, 5);
  EXPECT_FLOAT_EQ(north, 43);
  mark(v, 5.5f, 44);
  marker_position(v, r, &east, &north);
  EXPECT_NEAR(east, 5.5f, 1e-4f);
  EXPECT_NEAR(north, 44, 1e-4f);
  EXPECT_EQ(g_situation.scenery_index, 2) << "the camera lies in the narrow scenery";
}

// A forward turn multiplies the zoom by 1.25 and a backward one by 0.75, so the two do not undo
// each other. The result is held between 1 and 1000000: 900000 x 1.25 = 1125000 becomes 1000000,
// and 1.2 x 0.75 = 0.9 becomes 1.
TEST_F(scenery_map_page_test, the_wheel_zooms_about_the_pointer_within_its_limits) {
  open_map();
  struct wheel_case {
    float from;
    bool forward;
    float to;
  };
  for (const wheel_case& c : {wheel_case{900000, true, 1000000}, wheel_case{1000, true, 1250},
                              wheel_case{1.2f, false, 1}, wheel_case{1000, false, 750}}) {
    g_situation.map_zoom = c.from;
    // The zoom was written behind the page's back, so the page gets a reshow and a frame to take
    // it up before the wheel turns.
    page->handler(page, event_reshown);
    page->handler(page, event_frame);
    wheel(c.forward);
    EXPECT_FLOAT_EQ(g_situation.map_zoom, c.to) << c.from;
  }
  // The centre moves to the pointer, and the pointer back to the centre.
  g_situation.map_zoom = 6000;
  page->handler(page, event_reshown);
  page->handler(page, event_frame);
  v = view_centred_on(5, 43);
  mark(v, 5.02f, 43.01f);
  wheel(true);
  const gui_rect& r = *map_rect(page);
  // Offsets count from the rect's left edge, so half the width is the centre.
  EXPECT_FLOAT_EQ(r.offset_x, 0.5f * (r.x2 - r.x1));
  float east = 0, north = 0;
  marker_position(view_centred_on(5.02f, 43.01f), r, &east, &north);
  EXPECT_NEAR(east, 5.02f, 1e-4f);
  // Over another rect the wheel leaves the zoom.
  page->hovered = 0;
  page->handler(page, event_wheel_forward);
  // 7500 is 6000 x 1.25 from the turn above; a second zoom would have given 9375.
  EXPECT_FLOAT_EQ(g_situation.map_zoom, 7500);
}

TEST_F(scenery_map_page_test, read_outs_scale_bar_and_wind_texts) {
  char text[32];
  // The sign goes into the letter and the fraction into minutes: -33.5 is 33 degrees, 30.000
  // minutes south. Zero counts as east.
  format_latitude(text, sizeof text, -33.5f);
  EXPECT_STREQ(text, "33:30.000S");
  format_longitude(text, sizeof text, 0);
  EXPECT_STREQ(text, "00:00.000E");
  struct bar_case {
    float units_per_km;
    const char* text;
  };
  // The bar's length on the map is the kilometres times units_per_km: 2000 km x 0.0001 = 0.2
  // units, 1000 km x 0.0003 = 0.3. The last case stays at 0.1 km although that is 10 units long,
  // as the text goes no lower.
  for (const bar_case& c : {bar_case{0.0001f, "2000 km"}, bar_case{0.0003f, "1000 km"}, bar_case{0.3f, "1 km"},
                            bar_case{1.0f, "0.2 km"}, bar_case{2.0f, "0.1 km"}, bar_case{100.0f, "0.1 km"}}) {
    scale_bar_text(text, sizeof text, scale_bar_km(c.units_per_km));
    EXPECT_STREQ(text, c.text) << c.units_per_km;
  }
  // The speed goes in as metres a second and is shown in knots: 10 x 1.944 = 19.4.
  wind_text(text, sizeof text, 10);
  EXPECT_STREQ(text, "Wind 19.4");
}

TEST_F(scenery_map_page_test, beacons_far_from_the_centre_are_culled) {
  // The columns are east, north, type and a hexadecimal colour. The file is written before the map
  // opens, because opening chooses Narrow from the camera and reads its places. The second beacon
  // lies 0.9 degrees east of the centre.
  write("Narrow", "beacons.txt", "5.01\t43.01\t2\tff123456\n5.9\t43.0\t2\tff654321\n");
  g_situation.map_zoom = 6000;  // about 0.05 degrees across the half width
  open_map();
  EXPECT_EQ(vertices_in(test_beacon), 54) << "a disc of 18 triangles";
  EXPECT_EQ(vertices_in(other_beacon), 0);
  // Sixty times less zoom widens the half width from about 0.05 to about 3 degrees, which takes in
  // the beacon 0.9 degrees away.
  g_situation.map_zoom = 100;
  g_situation.map_redraw = true;
  page->handler(page, event_frame);
  EXPECT_EQ(vertices_in(other_beacon), 54);
}

TEST_F(scenery_map_page_test, a_frame_of_no_size_draws_nothing_and_takes_no_press) {
  // With no width the scale across is 0, and a marker offset can no longer be turned back into
  // degrees.
  g_situation.child_x2 = g_situation.child_x1;
  open_map();
  EXPECT_TRUE(drawn().empty());
  // The camera lies inside two sceneries, so a press that was taken would change this 0.
  g_situation.scenery_index = 0;
  map_rect(page)->offset_x = 0;
  page->set_pressed_rect(map_rect(page));
  page->handler(page, event_press);
  EXPECT_EQ(g_situation.scenery_index, 0);
  wheel(true);
  // An accepted turn would have made it 7500.
  EXPECT_FLOAT_EQ(g_situation.map_zoom, 6000);
}

// Among the sceneries that strictly contain the point, a single click keeps the current one if it
// is among them and otherwise takes the narrowest; a double click takes the narrowest regardless.
// With no scenery there the choice becomes 0.
TEST_F(scenery_map_page_test, a_press_chooses_the_scenery_under_it) {
  struct press_case {
    const char* name;
    int32_t current;
    float east, north;
    bool double_click;
    int32_t chosen;
  };
  const press_case cases[] = {
      {"inside both, neither current: the narrower", 0, 5, 43, false, 2},
      {"inside both, the wide one current: kept", 1, 5, 43, false, 1},
      {"a double click there: the narrower", 1, 5, 43, true, 2},
      {"inside the wide one only", 2, 1, 41, false, 1},
      {"on an edge is not inside", 0, 4, 43, false, 1},
      {"outside every scenery", 2, 15, 45, false, 0},
  };
  g_situation.map_zoom = 100;
  open_map();
  for (const press_case& c : cases) {
    // The outcome depends on the scenery already chosen, so each case sets its own rather than
    // inheriting the last one's.
    g_situation.scenery_index = c.current;
    press_at(v, c.east, c.north, c.double_click);
    EXPECT_EQ(g_situation.scenery_index, c.chosen) << c.name;
    // The double click lands on the centre of v, so putting the camera there leaves v right for
    // the cases that follow.
    if (c.double_click) {
      EXPECT_NEAR(g_situation.camera_east, c.east, 1e-3f) << c.name;
      EXPECT_EQ(g_situation.selected_vehicle, 0) << c.name;
    }
  }
}

TEST_F(scenery_map_page_test, waypoints_vehicles_and_locations_are_picked) {
  write("Narrow", "locations.txt", "5.2 43.2 1.25\n");
  // Three waypoints share the point (5.1, 43.1) on purpose: the first of vehicle 1 and the second
  // and third of vehicle 3. Numbers count from 1, so the expected pick is vehicle 3, waypoint 3.
  add_vehicle(4.5f, 42.5f, {{5.1f, 43.1f}, {5.3f, 43.3f}});
  add_vehicle(4.6f, 42.5f);
  add_vehicle(4.7f, 42.6f, {{5.3f, 43.3f}, {5.1f, 43.1f}, {5.1f, 43.1f}});
  open_map();
  situation& s = g_situation;
  press_at(v, 5.1f, 43.1f);
  EXPECT_EQ(s.selected_vehicle, 3) << "the later vehicle's waypoint wins";
  EXPECT_EQ(s.selected_waypoint, 3) << "its last one there";
  press_at(v, 4.7f, 42.6f);
  EXPECT_EQ(s.selected_vehicle, 3);
  EXPECT_EQ(s.selected_waypoint, 0) << "a vehicle clears the waypoint";
  press_at(v, 4.9f, 42.9f);
  EXPECT_EQ(s.selected_vehicle, 3) << "a single click on nothing keeps the vehicle";
  EXPECT_EQ(s.selected_mark, 0);
  // The press is 0.0001 degrees off the location. The cursor snaps to the location's own position
  // and takes its third column as the value.
  press_at(v, 5.2001f, 43.2001f);
  EXPECT_EQ(s.selected_mark, 1);
  EXPECT_FLOAT_EQ(s.cursor_east, 5.2f);
  EXPECT_FLOAT_EQ(s.cursor_north, 43.2f);
  EXPECT_FLOAT_EQ(s.cursor_value, 1.25f);
}

TEST_F(scenery_map_page_test, drags_pan_or_move_the_picked_vehicle_or_waypoint) {
  add_vehicle(5.0f, 43.0f, {{5.1f, 43.1f}});
  open_map(4.8f, 42.8f);
  situation& s = g_situation;
  // No edit drags: the map pans against the pointer.
  press_at(v, 5.0f, 43.0f);
  drag_to(v, 5.05f, 43.02f);
  // The pointer moved by (0.05, 0.02), so the centre moves the other way, from (4.8, 42.8) to
  // (4.75, 42.78). The marker, still 0.25 east of the centre, then reads 4.75 + 0.25 = 5.0.
  scenery_map_view panned = view_centred_on(4.75f, 42.78f);
  float east = 0, north = 0;
  marker_position(panned, *map_rect(page), &east, &north);
  EXPECT_NEAR(east, 5.0f, 1e-3f) << "the pressed point stays under the pointer";
  EXPECT_NEAR(north, 43.0f, 1e-3f);
  EXPECT_FLOAT_EQ(s.vehicle_east[0], 5.0f);
  // With edit drags the vehicle follows, then its waypoint.
  s.move_selected = true;
  // The reshow puts the map back on the camera at (4.8, 42.8), which undoes the pan and makes v
  // valid again.
  page->handler(page, event_reshown);
  // Cleared so that the next press has to pick the vehicle itself; the first press may have left
  // it selected.
  s.selected_vehicle = 0;
  press_at(v, 5.0f, 43.0f);
  ASSERT_EQ(s.selected_vehicle, 1);
  drag_to(v, 5.05f, 43.02f);
  EXPECT_NEAR(s.vehicle_east[0], 5.05f, 1e-3f);
  EXPECT_NEAR(s.vehicle_north[0], 43.02f, 1e-3f);
  press_at(v, 5.1f, 43.1f);
  ASSERT_EQ(s.selected_waypoint, 1);
  drag_to(v, 5.12f, 43.13f);
  EXPECT_NEAR(s.vehicle_waypoint[0][0].x, 5.12f, 1e-3f);
  EXPECT_NEAR(s.vehicle_waypoint[0][0].y, 43.13f, 1e-3f);
  // A picked waypoint takes the drag in place of its vehicle, which stays where the earlier drag
  // put it.
  EXPECT_NEAR(s.vehicle_east[0], 5.05f, 1e-3f);
  // Without the left button nothing moves.
  g_overlay.mouse_buttons = 0;
  // The drag event is sent by hand with the button up, so only the handler's own look at the
  // buttons can stop the move.
  mark(v, 5.2f, 43.2f);
  page->handler(page, event_drag);
  EXPECT_NEAR(s.vehicle_waypoint[0][0].x, 5.12f, 1e-3f);
}

TEST_F(scenery_map_page_test, selections_past_the_counts_mean_none) {
  add_vehicle(5.0f, 43.0f, {{5.1f, 43.1f}});
  open_map();
  situation& s = g_situation;
  s.move_selected = true;
  // The editor removed vehicles and waypoints after they were picked.
  s.selected_vehicle = 5;
  s.selected_waypoint = 9;
  press_at(v, 4.9f, 42.9f);
  // Set again so that the drag itself meets a stale number, whatever the press made of the first
  // one.
  s.selected_vehicle = 5;
  drag_to(v, 4.95f, 42.95f);
  EXPECT_FLOAT_EQ(s.vehicle_east[0], 5.0f) << "a stale vehicle pans";
  EXPECT_EQ(s.vehicle_east[5], 0.0f);
  EXPECT_GT(drawn_in(camera_disc), 0) << "no vehicle selected: the camera marker shows";
  // The drag above panned the map; the reshow centres it again so that v fits.
  page->handler(page, event_reshown);
  s.selected_vehicle = 1;
  s.selected_waypoint = 9;
  press_at(v, 4.9f, 42.9f);
  s.selected_waypoint = 9;
  drag_to(v, 4.95f, 42.95f);
  EXPECT_NEAR(s.vehicle_east[0], 4.95f, 1e-3f) << "a stale waypoint: the vehicle moves";
  EXPECT_FLOAT_EQ(s.vehicle_waypoint[0][9].x, 0.0f);
  EXPECT_EQ(drawn_in(picked_waypoint), 0) << "no waypoint shows picked";
  // The vehicle's one waypoint is still drawn, in the colour of those not picked.
  EXPECT_EQ(drawn_in(other_waypoint), 1);
}

TEST_F(scenery_map_page_test, sceneries_are_drawn_and_the_chosen_one_is_outlined_in_yellow) {
  // The height now covers 36 degrees, enough to bring Wide and Far into the picture beside Narrow.
  g_situation.map_zoom = 10;
  open_map();
  ASSERT_EQ(g_situation.scenery_index, 2);
  EXPECT_EQ(drawn_in(scenery_fill), 2) << "the two others filled";
  EXPECT_GT(drawn_in(0xFFFFFF00u), 0);
  page->handler(page, event_close);
  // This value stands for a camera the record does not hold, so there is no point from which to
  // choose a scenery and the last choice remains.
  g_situation.camera_east = situation_no_float;
  page->handler(page, event_reshown);
  EXPECT_EQ(g_situation.scenery_index, 2) << "an absent camera makes no choice";
}

// ---------------------------------------------------------------- the place files

class scenery_map_lists_test : public scenery_map_test {
 protected:
  // One object serves every read in a test, so counts or flags that a read failed to reset would
  // show in the next case.
  std::unique_ptr<scenery_map_lists> lists = std::make_unique<scenery_map_lists>();
};

TEST_F(scenery_map_lists_test, the_place_files_fill_the_lists_as_far_as_they_can_be_read) {
  std::string thousand_titles, thousand_locations, thousand_runways;
  // One line more than the 1024 entries a list keeps. East starts at 1, so no line is the (0, 0)
  // that ends the titles.
  for (int i = 1; i <= 1025; ++i) {
    char line[96];
    std::snprintf(line, sizeof line, "%d.0 1.0 T%d\n", i, i);
    thousand_titles += line;
    std::snprintf(line, sizeof line, "%d.0 1.0 0.5\n", i);
    thousand_locations += line;
    std::snprintf(line, sizeof line, "%d.0 1.0 0.5 900\n", i);
    thousand_runways += line;
  }
  const std::string long_name(80, 'x');
  struct file_case {
    const char* name;
    const char* file;
    std::string text;
    int32_t titles, locations, runways, beacons;
    bool titles_partial, locations_partial;
  };
  // Reading a file stops at the first line it cannot use, and good lines after it are not picked
  // up. The partial flags tell that titles or locations were lost; a title that is merely cut sets
  // its flag as well. Runways and beacons have no flag here.
  const file_case cases[] = {
      {"(0, 0) ends the titles", "titles.txt", "4.5 52.25 Pier\n0 0 Nothing\n4.6 52.3 Quay\n", 1, 0, 0, 0, true,
       false},
      {"a bad line ends the locations", "locations.txt", "4.5 52.25 1.5\n4.6 north 0\n4.7 52.4 0\n", 0, 1, 0, 0, false,
       true},
      {"1025 titles: 1024 kept", "titles.txt", thousand_titles, 1024, 0, 0, 0, true, false},
      {"1025 locations: 1024 kept", "locations.txt", thousand_locations, 0, 1024, 0, 0, false, true},
      {"1025 runways: 1024 kept", "runways.txt", thousand_runways, 0, 0, 1024, 0, false, false},
      {"an 80-character title is cut", "titles.txt", "4.5 52.25 " + long_name + "\n", 1, 0, 0, 0, true, false},
      {"beacon types 0 to 3 and 5", "beacons.txt",
       "1\t1\t0\tff000001\n2\t2\t1\tff000002\n3\t3\t2\tff000003\n4\t4\t3\tff000004\n5\t5\t5\tff000005\n", 0, 0, 0, 5,
       false, false},
      {"a beacon line without its colour ends", "beacons.txt", "1\t1\t0\tff000001\n2\t2\t1\n3\t3\t2\tff000003\n", 0, 0,
       0, 1, false, false},
      {"missing files", "other.txt", "", 0, 0, 0, 0, false, false},
  };
  int n = 0;
  for (const file_case& c : cases) {
    // Each case has a scenery folder of its own, so no file from an earlier case is read along
    // with it.
    const std::string scenery = "S" + std::to_string(n++);
    write(scenery, c.file, c.text);
    read_map_lists(*lists, scenery.c_str());
    EXPECT_EQ(lists->title_count, c.titles) << c.name;
    EXPECT_EQ(lists->location_count, c.locations) << c.name;
    EXPECT_EQ(lists->runway_count, c.runways) << c.name;
    EXPECT_EQ(lists->beacon_count, c.beacons) << c.name;
    EXPECT_EQ(lists->titles_partial, c.titles_partial) << c.name;
    EXPECT_EQ(lists->locations_partial, c.locations_partial) << c.name;
  }
  // The extra spaces before the name are skipped and not counted in the 39 characters kept.
  write("Cut", "titles.txt", "4.5 52.25   " + long_name + "\n");
  read_map_lists(*lists, "Cut");
  EXPECT_EQ(std::string(lists->title_names[0].data()), long_name.substr(0, 39));
  write("Beacons", "beacons.txt", "4.5\t52.25\t3\t7fff0000\n");
  read_map_lists(*lists, "Beacons");
  EXPECT_EQ(lists->beacon_types[0], 3);
  // The colour is read as hexadecimal with its alpha, here 7F.
  EXPECT_EQ(lists->beacon_colours[0], 0x7FFF0000u);
}

TEST_F(scenery_map_lists_test, beacons_of_type_0_and_3_draw_one_tower_and_type_5_nothing) {
  // Each beacon has its own colour, whose last digit picks its bucket below. The digits follow the
  // lines, not the types: bucket 2 holds type 3, bucket 3 type 1, bucket 4 type 2.
  write("B", "beacons.txt", "5\t5\t0\tff000001\n5\t5\t3\tff000002\n5\t5\t1\tff000003\n5\t5\t2\tff000004\n5\t5\t5\tff000005\n");
  read_map_lists(*lists, "B");
  ASSERT_EQ(lists->beacon_count, 5);
  scenery_map_view v;
  fit_map_view(v, -1, -1, 1, 1, 6000);
  // All five beacons stand at the centre, so none is missing because it was culled.
  v.centre_east = v.centre_north = 5;
  device->clear_recording();
  device->set_recording(true);
  draw_beacons(v, *lists);
  device->set_recording(false);
  // Indexed by the colour's last digit, 1 to 5; bucket 0 stays empty.
  std::vector<std::vector<gfx_decoded_vertex>> by_colour(6);
  for (const gfx_recorded_draw& d : device->recorded_draws())
    for (const gfx_decoded_vertex& p : d.expanded())
      if (p.diffuse >= 0xFF000001u && p.diffuse <= 0xFF000005u) by_colour[p.diffuse - 0xFF000000u].push_back(p);
  // Checked first, because two empty buckets would pass the comparison below.
  ASSERT_FALSE(by_colour[1].empty());
  ASSERT_EQ(by_colour[1].size(), by_colour[2].size());
  for (size_t i = 0; i < by_colour[1].size(); ++i) {
    EXPECT_FLOAT_EQ(by_colour[1][i].position.x, by_colour[2][i].position.x);
    EXPECT_FLOAT_EQ(by_colour[1][i].position.y, by_colour[2][i].position.y);
  }
  EXPECT_EQ(by_colour[1].size(), 6u) << "two triangles";
  EXPECT_EQ(by_colour[3].size(), 3u) << "one triangle";
  EXPECT_EQ(by_colour[4].size(), 54u);
  EXPECT_TRUE(by_colour[5].empty()) << "type 5 is not drawn";
}

}  // namespace
