// The GPS pages that are mostly text: Position, Compass with its rose, Time,
// and the Goto, Mark and Menu lists. Read-outs are batched in font kind 3,
// list rows in kind 4; each page's lines are one line list.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/d3d_font.h"
#include "app/globals.h"
#include "navigation/gps_drawing.h"
#include "navigation/gps_receiver.h"
#include "navigation/nav_units.h"
#include "platform/math/math.h"
#include "platform/win/time_format.h"

namespace {

constexpr uint32_t white = 0xFFFFFFFFu;
constexpr uint32_t red = 0xFFFF0000u;
constexpr float readout_height = 0.08f;
constexpr int32_t readout_font = 3;
constexpr int32_t list_font = 4;
// Angles go to cos and sin in radians, hence the division. The three constants belong to the loop
// in gps_draw_compass_rose: its step, the offset of its ticks and its end.
constexpr float ten_degrees = 10.0f / degrees_per_radian;
constexpr float nine_degrees = 9.0f / degrees_per_radian;
constexpr float turn_and_nine_degrees = 369.0f / degrees_per_radian;

// Simulated metres covered in an hour at the receiver's speed; at rest one
// metre, so that the time to go stays finite.
float metres_per_hour(const gps_receiver& g) { return std::max(1.0f, 3600.0f * g.speed); }

// Takes hours, so callers holding seconds divide by 3600 first: a timer of 5400 s comes in as 1.5.
void span_text(char* out, int size, const char* label, float hours) {
  char span[32];
  format_hours(span, sizeof span, hours);
  std::snprintf(out, static_cast<size_t>(size), "%s   %s", label, span);
}

// The local date and time with the time of day replaced by `hours`.
system_time local_time_at(float hours) {
  // The date stays that of the present moment: an arrival after midnight changes only the time of
  // day, not the day.
  system_time t{};
  g_world.local_date_time(&t);
  const hours_minutes_seconds h = split_hours(hours);
  // The clamps come before the narrowing, because a negative part cast to uint16_t would wrap to a
  // large number.
  t.hour = static_cast<uint16_t>(std::clamp(h.hours, 0, 23));
  t.minute = static_cast<uint16_t>(std::clamp(h.minutes, 0, 59));
  t.second = static_cast<uint16_t>(std::clamp(h.seconds, 0, 59));
  return t;
}

// Elevation in whole feet, held inside an int.
int elevation_feet(const gps_receiver& g) {
  // The recorded height is relative to the floating origin, which also moves vertically, so its
  // offset is added back before the conversion to feet.
  const float f = feet(g.last_position.y + g_world.origin_offset.y);
  // Only NaN differs from itself. It has to be caught here because the clamp below would not
  // reliably remove it, and converting NaN to int is undefined.
  if (!(f == f)) return 0;
  // 2.0e9 lies just inside the 32-bit limit of 2,147,483,647; a float beyond that range has no
  // defined conversion to int.
  return static_cast<int>(std::clamp(f, -2.0e9f, 2.0e9f));
}

// Adds one read-out to the font 3 batch, so the calling page must have begun that font and must
// flush it afterwards. The box keeps its height of 0.08 at any window scale, while callers scale
// y.
void readout(const gps_receiver& g, gps_readout which, float x1, float x2, float y) {
  char text[gps_text_size];
  gps_readout_text(g, which, text, sizeof text);
  g_overlay.batch_text_box_font(x1, y, x2, y + readout_height, text, g.text_colour, 1, 1, readout_font, text_centred);
}

// One list row at y: highlighted when selected, its text 0.35 from the left.
void list_row(const gps_receiver& g, float y, const char* text, bool selected) {
  // The bar is 0.15 of the scale high, the same as the row pitch of the Goto and Menu lists, so a
  // highlighted row fills its slot exactly. The Mark page packs its rows closer and never selects
  // one.
  const gps_screen sc(g);
  if (selected) g_overlay.fill_rect(sc.l, y, sc.r, y + 0.15f * sc.s, g.highlight_colour);
  g_overlay.batch_text(sc.l + 0.35f, y + 0.03f * sc.s, text, selected ? white : g.text_colour, 1, 1, list_font);
}

// The index counts from 0, so 0 gives A and 2 gives C; waypoint numbers count from 1 and need one
// taken off first.
void letter_text(char* out, size_t size, int32_t index) {
  std::snprintf(out, size, "%c", static_cast<char>('A' + index));
}

}  // namespace

