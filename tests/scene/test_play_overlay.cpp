// The play overlay's status buttons and labels and the navaid beams, by
// recorded vertices on a null device of 1280 x 720 (the overlay spans x -2
// to 2 and y -1.5 to 1.5).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/d3d_font.h"
#include "app/globals.h"
#include "platform/gfx/gfx_device.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"

namespace {

// Draws the play overlay and the navaid beams on a null device that records draw calls, then
// checks the recorded vertices. The fixture points the world's view globals at its own matrices,
// so a test moves the camera by writing to a member. Each helper that draws clears the recording
// first, so its result describes that one drawing. Buttons are recognised as untextured triangles
// in the fill colour and text as textured draws in the label colour.
constexpr uint32_t button_fill = 0xD0FFFF80u;
constexpr uint32_t label_yellow = 0xFFFFFF00u;
constexpr float W = 2.0f, H = 1.5f;

struct box {
  float x1, y1, x2, y2;
};

class play_overlay_test : public ::testing::Test {
 protected:
  gfx_device* device = nullptr;
  mat4 view = mat4_identity(), projection = mat4_identity(), camera = mat4_identity();
  view_pointers kept{};

  void SetUp() override {
    set_headless(true);
    g_app.reset();
    g_world = scene_proxie{};
    g_scene.bind_view_globals();
    g_scene.own_vehicle = nullptr;
    ASSERT_EQ(gfx_create_null_device(1280, 720, &device), S_OK);
    g_app.device = device;
    g_overlay.base_text_scale_x = W;
    g_overlay.base_text_scale_y = H;
    g_overlay.create_fonts();
    // Saved once bind_view_globals has run and before the pointers are turned to the fixture's
    // matrices, which do not outlive the test.
    kept = g_world.view_globals;
    g_world.view_globals.view = &view;
    g_world.view_globals.projection = &projection;
    g_world.view_globals.world = &camera;
    device->set_recording(true);
  }
  void TearDown() override {
    g_world.view_globals = kept;
    g_scene.own_vehicle = nullptr;
    g_scene.vehicles[0] = nullptr;
    g_scene.vehicle_count = 0;
    // The font sets belong to the global overlay, so their textures are released while the device
    // still exists, and the pointers are cleared so that none is left dangling for the next test.
    for (auto* set : {&g_overlay.font_set_a, &g_overlay.font_set_b})
      for (texture_font* f : *set)
        if (f && f->texture) {
          f->texture->release();
          f->texture = nullptr;
        }
    g_app.device = nullptr;
    device->release();
    g_world = scene_proxie{};
    g_app.reset();
  }
  // Gives one box per draw, in drawing order. A draw counts only if it is an untextured triangle
  // list with the colour on all its vertices.
  std::vector<box> boxes_in(uint32_t colour) const {
    std::vector<box> out;
    for (const gfx_recorded_draw& d : device->recorded_draws()) {
      if (d.primitive_type != PT_TRIANGLELIST || d.textures[0]) continue;
      const auto v = d.expanded();
      if (v.empty() || !std::all_of(v.begin(), v.end(), [colour](const gfx_decoded_vertex& x) { return x.diffuse == colour; }))
        continue;
      // Starts inside out, so the first vertex sets all four sides.
      box b{1e9f, 1e9f, -1e9f, -1e9f};
      for (const gfx_decoded_vertex& x : v) {
        b.x1 = std::min(b.x1, x.position.x);
        b.y1 = std::min(b.y1, x.position.y);
        b.x2 = std::max(b.x2, x.position.x);
        b.y2 = std::max(b.y2, x.position.y);
      }
      out.push_back(b);
    }
    return out;
  }
  // Textured draws in a colour: text.
  int text_draws(uint32_t colour) const {
    // Counts draws, not letters, and judges each by its first vertex.
    int n = 0;
    for (const gfx_recorded_draw& d : device->recorded_draws())
      if (d.textures[0] && d.vertex_count > 0 && d.vertex(0).diffuse == colour) ++n;
    return n;
  }
  std::vector<box> buttons() const {
    device->clear_recording();
    g_world.draw_play_overlay();
    return boxes_in(button_fill);
  }
};

}  // namespace

