// A vehicle's effect files, its water effects and their driving each step,
// the heat glow, trails and the bow-wave source, on vehicles made here with
// frames and a model box of their own.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "effects/flame.h"
#include "effects/smoke.h"
#include "effects/sprinkle.h"
#include "ocean_sky/sea.h"
#include "ocean_sky/wake.h"
#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "support_vehicle.h"
#include "vehicle/vehicle_presentation.h"

namespace {

constexpr float pi = 3.14159265f;

struct effects_test : vehicle_test {
  std::unique_ptr<vehicle> v;
  void SetUp() override {
    vehicle_test::SetUp();
    g_world.now_ms = 10000;
    g_world.fog_air = 10000;
    g_world.fog_alt = 1000;
    v = boat("Tug", vehicle_boat);
  }
  void TearDown() override {
    v.reset();
    vehicle_test::TearDown();
  }
  // A vehicle with its frames and a model box 4 m wide (x -2..2), 3 m high
  // (y -1..2) and 12 m long (z -5..7); its size 12 m.
  static std::unique_ptr<vehicle> boat(const char* name, int32_t type) {
    auto b = make(name);
    give_frames(*b);
    b->type = type;
    EXPECT_EQ(create_hierarchy(b->model_frame, &b->model), S_OK);
    b->model->box_min = {-2, -1, -5};
    b->model->box_max = {2, 2, 7};
    b->model_size = 12;
    return b;
  }
  void flames_file(const std::string& text) { write("vehicles/Tug/flames.cfg", text); }
  void smokes_file(const std::string& text) { write("vehicles/Tug/smokes.cfg", text); }
  // Six numbers, each followed by a word: x, y and z, diameter, temperature in kelvin and smoke.
  // The y and z are 0, so tests tell flames apart by x.
  static std::string flame_entry(float x, float diameter, float kelvin, float smoke) {
    return std::to_string(x) + " x 0 y 0 z " + std::to_string(diameter) + " d " + std::to_string(kelvin) + " t " +
           std::to_string(smoke) + " s\n";
  }
  // In smokes.cfg the value stands before its key, and [smoke_s] closes a block, so the other keys
  // must come ahead of it.
  static std::string smoke_block(const std::string& keys) { return keys + " 1.5 [smoke_s]\n"; }
};

// A frame that keeps the texture effects given to it.
struct effect_recorder : frame {
  struct call {
    float a, b;
    std::string texture;
  };
  std::vector<call> calls;
  // Copies the text, as the caller's buffer need not outlive the call, and turns a null texture
  // into an empty string, since std::string cannot be built from a null pointer.
  void set_effect(float a, float b, const char* texture) override { calls.push_back({a, b, texture ? texture : ""}); }
};

}  // namespace

// ---------------------------------------------------------------- flames.cfg

TEST_F(effects_test, flames_take_wien_wavelength_diameter_and_trail_flag) {
  // The wavelength is half of 2898 over the temperature: 2898 K gives 0.5 and 1449 K gives 1.0.
  // The last number, 0 or 2 here, decides the trail.
  flames_file("2 flames\n" + flame_entry(1.5f, 0.8f, 2898, 0) + flame_entry(-1.5f, 0.4f, 1449, 2));
  ASSERT_TRUE(v->read_flames());
  ASSERT_EQ(v->flame_count, 2);
  const flame& a = *v->flames[0];
  EXPECT_FLOAT_EQ(a.peak_wavelength, 0.5f);
  EXPECT_FALSE(a.smokes) << "smoke 0 leaves no trail";
  EXPECT_FLOAT_EQ(a.diameter, 0.8f);
  EXPECT_FLOAT_EQ(a.local_x(), 1.5f);
  EXPECT_EQ(a.parent, v->effects_frame);
  EXPECT_FLOAT_EQ(v->flames[1]->peak_wavelength, 1.0f);
  EXPECT_TRUE(v->flames[1]->smokes);
}

