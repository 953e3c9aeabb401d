// The cockpit pictures painted into a plain 640 x 480 canvas from fixed
// vehicle, view and wind values: the texts the painter wrote (with their
// layout positions) and pixels at the layout's coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "app/globals.h"
#include "effects/weapon.h"
#include "platform/canvas/canvas.h"
#include "scene/cockpit_painters.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"

namespace {

constexpr float pi = 3.14159265f;
// Heights in the layout's coordinates, where y grows upward. Text rows step down from text_row by
// 0.1, so the type line is at -0.62, the gear line at -0.72 and the surfaces line at -0.82.
constexpr float heading_row = 0.8f, text_row = -0.52f;

// The painter reads its input from globals, so a test sets up plane, points g_scene.own_vehicle at
// it, paints, and then checks the texts in log or the pixels in dc. A test that leaves own_vehicle
// null gets the camera's values instead.
class cockpit_painter_test : public ::testing::Test {
 protected:
  // Sets the globals again before a test, because tests change several of them: the wind, the
  // field of view, the view pointers and the head-up flag would otherwise carry over into the next
  // one.
  void SetUp() override {
    ASSERT_TRUE(dc.create(640, 480));
    font_desc desc;
    desc.height = 18;
    desc.weight = FW_BOLD;
    font.create(desc);
    // The world holds the address of a member of this fixture, so TearDown has to clear it before
    // the fixture goes away.
    g_world.window_font = &font;
    g_world.white_brush = canvas_brush{brush_style::solid, rgb(255, 255, 255)};
    g_world.black_pen = canvas_pen{pen_style::solid, 2, rgb(0, 0, 0)};
    g_world.white_pen = canvas_pen{pen_style::solid, 2, rgb(255, 255, 255)};
    // horizon_row and the attitude tests compare pixels with these exact ground and sky colours,
    // so a change here must be made there as well.
    g_world.ground_brush = canvas_brush{brush_style::solid, rgb(84, 52, 14)};
    g_world.sky_brush = canvas_brush{brush_style::solid, rgb(60, 92, 170)};
    g_world.wind_speed = 5;
    g_world.wind_direction = 0;
    g_world.camera_altitude = 0;
    g_world.frame_time = 0.1f;
    g_world.view_globals = neutral_view_pointers();
    g_scene.fov = 1;
    g_scene.motion = {};
    g_app.flight_data_page_shown = 0;
    // The default is an airplane whose gear retracts and is down, which gives the line "Gear Down
    // - Hook Up" that several tests look for.
    plane = std::make_unique<vehicle>();
    plane->type = vehicle_airplane;
    plane->has_gear = 1;
    plane->gear_down = 1;
  }
  // The globals hold raw pointers into the fixture and are cleared before plane is freed. The
  // stations are emptied because they may still point at weapons local to a test body that an
  // ASSERT ended early. plane itself is null if creating the canvas failed in SetUp, as TearDown
  // runs even then.
  void TearDown() override {
    g_scene.own_vehicle = nullptr;
    g_world.window_font = nullptr;
    if (plane) plane->weapon_stations.fill(nullptr);
  }
  // The log is emptied first, so a text from an earlier paint cannot satisfy a later check. The
  // reference returned is to log itself and changes with the next paint, so read what log.find
  // gives before painting again.
  const painted_texts& paint(cockpit_display kind = cockpit_display::flight_data) {
    log = painted_texts{};
    paint_cockpit_display(dc, kind, &log);
    return log;
  }
  bool wrote(const char* text) const { return log.find(text) != nullptr; }
  // Whether some text begins with `start`.
  bool wrote_starting(const char* start) const {
    for (int32_t i = 0; i < log.count; ++i)
      if (std::string(log.items[static_cast<size_t>(i)].text).rfind(start, 0) == 0) return true;
    // Searching backwards from position 0 can match only at the very beginning, which makes this a
    // prefix test.
    return false;
  }
  // Takes layout coordinates and lets the overlay's own conversion find the pixel, so tests can
  // state positions in the units the painter uses.
  colorref at(float x, float y) const { return dc.get_pixel(overlay::gdi_x(x), overlay::gdi_y(y)); }
  // The first ground row from the top of a pixel column of the attitude
  // indicator: where its horizon crosses the column.
  int horizon_row(int column) const {
    for (int row = 0; row < 480; ++row)
      if (dc.get_pixel(column, row) == rgb(84, 52, 14)) return row;
    // One past the last row: the column holds no ground at all.
    return 480;
  }

