// The cockpit pictures: the attitude indicator and the flight-data (head-up)
// display, painted every 30 ms by their pages into the world's 640 x 480
// textures.
#include "scene/cockpit_painters.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "app/globals.h"
#include "effects/weapon.h"
#include "platform/canvas/canvas.h"
#include "platform/gfx/gfx.h"
#include "platform/math/math.h"
#include "platform/number_text.h"
#include "vehicle/vehicle.h"

namespace {

constexpr float pi = 3.14159265f;
constexpr float two_pi = 6.2831855f;
constexpr float degrees_per_radian = 57.29578f;
constexpr float knots_per_mps = 1.945f;
constexpr float tens_of_feet_per_metre = 0.328084f;
constexpr float feet_per_minute_per_mps = 196.8504f;

// Layout (see the header): the tapes' ends, their columns and row, the
// first text row, which is also the pitch ladder's lowest rung.
constexpr float top = 0.4f, bottom = -0.4f;
constexpr float speed_column = -0.6f, altitude_column = 0.6f;
constexpr float heading_left = -0.4f, heading_right = 0.4f, heading_row = 0.8f;
constexpr float text_row = -0.52f;
// One tape unit (a degree, ten feet, a knot); a labelled step is ten.
constexpr float tape_unit = 0.016f;
constexpr float tape_step = 0.16f;
// One degree of pitch at a field of view of 1 rad.
constexpr float ladder_degree = 0.0628f;
// The bank scale's radius.
constexpr float bank_radius = 0.53f;
// The least rung step, one pixel; and far more rungs than that step fits
// between the ladder's ends.
constexpr float min_rung_step = 1.0f / 240.0f;
constexpr int max_rungs = 480;
// Layout positions beyond this are off any picture; kept there so that the
// pixel conversion stays defined.
constexpr float far_off = 100.0f;

float bounded(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, -far_off, far_off); }

bool finite(float v) { return std::isfinite(v); }

// Into 0..360 degrees.
float compass(float degrees) {
  float a = std::fmod(degrees, 360.0f);
  if (a < 0) a += 360.0f;
  // A tiny negative remainder rounds up to a whole turn.
  return a >= 360.0f ? 0.0f : a;
}

int32_t whole(float v) { return truncate_to_int32(v); }

struct painter {
  canvas& dc;
  painted_texts* log;

  // Straight and turned layout units to pixels: the turned frame has its
  // origin at the centre, 240 pixels a unit both ways, y down.
  static int32_t px(float x) { return overlay::gdi_x(bounded(x)); }
  static int32_t py(float y) { return overlay::gdi_y(bounded(y)); }
  static int32_t tx(float x) { return overlay::gdi_length(bounded(x)); }
  static int32_t ty(float y) { return overlay::gdi_length_flipped(bounded(y)); }

  void line(float x1, float y1, float x2, float y2) {
    dc.move_to(px(x1), py(y1));
    dc.line_to(px(x2), py(y2));
  }
  void turned_line(float x1, float y1, float x2, float y2) {
    dc.move_to(tx(x1), ty(y1));
    dc.line_to(tx(x2), ty(y2));
  }
  void write(bool turned, float x, float y, const char* format, va_list args) {
    char text[sizeof painted_text::text];
    std::vsnprintf(text, sizeof text, format, args);
    if (turned)
      dc.text_out(tx(x), ty(y), text);
    else
      dc.text_out(px(x), py(y), text);
    if (log) log->add(text, x, y, turned);
  }
  [[gnu::format(printf, 4, 5)]] void text(float x, float y, const char* format, ...) {
    va_list args;
    va_start(args, format);
    write(false, x, y, format, args);
    va_end(args);
  }
  [[gnu::format(printf, 4, 5)]] void turned_text(float x, float y, const char* format, ...) {
    va_list args;
    va_start(args, format);
    write(true, x, y, format, args);
    va_end(args);
  }
  void rect(float x1, float y1, float x2, float y2) { g_overlay.gdi_draw_rect(x1, y1, x2, y2, &dc); }
  void triangle(float x, float y, float size, float angle) { g_overlay.gdi_draw_triangle(x, y, size, angle, &dc); }
  void chevron(float x, float y) { g_overlay.gdi_draw_pointer(bounded(x), bounded(y), 0.1f, 0.25f, 0, &dc); }
};

// Pitch, heading and roll, and the two look offsets, radians.
struct attitude {
  float pitch = 0, heading = 0, roll = 0, look_pitch = 0, look_heading = 0;
};

attitude view_attitude() {
  const view_pointers& v = g_world.view_globals;
  return {*v.pitch, *v.heading, *v.roll, *v.look_pitch, *v.look_heading};
}

