#pragma once
// The settings file qorn.ini: one value a line, a tab and the key in square
// brackets, then the joystick and keyboard blocks of `controls`. Every key
// stores into a field of the global object that owns the setting, named
// after the key (g_app, g_sound, g_speech, g_controls, g_overlay, g_world,
// g_scene and its terrain and sea).
//
// Reading: keys are found by substring, in table order, so a line may set
// several; later lines win; flags are on for any number but 0; integers are
// cut toward zero; reals are stored as read; nothing is range-checked. At
// most 1024 lines are taken, not counting the lines of a block's body. A line
// that does not start with a number sets nothing. Only the first 255
// characters of a line are read; the rest of a longer line is ignored and
// reading goes on with the next line. Counts and indices inside the blocks never reach past the tables of
// `controls`; surplus entries are read and dropped, and a body that meets a
// line that is not one of its numbers ends there and that line is read as an
// ordinary line.
//
// Writing replaces the file atomically: an interrupted write leaves the old
// file as it was.
constexpr int settings_max_lines = 1024;
constexpr const char* settings_file_name = "qorn.ini";

enum class settings_reach {
  // The window and sound keys only, before the main window exists.
  window_keys,
  // Every key and the joystick and keyboard blocks.
  all,
};

// False when the file cannot be opened; every setting then keeps its value.
bool read_settings_file(const char* path, settings_reach reach);
// False when the file could not be written; the old file is then untouched.
bool write_settings_file(const char* path);
