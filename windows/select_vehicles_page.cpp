// Select Vehicles: the vehicles of the index, filtered by vessel type, with
// a picture and readme; the vehicles of the scene with their state; adding,
// removing and choosing the own vehicle, towing and releasing tows.
#include <algorithm>
#include <cstdio>
#include <strings.h>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "gui/gui.h"
#include "gui/page_parts.h"
#include "scene/scene.h"
#include "vehicle/vehicle.h"
#include "windows/sim_pages.h"
#include "windows/vehicle_page_parts.h"

namespace {

// Child slots (array 0): the three lists and the description box.
constexpr int32_t slot_available = 0;
constexpr int32_t slot_types = 1;
constexpr int32_t slot_in_scene = 2;
constexpr int32_t slot_description = 3;
// Rect slots: the picture (array 1) and the buttons (array 0).
constexpr int32_t slot_picture = 0;
enum button_slot : int32_t { slot_add = 0, slot_remove, slot_select, slot_tow_me, slot_tow_selected, slot_release };

// The row index in this list is the filter number handed to vessel_type_passes, so the order here
// must match its cases: row 0 passes everything and row 5 passes submarines.
constexpr const char* vessel_types[] = {"All types",  "Small Boat", "Large Boat", "Small Ship",
                                        "Large Ship", "Submarine",  "Aircraft",   "Land Vehicle"};

// The boat bounds of the vessel types: 36, 200, 400 and 2000 ft, in metres.
constexpr float small_boat_m = 10.9728f, large_boat_m = 60.96f, small_ship_m = 121.92f, large_ship_m = 609.6f;
// Type codes as the vehicle index stores them. Codes 0 to 9 count as aircraft, and a code outside
// 0 to 12 passes only the "All types" filter.
constexpr int32_t index_type_car = 10, index_type_boat = 11, index_type_sub = 12;

constexpr float gravity = 9.81f;

// What the per-frame refresh last saw: the own vehicle's position (-1
// none) and the vehicle count.
int32_t own_seen = 0;
int32_t count_seen = 0;

gui_window* child(const gui_window* w, int32_t slot) { return w->child_slot(0, slot); }

// Serves vehicles that stand in the scene, whose state goes into the text. Entries known only by
// name go through show_named, which shows the readme in the same box.
void describe_into(gui_window* w, const vehicle& v, const char* first) {
  char text[1024];
  describe_vehicle(v, first, text, sizeof text);
  if (gui_window* box = child(w, slot_description)) box->set_box_text(text);
}

void show_named(gui_window* w, const char* name) {
  show_vehicle_picture(w->rect_slot(1, slot_picture), name);
  show_vehicle_readme(child(w, slot_description), name);
}

// Rebuilds the list from the index rather than hiding rows. The rows are sorted afterwards, so a
// row number here is no index into g_world's arrays; the code that reads this list goes by the
// row's text.
void fill_available(gui_window* w, int32_t filter) {
  gui_window* list = child(w, slot_available);
  if (!list) return;
  list->clear_list();
  // The clamp keeps the loop inside the fixed arrays, and a negative count gives an empty list.
  const int32_t n = std::clamp(g_world.vehicle_index_count, 0, vehicle_index_capacity);
  for (int32_t i = 0; i < n; ++i) {
    const size_t k = static_cast<size_t>(i);
    if (vessel_type_passes(filter, g_world.vehicle_types[k], g_world.vehicle_sizes[k]))
      list->add_list_item(g_world.vehicle_names[k].data());
  }
  list->sort_list();
}

void build(gui_window* w) {
  w->clear();
  w->open = 1;
  w->set_frame(-1.4f, -1.3f, 1.4f, 1.28f, wk_dialog);
  w->set_caption("Select Vehicles");
  add_rect(w, -1.35f, 1.07f, -0.75f, 1.15f, rk_heading, "Available Vehicles");
  w->set_child_slot(0, slot_available, add_list(w, -1.35f, 0.10f, -0.75f, 1.07f));
  add_rect(w, -1.35f, -0.12f, -0.75f, -0.05f, rk_heading, "Vessel Type");
  gui_window* types = add_list(w, -1.35f, -0.85f, -0.75f, -0.12f);
  for (const char* t : vessel_types) types->add_list_item(t);
  types->select_list_item(0);
  w->set_child_slot(0, slot_types, types);
  w->set_rect_slot(0, slot_add, add_rect(w, -1.35f, -1.10f, -0.75f, -0.92f, rk_picture_button_white, "Add Vehicle"));
  w->set_rect_slot(1, slot_picture, add_rect(w, -0.65f, 0.10f, 0.55f, 1.15f, rk_picture, ""));
  add_rect(w, -0.65f, -0.12f, 0.55f, -0.05f, rk_heading, "Description");
  gui_window* box = add_control(w, -0.65f, -1.10f, 0.55f, -0.12f, wk_text_box);
  if (gui_rect* text = box->find_rect_by_kind(rk_text)) text->multi_line = 1;
  w->set_child_slot(0, slot_description, box);
  add_rect(w, 0.65f, 1.07f, 1.35f, 1.15f, rk_heading, "Vehicles in Scene");
  w->set_child_slot(0, slot_in_scene, add_list(w, 0.65f, 0.10f, 1.35f, 1.07f));
  // Entry i gets button slot slot_remove + i, so this order must follow the button_slot enum from
  // slot_remove on. "Tow Me" is i = 2 and lands in slot_tow_me.
  const char* buttons[] = {"Remove Vehicle", "Select Vehicle", "Tow Me", "Tow Selected", "Release Tows"};
  for (int32_t i = 0; i < 5; ++i) {
    // Each button is 0.17 high with a gap of 0.05 below it. The fifth has its top at -0.05 - 0.88
    // = -0.93 and its bottom at -1.10, level with the foot of the other two columns.
    const float y2 = -0.05f - 0.22f * static_cast<float>(i);
    w->set_rect_slot(0, slot_remove + i, add_rect(w, 0.65f, y2 - 0.17f, 1.35f, y2, rk_picture_button_white, buttons[i]));
  }
  add_vehicle_tab_bar(w);
  fill_available(w, 0);
  gui_window* available = child(w, slot_available);
  // With an own vehicle the first per_frame fills the picture and description instead, so nothing
  // is chosen here.
  if (!g_scene.own_vehicle && available && available->list_item_count() > 0) {
    available->select_list_item(0);
    show_named(w, available->selected_item_text());
  }
  // Position 0 with a count of 0 cannot occur, since an own vehicle at position 0 means at least
  // one vehicle and no own vehicle gives -1. The next per_frame therefore sees a change and fills
  // the scene list.
  own_seen = count_seen = 0;
  w->frame_events = 1;
}

// Compares the scene with what it last saw and rebuilds the right side only on a difference, so
// adding, removing or choosing a vehicle needs no list update of its own.
void per_frame(gui_window* w) {
  hold_status_line();
  const int32_t own = own_vehicle_position();
  const int32_t n = g_scene.present_vehicle_count();
  // Without this early return the list would be cleared every frame and the user's selection in it
  // lost.
  if (own == own_seen && n == count_seen) return;
  own_seen = own;
  count_seen = n;
  gui_window* scene_list = child(w, slot_in_scene);
  if (!scene_list) return;
  scene_list->clear_list();
  for (int32_t i = 0; i < n; ++i) {
    const vehicle* v = scene_vehicle_at(i);
    // A missing vehicle still gets a blank row, because child_pressed, tow and click use the row
    // number as the position in the scene. For the same reason this list is not sorted.
    scene_list->add_list_item(v ? v->vehicle_name : "");
  }
  const vehicle* mine = scene_vehicle_at(own);
  if (!mine) return;
  scene_list->select_list_item(own);
  scene_list->mark_selected_row();
  if (gui_window* available = child(w, slot_available)) {
    for (int32_t i = 0; i < available->list_item_count(); ++i) {
      // selected_item_text reads only the selected row, so each row is selected in turn to compare
      // its name. A mismatch clears the selection again, which leaves no row selected when the
      // filter hides the own vehicle's name.
      available->select_list_item(i);
      if (strcasecmp(available->selected_item_text(), mine->vehicle_name) == 0) break;
      available->select_list_item(-1);
    }
  }
  show_vehicle_picture(w->rect_slot(1, slot_picture), mine->vehicle_name);
  describe_into(w, *mine, "My vehicle");
}

// Shows whatever the active list has selected. It also runs without a press: add_vehicle and the
// vessel type branch set the active child first and then call it.
void child_pressed(gui_window* w) {
  const gui_window* active = w->active_child();
  if (!active) return;
  if (active == child(w, slot_available)) {
    show_named(w, active->selected_item_text());
  } else if (active == child(w, slot_in_scene)) {
    const vehicle* v = scene_vehicle_at(active->selected_list_index());
    if (!v) return;
    show_vehicle_picture(w->rect_slot(1, slot_picture), v->vehicle_name);
    describe_into(w, *v, press_description_word(*v));
  } else if (active == child(w, slot_types)) {
    const int32_t filter = active->selected_list_index();
    if (filter < 0) return;
    fill_available(w, filter);
    gui_window* available = child(w, slot_available);
    if (!available) return;
    available->select_list_item(0);
    // With the available list active, the call below takes the first branch and shows its selected
    // row, so the recursion ends after one level.
    w->set_active_child(available);
    child_pressed(w);
  }
}

// Nothing is placed or announced when no vehicle was added. Otherwise the scene list is made
// active, so that child_pressed shows its selected row just as a press would.
void add_vehicle(gui_window* w) {
  vehicle* v = add_listed_vehicle(child(w, slot_available), child(w, slot_in_scene));
  if (!v) return;
  place_added_vehicle(*v);
  if (gui_window* scene_list = child(w, slot_in_scene)) {
    w->set_active_child(scene_list);
    child_pressed(w);
  }
  announce_added_vehicle();
}

// `towed` on the cable of `tower`'s hook.
void tow(gui_window* w, bool me_towed) {
  vehicle* own = g_scene.own_vehicle;
  if (!own) {
    if (me_towed) notice(w, "Selection Error", "Select your vehicle first");
    return;
  }
  const gui_window* scene_list = child(w, slot_in_scene);
  const int32_t i = scene_list ? scene_list->selected_list_index() : -1;
  vehicle* other = scene_vehicle_at(i);
  if (!other || other == own) {
    notice(w, "Selection Error", "Select the other vehicle from the right side");
    return;
  }
  // From here both buttons share one path: the roles are settled once, and the line always belongs
  // to the towed vehicle and ends at the tower's hook.
  vehicle& towed = me_towed ? *own : *other;
  vehicle& tower = me_towed ? *other : *own;
  // This check comes before any change, so a pair lacking one of these parts keeps the connections
  // it has.
  if (!towed.tow_cable || !towed.hook_cable || !tower.hook_cable) return;
  // The towed vehicle's own cable and whatever hangs on the tower's hook are let go before the new
  // line is set up.
  towed.release_cable(false);
  tower.release_hook();
  towed.hook_down = tower.hook_down = 1;
  // The weight of the lighter vehicle sets the scale of the line. For masses of 2000 and 5000 the
  // force is 9.81 x 2000 = 19620, which serves as both the greatest force and the stiffness, and
  // the damping is a tenth of it, 1962.
  const float force = gravity * std::min(towed.mass, tower.mass);
  rigid_body& line = *towed.tow_cable;
  line.attached_body = tower.hook_cable;
  line.pays_out = false;
  line.rigid_line = false;
  line.line_max_force = force;
  // The present distance between the cable's body and the hook becomes the rest length, so the
  // line starts out unstretched wherever the two vehicles happen to be.
  line.rest_length = vec3_length(line.position - tower.hook_cable->position);
  line.line_stiffness = force;
  line.line_damping = 0.1f * force;
  g_world.set_status_text("Cable attached, press C to release");
  g_world.play_sound(sound_check, 0);
}

// Goes through every present vehicle, not just the own one, so tows between other vehicles end
// too.
void release_tows() {
  const int32_t n = g_scene.present_vehicle_count();
  for (int32_t i = 0; i < n; ++i)
    if (vehicle* v = scene_vehicle_at(i)) {
      v->release_cable(true);
      v->release_hook();
    }
}

void click(gui_window* w) {
  // The tab bar gets the click first; once it has handled it, the buttons below are not looked at.
  if (click_vehicle_tab_bar(w, child(w, slot_in_scene), "Select your vehicle from the right side")) return;
  const gui_rect* pressed = w->pressed_rect();
  if (!pressed) return;
  const gui_window* scene_list = child(w, slot_in_scene);
  if (pressed == w->rect_slot(0, slot_add)) {
    add_vehicle(w);
  } else if (pressed == w->rect_slot(0, slot_remove)) {
    remove_selected_vehicle(scene_list);
  } else if (pressed == w->rect_slot(0, slot_select)) {
    // The index is -1 with no row selected, and the button then does nothing.
    if (scene_list && scene_list->selected_list_index() >= 0) make_own_vehicle(scene_list->selected_list_index());
  } else if (pressed == w->rect_slot(0, slot_tow_me)) {
    tow(w, true);
  } else if (pressed == w->rect_slot(0, slot_tow_selected)) {
    tow(w, false);
  } else if (pressed == w->rect_slot(0, slot_release)) {
    release_tows();
  }
}

}  // namespace

// Only boats are split by length. Both bounds are inclusive, so a boat of exactly 60.96 m passes
// as Large Boat and as Small Ship, while one above 609.6 m passes only filter 0. A negative length
// fits no boat filter.
bool vessel_type_passes(int32_t filter, int32_t type, float length) {
  const bool boat = type == index_type_boat;
  switch (filter) {
    case 0: return true;
    case 1: return boat && length >= 0 && length <= small_boat_m;
    case 2: return boat && length >= small_boat_m && length <= large_boat_m;
    case 3: return boat && length >= large_boat_m && length <= small_ship_m;
    case 4: return boat && length >= small_ship_m && length <= large_ship_m;
    case 5: return type == index_type_sub;
    case 6: return type >= 0 && type <= 9;
    case 7: return type == index_type_car;
    default: return false;
  }
}

void select_vehicles_page(gui_window* window, int event) {
  switch (event) {
    case event_build: build(window); break;
    case event_click: click(window); break;
    case event_frame: per_frame(window); break;
    // The remembered values outlive the time the page is hidden, so they are reset here to make
    // the next frame rebuild the scene list.
    case event_reshown: own_seen = count_seen = 0; break;
    case event_child_pressed: child_pressed(window); break;
    default: break;
  }
}