void gps_readout_text(const gps_receiver& g, gps_readout which, char* out, int size) {
  if (!out || size <= 0) return;
  // The buffer holds an empty string from here on, so a value of `which` that matches no case
  // still leaves readable text.
  out[0] = 0;
  const size_t n = static_cast<size_t>(size);
  // Bearing, distance, time to go, arrival and elapsed time have meaning only with an active
  // waypoint and show dashes otherwise. TOTAL is not among them, as the stopwatch can run without
  // a waypoint.
  const bool active = g.active_waypoint != 0;
  switch (which) {
    case gps_latitude: format_latitude(out, n, g.north); break;
    case gps_longitude: format_longitude(out, n, g.east); break;
    case gps_speed: std::snprintf(out, n, "SPD %3.1f kt", static_cast<double>(knots(g.speed))); break;
    case gps_elevation: std::snprintf(out, n, "ELEV %d ft", elevation_feet(g)); break;
    // The figure is the course over ground, not the heading field. gps_update_track sets the
    // course to the source's heading when a run covers 0.1 m or less, so the two agree at rest.
    case gps_heading: std::snprintf(out, n, "HDG %3.1f~", static_cast<double>(compass_degrees(g.course))); break;
    case gps_bearing:
      if (active)
        std::snprintf(out, n, "BRG %3.1f~", static_cast<double>(compass_degrees(g.waypoint_bearing)));
      else
        std::snprintf(out, n, "BRG --- ~");
      break;
    case gps_distance:
      if (active)
        std::snprintf(out, n, "DST %5.2f nm", static_cast<double>(nautical_miles(g.waypoint_distance)));
      else
        std::snprintf(out, n, "DST --- nm");
      break;
    case gps_trip: std::snprintf(out, n, "TRIP %5.2f nm", static_cast<double>(nautical_miles(g.trip_distance))); break;
    case gps_local_time: {
      system_time t{};
      g_world.local_date_time(&t);
      format_local_time(t, out, n);
      break;
    }
    case gps_local_date: {
      system_time t{};
      g_world.local_date_time(&t);
      format_local_date(t, out, n);
      break;
    }
    case gps_time_to_go:
      // Distance over speed, whatever the direction of travel. At 10 m/s the divisor is 36,000 m
      // per hour, so 18,000 m gives 0.5 h; at rest the divisor is 1 and the same distance gives
      // 18,000 h.
      if (active)
        span_text(out, size, "TTG", g.waypoint_distance / metres_per_hour(g));
      else
        std::snprintf(out, n, "TTG   --:--:--");
      break;
    case gps_arrival_time:
      if (active) {
        // Wraps past midnight: 23.5 h now plus 1.25 h to go is 24.75, which becomes 0.75.
        const float eta = std::fmod(g_world.time_of_day + g.waypoint_distance / metres_per_hour(g), 24.0f);
        char clock[gps_text_size];
        format_local_time(local_time_at(eta), clock, sizeof clock);
        std::snprintf(out, n, "ETA   %s", clock);
      } else {
        std::snprintf(out, n, "ETA   --:--:--");
      }
      break;
    case gps_elapsed:
      if (active)
        span_text(out, size, "ELAPSE", g.leg_time / 3600.0f);
      else
        std::snprintf(out, n, "ELAPSE   --:--:--");
      break;
    case gps_total: span_text(out, size, "TOTAL", g.timer / 3600.0f); break;
  }
}