// Left edges are counted back from W = 2. The name button is widened by 0.01 for each of the six
// letters of "Launch", so alone it starts at 2 - 0.28 - 0.06 = 1.66, and behind a warning button
// at 2 - 0.56 - 0.06 = 1.38.
TEST_F(play_overlay_test, status_buttons_by_the_vehicles_state_and_the_simulation) {
  vehicle boat;
  std::strcpy(boat.vehicle_name, "Launch");
  boat.has_gear = 1;
  boat.gear_down = 0;
  g_scene.own_vehicle = &boat;
  struct button_case {
    const char* what;
    float height;
    uint8_t engine_off, paused;
    float rate;
    size_t count;
    float last_left;  // left edge of the last button
  } cases[] = {
      {"gear up at 400 m: the name alone", 400, 0, 0, 1, 1, W - 0.28f - 0.06f},
      {"gear up at 300 m", 300, 0, 0, 1, 2, W - 0.56f - 0.06f},
      {"engine off at any height", 400, 1, 0, 1, 2, W - 0.56f - 0.06f},
      {"rate 0.5 beyond the name", 400, 0, 0, 0.5f, 2, W - 0.28f - 0.34f - 0.1f},
      {"paused and never the rate", 400, 0, 1, 0.5f, 2, W - 0.28f - 0.34f},
  };
  for (const button_case& c : cases) {
    boat.height_above_ground = c.height;
    // With engine_on fixed at 0, has_engine alone decides whether the engine button appears; a row
    // with 0 here is a vehicle without an engine.
    boat.has_engine = c.engine_off;
    boat.engine_on = 0;
    g_app.paused = c.paused;
    g_world.sim_rate = c.rate;
    const std::vector<box> b = buttons();
    ASSERT_EQ(b.size(), c.count) << c.what;
    EXPECT_NEAR(b[0].x2, W - 0.03f, 1e-5f) << c.what;
    EXPECT_NEAR(b[0].y1, H - 0.10f, 1e-5f) << c.what;
    // Relies on the buttons being recorded from right to left, so the last box is the leftmost.
    EXPECT_NEAR(b.back().x1, c.last_left, 1e-5f) << c.what;
  }
  // The last row left the simulation paused at rate 0.5, so an empty result here is due to the
  // flag.
  g_app.see_tips = 0;
  EXPECT_TRUE(buttons().empty()) << "no tip, no button, not even Paused";
}

TEST_F(play_overlay_test, without_a_users_vehicle_only_the_simulation_buttons) {
  g_world.sim_rate = 1;
  EXPECT_TRUE(buttons().empty());
  g_app.paused = 1;
  EXPECT_EQ(buttons().size(), 1u);
}

TEST_F(play_overlay_test, vehicles_in_front_get_a_label_and_those_at_z_1_or_behind_none) {
  vehicle boat;
  std::strcpy(boat.vehicle_name, "Launch");
  ASSERT_TRUE(create_frame(nullptr, &boat.frame, "mass_frame"));
  g_scene.vehicles[0] = &boat;
  g_scene.vehicle_count = 1;
  // Without the tips there are no status buttons to mix with the labels.
  g_app.see_tips = 0;
  struct label_case {
    float z;
    bool labelled;
  } cases[] = {{50, true}, {1.5f, true}, {1, false}, {0.5f, false}, {-20, false}};
  for (const label_case& c : cases) {
    boat.frame->set_position(0, 0, c.z);
    boat.frame->update_world();
    device->clear_recording();
    g_world.draw_play_overlay();
    EXPECT_EQ(text_draws(label_yellow) > 0, c.labelled) << c.z;
  }
  // The boat goes back to z 50, where it had a label above, so only the flag can explain the
  // missing text.
  g_app.see_labels = 0;
  g_app.see_waypoints = 1;
  g_world.shared_waypoint_count = 1;
  boat.frame->set_position(0, 0, 50);
  boat.frame->update_world();
  device->clear_recording();
  g_world.draw_play_overlay();
  EXPECT_EQ(text_draws(label_yellow), 0) << "no waypoint letters without labels";
  EXPECT_TRUE(boxes_in(0x8000FF00u).empty());
  delete_frame(boat.frame);
}

namespace {

class navaid_beams_test : public play_overlay_test {
 protected:
  // A station 2 km north of the origin at 30 m.
  int32_t add_navaid(int32_t kind, float heading) {
    const int32_t i = g_world.navaid_count++;
    navaid& a = g_world.navaids[static_cast<size_t>(i)];
    a.kind = kind;
    // The table holds geographic east and north, so the world position is converted on the way in.
    g_world.world_to_geo(&a.east, &a.north, 0, 2000);
    a.altitude = 30;
    a.values[0] = heading;
    return i;
  }
  // Converts the stored position back the way it came, so expected vertices carry the same
  // rounding as the table. The altitude is absolute and has the floating origin's height taken
  // off.
  vec3 station() const {
    float x = 0, z = 0;
    g_world.geo_to_world(g_world.navaids[0].east, g_world.navaids[0].north, &x, &z);
    return {x, 30 - g_world.origin_offset.y, z};
  }
  // Returns an empty list unless exactly one draw was recorded, so the size check in a test also
  // fails when a beam is split over several draws.
  std::vector<gfx_decoded_vertex> beam() {
    device->clear_recording();
    g_world.draw_navaid_beams();
    if (device->recorded_draws().size() != 1) return {};
    return device->recorded_draws()[0].expanded();
  }
};

vec3 at(const gfx_decoded_vertex& v) { return {v.position.x, v.position.y, v.position.z}; }

void expect_vertex(const gfx_decoded_vertex& v, vec3 want, uint32_t colour, const char* what) {
  EXPECT_NEAR(vec3_length(at(v) - want), 0, 0.05f) << what;
  EXPECT_EQ(v.diffuse, colour) << what;
}

// The two differ only in alpha, FF against 00: the beam fades from solid to invisible.
constexpr uint32_t near_colour = 0xFFE1FF00u, far_colour = 0x00E1FF00u;

}  // namespace

