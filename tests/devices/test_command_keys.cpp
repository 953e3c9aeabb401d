/*
 * These tests check the controls class's keyboard tables, plus the default joystick names and
 * bindings. Two arrays must mirror each other: key_table maps a key code to a one-based command
 * number, and command_key maps a command's zero-based index back to its key, with 0 meaning none
 * in both. assign_key changes the two together, while rebuild_command_keys derives the second from
 * the first. Key texts and the help page are then read from these tables, so each test starts from
 * a fresh controls object holding the defaults.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "devices/controls.h"
#include "platform/win/win.h"

namespace {

// Every bound command's key holds that command, and every key's command
// holds that key.
void expect_inverse_tables(const controls& c) {
  // An unbound command holds key 0 and is skipped, so the check passes for tables of which only
  // part is filled.
  for (int n = 1; n <= command_capacity; ++n) {
    const int32_t key = c.command_key[static_cast<size_t>(n - 1)];
    if (key > 0) {
      EXPECT_EQ(c.key_table[static_cast<size_t>(key)], n) << "command " << n;
    }
  }
  // The loop starts at 1 because key 0 stands for "no key" and belongs to no command.
  for (int key = 1; key < key_table_size; ++key) {
    const int32_t n = c.key_table[static_cast<size_t>(key)];
    if (n > 0) {
      EXPECT_EQ(c.command_key[static_cast<size_t>(n - 1)], key) << "key " << key;
    }
  }
}

// Takes the one-based command number used in key_table and passes on the zero-based index that
// command_key_text expects.
std::string key_text(const controls& c, int32_t command) {
  std::string text;
  c.command_key_text(command - 1, text);
  return text;
}

// A key code is the virtual key plus a plane offset: 'S' is 83 alone, 256 + 83 = 339 with Shift
// and 512 + 83 = 595 with Ctrl. The plane from 768 up, Shift and Ctrl together, has no default
// bindings.
TEST(command_keys, the_planes_of_the_s_key) {
  const controls c;
  EXPECT_EQ(c.key_table['S'], 64);
  EXPECT_EQ(c.key_table[key_shift_plane + 'S'], 24);
  EXPECT_EQ(c.key_table[key_ctrl_plane + 'S'], 25);
  for (int key = 768; key < key_table_size; ++key) EXPECT_EQ(c.key_table[static_cast<size_t>(key)], 0) << key;
  expect_inverse_tables(c);
}

TEST(command_keys, the_list_its_sections_and_its_names_as_stored) {
  const controls c;
  EXPECT_EQ(c.command_count, 120);
  // One-based number of the first command in each section. A section ends where the next begins,
  // so section 1 is commands 1 to 5 and section 6 is command 120 alone.
  const std::array<int32_t, 6> starts{1, 6, 14, 51, 93, 120};
  EXPECT_EQ(c.section_start, starts);
  struct name_case {
    int command;
    const char* name;
    int32_t key;
  };
  // The names are compared letter by letter, odd spellings included, because the stored text is
  // what the program shows. A key of 0 marks a command without a default key.
  const name_case cases[] = {
      {1, "CAMERA CENTER", VK_NUMPAD0 + 5},  {6, "CAMERA MOVE FORWARDS", VK_HOME},
      {8, "CAMERA MOVE FORWARDS", VK_NUMPAD0 + 9}, {41, "STICK FOWARDS", VK_UP},
      {42, "THROTTLE UP", 256 + VK_UP},      {84, "CHAT DIALOG", 256 + VK_RETURN},
      {86, "INCREASE SIM RATE", 512 + VK_F1 + 3}, {93, "AZIPOD L LEFT", 0},
      {104, "JIB SAIL TRIGHT", 0},           {112, "STRERN THRUSTER LEFT", 0},
      {118, "TOGGLE ANIMATION", 512 + 'A'},  {120, "CONNING PANEL", 'C'},
  };
  for (const name_case& k : cases) {
    EXPECT_STREQ(c.command_names[static_cast<size_t>(k.command - 1)].data(), k.name) << k.command;
    EXPECT_EQ(c.command_key[static_cast<size_t>(k.command - 1)], k.key) << k.command;
  }
  // Each comparison adds 0 or 1, so this counts the bound commands: 102 of 120, the same 102 that
  // the help text test expects as key lines.
  int bound = 0;
  for (int n = 1; n <= 120; ++n) bound += c.command_key[static_cast<size_t>(n - 1)] > 0;
  EXPECT_EQ(bound, 102);
  EXPECT_EQ(c.command_names[120][0], 0);
}

TEST(command_keys, key_names) {
  const controls c;
  struct key_name_case {
    int code;
    const char* name;
  };
  // Codes without a VK_ name show the single character of that code, as 124 gives "|" and 200
  // gives the byte 0xC8. Code 0 must give an empty text.
  const key_name_case cases[] = {
      {0, ""},           {'A', "A"},         {'7', "7"},           {8, "VK_BACK"},      {12, "VK_CLEAR"},
      {41, "VK_SELECT"}, {42, "VK_PRINT"},   {43, "VK_EXECUTE"},   {44, "VK_SNAPSHOT"}, {47, "VK_HELP"},
      {96, "VK_NUMPAD0"}, {105, "VK_NUMPAD9"}, {108, "VK_SEPARATOR"}, {111, "VK_DIVIDE"}, {112, "VK_F1"},
      {123, "VK_F12"},   {124, "|"},         {200, "\xC8"},
  };
  for (const key_name_case& k : cases) EXPECT_STREQ(c.key_names[static_cast<size_t>(k.code)].data(), k.name) << k.code;
}

TEST(command_keys, assigning_a_key_moves_it_between_commands) {
  controls c;
  // Shift and Ctrl together: an ordinary fourth plane.
  c.assign_key(93, 768 + 'K');
  EXPECT_EQ(c.key_table[768 + 'K'], 93);
  EXPECT_EQ(key_text(c, 93), "AZIPOD L LEFT - K + Shift + Control");

  // S serves "SAILS DIALOG"; giving it to "SPOILERS UP" takes it from there
  // and frees Ctrl+S.
  c.assign_key(25, 'S');
  // Four cells change in one call: key 83 now names command 25, command 25 holds 83, command 64
  // holds nothing, and command 25's former key 595 is free. Missing one of them would break the
  // inverse check below.
  EXPECT_EQ(c.key_table['S'], 25);
  EXPECT_EQ(c.command_key[24], 'S');
  EXPECT_EQ(c.command_key[63], 0);
  EXPECT_EQ(c.key_table[key_ctrl_plane + 'S'], 0);
  // A command without a key shows its bare name, without the " - " separator.
  EXPECT_EQ(key_text(c, 64), "SAILS DIALOG");
  expect_inverse_tables(c);

  // The same key again changes nothing.
  c.assign_key(25, 'S');
  // Here the key's old and new owner are the same command, so clearing the old owner after storing
  // the new one would lose the binding.
  EXPECT_EQ(c.command_key[24], 'S');

  // Key 0 clears.
  c.assign_key(25, 0);
  EXPECT_EQ(c.command_key[24], 0);
  EXPECT_EQ(c.key_table['S'], 0);
  // Clearing must not record the command under key 0, or "no key" would start to trigger it.
  EXPECT_EQ(c.key_table[0], 0);
  EXPECT_EQ(key_text(c, 25), "SPOILERS UP");
  expect_inverse_tables(c);

  // Out-of-table values do nothing.
  c.assign_key(0, 'Q');
  c.assign_key(257, 'Q');
  c.assign_key(1, key_table_size);
  c.assign_key(1, -1);
  // Q still belongs to command 89, so the refused command numbers 0 and 257 did not take it away,
  // and command 1 keeps its key after the two refused key codes.
  EXPECT_EQ(c.key_table['Q'], 89);
  EXPECT_EQ(c.command_key[0], VK_NUMPAD0 + 5);
}

TEST(command_keys, keyboard_page_lines) {
  const controls c;
  struct text_case {
    int command;
    const char* text;
  };
  const text_case cases[] = {
      {1, "CAMERA CENTER - VK_NUMPAD5"},
      {24, "SPOILERS DOWN - S + Shift"},
      {25, "SPOILERS UP - S + Control"},
      {71, "CAMERA DIALOG - VK_F4 + Shift"},
      {97, "LEFT THROTTLE UP"},
      {120, "CONNING PANEL - C"},
  };
  for (const text_case& k : cases) EXPECT_EQ(key_text(c, k.command), k.text) << k.command;
}

// Four headings serve the six sections. The newline total is 115: 102 key lines, 2 for the title
// and its blank line, 2 for each heading and its blank line, and 3 for the blank lines before the
// later headings.
TEST(command_keys, help_text_by_section) {
  controls c;
  std::string text;
  c.help_text(text);
  // rfind with position 0 can only match at the start, which makes it a prefix test.
  EXPECT_EQ(text.rfind("Commands and Keys\n\nCamera and View\n\nVK_NUMPAD5 - CAMERA CENTER\n"
                      "VK_NUMPAD2 - CAMERA PAN DOWN\n",
                      0),
            0u);
  // Section 6 follows section 4 under one heading; section 5 comes last.
  EXPECT_NE(text.find("VK_NUMPAD0 - CAMERA MOVE DOWN\n\nVehicle Controls\n\nB - PRESS BRAKES\n"), std::string::npos);
  EXPECT_NE(text.find("VK_SPACE + Shift - ZERO THROTTLE\n\nInstruments and Modes\n\nVK_PRIOR - RAISE AND REPAIR\n"),
            std::string::npos);
  EXPECT_NE(text.find("Y - WEAPONS PANEL\nC - CONNING PANEL\n\nAdditional vehicle controls\n\n"
                      "VK_INSERT + Shift - MAIN SAIL OPEN\n"),
            std::string::npos);
  const std::string tail = "A + Control - TOGGLE ANIMATION\nF + Control - TOGGLE FOLDING\n";
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  // Unbound commands are absent: 102 key lines and 10 heading lines.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 102 + 2 + 4 * 2 + 3);
  EXPECT_EQ(text.find("AZIPOD"), std::string::npos);

  // A command that loses its key leaves the help text.
  c.assign_key(120, 0);
  // The same string is passed again, so help_text has to replace its content; appending would
  // leave the earlier CONNING PANEL line in place.
  c.help_text(text);
  EXPECT_EQ(text.find("CONNING PANEL"), std::string::npos);
}

TEST(command_keys, rebuilding_the_command_keys_lets_a_later_key_win) {
  controls c;
  // Writes key_table directly, which leaves command_key stale until the rebuild. Numpad 5 is code
  // 101, above 'K' at 75, so it must be emptied first or it would win as the later key.
  c.key_table[VK_NUMPAD0 + 5] = 0;
  c.key_table['K'] = 1;
  c.rebuild_command_keys();
  EXPECT_EQ(c.command_key[0], 'K');
  c.key_table[key_shift_plane + 'K'] = 1;
  c.rebuild_command_keys();
  EXPECT_EQ(c.command_key[0], key_shift_plane + 'K');
}

TEST(joystick_tables, names_intervals_and_default_bindings) {
  controls c;
  EXPECT_EQ(c.axis_role_count, 22);
  EXPECT_EQ(c.button_action_count, 54);
  EXPECT_STREQ(c.role_names[0].data(), "Ailerons");
  EXPECT_STREQ(c.role_names[19].data(), "JetBucket");
  EXPECT_STREQ(c.role_names[21].data(), "Left Azipod");
  EXPECT_EQ(c.role_names[22][0], 0);
  EXPECT_STREQ(c.action_names[19].data(), "THROTTLE UP   ");
  EXPECT_STREQ(c.action_names[22].data(), "PROP PITCH DN ");
  EXPECT_STREQ(c.action_names[53].data(), "NIGHT VISION  ");
  // Action names are padded with spaces to 14 characters, so code comparing them must include the
  // padding.
  for (int k = 0; k < 54; ++k) EXPECT_EQ(std::string(c.action_names[static_cast<size_t>(k)].data()).size(), 14u) << k;
  EXPECT_EQ(c.action_names[54][0], 0);
  EXPECT_TRUE(c.head_tracking_on);
  EXPECT_EQ(c.background_input, 1);

  // Reset puts back bindings and scales, not the keyboard.
  c.role_source[3] = 7;
  c.action_button[2] = 300;
  c.axis_scale[7][7] = -2.0f;
  c.inputs_used[1] = 3;
  c.assign_key(1, 'K');
  c.reset_joystick_tables();
  EXPECT_EQ(c.role_source[3], 0);
  EXPECT_EQ(c.action_button[2], 3);
  EXPECT_EQ(c.axis_scale[7][7], 1.0f);
  EXPECT_EQ(c.inputs_used[1], 0);
  // The keyboard has its own reset, build_command_list, which the scheme file tests call next to
  // this one.
  EXPECT_EQ(c.command_key[0], 'K');
}

}  // namespace
