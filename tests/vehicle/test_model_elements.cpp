/*
 * Checks model_elements, the step that drives a vehicle from its list of elements, by the fields
 * it leaves on the vehicle, the root and the elements. The fixture starts from a boat with a root
 * only. A test hangs an element under it, which also lists the tree again, and mostly freezes the
 * root, so that the step can be called repeatedly with new inputs while the body stays put. Tests
 * for other kinds of vehicle change the type in place or make their own. One test leaves the root
 * free and runs a whole motor boat for thirty seconds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "app/globals.h"
#include "devices/sound_buffer.h"
#include "dynamics/rigid_body.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "support_elements.h"
#include "vehicle/model_elements.h"

namespace {

// v owns the vehicle, and root merely points at its main element, so root is valid only as long as
// v is.
struct model_elements_test : world_test {
  std::unique_ptr<vehicle> v;
  rigid_body* root = nullptr;

  void SetUp() override {
    world_test::SetUp();
    v = make_vehicle(vehicle_boat, 0, 0, 0);
    root = v->main_element;
  }
  // An element of `kind` following `control`, listed with the others.
  rigid_body* element(int32_t kind, int32_t control, float x = 0) {
    // The control is set before the listing, so the listing sees the element as finished. A second
    // element also matters in itself: a vehicle with one gets no step, which is why many tests add
    // a motor they never look at.
    rigid_body* e = root->add_point(x, 0, 0, kind, "element");
    e->control = control;
    list_and_classify(*v);
    return e;
  }
  // The root stays where it is: only the inputs are looked at.
  void freeze() { root->frozen = true; }
  // Counts the plays recorded for one slot. Each record holds its slot first, and the comparison
  // adds 1 or 0.
  int sounds_of(int slot) const {
    int n = 0;
    for (const auto& s : g_sounds) n += s.first == slot;
    return n;
  }
};

}  // namespace

TEST_F(model_elements_test, a_vehicle_of_one_element_gets_no_step) {
  v->element_count = 1;
  v->element_list[0] = root;
  const mat4 before = root->local;
  // The velocity is left alone, so a step that ran would rewrite this speed from it. Finding 3
  // again shows the early return.
  v->speed = 3;
  model_elements(*v);
  // Compared byte by byte: the root must not be touched at all, not even by rounding.
  EXPECT_EQ(std::memcmp(&before, &root->local, sizeof before), 0);
  EXPECT_FLOAT_EQ(v->speed, 3);
}

TEST_F(model_elements_test, thrusters_push_only_beyond_a_tenth_for_200_ms) {
  element(element_motor, control_engine);
  freeze();
  v->bow_thruster = 0.1f;
  model_elements(*v);
  EXPECT_EQ(root->external_left, 0);
  EXPECT_EQ(sounds_of(sound_slot_thruster), 0);

  v->bow_thruster = 0.11f;
  model_elements(*v);
  // With the root frozen the whole 0.2 s is still left after the step.
  EXPECT_FLOAT_EQ(root->external_left, 0.2f);
  // One percent of the weight, times thruster_power, times the lever.
  const float push = 0.01f * v->thruster_power * v->total_weight * 0.11f;
  EXPECT_NEAR(root->external_force.x, push, 1e-3f) << "sideways along the body's right axis";
  EXPECT_EQ(sounds_of(sound_slot_thruster), 1);
}

TEST_F(model_elements_test, reaction_control_needs_more_than_two_tenths) {
  element(element_motor, control_engine);
  freeze();
  v->has_rcs = 1;
  struct case_row {
    float stick_x, stick_y, rudder;
    vec3 rate;
  };
  const float t = g_world.frame_time;
  // Exactly 0.2 does nothing on any axis. Beyond it the rate changes by a fixed 0.2 per second
  // whatever the size of the input. stick_x acts about z, stick_y about x and the rudder about y,
  // each with the sign reversed.
  const case_row rows[] = {
      {0.2f, -0.2f, 0.2f, {}},
      {0.21f, 0, 0, {0, 0, -0.2f * t}},
      {-0.21f, 0, 0, {0, 0, 0.2f * t}},
      {0, 0.21f, 0, {-0.2f * t, 0, 0}},
      {0, -0.21f, -0.21f, {0.2f * t, -0.2f * t, 0}},
  };
  for (const case_row& r : rows) {
    // The kicks add up from call to call, so each row starts from no rotation and an empty sound
    // record.
    root->angular_velocity = {};
    g_sounds.clear();
    v->stick_x = r.stick_x;
    v->stick_y = r.stick_y;
    v->rudder = r.rudder;
    model_elements(*v);
    EXPECT_NEAR(root->angular_velocity.x, r.rate.x, 1e-6f) << r.stick_x << " " << r.stick_y;
    EXPECT_NEAR(root->angular_velocity.y, r.rate.y, 1e-6f);
    EXPECT_NEAR(root->angular_velocity.z, r.rate.z, 1e-6f);
    // One sound for each step that fires, even when two axes fire together as in the last row.
    EXPECT_EQ(sounds_of(sound_slot_thrust), vec3_length(r.rate) > 0 ? 1 : 0);
  }
}

TEST_F(model_elements_test, a_boat_lever_is_neutral_in_the_middle_and_reverse_does_nothing) {
  rigid_body* motor = element(element_motor, control_engine);
  freeze();
  struct case_row {
    float lever;
    bool reverse;
    float demand;
  };
  // Demand is 2 x lever - 1, so 0.5 is neutral and 0 full astern. The last row has reverse set and
  // still gives 1, because a boat goes astern by its lever.
  for (const case_row& r : {case_row{0.5f, false, 0}, {0, false, -1}, {1, false, 1}, {1, true, 1}}) {
    v->throttle = r.lever;
    v->engine_reverse = r.reverse;
    model_elements(*v);
    EXPECT_FLOAT_EQ(motor->throttle, r.demand) << r.lever;
  }
  // An airplane's reverse negates its lever.
  v->type = vehicle_airplane;
  v->throttle = 0.7f;
  v->engine_reverse = 1;
  model_elements(*v);
  EXPECT_FLOAT_EQ(motor->throttle, -0.7f);
}

TEST_F(model_elements_test, twin_throttles_serve_the_engines_by_side) {
  // The side comes from the sign of x, positive being right, and not from the order of adding.
  rigid_body* right = element(element_motor, control_engine, 1);
  rigid_body* left = element(element_motor, control_engine, -1);
  freeze();
  v->type = vehicle_airplane;
  v->twin_throttles = 1;
  v->throttle_right = 0.9f;
  v->throttle_left = 0.2f;
  model_elements(*v);
  EXPECT_FLOAT_EQ(right->throttle, 0.9f);
  EXPECT_FLOAT_EQ(left->throttle, 0.2f);
}

TEST_F(model_elements_test, sails_draw_only_off_the_wind) {
  rigid_body* main = element(element_wing, control_main);
  rigid_body* spin = element(element_wing, control_spin);
  freeze();
  struct case_row {
    float sideslip;
    bool spinnaker_up, main_active, spin_active;
  };
  // The mainsail draws at 0.3 but not at 0.2, on either side of the wind. The spinnaker needs to
  // be up and the wind far aft: 0.3 is too close even when it is up, and at 2.6 it stays idle
  // because it is down.
  const case_row rows[] = {{0.2f, true, false, false},  {-0.2f, true, false, false}, {0.3f, true, true, false},
                           {2.6f, false, true, false}, {-2.6f, true, true, true}};
  for (const case_row& r : rows) {
    v->sideslip = r.sideslip;
    v->spinnaker_up = r.spinnaker_up;
    model_elements(*v);
    EXPECT_EQ(main->active, r.main_active) << r.sideslip;
    EXPECT_EQ(spin->active, r.spin_active) << r.sideslip;
  }
}

TEST_F(model_elements_test, hull_drag_peaks_at_the_reference_speed) {
  rigid_body* hull = element(element_wing, control_hull);
  freeze();
  hull->wing_cd0 = 0.1f;
  v->reference_speed = 5;
  v->wave_drag_factor = 1;
  struct case_row {
    float speed, k;
  };
  // At the reference speed of 5 the factor is 4.5, so the extra drag is 0.1 x 3.5 = 0.35. At rest
  // it is 0, and at ten times the reference speed the factor has settled at 2.
  for (const case_row& r : {case_row{5, 4.5f}, {0, 1}, {50, 2}}) {
    v->speed = r.speed;
    // The tail rewrites the speed from the velocity; the drag uses the
    // speed as it was before the step.
    v->velocity = {0, 0, r.speed};
    model_elements(*v);
    EXPECT_NEAR(hull->extra_drag, 0.1f * (r.k - 1), 1e-4f) << r.speed;
  }
}

TEST_F(model_elements_test, an_aircraft_vector_nozzle_enables_reaction_control_past_nine_tenths) {
  element(element_motor, control_vector);
  freeze();
  v->type = vehicle_airplane;
  v->has_rcs = 1;
  // Exactly nine tenths is not enough: the step clears has_rcs although the test has just set it.
  // The nozzle thus decides the flag at each step, in both directions.
  v->flaps_lever = 0.9f;
  model_elements(*v);
  EXPECT_EQ(v->has_rcs, 0);
  v->flaps_lever = 0.95f;
  model_elements(*v);
  EXPECT_EQ(v->has_rcs, 1);
}

TEST_F(model_elements_test, airplane_stick_shaping_reduces_inputs_only_when_fast_in_dense_air) {
  element(element_motor, control_engine);
  freeze();
  v->type = vehicle_airplane;
  v->reference_speed = 20;
  v->air_density = 1.2f;
  v->speed = 20;  // k = 1.2 * 20 / 36 < 1
  v->stick_x = 0.5f;
  model_elements(*v);
  EXPECT_FLOAT_EQ(v->stick_x, 0.5f);
  v->speed = 60;  // k = 2
  v->velocity = {0, 0, 60};
  model_elements(*v);
  // The divisor 36 is 1.8 x the reference speed. With k = 2 the stick becomes 0.5 squared over 2.
  // It starts from the 0.5 that the slower step left unchanged.
  EXPECT_NEAR(v->stick_x, 0.125f, 1e-5f);
}

TEST_F(model_elements_test, the_hook_is_attached_only_over_a_deck_with_the_hook_down) {
  element(element_motor, control_engine);
  freeze();
  auto carrier = make_vehicle(vehicle_boat, 0, 0, 0);
  carrier->tow_cable = add_line(*carrier, 0, 1, 0, element_cable, "tow_cable");
  v->hook_cable = add_line(*v, 0, -0.5f, -2, element_hook, "hook_cable");
  // deck_vehicle counts from one, so 1 means slot 0 and 0 means no deck.
  g_scene.vehicles[0] = carrier.get();
  g_scene.vehicle_count = 1;
  struct case_row {
    int32_t deck;
    bool hook_down, attached;
  };
  for (const case_row& r : {case_row{0, true, false}, {1, false, false}, {1, true, true}}) {
    // Undoes a catch from the row before, since cable and hook both remember it.
    carrier->tow_cable->attached_body = nullptr;
    v->hook_attached = 0;
    g_world.deck_vehicle = r.deck;
    v->hook_down = r.hook_down;
    // Set in every row, so only the deck and the hook lever decide the outcome.
    root->point_touchdown = true;
    model_elements(*v);
    EXPECT_EQ(carrier->tow_cable->attached_body == v->hook_cable, r.attached) << r.deck << r.hook_down;
    EXPECT_EQ(v->hook_attached != 0, r.attached);
  }
  EXPECT_STREQ(g_world.status_text, "Hook Attached");
  // The cable's limit is set from the weight of the aircraft it has caught.
  EXPECT_FLOAT_EQ(carrier->tow_cable->line_max_force, v->total_weight);
  // The scene holds a bare pointer to the carrier, which is freed when the test ends, so the slot
  // is emptied first.
  g_scene.vehicles[0] = nullptr;
  g_scene.vehicle_count = 0;
  g_world.deck_vehicle = 0;
}

TEST_F(model_elements_test, a_submarine_below_half_ballast_makes_no_splash) {
  element(element_wing, control_hull);
  freeze();
  v->type = vehicle_submarine;
  v->splash_threshold = 0.5f;
  v->waterline_height = 1;
  // The frame sits a metre under the sea: the bow is deep in.
  v->frame->set_position(0, -1, 0);
  v->frame->update_world();
  // The root gets the frame's new placement, so both agree on the depth.
  root->local = v->frame->local;
  v->buoyancy_level = 0.4f;
  model_elements(*v);
  EXPECT_EQ(sounds_of(sound_slot_splash), 0);
  // Only the ballast changes, from 0.4 to 0.6, so the splash that now sounds is due to passing one
  // half.
  v->buoyancy_level = 0.6f;
  model_elements(*v);
  EXPECT_EQ(sounds_of(sound_slot_splash), 1);
}

TEST_F(model_elements_test, the_ballast_sound_goes_through_the_vehicle_sounds) {
  element(element_balloon, control_flow);
  freeze();
  sound_buffer flow_sound;
  v->sound_buffers[sound_slot_thrust] = &flow_sound;
  v->ballast_flow = -1;
  v->buoyancy_level = 0.5f;
  model_elements(*v);
  EXPECT_EQ(sounds_of(sound_slot_thrust), 1) << "played by the manager, which keeps the sound switch";
  // A flow of -1 empties a tenth of the ballast range per second, so one step takes off 0.1 x the
  // frame time.
  EXPECT_NEAR(v->buoyancy_level, 0.5f - 0.1f * g_world.frame_time, 1e-6f);
  // The buffer is local to this test while the vehicle belongs to the fixture and outlives it, so
  // the pointer is cleared before the buffer goes.
  v->sound_buffers[sound_slot_thrust] = nullptr;
}

TEST_F(model_elements_test, the_motor_boat_runs_at_speed_on_the_element_model) {
  give_motor_boat_elements(*v);
  v->throttle = 1;
  run(*v, 30);
  // The bounds are wide on purpose: the run shows that the element tree floats, makes way and
  // stays at the surface, not an exact speed.
  EXPECT_GT(v->speed, 3.0f);
  EXPECT_LT(v->speed, 15.0f);
  EXPECT_GT(v->rpm, 1000.0f);
  EXPECT_TRUE(v->in_water);
  EXPECT_GT(v->frame->world_z(), 50.0f);
  EXPECT_NEAR(v->frame->world_y(), 0, 1.0f);
}

// A car's speed is its way over the ground, as its speedometer and its
// wheels know it; an aircraft's is its way through the air. A car parked
// with the wind behind it read -5.3 kt.
TEST_F(model_elements_test, a_cars_speed_is_over_the_ground_and_an_aircrafts_through_the_air) {
  struct speed_case {
    const char* what;
    int32_t type;
    float moving, wind;  // m/s along the vehicle's forward axis
    float speed;
  };
  // Speed through the air is motion minus wind, so the parked plane reads 0 - (-2.7) = 2.7. The
  // car running at 5 with a wind of 5 would read 0 that way, yet has to show 5.
  const speed_case cases[] = {
      {"a car parked in a breeze from ahead", vehicle_car, 0, -2.7f, 0},
      {"a car parked with the wind behind it", vehicle_car, 0, 2.7f, 0},
      {"a car running before the wind", vehicle_car, 5, 5, 5},
      {"a plane parked in a breeze from ahead", vehicle_airplane, 0, -2.7f, 2.7f},
  };
  for (const speed_case& c : cases) {
    SCOPED_TRACE(c.what);
    auto car = make_vehicle(c.type, 0, 0, 0);
    rigid_body* body = car->main_element;
    // A second element, without which the step would return before it sets the speed.
    body->add_point(1, 0, 0, element_point, "a");
    list_and_classify(*car);
    body->frozen = true;
    const vec3 forward = car->frame->world_forward();
    // Motion and wind both lie along the forward axis, so the expected speeds are plain sums
    // without a sideways part.
    car->velocity = forward * c.moving;
    car->wind = forward * c.wind;
    model_elements(*car);
    EXPECT_NEAR(car->speed, c.speed, 1e-3f);
  }
}
