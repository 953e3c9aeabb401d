#pragma once
// Everything the program knows about the user's keyboard and game
// controllers: the numbered keyboard commands and the key table that binds
// keys to them, the names of keys, axis roles and button actions, the
// binding of joystick axes to roles and of buttons to actions, the axis
// scales and the dead zone, and the joystick and head-tracker device state.
//
// Numbering:
// - Command numbers run from 1 to `command_count`; command n has its name
//   at index n - 1 of `command_names` and its key at index n - 1 of
//   `command_key`. 0 is no command.
// - Key index = virtual-key code (0 to 255) + 256 with Shift + 512 with
//   Ctrl: four planes of 256. Key index 0 is no key.
// - Axis numbers 1 to 8: X, Y, Z, X rotation, Y rotation, Z rotation,
//   slider 1, slider 2. Input bits: 0x1 << (axis number - 1), 0x100 the
//   point-of-view hat.
// - Axis source = joystick (0 to 7) x 256 + axis number; button code =
//   joystick x 256 + button (0 to 31) + 1; 0 is unassigned.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/input/input.h"

constexpr int joystick_capacity = 8;
constexpr int joystick_axis_count = 8;
constexpr int joystick_button_count = 32;
// Slots of the axis-role and button-action binding tables.
constexpr int joystick_binding_count = 64;
constexpr int binding_name_size = 40;
// Key index = virtual-key code + 256 with Shift + 512 with Ctrl.
constexpr int key_table_size = 1024;
constexpr int key_code_count = 256;
constexpr int key_name_size = 16;
constexpr int command_capacity = 256;
constexpr int command_name_size = 40;
constexpr int default_command_count = 120;
constexpr int command_section_count = 6;
// Axis roles 0 to 21 are named; the role tables have room for 32.
constexpr int axis_role_capacity = 32;
constexpr int default_axis_role_count = 22;
constexpr int default_button_action_count = 54;
constexpr int head_tracker_version_size = 122;

constexpr uint16_t hat_input_bit = 0x100;
// Shift and Ctrl planes of the key index.
constexpr int32_t key_shift_plane = 256;
constexpr int32_t key_ctrl_plane = 512;

struct controls {
  controls();

  // First command number of each command section: mouse look, camera,
  // vehicle, scene, more vehicle, more scene.
  std::array<int32_t, command_section_count> section_start{};
  // The joystick being set up, for the axis listing.
  int32_t device_index = 0;
  int32_t joystick_count = 0;
  int32_t axis_role_count = 0;
  int32_t button_action_count = 0;
  // Owned.
  input_system* direct_input = nullptr;
  // Input bits each joystick reported, and those the joystick step reads.
  std::array<uint16_t, joystick_capacity> inputs_found{};
  std::array<uint16_t, joystick_capacity> inputs_used{};
  // Axis source of role r; button code of action k.
  std::array<int16_t, joystick_binding_count> role_source{};
  std::array<int16_t, joystick_binding_count> action_button{};
  std::array<input_caps, joystick_capacity> device_caps{};
  // Owned, one per joystick.
  std::array<input_device*, joystick_capacity> devices{};
  std::array<input_state, joystick_capacity> device_state{};
  std::array<std::array<char, binding_name_size>, joystick_binding_count> action_names{};
  std::array<std::array<char, binding_name_size>, joystick_binding_count> role_names{};
  // Least time, ms, since the last fired button action before action k
  // fires again.
  std::array<uint32_t, joystick_binding_count> action_repeat_ms{};
  // [axis][joystick]: smoothed positions -1..1, and scales (a negative one
  // reverses the axis).
  std::array<std::array<float, joystick_capacity>, joystick_axis_count> axis_value{};
  std::array<std::array<float, joystick_capacity>, joystick_axis_count> axis_scale{};
  // Set once any axis of any joystick has left 0; never cleared.
  bool any_input = false;
  bool acquired = false;
  // Joysticks keep working while the window is inactive (the settings
  // flag [in_background]).
  uint8_t background_input = 1;
  // Fraction of full deflection cut from the axis roles; used above 0.01.
  float dead_zone = 0.0f;
  // Whether role r received a value this frame, and the value -1..1.
  std::array<bool, axis_role_capacity> role_active{};
  std::array<float, axis_role_capacity> role_value{};
  bool head_tracker_present = false;
  // The user lets the head tracker move the view.
  bool head_tracking_on = true;
  std::array<char, head_tracker_version_size> head_tracker_version{};
  int32_t command_count = 0;
  // Key index -> command number (0 none).
  std::array<int32_t, key_table_size> key_table{};
  std::array<std::array<char, command_name_size>, command_capacity> command_names{};
  std::array<std::array<char, key_name_size>, key_code_count> key_names{};
  // Command n at index n - 1 -> key index (0 none); the inverse of
  // `key_table`.
  std::array<int32_t, command_capacity> command_key{};
  // Frame-clock time, ms, of the last button action that fired (one for
  // every button of every joystick).
  int32_t last_button_action_ms = 0;

