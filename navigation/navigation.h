#pragma once
// The navigation displays: one GPS receiver and two states each of the chart,
// the radar and the sonar (the second of each serves the external windows).
struct gui_window;

struct gps_receiver {
  int dummy = 0;
};

struct naval_map {
  int dummy = 0;
};

struct naval_radar {
  int dummy = 0;
};

#include "navigation/naval_sonar.h"

// The GPS track recorder, run when more than 30 ms passed since its last run.
void gps_tick();

void gps_window_proc(gui_window* window, int event);
void map_window_proc(gui_window* window, int event);
void radar_window_proc(gui_window* window, int event);
void echo_window_proc(gui_window* window, int event);
void sonar_window_proc(gui_window* window, int event);
