// The per-frame update of the world: input onto the own vehicle, the frame
// clock, the vehicles, the camera, the time zone, the two altitude gates,
// the scenery scan, land, sky and objects, the instruments, the GUI, the
// ambient sounds, the network and the automatic save, in this order.
//
// World positions are metres relative to the floating origin; the camera's
// geographic position is in degrees; times in ms of the frame clock.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/globals.h"
#include "navigation/navigation.h"
#include "network/nmea_output.h"
#include "platform/math/math.h"
#include "scene/scene_services.h"
#include "scene_graph/frame.h"
#include "dynamics/rigid_body.h"
#include "vehicle/ejector.h"
#include "vehicle/vehicle.h"

namespace {

constexpr int32_t auto_save_interval_ms = 10000;
// The camera moves this far, degrees, before the scan looks for a scenery.
constexpr float scan_step_degrees = 0.01f;
constexpr float min_wave_factor = 0.25f;
// Mouse steering of the free camera: forward speed per pixel of drag, in
// units of the mouse's y motion scale (m/s at simulation rate 1).
constexpr float free_camera_drag_gain = 10.0f;
// Orbiting a chased vehicle with the right button.
constexpr float orbit_gain = 0.25f;
// Mouse steering of the own vehicle: full deflection at a third of the view.
constexpr float steering_gain = 3.0f;
constexpr const char* last_position_file = "situations\\# Last Position.txt";

// ---- The real neighbours.

void real_update_cursor() { g_scene.update_cursor(); }
void real_update_frame_timer() { g_world.update_frame_timer(); }
void real_gui_update() { g_gui.update(); }
void real_controls_update(float* look_pitch, float* look_heading, bool mounted) {
  g_controls.update(look_pitch, look_heading, mounted);
}
void real_vehicle_update(vehicle* v) { v->update(); }
void real_vehicle_bow_wave(vehicle* v) { v->update_bow_wave(); }
bool real_land_along_ray(vec3 start, vec3 direction) {
  float distance = 0;
  return g_world.land_along_ray(direction, start, &distance);
}
void real_camera_update(float look_pitch, float look_heading) { g_scene.camera::update(look_pitch, look_heading); }
void real_load_objects_in_range(bool clear) { g_scene.load_objects_in_range(clear); }
void real_clear_design_lists() { g_world.clear_design_lists(); }
int real_find_scenery_at(float east, float north) { return g_world.find_scenery_at(east, north); }
bool real_save_situation(const char* path, const char* notes, bool picture) {
  return g_scene.save_situation(path, notes, picture);
}
void real_change_scenery(int index) { g_scene.change_scenery(index); }
void real_reset_scenery_objects() { g_scene.reset_scenery_objects(); }
void real_terrain_update() { g_scene.terrain.update(); }
void real_sky_update() { g_scene.sky.update(); }
void real_update_object_roots() {
  for (frame* root : {g_scene.anchors, g_scene.transps, g_scene.roads, g_scene.runways, g_scene.objects,
                      g_scene.effects})
    if (root) root->update();
}
void real_sort_effects() { g_scene.sort_effects(); }
void real_sky_update_lighting() { g_scene.sky.update_lighting(); }
void real_globe_update() { g_scene.globe.update(); }
void real_panel_update() { g_scene.panel.update(); }
void real_nmea_tick() { nmea_output::tick(); }
void real_gps_tick() { gps_tick(); }
void real_update_ambient_sounds() { g_scene.update_ambient_sounds(); }
void real_netplay_poll() { g_netplay.poll(); }
bool real_load_vehicle(vehicle* v, const char* folder, int32_t index) { return v->load(folder, index); }

constexpr scene_services real_table{
    real_update_cursor,   real_update_frame_timer,  real_gui_update,          real_controls_update,
    real_vehicle_update,  real_vehicle_bow_wave,    real_land_along_ray,      real_camera_update,
    real_load_objects_in_range, real_clear_design_lists, real_find_scenery_at, real_save_situation,
    real_change_scenery,  real_reset_scenery_objects, real_terrain_update,    real_sky_update,
    real_update_object_roots, real_sort_effects,    real_sky_update_lighting, real_globe_update,
    real_panel_update,    real_nmea_tick,           real_gps_tick,            real_update_ambient_sounds,
    real_netplay_poll,    real_load_vehicle,        create_scenery_object_frame,
};

// ---- State kept between updates.

struct update_state {
  bool scanned = false;
  float scan_east = 0, scan_north = 0;
  bool saved = false;
  int32_t saved_ms = 0;
};
update_state state;
// Set while an update runs: the camera is a frame, and a vehicle it rides
// updates its children, the camera among them; that must not start a second
// world update.
bool updating = false;

// Step 2: the left button held on the view steers the own vehicle, or
// drives the free camera forward and back.
void steer_by_mouse(scene& s) {
  const mouse& m = s.pointer;
  if (!(m.buttons & MK_LBUTTON) || g_world.gui_has_mouse || g_world.panel_has_mouse || g_world.vehicle_has_mouse)
    return;
  if (vehicle* v = s.own_vehicle) {
    if (g_app.use_joystick || s.viewport.width == 0 || s.viewport.height == 0) return;
    v->stick_x = std::clamp(steering_gain * m.move_x / static_cast<float>(s.viewport.width), -1.0f, 1.0f);
    v->stick_y = std::clamp(steering_gain * m.move_y / static_cast<float>(s.viewport.height), -1.0f, 1.0f);
    return;
  }
  // Shift draws the selection rectangle and a tool drags the selection;
  // either holds the camera.
  if (get_key_state(VK_SHIFT) < 0) return;
  if (g_world.selection_count != 0 && (g_world.design_mode & design_tool_mask) != 0) return;
  s.motion[2] = free_camera_drag_gain * g_world.sim_rate * m.move_y * m.look_pitch_scale;
}

// Step 8: waves die down while land lies upwind of the camera.
void shelter_waves(scene& s) {
  float& factor = s.terrain.wave_factor;
  if (!g_world.below_dense_altitude || !g_app.wave_reduction) {
    factor = 1.0f;
    return;
  }
  const float from = g_world.wind_direction + math_pi;
  const vec3 upwind = vec3_normalize({std::sin(from), 0.0f, std::cos(from)});
  const vec3 start{s.world_x(), g_world.water_level - g_world.origin_offset.y, s.world_z()};
  const float sign = g_scene_services.land_along_ray(start, upwind) ? -1.0f : 1.0f;
  factor = std::clamp(factor + sign * g_world.real_frame_time, min_wave_factor, 1.0f);
}

// Step 9: the right button held moves a chase camera around its vehicle.
void orbit_by_mouse(scene& s) {
  const mouse& m = s.pointer;
  if (!(m.buttons & MK_RBUTTON) || s.parent || !s.target || s.look_at_target) return;
  const float k = orbit_gain * g_world.sim_rate;
  s.motion[0] = k * m.move_x * m.look_heading_scale;
  if (get_key_state(VK_SHIFT) < 0)
    s.motion[2] = k * m.move_y * m.look_pitch_scale;
  else
    s.motion[1] = -k * m.move_y * m.look_pitch_scale;
}

// Step 13: the near world below the globe altitude, the scenery objects
// below [max_objects_alt].
void switch_altitude_gates(scene& s) {
  const bool near_world = g_world.globe_altitude > g_world.camera_altitude;
  const bool in_range = g_world.max_objects_alt > g_world.camera_altitude;
  if (near_world != (g_app.near_world != 0)) {
    g_app.near_world = near_world ? 1 : 0;
    // The render recreates the world's device objects before the next
    // frame of the other world is drawn.
    g_app.device_reset_request = 1;
  }
  if (in_range == (g_app.objects_in_range != 0)) return;
  g_app.objects_in_range = in_range ? 1 : 0;
  if (in_range) {
    g_scene_services.load_objects_in_range(true);
    return;
  }
  g_scene_services.clear_design_lists();
  for (frame* root : {s.anchors, s.transps, s.roads, s.runways})
    if (root) root->release();
  if (s.object_frames) std::fill_n(s.object_frames.get(), s.object_table_size, nullptr);
}

// Step 14: a scenery change when the camera has moved into another scenery
// or out of every one; the other vehicles keep their longitude and latitude.
void scan_scenery(scene& s) {
  const scene_services& services = g_scene_services;
  const int32_t n = s.present_vehicle_count();
  std::array<std::array<float, 2>, scene_vehicle_slots> geo{};
  // An ejected pilot's longitude, latitude and height above the world's
  // zero, carried into the next scenery's coordinates.
  std::array<std::array<float, 3>, scene_vehicle_slots> pilot_geo{};
  for (int32_t i = 0; i < n; ++i) {
    const vehicle* v = s.vehicles[static_cast<size_t>(i)];
    if (v && v->frame)
      g_world.world_to_geo(&geo[i][0], &geo[i][1], v->frame->world_x(), v->frame->world_z());
    if (v && v->ejector) {
      g_world.world_to_geo(&pilot_geo[i][0], &pilot_geo[i][1], v->ejector->world_x(), v->ejector->world_z());
      pilot_geo[i][2] = v->ejector->world_y() + g_world.origin_offset.y;
    }
  }
  if (!state.scanned) {
    state.scanned = true;
    state.scan_east = g_world.camera_east;
    state.scan_north = g_world.camera_north;
  }
  if (std::fabs(g_world.camera_east - state.scan_east) <= scan_step_degrees &&
      std::fabs(g_world.camera_north - state.scan_north) <= scan_step_degrees)
    return;
  state.scan_east = g_world.camera_east;
  state.scan_north = g_world.camera_north;

  const int k = services.find_scenery_at(g_world.camera_east, g_world.camera_north);
  const int sceneries = std::clamp(g_world.scenery_count, 0, scenery_index_capacity);
  bool changed = false;
  if (k > 0 && k <= sceneries) {
    const char* found = g_world.scenery_names[static_cast<size_t>(k - 1)].data();
    if (g_app.near_world && std::strncmp(found, g_world.scenery_name, index_name_size) != 0) {
      services.save_situation(last_position_file, nullptr, true);
      services.change_scenery(k);
      changed = true;
    }
  } else if (k == 0 && s.has_ground()) {
    services.save_situation(last_position_file, nullptr, true);
    services.reset_scenery_objects();
    changed = true;
  }
  if (!changed) return;
  if (s.parent) s.set_position(0, 0, 0);
  for (int32_t i = 0; i < n; ++i) {
    vehicle* v = s.vehicles[static_cast<size_t>(i)];
    if (v && v->ejector) {
      float x = 0, z = 0;
      g_world.geo_to_world(pilot_geo[i][0], pilot_geo[i][1], &x, &z);
      class ejector& pilot = *v->ejector;
      pilot.set_position(x, pilot_geo[i][2] - g_world.origin_offset.y, z);
      if (pilot.body) {
        pilot.body->local = pilot.local;
        pilot.body->update_world(nullptr);
      }
    }
    if (!v || v->is_user_vehicle || !v->frame) continue;
    float x = 0, z = 0;
    g_world.geo_to_world(geo[i][0], geo[i][1], &x, &z);
    v->frame->set_position(x, v->frame->world_y(), z);
    v->place(v->heading, 0, 0, false);
    v->reset_motion();
    v->clear_recordings();
    v->apply_dock_flags(0);
  }
}

// Step 21: the last position every 10 s while [auto_save] is on.
void auto_save() {
  const int32_t now = g_world.now_ms;
  if (!state.saved) {
    state.saved = true;
    state.saved_ms = now;
  }
  if (now - state.saved_ms <= auto_save_interval_ms) return;
  // A failed save waits for the next interval like a good one: retrying
  // every frame would redraw the picture each time.
  const bool written = g_scene_services.save_situation(last_position_file, nullptr, true);
  state.saved_ms = now;
  if (!written) return;
  system_time t{};
  get_local_time(&t);
  char clock[120];
  std::snprintf(clock, sizeof clock, "%02u:%02u:%02u", static_cast<unsigned>(t.hour), static_cast<unsigned>(t.minute),
                static_cast<unsigned>(t.second));
  char text[status_text_size];
  std::snprintf(text, sizeof text, "Auto Save %.100s", clock);
  g_world.set_status_text(text);
}

}  // namespace

