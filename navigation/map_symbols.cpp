/*
 * Turns a runway or navaid record into drawing calls on the shared overlay, at a window point the
 * caller has already worked out. Navaid symbols have fixed window sizes and do not grow with the
 * map's zoom, while a runway follows the map scale down to a least size. No state is kept here
 * between calls.
 */
#include "navigation/map_symbols.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/d3d_font.h"
#include "app/globals.h"
#include "navigation/nav_units.h"

namespace {

constexpr uint32_t white = 0xFFFFFFFFu;

void navaid_name(float x1, float y1, float x2, float y2, const navaid& n) {
  char name[navaid_name_size + 1] = {};
  // The precision stops the read after navaid_name_size characters, so the stored name needs no
  // terminator.
  std::snprintf(name, sizeof name, "%.*s", navaid_name_size, n.name);
  g_overlay.draw_text_box_font(x1, y1, x2, y2, name, white, 1, 1, 5, text_centred);
}

}  // namespace

// At 2 window units a degree, a 2000 m runway has a half length of 0.018, which is raised to
// 0.025.
void draw_runway_symbol(float x, float y, const std::array<float, 4>& runway, float units_per_deg_lat, uint32_t disc,
                        uint32_t bar) {
  // Half the length in window units, held to what the map can still show.
  const float d = std::max(0.025f, 0.5f * runway[3] * units_per_deg_lat / metres_per_degree_latitude);
  const float e = -runway[2];
  // The stored point is one end: the middle lies half the length along.
  const float cx = x + 0.75f * d * std::cos(e), cy = y + d * std::sin(e);
  g_overlay.fill_circle(cx, cy, 1.5f * d, disc, 18, 0, 0.75f);
  g_overlay.fill_rotated_rect(cx, cy, d, 0.1f * d, e, bar);
}

void draw_navaid_symbol(float x, float y, const navaid& n) {
  switch (n.kind) {
    case 1:
      g_overlay.draw_circle(x, y, 0.015f, white, 18, 0, 0.75f);
      g_overlay.draw_circle(x, y, 0.035f, white, 18, 0, 0.75f);
      navaid_name(x - 0.1f, y - 0.18f, x + 0.1f, y, n);
      break;
    case 2:
      g_overlay.draw_circle(x, y, 0.035f, white, 18, 0, 0.75f);
      g_overlay.draw_spokes(x, y, 0.035f, 0.05f, white);
      navaid_name(x - 0.1f, y - 0.18f, x + 0.1f, y, n);
      break;
    case 3: {
      const float a = n.values[0] / degrees_per_radian;
      g_overlay.draw_sector(x, y, 0.1f, -a, white, 3.0f, 0);
      // The name sits on the wedge's side: a course of 90 degrees puts it 0.18 to the left of the
      // point.
      const float nx = x - 0.18f * std::sin(a), ny = y - 0.18f * std::cos(a);
      navaid_name(nx - 0.1f, ny - 0.05f, nx + 0.1f, ny + 0.05f, n);
      break;
    }
    default: break;
  }
}
