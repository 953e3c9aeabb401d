// The quit question, the About text and the key assignments: three small
// pages of the GUI root. About and Keys share a row of tabs (Keys, About,
// Manual) that reopen them through pending commands or open the manual.
#include <string>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/main_pages.h"
#include "gui/menu_bar.h"

namespace {

constexpr int32_t quit_bitmap = 177;
constexpr int32_t colour_keyed = 1;
constexpr int32_t about_text_resource = 175;
constexpr int32_t keys_command = 33;
constexpr int32_t about_command = 34;
// Page slot of the quit page: 0 while it holds no pause, else 1 plus the
// pause flag found when it took the pause.
constexpr int32_t pause_slot = 0;

gui_rect* add(gui_window* w, float x1, float y1, float x2, float y2, int32_t kind, const char* text = nullptr) {
  w->add_rect();
  gui_rect* r = w->last_rect();
  r->set_kind(x1, y1, x2, y2, kind);
  if (text) r->set_text(text);
  return r;
}

// ---------------------------------------------------------------- quit

void hold_pause(gui_window* w) {
  if (w->page_slot(pause_slot) == 0) w->set_page_slot(pause_slot, 1u + g_app.paused);
  g_app.paused = 1;
}

// Gives back the pause found when the page took it: a user's own pause
// outlives the question.
void restore_pause(gui_window* w) {
  const uint64_t held = w->page_slot(pause_slot);
  if (held == 0) return;
  g_app.paused = static_cast<uint8_t>(held - 1);
  w->set_page_slot(pause_slot, 0);
}

void build_quit(gui_window* w) {
  w->clear();
  w->open = 1;
  w->set_frame(-0.52f, -0.25f, 0.52f, 0.31f, wk_dialog_fixed);
  w->set_caption(g_app.product_name);
  w->set_rect_slot(0, 0, add(w, 0.07f, -0.2f, 0.49f, -0.08f, rk_picture_button_white, "No"));
  w->set_rect_slot(0, 1, add(w, -0.49f, -0.2f, -0.07f, -0.08f, rk_picture_button_white, "Yes"));
  add(w, -0.49f, -0.04f, 0.49f, 0.18f, rk_label, "Do you really want to quit");
  gui_rect* picture = add(w, 0.3f, -0.04f, 0.49f, 0.18f, rk_picture);
  g_overlay.load_resource_texture(quit_bitmap, &picture->texture, colour_keyed);
  picture->framed = 0;
  hold_pause(w);
}

void quit_yes(gui_window* w) {
  if (g_app.at_start_screen) {
    // The settings are written while the window still shows: when they
    // cannot be, a notice says so and the window closes once it is read.
    restore_pause(w);
    w->open = 0;
    if (g_scene.save_settings_before_exit()) post_quit_message(0);
    return;
  }
  g_world.end_cruise();
  w->set_page_slot(pause_slot, 0);
  g_app.paused = 0;
  w->open = 0;
}

void quit_no(gui_window* w) {
  restore_pause(w);
  w->open = 0;
}

// ---------------------------------------------------------------- about and keys

struct tab_places {
  float keys, about, manual;  // left edges, GUI units
};

constexpr float tab_width = 0.3f;

void add_tabs(gui_window* w, tab_places at) {
  w->set_rect_slot(0, 0, add(w, at.keys, -1.1f, at.keys + tab_width, -1.0f, rk_tab, "Keys"));
  w->set_rect_slot(0, 1, add(w, at.about, -1.1f, at.about + tab_width, -1.0f, rk_tab, "About"));
  w->set_rect_slot(0, 2, add(w, at.manual, -1.1f, at.manual + tab_width, -1.0f, rk_tab, "Manual"));
}

gui_window* add_text_box(gui_window* w, float half_width) {
  w->add_child();
  gui_window* box = w->last_child();
  box->set_frame(-half_width, -0.95f, half_width, 0.95f, wk_text_box);
  w->set_child_slot(0, 0, box);
  return box;
}

void on_tab(gui_window* w) {
  const gui_rect* pressed = w->pressed_rect();
  if (!pressed) return;
  if (pressed == w->rect_slot(0, 0)) {
    g_overlay.gui_command = keys_command;
  } else if (pressed == w->rect_slot(0, 1)) {
    g_overlay.gui_command = about_command;
  } else if (pressed == w->rect_slot(0, 2)) {
    // Nothing is reported when no manual opens; the page closes all the same.
    open_manual();
  } else {
    return;
  }
  w->open = 0;
}

void fill_keys_text(gui_window* w) {
  gui_window* box = w->child_slot(0, 0);
  if (!box || box->parent != w) return;
  std::string text;
  g_controls.help_text(text);
  box->set_box_text(text.c_str());
}

}  // namespace

void quit_page(gui_window* window, int event) {
  switch (event) {
    // A reused page asks again: it takes the pause as a new one does.
    case event_build:
    case event_reshown: build_quit(window); break;
    case event_click:
      if (window->pressed_rect() == window->rect_slot(0, 0))
        quit_no(window);
      else if (window->pressed_rect() == window->rect_slot(0, 1))
        quit_yes(window);
      break;
    case event_enter: quit_yes(window); break;
    case event_close: restore_pause(window); break;
    default: break;
  }
}

void about_page(gui_window* window, int event) {
  if (event == event_click) {
    on_tab(window);
    return;
  }
  if (event != event_build) return;
  window->clear();
  window->open = 1;
  window->set_frame(-1.0f, -1.0f, 1.0f, 1.08f, wk_dialog);
  window->set_caption("About");
  gui_window* box = add_text_box(window, 0.95f);
  if (gui_rect* text = box->find_rect_by_kind(rk_text)) {
    text->multi_line = 1;
    if (text->text) g_overlay.load_text_resource(about_text_resource, text->text.get(), static_cast<size_t>(text->text_size));
  }
  box->layout();
  add_tabs(window, {-0.95f, -0.6f, -0.25f});
}

void keys_page(gui_window* window, int event) {
  switch (event) {
    case event_build: {
      window->clear();
      window->open = 1;
      window->set_frame(-0.7f, -1.0f, 0.7f, 1.08f, wk_dialog);
      window->set_caption("Keys and controls");
      gui_window* box = add_text_box(window, 0.65f);
      if (gui_rect* text = box->find_rect_by_kind(rk_text)) text->font_2 = 1;
      fill_keys_text(window);
      add_tabs(window, {-0.65f, -0.32f, 0.01f});
      break;
    }
    // Shown again: assignments may have changed meanwhile.
    case event_reshown: fill_keys_text(window); break;
    case event_click: on_tab(window); break;
    default: break;
  }
}
