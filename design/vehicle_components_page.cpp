// The "Add Vehicle Components" page: the component files listed by type,
// the picture of the chosen one, components added to and removed from the
// own vehicle, the selected one moved by three rate sliders, and the
// component list saved with a picture of the vehicle or read back. While it
// lists a vehicle the vehicle draws the selected component's box.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>

#include "app/globals.h"
#include "design/design_pages.h"
#include "design/vehicle_designer.h"
#include "design/vehicle_side_page.h"
#include "gui/gui.h"
#include "gui/page_parts.h"
#include "platform/fs/fs.h"
#include "scene/object_pictures.h"
#include "scene/scene.h"
#include "scene_graph/hierarchy.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_files.h"

// The vehicle the page last listed, as own_vehicle_changed() keeps it. Setting it to -1 asks for a
// new listing: each_frame() then sees a change and calls fill_existing().
int32_t components_page_vehicle = -1;

namespace {

enum rect_slot : int32_t { slot_picture = 0, slot_coordinates, slot_remove, slot_add, slot_save, slot_load };
enum child_slot : int32_t { slot_types = 0, slot_available, slot_existing, slot_x, slot_y, slot_z };

// The row text itself is the filter handed to component_type_rows(), which knows the first row by
// its lower-cased text; rewording a row changes what it finds.
constexpr const char* type_rows[] = {"All Types", "Body", "Wheel", "Wing",  "Tail",   "Boom",
                                     "Mass",      "Hydro", "Rotor", "Engine", "Balloon"};
constexpr float slider_middle = 127.5f;
constexpr float slider_dead_band = 0.01f;
// Pixels a side of the vehicle picture Save Vehicle writes.
constexpr uint32_t vehicle_picture_size = 512;
constexpr int32_t beep_sound = 7;

vehicle* own() { return g_scene.own_vehicle; }

std::string lower(std::string s) {
  // The lambda takes unsigned char because tolower() is undefined for negative values, which a
  // plain char can have.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Looks for the picture in the shared components folder first and in the vehicle's own folder only
// if that fails. An empty name leaves the rect without picture and text.
void show_picture(gui_window* w, const std::string& name) {
  gui_rect* picture = w->rect_slot(0, slot_picture);
  if (!picture) return;
  gui_rect::assign_texture(&picture->texture, nullptr);
  if (!name.empty() && !g_overlay.reload_texture(("components\\" + name + ".jpg").c_str(), &picture->texture) &&
      own()) {
    const std::string path = std::string("vehicles\\") + own()->vehicle_name + "\\components\\" + name + ".jpg";
    g_overlay.reload_texture(path.c_str(), &picture->texture);
  }
  picture->set_text(name.c_str());
}

void show_coordinates(gui_window* w) {
  const vehicle* v = own();
  gui_rect* label = w->rect_slot(0, slot_coordinates);
  if (!v || !label) return;
  // Counted from 1, with 0 for none: selected component 3 is components[2]. The check covers both
  // the count and the array's size.
  const int32_t k = v->selected_component;
  if (k < 1 || k > v->component_count || k > vehicle_component_capacity) return;
  const hierarchy* h = v->components[static_cast<size_t>(k - 1)];
  if (!h) return;
  char text[rect_text_size];
  std::snprintf(text, sizeof text, "[x] = %4.2f   [y] = %4.2f   [z] = %4.2f", h->local_x(), h->local_y(),
                h->local_z());
  label->set_text(text);
}

void set_overlay(bool on) { g_world.components_window_open = on ? 1 : 0; }

void row_pressed(gui_window* w);

void build(gui_window* w) {
  w->clear();
  w->open = 1;
  w->set_frame(-1.0f, -0.7f, 1.0f, 1.0f, wk_dialog);
  w->set_caption("Add Vehicle Components");
  place_top_right(w, 1.0f, 1.0f, 1.0f);
  add_rect(w, 0.5f, 0.77f, 0.9f, 0.85f, rk_heading, "Comp Types");
  gui_window* types = add_list(w, 0.5f, 0.4f, 0.9f, 0.77f);
  w->set_child_slot(0, slot_types, types);
  for (const char* t : type_rows) types->add_list_item(t);
  add_rect(w, 0.5f, 0.25f, 0.9f, 0.33f, rk_heading, "Available Comp");
  w->set_child_slot(0, slot_available, add_list(w, 0.5f, -0.38f, 0.9f, 0.25f));
  w->set_rect_slot(0, slot_add, add_rect(w, 0.5f, -0.6f, 0.9f, -0.45f, rk_button, "Add Comp"));
  w->set_rect_slot(0, slot_load, add_rect(w, 0.1f, 0.7f, 0.45f, 0.85f, rk_button, "Load Vehicle"));
  w->set_rect_slot(0, slot_save, add_rect(w, 0.1f, 0.5f, 0.45f, 0.65f, rk_button, "Save Vehicle"));
  add_rect(w, 0.1f, 0.25f, 0.45f, 0.33f, rk_heading, "Existing Comp");
  w->set_child_slot(0, slot_existing, add_list(w, 0.1f, -0.38f, 0.45f, 0.25f));
  w->set_rect_slot(0, slot_remove, add_rect(w, 0.1f, -0.6f, 0.45f, -0.45f, rk_button, "Remove Comp"));
  gui_rect* picture = add_rect(w, -0.9f, -0.05f, 0.0f, 0.85f, rk_picture, nullptr);
  picture->set_frame_colour(255, 255, 0, 255);
  w->set_rect_slot(0, slot_picture, picture);
  w->set_rect_slot(0, slot_coordinates, add_rect(w, -0.9f, -0.22f, 0.0f, -0.12f, rk_label, "Adjust Component"));
  w->set_child_slot(0, slot_x, add_slider(w, -0.9f, -0.35f, 0.0f, -0.25f, slider_middle));
  w->set_child_slot(0, slot_y, add_slider(w, -0.9f, -0.5f, 0.0f, -0.4f, slider_middle));
  w->set_child_slot(0, slot_z, add_slider(w, -0.9f, -0.6f, 0.0f, -0.55f, slider_middle));
  types->select_list_item(0);
  w->set_active_child(types);
  // Makes the first frame fill the list of existing components, and frame_events below lets that
  // frame event arrive.
  components_page_vehicle = -1;
  w->frame_events = 1;
  // The type list is active with its first row chosen, so this call fills the list of available
  // components.
  row_pressed(w);
}

// Lists the own vehicle's components and leaves the last one selected. The overlay is switched off
// at the start and on again only after the list is filled, so it stays off without a vehicle.
void fill_existing(gui_window* w) {
  gui_window* existing = w->child_slot(0, slot_existing);
  if (!existing) return;
  set_overlay(false);
  existing->clear_list();
  const vehicle* v = own();
  if (!v) return;
  const int32_t n = std::clamp(v->component_count, 0, vehicle_component_capacity);
  for (int32_t i = 0; i < n; ++i) {
    const hierarchy* h = v->components[static_cast<size_t>(i)];
    existing->add_list_item(h ? h->name : "");
  }
  set_overlay(true);
  // With no components this asks for row -1; row_pressed() then makes selected component 0, none,
  // from an index of -1.
  existing->select_list_item(n - 1);
  w->set_active_child(existing);
  row_pressed(w);
}

// Relists after a change of vehicle, then uses the sliders as rates: while one is off the middle,
// the selected component moves a little every frame.
void each_frame(gui_window* w) {
  if (own_vehicle_changed(&components_page_vehicle)) {
    fill_existing(w);
    if (g_scene.parent) view_own_vehicle_from_outside();
  }
  vehicle* v = own();
  if (!v || v->component_count <= 0 || v->selected_component <= 0) return;
  float d[3];
  const int32_t sliders[] = {slot_x, slot_y, slot_z};
  bool moving = false;
  for (int32_t i = 0; i < 3; ++i) {
    const gui_window* s = w->child_slot(0, sliders[i]);
    // Maps the slider to a signed rate: 255 gives 1, 127.5 gives 0 and 0 gives -1.
    d[i] = s ? (s->slider_value() - slider_middle) / slider_middle : 0.0f;
    moving = moving || std::fabs(d[i]) > slider_dead_band;
  }
  if (!moving) return;
  // The cube keeps the sign and makes small deflections fine: half way gives 0.125, full way 1.
  v->move_last_component(d[0] * d[0] * d[0], d[1] * d[1] * d[1], d[2] * d[2] * d[2]);
  show_coordinates(w);
}

// Acts on buttons only, and only with a vehicle. Adding and removing keep one order: part matrices
// restored, component list changed, parts rebuilt. Setting components_page_vehicle to -1 then has
// the next frame list the result.
void click(gui_window* w) {
  vehicle* v = own();
  const gui_rect* pressed = w->pressed_rect();
  if (!v || !pressed || pressed->kind != rk_button) return;
  g_world.play_sound(beep_sound, 0);
  if (pressed == w->rect_slot(0, slot_remove)) {
    v->restore_part_matrices();
    v->remove_component();
    v->rebuild_parts();
    components_page_vehicle = -1;
  } else if (pressed == w->rect_slot(0, slot_add)) {
    const gui_window* available = w->child_slot(0, slot_available);
    const std::string name = available ? available->selected_item_text() : "";
    // Comparing the count afterwards catches an empty name and a component that could not be added
    // alike.
    const int32_t before = v->component_count;
    v->restore_part_matrices();
    if (!name.empty()) v->add_component(name.c_str(), 0, 0, 0);
    v->rebuild_parts();
    if (v->component_count == before) g_world.set_status_text("No component added");
    components_page_vehicle = -1;
  } else if (pressed == w->rect_slot(0, slot_save)) {
    save_vehicle_components(w);
  } else if (pressed == w->rect_slot(0, slot_load)) {
    std::string why;
    if (!reload_vehicle_components(&why)) g_world.set_status_text(why.c_str());
    components_page_vehicle = -1;
  }
}

// The active list decides. A row of existing components also sets the vehicle's selected
// component, one more than the row index; a type row refills the available list.
void row_pressed(gui_window* w) {
  const gui_window* active = w->active_child();
  gui_window* types = w->child_slot(0, slot_types);
  gui_window* available = w->child_slot(0, slot_available);
  gui_window* existing = w->child_slot(0, slot_existing);
  vehicle* v = own();
  if (!v || !active) return;
  if (active == existing) {
    show_picture(w, existing->selected_item_text());
    v->selected_component = existing->selected_list_index() + 1;
    if (v->selected_component < 0) v->selected_component = 0;
    if (v->selected_component) show_coordinates(w);
  } else if (active == available) {
    show_picture(w, available->selected_item_text());
  } else if (active == types) {
    available->clear_list();
    for (const std::string& name : component_type_rows(types->selected_item_text(), v->vehicle_name))
      available->add_list_item(name.c_str());
  }
}

// Back in the middle a slider gives a rate of 0, so each_frame() stops moving the component.
void sliders_released(gui_window* w) {
  for (int32_t slot : {slot_x, slot_y, slot_z})
    if (gui_window* s = w->child_slot(0, slot)) s->set_slider_value(slider_middle);
}

}  // namespace

// Lists the shared components first and the vehicle's own after them; a name found in both appears
// twice. A vehicle folder that join_in_folder() refuses adds nothing.
std::vector<std::string> component_type_rows(const std::string& type, const std::string& vehicle_folder) {
  std::string filter = lower(type);
  if (filter == "all types") filter.clear();
  std::vector<std::string> rows = component_names_in("components", filter);
  std::string own_folder;
  if (join_in_folder("vehicles", vehicle_folder, own_folder)) {
    for (std::string& name : component_names_in(own_folder + "\\components", filter)) rows.push_back(name);
  }
  return rows;
}

void save_vehicle_components(gui_window* w) {
  vehicle* v = own();
  if (!v) return;
  // The picture is attempted even when the list could not be written; the message at the end puts
  // a failed list before a failed picture.
  const bool listed = write_vehicle_components(*v);
  std::string picture_path;
  join_in_folder("vehicles", v->vehicle_name, picture_path);
  picture_path += "\\vehicle.jpg";
  const bool pictured =
      save_frame_picture(v->frame, picture_path.c_str(), vehicle_picture_size, vehicle_picture_size);
  if (gui_rect* picture = w->rect_slot(0, slot_picture)) {
    // The old picture is let go and the new file loaded, so the page shows what was just saved.
    gui_rect::assign_texture(&picture->texture, nullptr);
    g_overlay.reload_texture(picture_path.c_str(), &picture->texture);
    const gui_window* existing = w->child_slot(0, slot_existing);
    picture->set_text(existing ? existing->selected_item_text() : "");
  }
  const char* text = !listed ? "components.cfg could not be written"
                     : pictured ? "Vehicle saved"
                                : "Vehicle saved, vehicle.jpg could not be written";
  g_world.set_status_text(text);
}

// Returns false with why untouched when there is no vehicle, and false with a reason when the file
// cannot be read. After that check the order is fixed: clear, read, rebuild the parts, then bring
// the body in line with the frame.
bool reload_vehicle_components(std::string* why) {
  vehicle* v = own();
  if (!v) return false;
  const std::string path = std::string("vehicles\\") + v->vehicle_name + "\\components.cfg";
  // Filled only to prove that the file can be read; read_components() is given no text.
  std::string text;
  // Read first: clearing a vehicle whose file is gone would leave nothing.
  if (!fs_read_whole_file(path, text)) {
    if (why) *why = "components.cfg could not be read, the vehicle is unchanged";
    return false;
  }
  v->clear_components();
  v->read_components();
  v->rebuild_parts();
  v->sync_body_from_frame();
  return true;
}

void vehicle_components_page(gui_window* window, int event) {
  switch (event) {
    case event_build: build(window); break;
    case event_frame: each_frame(window); break;
    // Coming back to the page relists the vehicle, which also turns the overlay on again.
    case event_reshown: components_page_vehicle = -1; break;
    case event_close: set_overlay(false); break;
    case event_click: click(window); break;
    case event_child_pressed: row_pressed(window); break;
    case event_child_changed: sliders_released(window); break;
    default: break;
  }
}
