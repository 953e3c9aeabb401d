/* Only the older update export: loaded, never created, still redrawn. */
#include "record.h"

EXPORT void update_instrument(instrument_dc* dc) { record("update %dx%d", dc->width, dc->height); }
