/*
 * Sends key messages into the scene and checks which command they run, mostly by the status line
 * it leaves. Shift and Ctrl select a plane of the key table, the virtual-key code selects the
 * entry in it, and the entry is a command number. The later tests cover what stops a key before
 * that lookup: a start screen, a GUI that holds the keyboard, or open menus. Key state and the
 * world are global, so modifiers are released and cases reset.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/globals.h"
#include "app/win_main.h"
#include "gui/main_pages.h"
#include "support_update.h"

namespace {

class key_dispatch_test : public update_test {
 protected:
  // One key press as the main window procedure passes it to the scene.
  static void press(int vk, bool shift = false, bool ctrl = false) {
    // The modifiers are not part of the message; they are read from the key state, so they must be
    // set before it and released after it.
    set_key_state(VK_SHIFT, shift);
    set_key_state(VK_CONTROL, ctrl);
    g_scene.handle_window_message(nullptr, WM_KEYDOWN, static_cast<wparam>(vk), 0);
    set_key_state(VK_SHIFT, false);
    set_key_state(VK_CONTROL, false);
  }
  static std::string status() { return g_world.status_text; }
};

TEST_F(key_dispatch_test, each_key_plane_reaches_its_command_with_its_status_line) {
  struct key_case {
    const char* what;
    int vk;
    bool shift, ctrl;
    const char* status;
  };
  // Shift and Ctrl together: no default key there, so the test binds one.
  g_controls.key_table[768 + 'K'] = 90;
  // Zoom texts show 1 / field of view after one step of 0.01: 1 / 0.99 = 1.01 and 1 / 1.01 = 0.99.
  const key_case cases[] = {
      {"plain F3: the field of view switch", VK_F1 + 2, false, false, "Normal FOV"},
      {"Ctrl F3: slower", VK_F1 + 2, false, true, "Sim rate x 0.9"},
      {"Ctrl F4: faster", VK_F1 + 3, false, true, "Sim rate x 2.0"},
      {"Shift J: sound", 'J', true, false, "Sound Disabled"},
      {"Ctrl J: joystick", 'J', false, true, "Joystick Control Enabled"},
      {"plain Z: zoom in", 'Z', false, false, "Zoom = 1.01"},
      {"plain X: zoom out", 'X', false, false, "Zoom = 0.99"},
      {"Shift and Ctrl K", 'K', true, true, "Zoom = 1.01"},
      {"plain K has no command", 'K', false, false, ""},
      {"Shift Z has no command", 'Z', true, false, ""},
  };
  for (const key_case& c : cases) {
    reset_world_for_update();
    // Bound again after the reset, so the case does not depend on what the reset does to the
    // table.
    g_controls.key_table[768 + 'K'] = 90;
    press(c.vk, c.shift, c.ctrl);
    EXPECT_EQ(status(), c.status) << c.what;
  }
}

TEST_F(key_dispatch_test, an_automatic_repeat_runs_only_the_commands_that_act_while_held) {
  struct repeat_case {
    const char* what;
    int vk;
    bool shift, ctrl;
    const char* status_after_repeats;
  };
  const repeat_case cases[] = {
      {"F3: the field of view switch", VK_F1 + 2, false, false, "Normal FOV"},
      {"Shift J: the sound switch", 'J', true, false, "Sound Disabled"},
      {"Ctrl J: the joystick switch", 'J', false, true, "Joystick Control Enabled"},
      {"Ctrl F4: the sim rate doubles once a press", VK_F1 + 3, false, true, "Sim rate x 2.0"},
      {"Z: the zoom steps on", 'Z', false, false, "Zoom = 1.03"},
  };
  // Windows' previous-state bit of a key-down.
  const lparam repeat = lparam{1} << 30;
  for (const repeat_case& c : cases) {
    reset_world_for_update();
    set_key_state(VK_SHIFT, c.shift);
    set_key_state(VK_CONTROL, c.ctrl);
    // One press and two repeats, with the modifiers held throughout. Zoom acts on all three,
    // giving 1 / 0.97 = 1.03; the sim rate stops at 2.0 where three doublings would give 8.0.
    for (int i = 0; i < 3; ++i)
      g_scene.handle_window_message(nullptr, WM_KEYDOWN, static_cast<wparam>(c.vk), i == 0 ? 0 : repeat);
    set_key_state(VK_SHIFT, false);
    set_key_state(VK_CONTROL, false);
    EXPECT_EQ(status(), c.status_after_repeats) << c.what;
  }
}

TEST_F(key_dispatch_test, sections_go_to_the_mouse_the_camera_and_the_executor) {
  press(VK_NUMPAD0 + 8);  // command 3: look up
  EXPECT_FLOAT_EQ(g_scene.pointer.look_pitch, 0.1f);
  // Camera movement scales with the frame time, so it is set before the key: 0.1 s at 20 per
  // second moves 2.
  g_world.frame_time = 0.1f;
  press(VK_HOME);  // command 6: forward
  EXPECT_FLOAT_EQ(g_scene.motion[2], 0.1f * 20.0f);
  press('W', false, true);  // command 79: the status mode
  EXPECT_EQ(g_world.info_mode, 2);
}

TEST_F(key_dispatch_test, keys_that_are_not_looked_up_and_commands_out_of_the_list) {
  struct unused_case {
    const char* what;
    int key_index;
    int32_t command;
    int vk;
  };
  // Command 80 is within the list, so in the first five cases the key itself must be what is
  // refused. The last three use a key that is looked up, and the number has to be checked at both
  // ends before it is used.
  const unused_case cases[] = {
      {"Shift itself", VK_SHIFT, 80, VK_SHIFT},
      {"Ctrl itself", VK_CONTROL, 80, VK_CONTROL},
      {"Alt", VK_MENU, 80, VK_MENU},
      {"Pause", VK_PAUSE, 80, VK_PAUSE},
      {"Caps Lock", VK_CAPITAL, 80, VK_CAPITAL},
      {"a command past the count", 'K', 121, 'K'},
      {"a number far past the table", 'K', 100000, 'K'},
      {"a negative number", 'K', -5, 'K'},
  };
  for (const unused_case& c : cases) {
    reset_world_for_update();
    g_controls.key_table[static_cast<size_t>(c.key_index)] = c.command;
    press(c.vk);
    EXPECT_STREQ(g_world.status_text, "") << c.what;
    EXPECT_FLOAT_EQ(g_scene.default_fov, 1.0f) << c.what;
  }
  // A virtual-key code beyond the table never indexes it.
  g_world.dispatch_key(g_controls, WM_KEYDOWN, 1023);
  // F3 gives a status text when pressed, so an empty one shows that a key-up runs no command.
  g_world.dispatch_key(g_controls, WM_KEYUP, VK_F1 + 2);
  EXPECT_STREQ(g_world.status_text, "");
}

TEST_F(key_dispatch_test, a_start_screen_or_a_keyboard_held_by_the_gui_keeps_keys_from_the_table) {
  struct hold_case {
    const char* what;
    // Sets the one condition under test on a freshly reset world.
    void (*hold)();
  };
  const hold_case cases[] = {
      {"start screen", [] { g_app.at_start_screen = 1; }},
      {"text field", [] { g_gui_context.edit_mode = 1; }},
      {"list focus", [] { g_gui_context.key_focus = 1; }},
      {"list typing", [] { g_gui_context.type_ahead_pending = 1; }},
  };
  for (const hold_case& c : cases) {
    reset_world_for_update();
    c.hold();
    press(VK_F1 + 2);
    // One wheel notch is 120, carried in the high word of the wparam.
    g_scene.handle_window_message(nullptr, WM_MOUSEWHEEL, static_cast<wparam>(120u << 16), 0);
    EXPECT_STREQ(g_world.status_text, "") << c.what;
    EXPECT_FLOAT_EQ(g_scene.fov, 1.0f) << c.what << ": the wheel stays with the GUI";
  }
  // The mouse still hears it.
  g_app.at_start_screen = 1;
  // The lparam packs y = 20 in the high word and x = 10 in the low word.
  g_scene.handle_window_message(nullptr, WM_MOUSEMOVE, 0, (20 << 16) | 10);
  EXPECT_EQ(g_scene.pointer.cursor_x, 10);
}

TEST_F(key_dispatch_test, the_main_window_passes_key_presses_to_the_scene) {
  window_class cls;
  cls.proc = main_window_proc;
  std::snprintf(cls.class_name, sizeof cls.class_name, "%s", "key_dispatch");
  ASSERT_TRUE(register_class(cls));
  hwnd w = create_window(0, "key_dispatch", "Marivane", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr);
  ASSERT_NE(w, nullptr);
  // A posted message waits in the queue, so nothing reaches the window procedure until the loop
  // below dispatches it.
  ASSERT_TRUE(post_message(w, WM_KEYDOWN, VK_F1 + 2, 0));
  win_msg msg;
  while (peek_message(&msg, nullptr, 0, 0, true)) dispatch_message(&msg);
  EXPECT_STREQ(g_world.status_text, "Normal FOV");
  // The window goes first, since a class cannot be unregistered while a window of it exists.
  destroy_window(w);
  unregister_class("key_dispatch");
  // The window's end posted the quit message; it is not this test's to keep.
  while (peek_message(&msg, nullptr, 0, 0, true)) {
  }
}

TEST_F(key_dispatch_test, while_f10_walks_the_menus_keys_steer_nothing) {
  // The menu bar must be the current page before F10, which Windows reports as a system key, can
  // move into it.
  g_gui.set_page(main_menu_bar);
  g_world.set_status_text("");
  g_scene.handle_window_message(nullptr, WM_SYSKEYDOWN, static_cast<wparam>(VK_F10), 0);
  ASSERT_TRUE(g_gui_context.holds_keyboard());
  press(VK_NUMPAD0 + 8);  // command 3: look up
  press('Z');             // zoom in
  press(VK_LEFT);
  EXPECT_FLOAT_EQ(g_scene.pointer.look_pitch, 0.0f);
  EXPECT_EQ(status(), "");
  // Escape is used up by leaving the menus and must not also open the quit page.
  press(VK_ESCAPE);
  EXPECT_FALSE(g_gui_context.holds_keyboard());
  EXPECT_EQ(g_gui.find_page(quit_page), nullptr);
  press('Z');
  // A single step from 1: had the earlier Z got through, this would read 1.02.
  EXPECT_EQ(status(), "Zoom = 1.01");
  // The GUI root is global, so its page, children and kind are put back for later tests.
  g_gui.set_page(nullptr);
  g_gui.clear();
  g_gui.kind = wk_dialog;
}

}  // namespace
