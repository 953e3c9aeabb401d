// The controls object: construction with every default, and the joystick
// tables with the names of the axis roles and button actions.
#include "devices/controls.h"

#include <cstdio>
#include <iterator>

namespace {

// Gives the controls object its starting state from the fixed tables of role names, button actions
// and key names. The constructor sets the plain members and the key names, then calls
// reset_joystick_tables for the joystick mapping and build_command_list for the keyboard commands.
// The reset can also run alone, and then puts mapping, scales, names and repeat times back to
// their defaults together. Names are copied into fixed arrays, cut to fit and ended with a zero.
template <size_t n>
void copy_text(std::array<char, n>& to, const char* from) {
  std::snprintf(to.data(), n, "%s", from);
}

// A name's place is its role number, as the reset copies the list in order; a name moved here
// would label another role.
constexpr const char* role_name_list[] = {
    "Ailerons",      "Elevator",       "Engine",       "Rudder",          "Engine Mixture",   "Prop Pitch",
    "Right Engine",  "Left Engine",    "Para Right Brake", "Para Left Brake", "Bow Thruster", "Stern Thruster",
    "Boat Main Sail", "Boat Jib Sail", "Wheel Brakes", "Spoilers",        "Flaps",            "Weight Shift",
    "Speed Bar",     "JetBucket",      "Right Azipod", "Left Azipod",
};
// Ties the list to the count in the header, which the constructor uses as well.
static_assert(std::size(role_name_list) == default_axis_role_count);

// An action's place in the table is its index in action_names, action_repeat_ms and action_button
// alike, so a new action belongs at the end if the others are to keep their numbers.
struct button_action {
  const char* name;  // padded with blanks to 14 characters, as shown
  // In ms: 16 comes to about 60 repeats a second, 300 to about three.
  uint32_t repeat_ms;
};

// Continuous actions (water, brakes, ballast, thrusters, zoom) repeat
// fastest, the look-around turns next, the stepped controls at 100 ms,
// switches and pages at 300 ms.
constexpr button_action button_actions[] = {
    {"RELEASE WATER ", 16},  {"SELECT TANK   ", 300}, {"SHOW HUD      ", 300}, {"TRIM PLANE    ", 100},
    {"SHOW CAMERA   ", 300}, {"SHOW MAP      ", 300}, {"BRAKES        ", 16},  {"GEAR          ", 300},
    {"SHOW GPS      ", 300}, {"KEYS          ", 300}, {"CABLE         ", 300}, {"LIGHTS        ", 300},
    {"FLAPS UP      ", 300}, {"FLAPS DOWN    ", 300}, {"SPOILERS UP   ", 300}, {"SPOILERS DOWN ", 300},
    {"AUTO PILOT    ", 300}, {"AP SETTINGS   ", 300}, {"ENGINE        ", 300}, {"THROTTLE UP   ", 100},
    {"THROTTLE DOWN ", 100}, {"PROP PITCH UP ", 100}, {"PROP PITCH DN ", 100}, {"MIXTURE RICH  ", 100},
    {"MIXTURE LEAN  ", 100}, {"REVERSE       ", 300}, {"BALLAST FILL  ", 16},  {"BALLAST EMPTY ", 16},
    {"TRIM UP       ", 100}, {"TRIM DOWN     ", 100}, {"HORN          ", 300}, {"DOCK          ", 300},
    {"ANCHOR        ", 300}, {"UNDOCK        ", 300}, {"PANEL         ", 300}, {"COMPASS       ", 300},
    {"TELESCOPE     ", 300}, {"ECHO          ", 300}, {"MA RADAR      ", 300}, {"AV RADAR      ", 300},
    {"BOW THR LEFT  ", 16},  {"BOW THR RIGHT ", 16},  {"AFT THR LEFT  ", 16},  {"AFT THR RIGHT ", 16},
    {"RUDDER LEFT   ", 100}, {"RUDDER RIGHT  ", 100}, {"CAMERA LEFT   ", 40},  {"CAMERA RIGHT  ", 40},
    {"CAMERA UP     ", 40},  {"CAMERA DOWN   ", 40},  {"CAMERA ZOOM   ", 16},  {"CAMERA UNZOOM ", 16},
    {"CAMERA RESET  ", 100}, {"NIGHT VISION  ", 300},
};
static_assert(std::size(button_actions) == default_button_action_count);

// The named virtual-key codes; every other code names itself as one
// character.
struct key_name {
  // Used directly as an index into key_names, so it must stay below key_code_count.
  int code;
  const char* name;
};
// Windows virtual-key codes. Digits and capital letters aren't listed because their codes equal
// their ASCII characters, 66 being 'B'.
constexpr key_name named_keys[] = {
    {8, "VK_BACK"},       {9, "VK_TAB"},        {12, "VK_CLEAR"},      {13, "VK_RETURN"},
    {32, "VK_SPACE"},     {33, "VK_PRIOR"},     {34, "VK_NEXT"},       {35, "VK_END"},
    {36, "VK_HOME"},      {37, "VK_LEFT"},      {38, "VK_UP"},         {39, "VK_RIGHT"},
    {40, "VK_DOWN"},      {41, "VK_SELECT"},    {42, "VK_PRINT"},      {43, "VK_EXECUTE"},
    {44, "VK_SNAPSHOT"},  {45, "VK_INSERT"},    {46, "VK_DELETE"},     {47, "VK_HELP"},
    {96, "VK_NUMPAD0"},   {97, "VK_NUMPAD1"},   {98, "VK_NUMPAD2"},    {99, "VK_NUMPAD3"},
    {100, "VK_NUMPAD4"},  {101, "VK_NUMPAD5"},  {102, "VK_NUMPAD6"},   {103, "VK_NUMPAD7"},
    {104, "VK_NUMPAD8"},  {105, "VK_NUMPAD9"},  {106, "VK_MULTIPLY"},  {107, "VK_ADD"},
    {108, "VK_SEPARATOR"}, {109, "VK_SUBTRACT"}, {110, "VK_DECIMAL"},  {111, "VK_DIVIDE"},
    {112, "VK_F1"},       {113, "VK_F2"},       {114, "VK_F3"},        {115, "VK_F4"},
    {116, "VK_F5"},       {117, "VK_F6"},       {118, "VK_F7"},        {119, "VK_F8"},
    {120, "VK_F9"},       {121, "VK_F10"},      {122, "VK_F11"},       {123, "VK_F12"},
};
static_assert(std::size(named_keys) == 48);

}  // namespace

