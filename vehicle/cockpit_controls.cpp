// The own vehicle's cockpit controls by mouse: a press selects the control
// under the pointer (a gauge of the vehicle's panel, else a part of its
// model), each move with the button held works it, the release hands it
// back to the joystick or, on a double click, centres it.
//
// Drag offsets come from the mouse: 0.002 a pixel, x to the right and y
// upward, both 0 at the press point.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "panels/panel.h"
#include "platform/win/win.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_commands.h"

namespace {

// Cockpit control codes (`selected_control`).
enum cockpit_control : int32_t {
  cc_none = 0,
  cc_stick = 1,
  cc_throttle = 2,
  cc_pedals = 3,
  cc_control_bar = 4,
  cc_flaps = 5,
  cc_cable = 6,
  cc_elevator = 7,
  cc_rudder = 8,
  cc_aileron_left = 9,
  cc_aileron_right = 10,
  cc_trim = 14,
  cc_gear = 15,
  cc_spoilers = 16,
  cc_pitch = 17,
  cc_mixture = 18,
  cc_engine = 19,
  cc_auto_pilot = 20,
  cc_lights = 21,
  cc_park_brakes = 22,
  cc_reverse = 23,
  cc_flow = 24,
  cc_anchor = 25,
  cc_burner = 26,
  cc_canopy = 27,
  cc_bow_thruster = 28,
  cc_stern_thruster = 29,
  cc_auto_sail = 30,
  cc_main_sail = 31,
  cc_jib = 32,
  cc_swing_door = 33,
  cc_throttle_1 = 34,
  cc_throttle_2 = 35,
  cc_dock = 36,
  cc_brake_handles = 37,
  cc_slide_door = 38,
  cc_sweep_door = 39,
  cc_car_gear = 40,
  cc_car_brake = 41,
  cc_folding_wing = 42,
  cc_horn = 43,
  cc_cab_lights = 44,
  cc_nav_lights = 45,
  cc_anc_lights = 46,
  cc_azipod_1 = 50,
  cc_azipod_2 = 51,
  cc_map_button = 60,
  cc_gps_button = 61,
  cc_radar_button = 62,
  cc_animation_button = 63,
};

// ---------------------------------------------------------------- selection

// The parts a press can hit, searched in this order: the first row with a
// part under the pointer wins, however near another part is.
constexpr int max_row_parts = 6;
struct part_row {
  const char* parts[max_row_parts];
  int32_t code;
  const char* name;
};
constexpr part_row part_rows[] = {
    {{"stickl", "stickr"}, cc_stick, "Stick"},
    {{"wheell", "wheelr", "stwheel", "stwheer"}, cc_stick, "Stick"},
    {{"yokel", "yoker", "yokepl", "yokepr"}, cc_stick, "Stick"},
    {{"thrott", "pthrot", "collect"}, cc_throttle, "Throttle"},
    {{"throt1"}, cc_throttle_1, "Throttle 1"},
    {{"throt2"}, cc_throttle_2, "Throttle 2"},
    {{"flexwing"}, cc_control_bar, "Control Bar"},
    {{"handlel", "handler"}, cc_brake_handles, "Brakes"},
    {{"flapsh"}, cc_flaps, "Flaps"},
    {{"cableh", "pcable"}, cc_cable, "Cable"},
    {{"trimh"}, cc_trim, "Trim"},
    {{"gearh"}, cc_gear, "Gear"},
    {{"brakeh"}, cc_spoilers, "Spoilers"},
    {{"pitch", "ppitch"}, cc_pitch, "Pitch"},
    {{"mixt", "pmixt"}, cc_mixture, "Mixture"},
    {{"pedalr", "pedall", "pedaltr", "pedaltl"}, cc_pedals, "Rudder"},
    {{"elevatorl", "elevatorr", "elevatorm", "elevatort", "vtaill", "vtailr"}, cc_elevator, "Elevator"},
    {{"rudderl", "rudderr", "rudderm", "ruddert"}, cc_rudder, "Rudder"},
    {{"aileronl", "ailerontl", "elevonl"}, cc_aileron_left, "Ailerons"},
    {{"aileronr", "ailerontr", "elevonr"}, cc_aileron_right, "Ailerons"},
    {{"flapl", "flapr", "flaptl", "flaptr"}, cc_flaps, "Flaps"},
    {{"brakel", "braker", "spoill", "spoilr", "spoiltl", "spoiltr"}, cc_spoilers, "Spoilers"},
    {{"burnerh"}, cc_burner, "Burner"},
    {{"canopyh"}, cc_canopy, "Canopy"},
    {{"sailb", "sailbl", "sailbr", "sailb2", "sailb2l", "sailb2r"}, cc_main_sail, "Mail Sail"},
    {{"sails", "sailsl", "sailsr", "sails2", "sailsl2", "sailsr2"}, cc_jib, "Jib Sail"},
    {{"doorl", "doorr"}, cc_swing_door, "Swing Door"},
    {{"pdoorl", "pdoorr"}, cc_slide_door, "Slide Door"},
    {{"sweepl", "sweepr"}, cc_sweep_door, "Sweep Door"},
    {{"foldl", "foldr"}, cc_folding_wing, "Folding Wing"},
    {{"reversel", "reverser"}, cc_reverse, "Thrust Reverse"},
};

// Panel button bits of `panel_buttons`.
constexpr int32_t button_map = 1, button_gps = 2, button_radar = 4, button_animation = 8;

// The control each instrument type of a panel works. Switches are worked
// by the press itself; the panel buttons act as they are selected.
struct gauge_row {
  int32_t type;
  int32_t code;
  const char* name;
  bool is_switch;
  int32_t button;  // panel button bit, 0 none
};
constexpr gauge_row gauge_rows[] = {
    {19, cc_stick, "Rudder", false, 0},
    {30, cc_flaps, "Flaps", false, 0},
    {31, cc_spoilers, "Spoilers", false, 0},
    {32, cc_trim, "Trim", false, 0},
    {33, cc_gear, "Gear", true, 0},
    {34, cc_stick, "Stick", false, 0},
    {36, cc_car_gear, "Gear", true, 0},
    {37, cc_car_brake, "Brakes", false, 0},
    {40, cc_throttle, "Throttle", false, 0},
    {41, cc_throttle, "Throttle", false, 0},
    {42, cc_throttle_1, "Throttle 1", false, 0},
    {43, cc_throttle_2, "Throttle 2", false, 0},
    {44, cc_azipod_1, "Azipod 1", false, 0},
    {45, cc_azipod_2, "Azipod 2", false, 0},
    {46, cc_pitch, "Pitch", false, 0},
    {47, cc_pitch, "Pitch", false, 0},
    {48, cc_mixture, "Mixture", false, 0},
    {49, cc_mixture, "Mixture", false, 0},
    {53, cc_flow, "Flow", false, 0},
    {60, cc_bow_thruster, "Bow Thruster", false, 0},
    {61, cc_stern_thruster, "Stern Thruster", false, 0},
    {64, cc_horn, "Horn", true, 0},
    {70, cc_main_sail, "Main Sail", false, 0},
    {73, cc_main_sail, "Main Sail", false, 0},
    {71, cc_jib, "Jib Sail", false, 0},
    {74, cc_jib, "Jib Sail", false, 0},
    {80, cc_engine, "Engine", true, 0},
    {81, cc_auto_pilot, "Auto Pilot", true, 0},
    {82, cc_auto_sail, "Auto Sail", true, 0},
    {83, cc_lights, "Lights", true, 0},
    {85, cc_park_brakes, "Park Brakes", true, 0},
    {86, cc_reverse, "Reverse", true, 0},
    {87, cc_anchor, "Anchor", true, 0},
    {88, cc_dock, "Dock", true, 0},
    {89, cc_animation_button, "Animation", true, button_animation},
    {90, cc_cab_lights, "Cab Lights", true, 0},
    {91, cc_nav_lights, "Nav Lights", true, 0},
    {92, cc_anc_lights, "Anc Lights", true, 0},
    {93, cc_map_button, "MAP", false, button_map},
    {94, cc_gps_button, "GPS", false, button_gps},
    {95, cc_radar_button, "RADAR", false, button_radar},
};

// The vehicle page each panel button opens (scene_proxie::open_vehicle_page).
int32_t page_of_button(int32_t bit) {
  switch (bit) {
    case button_map: return 1;
    case button_gps: return 2;
    case button_radar: return 3;
    default: return 0;
  }
}

int32_t slot_of_part(const char* name) {
  for (int32_t s = 0; s < vehicle_part_slot_count; ++s)
    if (const char* n = part_slot_name(s); n && std::strcmp(n, name) == 0) return s;
  return -1;
}

// A fresh selection starts its steps from the press point: a reference
// left by an earlier drag would make the first move step at once.
void select(vehicle& v, int32_t code, const char* name) {
  v.selected_control = code;
  std::memset(v.control_name, 0, sizeof v.control_name);
  std::strncpy(v.control_name, name, sizeof v.control_name - 1);
  v.control_drag_y = 0;
}

bool part_hit(frame_node* part, vec3 direction, vec3 origin) {
  frame_node* out = nullptr;
  float distance = 0;
  return part->intersect_ray(direction, origin, &out, &distance) || out != nullptr;
}

bool shift_held() { return get_key_state(VK_SHIFT) < 0; }

// ---------------------------------------------------------------- drag rules

// Steps and notches compare the drag height with the one at the last step
// taken (`control_drag_y`).
constexpr float step_threshold = 0.01f;
constexpr float notch_threshold = 0.03f;
constexpr float lever_step = 0.1f;
constexpr float trim_notch = 0.02f;   // rad
constexpr float trim_limit = 0.262f;  // rad, about 15 degrees
constexpr float sheet_limit = 1.5f;   // rad
constexpr float thruster_limit = 1.5f;
// Milliseconds of horn per unit of downward drag: a click of 0.1 sounds it
// for one second.
constexpr float horn_ms_per_drag = 10000.0f;
constexpr int32_t flaps_last_step = 4;
constexpr int32_t spoilers_last_step = 6;
constexpr float surface_autopilot_altitude = 10.0f;  // m
// The scene's beep, played once.
constexpr int32_t beep_sound = 7;

struct drag {
  float dx, dy;
};

// +1 for a drag up past the notch, -1 down, 0 within it.
int notch(const vehicle& v, float dy) {
  const float d = dy - v.control_drag_y;
  return d > notch_threshold ? 1 : d < -notch_threshold ? -1 : 0;
}

// One step of 0.1 toward the drag, at most one a call; false when the drag
// has not moved far enough from the last step.
bool step_lever(vehicle& v, float dy, float& value) {
  const float d = dy - v.control_drag_y;
  if (!(d > step_threshold || d < -step_threshold)) return false;
  value = std::clamp(value + (d > 0 ? lever_step : -lever_step), 0.0f, 1.0f);
  v.control_drag_y = dy;
  return true;
}

void hold(vehicle& v, int32_t flag) { v.control_held[static_cast<size_t>(flag)] = 1; }

// A two-way switch: up sets it (down with `inverted`), only when that
// changes it.
void work_switch(vehicle& v, float dy, uint8_t& flag, bool inverted, int32_t sound) {
  const int n = notch(v, dy);
  if (n == 0) return;
  const uint8_t wanted = ((n > 0) != inverted) ? 1 : 0;
  if (flag == wanted) return;
  flag = wanted;
  play_command_sound(v, sound);
  v.control_drag_y = dy;
}

bool is_surface_type(int32_t type) { return type >= vehicle_balloon && type <= vehicle_submarine; }

void drag_stick(vehicle& v, drag d) {
  v.stick_x = std::clamp(2 * d.dx, -1.0f, 1.0f);
  v.stick_y = std::clamp(-2 * d.dy, -1.0f, 1.0f);
  hold(v, held_stick_x);
  hold(v, held_stick_y);
}

void drag_control_bar(vehicle& v, drag d) {
  v.stick_x = std::clamp(d.dx, -1.0f, 1.0f);
  v.stick_y = std::clamp(-d.dy, -1.0f, 1.0f);
  hold(v, held_stick_x);
  hold(v, held_stick_y);
}

void drag_brake_handles(vehicle& v, drag d) {
  v.stick_x = std::clamp(d.dx, -1.0f, 1.0f);
  v.stick_y = std::clamp(d.dy, -1.0f, 1.0f);
  hold(v, held_stick_x);
  hold(v, held_stick_y);
}

void drag_pedals(vehicle& v, drag d) {
  v.rudder = std::clamp(2 * d.dx, -1.0f, 1.0f);
  hold(v, held_rudder);
}

void drag_elevator(vehicle& v, drag d) {
  v.stick_y = std::clamp(2 * d.dy, -1.0f, 1.0f);
  hold(v, held_stick_y);
}

// Balloons and surface vehicles steer with the stick.
void drag_rudder(vehicle& v, drag d) {
  if (is_surface_type(v.type)) {
    v.stick_x = std::clamp(2 * d.dx, -1.0f, 1.0f);
    hold(v, held_stick_x);
  } else {
    v.rudder = std::clamp(2 * d.dx, -1.0f, 1.0f);
    hold(v, held_rudder);
  }
}

void drag_aileron_left(vehicle& v, drag d) {
  v.stick_x = std::clamp(-2 * d.dy, -1.0f, 1.0f);
  hold(v, held_stick_x);
}

void drag_aileron_right(vehicle& v, drag d) {
  v.stick_x = std::clamp(2 * d.dy, -1.0f, 1.0f);
  hold(v, held_stick_x);
}

void drag_throttle(vehicle& v, drag d) {
  step_lever(v, d.dy, v.throttle);
  hold(v, held_throttle);
}

void drag_engine_throttle(vehicle& v, drag d, float& own, int32_t own_flag) {
  if (v.twin_throttles) {
    if (step_lever(v, d.dy, own)) hold(v, own_flag);
  } else if (step_lever(v, d.dy, v.throttle)) {
    hold(v, held_throttle);
  }
}

void drag_throttle_1(vehicle& v, drag d) { drag_engine_throttle(v, d, v.throttle_right, held_throttle_right); }

void drag_throttle_2(vehicle& v, drag d) { drag_engine_throttle(v, d, v.throttle_left, held_throttle_left); }

void drag_pitch(vehicle& v, drag d) {
  step_lever(v, d.dy, v.prop_pitch);
  hold(v, held_prop_pitch);
}

void drag_mixture(vehicle& v, drag d) {
  step_lever(v, d.dy, v.mixture);
  hold(v, held_mixture);
}

// The burner and the vent handle are pulled: only downward drags count.
void drag_burner(vehicle& v, drag d) {
  if (d.dy - v.control_drag_y < -step_threshold) {
    v.ballast_flow = std::max(v.ballast_flow - lever_step, -1.0f);
    v.control_drag_y = d.dy;
  }
  hold(v, held_ballast);
}

void drag_canopy(vehicle& v, drag d) {
  if (d.dy - v.control_drag_y < -step_threshold) {
    v.ballast_flow = std::min(v.ballast_flow + lever_step, 1.0f);
    v.control_drag_y = d.dy;
  }
  hold(v, held_ballast);
}

void drag_flow(vehicle& v, drag d) {
  v.ballast_flow = std::clamp(10 * d.dy, -1.0f, 1.0f);
  v.control_drag_y = d.dy;
  hold(v, held_ballast);
}

void drag_bow_thruster(vehicle& v, drag d) {
  v.bow_thruster = std::clamp(10 * d.dx, -thruster_limit, thruster_limit);
  hold(v, held_thrusters);
}

void drag_stern_thruster(vehicle& v, drag d) {
  v.stern_thruster = std::clamp(10 * d.dx, -thruster_limit, thruster_limit);
  hold(v, held_thrusters);
}

// Distance from the press point sets the pod's power (stop at the press
// point, full from 0.25 on), the direction of the drag its angle.
void drag_azipod(vehicle& v, drag d, float& power, int32_t power_flag, float& angle) {
  const float r = std::sqrt(d.dx * d.dx + d.dy * d.dy);
  power = std::clamp(2 * r + 0.5f, -1.0f, 1.0f);
  hold(v, power_flag);
  // The mouse's offsets are -0.0 at the press point; +0 makes that ahead,
  // not astern.
  angle = std::atan2(d.dx + 0.0f, d.dy + 0.0f);
  hold(v, held_rudder);
}

void drag_azipod_1(vehicle& v, drag d) {
  drag_azipod(v, d, v.throttle_right, held_throttle_right, v.azipod_right);
}

void drag_azipod_2(vehicle& v, drag d) { drag_azipod(v, d, v.throttle_left, held_throttle_left, v.azipod_left); }

void drag_flaps(vehicle& v, drag d) {
  const int n = notch(v, d.dy);
  if ((n > 0 && v.flaps_step > 0) || (n < 0 && v.flaps_step < flaps_last_step)) {
    v.flaps_step -= n;
    play_command_sound(v, sound_slot_change);
    v.control_drag_y = d.dy;
  }
  hold(v, held_flaps);
}

void drag_spoilers(vehicle& v, drag d) {
  const int n = notch(v, d.dy);
  if ((n > 0 && v.spoilers_step > 0) || (n < 0 && v.spoilers_step < spoilers_last_step)) {
    v.spoilers_step -= n;
    play_command_sound(v, sound_slot_change);
    v.control_drag_y = d.dy;
  }
  hold(v, held_spoilers);
}

// Further than the trim keys go; nothing at the ends.
void drag_trim(vehicle& v, drag d) {
  const int n = notch(v, d.dy);
  if ((n < 0 && v.trim < trim_limit) || (n > 0 && v.trim > -trim_limit)) {
    v.trim = std::clamp(v.trim - static_cast<float>(n) * trim_notch, -trim_limit, trim_limit);
    play_command_sound(v, sound_slot_click);
    v.control_drag_y = d.dy;
  }
}

// A sheet keeps moving while the mouse moves away from the press point; the
// sail slams over when the sheet crosses the middle.
void drag_sheet(vehicle& v, drag d, float& angle) {
  if (v.has_sails) {
    const float moved = std::clamp(angle - 0.5f * d.dx, -sheet_limit, sheet_limit);
    if (angle * moved < 0) play_command_sound(v, sound_slot_chute_release);
    angle = moved;
    play_command_sound(v, sound_slot_winch);
  }
  hold(v, held_sails);
}

void drag_main_sail(vehicle& v, drag d) { drag_sheet(v, d, v.main_sail_angle); }

void drag_jib(vehicle& v, drag d) { drag_sheet(v, d, v.jib_sail_angle); }

void drag_car_brake(vehicle& v, drag d) {
  v.brake = std::clamp(v.brake + d.dy, 0.0f, v.gear_max_kf);
  hold(v, held_brake);
}

void drag_gear(vehicle& v, drag d) {
  if (v.on_ground) return;
  const int n = notch(v, d.dy);
  if ((n < 0 && !v.gear_down) || (n > 0 && v.gear_down)) {
    v.gear_down = n < 0 ? 1 : 0;
    play_command_sound(v, sound_slot_change);
    v.control_drag_y = d.dy;
  }
}

// The lever's three positions: P (parking brake), R (reverse), D (drive).
void drag_car_gear(vehicle& v, drag d) {
  const int n = notch(v, d.dy);
  if (n == 0) return;
  const int position = v.parking_brake ? 0 : v.engine_reverse ? 1 : 2;
  const int next = std::clamp(position - n, 0, 2);
  if (next == position) return;
  v.parking_brake = next == 0 ? 1 : 0;
  v.engine_reverse = next == 1 ? 1 : 0;
  play_command_sound(v, sound_slot_check);
  v.control_drag_y = d.dy;
}

void drag_cable(vehicle& v, drag d) {
  const int n = notch(v, d.dy);
  if (n < 0 && v.hook_down) {
    if (!v.release_cable(true)) {
      v.hook_down = 0;
      play_command_sound(v, sound_slot_check);
    }
    v.control_drag_y = d.dy;
  } else if (n > 0 && !v.hook_down) {
    v.hook_down = 1;
    play_command_sound(v, sound_slot_check);
    v.control_drag_y = d.dy;
  }
}

void drag_anchor(vehicle& v, drag d) {
  const int n = notch(v, d.dy);
  uint8_t& anchor_light = v.light_on[light_switch_anchor];
  if (n < 0 && v.hook_down) {
    v.release_cable(true);
    v.control_drag_y = d.dy;
    anchor_light = 0;
  } else if (n > 0 && !v.hook_down) {
    v.lower_hook();
    v.control_drag_y = d.dy;
    anchor_light = 1;
  }
}

void drag_dock(vehicle& v, drag d) {
  const int n = notch(v, d.dy);
  if (n == 0) return;
  v.docked = n > 0 ? 1 : 0;
  v.refresh_dock_lines();
}

void drag_engine(vehicle& v, drag d) { work_switch(v, d.dy, v.engine_on, false, sound_slot_check); }

void drag_park_brakes(vehicle& v, drag d) { work_switch(v, d.dy, v.parking_brake, false, sound_slot_check); }

void drag_reverse(vehicle& v, drag d) { work_switch(v, d.dy, v.engine_reverse, false, sound_slot_check); }

void drag_auto_sail(vehicle& v, drag d) { work_switch(v, d.dy, v.auto_sail_on, false, sound_slot_check); }

void drag_swing_door(vehicle& v, drag d) { work_switch(v, d.dy, v.doors_open, false, sound_slot_change); }

void drag_slide_door(vehicle& v, drag d) { work_switch(v, d.dy, v.slide_door_open, true, sound_slot_change); }

void drag_sweep_door(vehicle& v, drag d) { work_switch(v, d.dy, v.sweep_door_open, true, sound_slot_change); }

void drag_auto_pilot(vehicle& v, drag d) {
  const int n = notch(v, d.dy);
  // A wreck's switch does not go on.
  if (n == 0 || v.auto_pilot_on == (n > 0 ? 1 : 0) || (n > 0 && v.is_wreck())) return;
  if (v.switch_autopilot(n > 0)) {
    v.ap_heading = v.heading;
    if (v.is_surface_vehicle())
      v.ap_altitude = surface_autopilot_altitude;
    else if (v.frame)
      v.ap_altitude = v.frame->world_y() + g_world.origin_offset.y;
  }
  v.clear_controls();
  play_command_sound(v, sound_slot_check);
  v.control_drag_y = d.dy;
}

// Acts at every crossing, also when nothing changes.
void drag_folding_wing(vehicle& v, drag d) {
  const int n = notch(v, d.dy);
  if (n == 0) return;
  v.folded = n > 0 ? 1 : 0;
  play_command_sound(v, sound_slot_change);
  v.control_drag_y = d.dy;
}

void drag_lights(vehicle& v, drag d) {
  const int n = notch(v, d.dy);
  if (n == 0) return;
  v.lights_on = n > 0 ? 1 : 0;
  v.apply_light_states(true);
  play_command_sound(v, sound_slot_check);
  v.control_drag_y = d.dy;
}

void drag_light_kind(vehicle& v, drag d, int32_t kind) {
  const int n = notch(v, d.dy);
  if (n == 0) return;
  v.light_on[static_cast<size_t>(kind)] = n > 0 ? 1 : 0;
  v.apply_light_states(false);
  v.lights_on = 1;
  play_command_sound(v, sound_slot_check);
  v.control_drag_y = d.dy;
}

void drag_cab_lights(vehicle& v, drag d) { drag_light_kind(v, d, light_switch_cabin); }

void drag_nav_lights(vehicle& v, drag d) { drag_light_kind(v, d, light_switch_navigation); }

void drag_anc_lights(vehicle& v, drag d) { drag_light_kind(v, d, light_switch_anchor); }

// Only a downward drag sounds it, the longer the further.
void drag_horn(vehicle& v, drag d) {
  if (v.control_drag_y > d.dy)
    v.horn_until = g_world.now_ms + static_cast<int32_t>(horn_ms_per_drag * (v.control_drag_y - d.dy));
}

struct drag_row {
  int32_t code;
  void (*work)(vehicle&, drag);
};
constexpr drag_row drag_rows[] = {
    {cc_stick, drag_stick},
    {cc_control_bar, drag_control_bar},
    {cc_brake_handles, drag_brake_handles},
    {cc_pedals, drag_pedals},
    {cc_elevator, drag_elevator},
    {cc_rudder, drag_rudder},
    {cc_aileron_left, drag_aileron_left},
    {cc_aileron_right, drag_aileron_right},
    {cc_throttle, drag_throttle},
    {cc_throttle_1, drag_throttle_1},
    {cc_throttle_2, drag_throttle_2},
    {cc_pitch, drag_pitch},
    {cc_mixture, drag_mixture},
    {cc_burner, drag_burner},
    {cc_canopy, drag_canopy},
    {cc_flow, drag_flow},
    {cc_bow_thruster, drag_bow_thruster},
    {cc_stern_thruster, drag_stern_thruster},
    {cc_azipod_1, drag_azipod_1},
    {cc_azipod_2, drag_azipod_2},
    {cc_flaps, drag_flaps},
    {cc_spoilers, drag_spoilers},
    {cc_trim, drag_trim},
    {cc_main_sail, drag_main_sail},
    {cc_jib, drag_jib},
    {cc_car_brake, drag_car_brake},
    {cc_gear, drag_gear},
    {cc_car_gear, drag_car_gear},
    {cc_cable, drag_cable},
    {cc_anchor, drag_anchor},
    {cc_dock, drag_dock},
    {cc_engine, drag_engine},
    {cc_park_brakes, drag_park_brakes},
    {cc_reverse, drag_reverse},
    {cc_auto_sail, drag_auto_sail},
    {cc_auto_pilot, drag_auto_pilot},
    {cc_swing_door, drag_swing_door},
    {cc_slide_door, drag_slide_door},
    {cc_sweep_door, drag_sweep_door},
    {cc_folding_wing, drag_folding_wing},
    {cc_lights, drag_lights},
    {cc_cab_lights, drag_cab_lights},
    {cc_nav_lights, drag_nav_lights},
    {cc_anc_lights, drag_anc_lights},
    {cc_horn, drag_horn},
};

}  // namespace