// A flame is made from a whole entry: the announced count is an upper bound, cut to 24, and
// reading ends early where the file does. Such contents still return true; false is expected when
// there is no file.
TEST_F(effects_test, flame_counts_stop_at_24_at_the_end_of_the_file_and_below_zero) {
  std::string thirty = "30 flames\n";
  for (int i = 0; i < 30; ++i) thirty += flame_entry(0, 1, 2000, 0);
  struct {
    const char* what;
    std::string text;
    int32_t made;
  } cases[] = {
      {"thirty", thirty, 24},
      {"three announced, one and a half written", "3 f\n" + flame_entry(0, 1, 2000, 0) + "1 x 2 y 3 z", 1},
      {"a negative count", "-4 f\n" + flame_entry(0, 1, 2000, 0), 0},
      {"no label after the count", "2", 0},
  };
  for (const auto& c : cases) {
    auto b = boat("Tug", vehicle_boat);
    flames_file(c.text);
    EXPECT_TRUE(b->read_flames()) << c.what;
    EXPECT_EQ(b->flame_count, c.made) << c.what;
    EXPECT_EQ(b->effects_frame->child_count, c.made) << c.what;
  }
  auto b = boat("Tug", vehicle_boat);
  write("vehicles/Tug/flames.cfg", "");
  std::filesystem::remove(root + "/vehicles/Tug/flames.cfg");
  EXPECT_FALSE(b->read_flames()) << "no file";
  EXPECT_EQ(b->flame_count, 0);
}

TEST_F(effects_test, a_flame_without_a_temperature_burns_at_2500_kelvin_with_a_log_line) {
  // Used as they stand, 0 would divide by zero and -300 would give a negative wavelength; both are
  // replaced by 2500, which gives 0.5 x 2898 / 2500 = 0.5796.
  flames_file("2 f\n" + flame_entry(0, 1, 0, 0) + flame_entry(0, 1, -300, 0));
  ASSERT_TRUE(v->read_flames());
  ASSERT_EQ(v->flame_count, 2);
  for (int i = 0; i < 2; ++i) EXPECT_FLOAT_EQ(v->flames[static_cast<size_t>(i)]->peak_wavelength, 0.5f * 2898 / 2500);
  EXPECT_TRUE(log_has("Flame 0 of vehicles\\Tug\\flames.cfg has no temperature: taken as 2500 K"));
  EXPECT_TRUE(log_has("Flame 1 of"));
}

// ---------------------------------------------------------------- smokes.cfg

TEST_F(effects_test, smoke_blocks_by_vehicle_type_horn_and_idle) {
  // Four blocks, each ending at [smoke_s]: a plain one, a horn marked by a negative red, an idle
  // one, and a horn marked by its key. [SMOKE_R] shows that upper case is read too, and [unknown]
  // that a strange key is passed over.
  const std::string text = smoke_block("1 [smoke_x] 2 [smoke_y] 3 [smoke_z] 300 [smoke_r] 40 [smoke_g] 50 [smoke_b]") +
                           "-100 [SMOKE_R] 0 [smoke_g] 0 [smoke_b]\n2 [smoke_s]\n" + "7 [is_idle] -2 [smoke_s]\n" +
                           "1 [is_horn] 300 [smoke_n] 1 [is_plume] 9 [unknown] 1 [smoke_s]\n";
  smokes_file(text);
  v->scale_factor = 2;
  ASSERT_TRUE(v->read_smokes());
  ASSERT_EQ(v->smoke_count, 4);
  const smoke& plain = *v->smokes[0];
  EXPECT_FALSE(plain.horn_smoke);
  EXPECT_FALSE(plain.idle_smoke);
  EXPECT_EQ(plain.colour_r, 255);
  EXPECT_EQ(plain.colour_g, 40);
  EXPECT_EQ(plain.configured_count, 32) << "a boat's default";
  EXPECT_FLOAT_EQ(plain.rise_speed, 7.5f);
  EXPECT_FLOAT_EQ(plain.growth, 1.5f);
  EXPECT_FLOAT_EQ(plain.start_size, 1.5f);
  EXPECT_FLOAT_EQ(plain.local_z(), 6) << "positions scaled by [scale_factor]";
  EXPECT_STREQ(plain.name, "[Smoke]") << "initialised";

  const smoke& horn = *v->smokes[1];
  EXPECT_TRUE(horn.horn_smoke) << "a negative colour marks a horn";
  EXPECT_EQ(horn.colour_r, 100);
  EXPECT_EQ(horn.configured_count, 128);
  const smoke& idle = *v->smokes[2];
  EXPECT_TRUE(idle.idle_smoke);
  EXPECT_FLOAT_EQ(idle.start_size, 2) << "a negative size marks an idle emitter";
  // The first block set x to 1, which scaled would be 2; an x left over from it would show here.
  EXPECT_FLOAT_EQ(idle.local_x(), 0) << "every smoke starts with all values 0";
  EXPECT_EQ(v->smokes[3]->configured_count, 255);
  EXPECT_TRUE(v->smokes[3]->horn_smoke);

  auto plane = boat("Tug", vehicle_airplane);
  // The same size of 1.5 is read again for an aeroplane, which has other defaults: 128 particles
  // against 32, no rise, and growth 3 against 1.5.
  smokes_file(smoke_block(""));
  ASSERT_TRUE(plane->read_smokes());
  ASSERT_EQ(plane->smoke_count, 1);
  EXPECT_EQ(plane->smokes[0]->configured_count, 128);
  EXPECT_FLOAT_EQ(plane->smokes[0]->rise_speed, 0);
  EXPECT_FLOAT_EQ(plane->smokes[0]->growth, 3);
}

