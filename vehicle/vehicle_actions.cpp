// The own vehicle's share of the joystick's button actions (numbers 0 to
// 53, 0-based as the button action list numbers them). They reach the same
// inputs as the keyboard commands but are not copies of them: the gear
// stays put on the ground, reverse needs no engine, the horn sounds on any
// vehicle, trim works on sailing boats, pitch and mixture take steps of
// 0.05, thrusters jump to full, the autopilot keeps its targets, docking has
// three actions, braking keeps the take-off run and the stick steps select
// no cockpit control.
#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "app/globals.h"
#include "gui/gui.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_commands.h"
#include "windows/sim_pages.h"

namespace {

constexpr int32_t horn_button_ms = 1000;
constexpr int32_t flaps_last_step = 4;
constexpr int32_t spoilers_last_step = 6;
constexpr float trim_button_step = 0.002f;  // rad
constexpr float trim_button_limit = 0.2f;   // rad
// TRIM PLANE moves the trim this share of the way toward the stick.
constexpr float trim_plane_share = 0.25f;

struct button_row;
using button_action = void (*)(vehicle&, const button_row&);

// One button action; the generic steps read the field, step and range and
// the status text.
struct button_row {
  int32_t command;
  button_action act;
  float vehicle::*value = nullptr;
  float step = 0, lo = 0, hi = 0;
  const char* text = nullptr;
};

void flip(uint8_t& flag) { flag = flag ? 0 : 1; }

void step_value(vehicle& v, const button_row& r) {
  float& x = v.*r.value;
  x = std::clamp(x + r.step, r.lo, r.hi);
  if (r.text) command_status(r.text, shown_percent(x));
}

// The flow shows its size, filling or emptying alike.
void step_flow(vehicle& v, const button_row& r) {
  v.ballast_flow = std::clamp(v.ballast_flow + r.step, -1.0f, 1.0f);
  command_status("Flow %d%%", std::abs(shown_percent(v.ballast_flow)));
}

void set_value(vehicle& v, const button_row& r) { v.*r.value = r.step; }

void step_throttle(vehicle& v, const button_row& r) {
  v.throttle = std::clamp(v.throttle + r.step, 0.0f, 1.0f);
  v.throttle_right = v.throttle_left = v.throttle;
  command_status("Throttle %d%%", shown_percent(v.throttle));
}

void fire(vehicle& v, const button_row&) { v.fire_weapons(false); }

void next_station(vehicle& v, const button_row&) { v.select_next_weapon_station(); }

// A quarter of the way toward the trim that holds the present stick; the
// control bar of a weight-shift craft works the other way round.
void trim_plane(vehicle& v, const button_row&) {
  if (v.has_control_bar)
    v.trim -= trim_plane_share * (v.wing_alm * v.stick_y + v.trim);
  else
    v.trim += trim_plane_share * (v.wing_alm * v.stick_y - v.trim);
  play_command_sound(v, sound_slot_change);
  command_status("Trim %3.1f ~", v.trim * trim_degrees_per_radian);
}

void brakes(vehicle& v, const button_row&) {
  v.brake = v.gear_max_kf;
  v.parking_brake = 0;
  command_status("Brakes");
}

void gear(vehicle& v, const button_row&) {
  if (!v.has_gear || v.on_ground) return;
  flip(v.gear_down);
  play_command_sound(v, sound_slot_change);
  command_status(v.gear_down ? "Gear Down" : "Gear Up");
}

void cable(vehicle& v, const button_row&) { v.toggle_hook(); }

void lights(vehicle& v, const button_row&) {
  play_command_sound(v, sound_slot_click);
  flip(v.lights_on);
  v.apply_light_states(true);
  command_status(v.lights_on ? "Cockpit light ON" : "Cockpit light OFF");
}

void flaps(vehicle& v, const button_row& r) {
  if (!v.has_flaps) return;
  v.flaps_step = std::clamp(v.flaps_step + static_cast<int32_t>(r.step), 0, flaps_last_step);
  play_command_sound(v, sound_slot_change);
  command_status("Flaps %d~", shown_step_degrees(v.flaps_step));
}

void spoilers(vehicle& v, const button_row& r) {
  if (!v.has_brakes) return;
  v.spoilers_step = std::clamp(v.spoilers_step + static_cast<int32_t>(r.step), 0, spoilers_last_step);
  play_command_sound(v, sound_slot_change);
  command_status("Spoilers %d~", shown_step_degrees(v.spoilers_step));
}

// The targets stay as they were.
void auto_pilot(vehicle& v, const button_row&) {
  v.switch_autopilot(!v.auto_pilot_on);
  v.clear_controls();
  play_command_sound(v, sound_slot_click);
  command_status(v.auto_pilot_on ? "Auto Pilot ON" : "Auto Pilot OFF");
}

void auto_pilot_settings(vehicle& v, const button_row&) {
  play_command_sound(v, sound_slot_click);
  g_gui.toggle_page(g_world.own_vehicle_is_surface_vehicle() ? marine_autopilot_page : aviation_autopilot_page);
}

void engine(vehicle& v, const button_row&) {
  if (!v.has_engine) return;
  flip(v.engine_on);
  play_command_sound(v, sound_slot_check);
  command_status(v.engine_on ? "Engine ON" : "Engine OFF");
}

void reverse(vehicle& v, const button_row&) {
  flip(v.engine_reverse);
  play_command_sound(v, sound_slot_check);
  command_status(v.engine_reverse ? "Engine Reverse" : "Engine Forward");
}

void trim_step(vehicle& v, const button_row& r) {
  v.trim = std::clamp(v.trim + r.step, -trim_button_limit, trim_button_limit);
  play_command_sound(v, sound_slot_click);
  command_status("Trim %3.1f ~", v.trim * trim_degrees_per_radian);
}

void horn(vehicle& v, const button_row&) {
  v.horn_until = g_world.now_ms + horn_button_ms;
  v.horn_on = 1;
}

void dock(vehicle& v, const button_row&) {
  v.docked = 1;
  v.refresh_dock_lines();
  play_command_sound(v, sound_slot_check);
  command_status("Boat is docked");
}

void anchor(vehicle& v, const button_row&) {
  v.docked = 0;
  v.refresh_dock_lines();
  v.lower_hook();
  command_status("Anchor Attached");
}

void undock(vehicle& v, const button_row&) {
  v.release_cable(true);
  v.docked = 0;
  v.hook_down = 0;
  v.refresh_dock_lines();
  play_command_sound(v, sound_slot_check);
  command_status("Boat is undocked");
}

using V = vehicle;
constexpr button_row button_rows[] = {
    {0, fire},
    {1, next_station},
    {3, trim_plane},
    {6, brakes},
    {7, gear},
    {10, cable},
    {11, lights},
    {12, flaps, nullptr, -1},
    {13, flaps, nullptr, 1},
    {14, spoilers, nullptr, -1},
    {15, spoilers, nullptr, 1},
    {16, auto_pilot},
    {17, auto_pilot_settings},
    {18, engine},
    {19, step_throttle, nullptr, 0.05f},
    {20, step_throttle, nullptr, -0.05f},
    {21, step_value, &V::prop_pitch, 0.05f, 0, 1, "Pitch %d%%"},
    {22, step_value, &V::prop_pitch, -0.05f, 0, 1, "Pitch %d%%"},
    {23, step_value, &V::mixture, 0.05f, 0, 1, "Mixture %d%%"},
    {24, step_value, &V::mixture, -0.05f, 0, 1, "Mixture %d%%"},
    {25, reverse},
    {26, step_flow, nullptr, -0.05f},
    {27, step_flow, nullptr, 0.05f},
    {28, trim_step, nullptr, trim_button_step},
    {29, trim_step, nullptr, -trim_button_step},
    {30, horn},
    {31, dock},
    {32, anchor},
    {33, undock},
    {40, set_value, &V::bow_thruster, -1},
    {41, set_value, &V::bow_thruster, 1},
    {42, set_value, &V::stern_thruster, -1},
    {43, set_value, &V::stern_thruster, 1},
    {44, step_value, &V::stick_x, -0.05f, -1, 1},
    {45, step_value, &V::stick_x, 0.05f, -1, 1},
};

}  // namespace

void vehicle::do_command(int32_t command) {
  for (const button_row& r : button_rows)
    if (r.command == command) {
      r.act(*this, r);
      return;
    }
}
