// The keyboard commands with their default keys, key assignment and the
// texts of the keyboard and help pages.
#include <algorithm>
#include <cstdio>
#include <iterator>

#include "devices/controls.h"
#include "platform/win/win.h"

namespace {

// Turns the fixed command list into the tables for key handling and prints them as text. key_table
// leads from a key index to a command number, command_key leads back, and assign_key changes both
// together so that they stay in step. Command numbers start at 1 with 0 for none, while the arrays
// indexed by command use the number minus 1. build_command_list sets the defaults and
// rebuild_command_keys derives command_key from key_table. The text functions only read the
// tables, and they need key_names filled beforehand.
struct command_entry {
  const char* name;
  int32_t key;  // default key index, 0 none
};

// A key index is a virtual-key code in the low 8 bits plus at most one of these planes in the list
// below, so that the same key can carry a plain, a Shift and a Control command.
constexpr int32_t shift = key_shift_plane;
constexpr int32_t ctrl = key_ctrl_plane;
// numpad(5) is 96 + 5 = 101.
constexpr int32_t numpad(int n) { return VK_NUMPAD0 + n; }
// n counts from 1: f_key(4) is 112 + 4 - 1 = 115, the code of F4.
constexpr int32_t f_key(int n) { return VK_F1 + n - 1; }

// Command n at index n - 1. Some names repeat (two keys for one motion) and
// a few are misspelt; they are shown exactly like this.
constexpr command_entry command_list[] = {
    // Look angles of the mouse object.
    {"CAMERA CENTER", numpad(5)},
    {"CAMERA PAN DOWN", numpad(2)},
    {"CAMERA PAN UP", numpad(8)},
    {"CAMERA PAN LEFT", numpad(4)},
    {"CAMERA PAN RIGHT", numpad(6)},
    // Camera motion.
    {"CAMERA MOVE FORWARDS", VK_HOME},
    {"CAMERA MOVE BACKWARDS", VK_END},
    {"CAMERA MOVE FORWARDS", numpad(9)},
    {"CAMERA MOVE BACKWARDS", numpad(7)},
    {"CAMERA MOVE RIGHT", numpad(3)},
    {"CAMERA MOVE LEFT", numpad(1)},
    {"CAMERA MOVE UP", VK_DECIMAL},
    {"CAMERA MOVE DOWN", numpad(0)},
    // Vehicle controls.
    {"PRESS BRAKES", 'B'},
    {"TOGGLE BRAKES", shift + 'B'},
    {"TOGGLE CABLE", shift + 'C'},
    {"TOGGLE ENGINE", 'E'},
    {"TOGGLE REVERSE", shift + 'E'},
    {"FLAPS DOWN", 'F'},
    {"FLAPS UP", shift + 'F'},
    {"TOGGLE GEAR", shift + 'G'},
    {"PLAY HORN", shift + 'H'},
    {"TOGGLE LIGHTS", shift + 'L'},
    {"SPOILERS DOWN", shift + 'S'},
    {"SPOILERS UP", ctrl + 'S'},
    {"TOGGLE WEAPON", VK_BACK},
    {"SHOOT", VK_RETURN},
    {"TRIM DOWN", VK_INSERT},
    {"TRIM UP", VK_DELETE},
    {"TOGGLE VIEW POINT", shift + VK_TAB},
    {"SELECT VIEW POINT 1", '1'},
    {"SELECT VIEW POINT 2", '2'},
    {"SELECT VIEW POINT 3", '3'},
    {"SELECT VIEW POINT 4", '4'},
    {"THROTTLE DOWN", '5'},
    {"THROTTLE UP", '6'},
    {"PROP PITCH DOWN", '7'},
    {"PROP PITCH UP", '8'},
    {"MIXTURE LEAN", '9'},
    {"MIXTURE RICH", '0'},
    {"STICK FOWARDS", VK_UP},
    {"THROTTLE UP", shift + VK_UP},
    {"STICK BACKWARDS", VK_DOWN},
    {"THROTTLE DOWN", shift + VK_DOWN},
    {"STICK LEFT", VK_LEFT},
    {"RUDDER LEFT", shift + VK_LEFT},
    {"STICK RIGHT", VK_RIGHT},
    {"RUDDER RIGHT", shift + VK_RIGHT},
    {"CENTER STICK", VK_SPACE},
    {"ZERO THROTTLE", shift + VK_SPACE},
    // Instruments and modes.
    {"RAISE AND REPAIR", VK_PRIOR},
    {"LOWER AND REPAIR", VK_NEXT},
    {"CHANGE VEHICLE", VK_TAB},
    {"CHANGE TRACK", ctrl + VK_TAB},
    {"AUTO PILOT DIALOG", 'A'},
    {"TOGGLE GPS DIALOG", 'G'},
    {"TOGGLE HUD", 'H'},
    {"TOGGLE MAP", 'M'},
    {"ECHO DIALOG", shift + 'N'},
    {"SONAR DIALOG", 'N'},
    {"SHOW OPTIONS", 'O'},
    {"TOGGLE PANEL", 'P'},
    {"TOGGLE RADAR", 'R'},
    {"SAILS DIALOG", 'S'},
    {"VEHICLE DIALOG", 'V'},
    {"WEATHER DIALOG", 'W'},
    {"TOGGLE WIREFRAME", shift + 'W'},
    {"ATTACH CAMERA", f_key(1)},
    {"DETACH CAMERA", f_key(2)},
    {"CAMERA UPRIGHT", f_key(4)},
    {"CAMERA DIALOG", shift + f_key(4)},
    {"TRACK VEHICLE", f_key(5)},
    {"SHOW SCRIPT", f_key(7)},
    {"SHOW REPLAY", f_key(8)},
    {"LIGHTS DIALOG", 'L'},
    {"DOCK DIALOG", 'D'},
    {"VIEWS DIALOG", shift + 'V'},
    {"TELESCOPE", 'T'},
    {"FPS MODE", ctrl + 'W'},
    {"WIDE FOV", f_key(3)},
    {"SHOW HELP", ctrl + 'H'},
    {"PANELS DIALOG", shift + 'P'},
    {"PARTS DIALOG", ctrl + 'P'},
    {"CHAT DIALOG", shift + VK_RETURN},
    {"DECREASE SIM RATE", ctrl + f_key(3)},
    {"INCREASE SIM RATE", ctrl + f_key(4)},
    {"TOGGLE SOUND", shift + 'J'},
    {"TOGGLE JOYSTICK", ctrl + 'J'},
    {"VEHICLE GALLERY", 'Q'},
    {"ZOOM IN", 'Z'},
    {"ZOOM OUT", 'X'},
    {"WEAPONS PANEL", 'Y'},
    // Additional vehicle controls.
    {"AZIPOD L LEFT", 0},
    {"AZIPOD L RIGHT", 0},
    {"AZIPOD R LEFT", 0},
    {"AZIPOD R RIGHT", 0},
    {"LEFT THROTTLE UP", 0},
    {"LEFT THROTTLE DOWN", 0},
    {"RIGHT THROTTLE UP", 0},
    {"RIGHT THROTTLE DOWN", 0},
    {"MAIN SAIL FREE", 0},
    {"MAIN SAIL TIGHT", 0},
    {"JIB SAIL FREE", 0},
    {"JIB SAIL TRIGHT", 0},
    {"MAIN SAIL OPEN", shift + VK_INSERT},
    {"MAIN SAIL CLOSE", shift + VK_DELETE},
    {"JIB SAIL OPEN", ctrl + VK_INSERT},
    {"JIB SAIL CLOSE", ctrl + VK_DELETE},
    {"SPINNAKER TOGGLE", 0},
    {"BOW THRUSTER LEFT", 0},
    {"BOW THRUSTER RIGHT", 0},
    {"STRERN THRUSTER LEFT", 0},
    {"STERN THRUSTER RIGHT", 0},
    {"TOGGLE AUTO PILOT", shift + 'A'},
    {"TOGGLE AUTO SAIL", 0},
    {"TOGGLE DOCK", shift + 'D'},
    {"TOGGLE DOORS", ctrl + 'D'},
    {"TOGGLE ANIMATION", ctrl + 'A'},
    {"TOGGLE FOLDING", ctrl + 'F'},
    // More instruments and modes.
    {"CONNING PANEL", 'C'},
};
// Checks only the number of entries. An entry put in the middle also shifts the number of each
// later command, and with it the section starts below.
static_assert(std::size(command_list) == default_command_count);

// The first command of each section.
constexpr int32_t section_firsts[command_section_count] = {1, 6, 14, 51, 93, 120};

// The low byte picks the name and the plane bits follow as words: shift + 'B' is written "B +
// Shift".
void append_key_name(const controls& c, int32_t key, std::string& out) {
  out += c.key_names[static_cast<size_t>(key & 0xFF)].data();
  if (key & key_shift_plane) out += " + Shift";
  if (key & key_ctrl_plane) out += " + Control";
}

// Key 0 means no key, so it is refused although the table has an element 0.
bool in_key_table(int32_t key) { return key > 0 && key < key_table_size; }

}  // namespace

