#include "devices/controls.h"

int controls::set_acquired(bool active) {
  acquired = (active || in_background) ? 1 : 0;
  return 0;
}
