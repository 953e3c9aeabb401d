// The controls overlay of a running world (control bars of the own vehicle,
// compass and pitch tapes, relative wind, traffic scope and information
// box), the load-factor tint, and the simple 3D helpers other subsystems
// draw through the world object.
//
// Units: the overlay's, x from -W to W and y from -H to H with W and H its
// base text scale; colours ARGB.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/d3d_font.h"
#include "app/globals.h"
#include "app/overlay_store.h"
#include "platform/gfx/gfx_device.h"
#include "platform/math/math.h"
#include "scene/controls_overlay.h"
#include "scene/scene_services.h"
#include "scene_graph/camera.h"
#include "vehicle/vehicle.h"

namespace {

constexpr uint32_t panel_colour = 0x400040FFu;   // translucent blue
constexpr uint32_t marker_colour = 0x80FFFFFFu;  // half-transparent white
constexpr uint32_t white = 0xFFFFFFFFu;
constexpr uint32_t grid_colour = 0xFFFFFF00u;    // opaque yellow
constexpr float two_pi = 6.28318530718f;
constexpr float knots_per_mps = 1.945f;
// Thinnest marker of a bar: 0.02 units around its zero.
constexpr float least_marker = 0.02f;
// The ground grid: 1 km spacing over 80 km.
constexpr int grid_half_lines = 40;
constexpr float grid_spacing = 1000.0f;

// A finite value, 0 for NaN or infinity.
float finite(float v) { return std::isfinite(v) ? v : 0.0f; }

// An int from a float, clamped first so that no conversion overflows.
int to_int(float v, float lo, float hi) { return static_cast<int>(std::clamp(finite(v), lo, hi)); }

// The outline goes on last so that neither the panel nor the marker covers it; the marker's
// corners are drawn as given, so the caller keeps them inside the bar.
void bar(float x1, float y1, float x2, float y2, float mx1, float my1, float mx2, float my2) {
  g_overlay.fill_rect(x1, y1, x2, y2, panel_colour);
  g_overlay.fill_rect(mx1, my1, mx2, my2, marker_colour);
  g_overlay.draw_rect(x1, y1, x2, y2, white);
}

// The span from `zero` to `zero + extent`, at least `least_marker` wide
// around `zero`.
void marker_span(float zero, float extent, float& lo, float& hi) {
  // A NaN extent would slip through the comparisons below, so it becomes 0 first and yields the
  // least marker.
  extent = finite(extent);
  lo = std::min(zero, zero + extent);
  hi = std::max(zero, zero + extent);
  // Below the least width the side is lost: an extent of 0.005 or -0.005 both give zero - 0.01 to
  // zero + 0.01, so a centred control still shows a mark.
  if (hi - lo < least_marker) {
    lo = zero - 0.5f * least_marker;
    hi = zero + 0.5f * least_marker;
  }
}

// A boat's throttle has its zero at 0.5, in the middle of the bar, and the marker grows up or down
// from there; other vehicles fill from the bottom. The bar is 0.2 h high, so 0.75 on a boat marks
// -0.85 h to -0.80 h. The marker stays inside the bar for values from 0 to 1.
void throttle_bar(float x1, float x2, float value, bool boat, float h) {
  const float y1 = -0.95f * h, y2 = -0.75f * h, height = y2 - y1;
  float lo, hi;
  if (boat) {
    marker_span(0.5f * (y1 + y2), height * (finite(value) - 0.5f), lo, hi);
  } else {
    lo = y1;
    hi = y1 + std::max(least_marker, height * finite(value));
  }
  bar(x1, y1, x2, y2, x1, lo, x2, hi);
}

// Both layouts put the two throttle bars on either side of a middle column from 0.8 w to 0.95 w. A
// boat has just a rudder bar in that column and returns early; other vehicles get a stick box with
// a narrower rudder bar under it.
void control_bars(const vehicle& v, float w, float h) {
  const bool boat = v.type == vehicle_boat;
  throttle_bar(0.96f * w, 0.99f * w, v.throttle, boat, h);
  throttle_bar(0.76f * w, 0.79f * w, v.throttle_right, boat, h);
  const float x1 = 0.8f * w, x2 = 0.95f * w, cx = 0.875f * w, half = 0.5f * (x2 - x1);
  float lo, hi;
  if (boat) {
    marker_span(cx, half * v.rudder, lo, hi);
    bar(x1, -0.95f * h, x2, -0.89f * h, lo, -0.95f * h, hi, -0.89f * h);
    return;
  }
  const float y1 = -0.95f * h, y2 = -0.75f * h, my = 0.5f * (y1 + y2), half_h = 0.5f * (y2 - y1);
  g_overlay.fill_rect(x1, y1, x2, y2, panel_colour);
  // Stick values from -1 to 1 span the whole box: 0 is its centre, and a positive stick_y moves
  // the horizontal line up. The two lines cross at the stick's position.
  const float sx = cx + half * finite(v.stick_x);
  const float sy = my + half_h * finite(v.stick_y);
  g_overlay.fill_rect(sx - 0.0075f, y1, sx + 0.0075f, y2, marker_colour);
  g_overlay.fill_rect(x1, sy - 0.01f, x2, sy + 0.01f, marker_colour);
  g_overlay.draw_rect(x1, y1, x2, y2, white);
  // The rudder needs no finite() here, since marker_span cleans the extent it is given.
  marker_span(cx, half * v.rudder, lo, hi);
  bar(x1, -0.99f * h, x2, -0.96f * h, lo, -0.99f * h, hi, -0.96f * h);
}

// Degrees as degrees, minutes and thousandths of a minute with the
// hemisphere letter; degrees keep all their digits.
void format_angle(char* out, size_t size, float degrees, char positive, char negative) {
  // The cap keeps the conversion to int in range. Work goes on with the absolute value, and the
  // sign comes back only as the letter: -0.25 gives 00:15.000 with the negative letter.
  const float a = std::min(std::fabs(finite(degrees)), 1.0e6f);
  const int whole = static_cast<int>(a);
  const float minutes = 60.0f * (a - static_cast<float>(whole));
  // Digits are cut, not rounded, and the clamps keep float error from printing 60 minutes or 1000
  // thousandths. 12.5 degrees reads 12:30.000.
  const int whole_minutes = std::clamp(static_cast<int>(minutes), 0, 59);
  const int thousandths = std::clamp(static_cast<int>(1000.0f * (minutes - static_cast<float>(whole_minutes))), 0, 999);
  std::snprintf(out, size, "%02d:%02d.%03d%c", whole, whole_minutes, thousandths,
                finite(degrees) >= 0.0f ? positive : negative);
}

// The panel is filled before the texture check, so a tape without its picture still shows its
// background.
void tape(gfx_texture* texture, float x1, float y1, float x2, float y2, float tu1, float tv1, float tu2, float tv2) {
  g_overlay.fill_rect(x1, y1, x2, y2, panel_colour);
  if (!texture) return;
  // The coordinates run past 1: the tape repeats.
  if (gfx_device* d = g_app.device) {
    d->set_sampler_state(0, SAMP_ADDRESSU, TADDRESS_WRAP);
    d->set_sampler_state(0, SAMP_ADDRESSV, TADDRESS_WRAP);
  }
  g_overlay.draw_image_part(x1, y1, x2, y2, tu1, tv1, tu2, tv2, marker_colour, texture);
}

// Called on every overlay draw: a texture already there is kept, and one whose pointer is still
// null is asked for again.
void load_tapes(scene_proxie& w) {
  if (!w.compass_tape_texture) g_overlay.load_resource_texture(compass_tape_image_id, &w.compass_tape_texture, 0);
  if (!w.pitch_tape_texture) g_overlay.load_resource_texture(pitch_tape_image_id, &w.pitch_tape_texture, 0);
}

void text_line(float x1, float y1, float x2, float y2, const char* text) {
  g_overlay.batch_text_box(x1, y1, x2, y2, text, 1, 1, 1, 1, false, text_vertical_centred);
}

}  // namespace

