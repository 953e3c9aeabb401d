// The "Create a new vehicle" page: a name, a vehicle type and a body
// component make a vehicle folder of four files, which is indexed, put into
// the scene under the camera as the user's own vehicle, and handed to the
// components page to be built on.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/globals.h"
#include "design/design_pages.h"
#include "design/vehicle_designer.h"
#include "design/vehicle_side_page.h"
#include "gui/gui.h"
#include "gui/page_parts.h"
#include "platform/fs/fs.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"

namespace {

// Builds the dialog, turns its fields into a vehicle folder and brings the result into the scene.
// new_vehicle_page routes the window's events: build fills the window, a press in the body list
// changes the picture, and a click closes the page or runs next. next reads the controls back,
// makes the folder, has it indexed and then adds the vehicle by name, in that order. A refused
// folder keeps the page open with the reason shown. The type list and type_rows share one index,
// which ends up as the keyword in vehicle.cfg.
struct type_row {
  const char* text;
  const char* keyword;
};
// The type list's rows and the keyword vehicle.cfg's "[type]" line takes.
constexpr type_row type_rows[] = {
    {"Hang Glider", "hang_glider"}, {"Para Glider", "para_glider"}, {"Ultralight", "ultra_light"},
    {"Glider", "glider"},           {"Airplane", "airplane"},       {"Trike", "trike"},
    {"Paraplane", "paraplane"},     {"Autogyro", "autogyro"},       {"Helicopter", "helicopter"},
    {"Automobile", "automobile"},   {"Boat", "boat"},               {"Submarine", "submarine"},
    {"Balloon", "balloon"},         {"QuadRotor", "quad_rotor"},
};
constexpr int32_t type_row_count = static_cast<int32_t>(std::size(type_rows));
// Counted from zero in type_rows, so a row added before Airplane must move it along.
constexpr int32_t default_type_row = 4;  // Airplane

// Folder names new_vehicle_00 to new_vehicle_99 are tried for the default.
constexpr int32_t default_name_tries = 100;
// m: the chase camera keeps at least this far from a small new vehicle.
constexpr float least_chase_distance = 10.0f;
// rad: the chase view's turn, so that the new vehicle is seen from aside.
constexpr float chase_view_angle = 0.5f;
constexpr int32_t beep_sound = 7;
constexpr int32_t components_page_command = 37;

// build fills these slots; click, next and show_body_picture look their controls up through them.
// Rects and child windows are numbered separately, so both enums start at zero.
enum rect_slot : int32_t { slot_name = 0, slot_picture, slot_cancel, slot_next };
enum child_slot : int32_t { slot_types = 0, slot_bodies };

const char* vehicle_text =
    "// user generated vehicle\n"
    "\n";
const char* readme_text =
    "This is a user generated vehicle,\n"
    "It is made of standard components.\n"
    "\n"
    "You may edit the components in this vehicle\n"
    "changing their positions, composition and function.\n"
    "\n"
    "The only limit is your imagination.\n";

std::string in_vehicle(const std::string& name, const char* file) { return "vehicles\\" + name + "\\" + file; }

bool write_text(const std::string& path, const std::string& text) {
  return fs_write_file_atomic(path, text.data(), text.size());
}

void show_body_picture(gui_window* w) {
  const gui_window* bodies = w->child_slot(0, slot_bodies);
  gui_rect* picture = w->rect_slot(0, slot_picture);
  if (!bodies || !picture) return;
  const std::string name = bodies->selected_item_text();
  gui_rect::assign_texture(&picture->texture, nullptr);
  if (!name.empty()) g_overlay.reload_texture(("components\\" + name + ".jpg").c_str(), &picture->texture);
  picture->set_text(name.c_str());
}

void build(gui_window* w) {
  w->clear();
  w->open = 1;
  w->set_frame(-1.0f, -0.7f, 1.0f, 1.0f, wk_dialog);
  w->set_caption("Create a new vehicle");
  place_top_right(w, 1.0f, 1.0f, 1.0f);
  add_rect(w, -0.95f, 0.7f, -0.65f, 0.8f, rk_label, "Vehicle Name");
  const std::string name = default_new_vehicle_name();
  w->set_rect_slot(0, slot_name, add_rect(w, -0.6f, 0.7f, -0.2f, 0.8f, rk_edit, name.c_str()));
  add_rect(w, 0.1f, 0.7f, 0.4f, 0.8f, rk_label, "Vehicle Type");
  gui_window* types = add_list(w, 0.5f, 0.2f, 0.9f, 0.8f);
  w->set_child_slot(0, slot_types, types);
  // Added in table order, because next passes the selected index on as a row of type_rows.
  for (const type_row& t : type_rows) types->add_list_item(t.text);
  types->select_list_item(default_type_row);
  add_rect(w, 0.1f, 0.0f, 0.4f, 0.1f, rk_label, "Body Type");
  gui_window* bodies = add_list(w, 0.5f, -0.6f, 0.9f, 0.1f);
  w->set_child_slot(0, slot_bodies, bodies);
  for (const std::string& body : body_component_names()) bodies->add_list_item(body.c_str());
  gui_rect* picture = add_rect(w, -0.9f, -0.3f, 0.0f, 0.6f, rk_picture, nullptr);
  picture->set_frame_colour(255, 255, 0, 255);
  w->set_rect_slot(0, slot_picture, picture);
  w->set_rect_slot(0, slot_cancel, add_rect(w, -0.9f, -0.6f, -0.4f, -0.45f, rk_button, "Cancel"));
  w->set_rect_slot(0, slot_next, add_rect(w, -0.2f, -0.6f, 0.3f, -0.45f, rk_button, "Next >>"));
  bodies->select_list_item(0);
  w->set_active_child(bodies);
  show_body_picture(w);
}

void next(gui_window* w) {
  const gui_rect* name_field = w->rect_slot(0, slot_name);
  const gui_window* types = w->child_slot(0, slot_types);
  const gui_window* bodies = w->child_slot(0, slot_bodies);
  // A missing body list gives an empty body, which make_new_vehicle_folder refuses; a missing type
  // list falls back to row 0.
  const std::string name = name_field ? name_field->get_text() : "";
  const std::string body = bodies ? bodies->selected_item_text() : "";
  const int32_t row = types ? types->selected_list_index() : 0;
  std::string why;
  if (!make_new_vehicle_folder(name, row, body, &why)) {
    // The page stays open with the typed name, to be corrected.
    tell_side_notice(w, "Create a new vehicle", why.c_str());
    return;
  }
  g_world.read_vehicle_type(name.c_str());
  g_world.play_sound(beep_sound, 0);
  // A failure here does not undo the folder: the vehicle stays made, a status text tells of it and
  // the command for the components page is still given.
  if (!put_new_vehicle_under_camera(name))
    g_world.format_status_text("Vehicle [%s] was made but could not be added to the scene", name.c_str());
  g_overlay.gui_command = components_page_command;
  w->close();
}

void click(gui_window* w) {
  const gui_rect* pressed = w->pressed_rect();
  if (!pressed) return;
  if (pressed == w->rect_slot(0, slot_cancel))
    w->close();
  else if (pressed == w->rect_slot(0, slot_next))
    next(w);
}

}  // namespace