attitude attitude_values(const vehicle* own) {
  if (g_app.flight_data_page_shown || !own) return view_attitude();
  // The vehicle keeps its bank with the sign opposite to the camera's roll
  // (a right bank positive); the picture turns by the camera's.
  return {own->pitch, own->heading, -own->roll, 0, 0};
}

// A labelled tape along y (the speed and altitude tapes): ticks every ten
// units from `value` - 25 up, half ticks between, the tape line and its mark.
struct vertical_tape {
  float tick_x1, tick_x2, half_tick_x2, label_x, mark_x, mark_angle;
  const char* format;  // of a long long
  int64_t label_factor;
};

void draw_vertical_tape(painter& p, const vertical_tape& t, float value) {
  if (finite(value)) {
    const float a0 = value - 25.0f;
    int64_t n = static_cast<int64_t>(whole(0.1f * a0)) * 10;
    const float start = bottom - (a0 - static_cast<float>(n)) * tape_unit;
    for (int k = 0;; ++k) {
      const float y = start + tape_step * static_cast<float>(k);
      if (y > top) break;
      if (y >= bottom) {
        p.line(t.tick_x1, y, t.tick_x2, y);
        p.text(t.label_x, y + 0.03f, t.format, static_cast<long long>(n * t.label_factor));
      }
      n += 10;
    }
    for (int k = 0;; ++k) {
      const float y = start + 0.5f * tape_step + tape_step * static_cast<float>(k);
      if (y > top) break;
      if (y >= bottom) p.line(t.tick_x1, y, t.half_tick_x2, y);
    }
  }
  p.line(t.tick_x1, top, t.tick_x1, bottom);
  p.triangle(t.mark_x, 0, 0.06f, t.mark_angle);
}

void draw_heading_tape(painter& p, float heading) {
  const float h = heading * degrees_per_radian;
  if (finite(h)) {
    const float a = compass(h - 25.0f);
    int32_t n = whole(0.1f * a) * 10;
    const float start = heading_left - (a - static_cast<float>(n)) * tape_unit;
    for (int k = 0;; ++k) {
      const float x = start + tape_step * static_cast<float>(k);
      if (x > heading_right) break;
      if (x >= heading_left) {
        p.line(x, heading_row - 0.05f, x, heading_row - 0.1f);
        p.text(x - 0.03f, heading_row + 0.02f, "%03d", n);
      }
      n = n + 10 > 359 ? n - 350 : n + 10;
    }
    for (int k = 0;; ++k) {
      const float x = start + 0.5f * tape_step + tape_step * static_cast<float>(k);
      if (x > heading_right) break;
      if (x >= heading_left) p.line(x, heading_row - 0.07f, x, heading_row - 0.1f);
    }
  }
  p.line(heading_left, heading_row - 0.1f, heading_right, heading_row - 0.1f);
  p.triangle(0, heading_row - 0.13f, 0.05f, 0);
}

// The sky and ground of the attitude indicator, the bank scale and the
// pitch ladder, in the frame turned by the roll.
void draw_attitude_part(painter& p, cockpit_display kind, const attitude& a, float fov) {
  canvas& dc = p.dc;
  const float r = a.roll;
  if (!finite(r)) return;
  const xform kept = dc.world_transform();
  dc.set_graphics_mode(graphics_mode::advanced);
  const float c = std::cos(r), s = std::sin(r);
  dc.set_world_transform(xform{c, s, -s, c, 320.0f, 240.0f});
  const float pitch_degrees = a.pitch * degrees_per_radian;

  if (kind == cockpit_display::attitude_indicator && finite(pitch_degrees)) {
    // Not scaled by the field of view, unlike the ladder; 450 pixels cover
    // the picture at any roll.
    const int32_t k = whole(-240.0f * ladder_degree * pitch_degrees);
    if (k > -450) dc.fill_rect(canvas_rect{-450, -k, 450, 450}, g_world.ground_brush);
    if (k < 450) dc.fill_rect(canvas_rect{-450, -450, 450, -k}, g_world.sky_brush);
  }

  constexpr float ten_degrees = 10.0f / degrees_per_radian;
  for (int i = -5; i <= 6; ++i) {
    const float t = (-60.0f + 10.0f * static_cast<float>(i + 5)) / degrees_per_radian;
    const float x = bank_radius * std::sin(t), y = bank_radius * std::cos(t);
    const float f = i % 2 == 0 ? 1.05f : 1.1f;
    p.turned_line(x, y, f * x, f * y);
    p.turned_line(x, y, bank_radius * std::sin(t + ten_degrees), bank_radius * std::cos(t + ten_degrees));
  }
  const float end = 60.0f / degrees_per_radian;
  p.turned_line(bank_radius * std::sin(end), bank_radius * std::cos(end), 1.1f * bank_radius * std::sin(end),
                1.1f * bank_radius * std::cos(end));

  // Rungs less than a pixel apart (a field of view beyond some 15 rad) say
  // nothing; none are drawn then.
  const float d = ladder_degree / fov;
  if (finite(pitch_degrees) && finite(fov) && fov > 0 && finite(d) && d >= min_rung_step) {
    const float v = pitch_degrees + text_row / d;
    if (finite(v)) {
      int32_t n = whole(v);
      const float first = text_row - d * (v - static_cast<float>(n));
      for (int k = 0; k < max_rungs; ++k, ++n) {
        const float y = first + d * static_cast<float>(k);
        if (y > top) break;
        if (n % 5 == 0) {
          p.turned_line(-0.15f, y, 0.15f, y);
          p.turned_text(0.2f, y + 0.03f, "%d", n);
          p.turned_text(-0.25f, y + 0.03f, "%d", n);
        } else {
          p.turned_line(-0.05f, y, 0.05f, y);
        }
      }
    }
  }

  dc.set_world_transform(kept);
  dc.set_graphics_mode(graphics_mode::compatible);
}

