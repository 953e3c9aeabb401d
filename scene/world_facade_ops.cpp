// The world object's operations for the other subsystems: the render-pass
// forwarders, placing the own vehicle at a geographic position, the sea's
// near-surface factor and bow wave, waypoints, the cockpit radios and pages,
// and the end of a cruise.
#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "devices/speech.h"
#include "dynamics/rigid_body.h"
#include "ocean_sky/sea.h"
#include "panels/panel.h"
#include "platform/gfx/gfx_hand_back.h"
#include "vehicle/vehicle.h"

namespace {

// Scene sound of a page opened from a cockpit switch.
constexpr int32_t page_switch_sound = 4;
// A bow wave lasts this long without a new registration, ms.
constexpr int32_t bow_wave_life_ms = 200;
constexpr int32_t main_menu_command = 2;

}  // namespace

void scene_proxie::update_shadow_map() { g_scene.update_shadow_map(); }
void scene_proxie::update_shadow_cascades(bool render) { g_scene.update_shadow_cascades(render); }
void scene_proxie::prepare_height_map() { g_scene.render_height_maps(); }
void scene_proxie::render_view_texture() { g_scene.render_view_texture(); }
void scene_proxie::render_reflection_map() { g_scene.render_reflection_map(); }
void scene_proxie::render_refraction_map() { g_scene.render_refraction_map(); }
void scene_proxie::render_shore_map() { g_scene.render_shore_map(); }
void scene_proxie::set_fog_and_light(bool above_water) { g_scene.set_fog_and_light(above_water); }
void scene_proxie::set_mesh_shader_constants() { g_scene.set_mesh_shader_constants(); }

void scene_proxie::attach_to_managed(frame* f) {
  if (f && g_scene.managed) g_scene.managed->add_child(f, false);
}

float scene_proxie::surface_altitude(float x, float z) {
  float ground = 0;
  ground_altitude(x, z, &ground);
  const float water = water_level - origin_offset.y;
  return (std::isfinite(ground) ? std::max(ground, water) : water) + origin_offset.y;
}

float scene_proxie::landing_altitude(const vehicle& v, float x, float z) {
  float above = 0;
  if (!v.is_surface_vehicle() && v.frame) {
    const vec3 at = v.frame->world_position();
    above = at.y + origin_offset.y - surface_altitude(at.x, at.z);
    if (!std::isfinite(above) || above < 0.0f) above = 0;
  }
  return surface_altitude(x, z) + above;
}

void scene_proxie::move_to_geo_position(float east, float north, float altitude) {
  if (!std::isfinite(east) || !std::isfinite(north) || !std::isfinite(altitude)) return;
  float x = 0, z = 0;
  g_scene.terrain.geo_to_world(east, north, &x, &z);
  // The own vehicle is set down at the point, whatever stands there: a
  // boat let fall from a camera's height (a chase camera may stand 1 km
  // out) met the water beyond its impact limit, and a car sank into a
  // hill higher than the camera.
  vehicle* own = g_scene.own_vehicle;
  if (own && own->frame) altitude = landing_altitude(*own, x, z);
  g_app.near_world = altitude < globe_altitude ? 1 : 0;
  const float cell = g_scene.cell_size > 0.0f ? g_scene.cell_size : 1000.0f;
  const float a = altitude - std::fmod(altitude, cell);
  shift_origin(0.0f, a - origin_offset.y, 0.0f);
  // An own vehicle moves by its pose, the root of its frames (its model
  // frame is placed within it), and its main element with it.
  if (own && own->frame) {
    // Lines and a tow made fast where it lay cannot follow it there.
    own->docked = 0;
    own->refresh_dock_lines();
    own->release_cable(true);
    own->frame->set_position(x, altitude - origin_offset.y, z);
    own->frame->update_world();
    own->sync_body_from_frame();
  } else {
    g_scene.set_position(x, altitude - origin_offset.y, z);
  }
  g_scene.camera::update(g_scene.pointer.look_pitch, g_scene.pointer.look_heading);
}

float scene_proxie::near_surface_factor(float x, float y, float z) {
  if (!waves_on) return 0.0f;
  float h = 0;
  sea_surface_height(x, z, &h);
  const float depth = h - y;
  const sea* s = g_sea.load(std::memory_order_acquire);
  const float p = s ? s->wave_cell : 1.0f;
  if (!(depth > 0.0f && depth < p)) return 0.0f;
  const float sign = h <= water_level - origin_offset.y ? 1.0f : -1.0f;
  return std::sqrt(p - depth) * sign;
}

