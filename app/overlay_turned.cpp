// Overlay primitives turned to a heading, the fixed symbols, the heading
// scale and thick lines. Headings are radians counter-clockwise from +y.
#include <array>
#include <cmath>

#include "app/globals.h"
#include "app/overlay.h"
#include "app/overlay_store.h"
#include "platform/gfx/gfx_device.h"
#include "platform/win/wsprintf.h"

turned_point turned_along(float x, float y, float length, float h, float y_factor) {
  return {x - length * std::sin(h), y + overlay_aspect * y_factor * length * std::cos(h)};
}

std::array<turned_point, 4> turned_rect_corners(float x, float y, float half_width, float half_height, float h) {
  // Half axes: U across, V along the heading.
  const float c = std::cos(h), s = std::sin(h);
  const float ux = half_width * c, uy = overlay_aspect * half_width * s;
  const float vx = -half_height * s, vy = overlay_aspect * half_height * c;
  return {{{x - ux - vx, y - uy - vy}, {x + ux - vx, y + uy - vy}, {x + ux + vx, y + uy + vy}, {x - ux + vx, y - uy + vy}}};
}

std::array<turned_point, 6> turned_pointer(float x, float y, float length, float y_factor, float h) {
  const turned_point tip = turned_along(x, y, length, h, y_factor);
  return {tip, turned_along(x, y, length, h - 2.5f, y_factor), {x, y}, {x, y},
          turned_along(x, y, length, h + 2.5f, y_factor), tip};
}

namespace {

// A symbol point (u across, v along the heading) turned to h, its x offset
// scaled by 0.75 because the symbols' sizes are y units.
turned_point symbol_point(float x, float y, float u, float v, float h) {
  const float c = std::cos(h), s = std::sin(h);
  return {x + 0.75f * (u * c - v * s), y + (u * s + v * c)};
}

constexpr float arrow_points[9][2] = {{-0.6f, 0.5f}, {0, 1},       {0.65f, 0.5f}, {-0.3f, 0.5f}, {0.3f, 0.5f},
                                      {0.3f, -1},    {-0.3f, 0.5f}, {0.3f, -1},   {-0.3f, -1}};
constexpr float hull_points[5][2] = {{0, 1}, {0.75f, 0.5f}, {1, 0}, {1, -0.5f}, {0.75f, -1}};
constexpr float half_hull_points[5][2] = {{0, 1}, {0.75f, 0.75f}, {1, 0.5f}, {1, -0.75f}, {0.75f, -1}};

// A symbol's outline points (across, along), scaled and turned, each paired
// with its mirror image across the axis, or with the axis itself for a half
// symbol.
template <size_t n>
void symbol_vertices(line_store_writer& w, float x, float y, const float (&points)[n][2], float u_scale, float v_scale,
                     float h, bool mirrored, uint32_t colour) {
  for (const auto& pt : points) {
    const turned_point a = symbol_point(x, y, u_scale * pt[0], v_scale * pt[1], h);
    const turned_point b = symbol_point(x, y, mirrored ? -u_scale * pt[0] : 0.0f, v_scale * pt[1], h);
    w.put(a.x, a.y, colour);
    w.put(b.x, b.y, colour);
  }
}

void pointer_vertices(line_store_writer& w, float x, float y, float length, float k, float h, uint32_t colour) {
  for (const turned_point& p : turned_pointer(x, y, length, k, h)) w.put(p.x, p.y, colour);
}

void sector_vertices(line_store_writer& w, float x, float y, float r, float h, uint32_t colour, float e, float f) {
  const turned_point apex = turned_along(x, y, f, h);
  const turned_point em = turned_along(apex.x, apex.y, r, h - e);
  const turned_point ep = turned_along(apex.x, apex.y, r, h + e);
  w.put(apex.x, apex.y, colour);
  w.put(em.x, em.y, colour);
  w.put(ep.x, ep.y, colour);
}

}  // namespace

void overlay::draw_arrow(float x, float y, float length, float heading, uint32_t colour) {
  const turned_point head = turned_along(x, y, length / 2, heading);
  const turned_point tail = turned_along(x, y, -length / 2, heading);
  // Barbs a quarter of the length long, about 15 degrees off the shaft.
  const turned_point barb1 = turned_along(head.x, head.y, length / 4, heading - 2.88f);
  const turned_point barb2 = turned_along(head.x, head.y, length / 4, heading + 2.88f);
  line_store_writer w(*this);
  w.put(head.x, head.y, colour);
  w.put(barb1.x, barb1.y, colour);
  w.put(head.x, head.y, colour);
  w.put(barb2.x, barb2.y, colour);
  w.put(head.x, head.y, colour);
  w.put(tail.x, tail.y, colour);
  draw_line_store(w, PT_LINELIST);
}

void overlay::draw_pointer(float x, float y, float length, float y_factor, float heading, uint32_t colour) {
  line_store_writer w(*this);
  pointer_vertices(w, x, y, length, y_factor, heading, colour);
  draw_line_store(w, PT_LINESTRIP);
}

void overlay::fill_pointer(float x, float y, float length, float y_factor, float heading, uint32_t colour) {
  line_store_writer w(*this);
  pointer_vertices(w, x, y, length, y_factor, heading, colour);
  draw_line_store(w, PT_TRIANGLELIST);
}

void overlay::fill_heading_triangle(float x, float y, float length, float heading, uint32_t colour) {
  line_store_writer w(*this);
  for (float h : {heading, heading - 2.4f, heading + 2.4f}) {
    const turned_point p = turned_along(x, y, length, h);
    w.put(p.x, p.y, colour);
  }
  draw_line_store(w, PT_TRIANGLELIST);
}

