// Choosing a situation to start or load, and naming one to save: the
// situation files of "situations\" listed by name, with the picture saved
// beside each.
#include <cstdio>
#include <cstring>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/start_screen.h"
#include "situations/situation_pages.h"

namespace {

constexpr const char* situation_pattern = "situations\\*.txt";
// The question the save page asks, told apart from others by this tag.
constexpr int32_t tag_save_name = 1;
// Box kinds: a notice, and a question for a line of text.
constexpr int32_t box_notice = 1;
constexpr int32_t box_text = 2;

enum slot : int32_t { slot_start = 0, slot_cancel, slot_preview };

gui* root_gui(gui_window* w) {
  while (w && w->parent) w = w->parent;
  gui* root = dynamic_cast<gui*>(w);
  return root ? root : &g_gui;
}

gui_window* list_of(gui_window* w) { return w->child_slot(0, 0); }

void show_preview(gui_window* w) {
  gui_rect* preview = w->rect_slot(0, slot_preview);
  gui_window* list = list_of(w);
  if (!preview || !list) return;
  const char* name = list->selected_item_text();
  char path[300];
  if (name && name[0] && std::snprintf(path, sizeof path, "situations\\%s.jpg", name) < static_cast<int>(sizeof path))
    g_overlay.reload_texture(path, &preview->texture);
  else
    gui_rect::assign_texture(&preview->texture, nullptr);
}

void build_choice(gui_window* w, const char* caption) {
  w->set_frame(-0.85f, -0.75f, 0.85f, 0.8f, wk_dialog);
  w->set_caption(caption);
  w->add_child();
  gui_window* list = w->last_child();
  list->set_frame(-0.8f, -0.5f, -0.05f, 0.65f, wk_list_box);
  list->fill_list_from_files(situation_pattern, false, nullptr);
  list->sort_list();
  if (list->list_item_count() > 0) list->select_list_item(0);
  w->set_child_slot(0, 0, list);

  w->add_rect();
  gui_rect* r = w->last_rect();
  r->set_kind(0.0f, -0.15f, 0.8f, 0.5f, rk_picture);
  w->set_rect_slot(0, slot_preview, r);
  w->add_rect();
  r = w->last_rect();
  r->set_kind(-0.8f, -0.7f, -0.3f, -0.58f, rk_picture_button_white);
  r->set_text("Start");
  w->set_rect_slot(0, slot_start, r);
  w->add_rect();
  r = w->last_rect();
  r->set_kind(0.3f, -0.7f, 0.8f, -0.58f, rk_picture_button_white);
  r->set_text("Cancel");
  w->set_rect_slot(0, slot_cancel, r);
  w->open = 1;
  show_preview(w);
}

void start_chosen(gui_window* w) {
  gui_window* list = list_of(w);
  const char* name = list ? list->selected_item_text() : nullptr;
  if (!name || !name[0]) {
    root_gui(w)->message_box(w, "Selection Error", "No situation was selected", box_notice, 0, "");
    return;
  }
  char path[300];
  if (std::snprintf(path, sizeof path, "situations\\%s.txt", name) >= static_cast<int>(sizeof path)) return;
  g_world.play_sound(4, 0);
  if (start_cruise_from_file(w, path)) w->open = 0;
}

// One page for both: the situation chosen is started as the start screen's
// Resume starts the last position.
void choice_page(gui_window* w, int event, const char* caption) {
  switch (event) {
    case event_build: build_choice(w, caption); break;
    case event_reshown: build_choice(w, caption); break;
    case event_child_changed: show_preview(w); break;
    case event_click: {
      const gui_rect* pressed = w->pressed_rect();
      if (!pressed) break;
      if (pressed == w->rect_slot(0, slot_start))
        start_chosen(w);
      else if (pressed == w->rect_slot(0, slot_cancel))
        w->open = 0;
      break;
    }
    default: break;
  }
}

}  // namespace

bool valid_situation_name(const char* name) {
  if (!name || !name[0]) return false;
  if (std::strstr(name, "..")) return false;
  for (const char* p = name; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c < 32 || c == 127 || c == '/' || c == '\\' || c == ':' || c == '@') return false;
  }
  return true;
}

void load_situation_page(gui_window* window, int event) { choice_page(window, event, "Load Situation"); }

void select_situation_page(gui_window* window, int event) { choice_page(window, event, "Select Situation"); }

void save_situation_page(gui_window* window, int event) {
  switch (event) {
    case event_build:
    case event_reshown:
      // Nothing of its own to show: the hidden page only owns the question.
      window->clear();
      window->reset(0, 0, 0, 0, wk_dialog);
      window->open = 0;
      root_gui(window)->message_box(window, "Save Situation", "Name of the situation:", box_text, tag_save_name, "");
      break;
    case event_answered: {
      const overlay& o = g_overlay;
      if (o.message_tag != tag_save_name || o.message_answer != 1) break;
      char name[overlay_text_size];
      const size_t length = strnlen(o.message_input, sizeof name - 1);
      std::memcpy(name, o.message_input, length);
      name[length] = 0;
      if (!valid_situation_name(name)) {
        root_gui(window)->message_box(window, "Save Situation",
                                      "A situation name is one file name: no separator, \"..\", \"@\" or control "
                                      "character",
                                      box_notice, 0, "");
        break;
      }
      char path[overlay_text_size + 32];
      std::snprintf(path, sizeof path, "situations\\%s.txt", name);
      if (!g_scene.save_situation(path, "", true))
        root_gui(window)->message_box(window, "Save Situation", "The situation could not be saved", box_notice, 0,
                                      "");
      break;
    }
    default: break;
  }
}
