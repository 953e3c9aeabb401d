/* Both update exports: only the newer one may be called. */
#include "record.h"

EXPORT int32_t create_instrument(const instrument_panel* panel) {
  record("create %.2f", (double)heading_of(panel));
  return 1;
}

EXPORT void update_instrument(instrument_dc* dc) { record("update %dx%d", dc->width, dc->height); }

EXPORT void update_instrument_ex(const instrument_panel* panel, instrument_dc* dc) {
  record("update_ex %.2f %dx%d", (double)heading_of(panel), dc->width, dc->height);
}
