/*
 * Loads part models and their placement from a vehicle's parts.cfg and checks which slot each part
 * lands in and where it sits. The text is a run of tokens, a value followed by its key, except
 * that [n_wheels] is followed by wheel records. A test writes box models and the text to disk,
 * then calls read_parts for propellers, rudders and sails or read_car_parts for the steering wheel
 * and road wheels. Some go on to bind_part_slots and init_part_slots, which derive the vehicle's
 * settings from the filled slots.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "app/globals.h"
#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "scene_graph/mesh.h"
#include "support_part_models.h"
#include "support_vehicle.h"

namespace {

// Holds a "Launch" with frames and a model of one part, "hull", so a slot that fills in these
// tests was filled by the files or by the test itself.
struct parts_file_test : vehicle_test {
  std::unique_ptr<vehicle> v;
  void SetUp() override {
    vehicle_test::SetUp();
    fresh();
  }
  // Replaces the vehicle but leaves the files on disk, so a test can read several texts against
  // the same models with empty slots each time.
  void fresh() {
    v.reset();
    v = make("Launch");
    give_frames(*v);
    v->model = named_parts_model(v->model_frame, {{"hull", {0, 0, 0}}});
  }
  void TearDown() override {
    v.reset();
    vehicle_test::TearDown();
  }
  // Writes a box as a model file in the vehicle's directory. The box is off centre only where a
  // test passes its own corners, as the wheel tests do to check gear positions.
  void part(const char* file, vec3 lo = {-0.2f, -0.3f, -0.1f}, vec3 hi = {0.2f, 0.3f, 0.1f}) {
    std::filesystem::create_directories(root + "/vehicles/Launch");
    ASSERT_TRUE(write_box_model(std::string("vehicles\\Launch\\") + file, lo, hi));
  }
  void parts_cfg(const std::string& text) { write("vehicles/Launch/parts.cfg", text); }
  const frame* slot(int s) const { return v->part_slots[static_cast<size_t>(s)]; }
  // Row 3 of a matrix holds the translation.
  static vec3 translation(const mat4& m) { return {m.m[3][0], m.m[3][1], m.m[3][2]}; }
};

}  // namespace

// A negative x goes to slot 24 and zero or a positive x to 25. When the wanted slot is taken the
// other one serves: with both at x = 0, the first gets 25 and the second 24.
TEST_F(parts_file_test, propellers_take_their_side_by_position) {
  struct row {
    float x1, x2;
    int slot1, slot2;
  };
  const row rows[] = {{-1, 1, 24, 25}, {1, -1, 25, 24}, {0, 0, 25, 24}};
  part("prop.x");
  part("prop2.x");
  for (const row& r : rows) {
    fresh();
    // The key [PROP2_X] is in capitals on purpose: keys match whatever their case.
    parts_cfg(std::to_string(r.x1) + " [prop_x]\n" + std::to_string(r.x2) + " [PROP2_X] 0 [attach_props]\n");
    v->read_parts();
    ASSERT_NE(slot(r.slot1), nullptr) << r.x1;
    EXPECT_NEAR(slot(r.slot1)->local.m[3][0], r.x1, 1e-6);
    ASSERT_NE(slot(r.slot2), nullptr) << r.x2;
    EXPECT_NEAR(slot(r.slot2)->local.m[3][0], r.x2, 1e-6);
    EXPECT_EQ(slot(0), nullptr);
  }
}

TEST_F(parts_file_test, a_single_centred_propeller_goes_to_the_starboard_slot) {
  part("prop.x");
  parts_cfg("0 [prop_x] 0.5 [prop_y]\n-2\n[prop_z]");
  v->read_parts();
  ASSERT_NE(slot(25), nullptr);
  EXPECT_EQ(slot(24), nullptr);
  EXPECT_STREQ(g_world.progress_text, "Loading vehicles/Launch/prop.x") << "the path as this system spells it";
  const vec3 p = translation(v->part_rest_matrices[25]);
  EXPECT_FLOAT_EQ(p.y, 0.5f) << "a value and its key may stand on different lines";
  EXPECT_FLOAT_EQ(p.z, -2.0f);
}

// With [attach_props] set, a propeller becomes a child of a rudder and its coordinates are
// relative to it: the rudder at z = -1 and the propeller at -0.5 give a world z of -1.5.
TEST_F(parts_file_test, attached_propellers_hang_on_their_rudders) {
  part("rudder.x");
  part("prop.x");
  // The flag stands last, so the propeller can only be placed once the whole text is read. The up
  // vector (0, 1, 1) is not square to the direction (0, 1, 0), and the direction has to win.
  parts_cfg("0 [rudder_x] -1 [rudder_z] 0 [prop_x] -0.5 [prop_z] 0 [prop_dx] 1 [prop_dy] 0 [prop_dz] 0 [prop_uy] 1 [prop_uz] 1 [attach_props]");
  v->read_parts();
  ASSERT_NE(slot(4), nullptr);
  ASSERT_NE(slot(24), nullptr) << "the first propeller of an attached set is the port one";
  EXPECT_EQ(slot(24)->parent, slot(4));
  EXPECT_EQ(v->attach_props, 1);
  EXPECT_NEAR(slot(24)->world_z(), -1.5f, 1e-5) << "its position is read in the rudder's axes";
  EXPECT_NEAR(slot(24)->local.m[2][1], 1.0f, 1e-5) << "pointing up";
}

// Reading only fills the slots; has_sails stays 0 until init_part_slots sees them. The parts read
// from files must also survive bind_part_slots, although the model has no part of those names.
TEST_F(parts_file_test, sails_from_files_set_the_sails_flag_and_hide_the_furled_forms) {
  for (const char* f : {"sailb.x", "sailbl.x", "sailbr.x", "sailbf.x"}) part(f);
  parts_cfg("1 [sailb_z] 2 [sailb_y]");
  v->read_parts();
  for (int s : {101, 104, 107, 110}) ASSERT_NE(slot(s), nullptr) << s;
  // The furled form has no keys of its own here and takes its place from [sailb_z].
  EXPECT_NEAR(slot(110)->local.m[3][2], 1.0f, 1e-6);
  EXPECT_EQ(v->has_sails, 0);
  v->bind_part_slots();
  v->init_part_slots();
  EXPECT_EQ(v->has_sails, 1);
  EXPECT_FALSE(slot(110)->active);
  EXPECT_TRUE(slot(101)->active);
}

TEST_F(parts_file_test, a_spinnaker_alone_is_no_sail_set) {
  part("spin.x");
  parts_cfg("3 [spin_z]");
  v->read_parts();
  v->init_part_slots();
  ASSERT_NE(slot(125), nullptr);
  EXPECT_EQ(v->has_sails, 0);
}

// Covers two cases in turn: no parts.cfg at all, then one that names parts whose model files do
// not exist and announces four wheels without a single record.
TEST_F(parts_file_test, missing_file_and_missing_models_change_nothing) {
  const float gear = v->main_gear_y;
  v->read_parts();
  v->read_car_parts();
  parts_cfg("1 [rudder_x] 4 [n_wheels]");
  v->read_parts();
  v->read_car_parts();
  for (const frame* f : v->part_slots) EXPECT_EQ(f, nullptr);
  EXPECT_EQ(v->main_gear_y, gear);
}

// The long value and key form one unknown pair and are passed over, so "nan" still meets
// [rudder_x]. It counts as 0, as does 1e39, above the largest float of about 3.4e38. Of "2.5xyz"
// the leading number is used.
TEST_F(parts_file_test, tokens_of_any_length_and_numbers_out_of_range) {
  part("rudder.x");
  parts_cfg(std::string(5000, 'x') + " [" + std::string(3000, 'k') + "] nan [rudder_x] 1e39 [rudder_y] 2.5xyz [rudder_z]");
  v->read_parts();
  ASSERT_NE(slot(4), nullptr);
  const vec3 p = translation(v->part_rest_matrices[4]);
  EXPECT_EQ(p.x, 0.0f);
  EXPECT_EQ(p.y, 0.0f) << "a value beyond the float's range counts as 0";
  EXPECT_EQ(p.z, 2.5f);
}

TEST_F(parts_file_test, a_fifth_propeller_finds_no_slot) {
  // Four propellers already bound from the model fill 24 to 27.
  hierarchy* h = named_parts_model(v->model_frame, {{"spropl", {}}, {"spropr", {}}, {"sproptl", {}}, {"sproptr", {}}});
  for (int s = 0; s < 4; ++s) v->part_slots[static_cast<size_t>(24 + s)] = static_cast<frame*>(h->children[s]);
  // Both pickers answer 0 for "none left", yet 0 is also a real index. A caller has to test for it
  // before loading, or the propeller would replace an elevator.
  EXPECT_EQ(v->pick_prop_slot(true), 0);
  EXPECT_EQ(v->pick_prop_slot_at({-1, 0, 0}), 0);
  part("prop.x");
  parts_cfg("-1 [prop_x]");
  v->read_parts();
  EXPECT_EQ(slot(0), nullptr) << "slot 0 is an elevator's";
  EXPECT_TRUE(log_has("No propeller slot left for vehicles\\Launch\\prop.x"));
}

// The calls that take a slot number check it themselves: -1 and 140 are the first values outside
// on either side.
TEST_F(parts_file_test, slot_indices_outside_the_table_are_ignored) {
  part("rudder.x");
  for (int s : {-1, 140, 1000}) {
    v->load_part_model(s, "rudder.x", {}, {0, 0, 1}, {0, 1, 0}, v->model);
    v->set_part_visible(s, false);
    v->rotate_part_x(s, 1);
    v->spin_wheel_part(s, 1, 0);
    v->translate_part(s, 1, 1, 1, true);
  }
  for (const frame* f : v->part_slots) EXPECT_EQ(f, nullptr);
}

// A steered wheel takes two slots, a steering frame from 89 on and the wheel itself from 93 on; a
// plain wheel takes only the latter and hangs straight on the model.
TEST_F(parts_file_test, car_wheels_steered_and_plain) {
  part("stwheel.x");
  part("wheel1.x", {-0.3f, -0.35f, -0.3f}, {0.1f, 0.35f, 0.3f});
  for (const char* f : {"wheel2.x", "wheel3.x", "wheel4.x"}) part(f, {-0.1f, -0.3f, -0.3f}, {0.3f, 0.3f, 0.3f});
  // Each wheel record is eight tokens, four values each with a label; the last value is 1 for a
  // steered wheel.
  parts_cfg(
      "0.3 [x_st] 0.8 [y_st] 0.5 [z_st] 0 [dx_st] 0.5 [dy_st] 1 [dz_st] 0 [ux_st] 1 [uy_st] 0 [uz_st]\n"
      "4 [n_wheels]\n"
      "-0.8 x 0.3 y 1.4 z 1 s\n"
      "0.8 x 0.3 y -1.2 z 0 s\n"
      "-0.8 x 0.3 y -1.2 z 0 s\n"
      "0.8 x 0.25 y -1.3 z 0 s\n");
  v->scale_factor = 2;
  v->read_car_parts();
  ASSERT_NE(slot(22), nullptr);
  EXPECT_NEAR(slot(22)->local.m[3][1], 0.8f, 1e-6);
  ASSERT_NE(slot(89), nullptr);
  EXPECT_EQ(slot(90), nullptr);
  ASSERT_NE(slot(93), nullptr);
  EXPECT_EQ(slot(93)->parent, slot(89)) << "a steered wheel turns inside its steering frame";
  EXPECT_NEAR(slot(89)->local.m[3][2], 1.4f, 1e-6);
  for (int s : {94, 95, 96}) {
    ASSERT_NE(slot(s), nullptr) << s;
    EXPECT_EQ(slot(s)->parent, v->model);
    EXPECT_NEAR(slot(s)->local.m[0][2], -1.0f, 1e-5) << "axle across the car";
  }
  EXPECT_EQ(slot(97), nullptr);
  // The last of each kind sets the gear, scaled by [scale_factor].
  EXPECT_NEAR(v->nose_gear_y, 2 * (0.3f - 0.35f), 1e-5);
  EXPECT_NEAR(v->nose_gear_z, 2 * 1.4f, 1e-5);
  ASSERT_TRUE(dynamic_cast<const mesh*>(slot(96)));
  const float centre_x = 0.5f * (slot(96)->local_box_min.x + slot(96)->local_box_max.x);
  EXPECT_NEAR(v->main_gear_x, 2 * (0.8f + centre_x), 1e-5);
  // Wheel 4 alone has y = 0.25 and z = -1.3, so these values show that the last plain wheel wins
  // over 2 and 3.
  EXPECT_NEAR(v->main_gear_y, 2 * (0.25f - 0.3f), 1e-5);
  EXPECT_NEAR(v->main_gear_z, 2 * -1.3f, 1e-5);
}

// Wheel 2 has no model file. Its record is still used up, so wheels 3 and 4 keep their own
// positions, but they move down into slots 94 and 95.
TEST_F(parts_file_test, a_missing_wheel_file_leaves_no_gap) {
  for (const char* f : {"wheel1.x", "wheel3.x", "wheel4.x"}) part(f);
  parts_cfg("4 [n_wheels] 1 a 0 b 1 c 0 d  2 a 0 b 2 c 0 d  3 a 0 b 3 c 0 d  4 a 0 b 4 c 0 d");
  v->read_car_parts();
  EXPECT_NEAR(slot(93)->local.m[3][0], 1, 1e-6);
  EXPECT_NEAR(slot(94)->local.m[3][0], 3, 1e-6);
  EXPECT_NEAR(slot(95)->local.m[3][0], 4, 1e-6);
  EXPECT_EQ(slot(96), nullptr);
}

// At most eight records are read. A ninth would swallow 7.5 as its x and [x_st] as a label, and
// the steering wheel would stay at 0.
TEST_F(parts_file_test, ten_wheels_read_eight_records_and_the_rest_as_pairs) {
  std::string text = "10 [n_wheels]";
  for (int b = 0; b < 8; ++b) {
    part(("wheel" + std::to_string(b + 1) + ".x").c_str());
    text += " " + std::to_string(b) + " a 0 b 0 c 0 d";
  }
  part("wheel9.x");
  part("stwheel.x");
  text += " 7.5 [x_st] 9 a 0 b 0 c 0 d";
  parts_cfg(text);
  v->read_car_parts();
  for (int b = 0; b < 8; ++b) ASSERT_NE(slot(93 + b), nullptr) << b;
  ASSERT_NE(slot(22), nullptr);
  EXPECT_NEAR(slot(22)->local.m[3][0], 7.5f, 1e-6) << "the tokens after eight records are ordinary pairs";
}

// A negative count must not upset the reading: the very next tokens are again a value and its key.
TEST_F(parts_file_test, a_negative_wheel_count_reads_no_records) {
  part("wheel1.x");
  part("stwheel.x");
  parts_cfg("-3 [n_wheels] 2 [x_st]");
  v->read_car_parts();
  EXPECT_EQ(slot(93), nullptr);
  ASSERT_NE(slot(22), nullptr);
  EXPECT_NEAR(slot(22)->local.m[3][0], 2, 1e-6);
}

// There are four steering slots, 89 to 92, and the wheels start right behind at 93. A fifth
// steering frame would overwrite the first wheel, so wheel 5, at x = 4, goes into slot 97 without
// one.
TEST_F(parts_file_test, a_fifth_steered_wheel_loads_as_a_plain_wheel) {
  std::string text = "6 [n_wheels]";
  for (int b = 0; b < 6; ++b) {
    part(("wheel" + std::to_string(b + 1) + ".x").c_str());
    text += " " + std::to_string(b) + " a 0 b 0 c " + (b < 5 ? "1" : "0") + " d";
  }
  parts_cfg(text);
  v->read_car_parts();
  for (int s = 89; s <= 92; ++s) ASSERT_NE(slot(s), nullptr) << s;
  for (int s = 93; s <= 96; ++s) EXPECT_EQ(slot(s)->parent, slot(89 + s - 93)) << s;
  ASSERT_NE(slot(97), nullptr);
  EXPECT_EQ(slot(97)->parent, v->model) << "no steering frame took a wheel slot";
  EXPECT_NEAR(slot(97)->local.m[3][0], 4, 1e-6);
  ASSERT_NE(slot(98), nullptr);
  EXPECT_EQ(slot(99), nullptr);
  EXPECT_TRUE(log_has("No steering slot left for vehicles\\Launch\\wheel5.x"));
}

// With flame_count at 0 the model's own flames are shown, made self-lit and glowing and kept out
// of the bounds. The left and right flame together set twin_throttles, and the flap, brake and
// second propeller parts set their flags.
TEST_F(parts_file_test, model_flames_show_without_flame_effects_and_make_a_twin) {
  v.reset();
  v = make("Jet");
  give_frames(*v);
  v->type = vehicle_airplane;
  v->model = named_parts_model(v->model_frame, {{"fuselage", {}}, {"flamel", {-1, 0, -4}}, {"flamer", {1, 0, -4}},
                                                {"flapl", {}}, {"brakel", {}}, {"fpropl", {}}});
  v->bind_part_slots();
  // Hidden beforehand, so that the check proves init_part_slots switches the flame on.
  v->part_slots[74]->active = false;
  v->init_part_slots();
  for (int s : {74, 75}) {
    const auto* m = dynamic_cast<const mesh*>(slot(s));
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->active);
    EXPECT_TRUE(m->self_lit);
    EXPECT_TRUE(m->glow);
    EXPECT_FALSE(m->in_bounds);
  }
  EXPECT_EQ(v->twin_throttles, 1);
  EXPECT_EQ(v->has_flaps, 1);
  EXPECT_EQ(v->has_brakes, 1);
  EXPECT_EQ(v->second_props, 1);
  EXPECT_TRUE(v->part_rest_matrices[74].m[3][2] == -4.0f);

  v->flame_count = 1;
  v->init_part_slots();
  EXPECT_FALSE(slot(74)->active) << "the flame effects stand in for the model's flames";
}

// The model has neither flaps nor sails, so init_part_slots finds nothing to set. It may raise
// these flags but must not clear them.
TEST_F(parts_file_test, settings_already_set_stay_set) {
  v->has_flaps = 1;
  v->has_sails = 1;
  v->init_part_slots();
  EXPECT_EQ(v->has_flaps, 1);
  EXPECT_EQ(v->has_sails, 1);
  EXPECT_EQ(v->twin_throttles, 0);
}
