// Applying a situation: the file is read into a record of its own first;
// only a complete reading empties the world and builds the new one from it
// (camera, clock, weather, sea, scenery, animals, vehicles, tows).
//
// Angles are radians, positions degrees east and north, altitudes metres
// above sea level, world positions metres from the floating origin. Each
// vehicle's values come into the ranges of the controls and states they
// set, by the table a peer's and a replay's state records take
// (vehicle_state_codec.h).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "effects/animal.h"
#include "network/netplay_messages.h"
#include "platform/fs/fs.h"
#include "scene/notices.h"
#include "scene/scene.h"
#include "scene/scene_services.h"
#include "scene_graph/frame.h"
#include "situations/situation.h"
#include "situations/situation_ranges.h"
#include "vehicle/autopilot.h"
#include "vehicle/lines.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_build.h"
#include "vehicle/vehicle_state_codec.h"

namespace {

constexpr const char* last_position_path = "situations\\# Last Position.txt";
constexpr const char* start_situation_path = "situations\\Harbour Departure.txt";
// A vehicle more than this above the ground or water under it starts flying.
constexpr float flying_clearance = 10.0f;
// The throttle a vehicle starts with, flying or at rest.
constexpr float start_throttle = 0.5f;
// Reefs smaller than this are no reef.
constexpr float least_reef = 0.1f;
// Wind speed, m/s, at which the small waves reach their full bump.
constexpr float full_bump_wind = 20.0f;
constexpr float gravity = 9.81f;
// A tow line damps a tenth of its stiffness.
constexpr float tow_damping_share = 0.1f;
// Bits of [vehicle_other_flags] and [vehicle_light_flags].
constexpr int32_t other_engine_on = 1, other_lights_on = 2, other_hook_down = 4, other_auto_sail_off = 8;
constexpr int32_t light_bit_master = 1;
// The autopilot's modes, the bits of [vehicle_auto_flags] with a meaning.
constexpr int32_t autopilot_modes = ap_alt | ap_hdg | ap_nav | ap_col | ap_lift | ap_roc;
// Light switches of bits 1 to 5 of [vehicle_light_flags].
constexpr int32_t light_flag_switches[] = {light_switch_mesh, light_switch_source, light_switch_cabin,
                                           light_switch_navigation, light_switch_anchor};

// The loading screen for the length of the vehicles' loading; one already up
// stays.
class loading_screen {
 public:
  loading_screen() : was_up_(g_overlay.loading_screen_active || g_overlay.gdi_splash_open) {
    if (!was_up_) g_overlay.show_splash();
  }
  ~loading_screen() {
    if (!was_up_ && (g_overlay.loading_screen_active || g_overlay.gdi_splash_open)) g_overlay.close_splash();
  }
  loading_screen(const loading_screen&) = delete;
  loading_screen& operator=(const loading_screen&) = delete;

