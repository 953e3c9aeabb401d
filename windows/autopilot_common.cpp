/*
 * Supplies the arithmetic, button handling and orange readouts on which an autopilot page is
 * built. Nothing is remembered here between calls: the vehicle shown, the held button and its next
 * repeat time live in the window's page slots. build_autopilot_frame clears the window, so it must
 * run before buttons are added. From then on a press is recorded by hold_autopilot_rect, and the
 * page asks autopilot_repeat_due as it draws whether to step again. Readouts go straight to
 * g_overlay and must be drawn afresh each time.
 */
#include "windows/autopilot_common.h"

#include <climits>
#include <cmath>
#include <cstdio>

#include "app/globals.h"
#include "app/d3d_font.h"
#include "dynamics/rigid_body.h"
#include "gui/gui.h"
#include "gui/page_parts.h"
#include "navigation/nav_units.h"
#include "vehicle/vehicle.h"

namespace {

// The script interpreter's commands 0 to 33 as the status line names them.
constexpr const char* opcode_names[] = {
    "NONE",     "TAKEOFF",   "ENGAGE", "DISENGAGE", "UNTIL",   "DONE",      "FLY",       "BOMB",   "LANDING",
    "TURN",     "STAY",      "REFUEL", "BREAK",     "REPAIR",  "EJECT",     "LIGHTS",    "HORN",   "ENGINE",
    "RESTART",  "PRINT",     "VERBAL", "RANDOM",    "RESPAWN", "ANCHOR",    "DOCK",      "WAIT",   "MOVETO",
    "MOVEBY",   "THRUSTERS", "GEAR",   "PARACHUTE", "ANIMATION", "DOOR",    "FOLD",
};
constexpr int32_t opcode_name_count = static_cast<int32_t>(sizeof opcode_names / sizeof opcode_names[0]);

// The landing command numbers its pattern legs 2 to 6, and 7 once stopped.
constexpr const char* stage_names[] = {"", "", "Crosswind", "Downwind", "Base", "Final", "Flare", "Stopped", "", ""};
constexpr int32_t stage_name_count = static_cast<int32_t>(sizeof stage_names / sizeof stage_names[0]);

constexpr uint32_t centred_text = text_centred | text_vertical_centred;
constexpr int32_t label_font = 3;
constexpr int32_t value_font = 4;

}  // namespace

