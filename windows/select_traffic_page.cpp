// Select Traffic Vehicles: vehicles that sail on their own along a random
// route near the view, and vehicles that play a replay file; the vehicles of
// the scene, their traffic mode and their spawn distance, leg distance and
// sailing speed.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/page_parts.h"
#include "scene/scene.h"
#include "vehicle/vehicle.h"
#include "windows/sim_pages.h"
#include "windows/vehicle_page_parts.h"

namespace {

// Child slots (array 0): lists and the description; sliders in array 1.
constexpr int32_t slot_traffic = 0;
constexpr int32_t slot_replays = 1;
constexpr int32_t slot_in_scene = 2;
constexpr int32_t slot_description = 3;
// The values index two arrays at once: child slot s of array 1 holds the slider and rect slot
// slot_label_first + s holds its label, so speed (2) has its label in slot 3. The loops below run
// from slot_spawn to slot_speed, so the values must stay consecutive.
enum slider_slot : int32_t { slot_spawn = 0, slot_leg, slot_speed };
// Rect slots: buttons in array 0, the picture and the three labels in 1.
enum button_slot : int32_t { slot_add = 0, slot_remove, slot_toggle };
constexpr int32_t slot_picture = 0;
constexpr int32_t slot_label_first = 1;

constexpr float knots_per_mps = 1.945f;
// A slider step is 50 m of spawn or leg distance, 0.04 m/s of speed.
constexpr float metres_per_step = 50.0f;
constexpr float steps_per_mps = 25.0f;
// A traffic vehicle re-spawns once farther than its spawn distance: at 0 it
// would do so every frame.
constexpr float least_spawn_distance = 50.0f;
constexpr int32_t all_autopilot_modes = 255;

// The vehicle count for which the scene list was last filled. It outlives the window, so build and
// event_reshown set it back to 0 to make per_frame fill the list again.
int32_t count_seen = 0;

gui_window* child(const gui_window* w, int32_t slot) { return w->child_slot(0, slot); }

// The text comes from the vehicle's own fields, not from the slider, so a value that
// slider_dragged has limited is shown as it was stored. Speed is kept in m/s and only shown in
// knots: 5 m/s reads 9.7 kts.
void set_label(gui_window* w, int32_t slider, const vehicle& v) {
  gui_rect* label = w->rect_slot(1, slot_label_first + slider);
  if (!label) return;
  char text[64];
  switch (slider) {
    case slot_spawn: std::snprintf(text, sizeof text, "Spawn Distance %3.1f meter", double{v.traffic_radius}); break;
    case slot_leg: std::snprintf(text, sizeof text, "Leg Distance %3.1f meter", double{v.traffic_leg}); break;
    default:
      std::snprintf(text, sizeof text, "Sailing Speed %3.1f kts", double{v.traffic_speed * knots_per_mps});
      break;
  }
  label->set_text(text);
}

// With traffic off, the sliders and labels keep what they last showed; only the picture and the
// description change.
void show_scene_vehicle(gui_window* w, const vehicle& v) {
  show_vehicle_picture(w->rect_slot(1, slot_picture), v.vehicle_name);
  char text[1024];
  describe_vehicle(v, press_description_word(v), text, sizeof text);
  if (v.traffic_on) {
    // The traffic lines go on behind the description, and snprintf gets only the room that is
    // left, so a long description cuts them short instead of running past the buffer.
    const size_t used = std::strlen(text);
    std::snprintf(text + used, sizeof text - used, "Spawn Distance %3.1f meter\nLeg Distance %3.1f meter\nSailing Speed %3.1f kts\n",
                  double{v.traffic_radius}, double{v.traffic_leg}, double{v.traffic_speed * knots_per_mps});
    for (int32_t s = slot_spawn; s <= slot_speed; ++s) set_label(w, s, v);
    // These are the inverse of the scaling in slider_dragged and must change together with it: a
    // radius of 500 m puts the slider at 10, a speed of 4 m/s at 100.
    if (gui_window* s = w->child_slot(1, slot_spawn)) s->set_slider_value(v.traffic_radius / metres_per_step);
    if (gui_window* s = w->child_slot(1, slot_leg)) s->set_slider_value(v.traffic_leg / metres_per_step);
    if (gui_window* s = w->child_slot(1, slot_speed)) s->set_slider_value(steps_per_mps * v.traffic_speed);
  }
  if (gui_window* box = child(w, slot_description)) box->set_box_text(text);
}

void build(gui_window* w) {
  w->clear();
  w->open = 1;
  w->set_frame(-1.4f, -1.3f, 1.4f, 1.28f, wk_dialog);
  w->set_caption("Select Traffic Vehicles");
  add_rect(w, -1.35f, 1.07f, -0.75f, 1.15f, rk_heading, "Available Traffic");
  gui_window* traffic = add_list(w, -1.35f, 0.10f, -0.75f, 1.07f);
  w->set_child_slot(0, slot_traffic, traffic);
  add_rect(w, -1.35f, -0.12f, -0.75f, -0.05f, rk_heading, "Available Replays");
  gui_window* replays = add_list(w, -1.35f, -0.85f, -0.75f, -0.12f);
  w->set_child_slot(0, slot_replays, replays);
  w->set_rect_slot(0, slot_add, add_rect(w, -1.35f, -1.10f, -0.75f, -0.92f, rk_picture_button_white, "Add Traffic"));
  w->set_rect_slot(1, slot_picture, add_rect(w, -0.65f, 0.10f, 0.55f, 1.15f, rk_picture, ""));
  add_rect(w, -0.65f, -0.12f, 0.55f, -0.05f, rk_heading, "Description");
  gui_window* box = add_control(w, -0.65f, -1.10f, 0.55f, -0.12f, wk_text_box);
  // The texts put in this box hold line breaks.
  if (gui_rect* text = box->find_rect_by_kind(rk_text)) text->multi_line = 1;
  w->set_child_slot(0, slot_description, box);
  add_rect(w, 0.65f, 1.07f, 1.35f, 1.15f, rk_heading, "Traffic in Scene");
  w->set_child_slot(0, slot_in_scene, add_list(w, 0.65f, 0.10f, 1.35f, 1.07f));
  w->set_rect_slot(0, slot_remove, add_rect(w, 0.65f, -0.20f, 1.35f, -0.05f, rk_picture_button_white, "Remove Traffic"));
  w->set_rect_slot(0, slot_toggle, add_rect(w, 0.65f, -0.44f, 1.35f, -0.29f, rk_picture_button_white, "Toggle Traffic"));
  const char* labels[] = {"Spawn Distance", "Leg Distance", "Sailing Speed"};
  for (int32_t i = 0; i < 3; ++i) {
    // Each row sits 0.24 below the one before. The last one (i = 2) starts at -0.95, its label
    // ends at -1.10 and its slider at -1.22, still above the frame's lower edge at -1.3.
    const float y = -0.47f - 0.24f * static_cast<float>(i);
    gui_rect* label = add_rect(w, 0.65f, y - 0.15f, 1.35f, y, rk_label, labels[i]);
    w->set_rect_slot(1, slot_label_first + i, label);
    w->set_child_slot(1, i, add_slider(w, 0.65f, y - 0.27f, 1.35f, y - 0.12f, 0));
  }
  add_vehicle_tab_bar(w);
  fill_replay_list(replays);
  // The clamp keeps the loop inside vehicle_names whatever the stored count says.
  const int32_t n = std::clamp(g_world.vehicle_index_count, 0, vehicle_index_capacity);
  for (int32_t i = 0; i < n; ++i) traffic->add_list_item(g_world.vehicle_names[static_cast<size_t>(i)].data());
  traffic->sort_list();
  // The row is selected after sorting, so that the picture and the readme belong to the name that
  // ends up in row 0.
  if (!g_scene.own_vehicle && traffic->list_item_count() > 0) {
    traffic->select_list_item(0);
    show_vehicle_picture(w->rect_slot(1, slot_picture), traffic->selected_item_text());
    show_vehicle_readme(box, traffic->selected_item_text());
  }
  count_seen = 0;
  w->frame_events = 1;
}

void per_frame(gui_window* w) {
  const int32_t n = g_scene.present_vehicle_count();
  if (n == count_seen) return;
  count_seen = n;
  gui_window* list = child(w, slot_in_scene);
  if (!list) return;
  list->clear_list();
  for (int32_t i = 0; i < n; ++i) {
    const vehicle* v = scene_vehicle_at(i);
    // A missing vehicle still gets an empty row, because the row number is used as the scene index
    // when a row is picked.
    list->add_list_item(v ? v->vehicle_name : "");
  }
}

void replay_picked(gui_window* w, const gui_window* replays) {
  // At most one of the two left lists keeps a selection. add_traffic looks at the traffic list
  // first, so a row left selected there would be added in place of the replay.
  if (gui_window* traffic = child(w, slot_traffic)) traffic->select_list_item(-1);
  char path[vehicle_folder_size];
  // snprintf returns the length it needed, so a result of the buffer size or more means a cut
  // path, which is not tried.
  if (std::snprintf(path, sizeof path, "%s.rep", replays->selected_item_text()) >= static_cast<int>(sizeof path)) return;
  char name[vehicle_name_size];
  const bool known = replay_vehicle_name(path, name, sizeof name);
  if (!name[0] && !known) return;
  show_vehicle_picture(w->rect_slot(1, slot_picture), name);
  show_vehicle_readme(child(w, slot_description), name);
  // This message replaces the readme just put in the box, so it has to come last.
  if (!known) {
    char text[vehicle_name_size + 64];
    std::snprintf(text, sizeof text, "%s does not exist, the replay cannot be loaded.", name);
    if (gui_window* box = child(w, slot_description)) box->set_box_text(text);
  }
}

void child_pressed(gui_window* w) {
  const gui_window* active = w->active_child();
  if (!active) return;
  if (active == child(w, slot_traffic)) {
    if (gui_window* replays = child(w, slot_replays)) replays->select_list_item(-1);
    show_vehicle_picture(w->rect_slot(1, slot_picture), active->selected_item_text());
    show_vehicle_readme(child(w, slot_description), active->selected_item_text());
  } else if (active == child(w, slot_replays)) {
    if (active->selected_list_index() >= 0) replay_picked(w, active);
  } else if (active == child(w, slot_in_scene)) {
    if (const vehicle* v = scene_vehicle_at(active->selected_list_index())) show_scene_vehicle(w, *v);
  }
}

// Shows the selected scene vehicle again after code has changed it, by taking the same path as a
// press on its row. The scene list stays the active child afterwards.
void refresh_scene_row(gui_window* w) {
  if (gui_window* list = child(w, slot_in_scene)) {
    w->set_active_child(list);
    child_pressed(w);
  }
}

void add_traffic(gui_window* w) {
  const gui_window* traffic = child(w, slot_traffic);
  const gui_window* replays = child(w, slot_replays);
  if (traffic && traffic->selected_list_index() >= 0) {
    vehicle* v = add_listed_vehicle(traffic, child(w, slot_in_scene));
    if (!v) return;
    // Traffic is started before the row is refreshed, since show_scene_vehicle sets the sliders
    // and labels only for a vehicle whose traffic is on.
    start_traffic(*v);
    refresh_scene_row(w);
    announce_added_vehicle();
    return;
  }
  if (!replays || replays->selected_list_index() < 0) return;
  char path[vehicle_folder_size];
  const int n = std::snprintf(path, sizeof path, "%s.rep", replays->selected_item_text());
  // The length test comes first, so add_replay_vehicle never gets a cut path; a path that is too
  // long ends in the same notice as a failed load.
  if (n > 0 && n < static_cast<int>(sizeof path) && add_replay_vehicle(path))
    announce_added_vehicle();
  else
    notice(w, "Selection Error", "Replay could not be loaded");
}

// Turning traffic on here only finds a new spawn point; unlike start_traffic it leaves the
// autopilot, engine and lights as they are.
void toggle_traffic(gui_window* w) {
  const gui_window* list = child(w, slot_in_scene);
  vehicle* v = scene_vehicle_at(list ? list->selected_list_index() : -1);
  if (!v) return;
  v->traffic_on = v->traffic_on ? 0 : 1;
  if (v->traffic_on) {
    v->find_spawn_point();
  } else {
    // The route is dropped, and with it the waypoint it was heading for.
    v->waypoint_count = 0;
    v->waypoint_index = 0;
  }
  refresh_scene_row(w);
}

void slider_dragged(gui_window* w) {
  const gui_window* list = child(w, slot_in_scene);
  vehicle* v = scene_vehicle_at(list ? list->selected_list_index() : -1);
  const gui_window* slider = w->active_child();
  if (!v || !slider) return;
  const float value = slider->slider_value();
  int32_t which = -1;
  // The dragged slider is known by its pointer. Any other active child leaves which at -1, and the
  // switch then returns without touching the vehicle.
  for (int32_t s = slot_spawn; s <= slot_speed; ++s)
    if (slider == w->child_slot(1, s)) which = s;
  switch (which) {
    // Steps 0 and 1 both give 50 m. Leg distance and speed have no such floor and can reach 0.
    case slot_spawn: v->traffic_radius = std::max(least_spawn_distance, metres_per_step * value); break;
    case slot_leg: v->traffic_leg = metres_per_step * value; break;
    case slot_speed: v->traffic_speed = value / steps_per_mps; break;
    default: return;
  }
  set_label(w, which, *v);
}

void click(gui_window* w) {
  // The tab bar gets the click first; once it has handled it, the page's own buttons are not
  // tested.
  if (click_vehicle_tab_bar(w, child(w, slot_in_scene), "Select your vehicle from the right side")) return;
  const gui_rect* pressed = w->pressed_rect();
  if (!pressed) return;
  if (pressed == w->rect_slot(0, slot_add))
    add_traffic(w);
  else if (pressed == w->rect_slot(0, slot_remove))
    remove_selected_vehicle(child(w, slot_in_scene));
  else if (pressed == w->rect_slot(0, slot_toggle))
    toggle_traffic(w);
}

}  // namespace

void start_traffic(vehicle& v) {
  v.switch_autopilot(true);
  v.traffic_on = 1;
  // Set after switch_autopilot, so the full mask stands whatever that call does to the flags.
  v.ap_flags = all_autopilot_modes;
  v.engine_on = 1;
  v.clear_controls();
  v.find_spawn_point();
  v.light_on[light_switch_anchor] = 1;
  v.light_on[light_switch_navigation] = 1;
  v.light_on[light_switch_cabin] = 0;
  v.light_on[light_switch_source] = 0;
  v.light_on[light_switch_mesh] = 1;
  v.lights_on = 1;
  // The switches above are all set first, so that this one call works from the complete set.
  v.apply_light_states(false);
}

void select_traffic_page(gui_window* window, int event) {
  switch (event) {
    case event_build: build(window); break;
    case event_click: click(window); break;
    case event_frame: per_frame(window); break;
    // The vehicles may have changed while their number stayed the same, so the count alone would
    // not show that the list is out of date.
    case event_reshown: count_seen = 0; break;
    case event_child_pressed: child_pressed(window); break;
    case event_child_dragged: slider_dragged(window); break;
    default: break;
  }
}
