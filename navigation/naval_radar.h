#pragma once
// The marine radar: one plain record of everything the radar keeps between
// frames (the operator's settings, the layout of the plan display, the own
// ship sampled each frame, the timers of the echo picture and the sweep),
// the range table, and the relative motion behind the CPA and TCPA
// read-outs.
//
// Angles are radians (compass sense: 0 north, clockwise); distances metres
// unless a name says nm; colours 32-bit ARGB; display corners in window
// units, y up.
#include <array>
#include <cstdint>

#include "platform/math/math_types.h"

struct gui_window;

constexpr int radar_range_count = 10;
constexpr std::array<float, radar_range_count> radar_ranges_nm{0.15f, 0.25f, 0.5f, 0.75f, 1.0f,
                                                               1.5f,  3.0f,  6.0f, 12.0f, 24.0f};
constexpr std::array<float, radar_range_count> radar_ring_spacings_nm{0.05f, 0.05f, 0.1f, 0.25f, 0.25f,
                                                                      0.5f,  1.0f,  2.0f, 3.0f,  6.0f};

// Presentation modes; the display names them "NORTH UP", "HEAD UP",
// "COURSE UP" and "TRUE MO".
enum radar_mode : int32_t { radar_north_up = 0, radar_head_up = 1, radar_course_up = 2, radar_true_motion = 3 };
constexpr int32_t radar_mode_count = 4;

struct radar_line_vertex {
  float x = 0, y = 0, z = 0;
  uint32_t colour = 0;
};
constexpr int radar_line_capacity = 256;

// What compute_target_motion finds: metres, seconds, radians, m/s.
struct radar_target_motion {
  float cpa = 0;
  float tcpa = 0;
  float motion_angle = 0;
  float closing_speed = 0;
  float track_distance = 0;
};

struct naval_radar {
  std::array<radar_line_vertex, radar_line_capacity> line_vertices{};
  int32_t mode = radar_north_up;
  // Vehicle index + 1; 0 none.
  int32_t acquired_target = 0;
  bool ebl_on = false, vrm_on = false, mob_on = false, rings_on = false, overlay_on = false, tracks_on = false;
  float ebl_bearing = 0;
  float vrm_range = 1.0f;  // nm
  // Compass bearing straight up on the display.
  float display_rotation = 0;
  // The course in COURSE UP, else 0: turns the EBL and the bearing scale.
  float bearing_reference = 0;
  // Range over the echo picture's half size: the picture covers twice the range.
  float picture_scale = 0.5f;
  float gain = 1.0f;
  float sea_clutter = 1.0f;
  float rain_clutter = 1.0f;
  // Jitter of the echo picture in the sweep, texture units.
  float echo_threshold = 0.01f;
  uint32_t text_colour = 0xFFFFFFFFu;
  uint32_t tint_colour = 0x3F3F7FFFu;
  uint32_t ring_colour = 0x7FFFFFFFu;
  uint32_t marker_colour = 0xC0FFFF00u;
  uint32_t target_colour = 0xFFFFFFFFu;
  uint32_t warning_colour = 0xFFFF00FFu;
  uint32_t own_ship_colour = 0xC000FF00u;
  float range_nm = 1.0f;
  // Starts at 0.2 nm; the table's spacing holds from the first range step.
  float ring_spacing_nm = 0.2f;
  // Pictures are built north-aligned: never changed.
  float picture_rotation = 0;
  float ebl_length = 1.0f;
  // Absolute world x and z (floating origin added) of the last echo picture.
  float picture_x = 0, picture_range_nm = 0, picture_z = 0;
  // The own ship is drawn this far right (x) and up (z) of the display
  // centre, metres of the display.
  float offset_x = 0, offset_z = 0;
  // Absolute world x and z.
  float mob_x = 0, mob_z = 0;
  bool clear_picture = false;
  // Set by each draw of the plan display; the per-frame update builds and
  // sweeps only after a draw, then clears it.
  bool drawn = false;
  int32_t range_index = 4;
  float display_x1 = -0.7875f, display_y1 = -0.8f, display_x2 = 0.3f, display_y2 = 0.65f;
  float display_centre_x = -0.24375f, display_centre_y = -0.075f;
  float radius_fraction = 0.4f;
  float centre_lift = 0.09f;
  float own_speed = 0;  // m/s
  float own_heading = 0;
  float own_course = 0;
  // World coordinates about the floating origin.
  float own_x = 0, own_y = 0, own_z = 0;
  // 0 for the cockpit record, 1 for the record of pages with a parent.
  int32_t render_slot = 0;
  gui_window* window = nullptr;  // not owned
  // Own x and z at the previous drawn update, absolute metres.
  float previous_x = 0, previous_z = 0;
  float sweep_angle = 0;
  float sweep_step = 0.2094f;
  uint32_t persistence_alpha = 252;
  int32_t next_picture_time = 0, next_sweep_time = 0;  // frame clock, ms
  int32_t picture_period = 1000, sweep_period = 50;    // ms
  float page_scale = 1.0f;
  float ebl_slider = 1, vrm_slider = 1, colour_slider = 1, rain_slider = 1, sea_slider = 1, gain_slider = 0;
  std::array<float, 6> page_work{};

  // Another vehicle as the radar reads it; an index that names no vehicle
  // reads as zero, an empty name or the origin.
  float radar_target_heading(int32_t index) const;
  float radar_target_speed(int32_t index) const;
  const char* radar_target_name(int32_t index) const;
  void radar_target_position(int32_t index, vec3* out) const;
  // Relative motion of vehicle [index] against the own vehicle; false when
  // either is missing, the target is the own vehicle, or it is not closing.
  bool compute_target_motion(int32_t index, radar_target_motion* out) const;
  // The acquired vehicle's index, or -1 when none; a number beyond the
  // vehicles present (a vehicle removed since) is cleared to none.
  int32_t acquired_index();
  // The page's last-added rect takes the 12-pixel font on a cockpit page.
  void radar_set_small_font() const;

  // Operator actions of the page.
  void step_range(int32_t direction);
  void next_mode();
  void move_offset(float east_steps, float north_steps);
  void centre();
  void acquire_next();
  void set_gain(float slider);
  void set_colour(float slider);
  void set_sea(float slider);
  void set_rain(float slider);
  void set_ebl(float slider);
  void set_vrm(float slider);
  void mark_man_overboard();
};

// 0 serves pages without a parent (cockpit pages), 1 pages with one.
naval_radar& radar_for(const gui_window* window);

void radar_window_proc(gui_window* window, int event);
void radar_window_main(naval_radar& radar, gui_window* window, int event);
// The plan display into the page; sets `drawn`.
void draw_radar_ppi(naval_radar& radar, float page_scale);
// Called with every text the plan display writes, in order, when set (the
// texts go to the font batches as pictures); null for none.
using radar_text_observer = void (*)(const char* text);
void set_radar_text_observer(radar_text_observer observer);
// The per-frame driver of the echo picture and the sweep.
void update_radar_picture(naval_radar& radar);
// The echo picture of the record's slot, centred on world x, z (floating
// origin coordinates), half width in metres.
void render_radar_echoes(naval_radar& radar, float x, float z, float half_width);
// One sweep step into the display picture; (a, b) is the echo picture's
// centre from the own ship in echo-picture texture units, east and north.
void paint_radar_sweep(naval_radar& radar, float a, float b);
