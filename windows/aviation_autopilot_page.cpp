// The autopilot of an aircraft: engage it, choose the held altitude, climb
// rate or heading, waypoints, terrain avoidance and slope lift, step the
// held values on the 100 ft, 100 ft/min and one-degree grids, and hand the
// script pilot a take-off or a landing. The page writes only the vehicle's
// autopilot fields and script; the vehicle's update flies them.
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
// A held step button repeats this often (ms), and first this long after the
// press.
constexpr int32_t repeat_ms = 100;
// The grids on which step moves the held values, in the vehicle's metric units: 30.48 m is 100 ft
// and 0.508 m/s is 100 ft/min.
constexpr float metres_per_100_feet = 30.48f;
constexpr float metres_per_second_per_100_fpm = 0.508f;
constexpr float feet_per_minute_per_metre_per_second = 196.85039f;

// Rect slots in array 0. click tells the toggles apart by these numbers, not by their captions.
enum : int32_t {
  slot_ap = 1,
  slot_hdg = 2,
  slot_nav = 3,
  slot_alt = 4,
  slot_roc = 5,
  slot_col = 6,
  slot_lift = 7,
  slot_to = 8,
  slot_land = 9,
};

using button_place = autopilot_button;
constexpr button_place toggles[] = {
    {slot_ap, -0.85f, -0.25f, -0.65f, -0.15f, "AP"},   {slot_hdg, -0.6f, -0.25f, -0.4f, -0.15f, "HDG"},
    {slot_nav, -0.35f, -0.25f, -0.15f, -0.15f, "NAV"}, {slot_alt, -0.1f, -0.25f, 0.1f, -0.15f, "ALT"},
    {slot_roc, 0.15f, -0.25f, 0.35f, -0.15f, "ROC"},   {slot_col, 0.4f, -0.25f, 0.6f, -0.15f, "COL"},
    {slot_lift, 0.65f, -0.25f, 0.85f, -0.15f, "LIFT"}, {slot_to, 0.4f, -0.1f, 0.6f, 0.0f, "TO"},
    {slot_land, 0.65f, -0.1f, 0.85f, 0.0f, "LAND"},
};
// These have no slot; step recognises them by caption, so the texts here and there must match.
constexpr button_place steps[] = {
    {-1, 0.55f, 0.2f, 0.7f, 0.33f, "^"},
    {-1, 0.55f, 0.06f, 0.7f, 0.19f, "v"},
    {-1, 0.4f, 0.06f, 0.53f, 0.33f, "<"},
    {-1, 0.72f, 0.06f, 0.85f, 0.33f, ">"},
};
using mode_button = autopilot_mode_button;
// Ties each mode toggle to its bit in both directions: click gathers the bits from the buttons and
// synchronise sets the buttons from the bits. AP, TO and LAND are not modes and are handled
// separately.
constexpr mode_button mode_buttons[] = {{slot_alt, ap_alt}, {slot_hdg, ap_hdg}, {slot_nav, ap_nav},
                                        {slot_col, ap_col}, {slot_lift, ap_lift}, {slot_roc, ap_roc}};


void build(gui_window* w) {
  build_autopilot_frame(w, 0.9f, "Aviation Auto Pilot");
  for (const button_place& b : toggles) add_autopilot_button(w, b, true);
  for (const button_place& b : steps) add_autopilot_button(w, b, false);
  add_rect(w, -0.85f, -0.1f, 0.36f, 0.35f, rk_plain, nullptr)->set_fill_colour(31, 31, 31, 191);
  w->draw_events = 1;
  // -1 makes the next draw load caption and toggles from the own vehicle.
  set_autopilot_shown_index(w, -1);
  hold_autopilot_rect(w, false, repeat_ms);
}