// One block gets through even when [smokes_num] is 0 or -3, just as with 1. Without the key, or
// with 40, the limit is 24. A block that the file breaks off before its [smoke_s] does not count.
TEST_F(effects_test, smoke_counts_follow_smokes_num_and_the_end_of_the_file) {
  std::string thirty;
  for (int i = 0; i < 30; ++i) thirty += smoke_block("");
  struct {
    const char* what;
    std::string text;
    int32_t made;
  } cases[] = {
      {"ending in the middle of a block", smoke_block("") + smoke_block("") + "1 [smoke_x] 2", 2},
      {"[smokes_num] 0 before the first block", "0 [smokes_num]\n" + thirty, 1},
      {"[smokes_num] 1", "1 [smokes_num]\n" + thirty, 1},
      {"a negative [smokes_num]", "-3 [smokes_num]\n" + thirty, 1},
      {"[smokes_num] 3", "3 [smokes_num]\n" + thirty, 3},
      {"[smokes_num] 40 and thirty blocks", "40 [smokes_num]\n" + thirty, 24},
      {"no [smokes_num]", thirty, 24},
      {"a key without a value", "[smoke_s]", 0},
  };
  for (const auto& c : cases) {
    auto b = boat("Tug", vehicle_boat);
    smokes_file(c.text);
    EXPECT_TRUE(b->read_smokes()) << c.what;
    EXPECT_EQ(b->smoke_count, c.made) << c.what;
  }
}

// ---------------------------------------------------------------- effects.cfg

TEST_F(effects_test, texture_effects_pass_b_then_a_and_stay_inside_the_vehicle_folder) {
  auto* sail = new effect_recorder;
  attach_created_frame(v->model_frame, sail, "sail_main");
  // After a leading count, an entry is a frame name, two numbers and a texture. The path with dots
  // and the absolute one are refused, each with a log line, while a subfolder such as maps is
  // accepted. The hull entry lacks its texture and ends the reading.
  write("vehicles/Tug/effects.cfg",
        "5\nsail 0.25 0.75 canvas.dds\nsail 1 1 ..\\..\\secret.dds\nsail 1 1 /etc/passwd\nsail 0.5 0.1 "
        "maps\\weave.dds\nhull 1 1\n");
  v->read_effects();
  ASSERT_EQ(sail->calls.size(), 2u) << "two refused, the fifth entry cut off by the end of the file";
  // The file gives 0.25 and then 0.75, and set_effect receives them the other way round.
  EXPECT_FLOAT_EQ(sail->calls[0].a, 0.75f);
  EXPECT_FLOAT_EQ(sail->calls[0].b, 0.25f);
  EXPECT_EQ(sail->calls[0].texture, "vehicles\\Tug\\canvas.dds");
  EXPECT_EQ(sail->calls[1].texture, "vehicles\\Tug\\maps\\weave.dds");
  EXPECT_TRUE(log_has("Texture ..\\..\\secret.dds refused in vehicles\\Tug\\effects.cfg"));
  EXPECT_TRUE(log_has("Texture /etc/passwd refused"));

  write("vehicles/Tug/effects.cfg", "99999999\nsail 1 1 a.dds\n");
  v->read_effects();
  // The recorder still holds the two calls from before, so 3 means one new call: reading stops at
  // the end of the file and does not run the 99999999 rounds announced.
  EXPECT_EQ(sail->calls.size(), 3u) << "a huge count stops at the end";
}

