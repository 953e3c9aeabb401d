// The AI pilot's short commands: bomb release, breaking and ejecting,
// refuelling and repair, the restart of the script, relocation, the
// equipment switches and the printed messages.
#include <algorithm>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "effects/weapon.h"
#include "scene/scene_services.h"
#include "scene_graph/frame.h"
#include "situations/vehicle_script.h"
#include "vehicle/vehicle.h"

namespace {

constexpr float degrees_per_radian = 57.29578f;
// A script's crash breaks the vehicle as a hard impact does.
constexpr float script_crash_severity = 3;
// Respawning more than this far above ground or water starts flying, m.
constexpr float airborne_clearance = 10;
constexpr int32_t horn_length_ms = 1000;

bool on(float p0) { return p0 == 1; }

// An on/off switch of the vehicle from the command's p0.
void set_switch(vehicle& v, uint8_t vehicle::*flag, float p0) { v.*flag = on(p0) ? 1 : 0; }

// Ground or sea under world (x, z), whichever is higher: world metres.
float surface_height(float x, float z) {
  return std::max(g_surface_services.ground_altitude(x, z), g_world.water_level - g_world.origin_offset.y);
}

// The vehicle at world (x, y, z) with a fresh start of its dynamics.
void relocate(vehicle& v, float x, float y, float z, float heading, bool airborne) {
  v.reset_motion();
  if (v.frame) {
    v.frame->set_position(x, y, z);
    v.frame->update_world();
  }
  v.place(heading, 0, 0, airborne);
  v.clear_recordings();
}

}  // namespace

void vehicle_script::run_bomb(vehicle& v) {
  const int32_t n = script_int(param(0));
  if (n != 0) {
    int32_t released = 0;
    const int32_t count = std::clamp(v.station_count, 0, vehicle_station_capacity);
    for (int32_t i = 0; i < count && released < n; ++i) {
      const weapon* w = v.weapon_stations[static_cast<size_t>(i)];
      if (!w || !w->bomb) continue;
      v.selected_station = i + 1;
      v.fire_weapons(false);
      ++shots_fired;
      ++released;
    }
  }
  set_status("Bombing");
  v.selected_station = 0;
  ++position;
}

void vehicle_script::run_refuel(vehicle& v) {
  v.set_fuel(-1);
  ++position;
}

void vehicle_script::run_break(vehicle& v) {
  if (step_state == 0) {
    v.crash(script_crash_severity);
    step_state = 1;
    return;
  }
  // On once the wreck has come to rest.
  if (!v.main_element || v.main_element->frozen) next_command();
}

void vehicle_script::run_repair(vehicle& v) {
  v.reset_motion();
  ++position;
}

void vehicle_script::run_eject(vehicle& v) {
  if (step_state == 0) {
    v.eject();
    step_state = 1;
    return;
  }
  if (!v.ejector) next_command();
}

void vehicle_script::run_restart(vehicle& v) {
  step_state = 0;
  position = 0;
  // The start point stays: fly origin goes on meaning where the script
  // began, not 0 degrees east, 0 degrees north.
  engaged = false;
  engage_who = engage_kind = 0;
  engage_range = fire_range = 0;
  until_distance = until_time = until_altitude = until_kills = until_fuel = until_engaged = 0;
  mode = 0;
  restart_kills(v);
  shots_fired = 0;
  heading_target = altitude_target = distance_run = elapsed_time = 0;
  target_east = target_north = 0;
}

void vehicle_script::run_print(vehicle&) {
  const int32_t i = script_int(param(0));
  if (i >= 0 && i < std::min(text_count, script_text_capacity)) announce(texts[static_cast<size_t>(i)].data());
  ++position;
}

void vehicle_script::run_respawn(vehicle& v) {
  const vec3 o = g_world.origin_offset;
  const float x = start_x - o.x, y = start_y - o.y, z = start_z - o.z;
  relocate(v, x, y, z, start_heading, y - surface_height(x, z) > airborne_clearance);
  ++position;
}

void vehicle_script::run_moveto(vehicle& v) {
  float x = 0, z = 0;
  g_world.geo_to_world(param(0), param(1), &x, &z);
  relocate(v, x, surface_height(x, z), z, param(2) / degrees_per_radian, false);
  ++position;
}

void vehicle_script::run_moveby(vehicle& v) {
  const vec3 p = v.frame ? v.frame->world_position() : vec3{};
  const float x = p.x + param(0), z = p.z + param(1);
  relocate(v, x, surface_height(x, z), z, param(2) / degrees_per_radian, true);
  ++position;
}

void vehicle_script::run_anchor(vehicle& v) {
  if (on(param(0))) {
    v.engine_on = 0;
    v.lower_hook();
  } else {
    v.engine_on = 1;
    v.toggle_hook();
  }
  ++position;
}

void vehicle_script::run_dock(vehicle& v) {
  const bool docking = on(param(0));
  v.engine_on = docking ? 0 : 1;
  v.docked = docking ? 1 : 0;
  v.refresh_dock_lines();
  ++position;
}

void vehicle_script::run_lights(vehicle& v) {
  set_switch(v, &vehicle::lights_on, param(0));
  v.apply_light_states(true);
  ++position;
}

void vehicle_script::run_horn(vehicle& v) {
  v.horn_until = g_world.now_ms + horn_length_ms;
  v.horn_on = 1;
  ++position;
}

void vehicle_script::run_engine(vehicle& v) {
  set_switch(v, &vehicle::engine_on, param(0));
  ++position;
}

void vehicle_script::run_gear(vehicle& v) {
  set_switch(v, &vehicle::gear_down, param(0));
  ++position;
}

void vehicle_script::run_parachute(vehicle& v) {
  v.parachute_on = on(param(0));
  v.deploy_parachute();
  ++position;
}

void vehicle_script::run_animation(vehicle& v) {
  v.animation_on[0] = on(param(0)) ? 1 : 0;
  ++position;
}

void vehicle_script::run_door(vehicle& v) {
  set_switch(v, &vehicle::doors_open, param(0));
  ++position;
}

void vehicle_script::run_fold(vehicle& v) {
  set_switch(v, &vehicle::folded, param(0));
  ++position;
}