scene_services g_scene_services = real_table;

const scene_services& real_scene_services() { return real_table; }

void reset_scene_update_state() {
  state = update_state{};
  updating = false;
}

void follow_time_zone(scene_proxie& w) {
  const int32_t zone = w.camera_time_zone(w.time_zone);
  if (zone == w.time_zone) return;
  w.time_of_day += static_cast<float>(zone - w.time_zone);
  w.wrap_time_of_day();
  w.time_zone = zone;
}

void apply_joystick_axes(vehicle& v, const controls& c, float frame_step) {
  auto has = [&c](int role) { return c.role_active[static_cast<size_t>(role)] != 0; };
  auto value = [&c](int role) { return c.role_value[static_cast<size_t>(role)]; };
  auto half = [](float x) { return 0.5f * (x + 1.0f); };
  auto held = [&v](control_held_flag f) { return v.control_held[static_cast<size_t>(f)] != 0; };

  if (has(0) && !held(held_stick_x)) v.stick_x = v.has_control_bar ? -value(0) : value(0);
  if (has(1) && !held(held_stick_y)) v.stick_y = v.has_control_bar ? value(1) : -value(1);
  if (!held(held_throttle) && !held(held_throttle_right) && !held(held_throttle_left)) {
    if (has(2)) {
      const float x = value(2);
      float t = half(x);
      // A boat's lever starts at a quarter ahead; astern it runs backwards.
      if (v.type == vehicle_boat) t = v.engine_reverse ? 0.25f * (1.0f - x) : 0.25f * (x + 3.0f);
      v.throttle = v.throttle_right = v.throttle_left = t;
    }
    if (has(6)) v.throttle_right = half(value(6));
    if (has(7)) v.throttle_left = half(value(7));
    if (has(6) && has(7) && !has(2)) v.throttle = 0.5f * (v.throttle_right + v.throttle_left);
  }
  if (has(3) && !held(held_rudder)) v.rudder = value(3);
  if (has(4) && !held(held_mixture)) v.mixture = half(value(4));
  if (has(5) && !held(held_prop_pitch)) v.prop_pitch = half(value(5));
  if (has(19) && !held(held_prop_pitch)) v.prop_pitch = half(value(19));
  if (has(8) && has(9) && !held(held_stick_x)) {
    const float r = value(8), l = value(9);
    v.stick_x = -0.5f * (r - l);
    v.stick_y = -0.5f * (r + l);
  }
  if (has(10) && !held(held_thrusters)) v.bow_thruster = value(10);
  if (has(11) && !held(held_thrusters)) v.stern_thruster = value(11);
  // The sheets ease or haul by the side the wind comes from.
  auto sail_sign = [&v] {
    return wrap_angle(math_pi + v.sideslip + v.main_sail_angle) >= 0.0f ? 1.0f : -1.0f;
  };
  if (has(12) && !held(held_sails)) v.main_sail_angle += sail_sign() * value(12) * frame_step;
  if (has(13) && !held(held_sails)) v.jib_sail_angle += sail_sign() * value(13) * frame_step;
  if (has(14) && !held(held_brake)) {
    v.brake = half(value(14));
    v.parking_brake = v.brake > 0.1f ? 1 : 0;
  }
  if (has(15) && !held(held_spoilers)) {
    v.spoilers_lever = half(value(15));
    v.spoilers_step = static_cast<int32_t>(v.spoilers_lever * 6.1f);
  }
  if (has(16) && !held(held_flaps)) {
    v.flaps_lever = half(value(16));
    v.flaps_step = static_cast<int32_t>(v.flaps_lever * 4.1f);
  }
  if (has(17)) v.weight_shift = value(17);
  if (has(18)) v.speed_bar = value(18);
  if (has(20)) v.azipod_right = value(20) * math_pi;
  if (has(21)) v.azipod_left = value(21) * math_pi;
}

