// The "Panel Selection" page: a small window stuck to the top right corner
// listing the panel descriptions of the panels folder; a choice becomes the
// scene's cockpit panel, "Default Panel" the own vehicle's own.
#include <cstdio>
#include <cstring>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/main_pages.h"
#include "gui/page_parts.h"
#include "platform/fs/fs.h"

namespace {

constexpr int32_t click_sound = 4;
constexpr float panel_row_height = 1.35f;
// row_style's place of `font_5`.
constexpr size_t row_style_font_5 = 5;

enum rect_slot_index : int32_t { slot_default_panel = 0 };
constexpr int32_t slot_panels = 0;

// Panel names whose file path fits the scene's panel file name; a longer one
// would be cut and load some other file.
void fill_panels(gui_window* list) {
  const size_t room = sizeof g_scene.current_panel_file - 1;
  char name[fs_max_name];
  for (const fs_find_data& d : fs_find_all("panels\\*.cfg", fs_find_dots::no)) {
    if (d.is_directory) continue;
    std::snprintf(name, sizeof name, "%s", d.name);
    if (char* dot = std::strrchr(name, '.')) *dot = 0;
    if (!name[0] || std::strlen("panels\\.cfg") + std::strlen(name) > room) continue;
    list->add_list_item(name);
  }
  list->sort_list();
}

void build(gui_window* w) {
  w->clear();
  w->open = 1;
  set_bezel_frame(w, -0.3f, -0.65f, 0.3f, 0.58f, "Panel Selection");
  place_top_right(w, 0.3f, 0.58f, height_share_scale());
  gui_window* list = add_list(w, -0.25f, -0.45f, 0.25f, 0.45f);
  list->row_height = panel_row_height;
  list->row_style[row_style_font_5] = 1;
  w->set_child_slot(0, slot_panels, list);
  fill_panels(list);
  w->set_rect_slot(0, slot_default_panel,
                   add_rect(w, -0.25f, -0.6f, 0.25f, -0.48f, rk_picture_button_white, "Default Panel"));
}

// A panel that did not load leaves the panel switch as it was and says so.
void apply_panel(bool loaded, const char* path) {
  if (!loaded) {
    // Room for the prefix and a whole path; the status line keeps what fits.
    char text[status_text_size + 16];
    std::snprintf(text, sizeof text, "Failed to load %s", path ? fs_native_path(path).c_str() : "the default panel");
    g_world.set_status_text(text);
    return;
  }
  g_app.panel_shown = 1;
  g_world.play_sound(click_sound, 0);
}

void panel_chosen(gui_window* w) {
  const gui_window* list = w->child_slot(0, slot_panels);
  if (!list || w->active_child() != list || list->selected_list_index() < 0) return;
  char path[sizeof g_scene.current_panel_file];
  std::snprintf(path, sizeof path, "panels\\%s.cfg", list->selected_item_text());
  apply_panel(g_scene.load_panel(path), path);
}

void click(gui_window* w) {
  if (w->pressed_rect() && w->pressed_rect() == w->rect_slot(0, slot_default_panel))
    apply_panel(g_scene.load_panel(nullptr), nullptr);
}

}  // namespace

void panel_selection_page(gui_window* window, int event) {
  switch (event) {
    case event_build: build(window); break;
    case event_click: click(window); break;
    case event_child_changed: panel_chosen(window); break;
    default: break;
  }
}
