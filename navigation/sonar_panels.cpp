// The sonar's display elements: the status panel (synthetic pictures and
// echo trace), the forward panel (fan), the feet depth scale, the fan with
// its outline and labels, and the colour bars. They draw at once with the
// overlay in the GUI's 2D transform (window units, y up); every panel length
// is a multiple of the page's size factor s.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>

#include "app/d3d_font.h"
#include "app/globals.h"
#include "navigation/nav_units.h"
#include "navigation/naval_sonar.h"
#include "platform/gfx/gfx_device.h"

namespace {

constexpr uint32_t green = 0xFF00FF00u;
constexpr uint32_t white = 0xFFFFFFFFu;
constexpr int fan_points = 64;
// The fan's vertical radius is R / 0.75: the screen is 4 : 3.
constexpr float fan_aspect = 0.75f;

// At the panels' positions the fonts are wider than some columns
// ("FORWARD" ran into "ALT", "SOURCE" into "SHIP"): a text is narrowed to end
// a gap short of whatever starts next to its right - another text of its row
// or one of the panel's vertical lines, bars and edges.
struct panel_edge {
  float x, y1, y2;  // window units
};
constexpr float column_gap = 0.015f;  // x s

// Width of a text at size 1 in the units it is laid out in (as the font's
// layout advances: texels x 2 x text scale / viewport pixels); 0 unknown.
float text_width(const char* text, int kind) {
  const texture_font* f = g_overlay.font_of_kind(kind);
  gfx_viewport vp{};
  int32_t w = 0, h = 0;
  if (!f || !g_app.device || g_app.device->get_viewport(&vp) != S_OK || vp.width == 0 || !f->text_extent(text, &w, &h))
    return 0;
  return 2.0f * static_cast<float>(w) * g_overlay.effective_text_scale_x / static_cast<float>(vp.width);
}

// Room of text i up to the nearest start right of it; 0 where none follows.
float room_of(const panel_texts& texts, int i, std::span<const panel_edge> edges, float s) {
  const panel_text& t = texts.items[static_cast<size_t>(i)];
  const float row = 0.01f * s, middle = t.y + 0.015f * s;
  float next = 1e9f;
  for (int j = 0; j < texts.count; ++j) {
    const panel_text& o = texts.items[static_cast<size_t>(j)];
    if (j != i && std::fabs(o.y - t.y) < row && o.x > t.x + 1e-4f) next = std::min(next, o.x);
  }
  for (const panel_edge& e : edges)
    if (e.x > t.x + 1e-4f && middle >= e.y1 && middle <= e.y2) next = std::min(next, e.x);
  return next < 1e9f ? std::max(next - t.x - column_gap * s, 0.0f) : 0;
}

// One text batch; with edges, each text keeps clear of what follows it.
void draw_texts(const panel_texts& texts, std::span<const panel_edge> edges = {}, float s = 1) {
  g_overlay.begin_text(texts.font);
  for (int i = 0; i < texts.count; ++i) {
    const panel_text& t = texts.items[static_cast<size_t>(i)];
    float size_x = 1;
    if (!edges.empty()) {
      const float room = room_of(texts, i, edges, s);
      const float w = text_width(t.text, texts.font);
      if (room > 0 && w > room) size_x = room / w;
    }
    g_overlay.batch_text(t.x, t.y, t.text, t.colour, size_x, 1, texts.font);
  }
  g_overlay.flush_text(texts.font);
}

void draw_lines(const naval_sonar& sonar, int count) {
  gfx_device* d = g_app.device;
  if (!d || count < 2) return;
  d->set_texture(0, nullptr);
  d->set_fvf(FVF_XYZ | FVF_DIFFUSE);
  d->draw_primitive_up(PT_LINELIST, static_cast<uint32_t>(count / 2), sonar.vertices.data(), sizeof(line_vertex));
}

void put_line(naval_sonar& sonar, int* k, float x1, float y1, float x2, float y2, uint32_t colour) {
  if (*k + 2 > sonar_vertex_capacity) return;
  sonar.vertices[static_cast<size_t>((*k)++)] = {x1, y1, 0, colour};
  sonar.vertices[static_cast<size_t>((*k)++)] = {x2, y2, 0, colour};
}

// "%02d:%02d:%02dN" of a latitude or longitude with whole seconds.
void add_seconds_position(panel_texts& t, float x, float y, float value, char positive, char negative) {
  const degree_parts p = split_degrees(value);
  t.add(x, y, green, "%02d:%02d:%02d%c", p.degrees, p.minutes, p.seconds, p.negative ? negative : positive);
}

float fan_x(float cx, float r, float a) { return cx + r * std::cos(a); }
float fan_y(float cy, float r, float a) { return cy + r / fan_aspect * std::sin(a); }

}  // namespace

