// The running scene written as a situation file, and its picture beside it.
// Every value comes from the live world; the file is built whole and written
// through an atomic replace, so a failed save keeps the old file.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "platform/fs/fs.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_loader.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "situations/situation.h"
#include "situations/situation_text.h"
#include "vehicle/autopilot.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_build.h"

namespace {

constexpr int32_t other_engine_on = 1, other_lights_on = 2, other_hook_down = 4, other_auto_sail_off = 8;
constexpr int32_t light_flag_switches[] = {light_switch_mesh, light_switch_source, light_switch_cabin,
                                           light_switch_navigation, light_switch_anchor};

double d(float value) { return static_cast<double>(value); }

// The absolute place of a vehicle, world axes plus the floating origin: its
// frame's, or where its body last was a number when the frame's is not one.
// Not finite when neither is (a value that is not a number leaves its line
// out; the vehicle is then left out).
vec3 absolute_place_of(const vehicle& v) {
  vec3 p = v.frame->world_position();
  const bool finite = std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
  if (!finite && v.main_element) p = v.main_element->last_finite_position;
  return p + g_world.origin_offset;
}

bool has_place(const vehicle& v) {
  const vec3 p = absolute_place_of(v);
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The replay's name as a situation names it: without the replays folder.
const char* replay_name_of(const vehicle& v) {
  const char* name = v.replay_file;
  for (const char* prefix : {"replays\\", "replays/"})
    if (std::strncmp(name, prefix, std::strlen(prefix)) == 0) return name + std::strlen(prefix);
  return name;
}

void write_scene_lines(situation_text& out, const scene& s) {
  const scene_proxie& w = g_world;
  if (w.scenery_name[0]) out.line("%s\t[scenery_name]", w.scenery_name);
  out.line("%8.6f\t[camera_east]", d(w.camera_east));
  out.line("%8.6f\t[camera_north]", d(w.camera_north));
  out.line("%4.2f\t[camera_alt]", d(s.world_y() + w.origin_offset.y));
  if (s.own_vehicle && s.parent) {
    out.line("%4.2f\t%4.2f\t%4.2f\t[camera_pos]", d(s.parent->local_x()), d(s.parent->local_y()),
             d(s.parent->local_z()));
    out.line("%d\t[camera_upright]", g_app.camera_upright ? 1 : 0);
  }
  if (s.own_vehicle && !s.parent) out.line("%f\t[chase_dist]", d(s.chase_distance));
  out.line("%4.2f\t[camera_beta]", d(s.look_heading));
  out.line("%4.2f\t[camera_alfa]", d(s.look_pitch));
  out.line("%4.2f\t[time_of_day]", d(w.time_of_day));
  out.line("%4.2f\t[time_offset]", d(w.time_offset));
  out.line("%d\t[daylight_saving]", w.daylight_saving);
  out.line("%4.2f\t[fog_alt]", d(w.fog_alt));
  out.line("%4.2f\t[cloud_base]", d(w.cloud_base));
  out.line("%4.2f\t[low_clouds]", d(s.sky.clouds.get_cover()));
  out.line("%4.2f\t[fog_air]", d(w.fog_air));
  out.line("%4.2f\t[wind_beta]", d(w.wind_direction));
  out.line("%4.2f\t[wind_speed]", d(w.wind_speed));
  out.line("%4.2f\t[current_beta]", std::atan2(d(w.current_x), d(w.current_z)));
  out.line("%4.2f\t[current_speed]", std::hypot(d(w.current_x), d(w.current_z)));
  out.line("%4.2f\t[sea_r]", w.sea_r / 255.0);
  out.line("%4.2f\t[sea_g]", w.sea_g / 255.0);
  out.line("%4.2f\t[sea_b]", w.sea_b / 255.0);
  out.line("%4.2f\t[fog_sea]", d(w.fog_sea));
  out.line("%4.2f\t[wave_height]", d(s.terrain.wave_height));
  out.line("%4.2f\t[k_bump]", d(s.terrain.k_bump));
  out.line("%4.2f\t[k_swell]", d(s.terrain.k_swell));
  out.line("%4.2f\t[tide_alt]", d(w.tide_alt));
  out.line("%4.2f\t[tide_amp]", d(w.tide_amp));
  out.line("%4.2f\t[rain]", d(s.sky.rain.intensity()));
  out.line("%4.2f\t[hail]", d(s.sky.hail.intensity()));
  out.line("%4.2f\t[snow]", d(s.sky.snow.intensity()));
  out.line("%d\t[thunder]", s.sky.thunder);
  if (!s.objects) return;
  for (int32_t k = 0; k < s.objects->child_count; ++k) {
    const frame* c = s.objects->children[k];
    if (c && c->type == frame_type_animal && situation_writable_name(c->name, "animal", true))
      out.line("%s\t[animal]", c->name);
  }
}

// The vehicle written as the user's: a designer's free camera leaves the
// user's vehicle theirs.
const vehicle* users_vehicle(const scene& s) { return s.own_vehicle ? s.own_vehicle : s.designer_left_vehicle; }

// The number of the vehicle's route points the file holds.
int32_t written_route(const vehicle& v) {
  return std::clamp(v.waypoint_count, 0, std::min(vehicle_waypoint_capacity, situation_max_waypoints));
}

// `shared` is the length of the route the load shares with the vehicles
// without one: the user's vehicle's as written.
void write_vehicle(situation_text& out, const scene& s, const vehicle& v, int32_t shared) {
  const scene_proxie& w = g_world;
  out.line("%s\t[vehicle_name]", v.vehicle_name);
  float east = 0, north = 0;
  const vec3 place = absolute_place_of(v);
  w.grid_to_geo(&east, &north, place.x, place.z);
  out.line("%8.6f\t[vehicle_east]", d(east));
  out.line("%8.6f\t[vehicle_north]", d(north));
  out.line("%4.2f\t[vehicle_alt]", d(place.y));
  out.line("%4.2f\t[vehicle_beta]", d(v.heading));
  out.line("%4.2f\t[vehicle_speed]", d(v.speed));
  out.line("%4.2f\t[vehicle_rpm]", d(v.throttle));
  out.line("%4.2f\t[vehicle_fuel]", d(v.fuel_left));
  out.line("%4.2f\t[vehicle_reefb]", d(v.main_sail_reef));
  out.line("%4.2f\t[vehicle_reefs]", d(v.jib_sail_reef));
  out.line("%4.2f\t[vehicle_beta_sb]", d(v.main_sail_angle));
  out.line("%4.2f\t[vehicle_beta_ss]", d(v.jib_sail_angle));
  out.line("%4.2f\t[vehicle_apspeed]", d(autopilot_speed(v)));
  out.line("%4.2f\t[vehicle_apheading]", d(v.ap_heading));
  if (&v == users_vehicle(s)) out.line("%d\t[vehicle_own]", 1);
  const int32_t waypoints = written_route(v);
  for (int32_t k = 0; k < waypoints; ++k) {
    const size_t i = static_cast<size_t>(k);
    out.line("%8.6f\t%8.6f\t%8.6f\t[vehicle_waypoint]", d(v.waypoint_east[i]), d(v.waypoint_north[i]),
             d(v.waypoint_altitude[i]));
  }
  // Held as the reader holds it.
  const int32_t next = std::clamp(v.waypoint_index, 0, next_waypoint_reach(waypoints, shared));
  if (next != 0) out.line("%d\t[vehicle_next_waypoint]", next);
  if (v.main_element && v.main_element->broken)
    out.line("%d\t[vehicle_is_broken]", static_cast<int32_t>(v.main_element->broken_value(nullptr)));
  if (v.dock_flags != 0) {
    out.line("%d\t[vehicle_dock_flags]", v.dock_flags);
    const vec3 origin = v.frame->world_position();
    for (int32_t k = 0; k < vehicle_dock_capacity; ++k) {
      const rigid_body* line = v.dock_lines[static_cast<size_t>(k)];
      if (!line || !line->attached_frame || !line->attached_frame->visible) continue;
      const vec3 p = line->attached_frame->world_position() - origin;
      out.line("%d\t%4.2f\t%4.2f\t%4.2f\t[vehicle_docks_pos]", k, d(p.x), d(p.y), d(p.z));
    }
  }
  if (v.auto_pilot_on) out.line("%d\t[vehicle_auto_flags]", v.ap_flags);
  const int32_t other = (v.engine_on ? other_engine_on : 0) | (v.lights_on ? other_lights_on : 0) |
                        (v.hook_down ? other_hook_down : 0) | (v.auto_sail_on ? 0 : other_auto_sail_off);
  // All off is written too where the load would start the vehicle
  // otherwise: flying with its engine running, or with its lights on at
  // night.
  const vec3 at = v.frame->world_position();
  if (other != 0 || g_world.night || scene::starts_flying_at(at.x, at.y, at.z))
    out.line("%d\t[vehicle_other_flags]", other);
  if (v.lights_on) {
    int32_t lights = 1;
    for (int32_t b = 0; b < 5; ++b)
      if (v.light_on[static_cast<size_t>(light_flag_switches[b])]) lights |= 1 << (b + 1);
    out.line("%d\t[vehicle_light_flags]", lights);
  }
  if (v.script.runs()) {
    if (situation_writable_name(v.script.script_file, "script")) {
      out.line("%s\t[vehicle_script]", v.script.script_file);
      out.line("%d\t[vehicle_script_pos]", v.script.position);
    }
  } else if (v.replay_file[0]) {
    const char* replay = replay_name_of(v);
    if (situation_writable_name(replay, "replay")) {
      out.line("%s\t[vehicle_replay]", replay);
      out.line("%d\t[vehicle_replay_pos]", v.replay_index);
    }
  }
  if (v.traffic_on)
    out.line("%3.1f\t%3.1f\t%3.1f\t[vehicle_traffic]", d(v.traffic_radius), d(v.traffic_leg), d(v.traffic_speed));
  if (const rigid_body* envelope = balloon_envelope(v)) {
    if (envelope->is_hot_air)
      out.line(situation_envelope_heat_format, d(envelope->temp_gas));
    else
      out.line(situation_envelope_volume_format, d(envelope->volume));
  }
  if (carries_ballast(v)) out.line(situation_ballast_format, d(v.buoyancy_level));
  out.empty_line();
}

// The picture path: the text file's name with its final ".txt" made
// ".jpg"; false for a name without one (the picture would replace the file
// or list as a situation of its own).
bool picture_path_of(const char* path, std::string& out) {
  const size_t n = path ? std::strlen(path) : 0;
  if (n <= 4 || std::strcmp(path + n - 4, ".txt") != 0) return false;
  out.assign(path, n - 4);
  out += ".jpg";
  return true;
}

// The picture is half the back buffer, drawn without the GUI.
bool save_picture(scene& s, const char* picture) {
  gfx_device* device = g_app.device;
  if (!device) return false;
  const uint32_t width = g_app.present_parameters.back_buffer_width / 2;
  const uint32_t height = g_app.present_parameters.back_buffer_height / 2;
  if (width == 0 || height == 0) return false;
  gfx_texture* texture = nullptr;
  // An empty slot: the view could not be drawn, and no picture is written.
  s.render_picture(&texture, width, height, false);
  bool saved = false;
  gfx_surface* surface = nullptr;
  if (texture && texture->get_surface_level(0, &surface) == S_OK && surface) {
    saved = gfx_save_surface_to_file(picture, image_file_format::jpg, surface, nullptr) == S_OK;
    surface->release();
  }
  if (texture) texture->release();
  if (!saved) g_app.log_message("Picture %s could not be saved", picture);
  return saved;
}

// A situation loaded without a picture gets a copy of the first one taken
// while it runs; an existing picture is never replaced.
void give_loaded_situation_a_picture(const std::string& picture) {
  std::string beside;
  if (!picture_path_of(g_world.situation_file, beside) || beside == picture || fs_exists(beside)) return;
  const std::string temporary = beside + ".part";
  if (!fs_copy_file(picture, temporary, false)) return;
  // The move refuses an existing target: a picture made meanwhile stays.
  if (!fs_move_file(temporary, beside)) fs_delete_file(temporary);
}

}  // namespace

bool scene::save_situation(const char* path, const char* description, bool picture) {
  // Nothing while the start screen or a designer stands in for the
  // simulation, nor while the window is minimised or closing.
  if (!path || g_app.at_start_screen || g_app.halted) return false;
  situation_text out;
  out.header();
  write_scene_lines(out, *this);

  // Tow lines name vehicles by their place in the file: a vehicle left out
  // moves the later ones up.
  std::array<int32_t, scene_vehicle_slots> written{};
  written.fill(-1);
  int32_t count = 0;
  int32_t shared = 0;
  const vehicle* users = users_vehicle(*this);
  const int32_t n = present_vehicle_count();
  for (int32_t i = 0; i < n; ++i) {
    const vehicle* v = vehicles[static_cast<size_t>(i)];
    if (!v || !v->frame || !situation_writable_name(v->vehicle_name, "vehicle") || !has_place(*v)) continue;
    written[static_cast<size_t>(i)] = count++;
    if (v == users) shared = written_route(*v);
  }
  for (int32_t i = 0; i < n; ++i)
    if (written[static_cast<size_t>(i)] >= 0) write_vehicle(out, *this, *vehicles[static_cast<size_t>(i)], shared);
  for (int32_t m = 0; m < n; ++m) {
    const vehicle* v = vehicles[static_cast<size_t>(m)];
    if (!v || written[static_cast<size_t>(m)] < 0 || !v->tow_cable) continue;
    const rigid_body* held = v->tow_cable->attached_body;
    if (!held && !v->tow_cable->attached_frame) continue;
    out.line("%d\t[tow_index]", written[static_cast<size_t>(m)]);
    for (int32_t k = 0; k < n && held; ++k) {
      const vehicle* h = vehicles[static_cast<size_t>(k)];
      if (h && written[static_cast<size_t>(k)] >= 0 && h->hook_cable == held)
        out.line("%d\t[index_tow]", written[static_cast<size_t>(k)]);
    }
    out.empty_line();
  }
  out.notes(description, g_world.scenery_name[0] ? g_world.scenery_name : nullptr);
  if (!out.write(path)) return false;

  std::string shot;
  if (picture && picture_path_of(path, shot) && save_picture(*this, shot.c_str()))
    give_loaded_situation_a_picture(shot);
  return true;
}
