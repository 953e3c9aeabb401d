#pragma once
// The navigation displays: one GPS receiver and two states each of the chart,
// the radar and the sonar (the second of each serves the external windows).
#include "navigation/gps_receiver.h"

struct gui_window;
// Defined in navigation/naval_radar.h.
struct naval_radar;

// The chart's state records: navigation/naval_map.h.
struct naval_map;

#include "navigation/naval_sonar.h"

// The GPS track recorder, run when more than 30 ms passed since its last run.
void gps_tick();

void gps_window_proc(gui_window* window, int event);
void map_window_proc(gui_window* window, int event);
void radar_window_proc(gui_window* window, int event);
void echo_window_proc(gui_window* window, int event);
void sonar_window_proc(gui_window* window, int event);
