// The own vehicle's keyboard commands and joystick button actions: every
// row of both tables from a start state, the commands that need equipment
// doing nothing at all without it, the text edge cases, and the two paths
// side by side where they differ on purpose.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "app/globals.h"
#include "platform/win/win.h"
#include "scene_graph/frame.h"
#include "support_commands.h"

namespace {

// Drives a vehicle through tables of commands and compares its fields, the sounds and the status
// line with each row. run_case gives a row a fresh vehicle, applies its setup, sends the command
// by on_key or do_command, and then runs the row's check. run_idle does the same for commands that
// must do nothing and compares the bytes of the whole vehicle. The two entry points number their
// commands separately: 18 is reverse as a key and engine as a button. The tests below walk the
// tables, then cover key repeats, rounding and the places where both paths part.
struct command_case {
  // Appears in the trace of a failing row, together with the command number.
  const char* what;
  int32_t command;
  int32_t type;
  // A plain function pointer, so the lambdas in the tables must not capture anything. It runs
  // after the fresh vehicle is made and before the command is sent.
  void (*setup)(vehicle&);
  // Uses EXPECT checks, so a failing row does not keep the later rows from running.
  void (*check)(const vehicle&);
  const char* sounds;  // as command_sounds::take names them
  const char* text;    // the status line afterwards; "" none written
};

// Stands in for a setup where the fresh vehicle is already the start state the row needs.
void nothing(vehicle&) {}

// Needed near zero: 0.05 - 0.1 leaves a rounding error that is large beside the result, while
// EXPECT_FLOAT_EQ allows only a few units in the last place.
constexpr float eps = 1e-5f;

// Rows with a small setup lean on the fresh vehicle's values: gear down, jib fully open and auto
// sail on, while trim and prop pitch start at 0. Trim is held in radians and shown in degrees, so
// 0.2 reads 11.5. Flaps and spoilers are whole steps of ten degrees, limited to 4 and 6, and a
// command at the limit still sounds and writes its text.
const command_case key_cases[] = {
    {"press brakes", 14, vehicle_car,
     [](vehicle& v) { v.parking_brake = v.takeoff_run = 1, v.gear_max_kf = 0.6f; },
     [](const vehicle& v) {
       // The brake takes the 0.6 that the setup put in gear_max_kf. The key also ends a set
       // parking brake and a take-off run, which is why both start as 1.
       EXPECT_FLOAT_EQ(v.brake, 0.6f);
       EXPECT_EQ(v.parking_brake, 0);
       EXPECT_EQ(v.takeoff_run, 0);
     },
     "", "Brakes"},
    {"parking brake", 15, vehicle_car, [](vehicle& v) { v.takeoff_run = 1; },
     [](const vehicle& v) {
       // Sets the flag and ends the take-off run. It does not toggle: a second press leaves the
       // brake on, as a test further down shows.
       EXPECT_EQ(v.parking_brake, 1);
       EXPECT_EQ(v.takeoff_run, 0);
     },
     "", "Parking Brakes ON, Press B to release"},
    {"engine on", 17, vehicle_boat, [](vehicle& v) { v.has_engine = 1; },
     [](const vehicle& v) { EXPECT_EQ(v.engine_on, 1); }, "check", "Engine ON"},
    {"engine off", 17, vehicle_boat, [](vehicle& v) { v.has_engine = v.engine_on = 1; },
     [](const vehicle& v) { EXPECT_EQ(v.engine_on, 0); }, "check", "Engine OFF"},
    {"reverse", 18, vehicle_boat, [](vehicle& v) { v.has_engine = 1; },
     [](const vehicle& v) { EXPECT_EQ(v.engine_reverse, 1); }, "check", "Engine Reverse"},
    {"forward", 18, vehicle_boat, [](vehicle& v) { v.has_engine = v.engine_reverse = 1; },
     [](const vehicle& v) { EXPECT_EQ(v.engine_reverse, 0); }, "check", "Engine Forward"},
    {"flaps down", 19, vehicle_airplane, [](vehicle& v) { v.has_flaps = 1, v.flaps_step = 2; },
     [](const vehicle& v) { EXPECT_EQ(v.flaps_step, 3); }, "change", "Flaps 30~"},
    {"flaps down at 4", 19, vehicle_airplane, [](vehicle& v) { v.has_flaps = 1, v.flaps_step = 4; },
     [](const vehicle& v) { EXPECT_EQ(v.flaps_step, 4); }, "change", "Flaps 40~"},
    {"flaps up at 0", 20, vehicle_airplane, [](vehicle& v) { v.has_flaps = 1; },
     [](const vehicle& v) { EXPECT_EQ(v.flaps_step, 0); }, "change", "Flaps 0~"},
    {"gear up on the ground", 21, vehicle_airplane, [](vehicle& v) { v.has_gear = v.on_ground = 1; },
     [](const vehicle& v) { EXPECT_EQ(v.gear_down, 0); }, "change", "Gear Up"},
    {"gear down", 21, vehicle_airplane, [](vehicle& v) { v.has_gear = 1, v.gear_down = 0; },
     [](const vehicle& v) { EXPECT_EQ(v.gear_down, 1); }, "change", "Gear Down"},
    {"horn", 22, vehicle_boat, nothing,
     [](const vehicle& v) {
       // The horn shows up in these two fields alone; the row expects neither a recorded sound nor
       // a status text.
       EXPECT_EQ(v.horn_until, 6000);
       EXPECT_EQ(v.horn_on, 1);
     },
     "", ""},
    {"lights", 23, vehicle_boat, nothing, [](const vehicle& v) { EXPECT_EQ(v.lights_on, 1); }, "click",
     "Cockpit light ON"},
    {"lights off", 23, vehicle_boat, [](vehicle& v) { v.lights_on = 1; },
     [](const vehicle& v) { EXPECT_EQ(v.lights_on, 0); }, "click", "Cockpit light OFF"},
    {"spoilers down", 24, vehicle_glider, [](vehicle& v) { v.has_brakes = 1, v.spoilers_step = 5; },
     [](const vehicle& v) { EXPECT_EQ(v.spoilers_step, 6); }, "change", "Spoilers 60~"},
    {"spoilers down at 6", 24, vehicle_glider, [](vehicle& v) { v.has_brakes = 1, v.spoilers_step = 6; },
     [](const vehicle& v) { EXPECT_EQ(v.spoilers_step, 6); }, "change", "Spoilers 60~"},
    {"spoilers up", 25, vehicle_glider, [](vehicle& v) { v.has_brakes = 1, v.spoilers_step = 1; },
     [](const vehicle& v) { EXPECT_EQ(v.spoilers_step, 0); }, "change", "Spoilers 0~"},
    {"trim down", 28, vehicle_airplane, nothing, [](const vehicle& v) { EXPECT_FLOAT_EQ(v.trim, -0.002f); },
     "click", "Trim -0.1 ~"},
    {"trim up at 0.2", 29, vehicle_airplane, [](vehicle& v) { v.trim = 0.2f; },
     [](const vehicle& v) { EXPECT_FLOAT_EQ(v.trim, 0.2f); }, "click", "Trim 11.5 ~"},
    {"trim up from beyond the keys' range", 29, vehicle_airplane, [](vehicle& v) { v.trim = 0.25f; },
     [](const vehicle& v) { EXPECT_FLOAT_EQ(v.trim, 0.2f); }, "click", "Trim 11.5 ~"},
    {"view point 3", 33, vehicle_boat, [](vehicle& v) { v.view_count = 3; },
     [](const vehicle& v) { EXPECT_EQ(v.view_index, 2); }, "click", "Viewpoint 3"},
    {"view point 4 of 3", 34, vehicle_boat, [](vehicle& v) { v.view_count = 3, v.view_index = 2; },
     [](const vehicle& v) { EXPECT_EQ(v.view_index, 0); }, "click", "Viewpoint 1"},
    {"throttle down", 35, vehicle_boat, [](vehicle& v) { v.throttle = 0.5f, v.throttle_left = 0.2f; },
     [](const vehicle& v) {
       // The step starts from throttle, 0.5 - 0.05 = 0.45, and the result is copied to both sides.
       // The left side's own 0.2 is lost, not stepped.
       EXPECT_FLOAT_EQ(v.throttle, 0.45f);
       EXPECT_FLOAT_EQ(v.throttle_right, 0.45f);
       EXPECT_FLOAT_EQ(v.throttle_left, 0.45f);
     },
     "", "Throttle 45%"},
    {"throttle up from 0.98", 36, vehicle_airplane, [](vehicle& v) { v.throttle = 0.98f; },
     [](const vehicle& v) { EXPECT_FLOAT_EQ(v.throttle, 1.0f); }, "", "Throttle 100%"},
    {"throttle up at 1", 36, vehicle_airplane, [](vehicle& v) { v.throttle = 1; },
     [](const vehicle& v) { EXPECT_FLOAT_EQ(v.throttle, 1.0f); }, "", "Throttle 100%"},
    {"pitch down", 37, vehicle_airplane, [](vehicle& v) { v.prop_pitch = 0.5f; },
     [](const vehicle& v) { EXPECT_FLOAT_EQ(v.prop_pitch, 0.48f); }, "", "Pitch 48%"},
    {"pitch up", 38, vehicle_airplane, nothing, [](const vehicle& v) { EXPECT_FLOAT_EQ(v.prop_pitch, 0.02f); }, "",
     "Pitch 2%"},
    {"mixture lean at 0", 39, vehicle_airplane, [](vehicle& v) { v.mixture = 0; },
     [](const vehicle& v) { EXPECT_FLOAT_EQ(v.mixture, 0); },
     "", "Mixture 0%"},
    {"mixture rich", 40, vehicle_airplane, [](vehicle& v) { v.mixture = 0.5f; },
     [](const vehicle& v) { EXPECT_FLOAT_EQ(v.mixture, 0.52f); }, "", "Mixture 52%"},
    {"stick forwards", 41, vehicle_airplane, nothing,
     [](const vehicle& v) {
       // A stick key moves by 0.05 and marks the stick as the selected control, 1. The rows below
       // expect 2 for the throttle and 3 for the rudder.
       EXPECT_FLOAT_EQ(v.stick_y, -0.05f);
       EXPECT_EQ(v.selected_control, 1);
     },
     "", ""},
    {"throttle up, selecting the throttle", 42, vehicle_airplane, [](vehicle& v) { v.throttle = 0.5f; },
     [](const vehicle& v) {
       // Steps 0.5 to 0.55 and carries it to the left side, as the plain throttle keys do; this
       // row also expects the throttle to be selected.
       EXPECT_FLOAT_EQ(v.throttle_left, 0.55f);
       EXPECT_EQ(v.selected_control, 2);
     },
     "", "Throttle 55%"},
    {"stick backwards at the stop", 43, vehicle_airplane, [](vehicle& v) { v.stick_y = 1; },
     [](const vehicle& v) {
       // At the stop the value stays at 1, yet the control is still selected.
       EXPECT_FLOAT_EQ(v.stick_y, 1);
       EXPECT_EQ(v.selected_control, 1);
     },
     "", ""},
    {"throttle down, selecting the throttle", 44, vehicle_airplane, [](vehicle& v) { v.throttle = 0.5f; },
     [](const vehicle& v) {
       // The right side is checked here and the left one in the throttle-up row, so the pair
       // covers the copy to both.
       EXPECT_FLOAT_EQ(v.throttle_right, 0.45f);
       EXPECT_EQ(v.selected_control, 2);
     },
     "", "Throttle 45%"},
    {"stick left", 45, vehicle_boat, nothing,
     [](const vehicle& v) {
       // The boat is steered with stick_x, so this key selects control 1, not the rudder's 3.
       EXPECT_FLOAT_EQ(v.stick_x, -0.05f);
       EXPECT_EQ(v.selected_control, 1);
     },
     "", ""},
    {"rudder left", 46, vehicle_airplane, nothing,
     [](const vehicle& v) {
       // The rudder has its own field and selection, apart from stick_x.
       EXPECT_FLOAT_EQ(v.rudder, -0.05f);
       EXPECT_EQ(v.selected_control, 3);
     },
     "", ""},
    {"stick right", 47, vehicle_boat, nothing, [](const vehicle& v) { EXPECT_FLOAT_EQ(v.stick_x, 0.05f); }, "", ""},
    {"rudder right", 48, vehicle_airplane, nothing, [](const vehicle& v) { EXPECT_FLOAT_EQ(v.rudder, 0.05f); }, "",
     ""},
    {"center stick keeps the throttle", 49, vehicle_boat,
     [](vehicle& v) {
       // Everything that the reset must clear starts away from 0, so a field left out of the reset
       // would show.
       v.stick_x = v.stick_y = v.rudder = v.ballast_flow = v.bow_thruster = v.stern_thruster = 0.4f;
       v.azipod_left = v.azipod_right = 1;
       v.control_held[held_ballast] = v.control_held[held_thrusters] = v.control_held[held_throttle] = 1;
       // The right throttle differs from the main one on purpose: the reset must keep 0.7 and
       // bring both sides to it, not just leave them alone.
       v.throttle = 0.7f, v.throttle_right = 0.2f, v.selected_control = 5;
     },
     [](const vehicle& v) {
       // Exact zeros are expected, because the reset assigns the values and does not step them.
       for (float x : {v.stick_x, v.stick_y, v.rudder, v.ballast_flow, v.bow_thruster, v.stern_thruster,
                       v.azipod_left, v.azipod_right})
         EXPECT_EQ(x, 0);
       EXPECT_EQ(v.control_held[held_ballast], 0);
       EXPECT_EQ(v.control_held[held_thrusters], 0);
       // The throttle keeps its held mark because its value is kept too, while the marks of the
       // cleared ballast and thrusters go.
       EXPECT_EQ(v.control_held[held_throttle], 1);
       EXPECT_FLOAT_EQ(v.throttle, 0.7f);
       EXPECT_FLOAT_EQ(v.throttle_right, 0.7f);
       EXPECT_FLOAT_EQ(v.throttle_left, 0.7f);
       EXPECT_EQ(v.selected_control, 0);
     },
     "click", "Controls Reset"},
    {"zero throttle on a boat", 50, vehicle_boat, [](vehicle& v) { v.throttle = 0.9f, v.selected_control = 2; },
     [](const vehicle& v) {
       // On a boat the middle of the range, 0.5, is the rest position; the aircraft row below
       // expects 0 for the same key. Both sides follow in either case.
       EXPECT_EQ(v.throttle, 0.5f);
       EXPECT_EQ(v.throttle_right, 0.5f);
       EXPECT_EQ(v.throttle_left, 0.5f);
       EXPECT_EQ(v.selected_control, 0);
     },
     "click", "Controls Reset"},
    {"zero throttle on an aircraft", 50, vehicle_airplane, [](vehicle& v) { v.throttle = v.throttle_left = 0.9f; },
     [](const vehicle& v) {
       // Both values start at 0.9, so 0 here cannot be a leftover from the fresh vehicle.
       EXPECT_EQ(v.throttle, 0);
       EXPECT_EQ(v.throttle_left, 0);
     },
     "click", "Controls Reset"},
    {"azipod L left", 93, vehicle_boat, nothing,
     [](const vehicle& v) {
       // The left azipod is selected as 51 and the right one as 50.
       EXPECT_FLOAT_EQ(v.azipod_left, -0.05f);
       EXPECT_EQ(v.selected_control, 51);
     },
     "", ""},
    {"azipod L right", 94, vehicle_boat, nothing, [](const vehicle& v) { EXPECT_FLOAT_EQ(v.azipod_left, 0.05f); },
     "", ""},
    {"azipod R left", 95, vehicle_boat, nothing,
     [](const vehicle& v) {
       // The azipod angle is in radians and wraps instead of stopping. In the next row 3.12 + 0.05
       // = 3.17 passes pi and comes back as about -3.113.
       EXPECT_FLOAT_EQ(v.azipod_right, -0.05f);
       EXPECT_EQ(v.selected_control, 50);
     },
     "", ""},
    {"azipod R right wraps past pi", 96, vehicle_boat, [](vehicle& v) { v.azipod_right = 3.12f; },
     [](const vehicle& v) { EXPECT_NEAR(v.azipod_right, 3.17f - 6.2831853f, 1e-4f); }, "", ""},
    {"left throttle up", 97, vehicle_boat, [](vehicle& v) { v.throttle_left = 0.5f; },
     [](const vehicle& v) {
       // Moves the left side alone and selects it as 35; the right side is 34. In the row below, a
       // step down from 0 stays at 0.
       EXPECT_FLOAT_EQ(v.throttle_left, 0.55f);
       EXPECT_EQ(v.selected_control, 35);
     },
     "", "Left Trottle 55%"},
    {"left throttle down", 98, vehicle_boat, nothing, [](const vehicle& v) { EXPECT_EQ(v.throttle_left, 0); }, "",
     "Left Trottle 0%"},
    {"right throttle up", 99, vehicle_boat, [](vehicle& v) { v.throttle_right = 0.98f; },
     [](const vehicle& v) {
       // 0.98 + 0.05 would be 1.03 and is held at 1.
       EXPECT_FLOAT_EQ(v.throttle_right, 1);
       EXPECT_EQ(v.selected_control, 34);
     },
     "", "Right Trottle 100%"},
    {"right throttle down", 100, vehicle_boat, [](vehicle& v) { v.throttle_right = 0.5f; },
     [](const vehicle& v) { EXPECT_FLOAT_EQ(v.throttle_right, 0.45f); }, "", "Right Trottle 45%"},
    {"main sheet eased to port", 101, vehicle_boat, [](vehicle& v) { v.main_sail_angle = -0.5f; },
     [](const vehicle& v) {
       // The sign of the angle tells the side, so easing makes it larger in size: -0.5 becomes
       // -0.6. Hauling moves it by 0.1 the other way and does not stop at the middle: 0.05 becomes
       // -0.05, and 0 becomes -0.1.
       EXPECT_FLOAT_EQ(v.main_sail_angle, -0.6f);
       EXPECT_EQ(v.selected_control, 31);
     },
     "", ""},
    {"main sheet hauled across the middle", 102, vehicle_boat, [](vehicle& v) { v.main_sail_angle = 0.05f; },
     [](const vehicle& v) { EXPECT_NEAR(v.main_sail_angle, -0.05f, eps); }, "", ""},
    {"main sheet hauled from 0", 102, vehicle_boat, nothing,
     [](const vehicle& v) { EXPECT_FLOAT_EQ(v.main_sail_angle, -0.1f); }, "", ""},
    {"jib sheet eased at the stop", 103, vehicle_boat, [](vehicle& v) { v.jib_sail_angle = 1.45f; },
     [](const vehicle& v) {
       // 1.45 + 0.1 would be 1.55 and is held at 1.5, the limit of the sheet. The jib is selected
       // as 32, the main sail as 31.
       EXPECT_FLOAT_EQ(v.jib_sail_angle, 1.5f);
       EXPECT_EQ(v.selected_control, 32);
     },
     "", ""},
    {"jib sheet hauled", 104, vehicle_boat, [](vehicle& v) { v.jib_sail_angle = -1; },
     [](const vehicle& v) { EXPECT_FLOAT_EQ(v.jib_sail_angle, -0.9f); }, "", ""},
    {"main sail open", 105, vehicle_boat, [](vehicle& v) { v.main_sail = 0.5f; },
     [](const vehicle& v) { EXPECT_FLOAT_EQ(v.main_sail, 0.6f); }, "change", "Main Sail 60%"},
    {"main sail close at 0", 106, vehicle_boat, [](vehicle& v) { v.main_sail = 0; },
     [](const vehicle& v) { EXPECT_EQ(v.main_sail, 0); }, "change", "Main Sail 0%"},
    {"jib open at 1", 107, vehicle_boat, nothing, [](const vehicle& v) { EXPECT_EQ(v.jib_sail, 1); }, "change",
     "Jib Sail 100%"},
    {"jib close", 108, vehicle_boat, nothing, [](const vehicle& v) { EXPECT_FLOAT_EQ(v.jib_sail, 0.9f); }, "change",
     "Jib Sail 90%"},
    // The sail's own toggle sounds the chute release.
    {"spinnaker", 109, vehicle_boat, nothing, [](const vehicle& v) { EXPECT_EQ(v.spinnaker_up, 1); }, "chute",
     "Spinnaker ON"},
    {"bow thruster left", 110, vehicle_boat, nothing,
     [](const vehicle& v) {
       // The keys step a thruster by 0.1 and mark the thrusters as held. Their range goes past 1:
       // the next row steps 1.45 up and ends at 1.5, shown as 150%.
       EXPECT_FLOAT_EQ(v.bow_thruster, -0.1f);
       EXPECT_EQ(v.control_held[held_thrusters], 1);
     },
     "", "Bow Thruster -10%"},
    {"bow thruster right to 1.5", 111, vehicle_boat, [](vehicle& v) { v.bow_thruster = 1.45f; },
     [](const vehicle& v) { EXPECT_FLOAT_EQ(v.bow_thruster, 1.5f); }, "", "Bow Thruster 150%"},
    {"stern thruster left", 112, vehicle_boat, nothing,
     [](const vehicle& v) { EXPECT_FLOAT_EQ(v.stern_thruster, -0.1f); }, "", "Stern Thruster -10%"},
    {"stern thruster right", 113, vehicle_boat, nothing,
     [](const vehicle& v) {
       // The bow and the stern thruster share one held mark.
       EXPECT_FLOAT_EQ(v.stern_thruster, 0.1f);
       EXPECT_EQ(v.control_held[held_thrusters], 1);
     },
     "", "Stern Thruster 10%"},
    {"autopilot on, surface", 114, vehicle_boat,
     [](vehicle& v) { v.heading = 1.2f, v.selected_control = 5, v.control_held[held_stick_x] = 1; },
     [](const vehicle& v) {
       // Switching on by key takes the present heading as the target. A boat gets an altitude
       // target of 10, whereas an aircraft gets its own height, as a test below shows. The
       // selected control and the held stick are released at the same time.
       EXPECT_EQ(v.auto_pilot_on, 1);
       EXPECT_FLOAT_EQ(v.ap_heading, 1.2f);
       EXPECT_FLOAT_EQ(v.ap_altitude, 10);
       EXPECT_EQ(v.selected_control, 0);
       EXPECT_EQ(v.control_held[held_stick_x], 0);
     },
     "click", "Auto Pilot ON"},
    {"autopilot stays off on a wreck", 114, vehicle_airplane, [](vehicle& v) { v.crashed = 1, v.heading = 1.2f; },
     [](const vehicle& v) {
       // With crashed set the switch stays off and the heading is not taken over, but the key
       // still clicks and reports the resulting state.
       EXPECT_EQ(v.auto_pilot_on, 0);
       EXPECT_FLOAT_EQ(v.ap_heading, 0);
     },
     "click", "Auto Pilot OFF"},
    {"autopilot off keeps the targets", 114, vehicle_boat,
     [](vehicle& v) { v.auto_pilot_on = 1, v.heading = 1.2f, v.ap_heading = 0.3f; },
     [](const vehicle& v) {
       // Targets are taken only when switching on: the present heading is 1.2, yet the old target
       // of 0.3 stays.
       EXPECT_EQ(v.auto_pilot_on, 0);
       EXPECT_FLOAT_EQ(v.ap_heading, 0.3f);
     },
     "click", "Auto Pilot OFF"},
    {"auto sail", 115, vehicle_boat, nothing, [](const vehicle& v) { EXPECT_EQ(v.auto_sail_on, 0); }, "click",
     "Auto Sail OFF"},
    {"dock", 116, vehicle_boat, nothing, [](const vehicle& v) { EXPECT_EQ(v.docked, 1); }, "check",
     "Boat is docked"},
    {"undock", 116, vehicle_boat, [](vehicle& v) { v.docked = 1; },
     [](const vehicle& v) { EXPECT_EQ(v.docked, 0); }, "check", "Boat is free"},
    {"doors", 117, vehicle_car, nothing,
     [](const vehicle& v) {
       // One key moves both door flags, and the status text reports them together.
       EXPECT_EQ(v.doors_open, 1);
       EXPECT_EQ(v.slide_door_open, 1);
     },
     "change", "Doors are open"},
    {"doors closed", 117, vehicle_car, [](vehicle& v) { v.doors_open = 1; },
     [](const vehicle& v) { EXPECT_EQ(v.slide_door_open, 0); }, "change", "Doors are closed"},
    {"animation", 118, vehicle_boat, nothing,
     [](const vehicle& v) {
       // Besides the vehicle's first animation, the application's own animation switch must be on.
       EXPECT_EQ(v.animation_on[0], 1);
       EXPECT_EQ(g_app.animations_enabled, 1);
     },
     "change", "Animation ON"},
    {"folding", 119, vehicle_airplane, nothing,
     [](const vehicle& v) {
       // Folding sets the sweep door flag along with the folded one.
       EXPECT_EQ(v.folded, 1);
       EXPECT_EQ(v.sweep_door_open, 1);
     },
     "change", "Folding ON"},
};

// These numbers go to do_command and do not match the key numbers. Some steps differ as well:
// pitch and mixture move by 0.05 instead of 0.02, and the thrusters jump straight to -1 or 1. In
// the first two rows the same stick position trims the other way once the vehicle has a control
// bar.
const command_case button_cases[] = {
    {"trim plane toward the stick", 3, vehicle_airplane, [](vehicle& v) { v.wing_alm = 0.25f, v.stick_y = 0.8f; },
     [](const vehicle& v) { EXPECT_FLOAT_EQ(v.trim, 0.05f); }, "change", "Trim 2.9 ~"},
    {"trim plane with a control bar", 3, vehicle_trike,
     [](vehicle& v) { v.has_control_bar = 1, v.wing_alm = 0.25f, v.stick_y = 0.8f; },
     [](const vehicle& v) { EXPECT_FLOAT_EQ(v.trim, -0.05f); }, "change", "Trim -2.9 ~"},
    {"brakes keep the take-off run", 6, vehicle_airplane, [](vehicle& v) { v.parking_brake = v.takeoff_run = 1; },
     [](const vehicle& v) {
       // Nothing sets a brake force here and the result is 0.75. Unlike key 14, the button leaves
       // the take-off run going, though it does release the parking brake.
       EXPECT_FLOAT_EQ(v.brake, 0.75f);
       EXPECT_EQ(v.parking_brake, 0);
       EXPECT_EQ(v.takeoff_run, 1);
     },
     "", "Brakes"},
    {"gear up in the air", 7, vehicle_airplane, [](vehicle& v) { v.has_gear = 1; },
     [](const vehicle& v) { EXPECT_EQ(v.gear_down, 0); }, "change", "Gear Up"},
    {"lights", 11, vehicle_boat, nothing, [](const vehicle& v) { EXPECT_EQ(v.lights_on, 1); }, "click",
     "Cockpit light ON"},
    {"flaps up", 12, vehicle_airplane, [](vehicle& v) { v.has_flaps = 1, v.flaps_step = 2; },
     [](const vehicle& v) { EXPECT_EQ(v.flaps_step, 1); }, "change", "Flaps 10~"},
    {"flaps down at 4", 13, vehicle_airplane, [](vehicle& v) { v.has_flaps = 1, v.flaps_step = 4; },
     [](const vehicle& v) { EXPECT_EQ(v.flaps_step, 4); }, "change", "Flaps 40~"},
    {"spoilers up at 0", 14, vehicle_glider, [](vehicle& v) { v.has_brakes = 1; },
     [](const vehicle& v) { EXPECT_EQ(v.spoilers_step, 0); }, "change", "Spoilers 0~"},
    {"spoilers down", 15, vehicle_glider, [](vehicle& v) { v.has_brakes = 1; },
     [](const vehicle& v) { EXPECT_EQ(v.spoilers_step, 1); }, "change", "Spoilers 10~"},
    {"autopilot on keeps the targets", 16, vehicle_boat,
     [](vehicle& v) { v.heading = 1.2f, v.ap_heading = 0.3f, v.ap_altitude = 7, v.selected_control = 5; },
     [](const vehicle& v) {
       // Unlike key 114, the button switches on with the targets already stored: 0.3 and 7 stay
       // although the heading is 1.2. It does clear the selected control.
       EXPECT_EQ(v.auto_pilot_on, 1);
       EXPECT_FLOAT_EQ(v.ap_heading, 0.3f);
       EXPECT_FLOAT_EQ(v.ap_altitude, 7);
       EXPECT_EQ(v.selected_control, 0);
     },
     "click", "Auto Pilot ON"},
    {"autopilot stays off on a wreck", 16, vehicle_helicopter, [](vehicle& v) { v.crashed = 1; },
     [](const vehicle& v) { EXPECT_EQ(v.auto_pilot_on, 0); }, "click", "Auto Pilot OFF"},
    {"engine", 18, vehicle_boat, [](vehicle& v) { v.has_engine = 1; },
     [](const vehicle& v) { EXPECT_EQ(v.engine_on, 1); }, "check", "Engine ON"},
    {"throttle up", 19, vehicle_boat, [](vehicle& v) { v.throttle = 0.5f; },
     [](const vehicle& v) {
       // The button steps the main throttle by the same 0.05 as the key and copies it to the
       // sides.
       EXPECT_FLOAT_EQ(v.throttle, 0.55f);
       EXPECT_FLOAT_EQ(v.throttle_left, 0.55f);
     },
     "", "Throttle 55%"},
    {"throttle down at 0", 20, vehicle_airplane, nothing, [](const vehicle& v) { EXPECT_EQ(v.throttle, 0); }, "",
     "Throttle 0%"},
    {"pitch up", 21, vehicle_airplane, nothing, [](const vehicle& v) { EXPECT_FLOAT_EQ(v.prop_pitch, 0.05f); }, "",
     "Pitch 5%"},
    {"pitch down", 22, vehicle_airplane, [](vehicle& v) { v.prop_pitch = 0.5f; },
     [](const vehicle& v) { EXPECT_FLOAT_EQ(v.prop_pitch, 0.45f); }, "", "Pitch 45%"},
    {"mixture rich", 23, vehicle_airplane, [](vehicle& v) { v.mixture = 0; },
     [](const vehicle& v) { EXPECT_FLOAT_EQ(v.mixture, 0.05f); }, "",
     "Mixture 5%"},
    {"mixture lean", 24, vehicle_airplane, [](vehicle& v) { v.mixture = 1; },
     [](const vehicle& v) { EXPECT_FLOAT_EQ(v.mixture, 0.95f); }, "", "Mixture 95%"},
    {"reverse without an engine", 25, vehicle_boat, nothing, [](const vehicle& v) { EXPECT_EQ(v.engine_reverse, 1); },
     "check", "Engine Reverse"},
    {"ballast fill shows the size", 26, vehicle_submarine, nothing,
     [](const vehicle& v) { EXPECT_FLOAT_EQ(v.ballast_flow, -0.05f); }, "", "Flow 5%"},
    {"ballast empty at 1", 27, vehicle_submarine, [](vehicle& v) { v.ballast_flow = 1; },
     [](const vehicle& v) { EXPECT_EQ(v.ballast_flow, 1); }, "", "Flow 100%"},
    {"trim up on a sailing boat", 28, vehicle_boat, [](vehicle& v) { v.has_sails = 1; },
     [](const vehicle& v) { EXPECT_FLOAT_EQ(v.trim, 0.002f); }, "click", "Trim 0.1 ~"},
    {"trim down at -0.2", 29, vehicle_airplane, [](vehicle& v) { v.trim = -0.2f; },
     [](const vehicle& v) { EXPECT_FLOAT_EQ(v.trim, -0.2f); }, "click", "Trim -11.5 ~"},
    {"horn on an aircraft", 30, vehicle_airplane, nothing,
     [](const vehicle& v) {
       // The button sounds the horn on any type tried here, while the key on an aircraft is listed
       // among the idle commands below.
       EXPECT_EQ(v.horn_until, 6000);
       EXPECT_EQ(v.horn_on, 1);
     },
     "", ""},
    {"dock", 31, vehicle_boat, nothing, [](const vehicle& v) { EXPECT_EQ(v.docked, 1); }, "check",
     "Boat is docked"},
    {"anchor", 32, vehicle_boat, [](vehicle& v) { v.docked = 1; }, [](const vehicle& v) { EXPECT_EQ(v.docked, 0); },
     "", "Anchor Attached"},
    {"undock", 33, vehicle_boat, [](vehicle& v) { v.docked = v.hook_down = 1; },
     [](const vehicle& v) {
       // This button clears the hook as well as the dock flag, and its text differs from that of
       // key 116, which says "Boat is free".
       EXPECT_EQ(v.docked, 0);
       EXPECT_EQ(v.hook_down, 0);
     },
     "check", "Boat is undocked"},
    {"bow thruster left", 40, vehicle_boat, nothing, [](const vehicle& v) { EXPECT_EQ(v.bow_thruster, -1); }, "", ""},
    {"bow thruster right", 41, vehicle_boat, [](vehicle& v) { v.bow_thruster = 1.5f; },
     [](const vehicle& v) { EXPECT_EQ(v.bow_thruster, 1); }, "", ""},
    {"stern thruster left", 42, vehicle_boat, nothing, [](const vehicle& v) { EXPECT_EQ(v.stern_thruster, -1); },
     "", ""},
    {"stern thruster right", 43, vehicle_boat, nothing, [](const vehicle& v) { EXPECT_EQ(v.stern_thruster, 1); },
     "", ""},
    {"rudder left leaves the selection", 44, vehicle_boat, [](vehicle& v) { v.selected_control = 7; },
     [](const vehicle& v) {
       // The button moves stick_x just as the key does but leaves the selected control alone; 7 is
       // there to show that it is not overwritten.
       EXPECT_FLOAT_EQ(v.stick_x, -0.05f);
       EXPECT_EQ(v.selected_control, 7);
     },
     "", ""},
    {"rudder right at the stop", 45, vehicle_boat, [](vehicle& v) { v.stick_x = 1; },
     [](const vehicle& v) { EXPECT_EQ(v.stick_x, 1); }, "", ""},
};

// A command for equipment the vehicle lacks, or out of the table.
struct idle_case {
  // There is no check, sound or text field, because run_idle expects the same of every row:
  // nothing changed, heard or written.
  const char* what;
  int32_t command;
  int32_t type;
  // Gives the command something to spoil. Flaps up, for example, starts from step 2, since at step
  // 0 the lower limit would hide a command that wrongly ran.
  void (*setup)(vehicle&);
};

// Two kinds of rows: commands whose equipment is missing or whose vehicle type does not fit, and
// numbers such as 13, 51 and 120 that on_key must leave alone. Command 30 needs Shift, which a
// test below holds down.
const idle_case idle_keys[] = {
    {"engine without an engine", 17, vehicle_glider, nothing},
    {"reverse without an engine", 18, vehicle_glider, nothing},
    {"flaps down without flaps", 19, vehicle_airplane, nothing},
    {"flaps up without flaps", 20, vehicle_airplane, [](vehicle& v) { v.flaps_step = 2; }},
    {"gear without gear", 21, vehicle_airplane, nothing},
    {"horn on an aircraft", 22, vehicle_airplane, nothing},
    {"spoilers down without air brakes", 24, vehicle_glider, nothing},
    {"spoilers up without air brakes", 25, vehicle_glider, [](vehicle& v) { v.spoilers_step = 3; }},
    {"trim down on a sailing boat", 28, vehicle_boat, [](vehicle& v) { v.has_sails = 1; }},
    {"trim up on a sailing boat", 29, vehicle_boat, [](vehicle& v) { v.has_sails = 1; }},
    {"view point without Shift", 30, vehicle_boat, [](vehicle& v) { v.view_count = 3; }},
    {"camera command", 13, vehicle_boat, nothing},
    {"scene command", 51, vehicle_boat, nothing},
    {"conning panel", 120, vehicle_boat, nothing},
};

// In the first row the gear is fitted, so standing on the ground is the one reason for the button
// to do nothing; the second row covers a vehicle without gear.
const idle_case idle_buttons[] = {
    {"gear on the ground", 7, vehicle_airplane, [](vehicle& v) { v.has_gear = v.on_ground = 1; }},
    {"gear without gear", 7, vehicle_airplane, nothing},
    {"flaps up without flaps", 12, vehicle_airplane, [](vehicle& v) { v.flaps_step = 2; }},
    {"flaps down without flaps", 13, vehicle_airplane, nothing},
    {"spoilers up without air brakes", 14, vehicle_glider, [](vehicle& v) { v.spoilers_step = 2; }},
    {"spoilers down without air brakes", 15, vehicle_glider, nothing},
    {"engine without an engine", 18, vehicle_glider, nothing},
    {"show hud (the scene's)", 2, vehicle_boat, nothing},
    {"panel (the scene's)", 34, vehicle_boat, nothing},
    {"night vision (the scene's)", 53, vehicle_boat, nothing},
    {"unnamed slot", 60, vehicle_boat, nothing},
};

// Copies the object's raw bytes, so a change in any member shows without naming it. Things reached
// through pointers are not covered, only the pointer values. It makes sense for one object
// compared with itself; two vehicles would differ in their pointers.
std::vector<unsigned char> bytes_of(const vehicle& v) {
  const auto* p = reinterpret_cast<const unsigned char*>(&v);
  return std::vector<unsigned char>(p, p + sizeof v);
}

// The test fixture is passed in because this is a free function; the key flag picks the entry
// point, since the same number means different commands on each.
void run_case(commands_test& t, const command_case& c, bool key) {
  SCOPED_TRACE(testing::Message() << (key ? "key " : "button ") << c.command << ": " << c.what);
  t.fresh(c.type);
  c.setup(*t.v);
  // Cleared after the setup and before the command, so that the text read below can come only from
  // the command.
  commands_test::clear_status();
  if (key)
    t.v->on_key(c.command);
  else
    t.v->do_command(c.command);
  c.check(*t.v);
  // Compared even when the row expects "", so a sound that should not be there fails the row too.
  EXPECT_EQ(t.sounds.take(), c.sounds);
  EXPECT_EQ(commands_test::status(), c.text);
}

// Follows the same steps as run_case, with a byte copy in place of a check.
void run_idle(commands_test& t, const idle_case& c, bool key) {
  SCOPED_TRACE(testing::Message() << (key ? "key " : "button ") << c.command << ": " << c.what);
  t.fresh(c.type);
  c.setup(*t.v);
  commands_test::clear_status();
  // Taken after the setup, so the values the row starts from do not count as a change.
  const std::vector<unsigned char> before = bytes_of(*t.v);
  if (key)
    t.v->on_key(c.command);
  else
    t.v->do_command(c.command);
  // Compared inside EXPECT_TRUE so that a failure prints the short message and not two lists of
  // bytes.
  EXPECT_TRUE(bytes_of(*t.v) == before) << "the vehicle changed";
  EXPECT_EQ(t.sounds.take(), "");
  EXPECT_EQ(commands_test::status(), "");
}

}  // namespace