// ---------------------------------------------------------------- water effects

TEST_F(effects_test, water_effects_by_type) {
  const float wake_size = pi * std::sqrt(12.0f);
  v->wave_scale = 0.5f;
  v->splash_scale = 2;
  v->create_water_effects();
  ASSERT_NE(v->stern_wake, nullptr);
  EXPECT_FALSE(v->stern_wake->single);
  EXPECT_FLOAT_EQ(v->stern_wake->segment_length, wake_size);
  EXPECT_FLOAT_EQ(v->stern_wake->half_width, 0);
  ASSERT_NE(v->propeller_wake, nullptr);
  EXPECT_TRUE(v->propeller_wake->single);
  EXPECT_FLOAT_EQ(v->propeller_wake->half_width, 1);
  EXPECT_FLOAT_EQ(v->propeller_wake->local_z(), -3.75f);
  ASSERT_NE(v->bow_thruster_wake, nullptr);
  v->frame->update_world();
  // The thrusters sit three quarters of the half length either side of the box's middle. The
  // middle is (-5 + 7) / 2 = 1, which puts the bow one at 5.5 and the stern one at -3.5.
  EXPECT_FLOAT_EQ(v->bow_thruster_wake->local_z(), 1 + 0.75f * 6);
  EXPECT_FLOAT_EQ(v->stern_thruster_wake->local_z(), 1 - 0.75f * 6);
  EXPECT_FLOAT_EQ(v->bow_thruster_wake->half_width, 0.6f);
  EXPECT_NEAR(v->bow_thruster_wake->world_forward().x, 1, 1e-5) << "turned across the hull";
  ASSERT_NE(v->bow_spray, nullptr);
  EXPECT_EQ(v->bow_spray->kind, sprinkle_kind_bow_spray);
  EXPECT_FLOAT_EQ(v->bow_spray->sprite_size, 0.25f * 0.5f * std::sqrt(12.0f));
  EXPECT_FLOAT_EQ(v->bow_spray->spray_width, 0);
  // The texture tried (and missing in this folder) names where it was looked for.
  EXPECT_TRUE(log_has("Failed to load graphics\\bsplash.dds"));
  ASSERT_NE(v->splash, nullptr);
  EXPECT_EQ(v->splash->kind, sprinkle_kind_splash);
  EXPECT_EQ(v->splash->count, 255);
  EXPECT_FLOAT_EQ(v->splash->burst_size, 8);
  EXPECT_FLOAT_EQ(v->splash->sprite_size, 0.48f);
  EXPECT_FALSE(v->splash->remove_when_done);
  EXPECT_EQ(v->effects_frame->child_count, 6);

  auto cat = boat("Cat", vehicle_boat);
  cat->has_catamaran = 1;
  write("vehicles/Cat/bsplash.dds", "x");
  cat->create_water_effects();
  EXPECT_FLOAT_EQ(cat->stern_wake->half_width, 0.35f * 4);
  EXPECT_FLOAT_EQ(cat->bow_spray->spray_width, 0.85f * 4);
  EXPECT_TRUE(log_has("Failed to load vehicles\\Cat\\bsplash.dds")) << "the vehicle's own first";

  auto car = boat("Jeep", vehicle_car);
  car->wave_scale = 0.5f;
  car->create_water_effects();
  // For a car the wave scale counts in the wake's width, 0.25 x 0.5 x 4 = 0.5, and the wake starts
  // at the front of the box, z 7.
  EXPECT_FLOAT_EQ(car->stern_wake->half_width, 0.25f * 0.5f * 4);
  EXPECT_FLOAT_EQ(car->stern_wake->local_z(), 7);
  EXPECT_EQ(car->splash, nullptr);
  EXPECT_EQ(car->bow_thruster_wake, nullptr);
  EXPECT_FLOAT_EQ(car->bow_spray->local_z(), 5.25f);
  EXPECT_FLOAT_EQ(car->bow_spray->spray_width, 4);
  EXPECT_EQ(car->effects_frame->child_count, 3);

  auto plane = boat("Cub", vehicle_airplane);
  plane->main_gear_x = 1.5f;
  plane->create_water_effects();
  EXPECT_EQ(plane->effects_frame->child_count, 1) << "only the bow spray";
  // The spray is twice main_gear_x wide, 2 x 1.5 = 3, and starts at the front of the box.
  EXPECT_FLOAT_EQ(plane->bow_spray->spray_width, 3);
  EXPECT_FLOAT_EQ(plane->bow_spray->local_z(), 7);
}

