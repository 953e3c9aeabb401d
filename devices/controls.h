#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

constexpr int joystick_capacity = 8;
// Axes of one joystick: X, Y, Z, X rotation, Y rotation, Z rotation, slider 1,
// slider 2.
constexpr int joystick_axis_count = 8;
// Slots of the axis-role and button-action binding tables.
constexpr int joystick_binding_count = 64;
constexpr int joystick_name_size = 260;
// Key index = virtual-key code + 256 with Shift + 512 with Ctrl.
constexpr int key_table_size = 1024;
constexpr int command_capacity = 256;
constexpr int default_command_count = 120;

// Key and joystick assignments and the joystick devices.
struct controls {
  float dead_zone = 0.0f;
  uint8_t in_background = 1;
  uint8_t acquired = 0;
  int32_t joystick_count = 0;

  // Joystick bindings. An axis source is joystick x 256 + axis number (1 to
  // 8), a button code joystick x 256 + button + 1; 0 is unbound.
  std::array<uint16_t, joystick_capacity> inputs_used{};
  std::array<int16_t, joystick_binding_count> role_source{};
  std::array<int16_t, joystick_binding_count> action_button{1, 2, 3, 4, 5, 6, 7, 8};
  // [axis][joystick]; a negative scale reverses the axis.
  std::array<std::array<float, joystick_capacity>, joystick_axis_count> axis_scale = unit_axis_scales();
  // Product names of the connected joysticks, filled when the devices are
  // enumerated; empty for a slot without a device.
  std::array<std::array<char, joystick_name_size>, joystick_capacity> joystick_names{};

  // Keyboard bindings: key index -> command number (0 none), and command
  // n at index n - 1 -> key index (0 none).
  int32_t command_count = default_command_count;
  std::array<int32_t, key_table_size> key_table{};
  std::array<int32_t, command_capacity> command_key{};

  // Acquires the joysticks while active or while input in the background is
  // allowed; releases them otherwise.
  int set_acquired(bool active);
  // The product name of joystick `index`, always terminated; false and an
  // empty name when there is no such joystick.
  bool joystick_name(int index, char* out, size_t size) const;
  // Starts head tracking and the joysticks; releases them.
  void init_devices(int flags);
  void release_devices();

  static constexpr std::array<std::array<float, joystick_capacity>, joystick_axis_count> unit_axis_scales() {
    std::array<std::array<float, joystick_capacity>, joystick_axis_count> a{};
    for (auto& axis : a)
      for (float& scale : axis) scale = 1.0f;
    return a;
  }
};