void overlay::draw_sector(float x, float y, float r, float heading, uint32_t colour, float half_angle, float offset) {
  line_store_writer w(*this);
  sector_vertices(w, x, y, r, heading, colour, half_angle, offset);
  const turned_point apex = turned_along(x, y, offset, heading);
  w.put(apex.x, apex.y, colour);
  draw_line_store(w, PT_LINESTRIP);
}

void overlay::fill_sector(float x, float y, float r, float heading, uint32_t colour, float half_angle, float offset) {
  line_store_writer w(*this);
  sector_vertices(w, x, y, r, heading, colour, half_angle, offset);
  draw_line_store(w, PT_TRIANGLELIST);
}

void overlay::draw_rotated_rect(float x, float y, float half_width, float half_height, float heading,
                                uint32_t colour) {
  const auto c = turned_rect_corners(x, y, half_width, half_height, heading);
  line_store_writer w(*this);
  for (int k : {0, 1, 2, 3, 0}) w.put(c[k].x, c[k].y, colour);
  draw_line_store(w, PT_LINESTRIP);
}

void overlay::fill_rotated_rect(float x, float y, float half_width, float half_height, float heading,
                                uint32_t colour) {
  const auto c = turned_rect_corners(x, y, half_width, half_height, heading);
  line_store_writer w(*this);
  for (int k : {0, 1, 2, 0, 2, 3}) w.put(c[k].x, c[k].y, colour);
  draw_line_store(w, PT_TRIANGLELIST);
}

void overlay::fill_arrow_symbol(float x, float y, float size, float heading, uint32_t colour) {
  line_store_writer w(*this);
  symbol_vertices(w, x, y, arrow_points, size, size, heading, true, colour);
  draw_line_store(w, PT_TRIANGLELIST);
}

void overlay::fill_hull_symbol(float x, float y, float half_beam, float half_length, float heading,
                               uint32_t colour) {
  line_store_writer w(*this);
  symbol_vertices(w, x, y, hull_points, half_beam, half_length, heading, true, colour);
  draw_line_store(w, PT_TRIANGLESTRIP);
}

void overlay::fill_half_hull_symbol(float x, float y, float half_beam, float half_length, float heading,
                                    uint32_t colour) {
  line_store_writer w(*this);
  symbol_vertices(w, x, y, half_hull_points, half_beam, half_length, heading, false, colour);
  draw_line_store(w, PT_TRIANGLESTRIP);
}

void overlay::draw_heading_tape(float x, float y, uint32_t colour, float width, bool bold, float heading) {
  // The window shows 25 degrees: 0.016 x half the width per degree.
  const float g = width / 2;
  const float k = 0.016f * g;
  const float left = x - 0.2f * g, right = x + 0.2f * g;
  const float y0 = y - 0.2f * g;
  set_plain_untextured(g_app.device);

  float degree = heading * 57.29578f - 12.5f;  // at the window's left end
  // A heading that is not a number, or so large that adding 360 no longer
  // changes it, would keep the wrap below from ending.
  if (!std::isfinite(degree)) return;
  if (std::fabs(degree) > 36000.0f) degree = std::fmod(degree, 360.0f);
  while (degree < 0) degree += 360;
  while (degree > 360) degree -= 360;
  int32_t label = 10 * static_cast<int32_t>(0.1f * degree);
  const float offset = (degree - static_cast<float>(label)) * k;

  // The window holds at most four major and seven minor ticks; the pass
  // bounds also end the loops when the step is zero or lost in rounding (a
  // tape of no width), which would otherwise never leave them.
  line_store_writer w(*this);
  float p = left - offset;
  for (int pass = 0; pass < 8 && p <= right; ++pass, p += 0.16f * g) {
    if (p >= left) {
      w.put(p, y0 + 0.1f * g, colour);
      w.put(p, y0 + 0.15f * g, colour);
      char text[16];
      win_sprintf(text, sizeof text, "%03d", label);
      draw_text_box_sized(p - 0.05f * g, y0, p + 0.05f * g, y0 + 0.1f * g, text, colour, width, bold, 1);
    }
    label += 10;
    if (label >= 360) label -= 360;
  }
  p = left - offset + 0.08f * g;
  for (int pass = 0; pass < 12 && p <= right; ++pass, p += 0.08f * g) {
    if (p >= left) {
      w.put(p, y0 + 0.1f * g, colour);
      w.put(p, y0 + 0.13f * g, colour);
    }
  }
  w.put(x, y0, colour);
  w.put(x, y0 + 0.18f * g, colour);
  draw_line_store(w, PT_LINELIST);
}

void overlay::draw_thick_lines(const line_vertex* segments, int32_t count, float half_width) {
  if (!segments || count <= 0) return;
  line_store_writer w(*this);
  for (int32_t j = 0; j < count && !w.overflow; ++j) {
    const line_vertex& p = segments[2 * j];
    const line_vertex& q = segments[2 * j + 1];
    // The left normal of P -> Q, half_width long; a zero-length segment
    // keeps a tiny length so that it gives an empty band.
    float nx = p.y - q.y, ny = q.x - p.x;
    float len = std::sqrt(nx * nx + ny * ny);
    if (!(len > 0.0001f)) len = 0.0001f;
    nx = nx * half_width / len;
    ny = ny * half_width / len;
    w.put(p.x + nx, p.y + ny, p.colour);
    w.put(q.x + nx, q.y + ny, q.colour);
    w.put(q.x - nx, q.y - ny, q.colour);
    w.put(p.x + nx, p.y + ny, p.colour);
    w.put(q.x - nx, q.y - ny, q.colour);
    w.put(p.x - nx, p.y - ny, p.colour);
  }
  draw_line_store(w, PT_TRIANGLELIST);
}
