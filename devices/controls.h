#pragma once
#include <cstdint>

// Key and joystick assignments and the joystick devices.
struct controls {
  float dead_zone = 0.0f;
  uint8_t in_background = 1;
  uint8_t acquired = 0;
  int32_t joystick_count = 0;

  // Acquires the joysticks while active or while input in the background is
  // allowed; releases them otherwise.
  int set_acquired(bool active);
};