// Puts all keys back to their defaults; earlier assignments are lost because both key tables are
// filled anew.
void controls::build_command_list() {
  key_table.fill(0);
  command_names = {};
  command_count = 0;
  int section = 0;
  for (const command_entry& e : command_list) {
    const int32_t n = ++command_count;
    // The starts ascend, so one running index is enough: at n = 14 section 2 gets its start. The
    // bound is tested first, because after the sixth start there is no further element to compare
    // with.
    if (section < command_section_count && n == section_firsts[section])
      section_start[static_cast<size_t>(section++)] = n;
    // snprintf cuts a name that is too long and still ends it with a zero.
    std::snprintf(command_names[static_cast<size_t>(n - 1)].data(), command_name_size, "%s", e.name);
    // Commands without a default key are left out, or they would all write to element 0, which
    // stands for no key.
    if (e.key) key_table[static_cast<size_t>(e.key)] = n;
  }
  rebuild_command_keys();
}

// Needed after key_table was filled directly. The scan runs upwards, so when several keys lead to
// one command, the highest key index is the one kept for display.
void controls::rebuild_command_keys() {
  command_key.fill(0);
  for (int32_t i = 0; i < key_table_size; ++i) {
    const int32_t n = key_table[static_cast<size_t>(i)];
    // A command number beyond the table (a hand-edited file) binds nothing.
    if (n > 0 && n <= command_capacity) command_key[static_cast<size_t>(n - 1)] = i;
  }
}