int panel_font(float s) { return s < 1.2f ? 5 : 0; }

panel_texts status_panel_texts(const naval_sonar& sonar, const sonar_readings& at, float s, int32_t panel_mode,
                               float range_m, float depth_m) {
  panel_texts t;
  t.font = panel_font(s);
  const uint32_t text = sonar.text_colour;
  const float x = sonar.text_x;
  t.add(x, 0.715f * s, text, "SOURCE");
  t.add(x + 0.12f * s, 0.715f * s, green, "%s", at.ship ? "SHIP" : "CAMERA");
  t.add(x, 0.665f * s, text, "RANGE %d M", static_cast<int>(range_m));
  t.add(x, 0.615f * s, text, "DEPTH %3.1f FT", feet(depth_m));
  t.add(x, 0.04f * s, green, "SHIP");
  t.add(x, 0, green, "SPD %3.1f KT", knots(at.speed));
  t.add(x, -0.04f * s, green, "HDG %3.1f~", compass_degrees(at.heading));
  add_seconds_position(t, x, -0.08f * s, at.north, 'N', 'S');
  add_seconds_position(t, x, -0.12f * s, at.east, 'E', 'W');
  const char* names[] = {"DEPTH", "ALT", "HDG", "SPD"};
  for (int i = 0; i < 4; ++i) t.add(x, (-0.22f - 0.05f * static_cast<float>(i)) * s, text, "%s", names[i]);
  const float vx = x + 0.1f * s;
  t.add(vx, -0.22f * s, text, "%3.1f FT", feet(at.view_depth));
  t.add(vx, -0.27f * s, text, "%3.1f FT", feet(at.view_altitude));
  t.add(vx, -0.32f * s, text, "%3.1f~", compass_degrees(at.heading));
  t.add(vx, -0.37f * s, text, "%3.1f KT", knots(at.speed));
  if (panel_mode == 1 || panel_mode == 2)
    t.add(-0.58f * s, -0.51f * s, text, "%s", panel_mode == 1 ? "MODE: 2D SYNTH" : "MODE: 3D SYNTH");
  for (int i = 0; i < 6; ++i) {
    const float y = (0.14f + 0.076f * static_cast<float>(i)) * s;
    if (panel_mode == 3)
      t.add(x, y, text, "%d%%", 20 * i);
    else
      t.add(x, y, text, "%03d FT", static_cast<int>(feet(depth_m) * (1.0f - 0.2f * static_cast<float>(i))));
  }
  return t;
}

panel_texts forward_panel_texts(const naval_sonar& sonar, const sonar_readings& at, float s, float range_m,
                                float depth_m) {
  panel_texts t;
  t.font = panel_font(s);
  const uint32_t text = sonar.text_colour;
  auto row = [&](int i) { return sonar.menu_top - 0.05f * s * static_cast<float>(i); };
  const char* names[] = {"SOURCE", "MODE", "RANGE", "DEPTH"};
  for (int i = 0; i < 4; ++i) t.add(-0.58f * s, row(i), text, "%s", names[i]);
  t.add(-0.44f * s, row(0), green, "%s", at.ship ? "SHIP" : "CAMERA");
  t.add(-0.44f * s, row(1), text, "FORWARD");
  t.add(-0.44f * s, row(2), text, "%d M", static_cast<int>(range_m));
  t.add(-0.44f * s, row(3), text, "%3.1f FT", feet(depth_m));
  const char* readings[] = {"DEPTH", "ALT", "HDG", "SPD"};
  for (int i = 0; i < 4; ++i) t.add(-0.28f * s, row(i), text, "%s", readings[i]);
  t.add(-0.14f * s, row(0), text, "%3.1f FT", feet(at.view_depth));
  t.add(-0.14f * s, row(1), text, "%3.1f FT", feet(at.view_altitude));
  t.add(-0.14f * s, row(2), text, "%3.1f~", compass_degrees(at.heading));
  t.add(-0.14f * s, row(3), text, "%3.1f KT", knots(at.speed));
  t.add(0.02f * s, row(0), green, "POS");
  char position[32];
  format_latitude(position, sizeof position, at.north);
  t.add(0.16f * s, row(0), green, "%s", position);
  format_longitude(position, sizeof position, at.east);
  t.add(0.16f * s, row(1), green, "%s", position);
  for (int i = 0; i < 6; ++i)
    t.add(0.44f * s, (0.3f + 0.076f * static_cast<float>(i)) * s, text, "%03d FT",
          static_cast<int>(feet(depth_m) * (1.0f - 0.2f * static_cast<float>(i))));
  return t;
}

