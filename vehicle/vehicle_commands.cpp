// The own vehicle's keyboard commands: one row a command of the command
// list (numbers 14 to 50 and 93 to 119, 1-based). Each row changes control
// inputs or switches, may play one of the command sounds and writes the
// status line. The joystick's button actions reach the same inputs through
// their own table (vehicle_actions.cpp); the two differ on purpose.
#include <algorithm>
#include <iterator>

#include "app/globals.h"
#include "platform/win/win.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_commands.h"
#include "vehicle/vehicle_state.h"

namespace {

// The horn key sounds the horn this long, ms.
constexpr int32_t horn_key_ms = 1000;
// Autopilot height target of a surface vehicle, m.
constexpr float surface_autopilot_altitude = 10.0f;
constexpr int32_t flaps_last_step = 4;
constexpr int32_t spoilers_last_step = 6;
constexpr float trim_key_step = 0.002f;  // rad
constexpr float trim_key_limit = 0.2f;   // rad
constexpr float sheet_limit = 1.5f;      // rad
constexpr float thruster_key_limit = 1.5f;
// Cockpit controls the keys select (the mouse's codes).
constexpr int32_t selects_stick = 1, selects_throttle = 2, selects_rudder = 3;
constexpr int32_t selects_main_sail = 31, selects_jib = 32;
constexpr int32_t selects_throttle_1 = 34, selects_throttle_2 = 35;
constexpr int32_t selects_azipod_1 = 50, selects_azipod_2 = 51;
constexpr int32_t leave_selection = -1;

struct key_row;
using key_action = void (*)(vehicle&, const key_row&);

// One keyboard command. The generic actions read the stepped field, its
// step and range, the cockpit control the key selects and the status text;
// the rest are whole actions of their own.
struct key_row {
  int32_t command;
  key_action act;
  float vehicle::*value = nullptr;
  float step = 0, lo = 0, hi = 0;
  int32_t select = leave_selection;
  const char* text = nullptr;
};

void take_selection(vehicle& v, const key_row& r) {
  if (r.select != leave_selection) v.selected_control = r.select;
}

// A value stepped within its range; a percentage on the status line when
// the row has a text.
void step_value(vehicle& v, const key_row& r) {
  float& x = v.*r.value;
  x = std::clamp(x + r.step, r.lo, r.hi);
  take_selection(v, r);
  if (r.text) command_status(r.text, shown_percent(x));
}

// The common throttle; both engines follow it.
void step_throttle(vehicle& v, const key_row& r) {
  v.throttle = std::clamp(v.throttle + r.step, 0.0f, 1.0f);
  v.throttle_right = v.throttle_left = v.throttle;
  take_selection(v, r);
  command_status("Throttle %d%%", shown_percent(v.throttle));
}

void step_azipod(vehicle& v, const key_row& r) {
  v.*r.value = wrap_angle(v.*r.value + r.step);
  take_selection(v, r);
}

// The sheet is eased (positive step) or hauled on the side the sail stands;
// at 0 it counts as standing to the positive side.
void step_sheet(vehicle& v, const key_row& r) {
  float& a = v.*r.value;
  a = std::clamp(a + r.step * vehicle_sign(a), -sheet_limit, sheet_limit);
  take_selection(v, r);
}

void step_sail_set(vehicle& v, const key_row& r) {
  float& x = v.*r.value;
  x = std::clamp(x + r.step, 0.0f, 1.0f);
  play_command_sound(v, sound_slot_change);
  v.apply_sail_states();
  command_status(r.text, shown_percent(x));
}

void step_thruster(vehicle& v, const key_row& r) {
  float& x = v.*r.value;
  x = std::clamp(x + r.step, -thruster_key_limit, thruster_key_limit);
  v.control_held[held_thrusters] = 1;
  command_status(r.text, shown_percent(x));
}

void step_trim(vehicle& v, const key_row& r) {
  if (v.has_sails) return;
  v.trim = std::clamp(v.trim + r.step, -trim_key_limit, trim_key_limit);
  play_command_sound(v, sound_slot_click);
  command_status("Trim %3.1f ~", v.trim * trim_degrees_per_radian);
}

void step_flaps(vehicle& v, const key_row& r) {
  if (!v.has_flaps) return;
  v.flaps_step = std::clamp(v.flaps_step + static_cast<int32_t>(r.step), 0, flaps_last_step);
  play_command_sound(v, sound_slot_change);
  command_status("Flaps %d~", shown_step_degrees(v.flaps_step));
}

void step_spoilers(vehicle& v, const key_row& r) {
  if (!v.has_brakes) return;
  v.spoilers_step = std::clamp(v.spoilers_step + static_cast<int32_t>(r.step), 0, spoilers_last_step);
  play_command_sound(v, sound_slot_change);
  command_status("Spoilers %d~", shown_step_degrees(v.spoilers_step));
}

void flip(uint8_t& flag) { flag = flag ? 0 : 1; }

void press_brakes(vehicle& v, const key_row&) {
  v.brake = v.gear_max_kf;
  v.parking_brake = 0;
  v.takeoff_run = 0;
  command_status("Brakes");
}

// Sets, never releases: PRESS BRAKES does that.
void set_parking_brake(vehicle& v, const key_row&) {
  v.parking_brake = 1;
  v.takeoff_run = 0;
  command_status("Parking Brakes ON, Press B to release");
}

void toggle_cable(vehicle& v, const key_row&) { v.toggle_hook(); }

void toggle_engine(vehicle& v, const key_row&) {
  if (!v.has_engine) return;
  flip(v.engine_on);
  play_command_sound(v, sound_slot_check);
  command_status(v.engine_on ? "Engine ON" : "Engine OFF");
}

void toggle_reverse(vehicle& v, const key_row&) {
  if (!v.has_engine) return;
  flip(v.engine_reverse);
  play_command_sound(v, sound_slot_check);
  command_status(v.engine_reverse ? "Engine Reverse" : "Engine Forward");
}

// Also on the ground: the button action refuses there.
void toggle_gear(vehicle& v, const key_row&) {
  if (!v.has_gear) return;
  flip(v.gear_down);
  play_command_sound(v, sound_slot_change);
  command_status(v.gear_down ? "Gear Down" : "Gear Up");
}

void play_horn(vehicle& v, const key_row&) {
  if (!v.is_surface_vehicle()) return;
  v.horn_until = g_world.now_ms + horn_key_ms;
  v.horn_on = 1;
}

void toggle_lights(vehicle& v, const key_row&) {
  play_command_sound(v, sound_slot_click);
  flip(v.lights_on);
  v.apply_light_states(true);
  command_status(v.lights_on ? "Cockpit light ON" : "Cockpit light OFF");
}

void next_weapon_station(vehicle& v, const key_row&) { v.select_next_weapon_station(); }

void shoot(vehicle& v, const key_row&) { v.fire_weapons(false); }

void show_view(vehicle& v, int32_t index) {
  v.select_view(index);
  play_command_sound(v, sound_slot_click);
  command_status("Viewpoint %d", v.view_index + 1);
}

// Shift+Tab by default; the Shift test keeps the plain key's binding from
// cycling the views.
void next_view(vehicle& v, const key_row&) {
  if (get_key_state(VK_SHIFT) >= 0) return;
  show_view(v, v.view_index + 1);
}

void select_view_point(vehicle& v, const key_row& r) { show_view(v, r.command - 31); }

void center_stick(vehicle& v, const key_row&) {
  v.stick_x = v.stick_y = v.rudder = 0;
  v.ballast_flow = v.bow_thruster = v.stern_thruster = 0;
  v.azipod_left = v.azipod_right = 0;
  v.control_held[held_ballast] = v.control_held[held_thrusters] = 0;
  v.throttle_right = v.throttle_left = v.throttle;
  v.selected_control = 0;
  play_command_sound(v, sound_slot_click);
  command_status("Controls Reset");
}

// A boat's lever stops the engines in the middle.
void zero_throttle(vehicle& v, const key_row&) {
  const float stop = v.type == vehicle_boat ? 0.5f : 0.0f;
  v.throttle = v.throttle_right = v.throttle_left = stop;
  v.selected_control = 0;
  play_command_sound(v, sound_slot_click);
  command_status("Controls Reset");
}

void toggle_spinnaker(vehicle& v, const key_row&) {
  flip(v.spinnaker_up);
  v.toggle_spinnaker();
  command_status(v.spinnaker_up ? "Spinnaker ON" : "Spinnaker OFF");
}

// Switching on takes the present heading and height as the targets.
void toggle_auto_pilot(vehicle& v, const key_row&) {
  if (v.switch_autopilot(!v.auto_pilot_on)) {
    v.ap_heading = v.heading;
    if (v.is_surface_vehicle())
      v.ap_altitude = surface_autopilot_altitude;
    else if (v.frame)
      v.ap_altitude = v.frame->world_y() + g_world.origin_offset.y;
  }
  v.clear_controls();
  play_command_sound(v, sound_slot_click);
  command_status(v.auto_pilot_on ? "Auto Pilot ON" : "Auto Pilot OFF");
}

void toggle_auto_sail(vehicle& v, const key_row&) {
  flip(v.auto_sail_on);
  play_command_sound(v, sound_slot_click);
  command_status(v.auto_sail_on ? "Auto Sail ON" : "Auto Sail OFF");
}

void toggle_dock(vehicle& v, const key_row&) {
  flip(v.docked);
  v.refresh_dock_lines();
  play_command_sound(v, sound_slot_check);
  command_status(v.docked ? "Boat is docked" : "Boat is free");
}

void toggle_doors(vehicle& v, const key_row&) {
  flip(v.doors_open);
  v.slide_door_open = v.doors_open;
  play_command_sound(v, sound_slot_change);
  command_status(v.doors_open ? "Doors are open" : "Doors are closed");
}

// The first extra animation is the one the user switches; the animated
// models of the world follow the same switch.
void toggle_animation(vehicle& v, const key_row&) {
  flip(v.animation_on[0]);
  g_app.animations_enabled = v.animation_on[0];
  g_app.animation_on = v.animation_on[0];
  play_command_sound(v, sound_slot_change);
  command_status(v.animation_on[0] ? "Animation ON" : "Animation OFF");
}

void toggle_folding(vehicle& v, const key_row&) {
  flip(v.folded);
  v.sweep_door_open = v.folded;
  play_command_sound(v, sound_slot_change);
  command_status(v.folded ? "Folding ON" : "Folding OFF");
}

using V = vehicle;
constexpr key_row key_rows[] = {
    {14, press_brakes},
    {15, set_parking_brake},
    {16, toggle_cable},
    {17, toggle_engine},
    {18, toggle_reverse},
    {19, step_flaps, nullptr, 1},
    {20, step_flaps, nullptr, -1},
    {21, toggle_gear},
    {22, play_horn},
    {23, toggle_lights},
    {24, step_spoilers, nullptr, 1},
    {25, step_spoilers, nullptr, -1},
    {26, next_weapon_station},
    {27, shoot},
    {28, step_trim, nullptr, -trim_key_step},
    {29, step_trim, nullptr, trim_key_step},
    {30, next_view},
    {31, select_view_point},
    {32, select_view_point},
    {33, select_view_point},
    {34, select_view_point},
    {35, step_throttle, nullptr, -0.05f},
    {36, step_throttle, nullptr, 0.05f},
    {37, step_value, &V::prop_pitch, -0.02f, 0, 1, leave_selection, "Pitch %d%%"},
    {38, step_value, &V::prop_pitch, 0.02f, 0, 1, leave_selection, "Pitch %d%%"},
    {39, step_value, &V::mixture, -0.02f, 0, 1, leave_selection, "Mixture %d%%"},
    {40, step_value, &V::mixture, 0.02f, 0, 1, leave_selection, "Mixture %d%%"},
    {41, step_value, &V::stick_y, -0.05f, -1, 1, selects_stick},
    {42, step_throttle, nullptr, 0.05f, 0, 0, selects_throttle},
    {43, step_value, &V::stick_y, 0.05f, -1, 1, selects_stick},
    {44, step_throttle, nullptr, -0.05f, 0, 0, selects_throttle},
    {45, step_value, &V::stick_x, -0.05f, -1, 1, selects_stick},
    {46, step_value, &V::rudder, -0.05f, -1, 1, selects_rudder},
    {47, step_value, &V::stick_x, 0.05f, -1, 1, selects_stick},
    {48, step_value, &V::rudder, 0.05f, -1, 1, selects_rudder},
    {49, center_stick},
    {50, zero_throttle},
    {93, step_azipod, &V::azipod_left, -0.05f, 0, 0, selects_azipod_2},
    {94, step_azipod, &V::azipod_left, 0.05f, 0, 0, selects_azipod_2},
    {95, step_azipod, &V::azipod_right, -0.05f, 0, 0, selects_azipod_1},
    {96, step_azipod, &V::azipod_right, 0.05f, 0, 0, selects_azipod_1},
    {97, step_value, &V::throttle_left, 0.05f, 0, 1, selects_throttle_2, "Left Trottle %d%%"},
    {98, step_value, &V::throttle_left, -0.05f, 0, 1, selects_throttle_2, "Left Trottle %d%%"},
    {99, step_value, &V::throttle_right, 0.05f, 0, 1, selects_throttle_1, "Right Trottle %d%%"},
    {100, step_value, &V::throttle_right, -0.05f, 0, 1, selects_throttle_1, "Right Trottle %d%%"},
    {101, step_sheet, &V::main_sail_angle, 0.1f, 0, 0, selects_main_sail},
    {102, step_sheet, &V::main_sail_angle, -0.1f, 0, 0, selects_main_sail},
    {103, step_sheet, &V::jib_sail_angle, 0.1f, 0, 0, selects_jib},
    {104, step_sheet, &V::jib_sail_angle, -0.1f, 0, 0, selects_jib},
    {105, step_sail_set, &V::main_sail, 0.1f, 0, 0, leave_selection, "Main Sail %d%%"},
    {106, step_sail_set, &V::main_sail, -0.1f, 0, 0, leave_selection, "Main Sail %d%%"},
    {107, step_sail_set, &V::jib_sail, 0.1f, 0, 0, leave_selection, "Jib Sail %d%%"},
    {108, step_sail_set, &V::jib_sail, -0.1f, 0, 0, leave_selection, "Jib Sail %d%%"},
    {109, toggle_spinnaker},
    {110, step_thruster, &V::bow_thruster, -0.1f, 0, 0, leave_selection, "Bow Thruster %d%%"},
    {111, step_thruster, &V::bow_thruster, 0.1f, 0, 0, leave_selection, "Bow Thruster %d%%"},
    {112, step_thruster, &V::stern_thruster, -0.1f, 0, 0, leave_selection, "Stern Thruster %d%%"},
    {113, step_thruster, &V::stern_thruster, 0.1f, 0, 0, leave_selection, "Stern Thruster %d%%"},
    {114, toggle_auto_pilot},
    {115, toggle_auto_sail},
    {116, toggle_dock},
    {117, toggle_doors},
    {118, toggle_animation},
    {119, toggle_folding},
};

}  // namespace

void vehicle::on_key(int32_t command) {
  for (const key_row& r : key_rows)
    if (r.command == command) {
      r.act(*this, r);
      return;
    }
}
