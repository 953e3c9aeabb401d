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
constexpr int command_section_count = 6;
// Axis roles 0 to 21 are named; the table has room for 32.
constexpr int axis_role_capacity = 32;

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
  // First command number of each command section: mouse look, camera,
  // vehicle, scene, more vehicle, more scene.
  std::array<int32_t, command_section_count> section_start{1, 6, 14, 51, 93, 120};

  // Button actions: least time, ms, since the last fired action before
  // action k fires again, and the frame-clock time of that last action (one
  // for every button).
  std::array<int32_t, joystick_binding_count> action_repeat_ms = default_action_repeat_ms();
  int32_t last_button_action_ms = 0;
  // Axis roles: whether an assigned axis delivered role r this frame, and
  // its value -1..1.
  std::array<uint8_t, axis_role_capacity> role_active{};
  std::array<float, axis_role_capacity> role_value{};

  // Acquires the joysticks while active or while input in the background is
  // allowed; releases them otherwise.
  int set_acquired(bool active);
  // The product name of joystick `index`, always terminated; false and an
  // empty name when there is no such joystick.
  bool joystick_name(int index, char* out, size_t size) const;
  // Starts head tracking and the joysticks; releases them.
  void init_devices(int flags);
  void release_devices();
  // Once per scene update: polls the joysticks, fires the actions of pressed
  // buttons, turns the look angles with the hat and fills the axis roles.
  void update(float* look_pitch, float* look_heading, bool camera_mounted);
  // One pressed button (code joystick x 256 + button + 1) at frame-clock
  // time `now_ms`: the scene acts on it with the time since the last fired
  // action; true when an action fired, which then becomes the last one.
  bool press_button(int32_t code, int32_t now_ms);
  // The default key of every command, and the command-to-key table rebuilt
  // from the key table (a later key wins when two carry one command).
  void build_command_list();
  void rebuild_command_keys();

  static constexpr std::array<int32_t, joystick_binding_count> default_action_repeat_ms() {
    // Continuous actions (water, brakes, ballast, thrusters, zoom) repeat
    // fastest, the look-around turns next, the stepped controls at 100 ms,
    // switches and pages at 300 ms; slots 54 to 63 have no action.
    std::array<int32_t, joystick_binding_count> ms{};
    for (int k = 0; k < 54; ++k) ms[k] = 300;
    for (int k : {0, 6, 26, 27, 40, 41, 42, 43, 50, 51}) ms[k] = 16;
    for (int k : {46, 47, 48, 49}) ms[k] = 40;
    for (int k : {3, 19, 20, 21, 22, 23, 24, 28, 29, 44, 45, 52}) ms[k] = 100;
    return ms;
  }

  static constexpr std::array<std::array<float, joystick_capacity>, joystick_axis_count> unit_axis_scales() {
    std::array<std::array<float, joystick_capacity>, joystick_axis_count> a{};
    for (auto& axis : a)
      for (float& scale : axis) scale = 1.0f;
    return a;
  }
};
