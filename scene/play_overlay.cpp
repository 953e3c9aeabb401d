// The play overlay over the 3D view: the designer's cross and selection
// rectangle, labels over the vehicles and the shared waypoints, the tip of
// the cockpit control under the mouse, the status buttons of the user's
// vehicle and the simulation, and the players of a network session.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "panels/panel.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"

namespace {

// Draws the 2D layer over the 3D view from the current state of the scene, the world, the
// application and the network session. draw_play_overlay is the way in: design marks and ground
// grid come first, then labels, then the tooltip, status buttons and player boxes. World points
// reach the overlay through overlay_point; buttons and boxes are placed from the top right corner,
// at base_text_scale_x and base_text_scale_y. Names come from fixed arrays and are used as text
// only if a terminating zero lies within the array.
constexpr uint32_t label_colour = 0xFFFFFF00u;
constexpr uint32_t waypoint_dot_colour = 0x8000FF00u;
constexpr float metres_per_nautical_mile = 1852.0f;
// "Gear Up" and "Brakes" matter below 1000 ft, m.
constexpr float low_height = 304.8f;
// Status buttons: 0.25 wide and 0.07 high, 0.28 apart, laid out leftwards
// from the top right corner; wide ones reach 0.1 further left.
constexpr float button_step = 0.28f;
constexpr float wide_extra = 0.1f;
constexpr float name_widening_per_char = 0.01f;
// Player boxes under the buttons, 0.12 apart.
constexpr float player_step = 0.12f;
constexpr uint32_t own_player_fill = 0x80008000u, own_player_outline = 0x80FFFF00u;
constexpr uint32_t player_fill = 0x400040FFu, player_outline = 0x80FFFFFFu;

// A world position on the overlay: false behind or too close to the camera.
bool overlay_point(const mat4& m, vec3 p, float* x, float* y) {
  const vec4 q = vec3_transform(p, m);
  // The negated comparison refuses a NaN depth too; x and y then stay untouched, and the divisions
  // below see only divisors above 1.
  if (!(q.z > 1)) return false;
  *x = g_overlay.base_text_scale_x * q.x / q.z;
  *y = g_overlay.base_text_scale_y * q.y / q.z;
  return true;
}

// The text a vehicle is labelled with: its sender's name while another
// player drives it, else its folder name.
const char* label_name(const vehicle& v) {
  // An unterminated sender's name falls through to the folder name, and an unterminated folder
  // name to an empty text.
  if (v.remote_driven != 0 && std::memchr(v.remote_name, 0, sizeof v.remote_name)) return v.remote_name;
  return std::memchr(v.vehicle_name, 0, sizeof v.vehicle_name) ? v.vehicle_name : "";
}

void draw_labels() {
  const view_pointers& view = g_world.view_globals;
  if (!view.view || !view.projection) return;
  const mat4 m = *view.view * *view.projection;
  // Opened after the early return above, so each begin_text here is matched by the flush_text at
  // the end.
  g_overlay.begin_text(0);
  char text[128];
  const int32_t n = g_scene.present_vehicle_count();
  for (int32_t i = 0; i < n; ++i) {
    const vehicle* v = g_scene.vehicles[static_cast<size_t>(i)];
    if (!v || !v->frame) continue;
    float x = 0, y = 0;
    if (!overlay_point(m, v->frame->world_position(), &x, &y)) continue;
    // Numbers start at 1: the vehicle at index 2, 3704 m from the camera, reads "- 3" after its
    // name and "2.00 nm" below.
    std::snprintf(text, sizeof text, "%s - %d\n%4.2f nm", label_name(*v), static_cast<int>(i + 1),
                  static_cast<double>(v->frame->camera_distance / metres_per_nautical_mile));
    g_overlay.batch_text(x - 0.1f, y - 0.1f, text, label_colour, 1, 1, 0);
  }
  if (g_app.see_waypoints) {
    const vec3 eye = view.world ? vec3{view.world->m[3][0], view.world->m[3][1], view.world->m[3][2]} : vec3{};
    // Held to the array's size before it is used to index; a negative count draws nothing.
    const int32_t count = std::min<int32_t>(g_world.shared_waypoint_count, static_cast<int32_t>(g_world.shared_waypoints.size()));
    for (int32_t i = 0; i < count; ++i) {
      const auto& w = g_world.shared_waypoints[static_cast<size_t>(i)];
      float wx = 0, wz = 0;
      g_world.geo_to_world(w[0], w[1], &wx, &wz);
      // Shared waypoints keep an absolute altitude, so the origin's height is taken off to match
      // the floating-origin position.
      const vec3 p{wx, w[2] - g_world.origin_offset.y, wz};
      float x = 0, y = 0;
      if (!overlay_point(m, p, &x, &y)) continue;
      // Horizontal distance only: a waypoint straight above the eye reads 0.00 nm.
      const float distance = std::hypot(wx - eye.x, wz - eye.z) / metres_per_nautical_mile;
      std::snprintf(text, sizeof text, "%c\n%4.2f nm", static_cast<char>('A' + i), static_cast<double>(distance));
      g_overlay.batch_text(x - 0.015f, y - 0.03f, text, label_colour, 1, 1, 0);
      g_overlay.fill_circle(x, y, 0.05f, waypoint_dot_colour, 18, 0, 0.75f);
    }
  }
  g_overlay.flush_text(0);
}

void draw_tooltip(const vehicle* user) {
  const char* text = nullptr;
  // Must outlive the choice below, since text may point into it until the button is drawn.
  char picked[64] = {};
  const bool label = user && user->control_name[0] && std::memchr(user->control_name, 0, sizeof user->control_name);
  if (g_world.panel_has_mouse) {
    // A gauge of the default panel: the control it works, else its name.
    if (label)
      text = user->control_name;
    else if (g_scene.panel.selected_instrument_name(picked, sizeof picked) && picked[0])
      text = picked;
  } else if (g_world.vehicle_has_mouse && user) {
    if (label)
      text = user->control_name;
    else if (user->panel && user->panel->selected_instrument_name(picked, sizeof picked) && picked[0])
      text = picked;
  }
  if (!text) return;
  const mat4& v = g_world.view_2d_matrix;
  // Undoes the scale of the 2D view; a zero scale counts as 1 to avoid dividing by zero. With a
  // pointer at 0.5 and a scale of 2, mx is 0.25 and the box runs from 0.29 to 0.55.
  const float mx = g_overlay.pointer_x / (v.m[0][0] != 0 ? v.m[0][0] : 1);
  const float my = g_overlay.pointer_y / (v.m[1][1] != 0 ? v.m[1][1] : 1);
  g_overlay.draw_button(mx + 0.04f, my + 0.04f, mx + 0.3f, my + 0.12f, text, false);
}

// A cursor for the row: show draws at the current place, then moves left by step. A caller that
// widens a button must add the same amount to the step, or the next button would overlap it.
// Widened by 0.1 with a step of 0.38, the gap stays 0.03, as between plain buttons.
struct button_row {
  float x1, x2, y1, y2;
  void show(const char* text, float widen = 0, float step = button_step) {
    g_overlay.draw_button(x1 - widen, y1, x2, y2, text, false);
    x1 -= step;
    x2 -= step;
  }
};

void draw_status_buttons(const vehicle* v) {
  const float bx = g_overlay.base_text_scale_x, by = g_overlay.base_text_scale_y;
  button_row row{bx - 0.28f, bx - 0.03f, by - 0.10f, by - 0.03f};
  char text[96];
  if (v) {
    const bool low = v->height_above_ground < low_height;
    if (low && v->has_gear && !v->gear_down) row.show("Gear Up");
    if (low && v->parking_brake) row.show("Brakes");
    if (v->has_engine && !v->engine_on) row.show("Engine OFF");
    if (v->engine_reverse) row.show("Reverse");
    if (v->cable_down) row.show("Cable");
    if (v->hook_down) row.show("Hook");
    if (v->docked) row.show("Docked");
    if (v->auto_pilot_on) row.show("Auto Pilot");
    if (v->main_element && v->main_element->broken) row.show("Broken");
    if (v->stalled) row.show("Stall");
    if (g_app.night_vision) row.show("Night Vis");
    const char* name = std::memchr(v->vehicle_name, 0, sizeof v->vehicle_name) ? v->vehicle_name : "";
    // A name of 12 characters widens its button by 0.12, so the next one starts 0.40 further left.
    const float widen = name_widening_per_char * static_cast<float>(std::strlen(name));
    row.show(name, widen, button_step + widen);
    if (v->replay_on) {
      // A fifth of each count, truncated: index 152 of 904 shows as 30 / 180.
      std::snprintf(text, sizeof text, "Replay [ %d / %d ]", static_cast<int>(0.2 * v->replay_index),
                    static_cast<int>(0.2 * v->record_count));
      row.show(text, wide_extra, button_step + wide_extra);
    }
    if (v->remote_driven != 0) {
      std::snprintf(text, sizeof text, "Controlled [ %s ]", label_name(*v));
      row.show(text, wide_extra, button_step + wide_extra);
    }
  }
  // Outside the vehicle's block, so it shows without a vehicle too. Pausing hides the rate, and a
  // rate of exactly 1 shows nothing.
  if (g_app.paused) {
    row.show("Paused");
  } else if (g_world.sim_rate != 1.0f) {
    std::snprintf(text, sizeof text, "Rate x %4.2f", static_cast<double>(g_world.sim_rate));
    row.show(text, wide_extra, button_step + wide_extra);
  }
}

void draw_players() {
  const netplay_session& s = g_netplay;
  if (!s.connected) return;
  const float bx = g_overlay.base_text_scale_x, by = g_overlay.base_text_scale_y;
  float x1 = bx - 0.28f, y1 = by - 0.22f, x2 = bx - 0.03f, y2 = by - 0.12f;
  // The count is clamped to the slots that exist before the loop indexes them.
  const int32_t n = std::clamp<int32_t>(s.player_count, 0, static_cast<int32_t>(s.players.size()));
  for (int32_t i = 0; i < n; ++i) {
    const player_slot& p = s.players[static_cast<size_t>(i)];
    // A name from the network counts only when it ends within its entry.
    const char* name = std::memchr(p.name, 0, sizeof p.name) ? p.name : "";
    const bool own = i == s.own_slot;
    // The box first, the name over it.
    g_overlay.fill_rect(x1, y1, x2, y2, own ? own_player_fill : player_fill);
    g_overlay.draw_rect(x1, y1, x2, y2, own ? own_player_outline : player_outline);
    g_overlay.draw_text_box(x1, y1, x2, y2, name, 1, 1, 1, 1, true, 1);
    // Boxes are 0.10 high, so a step of 0.12 leaves 0.02 between them; the second one's top lies
    // at by - 0.24.
    y1 -= player_step;
    y2 -= player_step;
  }
}

}  // namespace