void gps_draw_position_page(gps_receiver& g) {
  const gps_screen sc(g);
  gps_draw_title_bar(g, "Position");
  g_overlay.begin_text(readout_font);
  const struct {
    gps_readout left, right;
    bool full;
  } rows[] = {
      {gps_latitude, gps_longitude, false}, {gps_speed, gps_elevation, false}, {gps_local_time, gps_local_date, false},
      {gps_heading, gps_bearing, false},    {gps_distance, gps_distance, true}, {gps_trip, gps_trip, true},
  };
  // y is the lower edge of a text box. At scale 1 the first box spans 0.07 to 0.15 below the top,
  // inside a row 0.2 high.
  float y = sc.t - 0.15f * sc.s;
  for (const auto& row : rows) {
    if (row.full) {
      // A full-width row draws only its left entry; the right one in the table is a filler.
      readout(g, row.left, sc.l, sc.r, y);
    } else {
      readout(g, row.left, sc.l, sc.cx, y);
      readout(g, row.right, sc.cx, sc.r, y);
    }
    y -= 0.2f * sc.s;
  }
  gps_lines lines(g);
  // The lines close the first four rows, leaving DST and TRIP undivided. The column line below
  // ends at 0.8, where the last two-column row ends.
  for (int k = 1; k <= 4; ++k) {
    const float ly = sc.t - 0.2f * sc.s * static_cast<float>(k);
    lines.add(sc.l, ly, sc.r, ly, g.text_colour);
  }
  lines.add(sc.cx, sc.t, sc.cx, sc.t - 0.8f * sc.s, g.text_colour);
  lines.draw();
  g_overlay.flush_text(readout_font);
}

void gps_draw_compass_page(gps_receiver& g) {
  const gps_screen sc(g);
  gps_draw_title_bar(g, "Compass");
  // The rose begins and flushes its own fonts, so it is finished before this page opens its
  // read-out batch.
  gps_draw_compass_rose(g);
  g_overlay.begin_text(readout_font);
  // The read-outs hang from the top and the lines stand on the bottom. In the default layout, with
  // top 0.57 and bottom -0.65, this row's text starts at 0.37, just above the line at 0.35.
  readout(g, gps_bearing, sc.l, sc.cx, sc.t - 0.2f * sc.s);
  readout(g, gps_distance, sc.cx, sc.r, sc.t - 0.2f * sc.s);
  readout(g, gps_heading, sc.l, sc.cx, sc.t - 0.4f * sc.s);
  readout(g, gps_speed, sc.cx, sc.r, sc.t - 0.4f * sc.s);
  gps_lines lines(g);
  lines.add(sc.l, sc.b + 0.8f * sc.s, sc.r, sc.b + 0.8f * sc.s, g.text_colour);
  lines.add(sc.l, sc.b + 1.0f * sc.s, sc.r, sc.b + 1.0f * sc.s, g.text_colour);
  lines.add(sc.cx, sc.b + 0.8f * sc.s, sc.cx, sc.t, g.text_colour);
  lines.draw();
  g_overlay.flush_text(readout_font);
}