// Writes one line of the information box, cut to the buffer's size. An unknown line number leaves
// an empty string; a null or zero-sized buffer is left alone.
void controls_info_line(int line, char* out, size_t size) {
  if (!out || size == 0) return;
  out[0] = 0;
  const scene_proxie& w = g_world;
  switch (line) {
    case 0: {
      // The time of day is in hours: 6.125 gives 6 hours and 7.5 minutes, shown as 06:07:30. The
      // upper bound itself reads 24:00:00.
      const float t = std::clamp(finite(w.time_of_day), 0.0f, 24.0f);
      const int hours = static_cast<int>(t);
      const float m = 60.0f * (t - static_cast<float>(hours));
      const int minutes = std::clamp(static_cast<int>(m), 0, 59);
      const int seconds = std::clamp(static_cast<int>(60.0f * (m - static_cast<float>(minutes))), 0, 59);
      std::snprintf(out, size, "Time %02d:%02d:%02d", hours, minutes, seconds);
      break;
    }
    case 1: format_angle(out, size, w.camera_north, 'N', 'S'); break;
    case 2: format_angle(out, size, w.camera_east, 'E', 'W'); break;
    case 3: {
      const vehicle* own = g_scene.own_vehicle;
      std::snprintf(out, size, "%s", own ? own->vehicle_name : "Free Camera");
      break;
    }
    default: break;
  }
}