void scene_proxie::draw_play_overlay() {
  if (design_mode != 0) {
    g_overlay.draw_plus(0, 0, 0.25f, 0.25f, label_colour);
    if (rectangle_select) {
      const mouse& m = g_scene.pointer;
      float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
      screen_to_clip(static_cast<float>(m.press_x), static_cast<float>(m.press_y), &x1, &y1);
      // The far corner is the press point plus the movement since, cut to whole pixels: a press at
      // 100 moved by 20.7 gives 120.
      screen_to_clip(std::trunc(static_cast<float>(m.press_x) + m.move_x),
                     std::trunc(static_cast<float>(m.press_y) + m.move_y), &x2, &y2);
      const float sx = g_overlay.base_text_scale_x, sy = g_overlay.base_text_scale_y;
      g_overlay.draw_rect(x1 * sx, y1 * sy, x2 * sx, y2 * sy, label_colour);
    }
  }
  if (show_ground_grid) draw_ground_grid(ground_grid_height);
  if (g_app.see_labels) draw_labels();
  // Switching tips off also hides the status buttons and the player boxes; whatever must show
  // regardless belongs above this line.
  if (!g_app.see_tips) return;
  // May be null: the tooltip then shows only a default panel's instrument name, and the buttons
  // only pause or rate.
  const vehicle* user = g_scene.own_vehicle;
  draw_tooltip(user);
  draw_status_buttons(user);
  draw_players();
}