// run_case makes a fresh vehicle for each row, so the order of the rows does not matter.
TEST_F(commands_test, every_keyboard_row_from_its_start_state) {
  for (const command_case& c : key_cases) run_case(*this, c, true);
}

TEST_F(commands_test, every_button_action_row_from_its_start_state) {
  for (const command_case& c : button_cases) run_case(*this, c, false);
}

// Both tables run here, each through its own entry point.
TEST_F(commands_test, commands_without_their_equipment_do_nothing_at_all) {
  for (const idle_case& c : idle_keys) run_idle(*this, c, true);
  for (const idle_case& c : idle_buttons) run_idle(*this, c, false);
}

// Starting from index 1 of 3, the first press reaches the last view and the second wraps to 0. The
// text counts from 1, so index 2 reads "Viewpoint 3".
TEST_F(commands_test, toggle_view_point_with_shift_takes_the_next_view) {
  v->view_count = 3;
  v->view_index = 1;
  // Without Shift the same command is one of the idle rows above.
  set_key_state(VK_SHIFT, true);
  v->on_key(30);
  EXPECT_EQ(v->view_index, 2);
  EXPECT_EQ(sounds.take(), "click");
  EXPECT_EQ(status(), "Viewpoint 3");
  v->on_key(30);
  EXPECT_EQ(v->view_index, 0) << "past the last view the camera goes back to the cockpit";
  EXPECT_EQ(status(), "Viewpoint 1");
}

