/* The sample plug-in instrument "compass_dll": a compass card that turns
   with the vehicle's heading under a fixed lubber mark, the heading in
   degrees above it and the speed below it. A click on the picture switches
   the speed between knots and kilometres per hour.

   It uses nothing but the drawing context and the gauge sources it is
   handed (panels/instrument_plugin.h), as a plug-in written outside the
   program would. */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "panels/instrument_plugin.h"

#define EXPORT __attribute__((visibility("default")))

enum { centre_x = 320, centre_y = 238, card_radius = 166 };

static const float two_pi = 6.2831853f;
static const float knots_per_mps = 1.945f;
static const float kmh_per_mps = 3.6f;

static int show_kmh;

static float read_float(const instrument_panel* panel, int slot) {
  if (!panel || !panel->gauge_sources[slot]) return 0.0f;
  float v;
  memcpy(&v, panel->gauge_sources[slot], sizeof v);
  return isfinite(v) ? v : 0.0f;
}

/* A point on the card at `radius` pixels, `bearing` radians clockwise from
   the top of the picture. */
static instrument_point on_card(float bearing, float radius) {
  instrument_point p;
  p.x = centre_x + (int32_t)lroundf(radius * sinf(bearing));
  p.y = centre_y - (int32_t)lroundf(radius * cosf(bearing));
  return p;
}

static void write_text(instrument_dc* dc, int32_t x, int32_t y, const char* text) {
  dc->text_out(dc, x, y, text, -1);
}

static void draw_card(instrument_dc* dc, float heading) {
  static const char* const points[] = {"N", "3", "6", "E", "12", "15", "S", "21", "24", "W", "30", "33"};
  dc->select_pen(dc, instrument_pen_solid, 3, instrument_rgb(220, 220, 210));
  dc->select_brush(dc, instrument_brush_solid, instrument_rgb(24, 30, 42));
  dc->ellipse(dc, centre_x - card_radius, centre_y - card_radius, centre_x + card_radius, centre_y + card_radius);
  for (int deg = 0; deg < 360; deg += 5) {
    /* The card turns the other way round: north moves left as the bow turns
       right. */
    const float bearing = (float)deg / 360.0f * two_pi - heading;
    const float inner = deg % 30 == 0 ? 130.0f : deg % 10 == 0 ? 144.0f : 154.0f;
    const instrument_point a = on_card(bearing, inner), b = on_card(bearing, 162.0f);
    dc->select_pen(dc, instrument_pen_solid, deg % 30 == 0 ? 4 : deg % 10 == 0 ? 2 : 1, instrument_rgb(220, 220, 210));
    dc->move_to(dc, a.x, a.y);
    dc->line_to(dc, b.x, b.y);
  }
  dc->set_bk_mode(dc, instrument_background_transparent);
  dc->set_text_align(dc, instrument_align_center | instrument_align_baseline);
  for (int k = 0; k < 12; ++k) {
    const int cardinal = k % 3 == 0;
    const float bearing = (float)k / 12.0f * two_pi - heading;
    const instrument_point p = on_card(bearing, cardinal ? 96.0f : 102.0f);
    dc->select_font(dc, cardinal ? -50 : -30, instrument_weight_bold, 0, "");
    dc->set_text_color(dc, k == 0 ? instrument_rgb(255, 80, 60) : instrument_rgb(240, 240, 230));
    write_text(dc, p.x, p.y + (cardinal ? 18 : 11), points[k]);
  }
  /* The boat in the middle, always pointing up. */
  const instrument_point hull[] = {{centre_x, centre_y - 46}, {centre_x + 14, centre_y - 14}, {centre_x + 12, centre_y + 34},
                                   {centre_x - 12, centre_y + 34}, {centre_x - 14, centre_y - 14}};
  dc->select_pen(dc, instrument_pen_solid, 3, instrument_rgb(250, 200, 40));
  dc->select_brush(dc, instrument_brush_null, 0);
  dc->polygon(dc, hull, 5);
  /* The lubber mark at the top, fixed to the boat. */
  const instrument_point lubber[] = {{centre_x, centre_y - card_radius + 30}, {centre_x - 14, centre_y - card_radius - 4},
                                     {centre_x + 14, centre_y - card_radius - 4}};
  dc->select_brush(dc, instrument_brush_solid, instrument_rgb(250, 200, 40));
  dc->polygon(dc, lubber, 3);
}

static void draw(const instrument_panel* panel, instrument_dc* dc) {
  const instrument_rect all = {0, 0, dc->width, dc->height};
  dc->fill_rect(dc, &all, instrument_rgb(10, 14, 22));
  float heading = fmodf(read_float(panel, instrument_slot_heading), two_pi);
  if (heading < 0) heading += two_pi;
  draw_card(dc, heading);

  char text[48];
  dc->set_text_color(dc, instrument_rgb(250, 200, 40));
  dc->select_font(dc, -56, instrument_weight_bold, 0, "");
  /* 0xB0 is the degree sign of the drawing context's code page. */
  snprintf(text, sizeof text, "%03d\xB0", (int)(heading / two_pi * 360.0f + 0.5f) % 360);
  write_text(dc, centre_x, 62, text);

  const float speed = read_float(panel, instrument_slot_speed);
  if (show_kmh)
    snprintf(text, sizeof text, "%.1f km/h", (double)(speed * kmh_per_mps));
  else
    snprintf(text, sizeof text, "%.1f kn", (double)(speed * knots_per_mps));
  dc->select_font(dc, -60, instrument_weight_bold, 0, "");
  dc->set_text_color(dc, instrument_rgb(120, 230, 140));
  write_text(dc, centre_x, 470, text);
  dc->select_font(dc, -26, instrument_weight_normal, 0, "");
  dc->set_text_color(dc, instrument_rgb(150, 150, 150));
  dc->set_text_align(dc, instrument_align_right | instrument_align_baseline);
  write_text(dc, 628, 34, "click: units");
}

EXPORT int32_t create_instrument(const instrument_panel* panel) {
  (void)panel;
  show_kmh = 0;
  return 1;
}

EXPORT void update_instrument_ex(const instrument_panel* panel, instrument_dc* dc) {
  if (!dc || dc->size < sizeof *dc || dc->width <= 0 || dc->height <= 0) return;
  draw(panel, dc);
}

EXPORT void pick_instrument(float x, float y) {
  (void)x;
  (void)y;
  show_kmh = !show_kmh;
}

EXPORT void unpick_instrument(void) {}

EXPORT void delete_instrument(void) { show_kmh = 0; }