void draw_wind_mark(painter& p, float heading) {
  const float w = wrap_angle(g_world.wind_direction - heading + pi);
  const float x = 0.916f * w - 0.05f;
  if (!(heading_left < x && x < heading_right)) return;
  p.text(x, heading_row + 0.2f, "Wind");
  p.text(x, heading_row + 0.12f, "%3.1f kt", static_cast<double>(g_world.wind_speed * knots_per_mps));
}

void draw_flight_path_mark(painter& p, cockpit_display kind, const vehicle& v, const attitude& a, float fov) {
  float up, across;
  if (kind == cockpit_display::attitude_indicator) {
    const float yaw = a.look_heading + v.beta, pitch = a.look_pitch + v.alpha;
    // The forward axis of the yaw-pitch rotation: m31 and m32.
    up = std::sin(pitch) / fov;
    across = std::cos(pitch) * std::sin(yaw) / fov;
  } else {
    up = 2.0f * (a.look_pitch + v.alpha) / fov;
    across = 2.0f * (a.look_heading + v.beta) / fov;
  }
  const float x = 1.5f * across, y = -2.0f * up;
  if (!finite(x) || !finite(y)) return;
  p.line(x - 0.06f, y, x - 0.016f, y);
  p.line(x + 0.016f, y, x + 0.06f, y);
  p.line(x, y + 0.02f, x, y + 0.06f);
  p.rect(x - 0.015f, y - 0.02f, x + 0.015f, y + 0.02f);
}

void draw_waypoint_mark(painter& p, const vehicle& v, float heading) {
  const int32_t k = v.waypoint_index;
  if (k == 0) return;
  const float w = wrap_angle(v.waypoint_bearing - heading);
  const float x = 0.916f * w - 0.05f;
  if (!finite(x)) return;
  float text_x = x;
  if (x < heading_left) {
    p.triangle(heading_left - 0.15f, heading_row - 0.1f, 0.1f, 0.5f * pi);
    text_x = heading_left - 0.15f;
  } else if (x > heading_right) {
    p.triangle(heading_right + 0.15f, heading_row - 0.1f, 0.1f, -0.5f * pi);
    text_x = heading_right + 0.05f;
  }
  p.text(text_x, heading_row + 0.2f, "Wpt %c", static_cast<char>('A' + k - 1));
  p.text(text_x, heading_row + 0.12f, "%4.2f nm", static_cast<double>(v.waypoint_distance / 1852.0f));
}

void draw_target_mark(painter& p) {
  float up = 0, across = 0;
  if (!g_world.target_screen_offset(&up, &across, true) || !finite(up) || !finite(across)) return;
  p.line(0.1f * across, 0.1f * up, 2.0f * across, 2.0f * up);
  g_overlay.gdi_draw_rotated_rect(bounded(2.0f * across), bounded(2.0f * up), 0.05f, 0.05f, 0.707f, &p.dc);
}

int32_t percent_up(float fraction) {
  const float v = std::ceil(fraction * 100.0f);
  return whole(v);
}

