// Chat input: one line typed at the bottom right of the screen; Enter sends
// it to every other player of the session and echoes it on the user's own
// status line, and the dialog closes.
#include <cstdio>
#include <cstring>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/page_parts.h"
#include "network/netplay.h"
#include "platform/win/win.h"
#include "windows/sim_pages.h"

namespace {

// The edit field: slot 1 of the sixth rect slot array.
constexpr int32_t field_array = 5;
constexpr int32_t field_slot = 1;

// The GUI drops every keyboard hold once a fresh page is built: the field
// takes the keyboard on the page's first frame.
bool focus_pending = false;

// The GUI's editor on the empty field: typed keys go to the GUI, not to the
// vehicle.
void focus_field(gui_window* w) {
  gui_rect* field = w->rect_slot(field_array, field_slot);
  if (!field) return;
  field->set_text("");
  gui_context& c = g_gui_context;
  c.edit_buffer[0] = 0;
  c.caret = 0;
  c.multi_line_edit = 0;
  c.edit_mode = 1;
  c.edit_window = make_window_ref(w);
  w->focus = w->index_of(field) + 1;
}

void build(gui_window* w) {
  w->clear();
  w->open = 1;
  w->set_frame(-0.8f, -0.1f, 0.8f, 0.18f, wk_dialog);
  w->set_position(g_overlay.base_text_scale_x - 0.85f, 0.15f - g_overlay.base_text_scale_y);
  w->set_caption("Chat Input");
  gui_rect* field = add_rect(w, -0.78f, -0.08f, 0.78f, 0.08f, rk_edit, "");
  field->centred = 0;
  field->set_pressed_fill_colour(255, 255, 225, 255);
  w->set_rect_slot(field_array, field_slot, field);
  focus_field(w);
  focus_pending = true;
  w->frame_events = 1;
}

void enter(gui_window* w) {
  commit_edit();
  gui_rect* field = w->rect_slot(field_array, field_slot);
  netplay_session& s = g_netplay;
  // The chat body holds 127 bytes and its terminator; every byte of the
  // program's code page is one character, so the cut splits none.
  std::snprintf(s.chat.text, sizeof s.chat.text, "%s", field ? field->get_text() : "");
  s.send_scene_message(netplay_chat, every_player_slot);
  if (!s.player_name[0]) get_user_name(s.player_name, sizeof s.player_name);
  char text[netplay_name_size + netplay_text_size + 16];
  std::snprintf(text, sizeof text, "%.*s (me) - %.*s", static_cast<int>(strnlen(s.player_name, netplay_name_size)),
                s.player_name, static_cast<int>(strnlen(s.chat.text, netplay_text_size)), s.chat.text);
  g_world.set_status_text(text);
  if (field) field->set_text("");
  g_gui_context.edit_buffer[0] = 0;
  g_gui_context.caret = 0;
  w->open = 0;
}

}  // namespace

void chat_input_page(gui_window* window, int event) {
  switch (event) {
    case event_build: build(window); break;
    case event_reshown:
      window->open = 1;
      focus_field(window);
      break;
    case event_frame:
      if (focus_pending && window->open) focus_field(window);
      focus_pending = false;
      break;
    case event_enter: enter(window); break;
    case event_close:
      window->open = 0;
      if (resolve(g_gui_context.edit_window) == window) g_gui_context.drop_keyboard_holds();
      break;
    default: break;
  }
}