  canvas dc;
  canvas_font font;
  painted_texts log;
  std::unique_ptr<vehicle> plane;
  // view_globals.roll points here during the bank test.
  float camera_roll = 0;
};

TEST_F(cockpit_painter_test, without_an_own_vehicle_the_camera_feeds_the_tapes_and_no_text_block_is_written) {
  // 0.328084 x 10 is 3.28084 feet to the metre, so the camera stands at 304.8 m.
  g_world.camera_altitude = 1000.0f / 0.328084f / 10.0f;  // 1000 ft
  paint();
  EXPECT_TRUE(wrote("1000")) << "the altitude tape from the camera";
  EXPECT_TRUE(wrote("000")) << "the heading tape from the view";
  EXPECT_FALSE(wrote_starting("Gear")) << "no text block";
  EXPECT_FALSE(wrote_starting("Trim"));
  // The centre chevron: its tip at (0, -0.04 + 0.1 x 0.25 x 4/3).
  EXPECT_EQ(at(0, -0.04f + 0.1f * 0.25f * 1.3333f), rgb(0, 0, 0));
  EXPECT_EQ(at(0.9f, -0.9f), rgb(255, 255, 255)) << "white elsewhere";
}

TEST_F(cockpit_painter_test, a_heading_of_ten_degrees_shows_350_to_030_with_000_left_of_the_centre) {
  plane->heading = 10.0f / 57.29578f;
  // Speed and height whose tapes write no label of the heading tape's.
  plane->speed = 100;
  plane->altitude = 3000;
  g_scene.own_vehicle = plane.get();
  paint();
  for (const char* label : {"350", "000", "010", "020", "030"}) EXPECT_TRUE(wrote(label)) << label;
  // North is written as 000, so a full turn must not show up as a label of its own.
  EXPECT_FALSE(wrote("360"));
  const painted_text* north = log.find("000");
  ASSERT_NE(north, nullptr);
  // 10 degrees are 0.1745 rad, and at 0.916 layout units a radian that is 0.16 left of the centre.
  // The label starts another 0.03 to the left of its tick.
  EXPECT_NEAR(north->x, -0.16f - 0.03f, 1e-4f);
  EXPECT_NEAR(north->y, heading_row + 0.02f, 1e-4f);
  // Its tick, from H - 0.05 down to H - 0.1.
  EXPECT_EQ(at(-0.16f, heading_row - 0.075f), rgb(0, 0, 0));
}

TEST_F(cockpit_painter_test, the_wind_mark_stands_by_the_wind_and_only_over_the_heading_tape) {
  g_scene.own_vehicle = plane.get();
  struct wind_case {
    float heading, wind_direction;
    bool shown;
    float x;
  };
  const wind_case cases[] = {
      {0.3f, 0.3f + pi, true, -0.05f},  // w = 0
      {0.0f, pi + 0.5f, false, 0},      // x = 0.408, beyond the tape's end
      {0.0f, pi - 0.3f, true, 0.916f * -0.3f - 0.05f},
  };
  // The mark's angle is w = wind_direction - heading - pi, and its text starts at 0.916 x w -
  // 0.05. For w = -0.3 that is -0.325; for w = 0.5 the mark is dropped, not held at the end as a
  // waypoint is.
  for (const wind_case& c : cases) {
    plane->heading = c.heading;
    g_world.wind_direction = c.wind_direction;
    paint();
    const painted_text* wind = log.find("Wind");
    EXPECT_EQ(wind != nullptr, c.shown) << c.wind_direction;
    // A failed EXPECT does not leave the loop, so the pointer is tested again before it is read.
    if (wind && c.shown) {
      EXPECT_NEAR(wind->x, c.x, 1e-4f);
      // 5 m/s x 1.944 = 9.72 kt, written with one decimal.
      EXPECT_TRUE(wrote("9.7 kt"));
    }
  }
}

TEST_F(cockpit_painter_test, a_waypoint_behind_is_marked_at_an_end_of_the_heading_tape) {
  g_scene.own_vehicle = plane.get();
  // Waypoints are lettered from 1 = A, so 3 is written as C.
  plane->waypoint_index = 3;
  plane->waypoint_distance = 1852.0f * 2.5f;
  struct waypoint_case {
    float bearing;
    float text_x;
  };
  // A bearing of 2.94 rad would put the mark at 2.69, far off the tape, so it is held at 0.5 and
  // its text starts at 0.45; the mirrored bearing gives -0.55. The last case, 0.1 rad, lies on the
  // tape and follows the plain formula to 0.042.
  for (const waypoint_case& c : {waypoint_case{pi - 0.2f, 0.45f}, waypoint_case{-(pi - 0.2f), -0.55f},
                                   waypoint_case{0.1f, 0.916f * 0.1f - 0.05f}}) {
    plane->waypoint_bearing = c.bearing;
    paint();
    const painted_text* name = log.find("Wpt C");
    ASSERT_NE(name, nullptr) << c.bearing;
    EXPECT_NEAR(name->x, c.text_x, 1e-4f) << c.bearing;
    EXPECT_TRUE(wrote("2.50 nm"));
  }
  // The arrow at the right end: its tip at (0.55, H - 0.1).
  plane->waypoint_bearing = pi - 0.2f;
  paint();
  EXPECT_EQ(at(0.55f, heading_row - 0.1f), rgb(0, 0, 0));
}

TEST_F(cockpit_painter_test, mach_is_written_only_above_one_half) {
  g_scene.own_vehicle = plane.get();
  // 0.5 is exact in a float, so this case sits on the limit itself and shows that the comparison
  // is strict.
  plane->mach = 0.5f;
  paint();
  EXPECT_FALSE(wrote_starting("Mach"));
  plane->mach = 0.51f;
  paint();
  EXPECT_TRUE(wrote("Mach 0.51"));
}

TEST_F(cockpit_painter_test, the_attitude_indicator_fills_sky_and_ground_by_the_pitch) {
  g_scene.own_vehicle = plane.get();
  const colorref sky = rgb(60, 92, 170), ground = rgb(84, 52, 14);
  plane->pitch = 0;
  paint(cockpit_display::attitude_indicator);
  EXPECT_EQ(at(-0.95f, 0.95f), sky);
  EXPECT_EQ(at(-0.95f, -0.95f), ground);
  // Raising the nose moves the horizon down the picture. At a quarter turn it has left through the
  // bottom, so the lower corners change from ground to sky.
  plane->pitch = 0.5f * pi;
  paint(cockpit_display::attitude_indicator);
  EXPECT_EQ(at(-0.95f, 0.95f), sky);
  EXPECT_EQ(at(-0.95f, -0.95f), sky) << "straight up: only sky";
  EXPECT_EQ(at(0.95f, -0.95f), sky);
}

TEST_F(cockpit_painter_test, a_right_bank_tilts_the_horizon_left_on_the_panel_and_in_the_head_up_display) {
  // A right bank of 0.5 rad: the body's right axis dips below the horizon.
  frame body;
  body.world = mat4_rotation_z(-0.5f);
  const float camera_bank = frame_roll(&body);
  ASSERT_LT(camera_bank, 0) << "the camera's roll of a right bank";
  g_scene.own_vehicle = plane.get();
  plane->pitch = 0;
  // The vehicle keeps its bank with the opposite sign.
  plane->roll = -camera_bank;
  float camera_pitch = 0, camera_heading = 0;
  g_world.view_globals.pitch = &camera_pitch;
  g_world.view_globals.heading = &camera_heading;
  g_world.view_globals.roll = &camera_roll;
  camera_roll = camera_bank;
  // The pilot's view turns left against the bank: the horizon stands higher
  // on the right of the picture than on the left, by tan(bank) a column.
  const int half_span = 100;
  for (const uint8_t head_up : {0, 1}) {
    g_app.flight_data_page_shown = head_up;
    paint(cockpit_display::attitude_indicator);
    // Rows count from the top, so the higher side of the horizon has the smaller row. Over the 200
    // columns from 220 to 420 the rows differ by 200 x tan(0.5), about 109.
    const int left = horizon_row(320 - half_span), right = horizon_row(320 + half_span);
    EXPECT_LT(right, left) << "head-up display shown: " << int{head_up};
    EXPECT_NEAR(left - right, 2 * half_span * std::tan(0.5f), 3) << "head-up display shown: " << int{head_up};
  }
  // The pitch and heading pointers refer to locals of this test and must be dropped before it
  // returns.
  g_world.view_globals = neutral_view_pointers();
}

TEST_F(cockpit_painter_test, an_empty_station_shows_empty_over_its_number) {
  weapon gun;
  std::snprintf(gun.name, sizeof gun.name, "%s", "cannon");
  gun.max_rounds = 100;
  gun.rounds_fired = 30;
  plane->station_count = 2;
  plane->weapon_stations[0] = &gun;
  weapon spent;
  // An idle weapon still fills its station: the painter writes [Empty] and the station's number,
  // unlike a null station, which writes neither.
  spent.idle = true;
  plane->weapon_stations[1] = &spent;
  g_scene.own_vehicle = plane.get();

  // Stations are numbered from 1, so 2 selects weapon_stations[1].
  plane->selected_station = 2;
  paint();
  const painted_text* empty = log.find("[Empty]");
  const painted_text* station = log.find("Station 2");
  ASSERT_NE(empty, nullptr);
  ASSERT_NE(station, nullptr);
  EXPECT_NEAR(empty->x, -0.85f, 1e-4f);
  EXPECT_NEAR(empty->y, text_row - 0.2f, 1e-4f);
  EXPECT_NEAR(station->y, text_row - 0.3f, 1e-4f);

  plane->selected_station = 1;
  paint();
  // 100 rounds less the 30 fired.
  EXPECT_TRUE(wrote("cannon (70)"));
  EXPECT_TRUE(wrote("Station 1"));

  // Outside the table, or a station without a weapon: no weapon lines.
  for (int32_t s : {3, -1, 40}) {
    plane->selected_station = s;
    paint();
    EXPECT_FALSE(wrote_starting("Station")) << s;
  }
  // The number is now within station_count again, but its slot is null.
  plane->weapon_stations[1] = nullptr;
  plane->selected_station = 2;
  paint();
  EXPECT_FALSE(wrote_starting("Station"));
  // gun and spent end with this body, so the vehicle must not keep their addresses.
  plane->weapon_stations.fill(nullptr);
}

TEST_F(cockpit_painter_test, the_type_and_surfaces_lines_follow_the_vehicle_type) {
  struct type_case {
    int32_t type;
    int32_t hot_air, flaps, spoilers;
    const char* type_line;  // null: none
    const char* surfaces_line;
  };
  const type_case cases[] = {
      {vehicle_submarine, 0, 0, 0, "Flow 50% - Ballast 25%", "Trim 5.7"},
      {vehicle_balloon, 0, 0, 0, "Flow -50% - Volume 800.0", "Trim 5.7"},
      {vehicle_balloon, 1, 0, 0, "Flow -50% - Temp 95.0", "Trim 5.7"},
      {vehicle_autogyro, 0, 0, 0, "Rotor RPM 300", "Trim 5.7"},
      {vehicle_helicopter, 0, 0, 0, "Rotor RPM 300 - Torque 1500", "Trim 5.7"},
      {vehicle_airplane, 0, 1, 1, "Brakes", "Flaps 20% - Spoilers 30% - Trim 5.7"},
      {vehicle_airplane, 0, 1, 0, "Brakes", "Flaps 20% - Trim 5.7"},
      {vehicle_glider, 0, 0, 1, "Brakes", "Spoilers 30% - Trim 5.7"},
      {vehicle_para_glider, 0, 0, 0, "Brakes", "Weight Shift 40% - Speed Bar 60% - Trim 5.7"},
      {vehicle_hang_glider, 0, 0, 0, "Brakes", "Trim 5.7"},
  };
  g_scene.own_vehicle = plane.get();
  // Every field is filled in for every type, so a line shows which values the type selects. The
  // hang glider, for example, has a weight shift and a speed bar set but writes just its trim.
  for (const type_case& c : cases) {
    vehicle& v = *plane;
    v.type = c.type;
    v.is_hot_air = c.hot_air;
    v.has_flaps = c.flaps;
    v.has_brakes = c.spoilers;
    // The same flow reads 50% for the submarine and -50% for the balloon: the sign is turned for
    // the balloon.
    v.ballast_flow = 0.5f;
    v.buoyancy_level = 0.25f;
    v.gas_volume = 800;
    v.gas_temperature = 95;
    // 31.5 rad/s x 60 / (2 x pi) = 300.8, and the line shows 300: the fraction is cut off, as with
    // the torque of 1500.5.
    v.rotor_speed = 31.5f;  // 300.8 rpm
    v.torque = 1500.5f;
    v.brake = 0.5f;
    // Steps count tenths, so 2 reads 20% and the spoilers' 3 reads 30%.
    v.flaps_step = 2;
    v.spoilers_step = 3;
    v.weight_shift = 0.4f;
    v.speed_bar = 0.6f;
    // 0.1 rad is 5.73 degrees, written as 5.7.
    v.trim = 0.1f;
    paint();
    const painted_text* type_line = log.find(c.type_line);
    ASSERT_NE(type_line, nullptr) << c.type_line;
    EXPECT_NEAR(type_line->y, text_row - 0.1f, 1e-4f) << c.type_line;
    const painted_text* surfaces = log.find(c.surfaces_line);
    ASSERT_NE(surfaces, nullptr) << c.surfaces_line;
    EXPECT_NEAR(surfaces->y, text_row - 0.3f, 1e-4f);
    EXPECT_TRUE(wrote("Gear Down - Hook Up"));
    EXPECT_EQ(wrote_starting("Body Temp"), c.type != vehicle_balloon) << c.type_line;
  }
  plane->brake = 0.1f;
  plane->type = vehicle_airplane;
  paint();
  EXPECT_FALSE(wrote("Brakes")) << "0.1 is not above 0.1";
}

// The gear's word stands only for a gear that retracts: a fixed gear's
// flag, which the landing programme clears as it starts, says nothing.
TEST_F(cockpit_painter_test, the_gear_line_names_only_a_gear_that_retracts) {
  g_scene.own_vehicle = plane.get();
  struct gear_case {
    int32_t retracts, down;
    const char* line;
  };
  const gear_case cases[] = {{1, 1, "Gear Down - Hook Up"}, {1, 0, "Gear Up - Hook Up"}, {0, 0, "Hook Up"}, {0, 1, "Hook Up"}};
  for (const gear_case& c : cases) {
    plane->has_gear = c.retracts;
    plane->gear_down = c.down;
    for (cockpit_display kind : {cockpit_display::flight_data, cockpit_display::attitude_indicator}) {
      paint(kind);
      const painted_text* line = log.find(c.line);
      ASSERT_NE(line, nullptr) << c.line;
      EXPECT_NEAR(line->y, text_row - 0.2f, 1e-4f);
      // Checked apart from the line's text, so that a gear word written as a separate text for a
      // fixed gear would also fail.
      EXPECT_EQ(wrote_starting("Gear"), c.retracts != 0) << c.line;
    }
  }
}

TEST_F(cockpit_painter_test, the_engine_line_rounds_up_and_the_flight_data_keeps_its_spelling) {
  g_scene.own_vehicle = plane.get();
  plane->has_engine = 1;
  plane->engine_on = 1;
  // 50.1% becomes 51%, where rounding to the nearest would give 50%.
  plane->throttle = 0.501f;
  plane->fuel_fraction = 0.25f;
  paint(cockpit_display::flight_data);
  EXPECT_TRUE(wrote("Trottle 51% - Fuel 25%"));
  paint(cockpit_display::attitude_indicator);
  EXPECT_TRUE(wrote("Throttle 51% - Fuel 25%"));
  // With the engine off the throttle setting gives way to OFF, though it is still 0.501; the fuel
  // stays on the line.
  plane->engine_on = 0;
  paint();
  EXPECT_TRUE(wrote("Engine OFF - Fuel 25%"));
}

TEST_F(cockpit_painter_test, angles_that_are_not_finite_and_unusable_fields_of_view_skip_what_they_place) {
  g_scene.own_vehicle = plane.get();
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  struct bad_case {
    float heading, pitch, roll, fov;
    bool heading_labels, ladder;
  };
  // The heading affects only the tape's labels; pitch, roll and field of view affect only the
  // ladder. A field of view of 1e-30 is tiny but positive and keeps the ladder, while 0, -1 and
  // 1e30 lose it.
  const bad_case cases[] = {
      {inf, 0, 0, 1, false, true},  {nan, 0, 0, 1, false, true}, {0, inf, 0, 1, true, false},
      {0, 0, nan, 1, true, false},  {0, 0, 0, 0, true, false},   {0, 0, 0, -1, true, false},
      {0, 0, 0, 1e-30f, true, true}, {0, 0, 0, 1e30f, true, false},
  };
  for (const bad_case& c : cases) {
    plane->heading = c.heading;
    plane->pitch = c.pitch;
    plane->roll = c.roll;
    g_scene.fov = c.fov;
    for (cockpit_display kind : {cockpit_display::flight_data, cockpit_display::attitude_indicator}) {
      paint(kind);
      // At heading 0 the label 340 lies 20 degrees left of the centre, well on the tape, so it
      // stands for the heading labels as a whole.
      EXPECT_EQ(wrote("340"), c.heading_labels) << c.heading << " " << c.fov;
      bool turned = false;
      // The ladder's texts are the ones logged as turned, even at zero roll, so a single such text
      // shows that the ladder was painted.
      for (int32_t i = 0; i < log.count; ++i) turned = turned || log.items[static_cast<size_t>(i)].turned;
      EXPECT_EQ(turned, c.ladder) << c.pitch << " " << c.roll << " " << c.fov;
      EXPECT_TRUE(wrote("Gear Down - Hook Up")) << "the rest is painted";
    }
  }
}

}  // namespace