// The effects exist before the hull setting changes, so build_by_type must adjust those already
// there. Switching back checks that the single hull's width of 0 is set again and not just
// skipped.
TEST_F(effects_test, rebuilding_a_boat_spaces_its_wake_and_spray_for_its_hulls) {
  v->create_water_effects();
  v->has_catamaran = 1;
  v->build_by_type();
  EXPECT_FLOAT_EQ(v->stern_wake->half_width, 0.35f * 4) << "from both hulls";
  EXPECT_FLOAT_EQ(v->bow_spray->spray_width, 0.85f * 4);
  v->has_catamaran = 0;
  v->build_by_type();
  EXPECT_FLOAT_EQ(v->stern_wake->half_width, 0);
  EXPECT_FLOAT_EQ(v->bow_spray->spray_width, 0);
}

TEST_F(effects_test, propeller_parts_get_bubbles) {
  frame_node* prop = nullptr;
  ASSERT_TRUE(create_frame(v->model_frame, &prop, "prop0"));
  prop->box_min = {-0.5f, -0.5f, 0};
  prop->box_max = {0.5f, 0.5f, 0.1f};
  v->part_slots[25] = prop;
  // The bubbles are placed from this rest matrix, hence their z of -4; the propeller frame itself
  // was left where it was created.
  v->part_rest_matrices[25] = mat4_translation(0.5f, -1, -4);
  v->create_water_effects();
  ASSERT_EQ(v->smoke_count, 1);
  const smoke& s = *v->smokes[0];
  EXPECT_TRUE(s.underwater);
  EXPECT_FLOAT_EQ(s.start_size, 0.25f);
  EXPECT_FLOAT_EQ(s.growth, 0.125f);
  EXPECT_FLOAT_EQ(s.local_z(), -4);
  EXPECT_EQ(s.colour_g, 255);

  auto attached = boat("Tug", vehicle_boat);
  attached->attach_props = 1;
  // The slot borrows a frame from the first vehicle's tree. Both vehicles thus have a filled slot,
  // and the lack of bubbles here comes from attach_props alone.
  attached->part_slots[25] = prop;
  attached->create_water_effects();
  EXPECT_EQ(attached->smoke_count, 0);
  attached->part_slots[25] = nullptr;
  v->part_slots[25] = nullptr;
}

