// The autopilot of a boat, a car or a submarine: engage it, hold a speed in
// whole knots, a heading, the waypoints, keep off the shallows, and the sail
// (or road) option; the gain on a slider, and the steering and throttle as
// two bars. The page writes only the vehicle's autopilot fields.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/page_parts.h"
#include "navigation/nav_units.h"
#include "vehicle/autopilot.h"
#include "vehicle/vehicle.h"
#include "windows/autopilot_common.h"
#include "windows/sim_pages.h"

namespace {

constexpr int32_t beep_sound = 7;
// A held step button acts first this long after the press, then each
// repeat interval (ms).
constexpr int32_t first_repeat_ms = 300;
constexpr int32_t repeat_ms = 100;
constexpr float metres_per_second_per_knot = 0.5141388f;
// A short click turns the held heading by a quarter degree (rad).
constexpr float quarter_degree = 0.004363323f;
constexpr float pi = 3.1415927f;
constexpr float two_pi = 6.2831855f;
// The slider shows the gain x 100 on its 0..255 scale.
constexpr float gain_scale = 100.0f;
constexpr float slider_full = 255.0f;

enum : int32_t {
  slot_ap = 1,
  slot_hdg = 2,
  slot_nav = 3,
  slot_spd = 4,
  slot_col = 5,
  slot_sail = 6,
};
constexpr int32_t gain_slider = 1;

using button_place = autopilot_button;
constexpr button_place toggles[] = {
    {slot_ap, -0.85f, -0.25f, -0.65f, -0.15f, "AP"},   {slot_hdg, -0.6f, -0.25f, -0.4f, -0.15f, "HDG"},
    {slot_nav, -0.35f, -0.25f, -0.15f, -0.15f, "NAV"}, {slot_spd, -0.1f, -0.25f, 0.1f, -0.15f, "SPD"},
    {slot_col, 0.15f, -0.25f, 0.35f, -0.15f, "COL"},   {slot_sail, 0.4f, -0.25f, 0.6f, -0.15f, "SAIL"},
};
constexpr button_place steps[] = {
    {-1, 0.3f, 0.2f, 0.45f, 0.33f, "^"},
    {-1, 0.3f, 0.06f, 0.45f, 0.19f, "v"},
    {-1, 0.15f, 0.06f, 0.28f, 0.33f, "<"},
    {-1, 0.47f, 0.06f, 0.6f, 0.33f, ">"},
};
using mode_button = autopilot_mode_button;
constexpr mode_button mode_buttons[] = {{slot_spd, ap_alt}, {slot_hdg, ap_hdg}, {slot_nav, ap_nav}, {slot_col, ap_col}};


float wrap_angle(float a) {
  if (a > pi) a -= two_pi;
  if (a < -pi) a += two_pi;
  return a;
}

void build(gui_window* w) {
  build_autopilot_frame(w, 0.65f, "Marine Auto Pilot");
  for (const button_place& b : toggles) add_autopilot_button(w, b, true);
  for (const button_place& b : steps) add_autopilot_button(w, b, false);
  w->set_child_slot(0, gain_slider, add_slider(w, 0.15f, -0.1f, 0.6f, 0.0f, 0));
  add_rect(w, -0.85f, -0.1f, 0.1f, 0.35f, rk_plain, nullptr)->set_fill_colour(31, 31, 31, 191);
  w->draw_events = 1;
  set_autopilot_shown_index(w, -1);
  hold_autopilot_rect(w, false, first_repeat_ms);
}

// The step buttons: one knot on the whole-knot grid, and the heading by a
// quarter degree (a click) or to the next whole degree (a held repeat).
// True when a step button was pressed.
bool step(const gui_window* w, vehicle& v, bool repeat) {
  int32_t direction = 0;
  if (w->pressed_caption_is("v"))
    direction = -1;
  else if (w->pressed_caption_is("^"))
    direction = 1;
  if (direction != 0) {
    if (autopilot_checked(w, slot_spd))
      v.ap_altitude = metres_per_second_per_knot *
                      static_cast<float>(step_count(v.ap_altitude, metres_per_second_per_knot) + direction);
    return true;
  }
  if (w->pressed_caption_is("<"))
    direction = -1;
  else if (w->pressed_caption_is(">"))
    direction = 1;
  if (direction == 0) return false;
  if (!autopilot_checked(w, slot_hdg)) return true;
  v.ap_heading = repeat ? step_whole_degree(v.ap_heading, direction)
                        : wrap_angle(v.ap_heading + static_cast<float>(direction) * quarter_degree);
  return true;
}

void click(gui_window* w) {
  hold_autopilot_rect(w, false, first_repeat_ms);
  vehicle* v = g_scene.own_vehicle;
  if (!v) return;
  if (w->pressed > 2) g_world.play_sound(beep_sound, 0);
  if (step(w, *v, false)) return;
  if (autopilot_pressed_is(w, slot_spd)) {
    v->ap_altitude = v->speed;
    v->clear_controls();
  } else if (autopilot_pressed_is(w, slot_hdg)) {
    v->ap_heading = v->heading;
    v->clear_controls();
  } else if (autopilot_pressed_is(w, slot_ap)) {
    v->ap_altitude = v->speed;
    v->ap_heading = v->heading;
    set_autopilot_checked(w, slot_ap, v->switch_autopilot(autopilot_checked(w, slot_ap)));
    v->clear_controls();
  }
  int32_t modes = 0;
  for (const mode_button& m : mode_buttons)
    if (autopilot_checked(w, m.slot)) modes |= m.bit;
  v->ap_flags = modes;
  v->auto_sail_on = autopilot_checked(w, slot_sail) ? 1 : 0;
}

void set_sail_text(const gui_window* w, bool road) {
  if (gui_rect* r = w->rect_slot(0, slot_sail)) r->set_text(road ? "ROAD" : "SAIL");
}

void synchronise(gui_window* w, const vehicle* v) {
  gui_window* gain = w->child_slot(0, gain_slider);
  if (v && v->vehicle_index != autopilot_shown_index(w)) {
    char caption[96];
    std::snprintf(caption, sizeof caption, "Auto Pilot - %s", v->vehicle_name);
    w->set_caption(caption);
    set_sail_text(w, v->type == vehicle_car);
    set_autopilot_checked(w, slot_ap, v->auto_pilot_on != 0);
    for (const mode_button& m : mode_buttons) set_autopilot_checked(w, m.slot, (v->ap_flags & m.bit) != 0);
    set_autopilot_checked(w, slot_sail, v->auto_sail_on != 0);
    if (gain) gain->set_slider_value(std::clamp(v->auto_pilot_gain * gain_scale, 0.0f, slider_full));
    set_autopilot_shown_index(w, v->vehicle_index);
  } else if (!v && autopilot_shown_index(w) >= 0) {
    w->set_caption("Marine Auto Pilot");
    set_sail_text(w, false);
    for (const button_place& b : toggles) set_autopilot_checked(w, b.slot, false);
    set_autopilot_shown_index(w, -1);
  }
}

void draw_indicators(const vehicle& v) {
  char text[32];
  draw_autopilot_engaged_and_nav(v);
  if (v.ap_flags & ap_hdg) {
    std::snprintf(text, sizeof text, "%3.1f~", static_cast<double>(compass_degrees(v.ap_heading)));
    draw_autopilot_label(-0.6f, -0.4f, "HDG", text);
  }
  if (v.ap_flags & ap_alt) {
    std::snprintf(text, sizeof text, "%d kts", step_count(knots(v.ap_altitude), 1));
    draw_autopilot_label(-0.1f, 0.1f, "SPD", text);
  }
  // Steering from the centre (full deflection reaches -0.6 or 0.05) and the
  // throttle up from the bottom.
  g_overlay.draw_rect(-0.6f, -0.05f, 0.05f, 0.02f, autopilot_text_colour);
  const float steer = std::clamp(v.applied_stick_x, -1.0f, 1.0f);
  g_overlay.fill_rect(std::min(-0.275f, steer * 0.325f - 0.275f), -0.05f, std::max(-0.275f, steer * 0.325f - 0.275f),
                      0.0f, autopilot_text_colour);
  g_overlay.draw_rect(-0.78f, -0.05f, -0.72f, 0.15f, autopilot_text_colour);
  const float throttle = std::clamp(v.throttle, 0.0f, 1.0f);
  g_overlay.fill_rect(-0.77f, -0.05f, -0.73f, throttle * 0.2f - 0.05f, autopilot_text_colour);
}

void draw(gui_window* w) {
  vehicle* v = g_scene.own_vehicle;
  synchronise(w, v);
  if (v) draw_indicators(*v);
  if (autopilot_repeat_due(w, repeat_ms) && v) step(w, *v, true);
}

void gain_dragged(gui_window* w) {
  vehicle* v = g_scene.own_vehicle;
  const gui_window* gain = w->child_slot(0, gain_slider);
  if (!v || !gain || w->active_child() != gain) return;
  v->auto_pilot_gain = gain->slider_value() / gain_scale;
}

}  // namespace

void marine_autopilot_page(gui_window* window, int event) {
  switch (event) {
    case event_build: build(window); break;
    case event_press: hold_autopilot_rect(window, true, first_repeat_ms); break;
    case event_click: click(window); break;
    case event_draw: draw(window); break;
    case event_reshown: set_autopilot_shown_index(window, -1); break;
    case event_child_dragged: gain_dragged(window); break;
    default: break;
  }
}
