// The AI pilot's driver: one command a step through the handler table, the
// start point, the until conditions that end the lasting commands, the
// bookkeeping commands and the spoken status reports.
#include "situations/vehicle_script.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/globals.h"
#include "devices/speech.h"
#include "dynamics/rigid_body.h"
#include "scene_graph/frame.h"
#include "vehicle/autopilot.h"
#include "vehicle/vehicle.h"

namespace {

constexpr float metres_per_nautical_mile = 1852;
constexpr float seconds_per_minute = 60;
constexpr float feet_per_metre = 3.28084f;

using handler = void (vehicle_script::*)(vehicle&);

// One row of the opcode table: the handler and whether it gives way to collision avoidance.
struct command_entry {
  handler run;
  // Timed commands wait while the autopilot's collision avoidance holds
  // the vehicle, and fly with avoidance on.
  bool timed;
};

// The opcode is the index, so the rows must stay in the order of script_opcode; a row out of place
// would run another command's handler. Row 0 is null and is never called, because `step` runs only
// opcodes above 0.
constexpr command_entry command_table[script_opcode_count] = {
    {nullptr, false},
    {&vehicle_script::run_takeoff, false},
    {&vehicle_script::run_engage, false},
    {&vehicle_script::run_disengage, false},
    {&vehicle_script::run_until, false},
    {&vehicle_script::run_done, false},
    {&vehicle_script::run_fly, true},
    {&vehicle_script::run_bomb, false},
    {&vehicle_script::run_land, false},
    {&vehicle_script::run_turn, true},
    {&vehicle_script::run_stay, true},
    {&vehicle_script::run_refuel, false},
    {&vehicle_script::run_break, false},
    {&vehicle_script::run_repair, false},
    {&vehicle_script::run_eject, false},
    {&vehicle_script::run_lights, false},
    {&vehicle_script::run_horn, false},
    {&vehicle_script::run_engine, false},
    {&vehicle_script::run_restart, false},
    {&vehicle_script::run_print, false},
    {&vehicle_script::run_verbal, false},
    {&vehicle_script::run_random, true},
    {&vehicle_script::run_respawn, false},
    {&vehicle_script::run_anchor, false},
    {&vehicle_script::run_dock, false},
    {&vehicle_script::run_wait, true},
    {&vehicle_script::run_moveto, false},
    {&vehicle_script::run_moveby, false},
    {&vehicle_script::run_thrusters, false},
    {&vehicle_script::run_gear, false},
    {&vehicle_script::run_parachute, false},
    {&vehicle_script::run_animation, false},
    {&vehicle_script::run_door, false},
    {&vehicle_script::run_fold, false},
};

void show_on_status_line(const char* text) { g_world.set_status_text(text); }
void say_aloud(const char* text) { g_speech.speak(text); }

constexpr script_voice real_voice{show_on_status_line, say_aloud};

}  // namespace

// A changeable copy of the constant voice, so that after a swap real_script_voice() still gives
// the original to put back.
script_voice g_script_voice = real_voice;

const script_voice& real_script_voice() { return real_voice; }

// The range test comes before the cast because converting a float that does not fit is undefined.
// NaN fails the comparison and gives 0 too; 2.9 gives 2 and -2.9 gives -2.
int32_t script_int(float value) { return std::fabs(value) < 1e9f ? static_cast<int32_t>(value) : 0; }

bool script_vehicle_broken(const vehicle& v) { return v.main_element && v.main_element->broken; }

// An index out of range gives 0, so handlers can ask for parameters without checking `position`
// first.
float vehicle_script::param(int32_t i) const {
  if (position < 0 || position >= script_command_capacity || i < 0 || i >= script_param_count) return 0;
  return params[static_cast<size_t>(position)][static_cast<size_t>(i)];
}

float vehicle_script::step_time() { return g_world.frame_time; }

void vehicle_script::accumulate(const vehicle& v) {
  const float dt = step_time();
  elapsed_time += dt;
  distance_run += v.speed * dt;
}

bool vehicle_script::held_by_wreck(vehicle& v) {
  if (!script_vehicle_broken(v)) return false;
  // The result is true even in the step that moves on, so a true answer does not mean that
  // `position` still points at the same command.
  if (v.on_ground || v.in_water) next_command();
  return true;
}

void vehicle_script::next_command() {
  // The phase has to go back to 0, or the next command would start in the middle of its own
  // phases.
  step_state = 0;
  ++position;
}

void vehicle_script::restart_kills(const vehicle& v) {
  kills = 0;
  // Remembers the vehicle's total instead of clearing it: with a mark of 3 and a later total of 5,
  // check_until counts 2 kills.
  kill_mark = v.kill_count;
}

void vehicle_script::set_status(const char* text) { std::snprintf(status_text, sizeof status_text, "%s", text); }