// The hull reaches from y -1 to 2. A sea at 0 cuts through it; at -20 the hull is clear above it,
// at 5 the sea is over its top, and neither counts as moving in water. Spray and stern wake also
// need speed: 2 is enough, 0.5 is not.
TEST_F(effects_test, spray_and_wakes_emit_only_moving_in_water) {
  v->create_water_effects();
  v->frame->update_world();
  v->engine_on = 1;
  struct {
    float sea, speed;
    bool moving, wet;
  } cases[] = {{0, 2, true, true}, {0, 0.5f, false, true}, {-20, 2, false, false}, {5, 2, false, false}};
  for (const auto& c : cases) {
    v->sea_altitude = c.sea;
    v->forward_speed = c.speed;
    v->update_water_effects();
    EXPECT_EQ(v->bow_spray->emitting, c.moving) << c.sea << " " << c.speed;
    EXPECT_EQ(v->stern_wake->emitting, c.moving) << c.sea << " " << c.speed;
    EXPECT_EQ(v->propeller_wake->emitting, c.wet) << c.sea;
  }
  v->sea_altitude = 0;
  v->update_water_effects();
  EXPECT_TRUE(v->bow_spray->active) << "near the water and close";
  v->sea_altitude = -20;
  v->update_water_effects();
  EXPECT_FALSE(v->bow_spray->active);
  v->sea_altitude = 0;
  // One metre beyond 25 times the 12 m size, so 301, with the sea back at 0 so that the distance
  // alone decides.
  v->frame->camera_distance = 25 * 12 + 1;
  v->update_water_effects();
  EXPECT_FALSE(v->bow_spray->active) << "too far to see";
}

TEST_F(effects_test, propeller_and_thruster_wash) {
  v->create_water_effects();
  v->frame->update_world();
  v->engine_on = 1;
  v->throttle = 0.5f;
  v->update_water_effects();
  EXPECT_FLOAT_EQ(vec3_length(v->propeller_wake->wash), 0) << "throttle 0.5 is stop";
  v->throttle = 1;
  v->update_water_effects();
  EXPECT_FLOAT_EQ(v->propeller_wake->wash.z, -5) << "5 m/s astern at full throttle";
  v->engine_on = 0;
  v->update_water_effects();
  EXPECT_FLOAT_EQ(vec3_length(v->propeller_wake->wash), 0) << "engine off";

  // The engine is still off here, so the thrusters work without it. The wash has the opposite sign
  // to the setting: 0.5 gives -0.5 along x. A setting of 0.05 is too small to emit.
  v->bow_thruster = 0.5f;
  v->stern_thruster = 0.05f;
  v->update_water_effects();
  EXPECT_TRUE(v->bow_thruster_wake->emitting);
  EXPECT_FLOAT_EQ(v->bow_thruster_wake->wash.x, -0.5f);
  EXPECT_FALSE(v->stern_thruster_wake->emitting) << "below a tenth";
}

TEST_F(effects_test, smoke_rates_for_horn_idle_engine_and_twin_sides) {
  // In order: a horn (negative red), an idle smoke (negative size), and two engine smokes of 40
  // particles at x 2 and -2, right and left.
  smokes_file("-1 [smoke_r] 1 [smoke_s]\n-1 [smoke_s]\n2 [smoke_x] 40 [smoke_n] 1 [smoke_s]\n-2 [smoke_x] 40 "
              "[smoke_n] 1 [smoke_s]\n");
  ASSERT_TRUE(v->read_smokes());
  ASSERT_EQ(v->smoke_count, 4);
  smoke& horn = *v->smokes[0];
  smoke& idle = *v->smokes[1];
  smoke& right = *v->smokes[2];
  smoke& left = *v->smokes[3];
  v->horn_until = g_world.now_ms + 1000;
  v->engine_on = 1;
  v->engine_power = 0.5f;
  v->update_water_effects();
  EXPECT_EQ(horn.particle_count, 128);
  EXPECT_FLOAT_EQ(horn.birth_age, 0) << "a horn signal just begun";
  EXPECT_EQ(idle.particle_count, 32);
  EXPECT_FLOAT_EQ(idle.birth_age, 0);
  EXPECT_EQ(right.particle_count, 20);
  EXPECT_FLOAT_EQ(right.birth_age, 0.25f);
  // The clock now equals horn_until exactly, and that already counts as the end of the signal.
  g_world.now_ms += 1000;
  v->engine_on = 0;
  v->update_water_effects();
  // Silence is made by the birth age and not by an empty count: a particle born as old as 128 of
  // the longest spacings has no life left to show.
  EXPECT_FLOAT_EQ(horn.birth_age, 128 * horn.max_spacing) << "the longest life when the signal ends";
  // Whatever spacing the emitter's speed gives next, a silent horn's puff
  // is born faded out.
  for (const float spacing : {0.001f, 0.2f, 0.7f, horn.max_spacing}) {
    smoke_particle p;
    p.age = horn.birth_age;
    p.spacing = spacing;
    EXPECT_FLOAT_EQ(horn.fade_of(p), 0) << spacing;
  }
  EXPECT_FLOAT_EQ(idle.birth_age, 32);
  // Each smoke takes the power of its own side, told by the sign of x: 40 x 1 = 40 on the right,
  // 40 x 0.25 = 10 on the left.
  v->twin_throttles = 1;
  v->engine_power_right = 1;
  v->engine_power_left = 0.25f;
  v->update_water_effects();
  EXPECT_EQ(right.particle_count, 40);
  EXPECT_EQ(left.particle_count, 10);
}