  // ---- Keyboard tables.

  // Default joystick bindings, scales and the role and action names; the
  // devices and the keyboard stay as they are.
  void reset_joystick_tables();
  // The 120 commands with their default keys.
  void build_command_list();
  // `command_key` again from `key_table`; a later key index wins when two
  // keys carry one command.
  void rebuild_command_keys();
  // Binds key index `key` to command n, taking the key from the command
  // that had it and the command's old key from the table; key 0 only
  // clears the command's key. Out-of-table values do nothing.
  void assign_key(int32_t command, int32_t key);
  // The keyboard page's line of command j + 1: its name, and its key when
  // it has one.
  void command_key_text(int32_t j, std::string& out) const;
  // One line per bound command from `first` up to, not including, `end`.
  void append_help_lines(int32_t first, int32_t end, std::string& text) const;
  // The "Commands and Keys" help text, by section.
  void help_text(std::string& text) const;

  // ---- Scheme files.

  // Writes the joystick and keyboard blocks, replacing the file at once; on
  // failure the old file stays, "Failed to save %s" goes to the log and the
  // status text, and the result is false.
  bool write_file(const char* path) const;
  // Applies a scheme file; false when it cannot be opened (nothing
  // changes).
  bool read_file(const char* path);

  // ---- Joysticks.

  // Starts the head tracker and opens the attached joysticks; unless
  // `keep_bindings`, default bindings come from the first joystick. 0, or
  // E_FAIL with no joystick (the joystick setting then goes off), or the
  // failing layer result.
  hresult init_devices(bool keep_bindings);
  // Releases the joysticks and the layer, then stops the head tracker.
  void release_devices();
  // Acquires the joysticks while active or while background input is on;
  // unacquires them otherwise.
  void set_acquired(bool active);
  void set_background_input(bool background);
  // The product name of joystick `index`, always terminated; false and an
  // empty name when there is no such joystick.
  bool joystick_name(int index, char* out, size_t size) const;
  // Once per scene update: polls the joysticks, fires the actions of
  // pressed buttons, pans the view with the hat, reads the head tracker
  // when `head_look`, then fills the axis roles.
  void update(float* look_pitch, float* look_heading, bool head_look);
  void update_axis_roles();
  // One pressed button (code joystick x 256 + button + 1) at frame-clock
  // time `now_ms`: the scene acts on it with the time since the last fired
  // action; true when an action fired, which then becomes the last one.
  bool press_button(int32_t code, int32_t now_ms);
};

// The file a typed scheme name stands for: "<name>.cfg" in the working
// folder, "defaults.cfg" for an empty name. False for a name that is not
// one plain file name (a folder separator or "..").
bool scheme_file_name(const char* typed, std::string& path);

// Head tracking (the client library, its start, reading and stop).
// 0 when the client was found, accepted and bound; 1 when nothing names its
// folder; 4 when it does not load or its signature differs.
int load_npclient();
void start_head_tracking(controls& c);
// Replaces both angles with the head pose when the tracker delivers one.
void read_head_tracking(controls& c, float* look_heading, float* look_pitch);
void stop_head_tracking(controls& c);