void scene_proxie::register_near_event(vec3 position, vec3 velocity, float length, float wave_scale) {
  sea* s = g_sea.load(std::memory_order_acquire);
  if (!s) return;
  const mat4& eye = *view_globals.world;
  const vec3 d = position - vec3{eye.m[3][0], eye.m[3][1], eye.m[3][2]};
  const float distance = vec3_length(d);
  if (!(distance < s->wave_source_distance)) return;
  s->wave_source_distance = distance;
  sea_wave_source& w = s->wave_source;
  w.expiry_ms = now_ms + bow_wave_life_ms;
  w.wave_scale = wave_scale;
  w.length = length;
  w.distance = distance;
  w.position = position;
  w.velocity = velocity;
}

void scene_proxie::reverse_waypoints() {
  const int32_t n = std::clamp(shared_waypoint_count, 0, static_cast<int32_t>(shared_waypoints.size()));
  const auto copy = shared_waypoints;
  for (int32_t i = 0; i < n; ++i) shared_waypoints[static_cast<size_t>(i)] = copy[static_cast<size_t>(n - 1 - i)];
  vehicle* own = g_scene.own_vehicle;
  if (!own) return;
  own->waypoint_count = n;
  for (size_t k = 0; k < shared_waypoints.size() && k < own->waypoint_east.size(); ++k) {
    own->waypoint_east[k] = shared_waypoints[k][0];
    own->waypoint_north[k] = shared_waypoints[k][1];
    own->waypoint_altitude[k] = shared_waypoints[k][2];
  }
}

void scene_proxie::set_next_waypoint(int32_t waypoint, int32_t vehicle_number) {
  const int32_t n = g_scene.present_vehicle_count();
  if (vehicle_number < 0 || vehicle_number > n) return;
  for (int32_t i = 0; i < n; ++i) {
    vehicle* v = g_scene.vehicles[static_cast<size_t>(i)];
    if (v && (vehicle_number == 0 || vehicle_number == i + 1)) v->waypoint_index = waypoint;
  }
}

// The own vehicle's panel answers first; the default panel only while it
// is shown.
void scene_proxie::clear_nav_tuning() {
  if (vehicle* own = g_scene.own_vehicle; own && own->panel) own->panel->clear_nav_tuning();
  if (g_app.panel_shown) g_scene.panel.clear_nav_tuning();
}

void scene_proxie::align_heading_instruments() {
  if (vehicle* own = g_scene.own_vehicle; own && own->panel) own->panel->align_heading_instruments();
  if (g_app.panel_shown) g_scene.panel.align_heading_instruments();
}

bool scene_proxie::tune_nav_station(int32_t navaid_index, int32_t receiver) {
  if (vehicle* own = g_scene.own_vehicle; own && own->panel && own->panel->tune_nav_station(navaid_index, receiver))
    return true;
  return g_app.panel_shown && g_scene.panel.tune_nav_station(navaid_index, receiver);
}

void scene_proxie::open_vehicle_page(int32_t page, bool open) {
  static const page_handler pages[3] = {map_window_proc, gps_window_proc, radar_window_proc};
  if (page < 1 || page > 3) return;
  const page_handler handler = pages[page - 1];
  if (open)
    g_gui.open_page(handler, 0);
  else
    g_gui.close_page(handler);
  play_sound(page_switch_sound, 0);
}

void scene_proxie::end_cruise() {
  g_scene.save_situation("situations\\# Last Position.txt", nullptr, true);
  stop_music();
  g_speech.stop();
  g_scene.stop_all_sounds();
  g_netplay.close();
  g_scene.unload_scenery(true);
  // The targets of the passes (shadow, water and height maps, some 30 MB)
  // serve only a cruise: the next one plans its passes before its first
  // draw and makes them again.
  shadows_on = caustics_on = reflection_maps_on = below_dense_altitude = 0;
  release_render_targets();
  render_passes_made = 0;
  // So are the targets the effects and the device still bind (released
  // above, kept alive by the bindings alone), the programs linked for its
  // states (some MB of the software rasteriser's code each), the stream
  // buffers its draws grew, the driver's stores of buffers that keep their
  // own copy, such as the sea's, and what the rasteriser's kept scenes
  // hold of its last frames: together some 130 MB after the fleet. The
  // start screen links the few programs it draws with again.
  gfx_hand_back_memory(g_app.device);
  // No world runs from here: a step before the menu opens would plan the
  // passes of an empty world and make their targets again.
  g_app.at_start_screen = 1;
  g_overlay.gui_command = main_menu_command;
}