int32_t step_count(float value, float step) {
  const double steps = static_cast<double>(value) / static_cast<double>(step) + 0.25 * sign_of(value);
  // Must come before the range tests, since NaN would pass both and casting it to int is
  // undefined. A zero step also ends here. In steps of 30.48, 298.7 is 9.8 steps and counts 10,
  // while 295.7 is 9.7 and counts 9.
  if (!std::isfinite(steps)) return 0;
  if (steps >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (steps <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int32_t>(steps);
}

// The added 0.001 rad, about 0.06 degree, keeps a heading stored as a whole degree from being
// truncated to the degree below by float rounding.
float step_whole_degree(float heading, int32_t direction) {
  // In 64 bits: a heading beyond the int range steps without overflow.
  const int64_t d = whole_compass_degrees(heading + 0.001f);
  // From 359 a step of +1 wraps to 0. The remainder keeps its sign in C++, so from 0 a step of -1
  // stays -1.
  return static_cast<float>((d + direction) % 360) / degrees_per_radian;
}

const char* autopilot_opcode_name(int32_t opcode) {
  return opcode >= 0 && opcode < opcode_name_count ? opcode_names[opcode] : opcode_names[0];
}

const char* landing_stage_name(int32_t stage) {
  return stage >= 0 && stage < stage_name_count ? stage_names[stage] : "";
}

int32_t autopilot_shown_index(const gui_window* w) {
  return static_cast<int32_t>(static_cast<int64_t>(w->page_slot(autopilot_slot_shown)));
}

// Widened with its sign, so that -1 survives the trip through the unsigned slot and reads back as
// -1.
void set_autopilot_shown_index(gui_window* w, int32_t index) {
  w->set_page_slot(autopilot_slot_shown, static_cast<uint64_t>(static_cast<int64_t>(index)));
}

void hold_autopilot_rect(gui_window* w, bool pressed, int32_t delay_ms) {
  w->set_page_slot(autopilot_slot_held, pressed ? static_cast<uint64_t>(w->pressed) : 0);
  w->set_page_slot(autopilot_slot_repeat_at,
                   static_cast<uint64_t>(static_cast<int64_t>(g_world.now_ms) + delay_ms));
}

bool autopilot_repeat_due(gui_window* w, int32_t interval_ms) {
  const auto held = static_cast<int32_t>(w->page_slot(autopilot_slot_held));
  const auto repeat_at = static_cast<int64_t>(w->page_slot(autopilot_slot_repeat_at));
  // The press must have been recorded and the same rect must still be pressed. With a press at
  // 1000 and a delay of 100, the first repeat comes at the first call after 1100.
  if (held == 0 || held != w->pressed || repeat_at >= g_world.now_ms) return false;
  // Counted from now and not from the missed time, so a slow frame yields one repeat instead of a
  // burst.
  w->set_page_slot(autopilot_slot_repeat_at, static_cast<uint64_t>(static_cast<int64_t>(g_world.now_ms) + interval_ms));
  return true;
}

void draw_autopilot_label(float x1, float x2, const char* label, const char* value) {
  g_overlay.draw_text_box_font(x1, 0.2f, x2, 0.3f, label, autopilot_text_colour, 1, 1, label_font, centred_text);
  if (value && value[0])
    g_overlay.draw_text_box_font(x1, 0.05f, x2, 0.15f, value, autopilot_text_colour, 1, 1, value_font,
                                 centred_text);
}

void draw_autopilot_engaged_and_nav(const vehicle& v) {
  if (v.auto_pilot_on) {
    draw_autopilot_label(-0.8f, -0.6f, "AP", nullptr);
    g_overlay.draw_rect(-0.82f, 0.2f, -0.68f, 0.32f, autopilot_text_colour);
  }
  if (v.ap_flags & 4) {
    // Stays empty for an index outside 1 to 62, and then NAV is drawn without a waypoint. 62 gives
    // code 126, the last printable ASCII character.
    char text[16] = "";
    // Waypoint 1 is "A"; numbers past "Z" run on through the character set.
    if (v.waypoint_index > 0 && v.waypoint_index < 63) std::snprintf(text, sizeof text, "Wpt %c", v.waypoint_index + 64);
    draw_autopilot_label(-0.35f, -0.15f, "NAV", text);
  }
}

void build_autopilot_frame(gui_window* w, float x2, const char* caption) {
  w->clear();
  w->open = 1;
  w->set_frame(-0.9f, -0.3f, x2, 0.48f, wk_dialog);
  w->set_caption(caption);
  if (gui_rect* back = w->find_rect_by_kind(rk_background)) back->set_fill_colour(63, 63, 63, 191);
  if (gui_rect* title = w->find_rect_by_kind(rk_caption)) title->set_fill_colour(127, 127, 127, 255);
}

void add_autopilot_button(gui_window* w, const autopilot_button& b, bool toggle) {
  gui_rect* r = add_rect(w, b.x1, b.y1, b.x2, b.y2, rk_picture_button_white, b.text);
  r->toggle = toggle ? 1 : 0;
  // A button without a slot can only be recognised by its caption, as the step buttons are.
  if (b.slot >= 0) w->set_rect_slot(0, b.slot, r);
}

bool autopilot_checked(const gui_window* w, int32_t slot) {
  const gui_rect* r = w->rect_slot(0, slot);
  return r && r->checked;
}

void set_autopilot_checked(const gui_window* w, int32_t slot, bool on) {
  if (gui_rect* r = w->rect_slot(0, slot)) r->checked = on ? 1 : 0;
}

bool autopilot_pressed_is(const gui_window* w, int32_t slot) {
  const gui_rect* r = w->rect_slot(0, slot);
  // The null test matters: with an empty slot and nothing pressed, both sides would be null and
  // compare equal.
  return r && r == w->pressed_rect();
}
