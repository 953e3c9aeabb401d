#pragma once
// The echo sounder's and the sonar's state: the scrolling echo picture of
// the water column under the source, the sonar's knobs, display mode and
// layout, and the line vertices of their frames and scales. Two program-wide
// records: [0] for the pages drawn on a cockpit panel (windows without a
// parent), [1] for the pages in the GUI or an external window; the echo
// sounder and the sonar of one kind share a record and so one echo picture.
//
// Units: world metres (floating origin, y up), radians, m/s; lengths on the
// pages in window units; frame-clock milliseconds.
#include <array>
#include <cstdint>

#include "app/overlay.h"

class gfx_texture;
struct gui_window;

// Each echo list holds this many heights; further targets are ignored.
constexpr int echo_list_size = 50;
// The echo picture is this many texels square; one column per sample.
constexpr int echo_picture_size = 128;
constexpr int sonar_vertex_capacity = 256;
// Tick marks a depth scale draws at most: 2 + 2 (n - 1) vertices stay
// within the scratch array.
constexpr int depth_scale_max_ticks = 127;

// The position and motion the sonar panels show.
struct sonar_readings {
  bool ship = false;  // an own vehicle is the source
  float speed = 0;    // m/s
  float heading = 0;  // radians
  float north = 0, east = 0;
  float view_depth = 0;     // m of the camera below the water surface
  float view_altitude = 0;  // m of the camera above the ground
};
sonar_readings take_sonar_readings();

// One text of a panel, at its place in window units.
struct panel_text {
  float x = 0, y = 0;
  char text[32] = {};
  uint32_t colour = 0;
};
struct panel_texts {
  // A depth scale labels every tick but its first.
  std::array<panel_text, depth_scale_max_ticks> items{};
  int count = 0;
  int font = 5;
  void add(float x, float y, uint32_t colour, const char* format, ...) __attribute__((format(printf, 5, 6)));
  const panel_text* find(const char* text) const;
};

struct naval_sonar {
  std::array<line_vertex, sonar_vertex_capacity> vertices{};
  int32_t next_sample_ms = 0;
  int32_t sample_interval_ms = 50;
  // 1 / depth range of the echo picture, per metre.
  float zoom = 0.01f;
  // World altitude of the ground under the source, m.
  float bottom_altitude = 0;
  // The bottom has been measured once and the zoom chosen; a bottom at
  // exactly 0 m is a real depth, so a value of 0 cannot mark "not yet".
  uint8_t bottom_measured = 0;
  gfx_texture* echo_texture = nullptr;  // 128 x 128 A8R8G8B8, owned
  uint32_t text_colour = 0xFFFFFFFFu;
  int32_t instance_index = 0;
  int32_t next_render_ms = 0;
  int32_t render_interval_ms = 200;
  float scale = 1;
  float picture_x1 = -1, picture_y1 = -1, picture_x2 = 1, picture_y2 = 1;
  float fan_right = 1, text_x = 1, panel_line_x = 1, menu_top = 1;
  float depth_knob = 0.5f, range_knob = 0.2f, gain_knob = 1, noise_knob = 0;
  // 0 forward fan, 1 2D synthetic, 2 3D synthetic, 3 echo trace.
  int32_t mode = 0;
  uint8_t lock = 0;
  float depth_range = 250;  // m
  float range = 100;        // m, half width of the picture
  float gain = 1;
  float noise = 0;
  // The source as the sonar page last took it.
  float own_x = 0, own_y = 0, own_z = 0, own_heading = 0, own_speed = 0;
  gui_window* window = nullptr;  // the sonar page that last built on it

  naval_sonar() = default;
  naval_sonar(const naval_sonar&) = delete;
  naval_sonar& operator=(const naval_sonar&) = delete;

  // Altitudes of the hard objects (scenery objects, other vehicles) and of
  // the animals straight below the source; at most echo_list_size each.
  void sample_hard_echoes(int* count, float* heights) const;
  void sample_soft_echoes(int* count, float* heights) const;
  // Adds one column to the echo picture once its interval has passed.
  void sample_echo_column();
  // Measures the bottom under the source and fits the echo picture to 1.25
  // times the depth (at least 1 m); returns that range, m.
  float auto_range();
  // The sonar picture of this record's slot, seen from (x, y, z).
  void render_picture(float x, float y, float z, float range_m, float depth_m, float angle, int32_t picture_mode);

  // ---------------------------------------------------------------- painters
  void draw_status_panel(float s, int32_t panel_mode, float range_m, float depth_m);
  void draw_forward_panel(float s, float range_m, float depth_m);
  void draw_depth_scale_ft(float x1, float y1, float x2, float y2);
  void draw_textured_rect(float x1, float y1, float x2, float y2, float v1, float u1, float v2, float u2,
                          uint32_t colour, gfx_texture* texture);
  void draw_fan_outline(float cx, float cy, float r, int32_t n, float a0, float a1, uint32_t colour);
  void draw_fan_labels(float cx, float cy, float r, float a0, float a1, float heading, float range_m,
                       uint32_t colour);
  // The depth scale lines of the echo picture: a rule and a tick every
  // `step` units of (zoom per unit); labels of whole steps. Returns the
  // vertices written; the labels go to `labels`.
  int depth_scale(float x1, float y1, float x2, float y2, float units_zoom, float label_dy, panel_texts* labels);
};

extern naval_sonar g_sonars[2];

// The record of a page: [1] for a window with a parent, [0] without.
naval_sonar& sonar_of(const gui_window* window);

void draw_textured_fan(float cx, float cy, float r, int32_t n, float a0, float a1, uint32_t colour,
                       gfx_texture* texture);

// The texts of the panels, as the painters draw them.
panel_texts status_panel_texts(const naval_sonar& sonar, const sonar_readings& at, float s, int32_t panel_mode,
                               float range_m, float depth_m);
panel_texts forward_panel_texts(const naval_sonar& sonar, const sonar_readings& at, float s, float range_m,
                                float depth_m);
panel_texts fan_label_texts(float cx, float cy, float r, float a0, float range_m);
// Font kind of the panels at size factor s.
int panel_font(float s);

// The tick step of a depth scale for a zoom in 1 / units: the first of
// 5000 ... 2 whose share of the picture is below 0.2, else 1.
float depth_scale_step(float zoom);

// The source: the own vehicle's frame, else the camera (world metres).
float sonar_source_x();
float sonar_source_y();
float sonar_source_z();

// The echo picture's palette entry i (0..63): yellow fading through
// orange to dark red.
uint32_t echo_palette(int i);
// Scrolls a 128 x 128 picture (`pitch` texels a row) one texel left and
// fills its last column: water speckle above `bottom_row`, the fading bottom
// from it, then the hard echoes (8 rows) and the soft ones (4 rows). Heights
// are world altitudes; `rows_per_metre` = 127 x zoom.
void fill_echo_column(uint32_t* texels, int pitch, float rows_per_metre, float source_y, float bottom_altitude,
                      const float* hard, int hard_count, const float* soft, int soft_count);

// The pages' bodies, for the record the handlers chose.
void echo_window_main(naval_sonar& sonar, gui_window* window, int event);
void sonar_window_main(naval_sonar& sonar, gui_window* window, int event);