// Repeated float steps drift slightly below the round figure, so a percentage cut off instead of
// rounded would read one too low.
TEST_F(commands_test, stepped_percentages_show_the_step_reached) {
  v->type = vehicle_airplane;
  v->throttle = 1;
  for (int i = 0; i < 4; ++i) v->on_key(35);
  EXPECT_NEAR(v->throttle, 0.8f, 1e-6f);
  EXPECT_EQ(status(), "Throttle 80%") << "0.79999995 is the fourth step down, not 79";
  // Five steps of 0.02 give 10%.
  for (int i = 0; i < 5; ++i) v->on_key(38);
  EXPECT_EQ(status(), "Pitch 10%");
  // Three steps of 0.05 fill the ballast to -0.15. The text gives the size without the sign.
  for (int i = 0; i < 3; ++i) v->do_command(26);
  EXPECT_EQ(status(), "Flow 15%");
}

// A toggle would have released the brake on the second press. Only the brake key, 14, lets it go.
TEST_F(commands_test, parking_brake_set_twice_stays_set_until_the_brakes_are_pressed) {
  v->on_key(15);
  v->on_key(15);
  EXPECT_EQ(v->parking_brake, 1);
  v->on_key(14);
  EXPECT_EQ(v->parking_brake, 0);
}

// The target altitude is the frame's world height plus the shift of the world's origin, 300 + 50 =
// 350, so it stays right when the origin has been moved.
TEST_F(commands_test, autopilot_key_on_an_aircraft_holds_the_present_altitude) {
  fresh(vehicle_airplane);
  ASSERT_TRUE(create_frame(nullptr, &v->frame, "mass_frame"));
  v->frame->set_position(0, 300, 0);
  // Brings the new position into the frame's world position before the key is pressed.
  v->frame->update_world();
  g_world.origin_offset = {0, 50, 0};
  v->heading = 2;
  v->on_key(114);
  EXPECT_FLOAT_EQ(v->ap_altitude, 350);
  EXPECT_FLOAT_EQ(v->ap_heading, 2);
  // The offset is global, so it goes back to zero for the tests that follow.
  g_world.origin_offset = {};
  // The test made this frame itself, so it also frees it and leaves the vehicle without one.
  delete_frame(v->frame);
  v->frame = nullptr;
}

