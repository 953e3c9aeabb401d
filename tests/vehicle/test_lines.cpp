/*
 * Checks the force law of a single line, then the docking, anchoring, hook, towing and arresting
 * that vehicles do with such lines, and last the ejection of a pilot. The first group stretches a
 * lone cable by moving its far end and reads back force and rest length after one call at a time.
 * The later groups put whole vehicles into the global scene and step them through time. They share
 * g_world and g_scene, so vehicles have to be entered in the scene's list before the calls that
 * look there, and settings changed by a test are put back at its end or in the teardown.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "platform/fs/fs.h"
#include "scene/scene.h"
#include "scene/scene_services.h"
#include "scene_graph/frame.h"
#include "support_elements.h"
#include "vehicle/ejector.h"
#include "vehicle/lines.h"

namespace {

// A body in free space with one line element; the other end is a frame.
struct line_force_test : ::testing::Test {
  rigid_body root;
  rigid_body* line = nullptr;
  frame post;

  // With no damping the pull depends on stretch alone: 100 N for each metre beyond the 10 m rest
  // length. The 1000 N maximum is therefore reached with the post at z = 20.
  void SetUp() override {
    g_world.now_ms = 100000;
    g_world.frame_time = 0.02f;
    root.kind = element_body;
    line = root.add_point(0, 0, 0, element_cable, "line");
    line->attached_frame = &post;
    line->pays_out = false;
    line->line_stiffness = 100;
    line->line_damping = 0;
    line->line_max_force = 1000;
    line->rest_length = 10;
  }
  void post_at(float z) {
    post.set_position(0, 0, z);
    post.update_world();
  }
  // The force is cleared first, so a repeated call returns its own share and not a sum. The rest
  // length is not reset: what one pull pays out, the next one starts from.
  vec3 pull() {
    line->force = {};
    line->line_force(0.01f);
    return line->force;
  }
};

// The world fixture with the scene's object root and a vehicle list.
struct lines_test : world_test {
  void SetUp() override {
    world_test::SetUp();
    if (!g_scene.objects) create_frame(nullptr, &g_scene.objects, "objects");
  }
  // The vehicles are locals of the test bodies and already destroyed here, so their pointers are
  // only nulled and not followed. The object root goes before the base fixture is torn down.
  void TearDown() override {
    for (vehicle*& v : g_scene.vehicles) v = nullptr;
    g_scene.vehicle_count = 0;
    g_scene.own_vehicle = nullptr;
    g_scene.target = nullptr;
    delete_frame(g_scene.objects);
    world_test::TearDown();
  }
  // Keeps plain pointers without taking ownership, so the vehicles must outlive their use through
  // the scene. Each vehicle's index is its slot in the list, and the count is the length of this
  // list whatever was there before.
  static void in_scene(std::initializer_list<vehicle*> list) {
    int32_t i = 0;
    for (vehicle* v : list) {
      v->vehicle_index = i;
      g_scene.vehicles[static_cast<size_t>(i++)] = v;
    }
    g_scene.vehicle_count = i;
  }
  // Dock points at the four corners of a 6 by 2 m deck.
  static void corner_dock_points(vehicle& v) {
    v.dock_points[0] = {-1, 0.5f, 2.5f};
    v.dock_points[1] = {1, 0.5f, 2.5f};
    v.dock_points[2] = {-1, 0.5f, -2.5f};
    v.dock_points[3] = {1, 0.5f, -2.5f};
    // Point 8 belongs to bit 8 of the dock word, the one the tests use for an anchor. Points 4 to
    // 7 are left as they were.
    v.dock_points[8] = {0, 0.5f, 3};
  }
};

// A quay wall along x = 4 m whose top is 1 m above the sea: rays toward
// +x meet it; the ground is high beyond it.
float quay_ground(float x, float) { return x > 4 ? 1.0f : -20.0f; }
// Solves start.x + t * direction.x = 4 for t: from x = 1 with direction.x = 1 the hit is at 3.
// Rays along or away from the wall return before the division, which keeps a zero direction.x out
// of it. A start beyond the wall gives a negative t and counts as a miss.
bool quay_ray(vec3 direction, vec3 start, surface_hit* hit) {
  if (direction.x <= 0) return false;
  hit->value = (4 - start.x) / direction.x;
  return hit->value >= 0;
}

}  // namespace

// At 9 m the line is a metre short of its rest length, so there is no pull, but the measured
// length is still brought up to date.
TEST_F(line_force_test, a_slack_line_gives_nothing) {
  post_at(9);
  EXPECT_FLOAT_EQ(vec3_length(pull()), 0);
  EXPECT_FLOAT_EQ(line->line_length, 9);
}

TEST_F(line_force_test, a_taut_line_pulls_by_its_stiffness_and_stops_at_its_maximum) {
  post_at(12);
  EXPECT_NEAR(pull().z, 200, 1e-3f);
  // 20 m of stretch would give 2000 N, twice the maximum. With slipping turned off the excess is
  // cut away and the rest length has to stay as it was.
  post_at(30);
  line->slips = false;
  EXPECT_NEAR(pull().z, 1000, 1e-3f);
  EXPECT_FLOAT_EQ(line->rest_length, 10);
}

// Each call lets out a tenth of the stretch that is left. With the end at 20 m the rest length
// goes from 10 by 1 to 11, then by 0.9 to 11.9, while the pull stays at the maximum.
TEST_F(line_force_test, a_paying_out_line_pulls_constantly_and_creeps_a_tenth) {
  line->pays_out = true;
  post_at(20);
  EXPECT_NEAR(pull().z, 1000, 1e-3f);
  EXPECT_NEAR(line->rest_length, 11, 1e-4f);
  EXPECT_NEAR(pull().z, 1000, 1e-3f);
  EXPECT_NEAR(line->rest_length, 11.9f, 1e-4f);
}

TEST_F(line_force_test, a_line_below_one_newton_a_metre_slips_as_one) {
  line->line_stiffness = 0.5f;
  line->line_max_force = 0.1f;
  post_at(20);
  // Tension 5 N; 4.9 N over the maximum lengthens by dt x 4.9 / 1.
  EXPECT_NEAR(pull().z, 0.1f, 1e-5f);
  EXPECT_NEAR(line->rest_length, 10 + 0.01f * 4.9f, 1e-5f);
}

// At 8 m an ordinary line would be slack; a rigid one applies the same law to the negative
// stretch, (8 - 10) * 100 = -200 N.
TEST_F(line_force_test, a_rigid_line_pushes_too) {
  line->rigid_line = true;
  post_at(8);
  EXPECT_NEAR(pull().z, -200, 1e-3f);
}

// With the ends half a millimetre apart there is hardly a direction to pull in. The stretch alone
// would still give 0.05 N, so the zero expected here shows that such a short distance is treated
// as no line at all.
TEST_F(line_force_test, ends_that_meet_and_bad_settings_give_no_force_and_stay_finite) {
  post_at(0.0005f);
  line->rest_length = 0;
  const vec3 f = pull();
  EXPECT_FLOAT_EQ(vec3_length(f), 0);
  // Three bad values at once: the negative rest length must come back as 0, and neither the NaN
  // maximum nor the negative stiffness may reach the force as a NaN or an infinity.
  line->rest_length = -5;
  line->line_max_force = NAN;
  line->line_stiffness = -100;
  post_at(20);
  const vec3 g = pull();
  EXPECT_TRUE(std::isfinite(g.z));
  EXPECT_FLOAT_EQ(line->rest_length, 0);
  // Paying out stops at 10 km.
  line->pays_out = true;
  line->line_max_force = 10;
  post_at(50000);
  // At a tenth of the remaining stretch per call the rest length would run 0, 5000, 9500, 13550,
  // so 200 calls go far past the point where the limit has to hold.
  for (int i = 0; i < 200; ++i) pull();
  EXPECT_LE(line->rest_length, 10000.0f);
}

TEST_F(line_force_test, a_tie_to_another_vehicle_hands_over_the_reaction_even_when_slack) {
  rigid_body other;
  other.kind = element_body;
  // The frame end is cleared so that the other body is the one thing the line is tied to.
  line->attached_frame = nullptr;
  line->attached_body = &other;
  other.local.m[3][2] = 20;
  other.update_world(nullptr);
  EXPECT_NEAR(pull().z, 1000, 1e-3f);
  EXPECT_NEAR(other.external_force.z, -1000, 1e-3f);
  EXPECT_FLOAT_EQ(other.external_left, 0.2f);
  other.local.m[3][2] = 5;
  other.update_world(nullptr);
  // The force is left at -1000 N and only the remaining time is zeroed. The slack pull must
  // therefore overwrite the old reaction with zero and set the time again, or the other body would
  // go on being pulled by a line that hangs loose.
  other.external_left = 0;
  pull();
  EXPECT_FLOAT_EQ(vec3_length(other.external_force), 0);
  EXPECT_FLOAT_EQ(other.external_left, 0.2f);
}

TEST_F(line_force_test, a_frame_on_its_way_out_is_let_go) {
  post_at(20);
  // The post is 20 m away, enough for a full pull, so a zero force can only come from the pending
  // removal. The line also drops its pointer, before the frame is gone.
  post.remove_pending = true;
  EXPECT_FLOAT_EQ(vec3_length(pull()), 0);
  EXPECT_EQ(line->attached_frame, nullptr);
}

TEST_F(lines_test, a_destroyed_object_unties_every_line_tied_to_it) {
  auto boat = make_vehicle(vehicle_boat);
  boat->tow_cable = add_line(*boat, 0, 0, -3, element_cable, "tow_cable");
  in_scene({boat.get()});
  frame* buoy = nullptr;
  create_frame(g_scene.objects, &buoy, "buoy");
  tie_line_to_frame(boat->tow_cable, buoy);
  delete_frame(buoy);
  EXPECT_EQ(boat->tow_cable->attached_frame, nullptr);
  // Steps the boat once more after the buoy is gone, since a pointer left in the cable would be
  // followed here.
  run(*boat, 0.1f);
}

TEST_F(lines_test, the_same_dock_word_changes_nothing_and_zero_takes_every_line_in) {
  auto boat = make_vehicle(vehicle_boat);
  corner_dock_points(*boat);
  in_scene({boat.get()});
  // Bits 0 to 3 put out the four corner lines. Bit 16 goes with the frozen main element; the
  // strong current test below leaves it out and expects the boat to move.
  boat->apply_dock_flags(0xF | 0x10000);
  EXPECT_TRUE(boat->docked);
  EXPECT_TRUE(boat->main_element->frozen);
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(boat->dock_lines[static_cast<size_t>(i)], nullptr);
    EXPECT_TRUE(boat->dock_lines[static_cast<size_t>(i)]->not_saved);
    EXPECT_FLOAT_EQ(boat->dock_lines[static_cast<size_t>(i)]->line_stiffness, boat->total_weight);
  }
  EXPECT_EQ(boat->dock_line_mask(), 0xF);
  rigid_body* first = boat->dock_lines[0];
  g_world.status_text[0] = 0;
  boat->apply_dock_flags(0xF | 0x10000);
  // The same pointer shows that the line was kept and not taken in and put out again.
  EXPECT_EQ(boat->dock_lines[0], first);
  boat->apply_dock_flags(0);
  EXPECT_EQ(boat->dock_line_mask(), 0);
  EXPECT_FALSE(boat->docked);
  EXPECT_FALSE(boat->hook_down);
  EXPECT_FALSE(boat->main_element->frozen);
  // Bits past 16 from a situation file mean nothing.
  boat->apply_dock_flags(static_cast<int32_t>(0xFFF00000u));
  EXPECT_EQ(boat->dock_flags, 0);
}

TEST_F(lines_test, anchors_end_on_the_ground_and_refresh_takes_them_in) {
  auto boat = make_vehicle(vehicle_boat);
  corner_dock_points(*boat);
  in_scene({boat.get()});
  boat->apply_dock_flags(1 << 8);
  rigid_body* anchor = boat->dock_lines[8];
  ASSERT_NE(anchor, nullptr);
  ASSERT_NE(anchor->attached_frame, nullptr);
  EXPECT_FLOAT_EQ(anchor->attached_frame->world_y(), g_fixture.ground) << "the sea floor, far from land";
  boat->refresh_dock_lines();
  EXPECT_EQ(boat->dock_lines[8], nullptr);
}

TEST_F(lines_test, an_anchor_taken_in_leaves_the_design_lists_and_is_never_saved) {
  auto boat = make_vehicle(vehicle_boat);
  corner_dock_points(*boat);
  in_scene({boat.get()});
  boat->apply_dock_flags(1 << 8);
  ASSERT_NE(boat->dock_lines[8], nullptr);
  frame* anchor = boat->dock_lines[8]->attached_frame;
  ASSERT_NE(anchor, nullptr);
  // The anchor's frame hangs under the same root as the scenery objects, which is why it can be
  // selected, hidden and ignored like them, and why saving has to tell it apart.
  EXPECT_EQ(anchor->parent, g_scene.objects);
  frame* buoy = nullptr;
  ASSERT_TRUE(create_frame(g_scene.objects, &buoy, "objects\\buoy.x"));
  g_world.clear_design_lists();
  g_world.add_to_selection(anchor);
  g_world.add_to_selection(buoy);
  ASSERT_TRUE(g_world.hide_object(anchor));
  ASSERT_TRUE(g_world.ignore_object(anchor));
  {
    // Saved in a scenery folder of its own: the buoy, not the anchor.
    const std::string before = fs_working_folder();
    std::string where = (std::filesystem::temp_directory_path() / "korrin_anchor_XXXXXX").string();
    ASSERT_NE(::mkdtemp(where.data()), nullptr);
    std::filesystem::create_directories(where + "/scenery/Bay");
    ASSERT_TRUE(fs_set_working_folder(where));
    char scenery[sizeof g_world.scenery_name];
    std::memcpy(scenery, g_world.scenery_name, sizeof scenery);
    std::snprintf(g_world.scenery_name, sizeof g_world.scenery_name, "Bay");
    // Starts at -1 so that the 0 expected below must have been written by the save.
    int32_t left_out = -1;
    const bool saved = g_scene.save_absolute_objects("saved.txt", &left_out);
    std::ifstream in(where + "/scenery/Bay/saved.txt");
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The name and the folder are put back before the assertions, because a failed ASSERT leaves
    // the test body at once and later tests would run with the scenery \"Bay\".
    std::memcpy(g_world.scenery_name, scenery, sizeof scenery);
    fs_set_working_folder(before);
    std::filesystem::remove_all(where);
    ASSERT_TRUE(saved);
    EXPECT_EQ(left_out, 0) << "the boat's anchor is its own, not a scenery object left out";
    EXPECT_NE(text.find("buoy.x"), std::string::npos);
    EXPECT_EQ(text.find("anchor"), std::string::npos);
  }

  boat->apply_dock_flags(0);  // Dock None
  g_scene.objects->update();  // the anchor goes in the frame update
  // The anchor was selected first, so its slot is emptied while the buoy's selection is still to
  // be cleared. The three calls that follow walk the lists and must cope with the frame that has
  // gone.
  EXPECT_EQ(g_world.selection[0], nullptr);
  g_world.clear_selection();
  g_world.show_hidden_objects();
  g_world.reset_ignored_objects();
  EXPECT_EQ(g_world.selection_count, 0);
  EXPECT_EQ(g_world.hidden_count, 0);
  EXPECT_EQ(g_world.ignored_count, 0);
  EXPECT_FALSE(buoy->show_box);
}

TEST_F(lines_test, a_dock_line_with_no_land_in_reach_drops_its_anchor_to_the_sea_floor) {
  const float default_ground = g_world.default_ground_height;
  // Makes the default height agree with the fixture's ground, so the dock end and the anchor are
  // held to the same expected floor.
  g_world.default_ground_height = g_fixture.ground;
  auto boat = make_vehicle(vehicle_boat);
  corner_dock_points(*boat);
  in_scene({boat.get()});
  boat->apply_dock_flags(1 | (1 << 8));
  frame* dock_end = boat->dock_lines[0]->attached_frame;
  frame* anchor_end = boat->dock_lines[8]->attached_frame;
  ASSERT_NE(dock_end, nullptr);
  ASSERT_NE(anchor_end, nullptr);
  EXPECT_FLOAT_EQ(dock_end->world_y(), g_world.water_level) << "put out at the sea level";
  EXPECT_EQ(dock_end->type, frame_type_mesh) << "let go of with its line";
  EXPECT_FLOAT_EQ(anchor_end->world_y(), g_fixture.ground) << "an anchor is put on the floor at once";
  const float x = dock_end->world_x(), z = dock_end->world_z();

  // The dock end reaches the floor in the object update and not in the call that put it out. Only
  // its height may change, hence the x and z kept from before.
  g_scene.objects->update();
  EXPECT_FLOAT_EQ(dock_end->world_y(), g_fixture.ground) << "settled on the sea floor";
  EXPECT_FLOAT_EQ(dock_end->world_x(), x);
  EXPECT_FLOAT_EQ(dock_end->world_z(), z);
  EXPECT_FLOAT_EQ(anchor_end->world_y(), g_fixture.ground);
  g_world.default_ground_height = default_ground;
}

TEST_F(lines_test, toggling_the_hook_twice_lowers_then_raises_it) {
  auto boat = make_vehicle(vehicle_boat);
  boat->hook_cable = add_line(*boat, 0, 0, 3, element_hook, "hook_cable");
  in_scene({boat.get()});
  boat->toggle_hook();
  EXPECT_STREQ(g_world.status_text, "Hook Down");
  EXPECT_TRUE(boat->hook_down);
  boat->toggle_hook();
  EXPECT_STREQ(g_world.status_text, "Hook Up");
  EXPECT_FALSE(boat->hook_down);
}

TEST_F(lines_test, releasing_the_cable_lets_go_of_a_tow) {
  auto a = make_vehicle(vehicle_boat);
  auto b = make_vehicle(vehicle_boat, 0, 0, -20);
  a->tow_cable = add_line(*a, 0, 0, -3, element_cable, "tow_cable");
  b->hook_cable = add_line(*b, 0, 0, 3, element_hook, "hook_cable");
  in_scene({a.get(), b.get()});
  // The tow is tied by hand, and on one side only: a's cable points at b's hook, and nothing is
  // set on b.
  a->tow_cable->attached_body = b->hook_cable;
  EXPECT_TRUE(a->release_cable(true));
  EXPECT_STREQ(g_world.status_text, "Cable released");
  EXPECT_EQ(a->tow_cable->attached_body, nullptr);
  EXPECT_FALSE(a->release_cable(false));

  // The towed side lets go through its hook.
  a->tow_cable->attached_body = b->hook_cable;
  EXPECT_TRUE(b->release_cable(true));
  EXPECT_EQ(a->tow_cable->attached_body, nullptr);
}

TEST_F(lines_test, a_boat_docked_in_a_current_stays_at_its_berth_and_drifts_when_undocked) {
  auto boat = make_vehicle(vehicle_boat);
  give_motor_boat_elements(*boat);
  boat->engine_on = 0;
  corner_dock_points(*boat);
  in_scene({boat.get()});
  // Swaps the surface queries for the quay, so the boat has land within reach to put its dock
  // lines out to.
  g_surface_services.ground_altitude = quay_ground;
  g_surface_services.ray_hits_height_grids = quay_ray;
  g_world.current_x = 0;
  g_world.current_z = 1;
  run(*boat, 2);
  // Sets the state directly and lets the refresh put out the lines that belong to it, instead of
  // going through a dock word.
  boat->docked = 1;
  boat->refresh_dock_lines();
  EXPECT_EQ(boat->dock_line_mask(), 0xF);
  const vec3 berth = boat->frame->world_position();
  // In 600 s a free boat in a current of 1 m/s could be carried some 600 m; the lines may give no
  // more than 4 m.
  run(*boat, 600, 0.05f);
  const vec3 after = boat->frame->world_position();
  EXPECT_LT(vec3_length(after - berth), 4.0f);

  boat->docked = 0;
  boat->release_cable(false);
  EXPECT_EQ(boat->dock_line_mask(), 0);
  run(*boat, 60, 0.05f);
  EXPECT_GT(boat->frame->world_z() - after.z, 20.0f) << "drifts with the current";
  g_world.current_z = 0;
}

TEST_F(lines_test, dock_lines_slipping_at_a_tenth_of_the_weight_let_a_strong_current_take_the_boat) {
  auto boat = make_vehicle(vehicle_boat);
  give_motor_boat_elements(*boat);
  boat->engine_on = 0;
  corner_dock_points(*boat);
  in_scene({boat.get()});
  // Abeam on the keel: about 12 kN against the four lines' 5.5 kN.
  g_world.current_x = 4;
  // Without bit 16 the lines alone hold the boat. Four lines at a tenth of the weight each hold
  // 0.4 of it, so 5.5 kN in all means about 1.4 kN a line and a boat of nearly 14 kN.
  boat->apply_dock_flags(0xF);
  const vec3 berth = boat->frame->world_position();
  run(*boat, 120, 0.05f);
  EXPECT_GT(boat->frame->world_x() - berth.x, 10.0f);
  g_world.current_x = 0;
}

TEST_F(lines_test, a_boat_tows_another_through_a_turn_on_a_line_near_its_rest_length) {
  auto tug = make_vehicle(vehicle_boat);
  auto tow = make_vehicle(vehicle_boat, 0, 0, -25);
  give_motor_boat_elements(*tug);
  give_motor_boat_elements(*tow);
  tow->engine_on = 0;
  tug->tow_cable = add_line(*tug, 0, 0.2f, -3, element_cable, "tow_cable");
  tow->hook_cable = add_line(*tow, 0, 0.2f, 3, element_hook, "hook_cable");
  in_scene({tug.get(), tow.get()});
  run_all({tug.get(), tow.get()}, 0.1f);
  rigid_body& line = *tug->tow_cable;
  const float weight = std::min(tug->total_weight, tow->total_weight);
  line.attached_body = tow->hook_cable;
  line.pays_out = false;
  line.rigid_line = false;
  // One metre of stretch already pulls with the whole weight of the lighter boat, which is also
  // the maximum.
  line.line_stiffness = line.line_max_force = weight;
  line.line_damping = 0.1f * weight;
  // The tug's cable starts at z = -3 and the hook of the other boat at -25 + 3 = -22, so the line
  // begins 19 m long, just at its rest length.
  line.rest_length = 19;
  tug->throttle = 0.85f;
  run_all({tug.get(), tow.get()}, 30);
  EXPECT_LT(tow->frame->world_z(), tug->frame->world_z());
  // The tug's autopilot turns it through a right angle at 3 m/s.
  tug->auto_pilot_on = 1;
  tug->ap_flags = 3;
  tug->ap_altitude = 3;
  tug->ap_heading = 1.5f;
  float longest = 0;
  for (int i = 0; i < 80; ++i) {
    run_all({tug.get(), tow.get()}, 0.5f);
    longest = std::max(longest, line.line_length);
  }
  EXPECT_GT(std::fabs(frame_heading_of(*tug)), 0.5f) << "the tug has turned";
  // Five percent of 19 m is 0.95 m of stretch, or 0.95 of the weight from stiffness alone, so the
  // bound lies just below the maximum force. The length is sampled every half second over 40 s of
  // turning.
  EXPECT_LT(longest, 1.05f * line.rest_length);
  EXPECT_GT(line.line_length, 0.95f * line.rest_length) << "taut behind the tug";
  // In a straight line the centres are 19 + 3 + 3 = 25 m apart, which leaves 5 m to spare.
  EXPECT_LT(vec3_length(tow->frame->world_position() - tug->frame->world_position()), 30.0f);
}

TEST_F(lines_test, the_arresting_cable_stops_a_landing_aircraft_at_about_one_g) {
  // Puts the sea far below the ground, so the aircraft rolls on land and no water slows it.
  g_fixture.ground = 0;
  g_fixture.sea = -100;
  g_world.water_level = -100;
  auto plane = make_vehicle(vehicle_airplane, 0, 0.5f, 0);
  rigid_body& body = *plane->main_element;
  // Frictionless skids under a 1400 kg aircraft.
  for (float x : {-1.0f, 1.0f, 0.0f}) {
    rigid_body* p = body.add_point(x, -0.5f, x == 0 ? 2.0f : -0.5f, element_point, "skid");
    p->set_hull_springs(plane->mass, 0.05f, 0.2f, 3);
    // Without friction on the skids, the cable is left to do the braking that is measured.
    p->kf = 0;
  }
  rigid_body* hook = add_line(*plane, 0, -0.3f, -3, element_hook, "hook_cable");
  list_and_classify(*plane);
  run(*plane, 1);
  frame wire;
  wire.set_position(0, 0, plane->frame->world_z() - 3);
  wire.update_world();
  body.velocity = {0, 0, 40};
  body.update_world(&body.velocity);
  hook->attached_frame = &wire;
  hook->pays_out = true;
  // A line that pays out pulls with its maximum whatever its length. With the maximum set to the
  // weight, the deceleration is weight over mass, which is g.
  hook->line_max_force = plane->total_weight;
  hook->rest_length = 0.5f;
  run(*plane, 1);
  const float v1 = body.velocity.z;
  run(*plane, 1);
  const float v2 = body.velocity.z;
  // From 40 m/s the speed should be about 30 after one second and 20 after two. The stop comes
  // after some 4 s, well inside the 10 s run in all.
  EXPECT_NEAR(v1 - v2, gravity_acceleration, 1.5f);
  run(*plane, 8);
  EXPECT_LT(std::fabs(body.velocity.z), 1.0f) << "at rest";
  // The wire is declared after the plane and so is destroyed before it; untying it here keeps the
  // hook from pointing at a dead frame.
  hook->attached_frame = nullptr;
}

TEST_F(lines_test, a_traffic_vehicle_ejects_and_the_second_call_deletes_silently) {
  auto boat = make_vehicle(vehicle_boat, 0, 100, 0);
  in_scene({boat.get()});
  boat->eject();
  ASSERT_NE(boat->ejector, nullptr);
  EXPECT_EQ(g_world.status_text[0], 0);
  EXPECT_EQ(g_scene.target, nullptr);
  const float start = boat->ejector->world_y();
  // The ejector is stepped by hand, with the clock moved 20 ms after each update: 2 s in all,
  // after which the pilot must still be above the start.
  for (int i = 0; i < 100; ++i) {
    boat->ejector->update();
    g_world.now_ms += 20;
  }
  EXPECT_GT(boat->ejector->world_y(), start) << "thrown up by the seat";
  boat->eject();
  EXPECT_EQ(boat->ejector, nullptr);
  EXPECT_EQ(g_world.status_text[0], 0);
  EXPECT_TRUE(g_sounds.empty());
}

TEST_F(lines_test, the_ejected_pilot_keeps_its_place_when_the_origin_shifts_during_the_descent) {
  auto boat = make_vehicle(vehicle_boat, 990, 100, 0);
  in_scene({boat.get()});
  boat->eject();
  ASSERT_NE(boat->ejector, nullptr);
  class ejector& pilot = *boat->ejector;
  // Absolute position: world plus the origin's offset.
  auto at = [&pilot] { return pilot.world_position() + g_world.origin_offset; };
  for (int i = 0; i < 150; ++i) {
    pilot.update();
    g_world.now_ms += 20;
  }
  ASSERT_FALSE(pilot.landing) << "still under the canopy";
  const vec3 before = at();
  // One ordinary step is measured first, as the yardstick for the step taken after the shift.
  pilot.update();
  const vec3 step = at() - before;

  // The camera chasing the pilot leaves its cell: the world moves 1000 m
  // west under it.
  const vec3 shifted_from = at();
  g_world.shift_origin(1000, 0, 0);
  EXPECT_NEAR(vec3_length(at() - shifted_from), 0, 1e-3f);
  // Checked before any further update, so the shift itself must have moved the body along with the
  // frame.
  EXPECT_NEAR(vec3_length(pilot.body->position - pilot.world_position()), 0, 1e-3f)
      << "the body stands where the moved frame stands";
  // The clock moves on by the same 20 ms as before the measured step, so the two steps cover equal
  // times and can be compared.
  g_world.now_ms += 20;
  pilot.update();
  // The next step goes on from there as the last one did, not from where
  // the world used to be.
  EXPECT_NEAR(vec3_length(at() - shifted_from - step), 0, 0.05f);
  // Ejected near x = 990, the pilot should stand near -10 once the origin has moved 1000 m.
  EXPECT_LT(pilot.world_x(), 0.0f);
}

TEST_F(lines_test, the_own_vehicle_ejects_the_camera_chases_the_pilot_down_and_lets_go_on_landing) {
  auto boat = make_vehicle(vehicle_boat, 0, 100, 0);
  in_scene({boat.get()});
  boat->set_user_vehicle(true);
  g_scene.own_vehicle = boat.get();
  boat->eject();
  ASSERT_NE(boat->ejector, nullptr);
  EXPECT_STREQ(g_world.status_text, "Ejected Safely");
  EXPECT_EQ(g_scene.target, static_cast<frame*>(boat->ejector));
  EXPECT_FLOAT_EQ(g_scene.chase_distance, 20);
  // Ends on landing, or after 3000 steps of 20 ms, a minute of descent, so a pilot that never
  // lands fails the checks below instead of hanging the test.
  for (int i = 0; i < 3000 && !boat->ejector->landed; ++i) {
    boat->ejector->update();
    g_world.now_ms += 20;
  }
  EXPECT_TRUE(boat->ejector->landing);
  EXPECT_TRUE(boat->ejector->landed);
  // After the landing the same call ends the ejection: it removes the pilot, and the boat stops
  // being the user's vehicle and the camera's concern.
  boat->eject();
  EXPECT_EQ(boat->ejector, nullptr);
  EXPECT_STREQ(g_world.status_text, "Landed Safely");
  EXPECT_FALSE(boat->is_user_vehicle);
  EXPECT_EQ(g_scene.own_vehicle, nullptr);
  EXPECT_EQ(g_scene.target, nullptr);
}
