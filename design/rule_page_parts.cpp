// The frame the texture and vegetation design pages share.
#include "design/rule_page_parts.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/globals.h"
#include "app/utilities.h"
#include "design/design_helpers.h"
#include "gui/gui.h"
#include "gui/page_parts.h"

namespace {

// Lays out the dialog shared by the design pages and turns clicks and list choices into calls on
// functions the page supplies. build_rule_page stores its rects and lists in slot array 0, and the
// other functions find them there again through rule_rect and rule_child, so it has to run first.
// On a click, click_rule_page_common deals with the tabs and the two questions, while
// click_rule_buttons reads both selections and passes them to the page's rule_page_actions. The
// rest fills the lists, shows the preview and reads typed numbers.
constexpr page_tab rule_tabs[] = {{"Textures", 15}, {"Vegetation", 16}, {"Objects", 17}};
constexpr tab_row rule_tab_row{rule_tabs, 3, -0.47f, 0.3f, 0.32f, 0, rule_slot_tabs};

}  // namespace

gui_rect* rule_rect(const gui_window* w, int32_t slot) { return w->rect_slot(0, slot); }

// Compares by pointer. The null test keeps an unset slot from counting as pressed when
// pressed_rect() is null as well.
bool rule_pressed(const gui_window* w, int32_t slot) {
  const gui_rect* r = rule_rect(w, slot);
  return r && r == w->pressed_rect();
}

gui_window* rule_child(const gui_window* w, int32_t slot) { return w->child_slot(0, slot); }

void build_rule_page(gui_window* w, const rule_page_texts& texts) {
  w->clear();
  w->open = 1;
  w->set_frame(-0.5f, -1.2f, 0.5f, 1.2f, wk_dialog);
  w->set_caption(texts.caption);
  if (gui_rect* size_box = w->find_rect_by_kind(rk_size_box)) size_box->visible = 0;
  place_top_right(w, 0.5f, 1.2f, height_share_scale());
  add_rect(w, -0.45f, 0.97f, -0.03f, 1.05f, rk_heading, texts.available);
  // This list stops at 0.45 while the used list reaches down to 0.3, which leaves room for the Set
  // button at 0.3 to 0.42.
  w->set_child_slot(0, rule_child_available, add_list(w, -0.45f, 0.45f, -0.03f, 0.97f));
  add_rect(w, 0.03f, 0.97f, 0.45f, 1.05f, rk_heading, texts.used);
  w->set_child_slot(0, rule_child_used, add_list(w, 0.03f, 0.3f, 0.45f, 0.97f));
  w->set_rect_slot(0, rule_slot_set, add_rect(w, -0.45f, 0.3f, -0.03f, 0.42f, rk_button, texts.set));
  w->set_rect_slot(0, rule_slot_add, add_rect(w, -0.45f, 0.14f, -0.03f, 0.27f, rk_button, texts.add));
  w->set_rect_slot(0, rule_slot_remove, add_rect(w, 0.03f, 0.14f, 0.45f, 0.27f, rk_button, texts.remove));
  gui_rect* preview = add_rect(w, -0.45f, -1.12f, -0.03f, -0.62f, rk_picture, nullptr);
  preview->set_frame_colour(255, 255, 0, 255);
  w->set_rect_slot(0, rule_slot_preview, preview);
  // Covers the top 0.08 of the preview, whose upper edge is also -0.62.
  w->set_rect_slot(0, rule_slot_name, add_rect(w, -0.45f, -0.7f, -0.03f, -0.62f, rk_heading, texts.name));
  w->set_rect_slot(0, rule_slot_apply, add_rect(w, 0.03f, -0.74f, 0.45f, -0.62f, rk_button, "Apply Changes"));
  w->set_rect_slot(0, rule_slot_save, add_rect(w, 0.03f, -0.91f, 0.45f, -0.79f, rk_button, "Save Changes"));
  w->set_rect_slot(0, rule_slot_reload, add_rect(w, 0.03f, -1.08f, 0.45f, -0.96f, rk_button, "Reload Scenery"));
  add_tab_row(w, rule_tab_row, -1.35f, -1.2f);
}

