// The per-frame step of the controls and the firing of button actions.
#include "app/globals.h"
#include "devices/controls.h"

// No joystick or head-tracker layer is attached yet: nothing is polled, so
// no axis role is delivered and no button is pressed; the look angles stay
// with the mouse and the keys.
void controls::update(float*, float*, bool) {
  role_active.fill(0);
  role_value.fill(0.0f);
}

bool controls::press_button(int32_t code, int32_t now_ms) {
  if (!g_world.run_joystick_button_actions(code, now_ms - last_button_action_ms)) return false;
  last_button_action_ms = now_ms;
  return true;
}
