// The conning display page. Sizes are in units of S, the page's half size:
// 0.65 of the screen's half height in GUI units in a window with a parent,
// 1.25 on a cockpit panel; L = 0.08 S is the line step.
#include "windows/conning.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/page_parts.h"
#include "navigation/nav_units.h"
#include "navigation/over_ground.h"
#include "platform/gfx/gfx_device.h"
#include "platform/math/math.h"
#include "platform/number_text.h"
#include "platform/random.h"
#include "platform/win/time_format.h"
#include "scene/cockpit_painters.h"
#include "scene_graph/frame.h"
#include "vehicle/autopilot.h"
#include "vehicle/vehicle.h"

// Draws a ship's instrument page from the own vehicle and the world's wind, current, clock and
// ground height. Each draw event derives S and L again and runs the left, centre and right columns
// in that order, every column stepping a y value down from its top. The order matters because the
// text batch reopened in the left column stays open through the centre one and is flushed in the
// right one. The depth traces below are the state this code carries from one draw to the next:
// entry 0 is for windows with a parent, entry 1 for cockpit panels.
std::array<conning_trace, 2> conning_traces{};
// Null unless someone wants a record of the texts; it is tested before each use and nothing here
// frees it.
painted_texts* conning_text_log = nullptr;

namespace {

// Packed alpha, red, green, blue.
constexpr uint32_t label_colour = 0xFFFFFFFFu;
constexpr uint32_t value_colour = 0xFF00FFFFu;
constexpr uint32_t dim_white = 0xA0FFFFFFu;
constexpr uint32_t scale_green = 0x4000FF00u;
constexpr uint32_t scale_red = 0x40FF0000u;
constexpr uint32_t hull_colour = 0xA000FFFFu;
constexpr uint32_t course_colour = 0xFF00FFFFu;
constexpr uint32_t current_colour = 0xA00080FFu;
constexpr uint32_t trace_top_colour = 0x800080FFu;
constexpr uint32_t trace_bottom_colour = 0xC000FFFFu;
constexpr uint32_t no_vehicle_fill = 0xFFFFFF00u;
// begin_text, batch_text and flush_text must all name the same font, so they share this constant.
constexpr int32_t text_font = 1;
// The wedges of the plot and the markers: nearly a full turn, a narrow
// arrowhead.
constexpr float wedge_half_angle = 2.88f;
// Full deflection of the rate-of-turn and rudder markers, in their units,
// and of the pitch and roll bars, degrees.
constexpr float marker_full_scale = 42.0f;
constexpr float attitude_full_scale = 20.0f;
// Depth that fills the trace box, m.
constexpr float trace_full_depth = 40.0f;

// A viewport 960 pixels high gives 960 / 480 = 2 units, so S = 1.3. Without a device, after a
// failed query or at height 0 the half height counts as 1 and S = 0.65.
float page_size(const gui_window* w) {
  if (!w->parent) return 1.25f;
  gfx_viewport v{};
  const float half_height =
      g_app.device && g_app.device->get_viewport(&v) == S_OK && v.height ? static_cast<float>(v.height) / 480.0f : 1.0f;
  return 0.65f * half_height;
}

// Adds one formatted text to the open batch, so it has to run between begin_text and flush_text.
// Text beyond 119 characters is cut. The attribute lets the compiler check the arguments against
// the format.
[[gnu::format(printf, 4, 5)]] void label(float x, float y, uint32_t colour, const char* format, ...) {
  char text[120];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  g_overlay.batch_text(x, y, text, colour, 1, 1, text_font);
  if (conning_text_log) conning_text_log->add(text, x, y, false);
}

// The %d formats need an integer: a float passed through the variable arguments arrives as a
// double and would not match.
int32_t whole(float v) { return truncate_to_int32(v); }

// A bar from `from` to `to` along x over y1..y2, or a sliver about `from`
// when it is no longer than `least`.
void horizontal_bar(float from, float to, float y1, float y2, float least) {
  // The sliver keeps a zero reading visible as a thin mark, where a bar of no length would vanish.
  // std::min and std::max below let the bar run either way from its origin.
  if (std::fabs(to - from) <= least)
    g_overlay.fill_rect(from - 0.01f, y1, from + 0.01f, y2, dim_white);
  else
    g_overlay.fill_rect(std::min(from, to), y1, std::max(from, to), y2, dim_white);
}

void vertical_bar(float x1, float x2, float from, float to, float least) {
  if (std::fabs(to - from) < least)
    g_overlay.fill_rect(x1, from - 0.01f, x2, from + 0.01f, dim_white);
  else
    g_overlay.fill_rect(x1, std::min(from, to), x2, std::max(from, to), dim_white);
}

// A scale box of half width 0.3 S (green to starboard, red to port, inset by
// L top and bottom) with the scale picture and the marker of `value` at its
// top; the marker's x.
float scale_box(float s, float l, float y1, float y2, float value) {
  const float half = 0.3f * s;
  g_overlay.fill_rect(0, y1 + l, half, y2 - l, scale_green);
  g_overlay.fill_rect(-half, y1 + l, 0, y2 - l, scale_red);
  if (gfx_texture* scale = g_world.conning_scale()) g_overlay.draw_image(-half, y1, half, y2, dim_white, scale);
  // A value of 21 gives f = 0.5 and x = 0.15 S. Values beyond the full scale hold the marker at
  // the edge, and a value that is not finite puts it in the middle, since std::clamp would pass a
  // NaN through.
  const float f = std::isfinite(value) ? std::clamp(value / marker_full_scale, -1.0f, 1.0f) : 0.0f;
  const float x = f * half;
  g_overlay.fill_sector(x, y2 - 0.25f * l, l, 0, dim_white, wedge_half_angle, 0);
  return x;
}

// The result is a share of the whole frame measured from its middle, so the bar meets the frame's
// end at 10 degrees, not 20: 5 degrees gives 0.25, 10 or more gives 0.5.
float clamp_half(float degrees) {
  return std::isfinite(degrees) ? std::clamp(degrees / attitude_full_scale, -0.5f, 0.5f) : 0.0f;
}

// Moves the caller's y down by one line between its two rows, so the left column carries on from
// the position row.
void draw_time_and_position(float s, float l, float& y) {
  const float a = -0.95f * s, b = -0.8f * s, c = -0.6f * s;
  system_time t{};
  g_world.utc_date_time(&t);
  char time_text[120];
  format_local_time(t, time_text, sizeof time_text, true);
  label(a, y, label_colour, "UTC");
  label(b, y, value_colour, "%s", time_text);
  label(c, y, value_colour, "%02d/%02d/%04d", t.day, t.month, t.year);

  y -= l;
  // The position comes from the translation row of the view's world matrix (x and z), not from the
  // vehicle.
  const mat4& view = *g_world.view_globals.world;
  float east = 0, north = 0;
  g_world.world_to_geo(&east, &north, view.m[3][0], view.m[3][2]);
  char latitude[32], longitude[32];
  format_latitude(latitude, sizeof latitude, north);
  format_longitude(longitude, sizeof longitude, east);
  label(a, y, label_colour, "GPS");
  label(b, y, value_colour, "%s", latitude);
  label(c, y, value_colour, "%s", longitude);
}

void draw_left_column(const vehicle& v, float s, float l) {
  const float a = -0.95f * s, b = -0.8f * s, c = -0.6f * s, d = -0.45f * s;
  float y = 0.9f * s;
  g_overlay.begin_text(text_font);
  draw_time_and_position(s, l, y);

  y -= 2 * l;
  label(a, y, label_colour, "STW");
  label(b, y, value_colour, "%3.1f KT", static_cast<double>(knots(v.speed)));
  label(c, y, label_colour, "SOG");
  label(d, y, value_colour, "%3.1f KT", static_cast<double>(knots(over_ground_length(v.velocity))));

  y -= l;
  label(a, y, label_colour, "HDG");
  label(b, y, value_colour, "%3.1f~", static_cast<double>(compass_degrees(v.heading)));
  label(c, y, label_colour, "COG");
  label(d, y, value_colour, "%3.1f~",
        static_cast<double>(compass_degrees(over_ground_course(v.velocity))));
  // The texts so far are flushed before the arrows are drawn, and a new batch is begun after them.
  // That second batch is left open for the columns that follow.
  g_overlay.flush_text(text_font);

  y -= l;
  // At c = 2.5 S the rose is 0.875 S high; the 13 L step after it is 1.04 S, which leaves room
  // above the wind row.
  draw_conning_arrows(a, y, 2.5f * s);
  g_overlay.begin_text(text_font);
  y -= 13 * l;
  // Turns the stored direction by half a circle and wraps it: 90 degrees becomes -90 and prints as
  // 270.
  float wind = g_world.wind_direction * degrees_per_radian - 180.0f;
  if (wind < 0) wind += 360.0f;
  label(a, y, label_colour, "Wind");
  label(b, y, value_colour, "%3.1f~", static_cast<double>(wind));
  label(c, y, label_colour, "Speed");
  label(d, y, value_colour, "%3.1f KT", static_cast<double>(knots(g_world.wind_speed)));

  y -= l;
  const float cx = g_world.current_x, cz = g_world.current_z;
  // atan2(x, z) measures the angle from the z axis towards x, and adding pi reverses it: a current
  // along +x alone gives 90 + 180 = 270 degrees.
  float current = (std::atan2(cx, cz) + math_pi) * degrees_per_radian;
  if (current < 0) current += 360.0f;
  label(a, y, label_colour, "Current");
  label(b, y, value_colour, "%3.1f~", static_cast<double>(current));
  label(c, y, label_colour, "Drift");
  label(d, y, value_colour, "%3.1f KT", static_cast<double>(knots(std::sqrt(cx * cx + cz * cz))));
}

// y goes in as the row above and comes back as the bottom of the bar, ready for the next block.
// The label shows the setting times 100. A setting of 1 draws 0.135 S of bar inside a frame that
// reaches 0.2 S to each side.
void draw_thruster(const char* name, float thruster, float s, float l, float step, float& y) {
  y -= step;
  label(-0.1f * s, y, label_colour, "%s Thruster %d", name, whole(100.0f * thruster));
  y -= 2 * l;
  const float length = 0.135f * s * (std::isfinite(thruster) ? thruster : 0.0f);
  horizontal_bar(0, length, y, y + 0.1f * s, 0.01f);
  g_overlay.draw_rect(-0.2f * s, y, 0.2f * s, y + 0.1f * s, label_colour);
}

// A lever of 0.5 is the middle: 1 fills 2 L upwards, 0 fills 2 L downwards, just to the frame's
// ends. A lever that is not finite counts as 0.5 and shows the sliver.
void draw_lever(float x, float y, float l, float lever) {
  const float length = 4 * l * ((std::isfinite(lever) ? lever : 0.5f) - 0.5f);
  vertical_bar(x, x + l, y, y + length, 0.02f);
  g_overlay.draw_rect(x, y - 2 * l, x + l, y + 2 * l, label_colour);
}

void draw_centre_column(const vehicle& v, float s, float l) {
  // Rate of turn: per minute while slow, per second from 0.015 rad/s.
  float y = 0.75f * s;
  const float rate = v.turn_rate;
  // 0.01 rad/s reads 34.4 degrees per minute and puts the marker at 0.82 of its travel. At 0.015
  // rad/s the reading changes from about 51.6 per minute to 0.86 per second, so the marker goes
  // from the edge to near the middle.
  const bool per_minute = std::fabs(rate) < 0.015f;
  const float rot = per_minute ? rate * degrees_per_radian * 60.0f : rate * degrees_per_radian;
  const float rot_x = scale_box(s, l, y, 0.95f * s, rot);
  label(rot_x - l, y - 0.5f * l, value_colour, per_minute ? "Rot %3.1f ~/min" : "Rot %3.1f ~/sec",
        static_cast<double>(rot));

  draw_thruster("Bow", v.bow_thruster, s, l, 1.5f * l, y);
  draw_thruster("Stern", v.stern_thruster, s, l, l, y);

  const float e = -0.2f * s, f = -0.05f * s, g = 0.1f * s, h = 0.25f * s;
  y -= 1.5f * l;
  label(f, y, label_colour, "Autopilot");
  label(g, y, value_colour, "%s", v.auto_pilot_on ? "ON" : "OFF");
  y -= 1.5f * l;
  label(e, y, label_colour, "Set HDG");
  label(f, y, value_colour, "%3.1f~", static_cast<double>(compass_degrees(v.ap_heading)));
  label(g, y, label_colour, "Act HDG");
  label(h, y, value_colour, "%3.1f~", static_cast<double>(compass_degrees(v.heading)));
  y -= 1.5f * l;
  label(e, y, label_colour, "Set SPD");
  label(f, y, value_colour, "%3.1f KT", static_cast<double>(knots(autopilot_speed(v))));
  label(g, y, label_colour, "Act SPD");
  label(h, y, value_colour, "%3.1f KT", static_cast<double>(knots(v.speed)));
  y -= 2 * l;
  label(e, y, label_colour, "PORT");
  label(g, y, label_colour, "STBD");
  y -= 1.5f * l;
  // rpm_2 belongs under PORT and rpm_1 under STBD, the reverse of their numbering.
  label(e, y, value_colour, "%d RPM", whole(v.rpm_2));
  label(g, y, value_colour, "%d RPM", whole(v.rpm_1));
  // Lever 1 is the starboard (right) engine's, lever 2 the port one's.
  draw_lever(f, y, l, v.throttle_left);
  draw_lever(h, y, l, v.throttle_right);

  y -= 6 * l;
  // The row reads the helm (-1..1) as an angle in radians.
  const float rudder = v.applied_stick_x * degrees_per_radian;
  // Full helm reads 57.3, past the marker's full scale of 42, so the marker stops at the box edge
  // while the number goes on.
  const float rudder_x = scale_box(s, l, y, y + 0.2f * s, rudder);
  y -= 0.5f * l;
  label(rudder_x - l, y, value_colour, "Rudder %3.1f ~", static_cast<double>(rudder));
}

// The depth trace of this page's kind: filled flat at the top line on its
// first update, then the newest depth enters at the right every 100 ms.
void update_trace(conning_trace& t, float x1, float x2, float top, float bottom, float depth) {
  // The clock test sits with the trace, so several pages of one kind drawn in the same interval
  // advance it once.
  if (g_world.now_ms <= t.next_update) return;
  {
    if (t.count == 0) {
      // The strip alternates a top vertex (even index) and a bottom one (odd index) at the same x,
      // so conning_trace_vertices has to be even. The x values and the top edge are written only
      // here; later updates move just the bottom vertices.
      for (int i = 0; i < conning_trace_vertices; i += 2) {
        const float x = x1 + static_cast<float>(i) * (x2 - x1) / static_cast<float>(conning_trace_vertices);
        t.vertices[static_cast<size_t>(i)] = {x, top, 0, trace_top_colour};
        t.vertices[static_cast<size_t>(i + 1)] = {x, top, 0, trace_bottom_colour};
      }
      t.count = conning_trace_vertices;
    } else {
      // Not a depth (no ground under the keel): an empty column.
      const float f = std::isfinite(depth) ? std::clamp(depth / trace_full_depth, 0.0f, 1.0f) : 0.0f;
      // A depth of 20 m gives f = 0.5, half way down the box. The newest value is written before
      // the shift, so the last two columns both hold it after an update.
      t.vertices[conning_trace_vertices - 1].y = top - f * (top - bottom);
      // Runs from left to right, as each bottom vertex takes the height of its right neighbour
      // before that one is overwritten.
      for (int i = 1; i + 2 < conning_trace_vertices; i += 2)
        t.vertices[static_cast<size_t>(i)].y = t.vertices[static_cast<size_t>(i + 2)].y;
    }
    t.next_update = g_world.now_ms + conning_trace_interval_ms;
  }
}

void draw_trace(const conning_trace& t) {
  gfx_device* d = g_app.device;
  // A strip of n vertices makes n - 2 triangles; with fewer than three the unsigned count below
  // would be zero or wrap round.
  if (!d || t.count < 3) return;
  d->set_texture(0, nullptr);
  // The format and the stride have to match line_vertex: a position followed by a packed colour.
  // With no texture bound the vertex colours alone fill the trace.
  d->set_fvf(FVF_XYZ | FVF_DIFFUSE);
  d->draw_primitive_up(PT_TRIANGLESTRIP, static_cast<uint32_t>(t.count - 2), t.vertices.data(), sizeof(line_vertex));
}

void draw_right_column(const gui_window* w, const vehicle& v, float s, float l) {
  const float p1 = 0.45f * s, p2 = 0.65f * s, p3 = 0.95f * s;
  float y = 0.9f * s;
  label(p1, y, label_colour, "Pitch & Roll");

  y -= 3 * l;
  const float pitch = v.pitch * degrees_per_radian;
  // The frame is 4 L high with zero at its middle, so 5 degrees of pitch moves the bar and its
  // label up by L.
  const float pitch_length = clamp_half(pitch) * 4 * l;
  vertical_bar(p2, p2 + l, y, y + pitch_length, 0.01f);
  g_overlay.draw_rect(p2, y - 2 * l, p2 + l, y + 2 * l, label_colour);
  label(p1, y + pitch_length, value_colour, "Pitch %3.1f ~", static_cast<double>(pitch));

  y -= 4 * l;
  const float roll = v.roll * degrees_per_radian;
  const float k = 0.5f * (p1 + p3);
  horizontal_bar(k, k + clamp_half(roll) * (p3 - p1), y, y + 0.1f * s, 0.01f);
  g_overlay.draw_rect(p1, y, p3, y + 0.1f * s, label_colour);
  label(k - l, y - l, value_colour, "Roll %3.1f ~", static_cast<double>(roll));

  y -= 4 * l;
  label(p1, y, label_colour, "Depth below");
  // Stays NaN when the vehicle has no frame; the number then shows that, and the trace gets an
  // empty column.
  float depth = std::numeric_limits<float>::quiet_NaN();
  if (v.frame) {
    float ground = 0;
    g_world.ground_altitude(v.frame->world_x(), v.frame->world_z(), &ground);
    // Up to a metre of echo jitter either way.
    depth = v.frame->world_y() - ground + random_signed_unit();
  }
  label(p2, y, value_colour, "%3.1f m", static_cast<double>(depth));
  y -= 9 * l;
  // The trace box is 8 L high, and its top lies one line below the depth reading.
  const float top = y + 8 * l;
  // Closes the batch begun in the left column; a label added after this point would miss it.
  g_overlay.flush_text(text_font);

  if (gfx_texture* box = g_world.conning_depth())
    g_overlay.draw_image(p1 - 0.08f * s, y - 0.02f * s, p3 + 0.025f * s, top + 0.025f * s, dim_white, box);
  // The two kinds of page differ in size, and a trace stores finished coordinates, so each kind
  // needs its own.
  conning_trace& t = conning_traces[w->parent ? 0 : 1];
  update_trace(t, p1, p3, top, y, depth);
  draw_trace(t);
}

void build(gui_window* w) {
  const float s = page_size(w);
  w->clear();
  w->open = 1;
  set_bezel_frame(w, -s, -s, s, s + 0.08f, "Conning Display");
  // The parts are looked up only after set_bezel_frame, because clear has emptied the window
  // before it. Each lookup may yield null and is tested.
  if (gui_rect* back = w->find_rect_by_kind(rk_picture)) {
    back->set_fill_colour(255, 255, 255, 225);
    back->untinted = 0;
  }
  if (gui_rect* size = w->find_rect_by_kind(rk_size_box)) {
    size->visible = 1;
    size->filled = 0;
    size->set_text_colour(255, 255, 255, 255);
  }
  if (gui_rect* close = w->find_rect_by_kind(rk_close_box)) {
    close->filled = 0;
    close->set_text_colour(255, 255, 255, 255);
  }
  w->draw_events = 1;
}

void draw(gui_window* w) {
  const vehicle* v = g_scene.own_vehicle;
  if (!v) {
    g_overlay.fill_rounded_rect(-1, -1, 1, 1, no_vehicle_fill);
    g_overlay.draw_text_box_font(-1, 0.5f, 1, 1, "No Vehicle Selected", label_colour, 1, 1, 6, 1);
    // This text does not go through label, so it is logged by hand.
    if (conning_text_log) conning_text_log->add("No Vehicle Selected", -1, 1, false);
    return;
  }
  const float s = page_size(w), l = 0.08f * s;
  draw_left_column(*v, s, l);
  draw_centre_column(*v, s, l);
  draw_right_column(w, *v, s, l);
}

}  // namespace

