// Motor elements against their formulas, evaluated here: the propeller's
// static thrust and shaft torque from the efficiency table, the density
// factor, idle, the throttle profile, the slipstream, the jet's lapse and
// afterburner, the rocket, and the road, water and amphibious drives; and
// the settings that would divide by zero.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/globals.h"
#include "dynamics/atmosphere.h"
#include "support_forces.h"

namespace {

using motors = forces_test;

// The expected values below assume the motor that make_element_tree hands out: 10 hp, a 0.6 m
// propeller, 500 to 6500 rpm and a thrust limit of 5000 N. A change to those defaults breaks the
// numbers in nearly every test here.
constexpr double pi = 3.14159265358979323846;
constexpr double watts_per_hp = 745.7;
constexpr float dt = 0.01f;

// The order matters: each value is stored as the integer motor_type, from 0 for the fixed-pitch
// propeller to 8 for the water jet. It is a plain enum so that it converts to int32_t without a
// cast.
enum motor_word { prop = 0, propvp, jet, jetab, rocket, car, boat, amphib, waterjet };

// A running motor at full demand and full rpm, at sea-level altitude, its
// forward axis along world +x (turned a quarter about y).
element_tree make_motor(int32_t type, float altitude = 0, float yaw = static_cast<float>(pi / 2)) {
  element_tree t = make_element_tree(element_motor, {0, altitude, 0}, {}, yaw);
  rigid_body& m = *t.element;
  m.motor_type = type;
  m.running = true;
  m.fuel_left = 1000;
  m.throttle = 1;
  // Starting at the top rpm lets a test read full power after a single call; tests about spinning
  // up set rpm to 0 themselves.
  m.rpm = m.rpm_max;
  return t;
}

// Force and torque are cleared before each call, so what a test reads afterwards is the push of
// the last call alone. Rpm, fuel, the running flag and the efficiency tables carry over from call
// to call.
void run_motor(element_tree& t, int calls) {
  for (int i = 0; i < calls; ++i) {
    t.element->force = t.element->torque = {};
    t.element->motor_force(dt);
  }
}

// Speed at which a table row's efficiency holds, 0.05 per row. Row 2 in sea-level air with 10 hp
// and 0.6 m: 0.1 * (14914 / (pi * 0.36 * 1.225 * 0.9))^0.33333, about 2.29 m/s. Keep the exponent
// at 0.33333: an exact third moves this result by about 3e-5 of itself, more than the 1e-5 the
// first test allows. Row 20 would divide by zero, so callers stay below it.
double air_table_speed(double hp, double diameter, double rho0, int row) {
  const double eta = 0.05 * row;
  return eta * std::pow(2 * hp * watts_per_hp / (pi * diameter * diameter * rho0 * (1 - eta)), 0.33333);
}

// Compares all three components, so a push of the right size in the wrong direction fails too. An
// amount of 0 asks for no push, a negative one for a push against the axis.
void expect_along(vec3 got, vec3 axis, double amount, double tolerance, const char* what) {
  EXPECT_NEAR(got.x, axis.x * amount, tolerance) << what;
  EXPECT_NEAR(got.y, axis.y * amount, tolerance) << what;
  EXPECT_NEAR(got.z, axis.z * amount, tolerance) << what;
}

// At rest the propeller works at the static row: efficiency 0.1 at the
// table's speed for that row, so the thrust is finite.
TEST_F(motors, fixed_pitch_static_thrust_and_shaft_torque) {
  element_tree t = make_motor(prop);
  rigid_body& m = *t.element;
  m.num_props = 2;
  set_moving(t, {});
  run_motor(t, 20);
  const double power = 10 * watts_per_hp;
  const double table2 = 0.1 * std::pow(2 * power / (pi * 0.6 * 0.6 * 1.225 * 0.9), 0.33333);
  EXPECT_NEAR(m.efficiency_table[2], table2, 1e-5 * table2);
  EXPECT_NEAR(m.efficiency_table[2], air_table_speed(10, 0.6, 1.225, 2), 1e-5 * table2);
  // The reverse row has efficiency -0.1, so its divisor is 1 + 0.1 = 1.1 where the forward row has
  // 0.9.
  EXPECT_NEAR(m.reverse_efficiency_table[2],
              -0.1 * std::pow(2 * power / (pi * 0.6 * 0.6 * 1.225 * 1.1), 0.33333), 1e-5 * table2);
  // Power times efficiency over speed: 7457 * 0.1 / 2.29, about 326 N. The thrust field holds one
  // propeller's share; the force below is that times num_props, about 652 N.
  const double thrust = power * 0.1 / table2;
  EXPECT_NEAR(m.thrust, thrust, 1e-4 * thrust);
  expect_along(m.force, forward_axis(m), 2 * thrust, 2e-4 * thrust, "force");
  EXPECT_NEAR(forward_axis(m).x, 1, 1e-6);
  // Power over angular speed: 6500 rpm is about 681 rad/s, which gives about 10.95 N m. The floor
  // of 50 rad/s keeps the torque finite at low rpm. Unlike the force, the torque is not doubled
  // for the two propellers.
  const double shaft = power / std::max(6500 * pi / 30, 50.0);
  EXPECT_NEAR(m.shaft_torque, shaft, 1e-4 * shaft);
  expect_along(m.torque, forward_axis(m), shaft, 1e-3, "shaft torque, once per element");
  EXPECT_NEAR(m.fuel_left, 1000 - 20 * dt, 1e-3);
  EXPECT_TRUE(m.running);
}

// Full power at the reference density, less either side, none at half or
// twice it, where a propeller at its static efficiency also stops.
TEST_F(motors, density_factor_sets_the_rpm_the_engine_reaches) {
  struct mixture_case {
    float reference;
    double factor;
  };
  // The factors follow cos(pi * (1 / reference - 1)). References 1/1.2 and 1/0.8 lie 0.2 to either
  // side, so both give cos(0.2 pi) = 0.809 and a final rpm of 500 + 6000 * 0.809, about 5354.
  for (const mixture_case& c : {mixture_case{1, 1}, mixture_case{1 / 1.2f, std::cos(0.2 * pi)},
                                mixture_case{1 / 0.8f, std::cos(0.2 * pi)}}) {
    element_tree t = make_motor(prop);
    t.element->density_reference = c.reference;
    t.element->rpm = 0;
    set_moving(t, {});
    // Ten seconds of steps, enough to spin up from 0 to within 0.5 rpm of the final value.
    run_motor(t, 1000);
    EXPECT_NEAR(t.element->rpm, 500 + 6000 * c.factor, 0.5) << c.reference;
    EXPECT_TRUE(t.element->running);
  }
  // Reference 2 gives the cosine of a quarter turn, 0, and reference 0.5 that of a half turn, -1,
  // which counts as no power as well.
  for (float reference : {2.0f, 0.5f}) {
    element_tree t = make_motor(prop);
    t.element->density_reference = reference;
    set_moving(t, {});
    run_motor(t, 1);
    EXPECT_FALSE(t.element->running) << reference;
    // At the decay of 1% per call that the last test checks, 6500 * 0.99^501 is about 42 rpm, just
    // under the limit of 50 below.
    run_motor(t, 500);
    EXPECT_FLOAT_EQ(t.element->thrust, 0) << reference;
    EXPECT_FLOAT_EQ(vec3_length(t.element->force), 0) << reference;
    EXPECT_LT(t.element->rpm, 50) << reference;
  }
}

TEST_F(motors, idle_turns_at_rpm_min_with_no_thrust) {
  element_tree t = make_motor(prop);
  t.element->rpm = 0;
  t.element->throttle = 0;
  set_moving(t, {});
  run_motor(t, 500);
  EXPECT_NEAR(t.element->rpm, 500, 0.01);
  EXPECT_FLOAT_EQ(t.element->thrust, 0);
  EXPECT_FLOAT_EQ(vec3_length(t.element->force), 0);
  EXPECT_TRUE(t.element->running);
}

// Demand -1 uses row 0 of the parent's profile, 0 row 10, 1 row 20.
TEST_F(motors, thrust_profile_rows_by_demand) {
  struct row_case {
    float throttle;
    float factor;
  };
  // The row is 10 + 10 * demand, and row i holds 1 + 0.1 * i. Demand 0.25 falls on row 12.5, so
  // 2.25 comes out only if the code interpolates between rows 12 and 13.
  for (const row_case& c : {row_case{-1, 1.0f}, row_case{0, 2.0f}, row_case{1, 3.0f}, row_case{0.25f, 2.25f}}) {
    // Two motors that differ only in the profile: dividing their thrusts cancels the propeller
    // formula and leaves the factor.
    element_tree plain = make_motor(prop);
    element_tree profiled = make_motor(prop);
    profiled.root->has_thrust_profile = true;
    for (int i = 0; i < profile_rows; ++i) profiled.root->thrust_profile[i] = 1 + 0.1f * static_cast<float>(i);
    for (element_tree* t : {&plain, &profiled}) {
      t->element->throttle = c.throttle;
      set_moving(*t, {});
      // One call only: the rpm is still near the top, so demand 0 gives some thrust to compare.
      // Left to settle at idle, both thrusts would be 0 and the ratio undefined, which the
      // assertion below guards against.
      run_motor(*t, 1);
    }
    ASSERT_NE(plain.element->thrust, 0) << c.throttle;
    EXPECT_NEAR(profiled.element->thrust / plain.element->thrust, c.factor, 1e-5) << c.throttle;
  }
}

TEST_F(motors, propeller_slipstream_is_left_on_the_root_and_cleared_when_stopped) {
  element_tree t = make_motor(prop);
  rigid_body& m = *t.element;
  m.prop_wash = 0.5f;
  set_moving(t, {});
  run_motor(t, 5);
  // At rest the static row's speed stands in for the airspeed, here as in the thrust.
  const double a = m.efficiency_table[2];
  const double disc = 0.7853982 * 0.36;
  // Momentum theory for a propeller disc: the air gains sqrt(a^2 + 2T / (density * area)) - a, and
  // prop_wash scales it. With a = 2.29, T = 326 and an area of 0.283 that is about 41 m/s, halved
  // to about 20.6.
  const double wash = (std::sqrt(a * a + 2 * m.thrust / (m.density * disc)) - a) * 0.5;
  EXPECT_NEAR(t.root->prop_wash_speed, wash, 1e-4 * wash);
  // A stopped motor must write 0 to the root, or the rest of the vehicle would keep feeling the
  // last slipstream.
  m.running = false;
  run_motor(t, 1);
  EXPECT_FLOAT_EQ(t.root->prop_wash_speed, 0);
  EXPECT_FLOAT_EQ(m.thrust, 0);
}

// An air motor that dives into the water stops, but pushes in that sub-step.
TEST_F(motors, air_motor_stops_in_water_after_its_last_push) {
  // The motor sits at height 0, so a sea level of 10 puts it under water.
  set_sea(10);
  element_tree t = make_motor(prop);
  set_moving(t, {});
  run_motor(t, 1);
  EXPECT_FALSE(t.element->running);
  EXPECT_GT(vec3_length(t.element->force), 100);
  run_motor(t, 1);
  EXPECT_FLOAT_EQ(vec3_length(t.element->force), 0);
}

// Thrust lapses with density, temperature and the Mach number of the ground
// speed.
TEST_F(motors, jet_thrust_lapse_with_altitude_and_mach) {
  struct lapse_case {
    float altitude;
    float speed;
  };
  for (const lapse_case& c : {lapse_case{0, 0}, lapse_case{3000, 150}, lapse_case{8000, 250}, lapse_case{12000, 280}}) {
    element_tree t = make_motor(jet, c.altitude);
    rigid_body& m = *t.element;
    m.num_props = 2;
    set_moving(t, c.speed * forward_axis(m));
    run_motor(t, 1);
    const atmosphere air = standard_atmosphere(c.altitude);
    // 401.87 * temperature is the square of the speed of sound, about 340 m/s at 288 K.
    const double mach = c.speed / std::sqrt(401.87 * air.temperature);
    const double lapse = (air.density / 1.225) * std::sqrt(air.temperature / 288.0) / (1 + 0.2 * mach * mach);
    EXPECT_NEAR(m.thrust, 5000 * lapse, 5e-5 * 5000) << c.altitude;
    expect_along(m.force, forward_axis(m), 2 * 5000 * lapse, 1e-3 * 5000, "jet");
    // Fuel goes by demand alone: neither the second jet nor the thinner air changes the burn of dt
    // per call.
    EXPECT_NEAR(m.fuel_left, 1000 - dt, 1e-4);
    EXPECT_FLOAT_EQ(vec3_length(m.torque), 0);
  }
}

TEST_F(motors, afterburner_gives_1_65_thrust_for_3_5_fuel_with_one_event_per_light_up) {
  element_tree plain = make_motor(jet, 1000);
  element_tree burner = make_motor(jetab, 1000);
  for (element_tree* t : {&plain, &burner}) {
    t->element->throttle = 0.9f;
    // A single call burns about 0.01 of fuel. Beside 1000, where floats are some 6e-5 apart,
    // rounding would spoil the ratio checked to 1e-3 below; beside 1 it does not.
    t->element->fuel_left = 1;
    set_moving(*t, {});
    run_motor(*t, 1);
  }
  EXPECT_TRUE(burner.element->afterburner_on);
  EXPECT_FALSE(plain.element->afterburner_on);
  EXPECT_NEAR(burner.element->thrust / plain.element->thrust, 1.65, 1e-5);
  EXPECT_NEAR((1 - burner.element->fuel_left) / (1 - plain.element->fuel_left), 3.5, 1e-3);
  EXPECT_TRUE(burner.root->afterburner_lit);

  // The test clears the flag as a reader of the event would. It must then stay clear while the
  // afterburner keeps burning, and be set again only after going out (demand 0.8) and lighting
  // anew (0.95).
  burner.root->afterburner_lit = false;
  run_motor(burner, 3);
  EXPECT_FALSE(burner.root->afterburner_lit);
  burner.element->throttle = 0.8f;
  run_motor(burner, 1);
  EXPECT_FALSE(burner.element->afterburner_on);
  EXPECT_FALSE(burner.root->afterburner_lit);
  burner.element->throttle = 0.95f;
  run_motor(burner, 1);
  EXPECT_TRUE(burner.root->afterburner_lit);
  // Stopping puts the afterburner out.
  burner.element->running = false;
  run_motor(burner, 1);
  EXPECT_FALSE(burner.element->afterburner_on);
}

// A rocket works at any height and in water; a negative demand gives no
// thrust and burns nothing.
TEST_F(motors, rocket_thrust_and_fuel_by_demand) {
  // The sea is put above a motor that is itself at 30000, so one case covers both the height and
  // the water.
  set_sea(40000);
  element_tree t = make_motor(rocket, 30000);
  rigid_body& m = *t.element;
  m.throttle = 0.5f;
  set_moving(t, {});
  run_motor(t, 10);
  // Half demand gives half of the 5000 N limit, with no lapse for density.
  EXPECT_FLOAT_EQ(m.thrust, 2500);
  expect_along(m.force, forward_axis(m), 2500, 1e-2, "rocket");
  EXPECT_NEAR(m.fuel_left, 1000 - 10 * 0.5 * dt, 1e-4);
  EXPECT_TRUE(m.running);
  m.throttle = -0.5f;
  const float fuel = m.fuel_left;
  run_motor(t, 10);
  EXPECT_FLOAT_EQ(m.thrust, 0);
  EXPECT_FLOAT_EQ(vec3_length(m.force), 0);
  EXPECT_FLOAT_EQ(m.fuel_left, fuel);
}

// The road drive pushes only with a wheel on the ground and upright.
TEST_F(motors, car_drive_silent_with_the_wheels_in_the_air_or_on_its_side) {
  struct car_case {
    const char* name;
    bool wheels;
    float roll;
    float speed;
    double force;
  };
  // At rest the 5000 N limit holds; at 10 m/s the power decides, 7457 W / 10 m/s = 745.7 N.
  for (const car_case& c : {car_case{"standing on its wheels", true, 0, 0, 5000},
                            car_case{"running at 10 m/s", true, 0, 10, 745.7},
                            car_case{"wheels in the air", false, 0, 0, 0},
                            car_case{"on its side", true, static_cast<float>(pi / 2), 0, 0}}) {
    element_tree t = make_motor(car, 0, 0);
    rigid_body& m = *t.element;
    m.set_orientation(0, 0, c.roll);
    // Only motor_force runs here, so no wheel finds the ground by itself and the contact is set by
    // hand.
    t.root->wheel_contact_before = c.wheels;
    // Set after the orientation, since forward_axis depends on it.
    set_moving(t, c.speed * forward_axis(m));
    run_motor(t, 1);
    expect_along(m.force, forward_axis(m), c.force, 0.5, c.name);
  }
}

// Efficiency of the first row whose table speed in water, density 1000, reaches the given speed.
// At 1 m/s row 7 gives 0.95 and row 8 gives 1.12, so the answer is 8 * 0.05 = 0.4. A speed beyond
// row 19 gives 1.
double water_efficiency(double speed) {
  for (int j = 2; j < 20; ++j)
    if (air_table_speed(10, 0.6, 1000, j) >= speed) return 0.05 * j;
  return 1;
}

// Out of the water a boat propeller spins and burns but pushes nothing.
TEST_F(motors, boat_propeller_pushes_only_in_the_water) {
  element_tree t = make_motor(boat);
  rigid_body& m = *t.element;
  m.rpm = 0;
  set_moving(t, {});
  run_motor(t, 100);
  EXPECT_GT(m.rpm, 3000);
  EXPECT_LT(m.fuel_left, 1000);
  // The thrust field is still worked out in air; only the force is held back.
  EXPECT_NE(m.thrust, 0);
  EXPECT_FLOAT_EQ(vec3_length(m.force), 0);
  EXPECT_FALSE(m.in_water);

  set_sea(5);
  m.rpm = m.rpm_max;
  run_motor(t, 1);
  const double power = 10 * watts_per_hp * (m.rpm - 500) / 6000;
  // The speed is taken as at least 1 m/s, which keeps the division finite at rest. At full rpm:
  // 7457 * 0.4 / 1, about 2983 N.
  const double thrust = power * water_efficiency(1) / 1;
  EXPECT_TRUE(m.in_water);
  expect_along(m.force, forward_axis(m), thrust, 1e-3 * thrust, "in water");
}

// Bucket up: the jet pushes ahead, up to the thrust limit; bucket down at 0:
// a quarter of the thrust astern along the hull.
TEST_F(motors, water_jet_bucket) {
  set_sea(5);
  element_tree up = make_motor(waterjet, 0, 0);
  up.element->pitch_setting = 1;
  // A limit far below what the jet can give, so the result shows the cap and not the power.
  up.element->max_thrust = 100;
  set_moving(up, {});
  run_motor(up, 1);
  expect_along(up.element->force, forward_axis(*up.element), 100, 1e-3, "bucket up");

  element_tree down = make_motor(waterjet, 0, 0);
  down.element->pitch_setting = 0;
  set_moving(down, {});
  run_motor(down, 1);
  // Read back from the motor, since this test is about the quarter and its direction; the check
  // for over 1000 keeps a zero thrust from passing.
  const float thrust = down.element->thrust;
  EXPECT_GT(thrust, 1000);
  expect_along(down.element->force, forward_axis(*down.root), -0.25 * thrust, 1e-2, "bucket down");
}

TEST_F(motors, amphibious_drive_pushes_in_water_or_on_its_wheels) {
  struct amphib_case {
    const char* name;
    float sea;
    bool wheels;
    bool pushes;
  };
  // A sea level of -1000 leaves the motor at height 0 dry, so wheel contact alone decides the last
  // two cases.
  for (const amphib_case& c : {amphib_case{"afloat", 5, false, true}, amphib_case{"on its wheels", -1000, true, true},
                               amphib_case{"in the air", -1000, false, false}}) {
    set_sea(c.sea);
    element_tree t = make_motor(amphib);
    t.root->wheel_contact_before = c.wheels;
    set_moving(t, {});
    run_motor(t, 1);
    const float m = (t.element->rpm - 500) / 6000;
    // Full power over the 1 m/s floor would be 7457 N, so at full rpm the 5000 N limit applies.
    const double thrust = std::min(5000.0, m * watts_per_hp * 10 / 1);
    expect_along(t.element->force, forward_axis(*t.element), c.pushes ? thrust : 0, 1e-2, c.name);
  }
}

TEST_F(motors, variable_pitch_thrust_from_the_pitch_speed_and_fuel_by_available_power) {
  element_tree t = make_motor(propvp);
  rigid_body& m = *t.element;
  m.rpm = 3000;
  m.pitch_setting = 0.5f;
  m.throttle = 0.8f;
  set_moving(t, {});
  run_motor(t, 1);
  // The pitch factor turns rpm into pitch speed: 150 * 18.75 / 6500, about 0.433.
  const double factor = 150 * std::pow(watts_per_hp * 10 / (pi * 0.36), 0.33333) / 6500;
  EXPECT_NEAR(m.pitch_factor, factor, 1e-5 * factor);
  // Pitch speed in m/s: 3000 * 0.433 * 1.325 / 60, about 28.7. At rest the thrust is then density
  // * disc area * b * 2b, about 569 N.
  const double b = 3000 * factor * (1.65 - 0.65 * 0.5) / 60;
  const double thrust = 1.225 * (pi * 0.36 / 4) * b * 2 * b;
  expect_along(m.force, forward_axis(m), thrust, 1e-4 * thrust, "variable pitch");
  EXPECT_NEAR(m.fuel_left, 1000 - 0.8 * dt, 1e-4);
  // A long run checks only that the rpm stays within its limits and that nothing becomes infinite
  // or NaN.
  run_motor(t, 2000);
  EXPECT_GE(m.rpm, 500);
  EXPECT_LE(m.rpm, 6500);
  EXPECT_TRUE(std::isfinite(m.force.x));
  EXPECT_TRUE(std::isfinite(m.shaft_torque));
}

// Element files are not clamped: an rpm range of nothing, or a top rpm of
// 0 or no number, would divide the power fraction or the pitch factor by
// zero. The top rpm is kept above idle and 0, with a log line.
TEST_F(motors, rpm_limits_without_a_range_are_put_right_once) {
  // kept is one more than the larger of rpm_min and 0: 500 gives 501, and -10 gives 1.
  struct limits_case {
    float rpm_max;
    float rpm_min;
    float kept;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (int32_t type : {prop, propvp, jet, boat}) {
    // The NaN case matters because every ordered comparison with NaN is false: a plain test for
    // rpm_max <= rpm_min would let it through.
    for (const limits_case& c : {limits_case{500, 500, 501}, limits_case{0, 500, 501}, limits_case{nan, 500, 501},
                                 limits_case{0, -10, 1}, limits_case{300, 500, 501}}) {
      g_app.log_text[0] = 0;
      element_tree t = make_motor(type);
      t.element->rpm_max = c.rpm_max;
      t.element->rpm_min = c.rpm_min;
      t.element->rpm = 0;
      set_moving(t, {});
      run_motor(t, 50);
      EXPECT_FLOAT_EQ(t.element->rpm_max, c.kept) << type << " " << c.rpm_max;
      EXPECT_TRUE(std::isfinite(t.element->force.x) && std::isfinite(t.element->thrust)) << type << " " << c.rpm_max;
      EXPECT_TRUE(std::isfinite(t.element->rpm) && std::isfinite(t.element->pitch_factor)) << type;
      // One line after 50 calls: the log is emptied for each case, and the corrected value must
      // not be reported again on later calls.
      EXPECT_EQ(log_count("rpm_max"), 1) << type << " " << c.rpm_max;
    }
  }
}

// Without power or propeller diameter the tables would be zeros or
// infinities: such a motor gives no thrust and no torque, logged once.
TEST_F(motors, no_power_or_diameter_gives_no_thrust_or_torque) {
  struct setting_case {
    int32_t type;
    float hp;
    float diameter;
  };
  // Water here, and the wheel contact set below, give the boat, car, amphibious and water jet
  // drives what they need to push, so the zero force comes from the setting.
  set_sea(5);
  // The car and the amphibious drive appear only without power, as the formulas above for their
  // push use no diameter.
  const setting_case cases[] = {
      {prop, 0, 0.6f},  {prop, 10, 0},     {prop, -5, 0.6f},   {propvp, 0, 0.6f}, {propvp, 10, 0},
      {car, 0, 0.6f},   {boat, 0, 0.6f},   {boat, 10, 0},      {amphib, 0, 0.6f}, {waterjet, 0, 0.6f},
      {waterjet, 10, 0},
  };
  for (const setting_case& c : cases) {
    g_app.log_text[0] = 0;
    element_tree t = make_motor(c.type);
    t.element->motor_hp = c.hp;
    t.element->prop_diam = c.diameter;
    t.root->wheel_contact_before = true;
    set_moving(t, {});
    run_motor(t, 50);
    EXPECT_FLOAT_EQ(vec3_length(t.element->force), 0) << c.type << " " << c.hp << " " << c.diameter;
    EXPECT_FLOAT_EQ(vec3_length(t.element->torque), 0) << c.type;
    EXPECT_FLOAT_EQ(t.element->thrust, 0) << c.type;
    EXPECT_FLOAT_EQ(t.element->shaft_torque, 0) << c.type;
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(std::isfinite(t.element->efficiency_table[i])) << c.type;
    EXPECT_EQ(log_count("gives no thrust"), 1) << c.type;
  }
  // A jet needs neither.
  element_tree t = make_motor(jet, 100);
  // The jet's thrust comes from its thrust limit and the air. It sits at 100, above the sea level
  // of 5 set earlier, because an air motor stops in water.
  t.element->motor_hp = 0;
  t.element->prop_diam = 0;
  set_moving(t, {});
  run_motor(t, 1);
  EXPECT_GT(t.element->thrust, 1000);
}

TEST_F(motors, fewer_than_one_propeller_counts_as_one) {
  // Used as they stand, 0 would cancel the force and -3 would reverse it.
  for (int32_t props : {0, -3}) {
    element_tree t = make_motor(prop);
    t.element->num_props = props;
    set_moving(t, {});
    run_motor(t, 1);
    expect_along(t.element->force, forward_axis(*t.element), t.element->thrust, 1e-3, "one propeller");
    EXPECT_GT(t.element->thrust, 100);
  }
}

TEST_F(motors, out_of_fuel_or_broken_the_engine_winds_down) {
  // The first pass empties the tank, the second breaks the root, which must reach the motor below
  // it.
  for (int way = 0; way < 2; ++way) {
    element_tree t = make_motor(jet, 100);
    if (way == 0)
      t.element->fuel_left = 0;
    else
      t.root->set_broken(true, 1);
    set_moving(t, {});
    run_motor(t, 100);
    EXPECT_FALSE(t.element->running);
    // Each call takes off the share dt of the rpm: 6500 * 0.99^100, about 2379.
    EXPECT_NEAR(t.element->rpm, 6500 * std::pow(1 - dt, 100), 1);
    EXPECT_FLOAT_EQ(vec3_length(t.element->force), 0);
  }
}

}  // namespace
