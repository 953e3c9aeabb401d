#include "devices/controls.h"

int controls::set_acquired(bool active) {
  acquired = (active || in_background) ? 1 : 0;
  return 0;
}

bool controls::joystick_name(int index, char* out, size_t size) const {
  if (!out || size == 0) return false;
  out[0] = 0;
  if (index < 0 || index >= joystick_count || index >= joystick_capacity) return false;
  const auto& name = joystick_names[static_cast<size_t>(index)];
  size_t n = 0;
  while (n + 1 < size && n < name.size() && name[n]) {
    out[n] = name[n];
    ++n;
  }
  out[n] = 0;
  return true;
}

// No joystick or head-tracker layer is attached yet: the program runs with
// the keyboard and the mouse only, and the joystick tables keep their
// defaults.
void controls::init_devices(int) { joystick_count = 0; }

void controls::release_devices() {
  joystick_count = 0;
  acquired = 0;
}