void scene_proxie::draw_controls_overlay() {
  if (!g_app.device) return;
  set_plain_untextured(g_app.device);
  const float w = g_overlay.base_text_scale_x, h = g_overlay.base_text_scale_y;
  const vehicle* own = g_scene.own_vehicle;
  const bool boat = own && own->type == vehicle_boat;
  // 1. Control bars.
  if (own) control_bars(*own, w, h);
  // The scope's height in units of h, raised to clear the bars below it. With w = h = 1 its lower
  // edge is at -0.82 for a boat, over the rudder bar's top at -0.89, and at -0.69 for other
  // vehicles, over the stick box's top at -0.75.
  const float a = !own ? -0.8f : boat ? -0.72f : -0.59f;
  // 2.
  draw_traffic_scope(0.875f * w, a * h, 0.1f * w);
  // 3. Compass tape: north in the middle of the picture at heading 0.
  load_tapes(*this);
  const float heading = finite(g_scene.heading);
  const float hu = heading / two_pi;
  // The tape shows 0.4 of a turn, 144 degrees, with the heading at its middle: heading 0 covers
  // 0.3 to 0.7. The vertical coordinate runs from 0.99 at the bottom to 0.01 at the top because y
  // grows upwards here.
  tape(compass_tape_texture, -0.5f, h - 0.2f, 0.5f, h - 0.05f, hu + 0.3f, 0.99f, hu + 0.7f, 0.01f);
  g_overlay.fill_rect(-0.0075f, h - 0.2f, 0.0075f, h - 0.05f, white);
  // 4. Pitch tape.
  const float pv = -finite(g_scene.pitch) / two_pi;
  // The same 0.4 turn window, now along the vertical coordinate; the minus sign in pv moves it
  // towards smaller coordinates as the pitch grows.
  tape(pitch_tape_texture, w - 0.2f, -0.5f, w - 0.05f, 0.5f, 0.01f, pv + 0.3f, 0.99f, pv + 0.7f);
  g_overlay.fill_rect(w - 0.2f, -0.01f, w - 0.05f, 0.01f, white);
  // 5. Relative wind: the marker sits in the middle when the wind comes
  // from straight ahead.
  const float r = 0.41f * wrap_angle(finite(wind_direction) - heading + 3.14159265f);
  // The limit of 0.5 is the end of the compass tape and is reached at 0.5 / 0.41 = 1.22 rad, about
  // 70 degrees off the heading. Beyond it a sideways triangle next to the tape tells only the
  // side.
  if (r < -0.5f)
    g_overlay.fill_triangle_left(-0.62f, h - 0.19f, -0.52f, h - 0.06f, marker_colour, false);
  else if (r > 0.5f)
    g_overlay.fill_triangle_right(0.52f, h - 0.19f, 0.62f, h - 0.06f, marker_colour, false);
  else
    g_overlay.fill_triangle_y1(r - 0.05f, h - 0.19f, r + 0.05f, h - 0.06f, marker_colour, false);
  // The speed box follows the marker but stops at the tape's ends, so it stays near the side
  // triangles too.
  const float bx = std::clamp(r, -0.5f, 0.5f);
  char text[64];
  // The fraction is dropped: 10 m/s is 19.45 knots and reads 19 kt.
  std::snprintf(text, sizeof text, "%d kt", to_int(wind_speed * knots_per_mps, -99999.0f, 99999.0f));
  g_overlay.fill_rect(bx - 0.055f, h - 0.29f, bx + 0.055f, h - 0.21f, panel_colour);
  g_overlay.draw_rect(bx - 0.055f, h - 0.29f, bx + 0.055f, h - 0.21f, marker_colour);
  // The wind speed and the four information lines share one batch, flushed at the end, after the
  // information box has been filled, so that its panel does not cover them.
  g_overlay.begin_text(0);
  g_overlay.batch_text_box(bx - 0.055f, h - 0.29f, bx + 0.055f, h - 0.21f, text, 1, 1, 1, 1, false, text_centred);
  // 6. Information box over the scope.
  const float x1 = 0.8f * w, x2 = 0.95f * w;
  // 0.1 w is the scope's radius, so the box starts 0.02 h above the scope's top and moves with it
  // through a.
  const float y1 = a * h + 0.1f * w + 0.02f * h, y2 = a * h + 0.1f * w + 0.2f * h;
  g_overlay.fill_rect(x1, y1, x2, y2, panel_colour);
  g_overlay.draw_rect(x1, y1, x2, y2, marker_colour);
  char lines[4][64];
  for (int i = 0; i < 4; ++i) controls_info_line(i, lines[i], sizeof lines[i]);
  const float step = (y2 - y1) / 4.0f;
  for (int i = 0; i < 4; ++i)
    text_line(x1 + 0.01f, y2 - step * static_cast<float>(i + 1), x2, y2 - step * static_cast<float>(i), lines[i]);
  g_overlay.flush_text(0);
}