// Takes the first free number: with new_vehicle_00 and new_vehicle_01 present it gives
// new_vehicle_02. When the hundred are taken it falls back to plain new_vehicle without a test;
// make_new_vehicle_folder checks for an existing folder again.
std::string default_new_vehicle_name() {
  char name[32];
  for (int32_t n = 0; n < default_name_tries; ++n) {
    std::snprintf(name, sizeof name, "new_vehicle_%02d", n);
    if (!fs_is_directory(std::string("vehicles\\") + name)) return name;
  }
  return "new_vehicle";
}

// Rows outside the table are pulled to its ends: -1 gives hang_glider and 20 gives quad_rotor.
const char* vehicle_type_keyword(int32_t row) {
  return type_rows[std::clamp(row, 0, type_row_count - 1)].keyword;
}

// Names are cut at their first dot and lowered before the filter is compared, so the filter itself
// must be lower case: Body_Large.cfg becomes body_large and matches body. The match may lie
// anywhere in the name, and an empty filter lets every name through.
std::vector<std::string> component_names_in(const std::string& folder, const std::string& filter) {
  std::vector<std::string> out;
  for (const fs_find_data& f : fs_find_all(folder + "\\*.cfg")) {
    if (f.is_directory) continue;
    std::string name = f.name;
    name = name.substr(0, name.find('.'));
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (filter.empty() || name.find(filter) != std::string::npos) out.push_back(name);
  }
  return out;
}

std::vector<std::string> body_component_names() { return component_names_in("components", "body"); }

