// The "Scenery Vegetation Design" page: the array rules of the scenery in
// view. Each rule scatters copies of one model or textured quad (trees,
// bushes, rocks) of a width and height (m) over a radius (m) round the
// camera, on the cells of the texture rules its bits name (bit j: texture
// rule j). Changes show at once; "Save Changes" writes scenery.txt alone.
#include <algorithm>
#include <cstdio>

#include "app/globals.h"
#include "design/design_pages.h"
#include "design/rule_page_parts.h"
#include "gui/gui.h"
#include "gui/page_parts.h"
#include "terrain/array.h"

namespace {

enum array_field : int32_t { field_width = 0, field_height, field_size, field_elements, field_count };

struct field_place {
  const char* label;
  float y1, y2;
};
constexpr field_place fields[field_count] = {
    {"Width", -0.05f, 0.05f}, {"Height", -0.21f, -0.11f}, {"Size", -0.37f, -0.27f}, {"Elements", -0.53f, -0.43f}};
constexpr const char* available_patterns[] = {"scenery\\%s\\*array*", "common\\*array*", "scenery\\%s\\*decal*",
                                              "common\\*decal*"};
// A new array: 1000 elements 5 m wide and 10 m high over a radius of
// 200 m, on the first eight texture rules.
constexpr array_rule new_rule{5.0f, 10.0f, 200.0f, 1000.0f};
constexpr uint32_t new_rule_bits = 0xFF;

// The texture bits of the array last chosen, flipped on the page until
// "Apply Changes" stores them.
uint32_t working_bits = 0;

terrain& land() { return g_scene.terrain; }
// Clamped so that an index below it fits the rule arrays; add_rule() uses it as the first free
// place.
int32_t rule_count() { return std::clamp(land().array_count, 0, max_array_rules); }
gui_rect* field(const gui_window* w, int32_t f) { return rule_rect(w, rule_slot_fields + f); }

void refill_used(gui_window* w) { fill_rule_names(rule_child(w, rule_child_used), land().array_names.data(), rule_count()); }

int32_t chosen_rule(const gui_window* w) { return chosen_rule_row(w, rule_count()); }

// One row per texture rule, " - Yes" after those the working bits name.
void refill_textures(gui_window* w) {
  // The list is rebuilt as a whole, since the row text carries the mark; the chosen row is noted
  // first and chosen again at the end because clearing the list loses it.
  gui_window* list = rule_child(w, rule_child_extra);
  if (!list) return;
  const int32_t chosen = list->selected_list_index();
  list->clear_list();
  const terrain& t = land();
  const int32_t n = std::clamp(t.texture_count, 0, max_texture_rules);
  for (int32_t j = 0; j < n; ++j) {
    char row[rule_name_size + 8];
    const char* name = t.texture_names[static_cast<size_t>(j)].data();
    // Working bits of 5 mark rows 0 and 2. The shift holds for j below 32 only, so
    // max_texture_rules must not grow past that.
    if (working_bits & (1u << j))
      std::snprintf(row, sizeof row, "%s - Yes", name);
    else
      std::snprintf(row, sizeof row, "%s", name);
    list->add_list_item(row);
  }
  if (chosen >= 0 && chosen < n) list->select_list_item(chosen);
}

void build(gui_window* w) {
  build_rule_page(w, {"Scenery Vegetation Design", "Available Arrays", "Arrays Used", "Set Array >>", "Add Array >>",
                      "<< Remove Array", "Array Name"});
  add_rect(w, -0.45f, 0.02f, -0.03f, 0.1f, rk_heading, "Active Upon");
  w->set_child_slot(0, rule_child_extra, add_list(w, -0.45f, -0.53f, -0.03f, 0.02f));
  for (int32_t f = 0; f < field_count; ++f) {
    add_rect(w, 0.0f, fields[f].y1, 0.25f, fields[f].y2, rk_label, fields[f].label);
    w->set_rect_slot(0, rule_slot_fields + f, add_rect(w, 0.25f, fields[f].y1, 0.45f, fields[f].y2, rk_edit, ""));
  }
  refill_used(w);
  fill_rule_list(rule_child(w, rule_child_available), available_patterns, 4);
}

// Stores the four numbers and the working bits in rule k, then updates that array before all
// arrays are scattered again, so that the scattering works from the new values. A missing field is
// read as empty text.
void apply(gui_window* w, int32_t k) {
  terrain& t = land();
  auto value = [w](int32_t f) {
    const gui_rect* r = field(w, f);
    return field_number(r ? r->get_text() : "");
  };
  t.array_rules[static_cast<size_t>(k)] = {value(field_width), value(field_height), value(field_size),
                                           value(field_elements)};
  t.array_texture_bits[static_cast<size_t>(k)] = working_bits;
  t.update_array(k);
  t.scatter_arrays();
}

// Changes the model of rule k and keeps its sizes and texture bits. The name is stored first
// because reload_array_model() gets only the index.
void set_rule(gui_window* w, int32_t k, const char* name) {
  set_rule_name(land().array_names[static_cast<size_t>(k)], name);
  land().reload_array_model(k);
  refill_used(w);
  land().scatter_arrays();
}

// Closes the gap by moving the later rules down one place in all four parallel arrays, which must
// stay in step. Of four rules with k = 1, rule 2 moves to 1, rule 3 to 2, and place 3 is emptied.
// k must be a listed index.
void remove_rule(gui_window* w, int32_t k) {
  terrain& t = land();
  const int32_t n = rule_count();
  // Deleted through a local pointer; the slot itself still holds the old address until the loop or
  // the clearing below overwrites it.
  frame* gone = t.arrays[static_cast<size_t>(k)];
  delete_array(&gone);
  for (int32_t i = k; i + 1 < n; ++i) {
    const size_t a = static_cast<size_t>(i), b = a + 1;
    t.array_rules[a] = t.array_rules[b];
    t.array_names[a] = t.array_names[b];
    t.array_texture_bits[a] = t.array_texture_bits[b];
    t.arrays[a] = t.arrays[b];
  }
  const size_t last = static_cast<size_t>(n - 1);
  t.array_rules[last] = {};
  t.array_names[last].fill(0);
  t.array_texture_bits[last] = 0;
  // After a shift the frame is held one place lower, and after removing the last rule it is
  // deleted; either way this pointer must not stay.
  t.arrays[last] = nullptr;
  t.array_count = n - 1;
  refill_used(w);
}

// Needs a free place: the rule goes in at index n, and click() passes max_array_rules to
// click_rule_buttons() as the limit. Rule, bits, name and count are set before create_array() is
// called.
void add_rule(gui_window* w, const char* name) {
  terrain& t = land();
  const int32_t n = rule_count();
  t.array_rules[static_cast<size_t>(n)] = new_rule;
  t.array_texture_bits[static_cast<size_t>(n)] = new_rule_bits;
  set_rule_name(t.array_names[static_cast<size_t>(n)], name);
  t.array_count = n + 1;
  t.create_array(n);
  refill_used(w);
}

void click(gui_window* w) {
  if (click_rule_page_common(w)) return;
  click_rule_buttons(w, {rule_count(), max_array_rules, apply, remove_rule, add_rule, set_rule});
}

void show_field(gui_window* w, int32_t f, float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%3.1f", static_cast<double>(value));
  if (gui_rect* r = field(w, f)) r->set_text(text);
}

// The list that changed decides: an available name is only previewed, a used array loads its
// numbers and bits into the page, a texture row flips its bit. None of this touches the stored
// rules, which is left to apply().
void child_changed(gui_window* w) {
  const gui_window* changed = w->active_child();
  if (!changed) return;
  if (changed == rule_child(w, rule_child_available)) {
    if (const char* name = chosen_available_name(w)) show_rule_preview(w, name, "common");
    return;
  }
  const int32_t k = chosen_rule(w);
  if (changed == rule_child(w, rule_child_used)) {
    if (k < 0) return;
    const array_rule& r = land().array_rules[static_cast<size_t>(k)];
    show_rule_preview(w, land().array_names[static_cast<size_t>(k)].data(), "common");
    show_field(w, field_width, r.width);
    show_field(w, field_height, r.height);
    show_field(w, field_size, r.array_size);
    show_field(w, field_elements, r.elements);
    // Replaces the bits of the array shown before, so flips that were not applied are lost.
    working_bits = land().array_texture_bits[static_cast<size_t>(k)];
    refill_textures(w);
    return;
  }
  const gui_window* textures = rule_child(w, rule_child_extra);
  if (changed != textures || k < 0) return;
  const int32_t j = textures->selected_list_index();
  if (j < 0 || j >= std::clamp(land().texture_count, 0, max_texture_rules)) return;
  show_rule_preview(w, land().texture_names[static_cast<size_t>(j)].data(), "graphics");
  // Exclusive or flips one bit: 0xFF with j = 2 becomes 0xFB, and a second flip gives 0xFF again.
  working_bits ^= 1u << j;
  refill_textures(w);
}

void answered(gui_window* w) {
  const overlay& o = g_overlay;
  if (o.message_answer != 1) return;
  terrain& t = land();
  if (o.message_tag == rule_reload_code) {
    // The old arrays are removed while the old count and names still describe them; the file is
    // then read and the arrays are built from what it gave.
    t.remove_arrays();
    t.read_scenery_txt();
    refill_used(w);
    t.create_arrays();
  } else if (o.message_tag == rule_save_code) {
    if (t.write_scenery_txt()) {
      g_world.set_status_text("[scenery.txt] saved");
    } else {
      g_world.set_status_text("Failed to save [scenery.txt]");
      g_app.log_message("Failed to save scenery\\%s\\scenery.txt", g_world.scenery_name);
    }
  }
}

}  // namespace

void vegetation_design_page(gui_window* window, int event) {
  switch (event) {
    case event_build:
      build(window);
      break;
    case event_click:
      click(window);
      break;
    case event_child_changed:
      child_changed(window);
      break;
    case event_answered:
      answered(window);
      break;
    default:
      break;
  }
}