// x and y are the left and top edges of the rose and c is its scale. It draws no text, so it needs
// no open batch. Width 0.2625 c and height 0.35 c come out square on the screen, as a GUI unit is
// 320 pixels across but 240 high. The angles are all passed negated, and an added arrow has to
// follow suit.
void draw_conning_arrows(float x, float y, float c) {
  const vehicle* v = g_scene.own_vehicle;
  if (!v) return;
  const float mx = x + 0.13125f * c, my = y - 0.175f * c;
  if (gfx_texture* rose = g_world.conning_rose()) g_overlay.draw_image(x, y - 0.35f * c, x + 0.2625f * c, y, dim_white, rose);
  g_overlay.fill_hull_symbol(mx, my, 0.02f * c, 0.08f * c, -v->heading, hull_colour);
  g_overlay.draw_sector(mx, my, 0.04f * c, -over_ground_course(v->velocity), course_colour, wedge_half_angle,
                        0.12f * c);
  g_overlay.fill_sector(mx, my, 0.04f * c, -std::atan2(g_world.current_x, g_world.current_z), current_colour,
                        wedge_half_angle, -0.08f * c);
  g_overlay.fill_sector(mx, my, 0.04f * c, -g_world.wind_direction, dim_white, wedge_half_angle, -0.08f * c);
}

// Events other than build and draw are ignored. A rebuild does not touch conning_traces, so the
// depth history outlives it.
void conning_window_proc(gui_window* w, int event) {
  if (event == event_build)
    build(w);
  else if (event == event_draw)
    draw(w);
}