panel_texts fan_label_texts(float cx, float cy, float r, float a0, float range_m) {
  panel_texts t;
  t.font = 5;
  // Bearings from the forward direction, positive to the right.
  for (int b = -60; b <= 60; b += 30) {
    char text[8];
    const int n = std::snprintf(text, sizeof text, "%d~", std::abs(b));
    const float a = (90.0f - static_cast<float>(b)) / degrees_per_radian;
    t.add(cx + (r + 0.03f) * std::cos(a) - 0.01f * static_cast<float>(n), cy + (r / fan_aspect + 0.03f) * std::sin(a),
          white, "%s", text);
  }
  for (int i = 1; i <= 5; ++i) {
    const float f = 0.2f * static_cast<float>(i);
    char text[16];
    const int n = std::snprintf(text, sizeof text, "%d", static_cast<int>(f * range_m));
    const float x = cx + f * r * std::cos(a0);
    const float y = cy + f * (r / fan_aspect) * std::sin(a0) - 0.08f;
    t.add(x - 0.01f * static_cast<float>(n), y, white, "%s", text);
    t.add(-x - 0.01f * static_cast<float>(n), y, white, "%s", text);
  }
  return t;
}

void naval_sonar::draw_status_panel(float s, int32_t panel_mode, float range_m, float depth_m) {
  // The colour bar beside its labels, the panel's right end.
  const panel_edge edges[] = {{0.52f * s, 0.15f * s, 0.56f * s}, {fan_right, -1e9f, 1e9f}};
  draw_texts(status_panel_texts(*this, take_sonar_readings(), s, panel_mode, range_m, depth_m), edges, s);
  draw_textured_rect(0.52f * s, 0.15f * s, fan_right, 0.56f * s, 1, 1, 0, 0, g_overlay.picture_tint,
                     g_world.sonar_ramp);
  int k = 0;
  put_line(*this, &k, panel_line_x, picture_y1, panel_line_x, picture_y2, text_colour);
  put_line(*this, &k, panel_line_x, 0.6f * s, fan_right, 0.6f * s, text_colour);
  put_line(*this, &k, panel_line_x, 0.1f * s, fan_right, 0.1f * s, text_colour);
  draw_lines(*this, k);
}

void naval_sonar::draw_forward_panel(float s, float range_m, float depth_m) {
  // The grid's vertical lines and the colour bar.
  const panel_edge edges[] = {{-0.3f * s, 0.52f * s, 0.75f * s},
                              {0.0f, 0.52f * s, 0.75f * s},
                              {0.34f * s, 0.52f * s, 0.75f * s},
                              {0.54f * s, 0.29f * s, 0.71f * s}};
  draw_texts(forward_panel_texts(*this, take_sonar_readings(), s, range_m, depth_m), edges, s);
  draw_textured_rect(0.54f * s, 0.29f * s, 0.6f * s, 0.71f * s, 1, 1, 0, 0, g_overlay.picture_tint,
                     g_world.sonar_ramp);
  int k = 0;
  for (float x : {-0.59f, -0.3f, 0.0f, 0.34f}) put_line(*this, &k, x * s, 0.75f * s, x * s, 0.52f * s, text_colour);
  put_line(*this, &k, -0.59f * s, 0.52f * s, 0.342f * s, 0.52f * s, text_colour);
  draw_lines(*this, k);
}