bool vehicle::pick_control(int32_t x, int32_t y, int32_t buttons) {
  center_selected_control(false);
  vec3 direction, origin;
  g_world.screen_ray(static_cast<float>(x), static_cast<float>(y), true, &direction, &origin);

  if (panel && panel->pick(x, y, buttons)) {
    select_control_by_key(panel->selected_type);
    return true;
  }
  if (g_app.vehicle_elements_editing) {
    g_world.selected_element = nullptr;
    // An element is hit within two hundredths of the vehicle's size of its
    // point.
    g_world.hit_margin = 0.02f * model_size;
    rigid_body* hit = nullptr;
    float distance = 0;
    if (main_element && main_element->pick_by_ray(direction, origin, &hit, &distance))
      g_world.selected_element = hit;
    return selected_control >= 1;
  }
  for (const part_row& r : part_rows)
    for (const char* name : r.parts) {
      if (!name) break;
      const int32_t s = slot_of_part(name);
      if (s < 0) continue;
      frame_node* part = part_slots[static_cast<size_t>(s)];
      if (!part || !part_hit(part, direction, origin)) continue;
      select(*this, r.code, r.name);
      return selected_control >= 1;
    }
  return selected_control >= 1;
}

void vehicle::select_control_by_key(int32_t key_code) {
  for (const gauge_row& r : gauge_rows) {
    if (r.type != key_code) continue;
    select(*this, r.code, r.name);
    if (r.is_switch) control_is_switch = 1;
    if (r.button) {
      // A bit set kept in a float: taken as an integer, flipped, put back.
      const int32_t bits = static_cast<int32_t>(panel_buttons) ^ r.button;
      panel_buttons = static_cast<float>(bits);
      const bool on = (bits & r.button) != 0;
      if (r.button == button_animation)
        animation_on[0] = on ? 1 : 0;
      else
        g_world.open_vehicle_page(page_of_button(r.button), on);
    }
    return;
  }
}