bool click_rule_page_common(gui_window* w) {
  if (click_tab_row(w, rule_tab_row)) return true;
  if (rule_pressed(w, rule_slot_reload)) {
    // Nothing is reloaded here: the box carries rule_reload_code, which tells this question's
    // answer from the save question's.
    root_of(w)->message_box(w, "Reload Scenery", "Reload scenery and lose modifications", 0, rule_reload_code, "");
    return true;
  }
  if (rule_pressed(w, rule_slot_save)) {
    root_of(w)->message_box(w, "Save Changes", "Save your changes in scenery file", 0, rule_save_code, "");
    return true;
  }
  return false;
}

// The index is checked against the caller's rule count, not the list's length: with a count of 5,
// index 4 is returned and 5 becomes -1.
int32_t chosen_rule_row(const gui_window* w, int32_t count) {
  const gui_window* used = rule_child(w, rule_child_used);
  const int32_t i = used ? used->selected_list_index() : -1;
  return i >= 0 && i < count ? i : -1;
}

const char* chosen_available_name(const gui_window* w) {
  const gui_window* available = rule_child(w, rule_child_available);
  return available && available->selected_list_index() >= 0 ? available->selected_item_text() : nullptr;
}

void set_rule_name(std::array<char, 40>& slot, const char* name) {
  // Clears all 40 bytes, so nothing of a longer earlier name remains behind the terminator. `name`
  // must not point into `slot`, as it would be erased before the copy; at most 39 characters are
  // kept.
  slot.fill(0);
  std::snprintf(slot.data(), slot.size(), "%s", name ? name : "");
}

// A press whose condition fails does nothing, so an add with count equal to capacity is ignored.
void click_rule_buttons(gui_window* w, const rule_page_actions& a) {
  const int32_t row = chosen_rule_row(w, a.count);
  const char* name = chosen_available_name(w);
  if (rule_pressed(w, rule_slot_apply)) {
    if (row >= 0) a.apply(w, row);
  } else if (rule_pressed(w, rule_slot_remove)) {
    if (row >= 0) a.remove(w, row);
  } else if (rule_pressed(w, rule_slot_add)) {
    if (name && a.count < a.capacity) a.add(w, name);
  } else if (rule_pressed(w, rule_slot_set)) {
    if (name && row >= 0) a.set(w, row, name);
  }
}

void fill_rule_list(gui_window* list, const char* const* patterns, int32_t count) {
  if (!list) return;
  list->clear_list();
  char pattern[utilities::path_size];
  for (int32_t i = 0; i < count; ++i) {
    // The pattern is itself the format string, so it may take one %s at most, and a literal
    // percent sign must be doubled.
    std::snprintf(pattern, sizeof pattern, patterns[i], g_world.scenery_name);
    list->fill_list_from_files(pattern, true, nullptr);
  }
}

// Every name is handed over, even an empty one, because chosen_rule_row treats the list index as
// the rule index.
void fill_rule_names(gui_window* list, const std::array<char, 40>* names, int32_t count) {
  if (!list) return;
  list->clear_list();
  for (int32_t i = 0; i < count; ++i) list->add_list_item(names[i].data());
}

void show_rule_preview(gui_window* w, const char* name, const char* second_folder) {
  if (gui_rect* heading = rule_rect(w, rule_slot_name)) heading->set_text(name);
  gui_rect* picture = rule_rect(w, rule_slot_preview);
  // Without a name the heading has already been set, but the picture keeps its present texture.
  if (!picture || !name || !*name) return;
  char path[utilities::path_size];
  std::snprintf(path, sizeof path, "%s", name);
  char folder[utilities::path_size];
  std::snprintf(folder, sizeof folder, "scenery\\%s", g_world.scenery_name);
  if (utilities::find_in_folders(path, folder, second_folder)) show_object_preview(&picture->texture, path, 0.5f);
}

float field_number(const char* text) {
  if (!text) return 0.0f;
  while (*text == ' ' || *text == '\t') ++text;
  if (*text == '+') ++text;
  float v = 0;
  const char* end = text + std::strlen(text);
  // Both tests are needed: 1e99 is reported as out of range, whereas "inf" and "nan" parse without
  // an error.
  if (std::from_chars(text, end, v).ec != std::errc() || !std::isfinite(v)) return 0.0f;
  return v;
}