// The beep and the step buttons' actions: a click and each repeat of a held
// button. True when a step button was pressed.
bool step(gui_window* w, vehicle& v) {
  if (w->pressed > 2) g_world.play_sound(beep_sound, 0);
  // The checked toggles decide which held value the arrows change.
  const bool alt = autopilot_checked(w, slot_alt), roc = autopilot_checked(w, slot_roc), hdg = autopilot_checked(w, slot_hdg);
  int32_t direction = 0;
  if (w->pressed_caption_is("v"))
    direction = -1;
  else if (w->pressed_caption_is("^"))
    direction = 1;
  if (direction != 0) {
    // Altitude goes before climb rate, as in draw_indicators. An altitude of 1000 m is 32.8 steps
    // and counts 33, so "^" gives 34 steps, 1036.32 m or 3400 ft.
    if (alt)
      v.ap_altitude = metres_per_100_feet * static_cast<float>(step_count(v.ap_altitude, metres_per_100_feet) + direction);
    else if (roc)
      v.ap_vertical_speed = metres_per_second_per_100_fpm *
                            static_cast<float>(step_count(v.ap_vertical_speed, metres_per_second_per_100_fpm) + direction);
    // True even if neither mode is on: the click belonged to a step button and must not go on to
    // the toggles.
    return true;
  }
  if (w->pressed_caption_is("<"))
    direction = -1;
  else if (w->pressed_caption_is(">"))
    direction = 1;
  if (direction == 0) return false;
  if (hdg) v.ap_heading = step_whole_degree(v.ap_heading, direction);
  return true;
}

// "TO" or "LAND": a fresh one-command programme for the script pilot, or,
// when the click unchecked the button, the autopilot off.
void start_programme(gui_window* w, vehicle& v, int32_t pressed_slot) {
  // Drops the running programme in either case, whether a new one follows or the autopilot goes
  // off.
  v.script.reset();
  // Only one of the two programmes can run, so starting one unchecks the other.
  set_autopilot_checked(w, pressed_slot == slot_to ? slot_land : slot_to, false);
  if (!autopilot_checked(w, pressed_slot)) {
    v.auto_pilot_on = 0;
    set_autopilot_checked(w, slot_ap, false);
    v.clear_controls();
    return;
  }
  // The script pilot engages the autopilot itself on its next step, unless
  // the vehicle is a wreck.
  v.script.opcodes[static_cast<size_t>(v.script.length)] = pressed_slot == slot_to ? op_takeoff : op_land;
  // Raised only after the opcode is in place, as length is the index it was written to.
  ++v.script.length;
  v.script.verbal = true;
  // Shows the expected engagement right away; a wreck's button stays off.
  set_autopilot_checked(w, slot_ap, !v.is_wreck());
}

// Ends the repeat before anything else, even without an own vehicle. A step button returns early,
// which is harmless to the modes because it changes no toggle. Any other click runs on to the end,
// where the modes are gathered.
void click(gui_window* w) {
  hold_autopilot_rect(w, false, repeat_ms);
  vehicle* v = g_scene.own_vehicle;
  if (!v) return;
  if (step(w, *v)) return;
  if (autopilot_pressed_is(w, slot_alt)) {
    // The present altitude becomes the held one, so switching the mode on asks for no climb or
    // descent. ROC is unchecked since the two exclude each other.
    v->ap_altitude = v->altitude;
    set_autopilot_checked(w, slot_roc, false);
    v->clear_controls();
  } else if (autopilot_pressed_is(w, slot_hdg)) {
    v->ap_heading = v->heading;
    v->clear_controls();
  } else if (autopilot_pressed_is(w, slot_roc)) {
    v->ap_vertical_speed = v->vertical_speed;
    set_autopilot_checked(w, slot_alt, false);
    v->clear_controls();
  } else if (autopilot_pressed_is(w, slot_ap)) {
    // All three targets start from the present state, so that engaging holds what the aircraft is
    // doing, whichever modes are on.
    v->ap_altitude = v->altitude;
    v->ap_heading = v->heading;
    v->ap_vertical_speed = v->vertical_speed;
    // The button takes the result and not the request, so it falls back to off if the autopilot
    // did not engage.
    set_autopilot_checked(w, slot_ap, v->switch_autopilot(autopilot_checked(w, slot_ap)));
    v->clear_controls();
    // Engaging or disengaging by hand ends a running take-off or landing, hence also the two
    // buttons below.
    v->script.reset();
    set_autopilot_checked(w, slot_to, false);
    set_autopilot_checked(w, slot_land, false);
  } else if (autopilot_pressed_is(w, slot_to)) {
    start_programme(w, *v, slot_to);
  } else if (autopilot_pressed_is(w, slot_land)) {
    start_programme(w, *v, slot_land);
  }
  // Built anew from the buttons, so a toggle unchecked above loses its bit in the same click. NAV,
  // COL and LIFT have no branch of their own; this loop is all that puts them into effect. Bits
  // not listed in mode_buttons are cleared.
  int32_t modes = 0;
  for (const mode_button& m : mode_buttons)
    if (autopilot_checked(w, m.slot)) modes |= m.bit;
  v->ap_flags = modes;
}