void vehicle::drag_control(int32_t x, int32_t y, int32_t buttons, float drag_pitch, float drag_heading) {
  if (panel && panel->selected_type != 0) panel->drag(x, y, buttons, drag_pitch);
  for (const drag_row& r : drag_rows)
    if (r.code == selected_control) {
      r.work(*this, {drag_heading, drag_pitch});
      return;
    }
}

void vehicle::center_selected_control(bool double_click) {
  // Shift keeps the control where the mouse left it, away from the
  // joystick, until the next press.
  if (shift_held()) return;
  if (double_click) {
    g_world.play_sound(beep_sound, 0);
    const float stop = type == vehicle_boat ? 0.5f : 0.0f;
    switch (selected_control) {
      case cc_stick:
      case cc_control_bar:
      case cc_brake_handles: stick_x = stick_y = 0; break;
      case cc_elevator: stick_y = 0; break;
      case cc_aileron_left:
      case cc_aileron_right: stick_x = 0; break;
      case cc_pedals: rudder = 0; break;
      case cc_rudder:
        if (is_surface_type(type))
          stick_x = 0;
        else
          rudder = 0;
        break;
      case cc_throttle:
      case cc_throttle_1:
      case cc_throttle_2: throttle = throttle_right = throttle_left = stop; break;
      case cc_trim: trim = 0; break;
      case cc_bow_thruster: bow_thruster = 0; break;
      case cc_stern_thruster: stern_thruster = 0; break;
      default: break;
    }
  }
  selected_control = cc_none;
  control_is_switch = 0;
  std::memset(control_name, 0, sizeof control_name);
  control_held.fill(0);
  if (panel) panel->unpick();
}
