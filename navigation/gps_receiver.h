#pragma once
// The hand-held GPS receiver: one plain record holding what the receiver
// knows (the fix and motion its track recorder keeps, the recorded track,
// the waypoint it navigates to, stopwatch and trip) and the operator's state
// (page, list selection, map zoom and pan, colours, the screen's layout).
//
// Angles are radians, compass headings from north clockwise; distances
// metres; times seconds of simulated time unless marked; colours ARGB.
// Window units are the GPS window's, y up.
#include <array>
#include <cstdint>

#include "app/overlay.h"
#include "platform/math/math_types.h"

struct gui_window;

constexpr int gps_line_vertex_capacity = 256;
constexpr int gps_track_capacity = 1024;
// The live track point never passes this index after a run; the next point
// drops the oldest `gps_track_drop` at once.
constexpr int gps_track_last_index = 924;
constexpr int gps_track_drop = 100;

enum gps_page : int32_t {
  gps_page_position = 0,
  gps_page_compass = 1,
  gps_page_north_up = 2,
  gps_page_head_up = 3,
  gps_page_time = 4,
  gps_page_goto = 5,
  gps_page_mark = 6,
  gps_page_menu = 7,
};
// MODE cycles the main pages 0 to 4.
constexpr int32_t gps_main_page_count = 5;

struct gps_receiver {
  std::array<line_vertex, gps_line_vertex_capacity> line_vertices{};
  uint32_t title_colour = 0xFF0064D7u;      // title bars, waypoint letter boxes
  uint32_t highlight_colour = 0xFF7F7F7Fu;  // the selected list row
  uint32_t text_colour = 0xFF000000u;       // texts, grid lines, symbols
  uint32_t track_colour = 0xFFFFFF00u;      // track points; centre cross of an unpanned map
  uint32_t route_colour = 0xFF0000BFu;      // lines between consecutive waypoints
  uint32_t goto_line_colour = 0xFFFF0000u;  // from the receiver to the active waypoint
  float zoom = 4096.0f;                     // map zoom, 1 to 1,000,000
  float pan_east = 0, pan_north = 0;        // degrees, map centre from the receiver
  int32_t active_waypoint = 0;              // shared-list number from 1; 0 none
  int32_t leg_waypoint = 0;                 // active_waypoint at the previous run
  float screen_left = -0.69f, screen_right = 0.3f;
  float screen_bottom = -0.65f, screen_top = 0.57f;  // top of the content; the title bar is above
  float screen_centre_x = -0.195f, screen_centre_y = -0.04f;
  int32_t page = gps_page_position;
  int32_t return_page = gps_page_position;  // where ENTER and QUIT go back to
  int32_t selection = 0;                    // row of the Goto and Menu lists
  uint8_t stopwatch_running = 0;
  float speed = 0;  // m/s, smoothed, over ground
  float trip_distance = 0;
  float heading = 0;  // of the own vehicle, or the free camera, at the last run
  float course = 0;   // over ground
  float waypoint_distance = 0;  // horizontal
  float waypoint_bearing = 0;
  float leg_time = 0;  // since the active waypoint became active (ELAPSE)
  float timer = 0;     // stopwatch (TOTAL)
  float east = 0, north = 0;  // degrees, the fix
  vec3 last_position;         // world m at the last run
  int32_t last_tick_ms = 0;   // frame clock at the last run; 0 never ran
  float distance_since_point = 0;
  float last_waypoint_distance = 0;
  int32_t track_index = 0;  // the live point
  // Degrees east and north, z 0, the track colour: handed to the device as
  // it is.
  std::array<line_vertex, gps_track_capacity> track{};
  float scale = 1.0f;  // size factor of the window and its screen
  float map_rotation = 0;  // heading the HEAD_UP map was last turned by
  gui_window* window = nullptr;
};

// Plays a scene sound once (4 the click, 8 the mark); a test puts a
// recorder here.
extern void (*gps_play_sound)(int32_t index);

// One recorder run on the receiver: source, motion, fix and track point,
// waypoint bearing, distance and arrival.
void gps_update_track(gps_receiver& r);
// The page handler of every GPS page and its dispatcher.
void gps_window_proc(gui_window* window, int event);
void gps_handle_event(gps_receiver& r, gui_window* window, int event);
// The ENTER actions of the Goto, Mark and Menu pages.
void gps_goto_enter(gps_receiver& r);
void gps_mark_enter(gps_receiver& r);
void gps_menu_enter(gps_receiver& r);
// The receiver a parentless page (a cockpit panel's) owns; null when the
// window has none yet.
gps_receiver* gps_panel_receiver(const gui_window* window);
// Receivers held for parentless pages now (those of windows gone without
// their close event are dropped at the next look-up).
int gps_panel_receiver_count();

// The page drawings, in the GPS window's world transform.
void gps_draw_position_page(gps_receiver& r);
void gps_draw_compass_page(gps_receiver& r);
void gps_draw_compass_rose(gps_receiver& r);
void gps_draw_time_page(gps_receiver& r);
void gps_draw_goto_page(gps_receiver& r);
void gps_draw_mark_page(gps_receiver& r);
void gps_draw_menu_page(gps_receiver& r);
void gps_draw_map_page(gps_receiver& r);
void gps_draw_map_plot(gps_receiver& r);

// The read-outs the text pages show, each into a bounded buffer.
enum gps_readout : int32_t {
  gps_latitude,
  gps_longitude,
  gps_speed,
  gps_elevation,
  gps_heading,
  gps_bearing,
  gps_distance,
  gps_trip,
  gps_local_time,
  gps_local_date,
  gps_time_to_go,
  gps_arrival_time,
  gps_elapsed,
  gps_total,
};
constexpr int gps_text_size = 120;
void gps_readout_text(const gps_receiver& r, gps_readout which, char* out, int size);
