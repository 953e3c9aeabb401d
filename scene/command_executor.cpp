// The scene's own keyboard commands (51 to 92 and 120 up): pages, switches,
// the camera and the own vehicle, the simulation rate and the zoom. Each
// answers with a click and, where the user needs to know, a status line.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/globals.h"
#include "gui/main_pages.h"
#include "navigation/navigation.h"
#include "scene/scene_services.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"
#include "windows/cockpit_pages.h"
#include "windows/conning.h"
#include "windows/sim_pages.h"

namespace {

constexpr int32_t click_sound = 4;
// One press of the raise and lower keys moves the own vehicle 100 ft;
// without one the camera gets this vertical push, m/s.
constexpr float raise_step = 30.48f;
constexpr float camera_push = 2.0f;
constexpr float zoom_step = 0.01f;
constexpr float narrowest_fov = 0.01f;
constexpr float widest_fov = 2.0f;
constexpr float slowest_rate = 0.1f;
constexpr float fastest_rate = 1024.0f;

// Which page a command toggles. With a surface vehicle (or none) the first
// page; otherwise the second, or nothing at all when there is none.
struct page_command {
  int32_t command;
  page_handler surface_page;
  page_handler other_page;
};

constexpr page_command page_commands[] = {
    {55, marine_autopilot_page, aviation_autopilot_page},
    {56, gps_window_proc, gps_window_proc},
    {58, map_window_proc, map_window_proc},
    {59, echo_window_proc, echo_window_proc},
    {60, sonar_window_proc, sonar_window_proc},
    {61, water_settings_page, water_settings_page},
    {63, radar_window_proc, aviation_radar_page},
    {64, sails_page, nullptr},
    {65, select_vehicles_page, select_vehicles_page},
    {66, weather_time_page, weather_time_page},
    {71, external_camera_page, external_camera_page},
    {73, script_manager_page, script_manager_page},
    {74, instant_replay_page, instant_replay_page},
    {75, lights_page, lights_page},
    {76, dock_anchor_page, nullptr},
    {77, vehicle_views_page, vehicle_views_page},
    {78, telescope_page, telescope_page},
    {81, keys_page, keys_page},
    {82, panel_selection_page, panel_selection_page},
    {83, vehicle_parts_page, vehicle_parts_page},
    // The chat page takes the keyboard for its line as it opens.
    {84, chat_input_page, chat_input_page},
    {89, vehicle_gallery_page, vehicle_gallery_page},
    {92, weapons_page, weapons_page},
    {120, conning_window_proc, conning_window_proc},
};

bool toggle_listed_page(int32_t command) {
  for (const page_command& p : page_commands) {
    if (p.command != command) continue;
    page_handler page = g_world.own_vehicle_is_surface_vehicle() ? p.surface_page : p.other_page;
    if (!page) return true;
    g_gui.toggle_page(page);
    play_click();
    return true;
  }
  return false;
}

void set_status(const char* format, float value) {
  char text[status_text_size];
  std::snprintf(text, sizeof text, format, value);
  g_world.set_status_text(text);
}

void show_selected(const scene& s) {
  if (!s.own_vehicle) return;
  char text[status_text_size];
  std::snprintf(text, sizeof text, "Selected - %s", s.own_vehicle->vehicle_name);
  g_world.set_status_text(text);
}

void say_status(const char* text) {
  g_world.set_status_text(text);
  g_speech.speak(text);
}

int32_t own_index(const scene& s) {
  const int32_t n = s.present_vehicle_count();
  for (int32_t i = 0; i < n; ++i)
    if (s.vehicles[static_cast<size_t>(i)] == s.own_vehicle) return i;
  return -1;
}

// Commands 51 and 52: the own vehicle 100 ft up or down (set down on the
// surface when it is closer than that), or a vertical push of the camera.
void raise_or_lower(scene& s, bool up) {
  vehicle* v = s.own_vehicle;
  if (!v || !v->frame) {
    s.motion[1] += up ? camera_push : -camera_push;
    return;
  }
  frame* f = v->frame;
  const float surface = std::max(v->ground_altitude, v->sea_altitude);
  const bool wreck = v->crashed || (v->main_element && v->main_element->broken);
  if (up && v->docked) {
    // Lines made fast at the berth would hold the lifted boat hanging on
    // its side from the quay: it leaves its berth free.
    v->docked = 0;
    v->refresh_dock_lines();
  }
  if (up)
    f->move_by(0, raise_step, 0);
  else if (f->world_y() - surface < raise_step)
    v->place(v->heading, 0, 0, false);
  else
    f->move_by(0, -raise_step, 0);
  play_click();
  v->reset_motion();
  // A wreck lifted clear of where it broke is repaired in flight: with no
  // airspeed and its engine stopped by the crash an aircraft would only
  // fall and break again where it lands, so it takes a flying start.
  if (up && wreck && !v->is_surface_vehicle()) v->place(v->heading, 0, 0, true);
}

}  // namespace

