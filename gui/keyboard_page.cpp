// The "Keyboard buttons" page: every keyboard command with its key; a key
// pressed while a command is selected becomes its key. The page is the GUI's
// key-capture window while it is shown and no scheme question is open.
#include <string>

#include "app/globals.h"
#include "devices/controls.h"
#include "gui/gui.h"
#include "gui/main_pages.h"
#include "gui/page_parts.h"

namespace {

// The page's own event: fill the command list anew.
constexpr int event_refill = 15;
constexpr int32_t command_keys_help = 33;

enum rect_slot_index : int32_t { slot_set_defaults = 0, slot_clear_selected, slot_show_keys, slot_save, slot_load };
constexpr int32_t slot_commands = 0;

void take_capture(gui_window* w) { g_gui_context.capture_window = make_window_ref(w); }

void drop_capture(gui_window* w) {
  if (resolve(g_gui_context.capture_window) == w) g_gui_context.capture_window = {};
}

void refill(gui_window* w) {
  gui_window* list = w->child_slot(0, slot_commands);
  if (!list) return;
  list->clear_list();
  std::string text;
  for (int32_t j = 0; j < g_controls.command_count; ++j) {
    g_controls.command_key_text(j, text);
    list->add_list_item(text.c_str());
  }
}

int32_t selected_command(const gui_window* w) {
  const gui_window* list = w->child_slot(0, slot_commands);
  const int32_t row = list ? list->selected_list_index() : -1;
  return row >= 0 && row < g_controls.command_count ? row + 1 : 0;
}

void build(gui_window* w) {
  w->clear();
  w->open = 1;
  w->set_frame(-0.9f, -1.0f, 0.9f, 1.08f, wk_dialog);
  w->set_caption("Keyboard buttons");
  struct button {
    int32_t slot;
    float y1, y2;
    const char* text;
  };
  constexpr button buttons[] = {{slot_set_defaults, 0.76f, 0.88f, "Set Defaults"},
                                {slot_clear_selected, 0.6f, 0.72f, "Clear Selected"},
                                {slot_show_keys, 0.44f, 0.56f, "Show Keys"},
                                {slot_save, 0.28f, 0.4f, "Save Keys"},
                                {slot_load, 0.12f, 0.24f, "Load Keys"}};
  for (const button& b : buttons)
    w->set_rect_slot(0, b.slot, add_rect(w, 0.35f, b.y1, 0.8f, b.y2, rk_picture_button_white, b.text));
  gui_rect* hint = add_rect(w, -0.8f, -0.95f, 0.3f, -0.75f, rk_label,
                            "To assign a key, select the action on the listbox\nand then press the key you wish to assign.");
  hint->framed = 1;
  hint->multi_line = 1;
  add_rect(w, -0.8f, 0.8f, 0.3f, 0.88f, rk_heading, "Button Assignments");
  w->set_child_slot(0, slot_commands, add_list(w, -0.8f, -0.7f, 0.3f, 0.8f));
  add_tab_row(w, options_tab_row, -1.1f, -1.0f);
  refill(w);
  take_capture(w);
}

// A page that hides itself lets the keyboard go: keys pressed on a sister
// page or in the scene must not bind a row nobody sees.
void hide(gui_window* w) {
  w->open = 0;
  drop_capture(w);
}

void click(gui_window* w) {
  const gui_rect* pressed = w->pressed_rect();
  if (!pressed) return;
  if (click_tab_row(w, options_tab_row)) {
    drop_capture(w);
    return;
  }
  if (pressed == w->rect_slot(0, slot_show_keys)) {
    g_overlay.gui_command = command_keys_help;
    hide(w);
  } else if (pressed == w->rect_slot(0, slot_set_defaults)) {
    g_controls.build_command_list();
    refill(w);
  } else if (pressed == w->rect_slot(0, slot_clear_selected)) {
    if (const int32_t command = selected_command(w)) g_controls.assign_key(command, 0);
    refill(w);
  } else if (pressed == w->rect_slot(0, slot_save)) {
    drop_capture(w);
    ask_scheme_save(w, "Save Keyboard Scheme");
  } else if (pressed == w->rect_slot(0, slot_load)) {
    drop_capture(w);
    ask_scheme_load(w, "Load Keyboard Scheme");
  }
}

void key_pressed(gui_window* w) {
  const int32_t command = selected_command(w);
  if (!command) return;
  g_controls.assign_key(command, g_gui_context.captured_key);
  refill(w);
}

// Whatever the answer, the page takes the keyboard back: a question
// answered with no would otherwise leave the page deaf until rebuilt.
void answered(gui_window* w) {
  if (apply_scheme_answer() == scheme_load_code) refill(w);
  if (w->open) take_capture(w);
}

}  // namespace

void keyboard_page(gui_window* window, int event) {
  switch (event) {
    case event_build: build(window); break;
    case event_click: click(window); break;
    case event_reshown: take_capture(window); break;
    case event_close: drop_capture(window); break;
    case event_enter: key_pressed(window); break;
    case event_answered: answered(window); break;
    case event_refill: refill(window); break;
    default: break;
  }
}