void write_type_line(painter& p, const vehicle& v, float x, float y) {
  switch (v.type) {
    case vehicle_submarine:
      p.text(x, y, "Flow %d%% - Ballast %d%%", whole(v.ballast_flow * 100.0f), whole(v.buoyancy_level * 100.0f));
      break;
    case vehicle_balloon:
      if (v.is_hot_air)
        p.text(x, y, "Flow %d%% - Temp %3.1f", -whole(v.ballast_flow * 100.0f), static_cast<double>(v.gas_temperature));
      else
        p.text(x, y, "Flow %d%% - Volume %3.1f", -whole(v.ballast_flow * 100.0f), static_cast<double>(v.gas_volume));
      break;
    case vehicle_autogyro: p.text(x, y, "Rotor RPM %d", whole(v.rotor_speed * 60.0f / two_pi)); break;
    case vehicle_helicopter:
      p.text(x, y, "Rotor RPM %d - Torque %d", whole(v.rotor_speed * 60.0f / two_pi), whole(v.torque));
      break;
    default:
      if (v.brake > 0.1f) p.text(x, y, "Brakes");
      break;
  }
}

void write_surfaces_line(painter& p, const vehicle& v, float x, float y) {
  const double trim = v.trim * degrees_per_radian;
  const bool flaps = v.has_flaps != 0, spoilers = v.has_brakes != 0;
  if (flaps && spoilers)
    p.text(x, y, "Flaps %d%% - Spoilers %d%% - Trim %3.1f", v.flaps_step * 10, v.spoilers_step * 10, trim);
  else if (flaps)
    p.text(x, y, "Flaps %d%% - Trim %3.1f", v.flaps_step * 10, trim);
  else if (spoilers)
    p.text(x, y, "Spoilers %d%% - Trim %3.1f", v.spoilers_step * 10, trim);
  else if (v.type == vehicle_para_glider)
    p.text(x, y, "Weight Shift %d%% - Speed Bar %d%% - Trim %3.1f", whole(v.weight_shift * 100.0f),
           whole(v.speed_bar * 100.0f), trim);
  else
    p.text(x, y, "Trim %3.1f", trim);
}

// The weapon of the selected station (1-based), or null when the station is
// none, outside the table or holds no weapon.
const weapon* station_weapon(const vehicle& v) {
  const int32_t s = v.selected_station;
  if (s < 1 || s > std::min(v.station_count, vehicle_station_capacity)) return nullptr;
  return v.weapon_stations[static_cast<size_t>(s - 1)];
}

void write_text_block(painter& p, cockpit_display kind, const vehicle& v) {
  const float L = speed_column, R = altitude_column, T = top, Y = text_row;
  p.rect(R + 0.12f, T + 0.23f, R + 0.3f, T + 0.32f);
  p.text(R + 0.15f, T + 0.31f, "%d", whole(v.vertical_speed * feet_per_minute_per_mps));
  p.rect(L - 0.12f, T + 0.23f, L - 0.28f, T + 0.32f);
  p.text(L - 0.24f, T + 0.31f, "%3.1f g", static_cast<double>(v.load_factor));
  if (v.mach > 0.5f) p.text(L - 0.3f, Y, "Mach %4.2f", static_cast<double>(v.mach));
  if (const weapon* w = station_weapon(v)) {
    if (w->idle)
      p.text(L - 0.25f, Y - 0.2f, "[Empty]");
    else
      p.text(L - 0.25f, Y - 0.2f, "%s (%d)", w->name, w->max_rounds - w->rounds_fired);
    p.text(L - 0.25f, Y - 0.3f, "Station %d", v.selected_station);
  }
  write_type_line(p, v, -0.3f, Y - 0.1f);
  // A fixed gear is always down, whatever its flag says (the landing
  // programme raises it as it starts): only a gear that retracts is named.
  const char* hook = v.hook_down ? "Hook Down" : "Hook Up";
  if (v.has_gear)
    p.text(-0.3f, Y - 0.2f, "%s - %s", v.gear_down ? "Gear Down" : "Gear Up", hook);
  else
    p.text(-0.3f, Y - 0.2f, "%s", hook);
  write_surfaces_line(p, v, -0.3f, Y - 0.3f);
  if (v.has_engine) {
    const int32_t fuel = percent_up(v.fuel_fraction);
    if (!v.engine_on)
      p.text(-0.3f, Y - 0.4f, "Engine OFF - Fuel %d%%", fuel);
    else if (kind == cockpit_display::flight_data)
      p.text(-0.3f, Y - 0.4f, "Trottle %d%% - Fuel %d%%", percent_up(v.throttle), fuel);
    else
      p.text(-0.3f, Y - 0.4f, "Throttle %d%% - Fuel %d%%", percent_up(v.throttle), fuel);
  }
  if (v.engine_reverse) p.text(R + 0.1f, Y - 0.2f, "Reverse");
  if (v.stalled) p.text(R + 0.1f, Y - 0.2f, "Stall");
  if (v.auto_pilot_on) p.text(R + 0.1f, Y - 0.3f, "Auto Pilot");
  if (kind == cockpit_display::attitude_indicator) {
    if (v.crashed) p.text(R + 0.1f, Y - 0.4f, "Broken");
  } else if (v.type != vehicle_balloon) {
    // The skin's stagnation temperature, kelvin.
    p.text(L - 0.25f, Y - 0.4f, "Body Temp %d", whole(v.total_temperature));
  }
}

