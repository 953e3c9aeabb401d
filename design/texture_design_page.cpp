// The "Scenery Texture Design" page: the texture rules of the scenery in
// view. Each rule gives a ground texture an altitude band (m), a slope band
// and a probability; the ground shows a change at once. Slopes are held as
// the square of the rise across one grid cell, (slope x cell size)^2, and
// shown as rise per metre. "Save Changes" writes scenery.txt and txt.bmp on
// the terrain's saver thread, so the view goes on moving meanwhile.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "app/globals.h"
#include "design/design_pages.h"
#include "design/rule_page_parts.h"
#include "gui/gui.h"
#include "gui/page_parts.h"

namespace {

// Edits the terrain's texture rules in place from a window of lists, text fields and one slider.
// texture_design_page hands each window event to a handler, and the handlers work directly on two
// parallel arrays of the shared terrain, texture_rules and texture_names, whose live part is the
// first rule_count() slots. Choosing a used texture copies its rule into the fields; the slider
// rewrites only a field's text, and a rule takes the numbers when apply reads the fields back.
// Which field the slider serves is kept outside the window, so building the page and each click
// reset it first.
enum edited_field : int32_t { field_none = 0, field_min_alt, field_max_alt, field_min_slope, field_max_slope, field_probability };

// Labels and rows are in the order of edited_field without field_none, so field f uses index f -
// 1, as field() does for its slot.
constexpr const char* field_labels[] = {"Min Altitude", "Max Altitude", "Min Slope", "Max Slope", "Probability"};
constexpr float field_rows[] = {-0.01f, -0.15f, -0.29f, -0.43f, -0.57f};
constexpr const char* available_patterns[] = {"scenery\\%s\\*.jpg", "graphics\\*.jpg"};
constexpr float slider_middle = 127.5f;
// One slider step moves an altitude by 5 m, a slope by 0.02 and a
// probability by 1/255.
constexpr float altitude_step = 5.0f;
constexpr float slope_step = 0.02f;
constexpr float probability_step = 0.00392f;

// The page's state: the field the slider edits, the altitude the slider's
// middle stands for and the altitude it gave last (m).
int32_t edited = field_none;
float base_altitude = 0;
float slider_altitude = 0;

terrain& land() { return g_scene.terrain; }
// The clamp keeps each loop and index built on the count inside the fixed rule arrays, whatever
// texture_count holds.
int32_t rule_count() { return std::clamp(land().texture_count, 0, max_texture_rules); }

gui_window* slider_of(const gui_window* w) { return rule_child(w, rule_child_extra); }
gui_rect* field(const gui_window* w, int32_t f) { return rule_rect(w, rule_slot_fields + f - 1); }

void show_field(gui_window* w, int32_t f, const char* format, float value) {
  char text[32];
  std::snprintf(text, sizeof text, format, static_cast<double>(value));
  if (gui_rect* r = field(w, f)) r->set_text(text);
}

// A typed slope too steep to square in a float is held at the largest one.
float stored_slope(float shown) {
  // With 20 m cells a slope of 0.5 is a rise of 10 and is stored as 100; shown_slope turns 100
  // back into 0.5. Squaring drops the sign, so -0.5 is stored as 100 too.
  const float rise = shown * land().cell_size;
  return std::min(rise * rise, FLT_MAX);
}
float shown_slope(float stored) {
  // A negative stored value counts as 0 before the root, and a cell size of 0 gives 0 instead of a
  // division by zero.
  return land().cell_size > 0 ? std::sqrt(std::max(stored, 0.0f)) / land().cell_size : 0.0f;
}

void reload_terrain_textures() {
  terrain& t = land();
  t.load_land_textures();
  t.load_dense_textures();
  t.generate_texture_map();
  t.update_patches();
}

void refill_used(gui_window* w) { fill_rule_names(rule_child(w, rule_child_used), land().texture_names.data(), rule_count()); }

// Needed before another field is taken up: it forgets the field, hides the grid and closes the
// slider, so a click elsewhere ends the edit.
void stop_editing(gui_window* w) {
  edited = field_none;
  g_world.show_ground_grid = 0;
  if (gui_window* s = slider_of(w)) s->open = 0;
}

void build(gui_window* w) {
  build_rule_page(w, {"Scenery Texture Design", "Available Textures", "Textures Used", "Set Texture >>",
                      "Add Texture >>", "<< Remove Texture", "Texture Name"});
  for (int32_t i = 0; i < 5; ++i) {
    const float y = field_rows[i];
    add_rect(w, -0.36f, y, 0.0f, y + 0.1f, rk_label, field_labels[i]);
    w->set_rect_slot(0, rule_slot_fields + i, add_rect(w, 0.05f, y, 0.3f, y + 0.1f, rk_edit, ""));
  }
  w->set_child_slot(0, rule_child_extra, add_control(w, 0.3f, -0.57f, 0.4f, 0.09f, wk_slider_vertical));
  refill_used(w);
  fill_rule_list(rule_child(w, rule_child_available), available_patterns, 2);
  // Comes after the slider is created, so that the page opens with it closed.
  stop_editing(w);
}

int32_t chosen_rule(const gui_window* w) { return chosen_rule_row(w, rule_count()); }

// Takes all five fields at once, a missing one read as empty text. Names stay as they are, so the
// map and patches are renewed without loading textures again.
void apply(gui_window* w, int32_t i) {
  texture_rule& r = land().texture_rules[static_cast<size_t>(i)];
  auto value = [w](int32_t f) {
    const gui_rect* r = field(w, f);
    return field_number(r ? r->get_text() : "");
  };
  r.min_alt = value(field_min_alt);
  r.max_alt = value(field_max_alt);
  r.min_slope = stored_slope(value(field_min_slope));
  r.max_slope = stored_slope(value(field_max_slope));
  r.probability = value(field_probability);
  land().generate_texture_map();
  land().update_patches();
}

// Needs 0 <= i < rule_count(). Later rules move down one with their names: removing 1 of 3 copies
// slot 2 into slot 1, clears slot 2 and leaves a count of 2.
void remove_rule(gui_window* w, int32_t i) {
  terrain& t = land();
  const int32_t n = rule_count();
  for (int32_t k = i; k + 1 < n; ++k) {
    t.texture_rules[static_cast<size_t>(k)] = t.texture_rules[static_cast<size_t>(k + 1)];
    t.texture_names[static_cast<size_t>(k)] = t.texture_names[static_cast<size_t>(k + 1)];
  }
  t.texture_rules[static_cast<size_t>(n - 1)] = {};
  t.texture_names[static_cast<size_t>(n - 1)].fill(0);
  // Lowered before refill_used, which reads the count to fill the list.
  t.texture_count = n - 1;
  refill_used(w);
  reload_terrain_textures();
}

void set_name(int32_t i, const char* name) { set_rule_name(land().texture_names[static_cast<size_t>(i)], name); }

void set_rule(gui_window* w, int32_t i, const char* name) {
  set_name(i, name);
  refill_used(w);
  reload_terrain_textures();
}

// Writes slot n, so the count must be below max_texture_rules on entry; click_rule_buttons is
// given that limit.
void add_rule(gui_window* w, const char* name) {
  terrain& t = land();
  const int32_t n = rule_count();
  // The new rule spans 0 to 10000 m and slopes up to 50 at probability 1; the slope goes through
  // stored_slope because rules hold it squared.
  t.texture_rules[static_cast<size_t>(n)] = {0.0f, 10000.0f, 0.0f, stored_slope(50.0f), 1.0f};
  set_name(n, name);
  t.texture_count = n + 1;
  refill_used(w);
  reload_terrain_textures();
}

// A click on an edit field starts the slider on it.
bool start_editing(gui_window* w) {
  int32_t f = field_none;
  for (int32_t k = field_min_alt; k <= field_probability; ++k)
    if (rule_pressed(w, rule_slot_fields + k - 1)) f = k;
  // False lets click go on to the page's buttons.
  if (f == field_none) return false;
  gui_window* slider = slider_of(w);
  const gui_rect* r = field(w, f);
  const float value = field_number(r ? r->get_text() : "");
  edited = f;
  if (slider) slider->open = 1;
  if (f == field_min_alt || f == field_max_alt) {
    g_world.show_ground_grid = 1;
    // Both start at the field's value, so letting go of the slider without a drag leaves the base
    // unchanged.
    base_altitude = slider_altitude = value;
    g_world.ground_grid_height = value;
    if (slider) slider->set_slider_value(slider_middle);
  } else if (f == field_min_slope || f == field_max_slope) {
    // Inverse of the step used while dragging: a slope of 1.5 puts the slider at 75.
    if (slider) slider->set_slider_value(value / slope_step);
  } else if (slider) {
    // 255.1 is about 1 / probability_step, so 0.5 goes to 127.55 and a drag from there reads 0.50
    // again.
    slider->set_slider_value(value * 255.1f);
  }
  return true;
}

void click(gui_window* w) {
  stop_editing(w);
  if (click_rule_page_common(w) || start_editing(w)) return;
  click_rule_buttons(w, {rule_count(), max_texture_rules, apply, remove_rule, add_rule, set_rule});
}

void slider_dragged(gui_window* w) {
  const gui_window* slider = slider_of(w);
  if (!slider) return;
  const float v = slider->slider_value();
  if (edited == field_min_alt || edited == field_max_alt) {
    // Altitudes are relative to the middle: from a base of 200 m, a slider at 137.5 gives 5 x 10 +
    // 200 = 250 m. Slopes and probabilities below are read from the slider directly.
    slider_altitude = altitude_step * (v - slider_middle) + base_altitude;
    g_world.ground_grid_height = slider_altitude;
    show_field(w, edited, "%3.1f", slider_altitude);
  } else if (edited == field_min_slope || edited == field_max_slope) {
    show_field(w, edited, "%4.2f", slope_step * v);
  } else if (edited == field_probability) {
    show_field(w, edited, "%4.2f", probability_step * v);
  }
}

void child_changed(gui_window* w) {
  const gui_window* changed = w->active_child();
  if (changed && changed == slider_of(w)) {
    // The altitude reached becomes the new base and the slider returns to the middle, so repeated
    // drags can go beyond one slider length: after 200 to 250 m, the next drag starts at 250.
    base_altitude = slider_altitude;
    slider_of(w)->set_slider_value(slider_middle);
    return;
  }
  if (changed && changed == rule_child(w, rule_child_available)) {
    // An available texture is only previewed; the rules and fields stay untouched.
    if (const char* name = chosen_available_name(w)) show_rule_preview(w, name, "graphics");
    return;
  }
  if (!changed || changed != rule_child(w, rule_child_used)) return;
  const int32_t i = chosen_rule(w);
  // Negative means no used rule is chosen, and the fields keep their text.
  if (i < 0) return;
  const texture_rule& r = land().texture_rules[static_cast<size_t>(i)];
  show_rule_preview(w, land().texture_names[static_cast<size_t>(i)].data(), "graphics");
  show_field(w, field_min_alt, "%3.1f", r.min_alt);
  show_field(w, field_max_alt, "%3.1f", r.max_alt);
  show_field(w, field_min_slope, "%4.2f", shown_slope(r.min_slope));
  show_field(w, field_max_slope, "%4.2f", shown_slope(r.max_slope));
  show_field(w, field_probability, "%4.2f", r.probability);
}

void answered(gui_window* w) {
  const overlay& o = g_overlay;
  // The overlay's answer is shared state, so the tag tells which question it belongs to; an answer
  // other than 1 changes nothing.
  if (o.message_answer != 1) return;
  if (o.message_tag == rule_reload_code) {
    land().read_scenery_txt();
    // Reading scenery.txt can change the names and their count, so both the list and the loaded
    // textures are renewed.
    refill_used(w);
    reload_terrain_textures();
  } else if (o.message_tag == rule_save_code && !land().saver.running()) {
    // Reached only while the saver is idle, so two saves never start over each other from here.
    land().save_textures_in_background();
  }
}

}  // namespace

void texture_design_page(gui_window* window, int event) {
  switch (event) {
    case event_build:
      build(window);
      break;
    case event_click:
      click(window);
      break;
    case event_child_dragged:
      slider_dragged(window);
      break;
    case event_child_changed:
      child_changed(window);
      break;
    case event_answered:
      answered(window);
      break;
    case event_close:
      // The grid flag belongs to the world, not the window, and would stay on after the page
      // closes.
      g_world.show_ground_grid = 0;
      break;
    default:
      break;
  }
}
