// The sounds and status texts of the vehicle's commands.
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "app/globals.h"
#include "devices/sound_manager.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_commands.h"

void play_command_sound(vehicle& v, int32_t slot) {
  if (slot < 0 || slot >= vehicle_sound_slot_count) return;
  g_sound.play_once(v.sound_buffers[static_cast<size_t>(slot)]);
}

void command_status(const char* format, ...) {
  char text[status_text_size];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  g_world.set_status_text(text);
}

int32_t shown_percent(float value) {
  // The same hundredth either side of zero: -0.1 shows -10.
  const float magnitude = std::trunc(std::fabs(100.0f * value) + 0.01f);
  return static_cast<int32_t>(value < 0 ? -magnitude : magnitude);
}

int32_t shown_step_degrees(int32_t step) { return 10 * step; }
