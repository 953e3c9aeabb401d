// Keys the GUI holds stay out of the scene's key dispatch: a key captured by
// a page (the keyboard assignment waits for one) reaches only that page,
// also when the page lets go of the capture on that very key.
#include <gtest/gtest.h>

#include "app/globals.h"
#include "gui/gui.h"
#include "support_update.h"

namespace {

int captured = 0;

// Takes the key and ends the wait, as the assignment page does.
void assigning_page(gui_window*, int event) {
  if (event != event_enter) return;
  captured = g_gui_context.captured_key;
  g_gui_context.capture_window = {};
}

class gui_key_capture : public update_test {};

TEST_F(gui_key_capture, a_captured_key_runs_no_scene_command) {
  gui_window page;
  page.handler = assigning_page;
  captured = 0;
  g_world.info_mode = 1;
  g_gui_context.capture_window = make_window_ref(&page);
  set_key_state(VK_CONTROL, true);
  // Ctrl W is the status mode's key.
  g_scene.handle_window_message(nullptr, WM_KEYDOWN, static_cast<wparam>('W'), 0);
  set_key_state(VK_CONTROL, false);
  EXPECT_EQ(captured, 'W' + 0x200);
  EXPECT_EQ(g_world.info_mode, 1) << "the key was the page's alone";

  // Without a capture the same key reaches its command.
  set_key_state(VK_CONTROL, true);
  g_scene.handle_window_message(nullptr, WM_KEYDOWN, static_cast<wparam>('W'), 0);
  set_key_state(VK_CONTROL, false);
  EXPECT_EQ(g_world.info_mode, 2);
}

}  // namespace
