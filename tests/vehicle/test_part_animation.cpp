/*
 * Checks how a vehicle's state, such as deflections, switch settings and speeds, becomes the local
 * matrices and visibility of its model's parts. The fixture hangs one part per slot group under an
 * otherwise empty model and binds the slots; a typical test then sets state, calls step() to
 * animate 100 ms, and compares a slot's matrix with its rest matrix times the expected motion.
 * Later tests cover the choice between detailed, simple and broken models, and the gear, engine,
 * wheels and parachute models that are driven by a clock. The world clock and the neighbour hooks
 * are globals, so TearDown puts them back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "platform/math/math.h"
#include "platform/random.h"
#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "scene_graph/mesh.h"
#include "scene_graph/sframe.h"
#include "support_part_models.h"
#include "support_vehicle.h"
#include "vehicle/vehicle_state.h"

namespace {

constexpr float pi_parts = 3.14159265358979f;

std::vector<int> part_sounds;
void record_sound(vehicle&, int32_t slot, bool) { part_sounds.push_back(slot); }

// The parts of the test model, one a slot group, at their hinges.
constexpr named_part model_parts[] = {
    {"elevatorl", {0, 0, 3}},  {"elevatorr", {0, 0, -3}}, {"rudderl", {-1, 0, -4}}, {"rudderr", {1, 0, -4}},
    {"rudderm", {0, 0, -4}},   {"aileronl", {-3, 1, 0}},  {"stickl", {0, 1, 1}},    {"wheell", {0, 1, 2}},
    {"spropl", {-1, 0, -5}},   {"spropr", {1, 0, -5}},    {"fpropl", {-1, 0, -5}},  {"fpropr", {1, 0, -5}},
    {"srotor", {0, 2, 0}},     {"frotor", {0, 2, 0}},     {"flapl", {-2, 1, 0}},    {"flamem", {0, 0, -6}},
    {"steer", {0, -1, 2}},     {"wheel1", {-1, -1, -1}},  {"doorl", {1, 1, 0}},     {"sailb", {0, 2, 0}},
    {"sailbl", {0, 2, 0.1f}},  {"sailbr", {0, 2, 0.2f}},  {"pdoorl", {1, 1, 1}},    {"string", {0, 1, 4}},
    {"gearh", {0.3f, 1, 1.5f}},
};

struct part_animation_test : vehicle_test {
  std::unique_ptr<vehicle> v;
  vehicle_neighbours saved = g_vehicle_neighbours;
  void SetUp() override {
    vehicle_test::SetUp();
    // Taken again after the base SetUp, so that TearDown restores the hooks that were in force
    // just before record_sound went in.
    saved = g_vehicle_neighbours;
    g_vehicle_neighbours.play_sound = record_sound;
    part_sounds.clear();
    // The frame times are a hundredth of the 100 ms that step() puts on the clock. The expected
    // values follow the clock, so motion scaled by frame time would miss them by far.
    g_world.frame_time = 0.001f;
    g_world.real_frame_time = 0.001f;
    g_world.sim_rate = 1;
    g_world.now_ms = 10000;
    v = make("Model");
    give_frames(*v);
    v->type = vehicle_airplane;
    v->model = named_parts_model(v->model_frame, {});
    for (const named_part& p : model_parts) {
      hierarchy* h = named_parts_model(nullptr, {p});
      // One model: each part a child of the main model.
      frame* part = h->children[0];
      // named_parts_model wraps the part in a hierarchy of its own. The part has to leave it
      // before the hierarchy is deleted, since it lives on under the main model.
      h->remove_child(part);
      v->model->add_child(part);
      delete h;
    }
    v->bind_part_slots();
    v->init_part_slots();
  }
  void TearDown() override {
    // The vehicle goes first, while the recording hook and the test's clock are still in place.
    v.reset();
    g_vehicle_neighbours = saved;
    g_world.frame_time = 0.1f;
    g_world.real_frame_time = 0.01f;
    g_world.now_ms = 0;
    vehicle_test::TearDown();
  }
  frame* slot(int s) const { return v->part_slots[static_cast<size_t>(s)]; }
  const mat4& rest(int s) const { return v->part_rest_matrices[static_cast<size_t>(s)]; }
  // One step 100 ms after the last.
  void step() {
    // Counting from the last animated step, not from now_ms, makes the step 0.1 s long whatever a
    // test did to the clock. A lag of 5 per second then covers 5 x 0.1 = half of the remaining
    // way.
    g_world.now_ms = v->parts_animated_at + 100;
    v->animate_parts();
  }
};

void expect_matrix(const mat4& actual, const mat4& expected, const char* what) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual.m[r][c], expected.m[r][c], 1e-5) << what << " [" << r << "][" << c << "]";
}

// An animated model of the given period with no file behind it: its clock
// is what the tests read (`last_time` holds the time last set).
SHierarchy* clock_model(frame* parent, float period) {
  // A failed creation gives null, which the callers assert against before they use the model.
  SHierarchy* h = nullptr;
  if (create_shierarchy(parent, &h) != S_OK || !h) return nullptr;
  h->anim_length = period;
  return h;
}

}  // namespace

TEST_F(part_animation_test, the_model_binds_its_parts) {
  // Later tests use many of these slots without a null check, so a part that is not bound should
  // show up here first.
  for (int s : {0, 1, 4, 5, 6, 8, 14, 16, 24, 25, 28, 29, 40, 41, 60, 76, 89, 93, 101, 104, 107, 126, 128, 68})
    EXPECT_NE(slot(s), nullptr) << s;
}

TEST_F(part_animation_test, steps_come_at_most_every_30_ms_and_the_first_covers_100_ms) {
  v->flaps_step = 4;
  g_world.now_ms = 10000;
  v->animate_parts();
  // dt = min(10000 - 0, 100) ms: k = 5 x 0.1 s.
  EXPECT_FLOAT_EQ(v->flap_position, 0.5f * 1.0f);
  EXPECT_EQ(v->parts_animated_at, 10000);
  const mat4 flap = slot(60)->local;
  v->flaps_step = 0;
  v->deflection_pitch = 0.3f;
  g_world.now_ms = 10029;
  v->animate_parts();
  EXPECT_FLOAT_EQ(v->flap_position, 0.5f) << "not even the lag states move";
  expect_matrix(slot(60)->local, flap, "flap");
  expect_matrix(slot(0)->local, rest(0), "elevator");
  // The skipped call at 10029 did not move parts_animated_at, so this step covers the full 30 ms,
  // not 1 ms. The flap goes back by 5 x 0.03 = 0.15 of its 0.5, to 0.425.
  g_world.now_ms = 10030;
  v->animate_parts();
  EXPECT_FLOAT_EQ(v->flap_position, 0.5f - 5 * 0.03f * 0.5f);
}

// The motion stands to the left of the rest matrix, so it acts about the part's own hinge before
// the part is placed in its parent. The sign of the hinge's z decides the elevators' direction:
// +0.2 at z = 3 and -0.2 at z = -3. The stick takes half of each deflection.
TEST_F(part_animation_test, elevators_ahead_of_their_parent_turn_the_other_way) {
  v->deflection_pitch = 0.2f;
  v->deflection_roll = 0.1f;
  step();
  expect_matrix(slot(0)->local, mat4_rotation_x(0.2f) * rest(0), "canard at z = 3");
  expect_matrix(slot(1)->local, mat4_rotation_x(-0.2f) * rest(1), "tail elevator at z = -3");
  expect_matrix(slot(8)->local, mat4_rotation_x(-0.1f) * rest(8), "left aileron X(da)");
  expect_matrix(slot(14)->local, mat4_rotation_z(-0.05f) * mat4_rotation_x(0.1f) * rest(14), "stick");
  // The control wheel turns, then slides along its column.
  expect_matrix(slot(16)->local, mat4_translation(0, 0, 0.05f) * mat4_rotation_z(-0.1f) * rest(16), "wheel");
}

TEST_F(part_animation_test, rudders_azipods_and_attached_propellers) {
  v->deflection_yaw = 0.25f;
  v->applied_stick_x = 0.5f;
  v->thrust_angle = 0.4f;
  step();
  expect_matrix(slot(4)->local, mat4_rotation_y(0.25f) * rest(4), "plain rudder");
  v->has_azipods = 1;
  v->azipod_left = 0.3f;
  v->azipod_right = -0.2f;
  step();
  expect_matrix(slot(4)->local, mat4_rotation_y(0.3f) * rest(4), "port azipod: azipod 2");
  expect_matrix(slot(5)->local, mat4_rotation_y(-0.2f) * rest(5), "starboard azipod: azipod 1");
  // The helm angle is minus stick times thrust_angle: -(0.5 x 0.4) = -0.2, and not the yaw
  // deflection of 0.25.
  expect_matrix(slot(6)->local, mat4_rotation_y(-0.2f) * rest(6), "centre rudder by the helm");
  v->has_azipods = 0;
  v->attach_props = 1;
  step();
  // has_azipods was cleared first, so the -0.2 comes from the helm and not from azipod_right,
  // which holds the same number.
  expect_matrix(slot(5)->local, mat4_rotation_y(-0.2f) * rest(5), "rudder with its propeller");
}

// The angle is half the square of the input, with its sign kept: 0.5 gives 0.125. Boat and car
// take the stick, airplane and submarine the rudder, and a nose_gear_z below 0 turns the result
// round. The input a row should ignore differs from the one in use: the stick's 0.9 would give
// 0.405 on the airplane.
TEST_F(part_animation_test, steering_by_the_helm_or_against_a_tail_wheel) {
  struct row {
    int32_t type;
    float stick, rudder, nose_z, expected;
  };
  const row rows[] = {
      {vehicle_boat, 0.5f, 0.9f, 1.5f, 0.5f * 0.25f},   {vehicle_car, -0.5f, 0, 1.5f, -0.5f * 0.25f},
      {vehicle_airplane, 0.9f, 0.5f, 1.5f, 0.125f},     {vehicle_airplane, 0.9f, 0.5f, -2.0f, -0.125f},
      {vehicle_submarine, 0.5f, -0.5f, 1.5f, -0.125f},
  };
  for (const row& r : rows) {
    v->type = r.type;
    v->applied_stick_x = r.stick;
    v->applied_rudder = r.rudder;
    v->nose_gear_z = r.nose_z;
    step();
    expect_matrix(slot(89)->local, mat4_rotation_y(r.expected) * rest(89), "steer");
  }
}

TEST_F(part_animation_test, wheels_in_the_air_slow_down_and_stop) {
  v->on_ground = 1;
  v->forward_speed = 10;
  step();
  const float h = 0.1f;
  const float r = std::max(slot(93)->local_box_max.y, 0.2f);
  EXPECT_FLOAT_EQ(r, 0.2f) << "a 0.1 m part turns as a 0.2 m wheel";
  // The wheel turns by distance over radius: 0.1 s x 10 / 0.2 = 5 radians. The rotation stands to
  // the right of the rest matrix and so swings the hinge position too; copying row 3 back from the
  // rest matrix keeps the wheel in its place.
  mat4 expected = rest(93) * mat4_rotation_x(h * 10 / r);
  expected.m[3][0] = rest(93).m[3][0];
  expected.m[3][1] = rest(93).m[3][1];
  expected.m[3][2] = rest(93).m[3][2];
  expect_matrix(slot(93)->local, expected, "rolling");

  v->on_ground = 0;
  // In the air the speed loses a tenth at each step, 10, 9, 8.1 and so on. It falls below 0.01
  // after 66 steps, from which point the matrix must stand still; that is why more than 50 turning
  // steps are asked for out of 200.
  float u = 10;
  int turning = 0;
  for (int i = 0; i < 200; ++i) {
    const mat4 before = slot(93)->local;
    step();
    u -= 0.1f * u;
    EXPECT_NEAR(v->wheel_spin_speed, u, 1e-4);
    const bool turned = std::fabs(slot(93)->local.m[1][1] - before.m[1][1]) > 0 ||
                        std::fabs(slot(93)->local.m[1][2] - before.m[1][2]) > 0;
    if (std::fabs(u) > 0.01f) {
      EXPECT_TRUE(turned) << i;
      ++turning;
    } else {
      EXPECT_FALSE(turned) << i;
    }
  }
  EXPECT_GT(turning, 50);
}

TEST_F(part_animation_test, a_linked_wheel_rides_its_spring) {
  rigid_body wheel;
  wheel.radius = 0.3f;
  // An altitude of 0.4 less the radius of 0.3 leaves the 0.1 by which the part is raised.
  wheel.altitude = 0.4f;
  slot(93)->linked_element = &wheel;
  v->on_ground = 1;
  v->forward_speed = 2;
  step();
  EXPECT_NEAR(slot(93)->local.m[3][1], rest(93).m[3][1] + 0.1f, 1e-6) << "min(travel, compression - travel)";
  // The wheel is a local and dies before TearDown destroys the vehicle, so the link must not
  // outlive the test body.
  slot(93)->linked_element = nullptr;
}

// Between the two rows 0.1 x rpm passes 5, from 4.9 to 5.1, and the disc in slot 28 takes over
// from the blades in slot 24. At 49 rpm the blades turn by -0.49 radians a step; at 51 the disc
// turns by 2 pi x sin(0.051) x 0.1, about 0.032, the other way.
TEST_F(part_animation_test, propellers_turn_to_a_disc_at_five_turns_a_step) {
  v->second_props = 1;
  v->twin_throttles = 0;
  struct row {
    float rpm;
    bool disc;
  };
  for (const row& r : {row{49, false}, row{51, true}}) {
    v->rpm = r.rpm;
    // Propeller turns add up from step to step, so the parts go back to rest before a row is
    // compared with a single turn.
    v->restore_part_matrices();
    step();
    const float h = 0.1f;
    const float a = r.disc ? 2 * pi_parts * std::sin(0.001f * r.rpm) * h : -0.1f * r.rpm * h;
    const int turning = r.disc ? 28 : 24, still = r.disc ? 24 : 28;
    mat4 expected = rest(turning) * mat4_rotation_axis({0, 0, 1}, a);
    for (int c = 0; c < 3; ++c) expected.m[3][c] = rest(turning).m[3][c];
    expect_matrix(slot(turning)->local, expected, r.disc ? "fast disc" : "solid blades");
    EXPECT_TRUE(slot(turning)->active);
    EXPECT_FALSE(slot(still)->active);
  }
}

TEST_F(part_animation_test, a_single_boat_propeller_turns_with_the_throttle_side) {
  v->type = vehicle_boat;
  v->second_props = 0;
  v->rpm = 300;
  v->throttle = 0.2f;  // astern
  step();
  // min(1, 0.1 x 300 x 0.1) = 1 rad a step, backwards.
  expect_matrix(slot(24)->local, mat4_rotation_z(-1) * rest(24), "astern");
  v->ccw_right = 1;
  v->restore_part_matrices();
  step();
  expect_matrix(slot(25)->local, mat4_rotation_z(1) * rest(25), "right-hand side reversed");
}

// The tilt is half the deflection, limited to 10 degrees: the pitch's -0.5 is cut to -0.1745,
// while the roll's 0.1 passes. rotor_angle adds up over the steps, from -0.1 at speed 1 to about
// -0.286 after the step at speed 30, where slot 41 replaces slot 40.
TEST_F(part_animation_test, the_rotor_disc_tilts_at_most_ten_degrees) {
  v->deflection_pitch = -1;
  v->deflection_roll = 0.2f;
  v->rotor_speed = 1;
  step();
  const float psi = -1 * 0.1f;
  EXPECT_FLOAT_EQ(v->rotor_angle, psi);
  expect_matrix(slot(40)->local,
                mat4_rotation_y(psi) * mat4_rotation_z(-0.1f) * mat4_rotation_x(-0.17453294f) * rest(40), "rotor");
  EXPECT_FALSE(slot(41)->active);
  v->rotor_speed = 30;
  step();
  EXPECT_FLOAT_EQ(v->rotor_angle, psi - 2 * pi_parts * std::sin(0.3f) * 0.1f);
  EXPECT_TRUE(slot(41)->active);
  EXPECT_FALSE(slot(40)->active);
}

// Flap settings count modulo 5, and a negative remainder is brought up into the range: 5 comes to
// 0, while -1, -6 and 9 come to 4, fully out. One step from 0 covers half the way, so the flap
// stands at 0.5 x 0.7 = 0.35 radians, or at a quarter of pi when vectored.
TEST_F(part_animation_test, flap_settings_wrap_and_vectored_flaps_reach_a_right_angle) {
  struct row {
    int32_t setting;
    int32_t vector;
    float target;
  };
  const row rows[] = {{5, 0, 0}, {4, 1, 1}, {-1, 0, 1}, {-6, 0, 1}, {9, 0, 1}};
  for (const row& r : rows) {
    v->flap_position = 0;
    v->flaps_step = r.setting;
    v->has_vector = r.vector;
    step();
    EXPECT_FLOAT_EQ(v->flap_position, 0.5f * r.target) << r.setting;
    const float angle = v->flap_position * (r.vector ? 0.5f * pi_parts : 0.7f);
    expect_matrix(slot(60)->local, mat4_rotation_x(-angle) * rest(60), "flap");
  }
  v->spoiler_position = 0;
  // Spoiler settings wrap modulo 7, so these three all mean 0. The -1 below comes to 6, the
  // largest setting, whose target is 6 x 0.166 = 0.996.
  for (int32_t setting : {7, -7, 14}) {
    v->spoilers_step = setting;
    step();
    EXPECT_FLOAT_EQ(v->spoiler_position, 0) << setting;
  }
  v->spoilers_step = -1;
  step();
  EXPECT_FLOAT_EQ(v->spoiler_position, 0.5f * 6 * 0.166f);
}

// The door moves by 0.1 in a step of 0.1 s. The sign of doors_angle only tells which switch
// position opens it: the angle itself grows from 0 upwards in the first and third rows alike.
TEST_F(part_animation_test, doors_with_a_negative_travel_open_while_the_switch_is_off) {
  struct row {
    float travel;
    uint8_t open;
    float after;
  };
  const row rows[] = {{1, 1, 0.1f}, {1, 0, 0}, {-1, 0, 0.1f}, {-1, 1, 0}};
  for (const row& r : rows) {
    v->door_angle = 0;
    v->doors_angle = r.travel;
    v->doors_open = r.open;
    step();
    EXPECT_NEAR(v->door_angle, r.after, 1e-6) << r.travel << " " << int(r.open);
    expect_matrix(slot(126)->local, mat4_rotation_x(-v->door_angle) * rest(126), "door");
  }
  v->doors_move = 2;
  v->slide_door_open = 1;
  step();
  EXPECT_NEAR(v->slide_door_offset, -0.2f, 1e-6);
  expect_matrix(slot(128)->local, mat4_translation(0, 0, -0.2f) * rest(128), "sliding door");
  v->revs_angle = -0.5f;
  v->engine_reverse = 0;
  step();
  EXPECT_FLOAT_EQ(v->reverser_angle, -0.5f) << "held at a negative travel";
}

// The side is the sign of wind angle plus pi plus sail angle, wrapped. It goes from 4.04 - 2 pi =
// -2.24 to 1.74, which swaps slot 107 for 104 and sounds once. At the end 3.74 wraps to -2.54, a
// change of side again, but with main_sail at 0 it stays silent.
TEST_F(part_animation_test, sails_change_side_with_the_wind_and_sound_once) {
  v->has_sails = 1;
  v->jib_sail = 0;
  v->main_sail = 0.8f;
  v->main_sail_angle = 0.4f;
  v->apparent_wind_angle = 0.5f;  // wrap(pi + 0.9) < 0: the side is false, as stored
  step();
  EXPECT_TRUE(part_sounds.empty());
  EXPECT_FALSE(slot(104)->active);
  EXPECT_TRUE(slot(107)->active);
  for (int s : {101, 104, 107})
    expect_matrix(slot(s)->local, mat4_scaling(1, 0.8f, 1) * mat4_rotation_y(0.4f) * rest(s), "main sail");
  v->apparent_wind_angle = -1.0f;  // wrap(pi - 0.6) > 0
  v->main_sail_angle = -0.4f;
  step();
  ASSERT_EQ(part_sounds.size(), 1u);
  EXPECT_EQ(part_sounds[0], 8);
  EXPECT_TRUE(slot(104)->active);
  EXPECT_FALSE(slot(107)->active);
  step();
  EXPECT_EQ(part_sounds.size(), 1u) << "only a change of side sounds";
  v->main_sail = 0;
  v->apparent_wind_angle = 1.0f;
  step();
  EXPECT_EQ(part_sounds.size(), 1u) << "a lowered sail does not swing";
}

TEST_F(part_animation_test, flames_flicker_with_the_seeded_generator) {
  // The yaw string draws two factors before the flames.
  v->engine_on = 1;
  v->throttle = 0.8f;
  // The generator is run ahead to note the draws, then seeded alike before the step so that it
  // repeats them. Their order matters: sideslip jitter, angle of attack jitter, then the flame.
  // With draws from 0 to 32767 the jitters stay within 0.03 and the flame between 0.6 and 0.8.
  random_seed(12345);
  const float j_b = 0.03f - 0.06f * random_next() / 32767.0f;
  const float j_a = 0.03f - 0.06f * random_next() / 32767.0f;
  const float size = 0.8f * (0.75f + 0.25f * random_next() / 32767.0f);
  v->alpha = 0.1f;
  v->beta = 0.2f;
  random_seed(12345);
  step();
  expect_matrix(slot(68)->local, mat4_rotation_x(-(-0.1f + j_a)) * mat4_rotation_y(0.2f + j_b) * rest(68), "string");
  expect_matrix(slot(76)->local, mat4_scaling(size, size, size) * rest(76), "flame");
  v->engine_on = 0;
  step();
  expect_matrix(slot(76)->local, mat4_scaling(0, 0, 0) * rest(76), "no flame with the engine off");

  v->is_hot_air = 1;
  v->ballast_flow = -0.6f;
  v->alpha = v->beta = 0;
  random_seed(99);
  // The string's two draws are skipped, as its matrix is not compared here. The engine is still
  // off, so the burner's flame comes from the ballast flow alone, between half and all of 0.6.
  random_next();
  random_next();
  const float burner = 0.6f * (0.5f + 0.5f * random_next() / 32767.0f);
  random_seed(99);
  step();
  expect_matrix(slot(76)->local, mat4_scaling(burner, burner, burner) * rest(76), "burner");
}

// A vehicle is far when 0.2 x distance exceeds its size of 10: 40 gives 8, 60 gives 12. Near
// vehicles are animated even when the broken model is the one shown. The last row has no simple
// model, so the detailed one stays visible at 60 but is not animated.
TEST_F(part_animation_test, far_near_and_crashed_model_choice) {
  mesh* simple = nullptr;
  mesh* broken = nullptr;
  ASSERT_EQ(create_mesh(v->model_frame, &simple), S_OK);
  ASSERT_EQ(create_mesh(v->model_frame, &broken), S_OK);
  v->simple_model = simple;
  v->broken_model = broken;
  v->model_size = 10;
  struct row {
    float distance;
    uint8_t crashed;
    bool has_simple;
    const frame* shown;
    bool animated;
  };
  const row rows[] = {
      {40, 0, true, v->model, true},   {60, 0, true, simple, false},  {60, 1, true, broken, false},
      {40, 1, true, broken, true},     {60, 0, false, v->model, false},
  };
  for (const row& r : rows) {
    v->simple_model = r.has_simple ? simple : nullptr;
    // The vehicle no longer points at this mesh and so cannot hide it; the test does it instead.
    if (!r.has_simple) simple->set_visible(false);
    v->crashed = r.crashed;
    v->frame->camera_distance = r.distance;
    const int32_t before = v->parts_animated_at;
    g_world.now_ms = before + 100;
    v->update_level_of_detail();
    for (const frame* m : {static_cast<const frame*>(v->model), static_cast<const frame*>(simple),
                           static_cast<const frame*>(broken)})
      EXPECT_EQ(m->active, m == r.shown) << r.distance << " " << int(r.crashed) << " " << m->name;
    EXPECT_EQ(v->parts_animated_at != before, r.animated) << r.distance;
  }
}

TEST_F(part_animation_test, zooming_in_brings_a_far_vehicle_near) {
  mesh* simple = nullptr;
  ASSERT_EQ(create_mesh(v->model_frame, &simple), S_OK);
  v->simple_model = simple;
  v->model_size = 10;
  v->frame->camera_distance = 100;
  float fov = 0.4f;
  float* saved_fov = g_world.view_globals.fov;
  // The global now points at a local, so the saved pointer has to be put back before the test
  // returns.
  g_world.view_globals.fov = &fov;
  v->update_level_of_detail();
  EXPECT_TRUE(v->model->active) << "0.2 x 100 x 0.4 = 8 m, less than the 10 m vehicle";
  fov = 0.6f;
  v->update_level_of_detail();
  EXPECT_FALSE(v->model->active);
  g_world.view_globals.fov = saved_fov;
}

TEST_F(part_animation_test, restoring_puts_every_part_back_at_rest) {
  v->deflection_pitch = 0.3f;
  v->rpm = 2000;
  v->flaps_step = 3;
  v->on_ground = 1;
  v->forward_speed = 5;
  step();
  step();
  // Shows that the steps really moved the flap; otherwise the comparison after the restore would
  // prove nothing.
  EXPECT_NE(slot(60)->local.m[1][1], rest(60).m[1][1]);
  const mat4 world_before = slot(60)->world;
  v->restore_part_matrices();
  for (int s = 0; s < vehicle_part_slot_count; ++s)
    if (const frame* f = slot(s)) expect_matrix(f->local, rest(s), part_slot_name(s));
  expect_matrix(slot(60)->world, world_before, "world matrices are left for the rebuild");
}

// gear_position runs from 0, lowered, towards the period of 2, raised, and stops at 1.999. One
// step down leaves 1.499. The contact points then stand at 1 - 0.05 x 1.499 = 0.925 of their
// lowered height, which takes the main gear from -1.2 to about -1.11.
TEST_F(part_animation_test, the_gear_model_retracts_and_lowers_and_the_contact_points_follow) {
  SHierarchy* gear = clock_model(v->model_frame, 2);
  ASSERT_NE(gear, nullptr);
  v->gear_model = gear;
  rigid_body left, right, nose;
  v->main_gear_left = &left;
  v->main_gear_right = &right;
  v->nose_gear = &nose;
  v->main_gear_y = -1.2f;
  v->nose_gear_y = -1.0f;
  v->gear_down = 0;
  // k = 5 x 0.1 s a step; the clock runs up to the period less 1 ms.
  const float expected[] = {0.5f, 1.0f, 1.5f, 1.999f, 1.999f};
  for (float g : expected) {
    step();
    EXPECT_NEAR(v->gear_position, g, 1e-6);
    EXPECT_NEAR(gear->last_time, g, 1e-6);
  }
  v->gear_down = 1;
  step();
  const float g = 1.499f;
  EXPECT_NEAR(v->gear_position, g, 1e-6);
  expect_matrix(slot(83)->local, mat4_rotation_x(-(1 - 0.1f * g)) * rest(83), "gear handle");
  const float c = 1 - 0.05f * g;
  EXPECT_NEAR(left.local.m[3][1], c * -1.2f, 1e-6);
  EXPECT_NEAR(right.local.m[3][1], c * -1.2f, 1e-6);
  EXPECT_NEAR(nose.local.m[3][1], c * -1.0f, 1e-6);

  // From 1.499 the position falls to 0.999 and 0.499; the next step would pass 0 and is held at
  // 0.01, where the remaining steps leave it.
  for (int i = 0; i < 5; ++i) step();
  EXPECT_FLOAT_EQ(v->gear_position, 0.01f) << "down and locked at the model's first time";

  v->animations_running = 0;
  v->gear_down = 0;
  step();
  EXPECT_FLOAT_EQ(v->gear_position, 0.01f) << "animations off: the gear stays";
  // The three bodies are locals, so the vehicle, which TearDown destroys later, must not keep
  // their addresses.
  v->main_gear_left = v->main_gear_right = v->nose_gear = nullptr;
}

TEST_F(part_animation_test, without_the_three_gear_slots_every_wheel_element_rises_from_its_classified_height) {
  rigid_body wheel_a, wheel_b, skid;
  wheel_a.kind = wheel_b.kind = element_wheel;
  skid.kind = element_point;
  wheel_a.rest_height = -0.8f;
  wheel_b.rest_height = -0.5f;
  skid.local.m[3][1] = -0.3f;
  v->element_list[0] = &wheel_a;
  v->element_list[1] = &skid;
  v->element_list[2] = &wheel_b;
  v->element_count = 3;
  v->main_gear_left = &wheel_a;  // two of the three slots only
  v->nose_gear = &wheel_b;
  v->gear_down = 0;
  step();
  EXPECT_FLOAT_EQ(v->gear_position, 0) << "no gear model: nothing moves";
  EXPECT_FLOAT_EQ(wheel_a.local.m[3][1], 0);

  v->gear_model = clock_model(v->model_frame, 3);
  step();
  const float c = 1 - 0.05f * 0.5f;
  EXPECT_NEAR(wheel_a.local.m[3][1], c * -0.8f, 1e-6);
  EXPECT_NEAR(wheel_b.local.m[3][1], c * -0.5f, 1e-6);
  EXPECT_FLOAT_EQ(skid.local.m[3][1], -0.3f) << "only wheels ride with the gear";
  v->element_list.fill(nullptr);
  v->element_count = 0;
  v->main_gear_left = v->nose_gear = nullptr;
}

// Both clocks move by 1 a step and wrap only once they leave their range. The engine's reaches 4
// and stays there for that step; the next makes 5 - 4 = 1. The wheels' starts at 0, so the first
// step gives -1 + 3 = 2, and a later 0 is kept as it is.
TEST_F(part_animation_test, the_engine_and_wheels_models_run_round_their_periods) {
  SHierarchy* engine = clock_model(v->model_frame, 4);
  SHierarchy* wheels = clock_model(v->model_frame, 3);
  ASSERT_NE(engine, nullptr);
  ASSERT_NE(wheels, nullptr);
  v->engine_model = engine;
  v->wheels_model = wheels;
  v->engine_power = 0.5f;
  v->on_ground = 1;
  v->forward_speed = -2;  // rolling backwards: the wheels' clock runs down
  struct row {
    float engine, wheels;
  };
  // Engine: + 4 x 0.5 x 0.5 a step, one period off past 4; wheels: -2 x 0.5
  // a step, one period on below 0.
  const row rows[] = {{1, 2}, {2, 1}, {3, 0}, {4, 2}, {1, 1}};
  for (const row& r : rows) {
    step();
    EXPECT_NEAR(v->engine_model_time, r.engine, 1e-5);
    EXPECT_NEAR(engine->last_time, r.engine, 1e-5);
    EXPECT_NEAR(v->wheels_model_time, r.wheels, 1e-5);
    EXPECT_NEAR(wheels->last_time, r.wheels, 1e-5);
  }
  v->engine_power = 0;
  v->forward_speed = 0;
  step();
  EXPECT_NEAR(v->engine_model_time, 1, 1e-5) << "a stopped engine stands";
  EXPECT_NEAR(v->wheels_model_time, 1, 1e-5);
}

TEST_F(part_animation_test, the_parachute_opens_half_a_unit_a_step_whatever_the_steps_length) {
  SHierarchy* canopy = clock_model(v->model_frame, 1.2f);
  ASSERT_NE(canopy, nullptr);
  v->parachute_model = canopy;
  step();
  EXPECT_FLOAT_EQ(v->parachute_time, 0) << "no drag element: the canopy stays packed";
  rigid_body chute;
  v->parachute_element = &chute;
  step();
  EXPECT_FLOAT_EQ(v->parachute_time, 0.5f);
  // This step lasts 40 ms, above the 30 ms minimum. Movement scaled by time would add only 5 x
  // 0.04 = 0.2 and end at 0.7, not 1.0.
  g_world.now_ms = v->parts_animated_at + 40;
  v->animate_parts();
  EXPECT_FLOAT_EQ(v->parachute_time, 1.0f);
  step();
  EXPECT_FLOAT_EQ(v->parachute_time, 1.199f) << "open at the period less 1 ms";
  EXPECT_FLOAT_EQ(canopy->last_time, 1.199f);
  // chute is a local too, so its address is cleared before the test body ends.
  v->parachute_element = nullptr;
}
