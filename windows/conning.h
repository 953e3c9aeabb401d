#pragma once
struct gui_window;

// The conning display page (heading, speed, wind, current, drift, rate of
// turn, thrusters, autopilot).
void conning_window_proc(gui_window* window, int event);
