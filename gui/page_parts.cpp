// Building blocks the dialog pages share, and the option pages' tab row.
#include "gui/page_parts.h"

#include <string>

#include "app/globals.h"
#include "devices/controls.h"
#include "gui/gui.h"
#include "platform/gfx/gfx_device.h"

namespace {

// Pixels of viewport height at which the height-sharing pages have scale 1.
constexpr float reference_height = 780.0f;

// A tab added here also needs the count in options_tab_row raised, since adding and clicking the
// row both go by that count.
constexpr page_tab option_tabs[] = {{"Video", 5}, {"Sound", 6}, {"Joystick", 7}, {"Buttons", 8}, {"Keyboard", 9}};

}  // namespace

// The tabs sit after the pages' own controls in slot array 6, which no option
// page uses for anything else.
const tab_row options_tab_row{option_tabs, 5, -0.75f, 0.27f, 0.3f, 6, 0};

// The new rect is fetched back as the window's last one, so nothing else may be added between the
// two calls.
gui_rect* add_rect(gui_window* w, float x1, float y1, float x2, float y2, int32_t kind, const char* text) {
  w->add_rect();
  gui_rect* r = w->last_rect();
  r->set_kind(x1, y1, x2, y2, kind);
  if (text) r->set_text(text);
  return r;
}

gui_window* add_control(gui_window* w, float x1, float y1, float x2, float y2, int32_t kind) {
  w->add_child();
  gui_window* c = w->last_child();
  c->set_frame(x1, y1, x2, y2, kind);
  return c;
}

gui_window* add_list(gui_window* w, float x1, float y1, float x2, float y2) {
  return add_control(w, x1, y1, x2, y2, wk_list_box);
}

gui_window* add_slider(gui_window* w, float x1, float y1, float x2, float y2, float value) {
  gui_window* s = add_control(w, x1, y1, x2, y2, wk_slider);
  s->set_slider_value(value);
  return s;
}

void add_tab_row(gui_window* w, const tab_row& row, float y1, float y2) {
  for (int32_t i = 0; i < row.count; ++i) {
    // The third option tab starts at -0.75 + 0.3 * 2 = -0.15 and ends at 0.12, leaving a gap of
    // 0.03 before the next.
    const float x1 = row.x0 + row.step * static_cast<float>(i);
    w->set_rect_slot(row.array, row.first_slot + i, add_rect(w, x1, y1, x1 + row.width, y2, rk_tab, row.tabs[i].text));
  }
}

bool click_tab_row(gui_window* w, const tab_row& row) {
  const gui_rect* pressed = w->pressed_rect();
  // Without this test, a slot holding null would equal the null press and pass for a clicked tab.
  if (!pressed) return false;
  for (int32_t i = 0; i < row.count; ++i) {
    if (pressed != w->rect_slot(row.array, row.first_slot + i)) continue;
    g_overlay.gui_command = row.tabs[i].command;
    w->open = 0;
    return true;
  }
  return false;
}

// This only puts the question up; apply_scheme_answer later recognises the answer by the code
// passed here.
void ask_scheme_save(gui_window* w, const char* caption) {
  g_gui.message_box(w, caption, "Save scheme to file", 2, scheme_save_code, "Defaults");
}

void ask_scheme_load(gui_window* w, const char* caption) {
  g_gui.message_box(w, caption, "Select file to load", 4, scheme_load_code, "*.cfg");
}

int32_t apply_scheme_answer() {
  const overlay& o = g_overlay;
  // The tag test keeps the answer to some other question from writing or reading a scheme file.
  if (!o.message_answer || (o.message_tag != scheme_save_code && o.message_tag != scheme_load_code)) return 0;
  std::string path;
  // The typed name is checked before any file is touched, and path is set by the same call.
  if (!scheme_file_name(o.message_input, path)) {
    g_world.set_status_text("A scheme name is one plain file name");
    return 0;
  }
  // Only the two scheme codes get this far, so the other branch is always a load.
  if (o.message_tag == scheme_save_code)
    g_controls.write_file(path.c_str());
  else
    g_controls.read_file(path.c_str());
  return o.message_tag;
}

void set_bezel_frame(gui_window* w, float x1, float y1, float x2, float y2, const char* caption) {
  w->set_frame(x1, y1, x2, y2, wk_dialog);
  if (gui_rect* back = w->find_rect_by_kind(rk_background)) {
    // Changing the kind turns the background rect itself into the picture, so no extra rect is
    // added.
    back->set_kind(x1, y1, x2, y2, rk_picture);
    back->set_fill_colour(63, 63, 63, 191);
    g_overlay.load_resource_texture(image_bezel, &back->texture, 0);
    back->filled = back->framed = back->bevelled = 0;
  }
  if (gui_rect* title = w->find_rect_by_kind(rk_caption)) {
    title->set_kind(x1, y1, x2, y2, rk_caption);
    title->set_fill_colour(127, 127, 127, 255);
    title->set_text(caption);
    title->filled = title->framed = title->bevelled = title->centred = title->left_aligned = 0;
  }
  if (gui_rect* size = w->find_rect_by_kind(rk_size_box)) {
    size->set_frame_colour(255, 255, 255, 255);
    size->filled = size->visible = 0;
  }
  if (gui_rect* close = w->find_rect_by_kind(rk_close_box)) {
    close->set_frame_colour(255, 255, 255, 255);
    close->filled = 0;
  }
}

float height_share_scale() {
  gfx_viewport viewport{};
  // A height of 0 also falls through to 1, as it would shrink the page to nothing; 1170 pixels
  // give 1.5.
  if (g_app.device && g_app.device->get_viewport(&viewport) == S_OK && viewport.height > 0)
    return static_cast<float>(viewport.height) / reference_height;
  return 1.0f;
}

void place_top_right(gui_window* w, float x2, float y2, float s) {
  w->set_scale(s, s);
  // The corner lies x2 * s from the window's origin once scaled, so that much is taken off the
  // screen edge: 0.3 at scale 1.5 puts the origin 0.45 to its left.
  w->set_position(g_overlay.base_text_scale_x - x2 * s, g_overlay.base_text_scale_y - y2 * s);
}

gui* root_of(gui_window* w) {
  while (w && w->parent) w = w->parent;
  // The cast gives null both for a null window and for a topmost window that is not a gui, and
  // either way g_gui is used.
  gui* root = dynamic_cast<gui*>(w);
  return root ? root : &g_gui;
}