// The checks come before the folder is created, so a refusal by them leaves the disk as it was.
// From then on a failed write of a text file removes the folder again. `type_row` may be out of
// range and `why` may be null.
bool make_new_vehicle_folder(const std::string& name, int32_t type_row, const std::string& body, std::string* why) {
  char text[160];
  // Returns false so that a check can refuse in one return statement; the format must hold exactly
  // one %s, for the name.
  auto refuse = [&](const char* format) {
    std::snprintf(text, sizeof text, format, name.c_str());
    if (why) *why = text;
    return false;
  };
  if (!is_safe_file_name(name) || name.size() > new_vehicle_name_limit)
    return refuse("Vehicle name [%s] must be one folder name of at most 39 characters");
  const std::string folder = "vehicles\\" + name;
  if (fs_is_directory(folder) || fs_exists(folder)) return refuse("Vehicle [%s] already exists");
  if (g_world.vehicle_index_count >= vehicle_index_capacity) return refuse("Vehicle index full, [%s] not made");
  // The body's name becomes part of file paths below, so it has to pass the same test as the
  // vehicle's.
  if (body.empty() || !is_safe_file_name(body)) return refuse("No body component for [%s]");
  if (!fs_create_directory(folder)) return refuse("Vehicle folder [%s] could not be created");
  std::string components = "// vehicle components file\n// component name, x, y, z\n\n";
  std::snprintf(text, sizeof text, "%s\t%4.2f\t%4.2f\t%4.2f\n", body.c_str(), 0.0, 0.0, 0.0);
  components += text;
  bool written = write_text(in_vehicle(name, "vehicle.cfg"),
                            std::string(vehicle_text) + vehicle_type_keyword(type_row) + "\t[type]\n") &&
                 write_text(in_vehicle(name, "components.cfg"), components);
  // A body without a picture leaves the vehicle without one.
  if (written) fs_copy_file("components\\" + body + ".jpg", in_vehicle(name, "vehicle.jpg"), false);
  written = written && write_text(in_vehicle(name, "readme.txt"), readme_text);
  if (!written) {
    // Half a vehicle would be indexed and loaded as a broken one.
    fs_remove_tree(folder);
    return refuse("Vehicle [%s] could not be written");
  }
  return true;
}

bool put_new_vehicle_under_camera(const std::string& name) {
  scene& s = g_scene;
  if (!s.add_vehicle(name.c_str())) return false;
  // The new vehicle is taken to be the last of those present, so this must follow add_vehicle
  // directly.
  const int32_t n = s.present_vehicle_count();
  vehicle* v = n > 0 ? s.vehicles[static_cast<size_t>(n - 1)] : nullptr;
  if (!v || !v->frame) return false;
  const float heading = frame_heading(&s);
  v->frame->set_position(s.world_x(), s.world_y(), s.world_z());
  v->frame->update_world();
  v->place(heading, 0.0f, 0.0f, false);
  v->auto_pilot_on = 0;
  v->clear_controls();
  if (s.parent) {
    // Off the old vehicle's cockpit, left where it was.
    const mat4 world = s.world;
    s.detach();
    // Without a parent, local is the place in the world itself, so the saved world matrix goes
    // there; the old local was relative to the parent just left.
    s.local = world;
    s.update_world();
  }
  // The old vehicle gives up the user's role before the new one takes it, so the two do not hold
  // it at once.
  if (s.own_vehicle && s.own_vehicle != v) s.own_vehicle->set_user_vehicle(false);
  s.own_vehicle = v;
  v->set_user_vehicle(true);
  s.target = v->view_frame;
  s.look_at_target = false;
  // A model size of 4 gives 10 m, one of 25 gives 25 m.
  s.chase_distance = std::max(v->model_size, least_chase_distance);
  // The scene and its pointer hold their own look angles; both are set so that they agree when
  // commit_look runs.
  s.look_pitch = s.look_heading = chase_view_angle;
  s.pointer.look_pitch = s.pointer.look_heading = chase_view_angle;
  s.pointer.commit_look();
  s.bind_panel_gauges();
  g_world.copy_own_waypoints();
  return true;
}

void new_vehicle_page(gui_window* window, int event) {
  switch (event) {
    case event_build: build(window); break;
    case event_click: click(window); break;
    case event_child_pressed:
      // A press in the type list arrives as the same event and must not touch the picture.
      if (window->active_child() == window->child_slot(0, slot_bodies)) show_body_picture(window);
      break;
    default: break;
  }
}
