// The scene's window-message hook, the key table lookup and the joystick's
// button actions.
#include <algorithm>

#include "app/globals.h"
#include "gui/main_pages.h"
#include "navigation/navigation.h"
#include "scene/scene_services.h"
#include "vehicle/vehicle.h"
#include "windows/cockpit_pages.h"
#include "windows/sim_pages.h"

namespace {

// Key index planes added to the virtual-key code.
constexpr int32_t shift_plane = 256;
constexpr int32_t ctrl_plane = 512;
// Look-around step of the camera buttons, rad.
constexpr float look_step = 0.1f;

bool modifier_key(uintptr_t vk) { return vk >= VK_SHIFT && vk <= VK_CAPITAL; }

// The key-down's previous-state bit: set on the automatic repeats of a held
// key.
constexpr lparam key_was_down = lparam{1} << 30;

// Commands that act for as long as their key is held: the look and camera
// moves, the stepped controls, the brakes, the horn, the gun, the raise and
// lower keys and the zoom. Every other command (a switch, a page, a choice)
// acts once per press, so that holding its key does not flip it to and fro
// at the keyboard's repeat rate.
struct command_range {
  int32_t first, last;
};
constexpr command_range held_commands[] = {
    {2, 14},     // look and camera moves, PRESS BRAKES
    {19, 20},    // flaps
    {22, 22},    // horn
    {24, 25},    // spoilers
    {27, 29},    // shoot, trim
    {35, 48},    // throttles, pitch, mixture, stick and rudder
    {51, 52},    // raise and lower
    {90, 91},    // zoom
    {93, 108},   // azipods, engine throttles, sheets and sails
    {110, 113},  // thrusters
};

bool repeats_while_held(int32_t command) {
  for (const command_range& r : held_commands)
    if (command >= r.first && command <= r.last) return true;
  return false;
}

void toggle_page_with_click(page_handler page) {
  play_click();
  g_gui.toggle_page(page);
}

// The scene's part of a button action, after the own vehicle's.
void run_scene_action(int32_t slot) {
  scene& s = g_scene;
  switch (slot) {
    case 2:
      play_click();
      g_app.flight_data_page_shown = g_gui.toggle_page(hud_page) ? 1 : 0;
      break;
    case 4: g_gui.toggle_page(external_camera_page); break;
    case 5: toggle_page_with_click(map_window_proc); break;
    case 8: toggle_page_with_click(gps_window_proc); break;
    case 9: toggle_page_with_click(keys_page); break;
    case 34: toggle_default_panel(nullptr); break;
    case 35: toggle_default_panel("panels\\compass.cfg"); break;
    case 36: toggle_page_with_click(telescope_page); break;
    case 37: toggle_page_with_click(echo_window_proc); break;
    case 38: toggle_page_with_click(radar_window_proc); break;
    case 39: toggle_page_with_click(aviation_radar_page); break;
    // The camera follows the mouse's look angles, so the look-around
    // buttons turn those.
    case 46: s.pointer.look_heading += look_step; break;
    case 47: s.pointer.look_heading -= look_step; break;
    case 48: s.pointer.look_pitch += look_step; break;
    case 49: s.pointer.look_pitch -= look_step; break;
    case 50: zoom_camera(s, true); break;
    case 51: zoom_camera(s, false); break;
    case 52:
      s.fov = s.default_fov;
      s.pointer.look_heading = s.pointer.look_pitch = 0;
      s.look_heading = s.look_pitch = 0;
      break;
    case 53: g_app.night_vision = g_app.night_vision ? 0 : 1; break;
    default: break;
  }
  if (slot >= 46 && slot <= 49) s.pointer.wrap_look_angles();
}

}  // namespace

bool scene::handle_window_message(hwnd window, uint32_t message, wparam wp, lparam lp) {
  // While the GUI holds the keyboard (also while a page waits for a key to
  // assign) the key is the GUI's alone, also when the GUI lets go of it on
  // this very key.
  const bool held = g_gui_context.holds_keyboard();
  g_gui.on_key_message(window, message, wp, lp);
  pointer.on_message(window, message, wp, lp);
  if (g_app.at_start_screen || held || g_gui_context.holds_keyboard()) return false;
  on_mouse_wheel(message, wp);
  g_world.dispatch_key(g_controls, message, wp, lp);
  return false;
}

void scene_proxie::dispatch_key(const controls& c, uint32_t message, uintptr_t vk, lparam lp) {
  if (message != WM_KEYDOWN || vk >= 256 || modifier_key(vk)) return;
  int32_t key = static_cast<int32_t>(vk);
  if (get_key_state(VK_SHIFT) < 0) key += shift_plane;
  if (get_key_state(VK_CONTROL) < 0) key += ctrl_plane;
  const int32_t command = c.key_table[static_cast<size_t>(key)];
  // A table read from a file may hold any number; only the commands of the
  // list are carried out.
  const int32_t count = std::clamp(c.command_count, 0, command_capacity);
  if (command <= 0 || command > count) return;
  if ((lp & key_was_down) && !repeats_while_held(command)) return;

  const auto& start = c.section_start;
  scene& s = g_scene;
  if (command < start[1]) {
    s.pointer.key_action(command);
  } else if (command < start[2]) {
    s.key_action(command);
  } else if (command < start[3] || (command >= start[4] && command < start[5])) {
    if (s.own_vehicle) s.own_vehicle->on_key(command);
  } else {
    execute_command(command);
  }
}

bool scene_proxie::run_joystick_button_actions(int32_t button_code, int32_t elapsed_ms) {
  // Button codes start at 1; 0 marks an unbound slot and matches nothing.
  if (button_code <= 0 || g_app.at_start_screen || design_mode != 0) return false;
  const controls& c = g_controls;
  for (int32_t slot = 0; slot < joystick_binding_count; ++slot) {
    const auto k = static_cast<size_t>(slot);
    if (c.action_button[k] != button_code || static_cast<int64_t>(elapsed_ms) <= c.action_repeat_ms[k]) continue;
    if (g_scene.own_vehicle) g_scene.own_vehicle->do_command(slot);
    run_scene_action(slot);
    return true;
  }
  return false;
}