// The two calls at the end fill tables that the assignments before them have only emptied or
// preset.
controls::controls() {
  // The same starts that build_command_list writes again at the end; both lists must change
  // together when a section moves.
  section_start = {1, 6, 14, 51, 93, 120};
  device_index = 0;
  joystick_count = 0;
  axis_role_count = default_axis_role_count;
  button_action_count = default_button_action_count;
  direct_input = nullptr;
  device_caps = {};
  devices = {};
  device_state = {};
  any_input = false;
  acquired = false;
  background_input = 1;
  dead_zone = 0.0f;
  role_active = {};
  role_value = {};
  head_tracker_present = false;
  head_tracking_on = true;
  head_tracker_version = {};
  command_count = 0;
  key_table = {};
  command_names = {};
  // First gives each code its own character as a name. The array is zeroed before, so the single
  // character is a terminated string; code 0 gives an empty one.
  for (int v = 0; v < key_code_count; ++v) {
    auto& name = key_names[static_cast<size_t>(v)];
    name = {};
    name[0] = static_cast<char>(v);
  }
  // Must follow the loop above, which would otherwise overwrite these names: code 13 is first a
  // bare carriage return and then "VK_RETURN".
  for (const key_name& k : named_keys) copy_text(key_names[static_cast<size_t>(k.code)], k.name);
  command_key = {};
  last_button_action_ms = 0;
  reset_joystick_tables();
  build_command_list();
}

// Discards the joystick assignments and the list of found inputs, and rebuilds the name tables
// from the lists above.
void controls::reset_joystick_tables() {
  inputs_found = {};
  inputs_used = {};
  role_source = {};
  // Buttons are counted from 1, so 0 leaves an action without a button. After the loop below,
  // action 1, SELECT TANK, is on button 2 and actions from 8 on have none.
  action_button = {};
  // Actions 0 to 7 on buttons 1 to 8 of the first joystick.
  for (int k = 0; k < 8; ++k) action_button[static_cast<size_t>(k)] = static_cast<int16_t>(k + 1);
  for (auto& axis : axis_scale) axis.fill(1.0f);
  for (auto& axis : axis_value) axis.fill(0.0f);
  // Cleared in full before the copy, so that places beyond the lists read as empty names and zero
  // repeat times.
  role_names = {};
  action_names = {};
  action_repeat_ms = {};
  // Serves as the write position in the loop and ends as the number of roles, 22.
  axis_role_count = 0;
  for (const char* name : role_name_list) copy_text(role_names[static_cast<size_t>(axis_role_count++)], name);
  button_action_count = 0;
  for (const button_action& a : button_actions) {
    // One index for both arrays keeps each name with its own repeat time.
    const auto k = static_cast<size_t>(button_action_count++);
    copy_text(action_names[k], a.name);
    action_repeat_ms[k] = a.repeat_ms;
  }
}