// Moves a command to a key, or takes its key away when key is 0; numbers out of range change
// nothing. Giving 'B' (66) to command 17, which has 'E' (69) by default, clears key_table[69],
// takes the key from command 14 and sets key_table[66] = 17 and command_key[16] = 66.
void controls::assign_key(int32_t command, int32_t key) {
  if (command < 1 || command > command_capacity || key < 0 || key >= key_table_size) return;
  const auto n = static_cast<size_t>(command - 1);
  // The command has this key already. Key 0 must get past this test, since it is the request to
  // clear.
  if (key > 0 && key_table[static_cast<size_t>(key)] == command) return;
  const int32_t old_key = command_key[n];
  // Without this the old key would go on leading to the command.
  if (in_key_table(old_key)) key_table[static_cast<size_t>(old_key)] = 0;
  command_key[n] = 0;
  if (key == 0) return;
  const int32_t previous = key_table[static_cast<size_t>(key)];
  // The command that held the key loses it, or its text would still name a key that now belongs to
  // another. The range test guards the array against a number beyond the table.
  if (previous > 0 && previous <= command_capacity) command_key[static_cast<size_t>(previous - 1)] = 0;
  key_table[static_cast<size_t>(key)] = command;
  command_key[n] = key;
}

// j counts from 0, one less than the command number: 14 gives "TOGGLE BRAKES - B + Shift" with the
// default keys. A command without a key gives its name alone, an index out of range an empty text.
void controls::command_key_text(int32_t j, std::string& out) const {
  out.clear();
  if (j < 0 || j >= command_capacity) return;
  const auto k = static_cast<size_t>(j);
  out += command_names[k].data();
  const int32_t key = command_key[k];
  if (!in_key_table(key)) return;
  out += " - ";
  append_key_name(*this, key, out);
}

// Covers the commands from first up to but not including end. Unlike command_key_text it puts the
// key first, "B - PRESS BRAKES", and leaves out commands that have no key.
void controls::append_help_lines(int32_t first, int32_t end, std::string& text) const {
  for (int32_t n = std::max(first, 1); n < end && n <= command_capacity; ++n) {
    const int32_t key = command_key[static_cast<size_t>(n - 1)];
    if (!in_key_table(key)) continue;
    append_key_name(*this, key, text);
    text += " - ";
    text += command_names[static_cast<size_t>(n - 1)].data();
    text += "\n";
  }
}

void controls::help_text(std::string& text) const {
  const auto& s = section_start;
  // One past the last command, so 121 for the 120 default commands.
  const int32_t end = std::min(command_count, command_capacity) + 1;
  text = "Commands and Keys\n\n";
  text += "Camera and View\n\n";
  // Sections 0 and 1, the look angles and the camera motion, appear under one heading as commands
  // 1 to 13.
  append_help_lines(s[0], s[2], text);
  text += "\nVehicle Controls\n\n";
  append_help_lines(s[2], s[3], text);
  text += "\nInstruments and Modes\n\n";
  append_help_lines(s[3], s[4], text);
  // The last section, from command 120 on, continues the instruments list; the additional controls
  // with the lower numbers 93 to 119 are printed after it.
  append_help_lines(s[5], end, text);
  text += "\nAdditional vehicle controls\n\n";
  append_help_lines(s[4], s[5], text);
}