void play_click() { g_world.play_sound(click_sound, 0); }

void zoom_camera(scene& s, bool in) {
  s.fov = in ? std::max(narrowest_fov, s.fov - zoom_step) : std::min(widest_fov, s.fov + zoom_step);
  set_status("Zoom = %4.2f", s.default_fov / s.fov);
}

void toggle_default_panel(const char* file) {
  g_app.panel_shown = g_app.panel_shown ? 0 : 1;
  if (g_app.panel_shown) g_scene.load_panel(file);
  play_click();
}

float slower_sim_rate(float rate) {
  if (rate <= 1.0f) return std::max(slowest_rate, rate - 0.1f);
  const float slower = rate > 10.0f ? rate * 0.9f : std::trunc(rate) - 1.0f;
  return std::max(1.0f, slower);
}

float faster_sim_rate(float rate) {
  if (rate < 1.0f) return std::min(1.0f, rate + 0.1f);
  const float faster = rate > 10.0f ? rate * 1.1f : std::trunc(rate) + 1.0f;
  return std::min(fastest_rate, faster);
}

void execute_command(int32_t command) {
  scene& s = g_scene;
  if (toggle_listed_page(command)) return;
  switch (command) {
    case 51: raise_or_lower(s, true); break;
    case 52: raise_or_lower(s, false); break;
    case 53:
      s.select_next_vehicle(0);
      show_selected(s);
      break;
    case 54:
      s.select_next_vehicle(2);
      show_selected(s);
      break;
    case 57:
      g_app.flight_data_page_shown = g_gui.toggle_page(hud_page) ? 1 : 0;
      play_click();
      break;
    case 62: toggle_default_panel(nullptr); break;
    case 67:
      g_app.wireframe = g_app.wireframe ? 0 : 1;
      play_click();
      break;
    case 68:
      if (s.parent) {
        s.set_position(0, 0, 0);
        s.pointer.look_pitch = s.pointer.look_heading = 0;
      } else {
        s.select_vehicle(s.own_vehicle ? own_index(s) : -1, 0);
      }
      play_click();
      break;
    case 69:
      if (s.own_vehicle) s.attach_camera(s.parent != nullptr);
      play_click();
      break;
    case 70:
      s.heading_only = !s.heading_only;
      g_app.camera_upright = s.heading_only ? 1 : 0;
      play_click();
      break;
    case 72:
      s.toggle_camera_view();
      play_click();
      break;
    case 79:
      g_world.info_mode = (g_world.info_mode + 1) % 3;
      play_click();
      break;
    case 80:
      s.set_wide_fov(!s.is_wide_fov());
      play_click();
      break;
    case 85:
      play_click();
      g_world.sim_rate = slower_sim_rate(g_world.sim_rate);
      set_status("Sim rate x %3.1f", g_world.sim_rate);
      break;
    case 86:
      play_click();
      g_world.sim_rate = faster_sim_rate(g_world.sim_rate);
      set_status("Sim rate x %3.1f", g_world.sim_rate);
      break;
    case 87: {
      play_click();
      const bool was_on = g_sound.sound_on != 0;
      g_sound.sound_on = was_on ? 0 : 1;
      if (was_on) s.stop_all_sounds();
      say_status(was_on ? "Sound Disabled" : "Sound Enabled");
      break;
    }
    case 88: {
      play_click();
      const bool was_on = g_app.use_joystick != 0;
      g_app.use_joystick = was_on ? 0 : 1;
      say_status(was_on ? "Mouse Control Enabled" : "Joystick Control Enabled");
      break;
    }
    case 90:
      play_click();
      zoom_camera(s, true);
      break;
    case 91:
      play_click();
      zoom_camera(s, false);
      break;
    default:
      // 93 to 119 belong to the vehicle; other numbers have no command.
      break;
  }
}