void naval_sonar::draw_depth_scale_ft(float x1, float y1, float x2, float y2) {
  panel_texts labels;
  labels.font = 1;
  draw_lines(*this, depth_scale(x1, y1, x2, y2, zoom / feet_per_metre, 0.01f, &labels));
  draw_texts(labels);
  char text[48];
  std::snprintf(text, sizeof text, "Depth %3.1f ft", feet(sonar_source_y() - bottom_altitude));
  g_overlay.draw_text_box_font(x1 + 0.05f, y2 - 0.15f, x1 + 0.6f, y2, text, white, 1, 1, 3, 0);
}

void naval_sonar::draw_textured_rect(float x1, float y1, float x2, float y2, float v1, float u1, float v2, float u2,
                                     uint32_t colour, gfx_texture* texture) {
  gfx_device* d = g_app.device;
  if (!d) return;
  // u runs from the bottom edge to the top, v from left to right: the
  // texture shows turned by a quarter.
  const font_vertex v[6] = {
      {x1, y1, 0, colour, u1, v1}, {x2, y1, 0, colour, u1, v2}, {x2, y2, 0, colour, u2, v2},
      {x2, y2, 0, colour, u2, v2}, {x1, y2, 0, colour, u2, v1}, {x1, y1, 0, colour, u1, v1},
  };
  d->set_texture(0, texture);
  d->set_fvf(font_vertex_fvf);
  d->draw_primitive_up(PT_TRIANGLELIST, 2, v, sizeof(font_vertex));
  d->set_texture(0, nullptr);
}

void naval_sonar::draw_fan_outline(float cx, float cy, float r, int32_t n, float a0, float a1, uint32_t colour) {
  gfx_device* d = g_app.device;
  // The centre, n + 1 arc points and the centre again fit 64 points.
  n = std::clamp(n, 1, fan_points - 3);
  if (!d) return;
  std::array<line_vertex, fan_points> points{};
  const float step = (a1 - a0) / static_cast<float>(n);
  int k = 0;
  points[static_cast<size_t>(k++)] = {cx, cy, 0, colour};
  for (int i = 0; i <= n; ++i) {
    const float a = a0 + step * static_cast<float>(i);
    points[static_cast<size_t>(k++)] = {fan_x(cx, r, a), fan_y(cy, r, a), 0, colour};
  }
  points[static_cast<size_t>(k++)] = {cx, cy, 0, colour};
  d->set_texture(0, nullptr);
  d->set_fvf(FVF_XYZ | FVF_DIFFUSE);
  d->draw_primitive_up(PT_LINESTRIP, static_cast<uint32_t>(k - 1), points.data(), sizeof(line_vertex));
}

void draw_textured_fan(float cx, float cy, float r, int32_t n, float a0, float a1, uint32_t colour,
                       gfx_texture* texture) {
  gfx_device* d = g_app.device;
  // Three vertices a segment within 64.
  n = std::clamp(n, 1, fan_points / 3);
  if (!d) return;
  std::array<font_vertex, fan_points> v{};
  const float step = (a1 - a0) / static_cast<float>(n);
  auto arc = [&](float a) {
    return font_vertex{fan_x(cx, r, a), fan_y(cy, r, a), 0, colour, 0.5f * (1 + std::cos(a)), 0.5f * (1 - std::sin(a))};
  };
  int k = 0;
  for (int i = 0; i < n; ++i) {
    const float a = a0 + step * static_cast<float>(i);
    v[static_cast<size_t>(k++)] = arc(a);
    v[static_cast<size_t>(k++)] = arc(a + step);
    v[static_cast<size_t>(k++)] = {cx, cy, 0, colour, 0.5f, 0.5f};
  }
  d->set_texture(0, texture);
  d->set_fvf(font_vertex_fvf);
  d->draw_primitive_up(PT_TRIANGLELIST, static_cast<uint32_t>(n), v.data(), sizeof(font_vertex));
  d->set_texture(0, nullptr);
}

void naval_sonar::draw_fan_labels(float cx, float cy, float r, float a0, float, float, float range_m, uint32_t colour) {
  panel_texts t = fan_label_texts(cx, cy, r, a0, range_m);
  for (int i = 0; i < t.count; ++i) t.items[static_cast<size_t>(i)].colour = colour;
  draw_texts(t);
}