 private:
  bool was_up_;
};

// A value held to its range, told in the load's notice; nothing when the
// holding did not change it as the notice shows it.
void tell_held(const std::string& text) {
  if (!text.empty()) note_held(text);
}

// A look angle within half a turn either way, as the look keys and the
// mouse keep it; one within that stays as written.
float held_look_angle(float a) { return std::fabs(a) <= math_pi ? a : std::remainder(a, math_two_pi); }

void set_look(scene& s, float pitch, float heading, bool pitch_given, bool heading_given) {
  if (pitch_given) s.look_pitch = s.pointer.look_pitch = held_look_angle(pitch);
  if (heading_given) s.look_heading = s.pointer.look_heading = held_look_angle(heading);
  if (pitch_given || heading_given) s.pointer.commit_look();
}

// The record's weather and sea held to the ranges the weather pages allow,
// by the holding a peer's weather takes; a value the file does not give is
// held too, but not applied.
weather_payload held_weather(const situation& r) {
  weather_payload w = situation_weather(r);
  hold_weather(w);
  return w;
}

// The camera's altitude a file gives, where it lies in the world as a peer's
// camera must: one past the world's heights is no value.
bool camera_alt_given(const situation& r) {
  return situation::has_float_value(r.camera_alt) && place_in_world(0, 0, r.camera_alt);
}

void apply_camera_and_clock(scene& s, const situation& r, const weather_payload& held) {
  scene_proxie& w = g_world;
  // Where the camera will stand, not only where the file put it: the
  // camera goes to the user's vehicle, and the time zone, the scenery and
  // the floating origin follow from its place.
  const situation_place at = situation_camera_place(r);
  if (at.east_given) w.camera_east = at.east;
  if (at.north_given) w.camera_north = at.north;
  const bool east_outside = situation::has_float_value(r.camera_east) && !place_in_world(r.camera_east, 0, 0);
  const bool north_outside = situation::has_float_value(r.camera_north) && !place_in_world(0, r.camera_north, 0);
  if ((east_outside && !at.east_given) || (north_outside && !at.north_given))
    note_left_out("the camera's place: it lies outside the world");
  else if ((situation::has_float_value(r.camera_east) || situation::has_float_value(r.camera_north)) &&
           r.own_index >= 0 && (at.east != r.camera_east || at.north != r.camera_north))
    note_left_out(std::string("the camera's place: it lies ") +
                  (east_outside || north_outside ? "outside the world" : "far from the user's vehicle") +
                  "; the camera stands by " + r.vehicle_name[static_cast<size_t>(r.own_index)].data());
  // The camera stands at the altitude: its height from the origin follows.
  if (camera_alt_given(r)) {
    s.set_position(s.local_x(), r.camera_alt - w.origin_offset.y, s.local_z());
    s.update_world();
  } else if (situation::has_float_value(r.camera_alt)) {
    note_left_out("the camera's altitude: it lies outside the world");
  }
  set_look(s, r.camera_alfa, r.camera_beta, situation::has_float_value(r.camera_alfa),
           situation::has_float_value(r.camera_beta));
  if (situation::has_float_value(r.time_of_day)) w.time_of_day = held.time_of_day;
  if (situation::has_float_value(r.time_offset)) w.time_offset = held.time_offset;
  // Not given, it carries the floats' marker.
  const bool saving_given = situation::has_float_value(static_cast<float>(r.daylight_saving));
  if (r.daylight_saving >= -5 && r.daylight_saving <= 5)
    w.daylight_saving = r.daylight_saving;
  else if (saving_given)
    note_left_out("daylight saving " + std::to_string(r.daylight_saving) + " h: outside -5..5");
}

void apply_weather(scene& s, const situation& r, const weather_payload& held) {
  scene_proxie& w = g_world;
  // The held value where the file gives one.
  auto take = [](float value, float held_value, float& field) {
    if (situation::has_float_value(value)) field = held_value;
  };
  take(r.fog_alt, held.fog_alt, w.fog_alt);
  take(r.cloud_base, held.cloud_base, w.cloud_base);
  take(r.fog_air, held.fog_air, w.fog_air);
  take(r.fog_sea, held.fog_sea, w.fog_sea);
  if (situation::has_float_value(r.low_clouds)) s.sky.clouds.set_cover(held.cloud_cover);
  // Colours are bytes of the sea's colour.
  if (situation::has_int_value(r.sea_r)) w.sea_r = sea_channel_from_wire(held.sea_r);
  if (situation::has_int_value(r.sea_g)) w.sea_g = sea_channel_from_wire(held.sea_g);
  if (situation::has_int_value(r.sea_b)) w.sea_b = sea_channel_from_wire(held.sea_b);
  take(r.sea_level, held.water_level, w.water_level);
  take(r.tide_alt, held_mean_water_level(r.tide_alt), w.tide_alt);
  take(r.tide_amp, held_tide_amplitude(r.tide_amp), w.tide_amp);

  w.time_zone = w.camera_time_zone(w.time_zone);

  const bool wind = situation::has_float_value(r.wind_speed);
  if (wind && situation::has_float_value(r.wind_beta)) w.set_wind(held.wind_speed, held.wind_direction);
  if (situation::has_float_value(r.current_speed) && situation::has_float_value(r.current_beta)) {
    w.current_x = held.current_x;
    w.current_z = held.current_z;
    tell_held(held_text("current speed", std::fabs(r.current_speed), std::hypot(held.current_x, held.current_z),
                        shown_unit::knots));
  }

  take(r.k_bump, held.k_bump, s.terrain.k_bump);
  take(r.k_swell, held.k_swell, s.terrain.k_swell);
  if (situation::has_float_value(r.wave_height)) {
    s.terrain.wave_height = held.wave_height;
    // The small waves grow with the wind.
    s.terrain.k_bump = wind ? std::min(1.0f, held.wind_speed / full_bump_wind) : 1.0f;
    // The sea worker may be stepping: the build goes into the set it does
    // not read, without clearing the tables under it.
    s.terrain.init_spectrum(false);
  }

  if (situation::has_int_value(r.rain_level)) s.sky.rain.set_intensity(held.rain);
  if (situation::has_int_value(r.hail_level)) s.sky.hail.set_intensity(held.hail);
  if (situation::has_int_value(r.snow_level)) s.sky.snow.set_intensity(held.snow);
  // Thunder is on or off.
  if (situation::has_int_value(r.thunder)) s.sky.thunder = r.thunder != 0 ? 1 : 0;
  s.sky.update_lighting();
}

// Each animal of the list is made, loaded by its kind's name and hung under
// the objects root; one whose model is missing stays (it is updated but
// draws nothing), as the save writes it back by name.
void add_animals(scene& s, const situation& r) {
  if (!s.objects) return;
  const int32_t n = std::clamp(r.animal_count, 0, situation_max_animals);
  for (int32_t k = 0; k < n; ++k) {
    frame* a = make_animal_of_kind(r.animal_name[static_cast<size_t>(k)].data());
    if (!a) continue;
    g_world.attach_to_objects(a);
    // A scene other than the world's own (a preview) takes it directly.
    if (!a->parent) {
      a->owned = true;
      s.objects->add_child(a);
    }
  }
}

void sync_root(vehicle& v) {
  if (!v.main_element || !v.frame) return;
  v.main_element->local = v.frame->local;
  v.main_element->update_world(nullptr);
}

void set_velocity(vehicle& v, vec3 velocity) {
  v.velocity = velocity;
  v.sync_body_from_frame();
}

float held(vehicle_value which, const vehicle& v, float x) { return held_value(which, v, x); }

// A value whose range follows the vehicle, held to it and told when that
// changed it as the notice shows it.
float held_told(vehicle_value which, const vehicle& v, float x, const char* what, shown_unit unit) {
  const float h = held(which, v, x);
  tell_held(held_text(std::string(what) + " of " + v.vehicle_name, x, h, unit));
  return h;
}

// A whole number held to first..last, told when that changed it.
int32_t held_told(int32_t x, int32_t first, int32_t last, const char* what, const vehicle& v) {
  const int32_t h = std::clamp(x, first, std::max(first, last));
  tell_held(held_text(std::string(what) + " of " + v.vehicle_name, static_cast<float>(x), static_cast<float>(h),
                      shown_unit::whole));
  return h;
}

// The values the reader held, as it noted them.
void tell_held_notes(const situation& r) {
  const int32_t n = std::max(r.held_note_count, 0);
  const int32_t kept = std::min(n, situation_max_held_notes);
  for (int32_t k = 0; k < kept; ++k) tell_held(r.held_notes[static_cast<size_t>(k)].data());
  if (n > kept) tell_held(std::to_string(n - kept) + " more values");
}

// Why a vehicle of the situation was not added to a scene that held
// `present` vehicles.
std::string why_not_added(const char* name, int32_t present) {
  if (present >= scene_max_vehicles) return "the scene holds its 23 vehicles already";
  std::string folder;
  if (join_in_folder("vehicles", name ? name : "", folder) && fs_is_directory(folder))
    return "its files could not be loaded";
  return "not found in your vehicles";
}

// True when the vehicle starts flying.
bool place_vehicle(vehicle& v, const situation& r, int32_t i) {
  float x = 0, z = 0;
  g_world.geo_to_world(r.vehicle_east[i], r.vehicle_north[i], &x, &z);
  float floor = 0;
  g_world.ground_altitude(x, z, &floor);
  // A vehicle stands on the ground or above it: one given below the ground
  // (the sea floor under the water) at its place is held there.
  float altitude = held(vehicle_value::altitude, v, r.vehicle_alt[i]);
  if (std::isfinite(floor) && altitude - g_world.origin_offset.y < floor) altitude = floor + g_world.origin_offset.y;
  const float y = altitude - g_world.origin_offset.y;
  const float heading = held(vehicle_value::heading, v, r.vehicle_beta[i]);
  v.frame->set_position(x, y, z);
  v.frame->set_rotation(heading, 0, 0);
  v.frame->update_world();
  v.heading = heading;
  v.altitude = altitude;
  sync_root(v);

  v.lights_on = g_world.night;
  v.apply_light_states(true);

  v.throttle = start_throttle;
  v.brake = 0;
  v.parking_brake = 0;
  const bool flying = scene::starts_flying_at(x, y, z);
  if (flying) {
    v.engine_on = v.has_engine ? 1 : 0;
    v.start_rotor();
    // Only a retractable gear goes up; a fixed one is always down.
    v.gear_down = v.has_gear ? 0 : 1;
    v.speed = v.reference_speed;
    set_velocity(v, v.frame->world_forward() * v.speed + vec3{g_world.wind_x, 0, g_world.wind_z});
  } else {
    v.engine_on = 0;
    v.gear_down = 1;
    v.speed = 0;
    set_velocity(v, vec3{});
  }
  return flying;
}

// The envelope's heat or gas and the tanks' level the file gives; a
// balloon in the air whose file gives neither (an older one, or one made by
// hand) takes what holds it at its height.
void apply_envelope_and_ballast(vehicle& v, const situation& r, int32_t i, bool flying) {
  if (rigid_body* envelope = balloon_envelope(v)) {
    const float given = envelope->is_hot_air ? r.vehicle_envelope_heat[i] : r.vehicle_envelope_volume[i];
    if (!situation::has_float_value(given)) {
      if (flying) envelope_holds_height(v);
    } else if (envelope->is_hot_air) {
      envelope->temp_gas = held(vehicle_value::envelope_heat, v, given);
    } else {
      envelope->volume = held(vehicle_value::gas_volume, v, given);
    }
  }
  if (situation::has_float_value(r.vehicle_ballast[i]))
    v.buoyancy_level = held(vehicle_value::ballast, v, r.vehicle_ballast[i]);
}

void apply_docks(vehicle& v, const situation& r, int32_t i) {
  if (r.vehicle_dock_flags[i] != 0) v.apply_dock_flags(r.vehicle_dock_flags[i]);
  const vec3 origin = v.frame->world_position();
  for (int32_t k = 0; k < vehicle_dock_capacity; ++k) {
    rigid_body* line = v.dock_lines[static_cast<size_t>(k)];
    const vec3 given = r.vehicle_docks_pos[i][static_cast<size_t>(k)];
    const vec3 p{held(vehicle_value::dock_reach, v, given.x), held(vehicle_value::dock_reach, v, given.y),
                 held(vehicle_value::dock_reach, v, given.z)};
    if (!line || !line->attached_frame || vec3_length(p) == 0.0f) continue;
    frame* end = line->attached_frame;
    const vec3 at = origin + p;
    // The end frame hangs under a root: its local position is its world one.
    end->set_position(at.x, at.y, at.z);
    end->update_world();
    hold_line_end(end);
    line->update_world(nullptr);
    const vec3 own{line->world.m[3][0], line->world.m[3][1], line->world.m[3][2]};
    line->rest_length = vec3_length(at - own);
  }
  v.main_sail_reef = v.jib_sail_reef = 0;
  v.apply_sail_states();
}

void apply_controls(vehicle& v, const situation& r, int32_t i) {
  // Not given is 0.
  const float speed = r.vehicle_speed[i] != 0.0f
                          ? held_told(vehicle_value::speed, v, r.vehicle_speed[i], "speed", shown_unit::knots)
                          : 0.0f;
  if (r.vehicle_speed[i] != 0.0f) {
    v.speed = speed;
    set_velocity(v, v.frame->world_forward() * v.speed);
  }
  if (r.vehicle_rpm[i] != 0.0f)
    v.throttle = v.throttle_right = v.throttle_left = held(vehicle_value::lever, v, r.vehicle_rpm[i]);
  // Below 0 the tank is full.
  const float fuel = r.vehicle_fuel[i];
  if (fuel != 0.0f) v.set_fuel(fuel < 0 ? fuel : held_told(vehicle_value::fuel, v, fuel, "fuel", shown_unit::seconds));
  if (r.vehicle_auto_flags[i] != 0) {
    v.switch_autopilot(true);
    v.ap_flags = r.vehicle_auto_flags[i] & autopilot_modes;
    set_autopilot_speed(v, speed);
    v.ap_heading = held(vehicle_value::heading, v, r.vehicle_beta[i]);
    v.clear_controls();
  }
  if (const int32_t other = r.vehicle_other_flags[i]) {
    v.engine_on = (other & other_engine_on) ? 1 : 0;
    v.lights_on = (other & other_lights_on) ? 1 : 0;
    v.hook_down = (other & other_hook_down) ? 1 : 0;
    v.auto_sail_on = (other & other_auto_sail_off) ? 0 : 1;
    v.apply_light_states(true);
  }
  if (const int32_t lights = r.vehicle_light_flags[i]) {
    v.lights_on = (lights & light_bit_master) ? 1 : 0;
    for (int32_t b = 0; b < 5; ++b)
      v.light_on[static_cast<size_t>(light_flag_switches[b])] = ((lights >> (b + 1)) & 1) ? 1 : 0;
    v.apply_light_states(false);
  }
  auto reef = [&v](float value) { return value < least_reef ? 0.0f : held(vehicle_value::reef, v, value); };
  if (r.vehicle_reefb[i] != 0.0f) v.main_sail_reef = reef(r.vehicle_reefb[i]);
  if (r.vehicle_reefs[i] != 0.0f) v.jib_sail_reef = reef(r.vehicle_reefs[i]);
  if (r.vehicle_beta_sb[i] != 0.0f)
    v.main_sail_angle =
        held_told(vehicle_value::main_boom, v, r.vehicle_beta_sb[i], "main sheet angle", shown_unit::plain);
  if (r.vehicle_beta_ss[i] != 0.0f)
    v.jib_sail_angle =
        held_told(vehicle_value::jib_boom, v, r.vehicle_beta_ss[i], "jib sheet angle", shown_unit::plain);
  if (r.vehicle_apspeed[i] != 0.0f)
    set_autopilot_speed(v,
                        held_told(vehicle_value::speed, v, r.vehicle_apspeed[i], "autopilot speed", shown_unit::knots));
  if (r.vehicle_apheading[i] != 0.0f) v.ap_heading = held(vehicle_value::heading, v, r.vehicle_apheading[i]);
}

void apply_route(vehicle& v, const situation& r, int32_t i) {
  const int32_t n = std::clamp(r.waypoint_count[i], 0, std::min(situation_max_waypoints, vehicle_waypoint_capacity));
  v.waypoint_count = n;
  v.waypoint_index = std::clamp(r.vehicle_next_waypoint[i], 0, situation_waypoint_reach(r, i));
  for (int32_t k = 0; k < n; ++k) {
    const vec3& p = r.vehicle_waypoint[i][static_cast<size_t>(k)];
    v.waypoint_east[static_cast<size_t>(k)] = held(vehicle_value::east, v, p.x);
    v.waypoint_north[static_cast<size_t>(k)] = held(vehicle_value::north, v, p.y);
    v.waypoint_altitude[static_cast<size_t>(k)] = held(vehicle_value::altitude, v, p.z);
  }
  if (r.script_name[i][0]) {
    v.script.load(r.script_name[i].data());
    if (!v.script.script_file[0])
      note_left_out(std::string("script ") + r.script_name[i].data() + " of " + v.vehicle_name +
                    ": it could not be loaded");
    else if (r.vehicle_script_pos[i] != 0)
      v.script.seek(v, held_told(r.vehicle_script_pos[i], 0, v.script.length, "script position", v));
  }
  if (r.replay_name[i][0]) {
    if (v.load_replay(r.replay_name[i].data()))
      v.replay_index = held_told(r.vehicle_replay_pos[i], 0, v.record_count - 1, "replay position", v);
    else
      note_left_out(std::string("replay ") + r.replay_name[i].data() + " of " + v.vehicle_name +
                    ": it could not be loaded");
  }
  const vec3& traffic = r.vehicle_traffic[i];
  // A spawn distance below 0 is none, as 0 is: held to the traffic page's
  // least it would take every such vehicle to within 45 m of the camera.
  if (traffic.x > 0.0f) {
    v.traffic_on = 1;
    v.traffic_radius = held(vehicle_value::traffic_spawn, v, traffic.x);
    v.traffic_leg = held(vehicle_value::traffic_leg, v, traffic.y);
    v.traffic_speed = held(vehicle_value::traffic_speed, v, traffic.z);
  }
}

void select_own(scene& s, vehicle& v, const situation& r) {
  for (int32_t k = 0; k < s.present_vehicle_count(); ++k)
    if (s.vehicles[static_cast<size_t>(k)] == &v) s.select_vehicle(k, r.chase_given ? 1 : 0);
  if (r.chase_given) {
    set_look(s, r.camera_alfa, r.camera_beta, situation::has_float_value(r.camera_alfa),
             situation::has_float_value(r.camera_beta));
    if (situation::has_float_value(r.chase_dist)) {
      s.chase_distance = s.held_chase_distance(r.chase_dist);
      tell_held(held_text("chase distance", r.chase_dist, s.chase_distance, shown_unit::metres));
    }
  }
  if (r.camera_upright >= 0 && v.view_frame) {
    // Not told: the place may be an earlier file's, which stays in force.
    const vec3 at = v.held_view_place(r.camera_pos);
    v.view_frame->set_position(at.x, at.y, at.z);
    v.view_frame->update_world();
    g_app.camera_upright = r.camera_upright != 0 ? 1 : 0;
    s.heading_only = v.type == vehicle_boat && g_app.camera_upright;
  }
}

void tie_tows(const situation& r, const std::array<vehicle*, situation_max_vehicles>& entry) {
  for (const situation_tow& t : r.tow) {
    const int32_t a = t.tow_index, b = t.index_tow;
    if (a == 0 && b == 0) continue;
    if (a < 0 || b < 0 || a >= r.vehicle_count || b >= r.vehicle_count) break;
    vehicle* va = entry[static_cast<size_t>(a)];
    vehicle* vb = entry[static_cast<size_t>(b)];
    if (!va || !vb || va == vb || !va->tow_cable || !vb->hook_cable) continue;
    rigid_body& cable = *va->tow_cable;
    const float force = gravity * std::min(va->mass, vb->mass);
    cable.attached_frame = nullptr;
    cable.attached_body = vb->hook_cable;
    cable.pays_out = false;
    cable.rigid_line = false;
    cable.line_max_force = force;
    const vec3 pa{cable.world.m[3][0], cable.world.m[3][1], cable.world.m[3][2]};
    const rigid_body& hook = *vb->hook_cable;
    const vec3 pb{hook.world.m[3][0], hook.world.m[3][1], hook.world.m[3][2]};
    cable.rest_length = vec3_length(pb - pa);
    cable.line_stiffness = force;
    cable.line_damping = tow_damping_share * force;
    vb->hook_attached = 1;
  }
}

}  // namespace

