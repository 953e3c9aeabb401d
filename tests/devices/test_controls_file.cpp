/*
 * These tests save the controls to a text scheme file and read them back, with virtual joysticks
 * standing in for hardware. A file holds the joystick names, then the role and button bindings,
 * the axis lines and the keyboard block. The joystick blocks apply only when the connected
 * joysticks match the saved names in number and order, while the keyboard block applies
 * regardless. Tests that compare tables first put the defaults back, so that a read which did
 * nothing could not pass. Malformed values must be skipped without disturbing the blocks that
 * follow.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/globals.h"
#include "devices/controls.h"
#include "platform/fs/fs.h"
#include "support_devices.h"
#include "support_virtual_joysticks.h"

namespace {

// Shared set-up for the scheme file tests. A test calls connect when it needs joysticks; without
// it the controls have none.
class scheme_file_test : public ::testing::Test {
 protected:
  // Both message texts are global, so they are emptied here to keep a message of an earlier test
  // from satisfying a later one.
  void SetUp() override {
    g_app.log_text[0] = 0;
    g_world.status_text[0] = 0;
  }
  void TearDown() override {
    // The controls let go of their devices before the virtual joysticks behind them are detached;
    // connect keeps the same order.
    c.release_devices();
    pads.detach_all();
  }
  // Virtual joysticks in this order, opened as at start-up.
  void connect(std::initializer_list<const char*> names, bool keep_bindings) {
    c.release_devices();
    pads.detach_all();
    for (const char* name : names) {
      // "Pad One" has every axis and a hat, the others three axes.
      const bool full = std::strcmp(name, "Pad One") == 0;
      // A failed ASSERT only returns from connect, not from the test that called it; the test
      // itself goes on and is marked as failed.
      ASSERT_TRUE(pads.attach(name, full ? 8 : 3, full ? 32 : 12, full ? 1 : 0));
    }
    EXPECT_EQ(c.init_devices(keep_bindings), S_OK);
    ASSERT_EQ(c.joystick_count, static_cast<int32_t>(names.size()));
  }
  // Bindings unlike the defaults, keyboard included.
  void change_bindings() {
    // A source code is the joystick's index times 256 plus a one-based input number, so 256 + 8 is
    // input 8 of joystick 1, and the plain 4 below is input 4 of joystick 0.
    c.role_source[5] = 256 + 8;  // "Prop Pitch" on slider 2 of the second joystick
    c.role_source[21] = 4;
    c.action_button[19] = 256 + 12;
    c.action_button[63] = 32;
    // Adds bit 7 to the mask 0x7 found for the second joystick. The result, 0x87, is the 135
    // expected in the saved axis line.
    c.inputs_used[1] |= 0x80;
    c.axis_scale[1][0] = -0.5f;
    // More digits than the file keeps: it is written as 0.123457, so this value tests the
    // rounding.
    c.axis_scale[7][1] = 0.123456789f;
    c.axis_scale[3][0] = -2.25f;
    c.assign_key(93, 768 + 'K');
    c.assign_key(64, 0);
  }

  // Members are destroyed in reverse order, so the controls go first and the joysticks and folder
  // outlive them.
  device_test_folder folder;
  virtual_joysticks pads;
  controls c;
};

TEST_F(scheme_file_test, found_inputs_of_the_virtual_joysticks) {
  connect({"Pad One", "Pad Two"}, false);
  // Seven axes found (the eighth, a second slider, never is) and the hat.
  EXPECT_EQ(c.inputs_found[0], 0x17F);
  // Bit n stands for input n + 1. Three axes give 0x7; on "Pad One" bits 0 to 6 are the axes and
  // bit 8 the hat, which makes 0x17F, or 383 in the file.
  EXPECT_EQ(c.inputs_found[1], 0x7);
  EXPECT_EQ(c.inputs_used[0], 0x17F);
  EXPECT_EQ(c.role_source[0], 1);
  EXPECT_EQ(c.role_source[1], 2);
  EXPECT_EQ(c.role_source[2], 3);
  EXPECT_EQ(c.role_source[3], 6);
  char name[64];
  EXPECT_TRUE(c.joystick_name(1, name, sizeof name));
  EXPECT_STREQ(name, "Pad Two");
  // An index past the last joystick must also empty the buffer, which still holds "Pad Two" from
  // the call before.
  EXPECT_FALSE(c.joystick_name(2, name, sizeof name));
  EXPECT_STREQ(name, "");
}

TEST_F(scheme_file_test, a_saved_scheme_loads_back_the_same_tables) {
  connect({"Pad One", "Pad Two"}, false);
  change_bindings();
  const controls saved = c;
  ASSERT_TRUE(c.write_file("mine.cfg"));
  const std::string text = folder.read("mine.cfg");
  // Each action line pairs a role's source with an action's button, both taken at the same index:
  // "6 4" is role 3 on input 6 and action 3 on button 4.
  EXPECT_EQ(text.rfind("2\t[joysticks_num]\nPad One\nPad Two\n\n64\t[joystick_actions]\n1\t1\n2\t2\n3\t3\n6\t4\n", 0),
            0u);
  // One line per joystick: the mask of used inputs in decimal, then its eight axis scales.
  // axis_scale is indexed by axis first, so [1][0] lands second on the first line.
  EXPECT_NE(text.find("\n8\t[joystick_axes]\n383\t1\t-0.5\t1\t-2.25\t1\t1\t1\t1\n135\t1\t1\t1\t1\t1\t1\t1\t0.123457\n"),
            std::string::npos);
  EXPECT_NE(text.find("\n\n120\t[kbd_actions]\n0\t101\n"), std::string::npos);
  // Keyboard lines hold the zero-based command and its key code. 582 is 512 + 70, Ctrl+F, and 67
  // is 'C' for command 120.
  EXPECT_EQ(text.substr(text.size() - 16), "\n118\t582\n119\t67\n");

  // Both resets are needed, one for the joystick tables and one for the keyboard, so that equality
  // below can only come from the file.
  c.reset_joystick_tables();
  c.build_command_list();
  ASSERT_TRUE(c.read_file("mine.cfg"));
  EXPECT_EQ(c.role_source, saved.role_source);
  EXPECT_EQ(c.action_button, saved.action_button);
  EXPECT_EQ(c.inputs_used, saved.inputs_used);
  EXPECT_EQ(c.key_table, saved.key_table);
  EXPECT_EQ(c.command_key, saved.command_key);
  // Six significant digits can be off by 5e-6 of the value at most, hence a tolerance relative to
  // each scale.
  for (size_t a = 0; a < joystick_axis_count; ++a)
    for (size_t j = 0; j < joystick_capacity; ++j)
      EXPECT_NEAR(c.axis_scale[a][j], saved.axis_scale[a][j], 5e-6f * std::fabs(saved.axis_scale[a][j])) << a << j;
  EXPECT_EQ(c.axis_scale[1][0], -0.5f);
  EXPECT_EQ(c.axis_scale[7][1], 0.123457f);
}

TEST_F(scheme_file_test, other_joysticks_or_another_order_change_only_the_keyboard) {
  connect({"Pad One", "Pad Two"}, false);
  change_bindings();
  ASSERT_TRUE(c.write_file("mine.cfg"));
  const controls saved = c;
  // The same joysticks swapped, one missing, and one of another name: each has to count as a
  // mismatch.
  const std::initializer_list<const char*> others[] = {{"Pad Two", "Pad One"}, {"Pad One"}, {"Pad One", "Pad Three"}};
  for (const auto& names : others) {
    connect(names, true);
    c.reset_joystick_tables();
    c.build_command_list();
    // Taken after the resets, so it holds the defaults that the joystick tables must still show
    // once the file is read.
    const controls before = c;
    ASSERT_TRUE(c.read_file("mine.cfg"));
    EXPECT_EQ(c.role_source, before.role_source) << *names.begin() << names.size();
    EXPECT_EQ(c.action_button, before.action_button);
    EXPECT_EQ(c.inputs_used, before.inputs_used);
    EXPECT_EQ(c.axis_scale, before.axis_scale);
    EXPECT_EQ(c.key_table, saved.key_table);
    EXPECT_EQ(c.command_key, saved.command_key);
  }
}

TEST_F(scheme_file_test, without_a_joystick_only_the_keyboard_block_is_written) {
  c.assign_key(1, 0);
  ASSERT_TRUE(c.write_file("defaults.cfg"));
  const std::string text = folder.read("defaults.cfg");
  // The file opens with the blank line that otherwise separates blocks. Command 1, cleared above,
  // is written with key 0 instead of being left out.
  EXPECT_EQ(text.rfind("\n120\t[kbd_actions]\n0\t0\n1\t98\n", 0), 0u);
}

TEST_F(scheme_file_test, a_keyboard_block_lacking_commands_leaves_them_without_keys) {
  // Lists commands 1 to 3 only, the second with an explicit 0. Reading replaces the whole
  // keyboard, so the defaults of all the others, such as 'C' for command 120, must go too.
  folder.write("few.cfg", "3\t[kbd_actions]\n0\t65\n1\t0\n2\t66\n");
  ASSERT_TRUE(c.read_file("few.cfg"));
  EXPECT_EQ(c.command_key[0], 65);
  EXPECT_EQ(c.key_table[65], 1);
  EXPECT_EQ(c.command_key[1], 0);
  EXPECT_EQ(c.key_table[66], 3);
  EXPECT_EQ(c.command_key[3], 0);
  EXPECT_EQ(c.key_table[VK_NUMPAD0 + 5], 0);
  EXPECT_EQ(c.key_table['C'], 0);
}

TEST_F(scheme_file_test, values_outside_the_tables_are_skipped_and_the_rest_applies) {
  connect({"Pad One"}, true);
  struct malformed_case {
    const char* what;
    std::string text;
    bool (*holds)(const controls&);
  };
  const std::string names = "1\t[joysticks_num]\nPad One\n";
  // Most texts end in a valid keyboard block, whose binding shows that the reader found its place
  // again after the bad part. Values are separated by spaces here and by tabs in saved files; both
  // must be read.
  const malformed_case cases[] = {
      {"a joystick count above 8 never matches; the keyboard still applies",
       "9\t[joysticks_num]\nPad One\n1\n2\n3\n4\n5\n6\n7\n2\t[joystick_actions]\n7 7\n7 7\n1\t[kbd_actions]\n0 75\n",
       [](const controls& k) { return k.role_source[0] == 0 && k.key_table[75] == 1; }},
      {"action pairs beyond 64",
       names + "66\t[joystick_actions]\n" + [] {
         std::string body;
         for (int i = 0; i < 66; ++i) body += std::to_string(i + 1) + " 5\n";
         return body;
       }() + "1\t[kbd_actions]\n0 75\n",
       [](const controls& k) { return k.role_source[63] == 64 && k.action_button[63] == 5 && k.key_table[75] == 1; }},
      {"axis lines beyond 8",
       names + "10\t[joystick_axes]\n" + [] {
         std::string body;
         // Nine numbers a line: the mask, seven scales of 2 and a last scale of -3, so joystick 7
         // must end with mask 7 and -3 on axis 7.
         for (int j = 0; j < 10; ++j) body += std::to_string(j) + " 2 2 2 2 2 2 2 -3\n";
         return body;
       }() + "1\t[kbd_actions]\n0 75\n",
       [](const controls& k) { return k.inputs_used[7] == 7 && k.axis_scale[7][7] == -3.0f && k.key_table[75] == 1; }},
      {"command and key indices outside the tables",
       "5\t[kbd_actions]\n256 65\n-1 75\n3 1024\n4 -5\n5 67\n",
       [](const controls& k) {
         // Commands 256 and -1 and keys 1024 and -5 lie outside the tables. Commands 4 and 5 end
         // without a key, and the valid last line still gives 'C' to command 6.
         return k.key_table[65] == 0 && k.key_table[75] == 0 && k.command_key[3] == 0 && k.command_key[4] == 0 &&
                k.key_table[67] == 6;
       }},
      {"codes naming a joystick above 7 or beyond 16 bits",
       names + "3\t[joystick_actions]\n2048 2049\n65537 -1\n9 10\n1\t[joystick_axes]\n70000 1 1 1 1 1 1 1 1\n",
       [](const controls& k) {
         // 2048 is 8 * 256, a ninth joystick. Cut to 16 bits, 65537 would become 1 and pass as a
         // valid source, so the range has to be tested before narrowing. The valid pair "9 10" on
         // the third line still applies.
         return k.role_source[0] == 0 && k.action_button[0] == 1 && k.role_source[1] == 0 && k.action_button[1] == 2 &&
                k.role_source[2] == 9 && k.action_button[2] == 10 && k.inputs_used[0] == 0;
       }},
      {"a negative count reads nothing", "-4\t[kbd_actions]\n0 75\n1\t[kbd_actions]\n0 67\n",
       [](const controls& k) { return k.key_table[75] == 0 && k.key_table[67] == 1; }},
      {"a count running past the numbers gives the line back",
       "50\t[kbd_actions]\n0 75\n1\t[kbd_actions]\n2 67\n",
       [](const controls& k) { return k.key_table[75] == 0 && k.key_table[67] == 3; }},
      {"a line longer than 255 characters is cut and reading goes on",
       std::string(300, 'x') + "\n1\t[kbd_actions]" + std::string(300, 'y') + "\n0 75\n",
       [](const controls& k) { return k.key_table[75] == 1; }},
      {"a header past the 255th character is not seen",
       "1" + std::string(260, ' ') + "[kbd_actions]\n0 75\n",
       [](const controls& k) { return k.key_table[75] == 0 && k.key_table['C'] == 120; }},
  };
  for (const malformed_case& m : cases) {
    // The controls are shared by all cases, so each begins from the defaults again.
    c.reset_joystick_tables();
    c.build_command_list();
    folder.write("odd.cfg", m.text);
    ASSERT_TRUE(c.read_file("odd.cfg"));
    EXPECT_TRUE(m.holds(c)) << m.what;
  }
}

TEST_F(scheme_file_test, a_missing_file_changes_nothing) {
  const controls before = c;
  EXPECT_FALSE(c.read_file("none.cfg"));
  EXPECT_EQ(c.key_table, before.key_table);
}

TEST_F(scheme_file_test, typed_names_become_plain_file_names) {
  struct name_case {
    const char* typed;
    const char* path;  // null: refused
  };
  const name_case cases[] = {
      {"", "defaults.cfg"},  {"Defaults", "Defaults.cfg"}, {"my boat", "my boat.cfg"}, {"a/b", nullptr},
      {"a\\b", nullptr},     {"..", nullptr},              {"..\\qorn", nullptr},      {"/etc/x", nullptr},
  };
  for (const name_case& k : cases) {
    // Filled beforehand to show that a refused name empties the path instead of leaving the old
    // one.
    std::string path = "left over";
    EXPECT_EQ(scheme_file_name(k.typed, path), k.path != nullptr) << k.typed;
    EXPECT_EQ(path, k.path ? k.path : "") << k.typed;
  }
  std::string path;
  EXPECT_TRUE(scheme_file_name(nullptr, path));
  EXPECT_EQ(path, "defaults.cfg");
}

TEST_F(scheme_file_test, a_save_that_cannot_write_says_so_and_keeps_the_old_file) {
  folder.write("kept.cfg", "1\t[kbd_actions]\n0 66\n");
  ASSERT_TRUE(fs_set_read_only(folder.path() + "/kept.cfg", true));
  EXPECT_FALSE(c.write_file("kept.cfg"));
  // Made writable again before the folder is cleaned up; the content check then shows that the
  // failed save did not truncate the file.
  fs_set_read_only(folder.path() + "/kept.cfg", false);
  EXPECT_EQ(folder.read("kept.cfg"), "1\t[kbd_actions]\n0 66\n");
  EXPECT_STREQ(g_world.status_text, "Failed to save kept.cfg");
  EXPECT_NE(std::strstr(g_app.log_text, "Failed to save kept.cfg\n"), nullptr);
  EXPECT_FALSE(c.write_file("no_such_folder\\x.cfg"));
  EXPECT_STREQ(g_world.status_text, "Failed to save no_such_folder/x.cfg") << "the path as this system spells it";
}

}  // namespace
