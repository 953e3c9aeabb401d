// The per-frame step of the joysticks: smoothed axes, button actions, the
// hat's view panning, the head tracker and the axis roles.
#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "devices/controls.h"

namespace {

// Each frame an axis moves a quarter of the way to its new raw position:
// 0.75 old + 0.25 x raw / 1000 (raw -1000..1000).
constexpr float axis_keep = 0.75f;
constexpr float axis_take = 0.00025f;
// Hundredths of a degree per radian.
constexpr float pov_units_per_radian = 5729.578f;
// Point-of-view values above this are a centred hat.
constexpr uint32_t pov_max = 36000;

// Sign of each axis's raw value: a stick pushed forward reports a negative
// Y, which gives a positive position; Z and the sliders likewise.
constexpr float axis_sign[joystick_axis_count] = {1, -1, -1, 1, 1, 1, -1, -1};

// No joystick n: 0 and the state untouched. A failed poll acquires the
// device again and fails.
hresult poll_joystick(controls& c, int n, input_state* state) {
  if (n < 0 || n >= c.joystick_count || n >= joystick_capacity) return S_OK;
  input_device* device = c.devices[static_cast<size_t>(n)];
  if (!device) return S_OK;
  if (failed(device->poll())) {
    device->acquire();
    return E_FAIL;
  }
  return device->get_state(state);
}

}  // namespace

void controls::update(float* look_pitch, float* look_heading, bool head_look) {
  if (acquired) {
    for (int i = 0; i < joystick_count && i < joystick_capacity; ++i) {
      const auto j = static_cast<size_t>(i);
      if (failed(poll_joystick(*this, i, &device_state[j]))) continue;
      const input_state& state = device_state[j];
      for (size_t a = 0; a < joystick_axis_count; ++a) {
        if (!(inputs_used[j] & (1u << a))) continue;
        float& p = axis_value[a][j];
        p = axis_keep * p + axis_take * axis_scale[a][j] * axis_sign[a] * static_cast<float>(state.axes[a]);
      }
      for (size_t a = 0; a < joystick_axis_count; ++a) {
        float& p = axis_value[a][j];
        p = std::clamp(p, -1.0f, 1.0f);
        if (p != 0.0f) any_input = true;
      }
      if (!any_input) continue;
      for (int b = 0; b < joystick_button_count; ++b)
        if (state.buttons[static_cast<size_t>(b)]) press_button(i * 256 + b + 1, g_world.now_ms);
      if ((inputs_used[j] & hat_input_bit) && state.pov[0] <= pov_max && look_pitch && look_heading) {
        const float angle = static_cast<float>(state.pov[0]) / pov_units_per_radian;
        const float dt = g_world.real_frame_time;
        // Forward raises the view, right turns it right, at 1 rad/s.
        *look_heading = wrap_angle(*look_heading - std::sin(angle) * dt);
        *look_pitch = wrap_angle(*look_pitch + std::cos(angle) * dt);
      }
    }
  }
  if (head_tracker_present && head_tracking_on && head_look) read_head_tracking(*this, look_heading, look_pitch);
  update_axis_roles();
}

void controls::update_axis_roles() {
  role_active.fill(false);
  role_value.fill(0.0f);
  if (!any_input) return;
  const bool use_dead_zone = dead_zone > 0.01f;
  const int roles = std::clamp(axis_role_count, 0, axis_role_capacity);
  for (int r = 0; r < roles; ++r) {
    const int32_t s = role_source[static_cast<size_t>(r)];
    if (s == 0) continue;
    const int32_t j = s / 256;
    const int32_t a = s % 256 - 1;
    // A source naming a joystick above 7 or an axis outside 1 to 8 drives
    // nothing.
    if (j < 0 || j >= joystick_capacity || a < 0 || a >= joystick_axis_count) continue;
    if (!(inputs_used[static_cast<size_t>(j)] & (1u << a))) continue;
    const float p = axis_value[static_cast<size_t>(a)][static_cast<size_t>(j)];
    float v = p;
    if (use_dead_zone && dead_zone >= 1.0f) {
      // A dead zone of the whole travel (a hand-edited setting) leaves
      // nothing to scale, not a division by zero.
      v = 0.0f;
    } else if (use_dead_zone) {
      const float d = (std::fabs(p) - dead_zone) / (1.0f - dead_zone);
      v = d <= 0.0f ? 0.0f : std::copysign(d, p);
    }
    role_active[static_cast<size_t>(r)] = true;
    role_value[static_cast<size_t>(r)] = v;
  }
}

bool controls::press_button(int32_t code, int32_t now_ms) {
  if (!g_world.run_joystick_button_actions(code, now_ms - last_button_action_ms)) return false;
  last_button_action_ms = now_ms;
  return true;
}
