#pragma once
// The pages that show the world's cockpit pictures: the head-up display
// (the flight-data picture in green light over the view, on the screen or on
// a cockpit panel) and the attitude indicator on a cockpit panel. The
// painting is the world's (scene/cockpit_painters.h); the pages pace it.
#include <cstdint>

struct gui_window;

// Frame-clock times (ms) after which the next per-frame event repaints the
// picture; one for all pages of a kind, so that two pages paint once.
extern int32_t hud_next_paint;
extern int32_t attitude_next_paint;
// Milliseconds between two paintings of a picture.
constexpr int32_t cockpit_paint_interval_ms = 30;

void hud_page(gui_window* window, int event);
void attitude_page(gui_window* window, int event);