// Heading up: the direction of travel at the top; a compass bearing b is
// drawn at 90 degrees + course - b counter-clockwise from the screen's x.
void gps_draw_compass_rose(gps_receiver& g) {
  const gps_screen sc(g);
  const float s = sc.s;
  // The rose is centred in the lowest 0.8 of the page, the part below the Compass page's first
  // horizontal line.
  const float cx = sc.cx, cy = sc.b + 0.4f * s;
  // Radii across and up (up 4/3 of across, the screen's aspect).
  const float letter_x = 0.14f * s, letter_y = 0.18667f * s;
  const float inner_x = 0.18f * s, inner_y = 0.24f * s;
  const float outer_x = 0.22f * s, outer_y = 0.29333f * s;
  const float mark_x = 0.26f * s, mark_y = 0.34667f * s;
  g_overlay.begin_text(1);
  g_overlay.begin_text(list_font);
  gps_lines lines(g);
  // A fixed mark at the top of the rose: the direction of travel, against which the turning ring
  // is read.
  lines.add(cx, cy + outer_y, cx, cy + outer_y + 0.12f * s, g.text_colour);
  if (g.active_waypoint != 0) {
    // With course 90 and bearing 180 degrees the angle is 90 - 180 + 90 = 0, so the box sits at
    // the right: the waypoint is to starboard.
    const float a = g.course - g.waypoint_bearing + math_half_pi;
    const float x = cx + mark_x * std::cos(a), y = cy + mark_y * std::sin(a);
    char letter[4];
    letter_text(letter, sizeof letter, g.active_waypoint - 1);
    g_overlay.fill_rect(x - 0.025f, y - 0.03f, x + 0.025f, y + 0.03f, g.title_colour);
    g_overlay.batch_text_box_font(x - 0.025f, y - 0.03f, x + 0.025f, y + 0.03f, letter, white, 1, 1, 1, text_centred);
    // The steering arrow, drawn upright and turned by the bearing off the
    // course about the rose's centre.
    const saved_world_transform saved;
    // The turn comes first, then the squeeze to 0.75 across, then the move to the centre. The
    // squeeze thus acts along the screen's x whichever way the arrow points and fits the rose's
    // oval; squeezing first would only make the arrow thinner.
    saved.set_before(mat4_rotation_z(g.course - g.waypoint_bearing) * mat4_scaling(0.75f, 1.0f, 0.0f) *
                     mat4_translation(cx, cy, 0.0f));
    g_overlay.fill_triangle_y2(-0.06f, 0.1f, 0.06f, 0.25f, red, false);
    g_overlay.fill_rect(-0.02f, -0.25f, 0.02f, 0.1f, red);
    // The ticks and letters below are computed in page coordinates, so the arrow's transform must
    // be gone before they are drawn.
    saved.restore();
  } else {
    lines.add(cx - 0.075f, cy, cx + 0.075f, cy, g.text_colour);
    lines.add(cx, cy - 0.1f, cx, cy + 0.1f, g.text_colour);
  }
  // Letters in the order the loop meets them, counter-clockwise. At t = course the bearing is 90,
  // hence E first; each further quarter turn lowers the bearing by 90.
  static const char letters[] = "ENWSE";
  float previous_x = 0, previous_y = 0;
  int j = 0;
  // Runs 37 times, j from 0 to 36, the last step returning to the start to close the ring. The 9
  // degrees beyond a full turn keep rounding in the repeated additions from losing that step, yet
  // stop short of a 38th.
  for (float t = g.course; t <= g.course + turn_and_nine_degrees; t += ten_degrees, ++j) {
    const float f = t - nine_degrees;
    const float c = std::cos(f), sn = std::sin(f);
    const float ox = cx + outer_x * c, oy = cy + outer_y * sn;
    lines.add(cx + inner_x * c, cy + inner_y * sn, ox, oy, g.text_colour);
    // The first pass has no earlier point to join to.
    if (j > 0) lines.add(previous_x, previous_y, ox, oy, g.text_colour);
    previous_x = ox;
    previous_y = oy;
    // Every ninth step is a quarter turn; the second test keeps the index within the five letters.
    if (j % 9 == 0 && j / 9 < 5) {
      const float lx = cx + letter_x * std::cos(t), ly = cy + letter_y * std::sin(t);
      const char text[2] = {letters[j / 9], 0};
      g_overlay.batch_text_box_font(lx - 0.05f, ly - 0.05f, lx + 0.05f, ly + 0.05f, text, g.text_colour, 1, 1, list_font,
                                    text_centred);
    }
  }
  lines.draw();
  g_overlay.flush_text(1);
  g_overlay.flush_text(list_font);
}

void gps_draw_time_page(gps_receiver& g) {
  const gps_screen sc(g);
  gps_draw_title_bar(g, "Time");
  g_overlay.begin_text(readout_font);
  gps_lines lines(g);
  for (int k = 1; k <= 5; ++k) {
    const float ly = sc.t - 0.2f * sc.s * static_cast<float>(k);
    lines.add(sc.l, ly, sc.r, ly, g.text_colour);
  }
  lines.add(sc.cx, sc.t - 0.6f * sc.s, sc.cx, sc.t - 0.8f * sc.s, g.text_colour);
  lines.draw();
  const float step = 0.2f * sc.s;
  float y = sc.t - 0.15f * sc.s;
  readout(g, gps_local_time, sc.l, sc.r, y);
  readout(g, gps_time_to_go, sc.l, sc.r, y -= step);
  readout(g, gps_arrival_time, sc.l, sc.r, y -= step);
  // Moved outside the calls because ELAPSE and TOTAL share one row.
  y -= step;
  readout(g, gps_elapsed, sc.l, sc.cx, y);
  readout(g, gps_total, sc.cx, sc.r, y);
  readout(g, gps_distance, sc.l, sc.r, y -= step);
  y -= step;
  if (g.active_waypoint != 0) {
    // y is already on the TRIP row, 1.15 below the top at scale 1. Adding 0.25 puts the dial at
    // 0.9, the middle of the DST row above.
    const float dx = sc.r - 0.15f, dy = y + 0.25f * sc.s;
    g_overlay.draw_circle(dx, dy, 0.07f, g.text_colour, 18, 0, 0.75f);
    // The same angle as the compass page's steering arrow, so both point alike.
    g_overlay.fill_pointer(dx, dy, 0.05f, 1, g.course - g.waypoint_bearing, red);
  }
  readout(g, gps_trip, sc.l, sc.r, y);
  g_overlay.flush_text(readout_font);
}