// Copies from vehicle to buttons only when the shown vehicle changes or disappears. Between those
// moments the mode toggles are the master and click writes them to the vehicle.
void synchronise(gui_window* w, const vehicle* v) {
  if (v && v->vehicle_index != autopilot_shown_index(w)) {
    char caption[96];
    std::snprintf(caption, sizeof caption, "Auto Pilot - %s", v->vehicle_name);
    w->set_caption(caption);
    set_autopilot_checked(w, slot_ap, v->auto_pilot_on != 0);
    for (const mode_button& m : mode_buttons) set_autopilot_checked(w, m.slot, (v->ap_flags & m.bit) != 0);
    set_autopilot_shown_index(w, v->vehicle_index);
  } else if (!v && autopilot_shown_index(w) >= 0) {
    w->set_caption("Aviation Auto Pilot");
    set_autopilot_checked(w, slot_ap, false);
    for (const mode_button& m : mode_buttons) set_autopilot_checked(w, m.slot, false);
    set_autopilot_shown_index(w, -1);
  }
}

void draw_indicators(gui_window* w, const vehicle& v) {
  char text[64];
  draw_autopilot_engaged_and_nav(v);
  if (v.ap_flags & ap_hdg) {
    std::snprintf(text, sizeof text, "%d~", whole_compass_degrees(v.ap_heading));
    draw_autopilot_label(-0.6f, -0.4f, "HDG", text);
  }
  if (v.ap_flags & ap_alt) {
    // With a step of 1 the count rounds values just short of a whole foot up: 3399.9 reads 3400.
    std::snprintf(text, sizeof text, "%d ft", step_count(feet(v.ap_altitude), 1));
    draw_autopilot_label(-0.1f, 0.1f, "ALT", text);
  } else if (v.ap_flags & ap_roc) {
    std::snprintf(text, sizeof text, "%d fpm",
                  step_count(v.ap_vertical_speed * feet_per_minute_per_metre_per_second, 1));
    draw_autopilot_label(0.15f, 0.35f, "ROC", text);
  }
  const vehicle_script& s = v.script;
  // The position must lie inside both the programme and the opcode array before it is used as an
  // index; an ended or empty programme goes to the else branch.
  if (s.position >= 0 && s.position < s.length && s.position < script_command_capacity) {
    std::snprintf(text, sizeof text, "%s   %s      Elap %d sec      Dist %4.2f nm",
                  autopilot_opcode_name(s.opcodes[static_cast<size_t>(s.position)]), landing_stage_name(s.step_state),
                  static_cast<int32_t>(s.elapsed_time), nautical_miles(s.distance_run));
    g_overlay.draw_text_box_font(-0.8f, -0.08f, 0.35f, 0.02f, text, autopilot_text_colour, 1, 1, 1, 0);
  } else {
    // The programme "TO" or "LAND" started has ended.
    set_autopilot_checked(w, slot_to, false);
    set_autopilot_checked(w, slot_land, false);
  }
}

// synchronise comes first because step reads the toggles, which must belong to the current
// vehicle. The indicators are drawn before a repeat, so a stepped value shows on the next draw.
void draw(gui_window* w) {
  vehicle* v = g_scene.own_vehicle;
  synchronise(w, v);
  if (v) draw_indicators(w, *v);
  // The repeat test is made first, so its time moves on even when there is no vehicle to step.
  if (autopilot_repeat_due(w, repeat_ms) && v) step(w, *v);
}

}  // namespace

// A press only arms the repeat; the step of a short press is made by the click. After being shown
// again, the page forgets its vehicle and reloads the toggles.
void aviation_autopilot_page(gui_window* window, int event) {
  switch (event) {
    case event_build: build(window); break;
    case event_press: hold_autopilot_rect(window, true, repeat_ms); break;
    case event_click: click(window); break;
    case event_draw: draw(window); break;
    case event_reshown: set_autopilot_shown_index(window, -1); break;
    default: break;
  }
}