bool scene::load_situation(const char* path) {
  // Read whole before anything goes: a refused file changes nothing.
  std::unique_ptr<situation> fresh(new (std::nothrow) situation(g_situation));
  if (!fresh) return false;
  if (path && !fresh->read(path)) {
    char text[status_text_size];
    std::snprintf(text, sizeof text, "Situation %.90s could not be read", fs_native_path(path).c_str());
    g_world.set_status_text(text);
    return false;
  }

  // The scenery the situation stands in, from the place the camera will
  // stand once applied.
  int k = fresh->scenery_index;
  if (g_app.use_scenery_scan || k == 0) {
    const situation_place at = situation_camera_place(*fresh);
    const float east = at.east_given ? at.east : g_world.camera_east;
    const float north = at.north_given ? at.north : g_world.camera_north;
    k = g_scene_services.find_scenery_at(east, north);
  }
  // A situation in the scenery already loaded keeps its ground; what stands
  // on it is loaded again as a fresh load would.
  const int sceneries = std::clamp(g_world.scenery_count, 0, scenery_index_capacity);
  keep_loaded_ground = k > 0 && k <= sceneries && g_world.scenery_loaded &&
                       std::strcmp(g_world.scenery_name, g_world.scenery_names[static_cast<size_t>(k - 1)].data()) == 0;

  g_world.stop_music();
  unload_scenery(true);
  create_object_arrays(true);
  g_situation = *fresh;
  fresh.reset();
  const situation& r = g_situation;
  // What cannot be loaded, and what was held to its range, is told in one
  // notice once the rest is applied. The reader's holdings are the file's;
  // a record the editor hands over shows its values on its pages.
  begin_left_out(path);
  if (path) tell_held_notes(r);
  // The name is remembered up to the 127 characters it has room for.
  if (path) {
    const size_t n = strnlen(path, sizeof g_world.situation_file - 1);
    std::memcpy(g_world.situation_file, path, n);
    g_world.situation_file[n] = '\0';
  }

  const weather_payload held = held_weather(r);
  apply_camera_and_clock(*this, r, held);
  apply_weather(*this, r, held);

  g_scene_services.change_scenery(k);
  keep_loaded_ground = false;

  loading_screen screen;
  add_animals(*this, r);

  // Entry i of the record and the vehicle it became (null when skipped).
  std::array<vehicle*, situation_max_vehicles> entry{};
  const int32_t entries = std::clamp(r.vehicle_count, 0, situation_max_vehicles);
  for (int32_t i = 0; i < entries; ++i) {
    // A place beyond the poles or more than a turn round the globe is no
    // place: the vehicle is left out, as one that cannot be loaded is.
    const char* name = r.vehicle_name[static_cast<size_t>(i)].data();
    if (!place_in_world(r.vehicle_east[i], r.vehicle_north[i], 0.0f)) {
      g_app.log_message("Vehicle %s of the situation lies outside the world and is left out", name);
      note_left_out(std::string("vehicle ") + name + ": its place lies outside the world");
      continue;
    }
    const int32_t present = present_vehicle_count();
    if (!add_vehicle(name)) {
      note_left_out(std::string("vehicle ") + name + ": " + why_not_added(name, present));
      continue;
    }
    vehicle* v = vehicles[static_cast<size_t>(present_vehicle_count() - 1)];
    if (!v || !v->frame) continue;
    entry[static_cast<size_t>(i)] = v;
    const bool flying = place_vehicle(*v, r, i);
    if (r.vehicle_is_broken[i] != 0) {
      if (v->main_element) v->main_element->set_broken(true, static_cast<float>(r.vehicle_is_broken[i]));
      v->crashed = 1;
    }
    apply_docks(*v, r, i);
    apply_controls(*v, r, i);
    apply_envelope_and_ballast(*v, r, i, flying);
    apply_route(*v, r, i);
    if (i == r.own_index) select_own(*this, *v, r);
    v->apply_sail_states();
    v->settle_on_object();
  }
  tie_tows(r, entry);

  sky.generate_forecast();
  // The loading screen stays until the situation's sea has its waves.
  terrain.ready_waves(terrain.use_waves != 0);
  g_world.status_text[0] = '\0';
  end_left_out();
  // The other players take the new place, weather, vehicles and waypoints.
  for (int32_t type : {netplay_position, netplay_weather, netplay_waypoints, netplay_vehicle_list})
    g_netplay.send_scene_message(type, every_player_slot);
  return true;
}

bool scene::starts_flying_at(float x, float y, float z) {
  const float water = g_world.water_level - g_world.origin_offset.y;
  float ground = 0;
  g_world.ground_altitude(x, z, &ground);
  if (!std::isfinite(ground)) ground = water;
  return y > std::max(ground, water) + flying_clearance;
}

bool scene::load_start_situation() {
  if (fs_exists(last_position_path) && load_situation(last_position_path)) return true;
  return load_situation(start_situation_path);
}