// Level 0 of the texture through a drawing context; nothing is painted when
// the texture, its surface or the context is missing.
void paint_texture(gfx_texture* texture, cockpit_display kind) {
  if (!texture) return;
  gfx_surface* surface = nullptr;
  if (failed(texture->get_surface_level(0, &surface)) || !surface) return;
  canvas* dc = nullptr;
  if (succeeded(surface->get_dc(&dc)) && dc) {
    paint_cockpit_display(*dc, kind);
    surface->release_dc(dc);
  }
  surface->release();
}

}  // namespace

void painted_texts::add(const char* text, float x, float y, bool turned) {
  if (count < 0 || count >= capacity) return;
  painted_text& t = items[static_cast<size_t>(count++)];
  std::snprintf(t.text, sizeof t.text, "%s", text ? text : "");
  t.x = x;
  t.y = y;
  t.turned = turned;
}

const painted_text* painted_texts::find(const char* text) const {
  for (int32_t i = 0; i < count && i < capacity; ++i)
    if (std::strcmp(items[static_cast<size_t>(i)].text, text) == 0) return &items[static_cast<size_t>(i)];
  return nullptr;
}

void paint_cockpit_display(canvas& dc, cockpit_display kind, painted_texts* log) {
  if (!dc.valid()) return;
  painter p{dc, log};
  if (g_world.window_font) dc.select_font(*g_world.window_font);
  if (kind == cockpit_display::attitude_indicator) {
    dc.select_pen(g_world.white_pen);
    dc.set_bk_mode(bk_mode::transparent);
    dc.set_text_color(rgb(255, 255, 255));
  } else {
    dc.select_pen(g_world.black_pen);
    dc.fill_rect(canvas_rect{0, 0, 640, 480}, g_world.white_brush);
  }

  const vehicle* own = g_scene.own_vehicle;
  const attitude a = attitude_values(own);
  const float fov = g_scene.fov;
  const float heading = a.heading;

  if (kind == cockpit_display::attitude_indicator) draw_attitude_part(p, kind, a, fov);

  draw_heading_tape(p, heading);
  const float altitude = own ? own->altitude : g_world.camera_altitude;
  draw_vertical_tape(p, {altitude_column + 0.12f, altitude_column + 0.15f, altitude_column + 0.135f,
                         altitude_column + 0.18f, altitude_column + 0.1f, -0.5f * pi, "%04lld", 10},
                     altitude * tens_of_feet_per_metre);
  draw_wind_mark(p, heading);

  // The marks placed by the field of view need a usable one.
  const bool fov_usable = finite(fov) && fov > 0;
  if (own) {
    if (fov_usable) draw_flight_path_mark(p, kind, *own, a, fov);
    draw_waypoint_mark(p, *own, heading);
    const float x = 1.5f * 2.0f * a.look_heading / fov, y = -2.0f * 2.0f * a.look_pitch / fov - 0.04f;
    if (fov_usable && finite(x) && finite(y)) p.chevron(x, y);
  } else {
    p.chevron(0, -0.04f);
  }
  draw_target_mark(p);

  const float speed = own ? own->speed : g_scene.motion[2] / g_world.frame_time;
  const float knots = speed * knots_per_mps;
  // The labels stand off the tape by the width of the first one.
  char first[16];
  std::snprintf(first, sizeof first, "%03d", whole(0.1f * (knots - 25.0f)) * 10);
  const float gap = 0.2f + 0.02f * static_cast<float>(std::strlen(first));
  draw_vertical_tape(p, {speed_column - 0.12f, speed_column - 0.15f, speed_column - 0.135f, speed_column - gap,
                         speed_column - 0.1f, 0.5f * pi, "%03lld", 1},
                     knots);

  if (own) write_text_block(p, kind, *own);

  if (kind == cockpit_display::flight_data) draw_attitude_part(p, kind, a, fov);
}

void scene_proxie::paint_attitude_indicator() { paint_texture(attitude_picture(), cockpit_display::attitude_indicator); }

void scene_proxie::paint_flight_data_display() { paint_texture(hud_picture(), cockpit_display::flight_data); }
