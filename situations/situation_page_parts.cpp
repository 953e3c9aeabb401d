// Elements, questions and speech the situation pages share.
#include <cstdio>
#include <cstring>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/page_parts.h"
#include "situations/situation.h"
#include "situations/situation_pages.h"
#include "windows/vehicle_page_parts.h"

namespace situation_parts {

namespace {
constexpr int32_t image_list_body = 487;
}

gui_rect* text_panel(gui_window* w, float x1, float y1, float x2, float y2, int32_t kind) {
  gui_rect* r = add_rect(w, x1, y1, x2, y2, kind, "");
  g_overlay.load_resource_texture(image_list_body, &r->texture, 0);
  // The text keeps its kind's colour, which the colour scheme gives
  // against the box's own fill: white text on the light boxes of the
  // default scheme could not be read.
  r->set_frame_colour(0, 92, 128, 255);
  r->framed = 1;
  r->multi_line = 1;
  r->centred = 0;
  r->left_aligned = 1;
  return r;
}

// The slot index is the command itself, which is how pressed_command finds its way back from a
// rectangle. Two buttons of one window must therefore not share a command. Image 0 means no icon.
gui_rect* button(gui_window* w, float x1, float y1, float x2, float y2, int32_t command, const char* text,
                 int32_t image) {
  gui_rect* r = add_rect(w, x1, y1, x2, y2, rk_button, text);
  if (image) g_overlay.load_resource_texture(image, &r->icon, 0);
  w->set_rect_slot(button_array, command, r);
  return r;
}

int32_t pressed_command(const gui_window* w) {
  const gui_rect* pressed = w->pressed_rect();
  // The search starts at 1 because 0 is the answer for no button. The null test matters: an empty
  // slot would otherwise match a null pressed rectangle.
  for (int32_t c = 1; pressed && c < slot_count; ++c)
    if (w->rect_slot(button_array, c) == pressed) return c;
  return 0;
}

gui_window* list_box(gui_window* w, float x1, float y1, float x2, float y2) {
  gui_window* list = add_list(w, x1, y1, x2, y2);
  if (gui_rect* body = list->find_rect_by_kind(rk_list_body))
    g_overlay.load_resource_texture(image_list_body, &body->texture, 0);
  return list;
}

// The child's rectangle travels through the shared record, so it is stored before the page opens.
// The next call overwrites it.
gui_window* open_child(gui_window* w, page_handler page, float x1, float y1, float x2, float y2) {
  situation& s = g_situation;
  s.child_x1 = x1;
  s.child_y1 = y1;
  s.child_x2 = x2;
  s.child_y2 = y2;
  w->open_page(page);
  return w->find_page(page);
}

// `format` must take exactly one string; a fixed question passes "" for it. Text beyond 199
// characters is cut.
void ask(gui_window* w, const char* caption, const char* format, const char* name, int32_t kind, int32_t code,
         const char* input) {
  char text[200];
  std::snprintf(text, sizeof text, format, name);
  root_of(w)->message_box(w, caption, text, kind, code, input);
}

// True means the question is open and the caller must wait for the answer under `code`. A host, or
// a player without a session, gets false and goes straight on.
bool ask_to_leave_session(gui_window* w, const char* name, int32_t code) {
  const netplay_session& session = g_netplay;
  if (session.is_host || !session.network_up) return false;
  ask(w, "Leave Session", "Loading a situation leaves the session - OK to load %s", name ? name : "", box_question,
      code);
  return true;
}

// The session is tested again because it may have ended while the question stood open; the result
// tells whether this call closed it.
bool leave_session_to_load() {
  if (g_netplay.is_host || !g_netplay.network_up) return false;
  g_netplay.close();
  return true;
}

void tell_session_left() {
  g_world.push_message("You have left the session");
  g_world.set_status_text("You have left the session");
}

void speak_longer(const gui_rect* notes, const gui_rect* summary) {
  const char* a = notes ? notes->get_text() : "";
  const char* b = summary ? summary->get_text() : "";
  // On equal lengths the notes are spoken.
  g_speech.speak(std::strlen(a) >= std::strlen(b) ? a : b);
}

}  // namespace situation_parts