TEST_F(navaid_beams_test, nothing_is_drawn_for_a_station_not_tuned_or_an_index_outside_the_table) {
  add_navaid(1, 0);
  g_world.tuned_adf = -1;
  EXPECT_TRUE(beam().empty());
  // The table has one entry, so 5 is past its end.
  g_world.tuned_adf = 5;
  EXPECT_TRUE(beam().empty());
  // Now a valid station, which leaves the option below as the only reason to draw nothing.
  g_world.tuned_adf = 0;
  g_app.navaid_beams_option = 0;
  EXPECT_TRUE(beam().empty());
}

TEST_F(navaid_beams_test, the_adf_beam_stands_on_the_beacon_turned_to_the_camera) {
  add_navaid(1, 0);
  g_world.tuned_adf = 0;
  camera = mat4_rotation_y(0.5f);
  const auto v = beam();
  ASSERT_EQ(v.size(), 3u);
  const vec3 p = station();
  // The first row of the camera matrix is its right-hand direction. The top corners lie 200 to
  // either side along it, so the triangle faces a turned camera.
  const vec3 r = vec3{camera.m[0][0], camera.m[0][1], camera.m[0][2]} * 200;
  expect_vertex(v[0], p, near_colour, "foot");
  expect_vertex(v[1], p + vec3{0, 10000, 0} + r, far_colour, "top right");
  expect_vertex(v[2], p + vec3{0, 10000, 0} - r, far_colour, "top left");
}

TEST_F(navaid_beams_test, the_ils_ribbon_runs_back_along_its_heading_as_far_as_the_camera) {
  add_navaid(3, 90);
  g_world.tuned_ils = 0;
  camera.m[3][0] = 300;
  camera.m[3][2] = 2400;
  const auto v = beam();
  ASSERT_EQ(v.size(), 6u);
  const vec3 p = station();
  // The station is near (0, 2000) and the camera at (300, 2400), so d is about 500.
  const float d = std::hypot(p.x - 300, p.z - 2400);
  // Heading 90 plus half a turn is 270 degrees: the ribbon runs west, to about x -500, and rises
  // by 500 x sin 0.07, about 35.
  const float a = 90 / 57.2958f + 3.14159265f;
  const vec3 q = p + vec3{d * std::sin(a), d * std::sin(0.07f), d * std::cos(a)};
  expect_vertex(v[0], p, near_colour, "P");
  expect_vertex(v[1], p - vec3{0, 5, 0}, far_colour, "P1");
  expect_vertex(v[2], q, near_colour, "Q");
  expect_vertex(v[4], q - vec3{0, 50, 0}, far_colour, "Q1");
}

TEST_F(navaid_beams_test, the_vor_band_lies_on_the_cameras_side_of_the_station) {
  add_navaid(2, 0);
  g_world.tuned_vor = 0;
  g_world.vor_course = 0;  // the radial points north
  for (float camera_z : {5000.0f, -3000.0f}) {
    camera.m[3][0] = 0;
    camera.m[3][1] = 400;
    camera.m[3][2] = camera_z;
    const auto v = beam();
    ASSERT_EQ(v.size(), 6u);
    const vec3 p = station();
    // The band reaches 5000 past the camera's distance: 3000 + 5000 = 8000 north for the first
    // camera, 5000 + 5000 = 10000 south for the second.
    const float d = std::hypot(p.x, p.z - camera_z) + 5000;
    const float side = camera_z > p.z ? 1.0f : -1.0f;
    // The edges are expected at 350 and 300 with the camera at 400, not at the station's own
    // height of 30.
    const vec3 upper{p.x, 350, p.z}, lower{p.x, 300, p.z};
    expect_vertex(v[0], lower, far_colour, "A");
    expect_vertex(v[1], upper, near_colour, "B");
    expect_vertex(v[2], upper + vec3{0, 0, side * d}, near_colour, "C or E");
    expect_vertex(v[4], lower + vec3{0, 0, side * d}, far_colour, "D or F");
  }
}