// ---------------------------------------------------------------- flames, glow, trails

TEST_F(effects_test, boat_flames_follow_their_engine) {
  // The sign of x gives the engine: 1 is right, -1 is left. At full throttle the flame is as wide
  // as its diameter, 2, and four times as long, 8.
  flames_file("2 f\n" + flame_entry(1, 2, 2000, 0) + flame_entry(-1, 2, 2000, 0));
  ASSERT_TRUE(v->read_flames());
  flame& right = *v->flames[0];
  flame& left = *v->flames[1];
  v->engine_on = 1;
  v->throttle = 1;
  v->update_effects();
  EXPECT_FLOAT_EQ(right.size_x, 2);
  EXPECT_FLOAT_EQ(right.size_z, 8);
  v->throttle = 0.5f;
  v->update_effects();
  EXPECT_FLOAT_EQ(right.size_y, 0) << "a boat's half throttle is stop";
  v->twin_throttles = 1;
  // A boat's throttle counts from 0.5 up: (0.75 - 0.5) x 2 = 0.5, and half of the diameter 2 is 1.
  // The left one, at 1, burns at full size.
  v->throttle_right = 0.75f;
  v->throttle_left = 1;
  v->update_effects();
  EXPECT_FLOAT_EQ(right.size_x, 1);
  EXPECT_FLOAT_EQ(left.size_x, 2);
  v->engine_on = 0;
  v->update_effects();
  EXPECT_FLOAT_EQ(left.size_z, 0);
}

TEST_F(effects_test, a_balloon_burner_flame_burns_up_with_the_burner_lever_while_there_is_fuel) {
  flames_file("1 f\n" + flame_entry(0, 0.5f, 2400, 0));
  ASSERT_TRUE(v->read_flames());
  flame& burner = *v->flames[0];
  v->is_hot_air = 1;
  v->engine_on = 0;
  v->throttle = 1;
  v->fuel_left = 10;
  // Negative flow means burning, and its amount scales the diameter: 0.5 x 0.5 = 0.25. A flow of 0
  // or above, or an empty tank, puts the flame out although the throttle stands at 1.
  const struct {
    float flow, fuel, size;
  } cases[] = {{-1, 10, 0.5f}, {-0.5f, 10, 0.25f}, {0, 10, 0}, {1, 10, 0}, {-1, 0, 0}};
  for (const auto& c : cases) {
    v->ballast_flow = c.flow;
    v->fuel_left = c.fuel;
    v->update_effects();
    EXPECT_FLOAT_EQ(burner.size_x, c.size) << c.flow << " " << c.fuel;
    EXPECT_FLOAT_EQ(burner.size_z, 4 * c.size) << c.flow << " " << c.fuel;
  }
  burner.update_world();
  EXPECT_NEAR(burner.local.m[2][1], 1, 1e-5f) << "the cone points up";
}