void scene::update() {
  if (updating) return;
  updating = true;
  const scene_services& services = g_scene_services;

  if (g_app.at_start_screen) {
    // No world runs: only the clock, the GUI and the controls.
    if (g_app.hide_mouse) services.update_cursor();
    services.update_frame_timer();
    services.gui_update();
    services.controls_update(&pointer.look_pitch, &pointer.look_heading, parent != nullptr);
    updating = false;
    return;
  }

  if (g_app.hide_mouse) services.update_cursor();
  steer_by_mouse(*this);
  services.controls_update(&pointer.look_pitch, &pointer.look_heading, parent != nullptr);
  if (own_vehicle && g_app.use_joystick) apply_joystick_axes(*own_vehicle, g_controls, g_world.real_frame_time);
  services.update_frame_timer();

  // The vehicles' bow waves offer themselves afresh; the nearest wins.
  terrain.wave_source_distance = 1000000.0f;
  const int32_t n = present_vehicle_count();
  for (int32_t i = 0; i < n; ++i) {
    vehicle* v = vehicles[static_cast<size_t>(i)];
    if (!v) continue;
    if (g_app.paused) {
      services.vehicle_bow_wave(v);
      continue;
    }
    g_world.current_vehicle_index = i;
    services.vehicle_update(v);
    g_world.current_vehicle_index = -1;
  }

  shelter_waves(*this);
  orbit_by_mouse(*this);
  services.camera_update(pointer.look_pitch, pointer.look_heading);
  terrain.world_to_geo(&g_world.camera_east, &g_world.camera_north, world_x(), world_z());
  follow_time_zone(g_world);
  switch_altitude_gates(*this);
  if (g_app.use_scenery_scan) scan_scenery(*this);

  if (g_app.near_world) {
    services.terrain_update();
    g_world.fill_model_caustics();
    services.sky_update();
    if (g_app.objects_in_range && !g_app.paused) {
      services.update_object_roots();
      services.sort_effects();
    }
  } else {
    services.sky_update_lighting();
    services.globe_update();
    g_world.fill_model_caustics();
  }

  update_instruments();
  services.gui_update();
  services.update_ambient_sounds();
  services.netplay_poll();
  if (g_app.auto_save) auto_save();
  updating = false;
}

void scene::update_instruments() {
  const scene_services& services = g_scene_services;
  if (g_app.panel_shown) {
    if (!own_vehicle) update_free_camera_gauges();
    services.panel_update();
  }
  if (g_app.use_nmea_out) services.nmea_tick();
  services.gps_tick();
}