// Draws the scope centred on the camera, not on the own vehicle, and returns the number of
// vehicles marked. Height differences play no part. Horizontal offsets are scaled by 0.75 to match
// the circles, so a mark and a ring agree at every bearing.
int32_t scene_proxie::draw_traffic_scope(float cx, float cy, float c) {
  set_plain_untextured(g_app.device);
  g_overlay.fill_circle(cx, cy, c, panel_colour, 24, 0, 0.75f);
  g_overlay.draw_circle(cx, cy, c, marker_colour, 24, 0, 0.75f);
  g_overlay.draw_circle(cx, cy, 0.5f * c, marker_colour, 24, 0, 0.75f);
  g_overlay.draw_plus(cx, cy, 0.75f * c, c, marker_colour);
  const scene& s = g_scene;
  const vec3 eye = s.world_position();
  const float heading = finite(s.heading);
  int32_t count = 0;
  const int32_t n = s.present_vehicle_count();
  for (int32_t i = 0; i < n; ++i) {
    const vehicle* v = s.vehicles[static_cast<size_t>(i)];
    if (!v || v == s.own_vehicle || !v->frame) continue;
    const vec3 p = v->frame->world_position();
    const float dx = p.x - eye.x, dz = p.z - eye.z;
    // Logarithmic: a vehicle about 22 km away lies on the outer circle.
    float d = c * std::min(1.5f, 0.05f * std::log(dx * dx + dz * dz));
    // The factor is 0.1 times the natural logarithm of the distance: about 148 m falls on the
    // inner circle and 1 km at 0.69 c. Under 1 m the logarithm is negative, and at no distance it
    // is minus infinity; both go to the centre. The cap of 1.5 lets far vehicles show outside the
    // outer circle.
    if (!(d > 0)) d = 0;
    // Adding the heading turns the picture so that the view direction points up: at a heading of a
    // quarter turn, a vehicle towards +x gets the angle 0 + 90 degrees and lands at the top.
    const float angle = std::atan2(dz, dx) + heading;
    const float x = cx + 0.75f * d * std::cos(angle), y = cy + d * std::sin(angle);
    // A vehicle with a broken position is neither drawn nor counted.
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
    g_overlay.fill_rect(x - 0.01f, y - 0.015f, x + 0.01f, y + 0.015f, marker_colour);
    ++count;
  }
  return count;
}

