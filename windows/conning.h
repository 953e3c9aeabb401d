#pragma once
// The conning display: the ship-handling summary of the own vehicle in one
// window (time and position, speeds and courses through the water and over
// the ground, wind and current with a small plot, rate of turn, thrusters,
// autopilot, engines and levers, rudder, pitch and roll, and the depth under
// the keel with a six-second trace). It only reads the simulation.
#include <array>
#include <cstdint>

#include "app/overlay.h"

struct gui_window;
struct painted_texts;

// The page: in the GUI, in the external window and on a cockpit panel.
void conning_window_proc(gui_window* window, int event);
// The plot of heading, course over ground, current and wind, its top-left
// corner at (x, y), c its size.
void draw_conning_arrows(float x, float y, float c);

// The depth trace: the profile as a triangle strip, pairs of vertices hung
// from the top line (even) down to the depth (odd), 60 columns shifting left
// every 100 ms.
constexpr int conning_trace_vertices = 120;
constexpr int32_t conning_trace_interval_ms = 100;
struct conning_trace {
  std::array<line_vertex, conning_trace_vertices> vertices{};
  int32_t count = 0;  // 0 until filled
  int32_t next_update = 0;
};
// Pages with a parent window (the GUI and the external window) share the
// first, the page on a cockpit panel the second.
extern std::array<conning_trace, 2> conning_traces;
// Where the page also writes down its texts (tests); none when null.
extern painted_texts* conning_text_log;
