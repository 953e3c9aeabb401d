// The "Objects Management" page: design mode's sister page for stepping
// through the scenery's objects, their drawing order, hiding them or making
// them unpickable and restoring them, and copying the look point.
//
// Closing it by its close box ends design mode with everything shown and
// pickable again; a tab closes it to open a sister page and keeps both.
#include "app/globals.h"
#include "design/design_helpers.h"
#include "design/design_pages.h"
#include "gui/gui.h"
#include "gui/page_parts.h"

namespace {

enum rect_slot_index : int32_t {
  slot_picture = 0,
  slot_name,
  slot_pick,
  slot_prev,
  slot_next,
  slot_back,
  slot_front,
  slot_hide,
  slot_show_all,
  slot_ignore,
  slot_reset_all,
  slot_copy_coords,
  slot_above_water,
  slot_design,
  slot_files,
};

constexpr int32_t design_command = 29;
constexpr int32_t files_command = 31;
// The name heading is drawn half transparent.
constexpr int32_t heading_alpha = 127;

// Set while a tab closes the page to open a sister page: design mode stays.
bool switching_tab = false;

gui_rect* slot(const gui_window* w, int32_t index) { return w->rect_slot(0, index); }


struct button_row {
  int32_t index;
  float y1;
  const char* text;
  void (scene_proxie::*operation)();
};
// Buttons 0.12 high from y1, each with its operation on the world.
constexpr button_row buttons[] = {
    {slot_prev, 0.15f, "Prev", &scene_proxie::select_previous_object},
    {slot_next, -0.02f, "Next", &scene_proxie::select_next_object},
    {slot_back, -0.19f, "Set Back", &scene_proxie::send_selection_back},
    {slot_front, -0.36f, "Set Front", &scene_proxie::bring_selection_front},
    {slot_hide, -0.52f, "Hide", &scene_proxie::hide_selection},
    {slot_show_all, -0.68f, "Show All", &scene_proxie::show_hidden_objects},
    {slot_ignore, -0.84f, "Ignore", &scene_proxie::ignore_selection},
    {slot_reset_all, -1.0f, "Reset All", &scene_proxie::reset_ignored_objects},
    {slot_copy_coords, -1.16f, "Copy Coords", &scene_proxie::copy_view_position},
};

void build(gui_window* w) {
  w->clear();
  w->open = 1;
  w->set_frame(-0.3f, -1.7f, 0.3f, 1.2f, wk_dialog);
  w->set_caption("Objects Management");
  place_top_right(w, 0.3f, 1.2f, height_share_scale());
  w->set_rect_slot(0, slot_picture, add_rect(w, -0.25f, 0.47f, 0.25f, 1.08f, rk_picture, nullptr));
  gui_rect* name = add_rect(w, -0.25f, 1.0f, 0.25f, 1.08f, rk_heading, "Object Name");
  name->fill_colour[3] = heading_alpha;
  w->set_rect_slot(0, slot_name, name);
  gui_rect* pick = add_rect(w, -0.25f, 0.32f, 0.25f, 0.42f, rk_check_box, "Pick objects");
  pick->checked = 1;
  w->set_rect_slot(0, slot_pick, pick);
  for (const button_row& b : buttons)
    w->set_rect_slot(0, b.index, add_rect(w, -0.25f, b.y1, 0.25f, b.y1 + 0.12f, rk_button, b.text));
  gui_rect* above = add_rect(w, -0.25f, -1.36f, 0.25f, -1.26f, rk_check_box, "Objects above water");
  above->checked = g_world.objects_above_water ? 1 : 0;
  w->set_rect_slot(0, slot_above_water, above);
  add_rect(w, -0.25f, -1.5f, 0.25f, -1.4f, rk_label, "CTRL to Pick Multi");
  add_rect(w, -0.25f, -1.62f, 0.25f, -1.52f, rk_label, "SHIFT to Pick Window");
  w->set_rect_slot(0, slot_design, add_rect(w, -0.29f, -1.8f, -0.01f, -1.7f, rk_tab, "Design"));
  w->set_rect_slot(0, slot_files, add_rect(w, 0.01f, -1.8f, 0.29f, -1.7f, rk_tab, "Files"));
  g_world.set_status_text("Design mode enabled");
  g_world.design_mode = design_pick_bit;
}

void click(gui_window* w) {
  const gui_rect* r = w->pressed_rect();
  if (r && (r == slot(w, slot_design) || r == slot(w, slot_files))) {
    switch_design_tab(w, switching_tab, r == slot(w, slot_design) ? design_command : files_command);
    return;
  }
  for (const button_row& b : buttons)
    if (r && r == slot(w, b.index)) (g_world.*b.operation)();
  g_world.design_mode = pick_tool_state(slot(w, slot_pick));
  if (const gui_rect* above = slot(w, slot_above_water)) g_world.objects_above_water = above->checked != 0;
}

void close(gui_window* w) {
  close_design_page(switching_tab, slot(w, slot_picture));
}

}  // namespace

void objects_management_page(gui_window* window, int event) {
  switch (event) {
    case event_build:
      build(window);
      break;
    case event_click:
      click(window);
      break;
    case event_reshown:
      show_design_page_again(switching_tab, pick_tool_state(slot(window, slot_pick)));
      break;
    case event_close:
      close(window);
      break;
    case event_selection_changed:
      show_current_design_object(slot(window, slot_name), slot(window, slot_picture), 1.0f);
      break;
    default:
      break;
  }
}
