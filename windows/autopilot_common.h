#pragma once
// What the aviation and marine autopilot pages share: whole steps of a held
// value, the names of the script commands, and the auto-repeat of a held
// step button. Each window keeps its own repeat state in its page slots, so
// a cockpit page and a dialog open on one vehicle never step it twice.
#include <cstdint>

struct gui_window;
struct vehicle;

// The whole number of `step`s in `value`, a quarter step towards zero
// forgiven: truncate(value / step + 0.25 sign(value)). A value that is not
// finite counts 0 steps; one past the int range counts its end.
int32_t step_count(float value, float step);

// A held heading (rad) one whole degree to port (-1) or starboard (+1) of
// the whole degree it is in; a step below 0 gives -1 degree (as 359).
float step_whole_degree(float heading, int32_t direction);

// The status-line name of a script opcode, "NONE" for 0 and every number
// that is no command.
const char* autopilot_opcode_name(int32_t opcode);
// The name of a landing-pattern stage, empty outside the named legs.
const char* landing_stage_name(int32_t stage);

// Page slots of both pages: the index of the vehicle last shown (-1 none),
// and the window's held rect (pressed-rect number, 0 none) with the frame
// clock (ms) of its next repeat.
constexpr int32_t autopilot_slot_shown = 0;
constexpr int32_t autopilot_slot_held = 1;
constexpr int32_t autopilot_slot_repeat_at = 2;

int32_t autopilot_shown_index(const gui_window* w);
void set_autopilot_shown_index(gui_window* w, int32_t index);
// A press or a release: the held rect becomes the pressed one (press) or
// none (release), and the next repeat is `delay_ms` from now.
void hold_autopilot_rect(gui_window* w, bool pressed, int32_t delay_ms);
// True once each `interval_ms` while the pressed rect of this window is the
// one held since its press, from the delay after the press on.
bool autopilot_repeat_due(gui_window* w, int32_t interval_ms);

// Engaged, mode labels and values in orange over the display area:
// label in font 3 over y 0.2..0.3, value in font 4 over y 0.05..0.15.
constexpr uint32_t autopilot_text_colour = 0xFFFF8000u;
void draw_autopilot_label(float x1, float x2, const char* label, const char* value);
// "AP" with its outline when the autopilot is engaged; "NAV" with the
// waypoint letter when it steers to one.
void draw_autopilot_engaged_and_nav(const vehicle& v);
// A new dialog page: frame, caption, background and caption fills.
void build_autopilot_frame(gui_window* w, float x2, const char* caption);
// A skinned push button at its place, kept in rect slot `slot` (array 0)
// when >= 0.
struct autopilot_button {
  int32_t slot;
  float x1, y1, x2, y2;
  const char* text;
};
void add_autopilot_button(gui_window* w, const autopilot_button& b, bool toggle);
// A toggle button standing for a mode bit of `ap_flags`.
struct autopilot_mode_button {
  int32_t slot, bit;
};
// The buttons kept in rect slots (array 0): checked state, and whether the
// window's pressed rect is the one in the slot.
bool autopilot_checked(const gui_window* w, int32_t slot);
void set_autopilot_checked(const gui_window* w, int32_t slot, bool on);
bool autopilot_pressed_is(const gui_window* w, int32_t slot);