TEST_F(effects_test, heat_glow_shows_below_1_2_micrometres_along_the_motion) {
  ASSERT_EQ(create_flame(v->effects_frame, &v->exhaust_flame), S_OK);
  flame& glow = *v->exhaust_flame;
  v->frame->update_world();
  v->velocity = {300, 0, 0};
  v->glow_wavelength = 1.19f;
  v->update_effects();
  EXPECT_TRUE(glow.active);
  EXPECT_FLOAT_EQ(glow.peak_wavelength, 1.19f);
  EXPECT_FLOAT_EQ(glow.size_x, 1.25f * 7) << "sideways motion: the box length across";
  EXPECT_FLOAT_EQ(glow.size_z, 1.25f * 7);
  EXPECT_NEAR(glow.local.m[2][0], 1, 1e-5) << "the cone along the motion";
  // A zero velocity has no direction, and normalising it would divide by zero; the last
  // orientation stays, and the size must stay finite.
  v->velocity = {0, 0, 0};
  v->update_effects();
  EXPECT_NEAR(glow.local.m[2][0], 1, 1e-5) << "standing still keeps the last orientation";
  EXPECT_TRUE(std::isfinite(glow.size_x));
  v->glow_wavelength = 1.2f;
  v->update_effects();
  EXPECT_FALSE(glow.active);
}

TEST_F(effects_test, trails_show_with_the_sweep_or_in_moist_air_only) {
  ASSERT_EQ(create_trail(v->effects_frame, &v->trails[0]), S_OK);
  v->trail_count = 1;
  trail& t = *v->trails[0];
  v->altitude = 100;
  v->forward_speed = 100;
  v->reference_speed = 50;
  v->alpha = 0.3f;
  g_world.fog_air = 9000;
  v->update_effects();
  EXPECT_FALSE(t.active) << "visibility 9000 m is dry air";
  v->sweep_opening = 0.5f;
  v->update_effects();
  EXPECT_TRUE(t.active);
  v->sweep_opening = 0;
  g_world.fog_air = 2000;
  v->update_effects();
  EXPECT_TRUE(t.active);
  v->altitude = 2000;
  v->update_effects();
  EXPECT_FALSE(t.active) << "above the fog layer";
}

// ---------------------------------------------------------------- bow wave

TEST_F(effects_test, the_bow_wave_source_lies_ahead_or_astern) {
  auto water = std::make_unique<sea>();
  g_sea.store(water.get());
  v->create_water_effects();
  v->main_element = new rigid_body;
  v->main_element->in_water = true;
  v->frame->update_world();
  v->bow_spray->forward_offset = 3;
  v->wave_scale = 0.6f;
  struct {
    float vz;
    float point_z;
  } cases[] = {{4, 3 + v->bow_spray->sprite_size}, {-4, -5}};
  for (const auto& c : cases) {
    // Put far away again for each case, so that a distance left by the last call does not keep
    // this vehicle's source out.
    water->wave_source_distance = 1000000.0f;
    v->velocity = {0, 0, c.vz};
    update_bow_wave(*v);
    // Going ahead, the source lies at the spray's offset of 3 plus its sprite size; going astern,
    // at the rear of the box, z -5.
    EXPECT_FLOAT_EQ(water->wave_source.position.z, c.point_z) << c.vz;
    EXPECT_FLOAT_EQ(water->wave_source.velocity.z, c.vz);
    EXPECT_FLOAT_EQ(water->wave_source.length, 12);
    EXPECT_FLOAT_EQ(water->wave_source.wave_scale, 0.6f);
  }
  water->wave_source_distance = 1000000.0f;
  // Cleared because the case before left -5 there; 0 after the call shows that no new position was
  // written.
  water->wave_source.position = {};
  v->main_element->in_water = false;
  update_bow_wave(*v);
  EXPECT_FLOAT_EQ(water->wave_source.position.z, 0) << "out of the water";
  // The sea is local to this test and dies at its end, before TearDown runs, so the global must
  // not keep its address.
  g_sea.store(nullptr);
}