// Each pair runs from the same start on two fresh vehicles.
struct path_pair {
  const char* what;
  int32_t type;
  void (*setup)(vehicle&);
  // key goes to on_key and button to do_command; both stand for the same action.
  int32_t key, button;
  // The two checks of a row expect different results from the same start, so neither path can be
  // replaced by the other without a row failing.
  void (*after_key)(const vehicle&);
  void (*after_button)(const vehicle&);
};

// The differences are of three kinds: a condition that one path has and the other lacks (gear on
// the ground, reverse, horn, trim), a different step or range (pitch, mixture, thruster), and a
// side effect of only one path (autopilot targets, take-off run, selected control). For the
// thruster, 1.2 goes to 1.3 by key and to 1 by button.
const path_pair differing_paths[] = {
    {"gear on the ground", vehicle_airplane, [](vehicle& v) { v.has_gear = v.on_ground = 1; }, 21, 7,
     [](const vehicle& v) { EXPECT_EQ(v.gear_down, 0); }, [](const vehicle& v) { EXPECT_EQ(v.gear_down, 1); }},
    {"reverse without an engine", vehicle_boat, nothing, 18, 25,
     [](const vehicle& v) { EXPECT_EQ(v.engine_reverse, 0); },
     [](const vehicle& v) { EXPECT_EQ(v.engine_reverse, 1); }},
    {"horn on an aircraft", vehicle_airplane, nothing, 22, 30, [](const vehicle& v) { EXPECT_EQ(v.horn_on, 0); },
     [](const vehicle& v) { EXPECT_EQ(v.horn_on, 1); }},
    {"trim on a sailing boat", vehicle_boat, [](vehicle& v) { v.has_sails = 1; }, 29, 28,
     [](const vehicle& v) { EXPECT_EQ(v.trim, 0); }, [](const vehicle& v) { EXPECT_FLOAT_EQ(v.trim, 0.002f); }},
    {"prop pitch step", vehicle_airplane, nothing, 38, 21,
     [](const vehicle& v) { EXPECT_FLOAT_EQ(v.prop_pitch, 0.02f); },
     [](const vehicle& v) { EXPECT_FLOAT_EQ(v.prop_pitch, 0.05f); }},
    {"mixture step", vehicle_airplane, [](vehicle& v) { v.mixture = 0; }, 40, 23,
     [](const vehicle& v) { EXPECT_FLOAT_EQ(v.mixture, 0.02f); },
     [](const vehicle& v) { EXPECT_FLOAT_EQ(v.mixture, 0.05f); }},
    {"bow thruster", vehicle_boat, [](vehicle& v) { v.bow_thruster = 1.2f; }, 111, 41,
     [](const vehicle& v) { EXPECT_FLOAT_EQ(v.bow_thruster, 1.3f); },
     [](const vehicle& v) { EXPECT_EQ(v.bow_thruster, 1); }},
    {"autopilot on", vehicle_boat, [](vehicle& v) { v.heading = 1, v.ap_heading = 2, v.ap_altitude = 3; }, 114, 16,
     [](const vehicle& v) {
       // The key replaces the stored heading 2 by the present 1, and the stored altitude 3 by the
       // boat's 10.
       EXPECT_EQ(v.ap_heading, 1);
       EXPECT_EQ(v.ap_altitude, 10);
     },
     [](const vehicle& v) {
       // The button keeps the 2 and 3 that the setup stored.
       EXPECT_EQ(v.ap_heading, 2);
       EXPECT_EQ(v.ap_altitude, 3);
     }},
    {"brakes", vehicle_airplane, [](vehicle& v) { v.takeoff_run = 1; }, 14, 6,
     [](const vehicle& v) { EXPECT_EQ(v.takeoff_run, 0); }, [](const vehicle& v) { EXPECT_EQ(v.takeoff_run, 1); }},
    {"stick step", vehicle_boat, nothing, 47, 45, [](const vehicle& v) { EXPECT_EQ(v.selected_control, 1); },
     [](const vehicle& v) { EXPECT_EQ(v.selected_control, 0); }},
};

TEST_F(commands_test, the_two_paths_differ_where_they_are_meant_to) {
  for (const path_pair& p : differing_paths) {
    SCOPED_TRACE(p.what);
    // Each path gets its own fresh vehicle and the same setup. Without the second fresh vehicle
    // the button would start from what the key left, and a toggle such as the gear would be judged
    // from the wrong state.
    fresh(p.type);
    p.setup(*v);
    v->on_key(p.key);
    p.after_key(*v);
    fresh(p.type);
    p.setup(*v);
    v->do_command(p.button);
    p.after_button(*v);
  }
}