void gps_draw_goto_page(gps_receiver& g) {
  const gps_screen sc(g);
  const int32_t count = std::clamp(g_world.shared_waypoint_count, 0, static_cast<int32_t>(g_world.shared_waypoints.size()));
  // The "v" button raises the selection without limit, so drawing writes the bounded value back.
  // Row 0 is MOB, which makes `count` itself a valid row and leaves 0 for an empty list.
  g.selection = std::clamp(g.selection, 0, count);
  const float row = 0.15f * sc.s;
  // Once the rows down to the selected one no longer fit, the list moves up
  // so that the selected row is the lowest drawn, 0.01 above the bottom.
  const float scroll = std::max(0.0f, row * static_cast<float>(g.selection + 1) - sc.t + sc.b + 0.01f);
  gps_draw_title_bar(g, "Goto");
  g_overlay.begin_text(list_font);
  // At scale 1 with top 0.57 and bottom -0.65, row 7 still fits and scroll is 0. Selecting row 8
  // gives 1.35 - 1.22 + 0.01 = 0.14, which puts its lower edge at -0.64. The 0.01 also keeps
  // rounding from failing the test against the bottom.
  float y = sc.t + scroll - row;
  for (int32_t i = 0; i <= count; ++i, y -= row) {
    // Skips instead of stopping, because rows scrolled off the top come before the visible ones.
    if (y < sc.b || y > sc.t) continue;
    char text[16];
    if (i == 0)
      std::snprintf(text, sizeof text, "MOB");
    else
      std::snprintf(text, sizeof text, "WPT %c", static_cast<char>('A' + i - 1));
    list_row(g, y, text, g.selection == i);
  }
  g_overlay.flush_text(list_font);
}

void gps_draw_mark_page(gps_receiver& g) {
  const gps_screen sc(g);
  gps_draw_title_bar(g, "Mark");
  g_overlay.begin_text(list_font);
  char text[gps_text_size];
  float y = sc.t - 0.15f * sc.s;
  // The letter the next waypoint would get: with three in the shared list, A to C are taken and D
  // is shown.
  std::snprintf(text, sizeof text, "WPT %c",
                static_cast<char>('A' + std::clamp(g_world.shared_waypoint_count, 0, 64)));
  list_row(g, y, text, false);
  for (gps_readout which : {gps_latitude, gps_longitude, gps_elevation, gps_local_time, gps_local_date}) {
    y -= 0.1f * sc.s;
    gps_readout_text(g, which, text, sizeof text);
    list_row(g, y, text, false);
  }
  g_overlay.flush_text(list_font);
}

void gps_draw_menu_page(gps_receiver& g) {
  // The order is tied to gps_menu_enter, which switches on the row number: moving or inserting a
  // row here means changing its cases too.
  static const char* const rows[] = {"CLEAR GOTO", "BACK TRACK",  "DELETE WPT", "ELAPSE RESET",
                                     "TRIP RESET", "CLEAR TRACK", "CLEAR ALL"};
  const gps_screen sc(g);
  gps_draw_title_bar(g, "Menu");
  // 6 is the last row. The value is written back so that presses of "v" past the end do not have
  // to be undone with "^".
  g.selection = std::clamp(g.selection, 0, 6);
  g_overlay.begin_text(list_font);
  float y = sc.t - 0.15f * sc.s;
  for (int32_t i = 0; i < 7; ++i, y -= 0.15f * sc.s) list_row(g, y, rows[i], g.selection == i);
  g_overlay.flush_text(list_font);
}