// Tints the whole picture by the own vehicle's load factor, but only while the scene has a parent
// frame. From -1 to 2 nothing is drawn, which also covers a NaN load factor, taken as 0.
void scene_proxie::draw_g_load_tint() {
  const vehicle* own = g_scene.own_vehicle;
  if (!own || !g_scene.parent || !g_app.device) return;
  const float n = finite(own->tint_load_factor);
  const float w = g_overlay.base_text_scale_x, h = g_overlay.base_text_scale_y;
  set_plain_untextured(g_app.device);
  if (n > 2.0f) {
    // A load factor of 4 gives an alpha of 100; from 6 on it stays at 200, so the view is never
    // hidden completely. With only the alpha bits set the colour is black.
    const int alpha = to_int(50.0f * (n - 2.0f), 0.0f, 200.0f);
    g_overlay.fill_rect(-w, -h, w, h, static_cast<uint32_t>(alpha) << 24);
  } else if (n < -1.0f) {
    // Negative load tints twice as fast: -2 gives 100 and -3 already reaches 200.
    const int alpha = to_int(100.0f * (-n - 1.0f), 0.0f, 200.0f);
    // The red is clamped before packing: it would spill into the alpha.
    const int red = to_int(255.0f * g_app.light_level, 0.0f, 255.0f);
    g_overlay.fill_rect(-w, -h, w, h, (static_cast<uint32_t>(alpha) << 24) | (static_cast<uint32_t>(red) << 16));
  }
}

void scene_proxie::draw_cross(float x, float y, float z, float half_length, uint32_t colour) {
  g_overlay.draw_cross_3d(x, y, z, half_length, colour);
}

// Kinds 1 and 3 are the same arrow a quarter turn apart, and kind 5 is twice as wide as it is
// high. An unknown kind draws nothing.
void scene_proxie::draw_marker(float x, float y, float size, int32_t kind, uint32_t colour) {
  switch (kind) {
    case 0: g_overlay.draw_cross_3d(x, y, 0, size, colour); break;
    case 1: g_overlay.draw_arrow(x, y, size, 0, colour); break;
    case 2: g_overlay.draw_circle(x, y, size, colour, 12, 0, 1); break;
    case 3: g_overlay.draw_arrow(x, y, size, 1.57079633f, colour); break;
    case 4: g_overlay.draw_spokes(x, y, size, 2 * size, colour); break;
    case 5: g_overlay.draw_rect(x - 2 * size, y - size, x + 2 * size, y + size, colour); break;
    default: break;
  }
}

void scene_proxie::draw_ground_grid(float height) {
  gfx_device* d = g_app.device;
  if (!d) return;
  mat4 world, view, projection;
  // The three transforms are kept here and put back at the end, because the grid is drawn with the
  // scene's view and projection.
  d->get_transform(TS_WORLD, &world);
  d->get_transform(TS_VIEW, &view);
  d->get_transform(TS_PROJECTION, &projection);
  d->set_transform(TS_VIEW, view_globals.view);
  d->set_transform(TS_PROJECTION, view_globals.projection);
  d->set_transform(TS_WORLD, &identity_matrix);
  d->set_render_state(RS_ZENABLE, ZB_TRUE);
  d->set_material(&plain_material);
  d->set_texture(0, nullptr);
  // Drawing coordinates are shifted by the origin offset: a height of 5 with an offset of 100 is
  // drawn at -95.
  const float y = finite(height) - origin_offset.y;
  const float extent = grid_spacing * static_cast<float>(grid_half_lines);
  // Each of the 81 steps adds two lines of two vertices, 324 in all; the size has to follow any
  // change to the loop.
  std::array<line_vertex, 4 * (2 * grid_half_lines + 1)> lines{};
  size_t i = 0;
  for (int k = -grid_half_lines; k <= grid_half_lines; ++k) {
    const float at = grid_spacing * static_cast<float>(k);
    lines[i++] = {at, y, -extent, grid_colour};
    lines[i++] = {at, y, extent, grid_colour};
    lines[i++] = {-extent, y, at, grid_colour};
    lines[i++] = {extent, y, at, grid_colour};
  }
  d->set_fvf(FVF_XYZ | FVF_DIFFUSE);
  // The count is in lines, not vertices: 324 / 2 = 162.
  d->draw_primitive_up(PT_LINELIST, static_cast<uint32_t>(i / 2), lines.data(), sizeof(line_vertex));
  d->set_transform(TS_WORLD, &world);
  d->set_transform(TS_VIEW, &view);
  d->set_transform(TS_PROJECTION, &projection);
  // Depth testing is switched off here whatever it was before the call, unlike the transforms,
  // which get their earlier values back.
  d->set_render_state(RS_ZENABLE, ZB_FALSE);
}