void vehicle_script::announce(const char* text) {
  g_script_voice.show(text);
  g_script_voice.say(text);
}

void vehicle_script::step(vehicle& v) {
  // A finished or empty program returns here, before the autopilot is switched on or its flags are
  // touched.
  if (position < 0 || position >= std::min(length, script_command_capacity)) return;
  v.switch_autopilot(true);
  // The mode bits are set afresh each step, so a bit that a handler adds lasts only until the next
  // step.
  v.ap_flags = ap_alt | ap_hdg;
  // Done once, before the first command runs, so that the command can already use the start point.
  // Without a frame the position keeps its old values, but the heading is taken and the request is
  // cleared all the same.
  if (capture_start) {
    if (v.frame) {
      const vec3 p = v.frame->world_position();
      g_world.world_to_geo(&start_east, &start_north, p.x, p.z);
      // Adding the floating origin makes the point absolute, so it stays right when the origin
      // moves later.
      start_x = p.x + g_world.origin_offset.x;
      start_y = p.y + g_world.origin_offset.y;
      start_z = p.z + g_world.origin_offset.z;
    }
    start_heading = v.heading;
    capture_start = false;
  }
  const int32_t op = opcodes[static_cast<size_t>(position)];
  if (op > 0 && op < script_opcode_count) {
    const command_entry& c = command_table[op];
    if (c.timed) {
      v.ap_flags = ap_alt | ap_hdg | ap_col;
      // While the hold lasts the handler is not called at all, so the command neither advances nor
      // changes its targets.
      if (!(v.ap_hold_left > 0)) (this->*c.run)(v);
    } else {
      (this->*c.run)(v);
    }
  }
  // Comes after the handler, so a status set in this step is spoken in this step.
  speak_status(v);
}

// Ends a lasting command as soon as any one of the set conditions holds. With none set, it ends at
// once unless `keep_running` is true; with at least one set, `keep_running` makes no difference.
void vehicle_script::check_until(vehicle& v, bool keep_running) {
  kills = v.kill_count - kill_mark;
  const bool any_set = until_altitude != 0 || until_distance != 0 || until_time != 0 || until_kills != 0 ||
                       until_fuel != 0 || until_engaged != 0;
  const bool holds = (until_altitude != 0 && v.altitude > until_altitude) ||
                     (until_distance != 0 && distance_run > until_distance) ||
                     (until_time != 0 && elapsed_time > until_time) ||
                     (until_kills != 0 && static_cast<float>(kills) >= until_kills) ||
                     (until_fuel != 0 && v.fuel_fraction < until_fuel) || (until_engaged != 0 && v.attack_mode);
  if (holds || (!any_set && !keep_running)) {
    mode = 0;
    next_command();
  }
}

// Sets one limit, in metres or seconds where the script gives miles, feet or minutes: 5 nautical
// miles become 9260 m, 2 minutes 120 s. Limits set by earlier until commands stay, so several can
// be active and the first to hold ends the command. A value of 0 unsets its limit.
void vehicle_script::run_until(vehicle& v) {
  const float value = param(1);
  switch (script_int(param(0))) {
    case 1: until_distance = value * metres_per_nautical_mile; break;
    case 2: until_time = value * seconds_per_minute; break;
    case 3: until_altitude = value / feet_per_metre; break;
    case 4: until_kills = value; break;
    case 5: until_fuel = value; break;
    case 6: until_engaged = value; break;
    default: break;
  }
  // Time, distance and kills are measured from this command on, also for limits that were set
  // before it.
  elapsed_time = distance_run = 0;
  shots_fired = 0;
  restart_kills(v);
  ++position;
}

void vehicle_script::run_done(vehicle& v) {
  v.attack_mode = 0;
  // The limits would otherwise carry over to every later command that calls check_until.
  until_distance = until_time = until_altitude = until_kills = until_fuel = until_engaged = 0;
  elapsed_time = distance_run = 0;
  shots_fired = 0;
  restart_kills(v);
  ++position;
}

void vehicle_script::run_verbal(vehicle&) {
  // Only exactly 1 turns the reports on; any other number turns them off.
  verbal = param(0) == 1;
  ++position;
}

void vehicle_script::speak_status(vehicle& v) {
  // A status is spoken once, when it changes. `spoken_text` stands still while reports are off, so
  // turning them on speaks the current status if it differs from the last one spoken.
  if (!verbal || std::strcmp(status_text, spoken_text) == 0) return;
  // Room for both texts, the three characters between them and the final zero.
  char message[vehicle_name_size + script_status_size + 4];
  std::snprintf(message, sizeof message, "%s : %s", v.vehicle_name, status_text);
  announce(message);
  std::memcpy(spoken_text, status_text, sizeof spoken_text);
}
