/* A library with none of the instrument exports: every look-up fails. */
#include "record.h"

EXPORT int32_t create_gauge(const instrument_panel* panel) {
  record("create_gauge");
  return panel != 0;
}
