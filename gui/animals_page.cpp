// The "Select animals" page: the animals in the scene and those the animals
// folder offers, the chosen one's picture and description, Add and Remove.
#include <cstdio>
#include <cstring>

#include "app/globals.h"
#include "gui/animals_page.h"
#include "gui/gui.h"
#include "gui/main_pages.h"
#include "gui/page_parts.h"
#include "platform/fs/fs.h"
#include "scene_graph/frame.h"

namespace {

constexpr int32_t beep_sound = 7;
// The in-scene list is rebuilt at most this often, ms, besides after a
// change.
constexpr int32_t refresh_period_ms = 3000;
constexpr int32_t animal_path_size = 300;

enum rect_slot_index : int32_t { slot_picture = 0, slot_add, slot_remove };
enum child_slot_index : int32_t { slot_in_scene = 0, slot_available, slot_description };

animal_maker maker = nullptr;
// Frame-clock time of the next rebuild of the in-scene list.
int32_t next_refresh_ms = 0;

// A name that may become part of a path: one plain folder name.
bool plain_name(const char* name) { return !std::strpbrk(name, "/\\:") && !std::strstr(name, ".."); }

void show_selection(gui_window* w, const gui_window* list) {
  const char* name = list ? list->selected_item_text() : "";
  gui_rect* picture = w->rect_slot(0, slot_picture);
  gui_window* description = w->child_slot(0, slot_description);
  // No row chosen names no folder: nothing is looked up.
  if (!name[0] || !plain_name(name)) {
    if (picture) gui_rect::assign_texture(&picture->texture, nullptr);
    if (description) description->set_box_text("");
    return;
  }
  char path[animal_path_size];
  if (picture) {
    std::snprintf(path, sizeof path, "animals\\%s\\animal.jpg", name);
    // The picture is optional: a folder without one shows none.
    if (fs_exists(path))
      g_overlay.reload_texture(path, &picture->texture);
    else
      gui_rect::assign_texture(&picture->texture, nullptr);
  }
  if (description) {
    std::snprintf(path, sizeof path, "animals\\%s\\animal.cfg", name);
    description->load_text_file(path, true);
  }
}

void build(gui_window* w) {
  w->clear();
  w->open = 1;
  w->set_frame(-1.0f, -1.0f, 1.0f, 0.91f, wk_dialog);
  w->set_caption("Select animals");
  w->set_child_slot(0, slot_in_scene, add_list(w, -0.95f, -0.1f, -0.45f, 0.68f));
  add_rect(w, -0.95f, 0.68f, -0.45f, 0.78f, rk_heading, "Animals in scene");
  gui_window* available = add_list(w, 0.45f, -0.1f, 0.95f, 0.68f);
  w->set_child_slot(0, slot_available, available);
  add_rect(w, 0.45f, 0.68f, 0.95f, 0.78f, rk_heading, "Available animals");
  w->set_rect_slot(0, slot_picture, add_rect(w, -0.4f, -0.1f, 0.4f, 0.78f, rk_picture, nullptr));
  w->set_rect_slot(0, slot_add, add_rect(w, 0.05f, -0.95f, 0.5f, -0.82f, rk_picture_button_white, "Add"));
  w->set_rect_slot(0, slot_remove, add_rect(w, -0.5f, -0.95f, -0.05f, -0.82f, rk_picture_button_white, "Remove"));
  w->set_child_slot(0, slot_description, add_control(w, -0.95f, -0.78f, 0.95f, -0.15f, wk_text_box));
  available->fill_list_with_folders("animals\\*");
  available->sort_list();
  show_selection(w, available);
  w->frame_events = 1;
}

void add_animal(gui_window* w) {
  const gui_window* available = w->child_slot(0, slot_available);
  if (!available || available->selected_list_index() < 0 || !maker || !g_scene.objects) return;
  frame* animal = maker(available->selected_item_text());
  if (!animal) return;
  g_world.attach_to_objects(animal);
  g_world.play_sound(beep_sound, 0);
  next_refresh_ms = 0;
}

// The first animal of that name in the scene's order leaves at its parent's
// next update.
void remove_animal(gui_window* w) {
  const gui_window* in_scene = w->child_slot(0, slot_in_scene);
  if (!in_scene || in_scene->selected_list_index() < 0) return;
  const char* name = in_scene->selected_item_text();
  if (frame* objects = g_scene.objects)
    for (int32_t i = 0; i < objects->child_count; ++i) {
      frame* f = objects->children[i];
      if (!f || f->type != frame_type_animal || f->remove_pending || std::strcmp(f->name, name) != 0) continue;
      f->remove_pending = true;
      break;
    }
  g_world.play_sound(beep_sound, 0);
  next_refresh_ms = 0;
}

void click(gui_window* w) {
  const gui_rect* pressed = w->pressed_rect();
  if (!pressed) return;
  if (pressed == w->rect_slot(0, slot_add))
    add_animal(w);
  else if (pressed == w->rect_slot(0, slot_remove))
    remove_animal(w);
}

// The user's choice survives the rebuild while an animal of that name is
// still in the scene; otherwise the first row is chosen.
void refresh(gui_window* w) {
  if (g_world.now_ms <= next_refresh_ms) return;
  gui_window* in_scene = w->child_slot(0, slot_in_scene);
  if (!in_scene) return;
  char kept[frame_name_size] = {};
  if (in_scene->selected_list_index() >= 0) std::snprintf(kept, sizeof kept, "%s", in_scene->selected_item_text());
  in_scene->clear_list();
  int32_t row = 0, kept_row = -1;
  if (const frame* objects = g_scene.objects)
    for (int32_t i = 0; i < objects->child_count; ++i) {
      const frame* f = objects->children[i];
      if (!f || f->type != frame_type_animal || f->remove_pending) continue;
      in_scene->add_list_item(f->name);
      if (kept_row < 0 && kept[0] && std::strcmp(f->name, kept) == 0) kept_row = row;
      ++row;
    }
  in_scene->select_list_item(kept_row >= 0 ? kept_row : 0);
  next_refresh_ms = g_world.now_ms + refresh_period_ms;
}

void child_changed(gui_window* w) {
  const gui_window* active = w->active_child();
  if (active && (active == w->child_slot(0, slot_in_scene) || active == w->child_slot(0, slot_available)))
    show_selection(w, active);
}

}  // namespace

void set_animal_maker(animal_maker m) { maker = m; }

void animals_page(gui_window* window, int event) {
  switch (event) {
    case event_build: build(window); break;
    case event_click: click(window); break;
    case event_frame: refresh(window); break;
    case event_child_changed: child_changed(window); break;
    default: break;
  }
}
