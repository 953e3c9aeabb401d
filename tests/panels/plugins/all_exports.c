/* All seven exports. Its picture: the upper-left quarter red, the
   lower-right quarter green (both through the context's calls), one blue
   pixel written straight into the pixels at (630, 10), the rest black. */
#include "record.h"

EXPORT int32_t create_instrument(const instrument_panel* panel) {
  record("create %.2f", (double)heading_of(panel));
  return 1;
}

EXPORT void update_instrument(instrument_dc* dc) { record("update %dx%d", dc->width, dc->height); }

EXPORT void update_instrument_ex(const instrument_panel* panel, instrument_dc* dc) {
  record("update_ex %.2f %dx%d", (double)heading_of(panel), dc->width, dc->height);
  const instrument_rect all = {0, 0, dc->width, dc->height};
  const instrument_rect red = {0, 0, dc->width / 2, dc->height / 2};
  dc->fill_rect(dc, &all, instrument_rgb(0, 0, 0));
  dc->fill_rect(dc, &red, instrument_rgb(255, 0, 0));
  dc->select_pen(dc, instrument_pen_null, 0, 0);
  dc->select_brush(dc, instrument_brush_solid, instrument_rgb(0, 255, 0));
  dc->rectangle(dc, dc->width / 2, dc->height / 2, dc->width, dc->height);
  dc->pixels[10 * (dc->pitch / 4) + 630] = 0xFF0000FFu;
}

EXPORT void pick_instrument(float x, float y) { record("pick %.2f %.2f", (double)x, (double)y); }
EXPORT void move_instrument(float x, float y) { record("move %.2f %.2f", (double)x, (double)y); }
EXPORT void unpick_instrument(void) { record("unpick"); }
EXPORT void delete_instrument(void) { record("delete"); }
