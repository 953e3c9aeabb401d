/*
 * Feeds lights.cfg text to a vehicle and checks what becomes of it at three stages. read_lights
 * turns the text into parallel tables indexed by light number, apply_light_states turns the master
 * flag and the switches into on/off states, and render_light_halos turns those tables, the camera
 * and the clock into draws, which the recording device keeps for inspection. The camera reaches
 * the drawing code through pointers in g_world.view_globals, so the fixture points them at its own
 * members and must put the old ones back before it dies.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include "app/globals.h"
#include "platform/gfx/gfx.h"
#include "platform/math/math.h"
#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "scene_graph/light.h"
#include "scene_graph/mesh.h"
#include "support_part_models.h"
#include "support_vehicle.h"
#include "vehicle/vehicle_draw_batch.h"

namespace {

constexpr float pi_lights = 3.14159265358979f;

// The harbour launch's lights: port, starboard, masthead, stern and anchor.
constexpr const char* boat_lights =
    "5\t[lights_num]\n"
    "Red_port\t[light_name]\n-1.5\t[light_x]\n1\t[light_y]\n0\t[light_z]\n0.3\t[light_scale]\n"
    "Green_starboard\t[light_name]\n1.5\t[light_x]\n1\t[light_y]\n0\t[light_z]\n0.3\t[light_scale]\n"
    "White_masthead\t[light_name]\n0\t[light_x]\n4\t[light_y]\n2\t[light_z]\n0.3\t[light_scale]\n"
    "White_stern\t[light_name]\n0\t[light_x]\n0.5\t[light_y]\n-4\t[light_z]\n0.3\t[light_scale]\n"
    "White_Omni_anchor\t[light_name]\n0\t[light_x]\n5\t[light_y]\n0\t[light_z]\n0.2\t[light_scale]\n";

// Keeps one vehicle named Launch with a hand-built hull, so the light code runs without a full
// load. Tests write the file with lights(), call read_lights, place the camera, then read the
// recording back through drawn_halos.
struct vehicle_lights_test : vehicle_test {
  std::unique_ptr<vehicle> v;
  // These four are the targets of the view_globals pointers. Changing a member moves the camera at
  // once, with nothing to pass on to the vehicle.
  mat4 camera_world = mat4_identity();
  mat4 camera_rotation = mat4_identity();
  float camera_heading = 0;
  float camera_fov = 1;
  view_pointers saved_view = g_world.view_globals;
  void SetUp() override {
    vehicle_test::SetUp();
    // Taken again after the base SetUp, so that TearDown restores the pointers as they stood just
    // before this fixture replaced them.
    saved_view = g_world.view_globals;
    v = make("Launch");
    give_frames(*v);
    v->model = named_parts_model(v->model_frame, {{"hull", {}}});
    // A hull 4 m wide, 2 m high and 10 m long.
    v->model->box_min = {-2, 0, -5};
    v->model->box_max = {2, 2, 5};
    v->model_size = 10;
    g_world.view_globals.world = &camera_world;
    g_world.view_globals.rotation = &camera_rotation;
    g_world.view_globals.heading = &camera_heading;
    g_world.view_globals.fov = &camera_fov;
  }
  void TearDown() override {
    // The batching setting outlives a test. One test turns it off, and a failed ASSERT there would
    // leave the test before it is turned on again.
    set_vehicle_draw_batching(true);
    v.reset();
    // The current pointers aim at members of this fixture and would dangle once it is destroyed.
    g_world.view_globals = saved_view;
    g_world.now_ms = 0;
    vehicle_test::TearDown();
  }
  void lights(const std::string& text) { write("vehicles/Launch/lights.cfg", text); }
  size_t n(int i) const { return static_cast<size_t>(i); }
  // The camera `distance` m from the vehicle in the direction `around` (rad
  // from dead ahead, toward starboard), looking at it.
  void camera_at(float around, float distance) {
    // +z is the bow and +x starboard: around = 0 gives (0, 2, distance), and around = pi/2 gives
    // (distance, 2, 0). Adding pi to the heading turns the camera back toward the vehicle.
    const vec3 eye{distance * std::sin(around), 2, distance * std::cos(around)};
    camera_world = mat4_translation(eye.x, eye.y, eye.z);
    camera_heading = around + pi_lights;
    camera_rotation = mat4_rotation_y(camera_heading);
    // Stored by hand because the test places the camera itself; the distance has to agree with the
    // eye position above.
    v->frame->camera_distance = distance;
  }
  // The lights whose halo was drawn, by their world position.
  // A halo is a quad drawn at the light (a strip of four vertices placed
  // by the world matrix), or six vertices of a batch in world axes around
  // it (two triangles, the first and last vertex opposite corners).
  std::set<int> drawn_halos() {
    std::set<int> out;
    // Matches a quad's centre against the lights' positions, which are kept in the model frame and
    // so are taken to world space first. Lights in one test must lie further apart than the
    // tolerance, or one quad would count for two. A centre near no light adds nothing to the set.
    auto at_light = [&](vec3 centre, float tolerance) {
      for (int i = 0; i < v->light_count; ++i) {
        const vec3 p = vec3_transform_coord(v->light_positions[n(i)], v->model_frame->world);
        if (std::fabs(centre.x - p.x) < tolerance && std::fabs(centre.y - p.y) < tolerance &&
            std::fabs(centre.z - p.z) < tolerance)
          out.insert(i);
      }
    };
    for (const gfx_recorded_draw& d : device->recorded_draws()) {
      // The count of four keeps out the beam strips, which have 38 vertices. The quad's centre is
      // then the translation row of its world matrix.
      if (d.primitive_type == PT_TRIANGLESTRIP && d.vertex_count == 4) {
        at_light({d.world.m[3][0], d.world.m[3][1], d.world.m[3][2]}, 1e-4f);
      } else if (d.primitive_type == PT_TRIANGLELIST && d.vertex_count % 6 == 0) {
        for (uint32_t q = 0; q < d.vertex_count; q += 6) {
          // The midpoint of two opposite corners is the centre whichever way the quad is turned.
          // Averaging rounded corners loses some precision, hence a tolerance ten times wider than
          // for the strips.
          const gfx_decoded_vertex a = d.vertex(q), b = d.vertex(q + 5);
          at_light({0.5f * (a.position.x + b.position.x), 0.5f * (a.position.y + b.position.y),
                    0.5f * (a.position.z + b.position.z)},
                   1e-3f);
        }
      }
    }
    return out;
  }
};

}  // namespace

TEST_F(vehicle_lights_test, names_choose_colour_sector_and_kind) {
  // A light_name line opens the next light, and the lines after it fill that light until another
  // name comes. What a light leaves out keeps its default.
  lights(
      "8 [lights_num]\n"
      "Red_Strobe [light_name]\n"
      "White_fwd [light_name]\n5 [light_z]\n"
      "White_aft [light_name]\n-8 [light_z]\n0.5 [light_y]\n"
      "Green_Fore [light_name]\n"
      "Yellow_Back [light_name]\n"
      "Brakes_Flat [light_name]\n"
      "Blue [light_name]\n-8 [light_z]\n"
      "plain [light_name]\n");
  ASSERT_TRUE(v->read_lights());
  ASSERT_EQ(v->light_count, 8);
  struct row {
    uint32_t colour;
    float centre, half;
    int32_t kind;
  };
  // Half-widths are in radians: 1.9635 is 112.5 degrees and 1.178 is 67.5, so the fwd and aft
  // sectors, 225 and 135 degrees wide, together close the circle. The strobe's 3.25 exceeds pi and
  // therefore covers each bearing. Blue, placed at z = -8, is centred on pi, while plain at z = 0
  // is centred on 0.
  const row rows[] = {
      {0xFFFF0000u, 0, 3.25f, 1},      {0xFFFFFFFFu, 0, 1.9635f, 0}, {0xFFFFFFFFu, pi_lights, 1.178f, 0},
      {0xFF00FF00u, 0, 1, 0},          {0xFFFFC33Fu, pi_lights, 1, 0},      {0xFFFF0000u, 0, 1.5f, 4},
      {0xFF003FFFu, pi_lights, 0.5f, 0},      {0xFFFFFFFFu, 0, 0.5f, 0},
  };
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(v->light_colours[n(i)], rows[i].colour) << i;
    EXPECT_NEAR(v->light_beam_angles[n(i)], rows[i].centre, 1e-6) << i;
    EXPECT_NEAR(v->light_beam_spreads[n(i)], rows[i].half, 1e-6) << i;
    EXPECT_EQ(v->light_kinds[n(i)], rows[i].kind) << i;
    EXPECT_FLOAT_EQ(v->light_sizes[n(i)], 0.1f) << "a scale below 0.1 is raised";
  }
  // A red strobe follows the strobe switch, not the navigation switch.
  v->lights_on = 1;
  // light_on holds both the switches and the resulting state of each light: the test writes at a
  // light_switch_ index and reads back at light indices 0 to 7. Passing false leaves the switches
  // as set.
  v->light_on[light_switch_navigation] = 0;
  v->apply_light_states(false);
  EXPECT_EQ(v->light_on[0], 1);
  for (int i = 1; i < 8; ++i) EXPECT_EQ(v->light_on[n(i)], 0) << i;
  // The entry that the strobe follows is light_switch_anchor: with it cleared, light 0 goes out
  // although the navigation switch comes on.
  v->light_on[light_switch_anchor] = 0;
  v->light_on[light_switch_navigation] = 1;
  v->apply_light_states(false);
  EXPECT_EQ(v->light_on[0], 0);
  EXPECT_EQ(v->light_on[1], 1);
}

TEST_F(vehicle_lights_test, the_count_caps_at_128_and_missing_lights_come_empty) {
  std::string text = "200 [lights_num]\n";
  for (int i = 0; i < 130; ++i) text += "Red" + std::to_string(i) + " [light_name]\n" + std::to_string(i) + " [light_x]\n";
  lights(text);
  ASSERT_TRUE(v->read_lights());
  EXPECT_EQ(v->light_count, 128);
  // Index 127 is the last slot. The file goes on to name lights 128 and 129, which have no place
  // in the table.
  EXPECT_FLOAT_EQ(v->light_positions[127].x, 127);

  // The same vehicle reads a second file. Slot 2 still held a red light from the first, so finding
  // white there shows that the read resets the slots the new file leaves unnamed.
  lights("3 [lights_num]\nGreen [light_name]\n0.7 [light_scale]\n");
  ASSERT_TRUE(v->read_lights());
  EXPECT_EQ(v->light_count, 3);
  EXPECT_EQ(v->light_colours[0], 0xFF00FF00u);
  EXPECT_FLOAT_EQ(v->light_sizes[0], 0.7f);
  EXPECT_EQ(v->light_colours[2], 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(v->light_beam_spreads[2], 0.5f);
  EXPECT_FLOAT_EQ(v->light_sizes[2], 0.1f);
  EXPECT_EQ(v->light_positions[2].y, 0);
}

TEST_F(vehicle_lights_test, bad_counts_and_long_lines_write_nothing_past_the_table) {
  // A negative count gives an empty table, and the two names that follow must not be stored.
  lights("-1 [lights_num]\nRed [light_name]\nGreen [light_name]\n");
  ASSERT_TRUE(v->read_lights());
  EXPECT_EQ(v->light_count, 0);

  // The second count comes after two lights. White still lands in slot 2, so neither the count nor
  // the place of the next light is disturbed.
  lights("3 [lights_num]\nRed [light_name]\nGreen [light_name]\n-5 [lights_num]\nWhite [light_name]\n");
  ASSERT_TRUE(v->read_lights());
  EXPECT_EQ(v->light_count, 3) << "a second count is ignored";
  EXPECT_EQ(v->light_colours[2], 0xFFFFFFFFu);
  EXPECT_TRUE(log_has("Light count after the first light ignored in vehicles\\Launch\\lights.cfg"));

  lights("2 [lights_num]\nRed [light_name]\n" + std::string(300, '7') + " [light_x]\n2 [light_y]\n");
  ASSERT_TRUE(v->read_lights());
  EXPECT_EQ(v->light_positions[0].x, 0) << "the long line is skipped whole";
  EXPECT_EQ(v->light_positions[0].y, 2);
  EXPECT_TRUE(log_has("Line too long in vehicles\\Launch\\lights.cfg"));

  // 1e40 is beyond the range of a float, about 3.4e38, so it would become infinite. It and nan
  // both have to leave the coordinate at 0, or they would spread into the halo positions.
  lights("1 [lights_num]\nRed [light_name]\nnan [light_x]\n1e40 [light_y]\n");
  ASSERT_TRUE(v->read_lights());
  EXPECT_EQ(v->light_positions[0].x, 0);
  EXPECT_EQ(v->light_positions[0].y, 0);
}

TEST_F(vehicle_lights_test, a_missing_file_keeps_the_table) {
  lights(boat_lights);
  ASSERT_TRUE(v->read_lights());
  // Only the file goes; the vehicle keeps its five lights, so a failed read must return before it
  // clears anything.
  std::remove((root + "/vehicles/Launch/lights.cfg").c_str());
  EXPECT_FALSE(v->read_lights());
  EXPECT_EQ(v->light_count, 5);
}

TEST_F(vehicle_lights_test, a_source_light_gets_a_light_of_its_own) {
  lights("2 [lights_num]\nWhite_Source [light_name]\n0.5 [light_scale]\n3 [light_y]\nRed [light_name]\n");
  v->scale_factor = 0;
  ASSERT_TRUE(v->read_lights());
  // light_frames runs parallel to the other tables and holds null for a light that is drawn as a
  // halo only, as the Red one is.
  auto* l = dynamic_cast<light*>(v->light_frames[0]);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->parent, v->model_frame);
  EXPECT_FLOAT_EQ(l->local.m[3][1], 3);
  EXPECT_FLOAT_EQ(l->d3d_light.range, 100);
  EXPECT_FLOAT_EQ(l->d3d_light.diffuse.r, l->d3d_light.diffuse.b) << "white";
  EXPECT_FALSE(l->active);
  EXPECT_EQ(v->light_frames[1], nullptr);
  // A half-width of pi takes in the full circle round the light.
  EXPECT_NEAR(v->light_beam_spreads[0], pi_lights, 1e-6);

  // Master on: the source follows its own switch; the user's lights are
  // always on, another vehicle's are not.
  v->lights_on = 1;
  v->light_on[light_switch_source] = 0;
  v->apply_light_states(false);
  EXPECT_FALSE(l->active);
  EXPECT_EQ(v->light_on[0], 0);
  v->light_on[light_switch_source] = 1;
  v->apply_light_states(false);
  EXPECT_TRUE(l->active);
  // The index is checked first because a negative one, cast to size_t, would reach far outside
  // light_table.
  ASSERT_GE(l->table_index, 0);
  EXPECT_EQ(light_table[static_cast<size_t>(l->table_index)].always_on, 0);
  // The entry in light_table has to change at once, without another apply_light_states.
  v->set_user_vehicle(true);
  EXPECT_EQ(light_table[static_cast<size_t>(l->table_index)].always_on, 1);
  v->lights_on = 0;
  v->apply_light_states(true);
  EXPECT_FALSE(l->active);
}

TEST_F(vehicle_lights_test, the_master_switch_sets_every_state_and_the_mesh_lights) {
  lights(boat_lights);
  ASSERT_TRUE(v->read_lights());
  hierarchy* lit = named_parts_model(v->model_frame, {{"lightsm", {}}});
  v->part_slots[138] = lit->children[0];
  // Starting from zeros, the ones found below can only come from the call: with true, the master's
  // value is copied over each entry, switches included.
  v->light_on.fill(0);
  v->lights_on = 1;
  v->apply_light_states(true);
  for (uint8_t b : v->light_on) EXPECT_EQ(b, 1);
  EXPECT_TRUE(static_cast<mesh*>(v->part_slots[138])->self_lit);
  v->light_on[light_switch_mesh] = 0;
  v->apply_light_states(false);
  EXPECT_FALSE(static_cast<mesh*>(v->part_slots[138])->self_lit);
  v->lights_on = 0;
  v->apply_light_states(true);
  for (uint8_t b : v->light_on) EXPECT_EQ(b, 0);
}

TEST_F(vehicle_lights_test, each_light_shows_only_within_its_sector) {
  lights(boat_lights);
  ASSERT_TRUE(v->read_lights());
  v->lights_on = 1;
  v->apply_light_states(true);
  device->set_recording(true);
  // Steps of 15 degrees pass on either side of edges such as 67.5 and 112.5 degrees, so rounding
  // at an edge cannot decide the result.
  for (int deg = 0; deg < 360; deg += 15) {
    // The camera's bearing from the bow, toward port positive, as the
    // sectors are given.
    const float around = static_cast<float>(deg) * pi_lights / 180.0f;
    float from_bow = -around;
    std::set<int> expected;
    for (int i = 0; i < v->light_count; ++i) {
      // Brings the difference into -pi to pi before it is compared. For a light centred on pi seen
      // from dead astern, d is -pi - pi = -2 pi, which wraps to 0, the middle of the sector.
      float d = from_bow - v->light_beam_angles[n(i)];
      while (d > pi_lights) d -= 2 * pi_lights;
      while (d < -pi_lights) d += 2 * pi_lights;
      if (std::fabs(d) < v->light_beam_spreads[n(i)]) expected.insert(i);
    }
    camera_at(around, 40);
    device->clear_recording();
    v->render_light_halos();
    EXPECT_EQ(drawn_halos(), expected) << deg << " degrees";
    // Spot checks in plain words: red shows to port, green to starboard.
    if (deg == 90) {
      // The expected set is worked out from the parsed table, so a wrongly parsed sector would
      // agree with itself. These fixed answers do not depend on the table.
      EXPECT_TRUE(drawn_halos().count(1)) << "green from starboard";
    } else if (deg == 270) {
      EXPECT_TRUE(drawn_halos().count(0)) << "red from port";
    } else if (deg == 0) {
      EXPECT_EQ(drawn_halos(), (std::set<int>{0, 1, 2, 4})) << "dead ahead";
    } else if (deg == 180) {
      EXPECT_EQ(drawn_halos(), (std::set<int>{3, 4})) << "dead astern";
    }
  }
  // The halo states are put back.
  uint32_t blend = 0, z = 0;
  device->get_render_state(RS_DESTBLEND, &blend);
  device->get_render_state(RS_ZWRITEENABLE, &z);
  EXPECT_EQ(blend, BLEND_INVSRCALPHA);
  EXPECT_EQ(z, 1u);
}

TEST_F(vehicle_lights_test, halos_grow_with_distance_and_scale) {
  lights("1 [lights_num]\nWhite_Omni [light_name]\n0.4 [light_scale]\n");
  ASSERT_TRUE(v->read_lights());
  device->set_recording(true);
  camera_at(0, 100);
  // The old way: the quad in its own axes, placed by the world matrix.
  set_vehicle_draw_batching(false);
  v->render_light_halos();
  ASSERT_EQ(device->recorded_draws().size(), 1u);
  const gfx_recorded_draw& d = device->recorded_draws()[0];
  // Here s = 0.02 * 100 = 2, so half = 2.5 * 1.414 * 0.4 = 1.414 m. The floor of 0.1 would take
  // over at distances under 5 m.
  const float s = std::max(0.02f * 1.0f * 100.0f, 0.1f);
  const float half = 2.5f * std::sqrt(s) * 0.4f;
  EXPECT_NEAR(d.vertex(0).position.x, half, 1e-5);
  EXPECT_EQ(d.vertex(0).diffuse, 0xFFFFFFFFu);
  EXPECT_EQ(d.render_states[RS_DESTBLEND], BLEND_ONE);
  EXPECT_EQ(d.render_states[RS_LIGHTING], 0u);

  // In a batch: the same quad in world axes, its corners half a side from
  // the centre along both of its axes.
  set_vehicle_draw_batching(true);
  device->clear_recording();
  v->render_light_halos();
  ASSERT_EQ(device->recorded_draws().size(), 1u);
  const gfx_recorded_draw& b = device->recorded_draws()[0];
  ASSERT_EQ(b.vertex_count, 6u);
  const gfx_decoded_vertex c0 = b.vertex(0), c3 = b.vertex(5);
  // In world axes the single coordinates depend on how the quad is turned, but the diagonal's
  // length does not: 2 * 1.414 * 1.414 = 4 m.
  const vec3 diagonal{c0.position.x - c3.position.x, c0.position.y - c3.position.y, c0.position.z - c3.position.z};
  EXPECT_NEAR(vec3_length(diagonal), 2 * half * std::sqrt(2.0f), 1e-4f);
  EXPECT_EQ(c0.diffuse, 0xFFFFFFFFu);
  EXPECT_EQ(b.render_states[RS_DESTBLEND], BLEND_ONE);
  EXPECT_EQ(b.render_states[RS_LIGHTING], 0u);
}

TEST_F(vehicle_lights_test, strobes_flash_blinkers_follow_the_turn_and_beams_need_the_master) {
  lights(
      "4 [lights_num]\nWhite_Strobe [light_name]\n"
      "Blinker [light_name]\n0.2 [light_x]\n"
      "Blinker [light_name]\n0.8 [light_x]\n"
      "Beam [light_name]\n3 [light_z]\n");
  ASSERT_TRUE(v->read_lights());
  device->set_recording(true);
  camera_at(0, 40);
  v->applied_stick_x = 0.5f;
  int strobe = 0, near_blinker = 0, far_blinker = 0;
  // 400 samples 10 ms apart span two strobe periods of 2000 ms. A flash of 50 ms is caught about
  // five times in each, so about 10 in all, and a blinker lit half the time gives about 200. The
  // margins allow for where the samples fall.
  for (int t = 1000; t < 5000; t += 10) {
    g_world.now_ms = t;
    device->clear_recording();
    v->render_light_halos();
    const std::set<int> drawn = drawn_halos();
    strobe += drawn.count(0);
    near_blinker += drawn.count(1);
    far_blinker += drawn.count(2);
  }
  EXPECT_GE(strobe, 8);
  EXPECT_LE(strobe, 12) << "about 50 ms in every 2000";
  EXPECT_EQ(near_blinker, 0) << "a blinker at x = 0.2 never lights";
  EXPECT_GE(far_blinker, 190);
  EXPECT_LE(far_blinker, 210) << "half the time";

  // The beam: two strips of 38 vertices, only with the master switch on.
  size_t strips = 0;
  // The recording still holds the last pass of the loop, drawn with the master off.
  for (const gfx_recorded_draw& d : device->recorded_draws()) strips += d.vertex_count == 38;
  EXPECT_EQ(strips, 0u);
  v->lights_on = 1;
  device->clear_recording();
  v->render_light_halos();
  strips = 0;
  for (const gfx_recorded_draw& d : device->recorded_draws()) {
    if (d.vertex_count != 38) continue;
    ++strips;
    // Without culling, a strip shows from both of its sides.
    EXPECT_EQ(d.render_states[RS_CULLMODE], CULL_NONE);
  }
  EXPECT_EQ(strips, 2u);
}
