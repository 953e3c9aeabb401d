// The script manager: every vehicle of the scene with its script, the
// listing of the script with the running command highlighted, the script
// pilot's elapsed time, distance, shots and state, and loading, reloading,
// clearing, editing and restarting the script at a chosen command. The
// program itself belongs to the vehicle; the page loads, resets and moves
// its current command, and the script pilot does the rest on its next step.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/page_parts.h"
#include "platform/fs/fs.h"
#include "platform/win/win.h"
#include "scene/scene.h"
#include "situations/script_opcode_names.h"
#include "vehicle/vehicle.h"
#include "windows/sim_pages.h"

namespace {

constexpr const char* plain_heading = "Script Listing";
constexpr const char* new_script_name = "new_script.txt";
constexpr int32_t load_answer_code = 4;
constexpr int32_t check_sound = 5;
constexpr int32_t beep_sound = 7;
constexpr int32_t status_period_ms = 100;
// A press on the listing holds the highlight this long, so a row can be picked.
constexpr int32_t listing_hold_ms = 2000;
constexpr float metres_per_mile = 1852.0f;
constexpr int32_t listing_line_limit = 256;
constexpr size_t listing_row_size = 256;

// Rect slots: buttons in array 0, heading and labels in array 2; lists in
// child array 1.
constexpr int32_t slot_set_position = 1;
constexpr int32_t slot_load = 2;
constexpr int32_t slot_clear = 3;
constexpr int32_t slot_edit = 4;
constexpr int32_t slot_reload = 5;
constexpr int32_t slot_heading = 1;
constexpr int32_t slot_label_1 = 2;
constexpr int32_t slot_label_2 = 3;
constexpr int32_t slot_listing = 1;
constexpr int32_t slot_vehicles = 2;

// Page state that outlives the window; reopening resets it.
int32_t selected_vehicle = -1;
int32_t own_seen = -1;
int32_t count_seen = -1;
int32_t next_status_ms = 0;

struct button {
  int32_t slot;
  float x1, y1, x2, y2;
  const char* text;
};

constexpr button buttons[] = {
    {slot_set_position, 0, -0.7f, 0.75f, -0.55f, "Set Position"},
    {slot_reload, 0, -0.9f, 0.75f, -0.75f, "Reload Script"},
    {slot_load, -0.85f, -0.5f, -0.15f, -0.36f, "Load Script"},
    {slot_clear, -0.85f, -0.7f, -0.15f, -0.55f, "Clear Script"},
    {slot_edit, -0.85f, -0.9f, -0.15f, -0.75f, "Edit Script"},
};

gui_window* listing(const gui_window* w) { return w->child_slot(1, slot_listing); }
gui_window* vehicle_list(const gui_window* w) { return w->child_slot(1, slot_vehicles); }

vehicle* vehicle_at(int32_t index) {
  if (index < 0 || index >= g_scene.present_vehicle_count()) return nullptr;
  return g_scene.vehicles[static_cast<size_t>(index)];
}

int32_t position_of(const vehicle* v) {
  const int32_t n = g_scene.present_vehicle_count();
  for (int32_t i = 0; i < n; ++i)
    if (g_scene.vehicles[static_cast<size_t>(i)] == v) return i;
  return -1;
}

// Listing rows of a script file: its lines that are neither empty nor hold
// "//", at most 256 of them. A line longer than a row is cut, and the rest
// of it skipped, so every later row still shows its own command.
std::vector<std::string> script_file_rows(const char* name) {
  std::vector<std::string> rows;
  if (!is_safe_file_name(name)) return rows;
  FILE* f = fs_fopen(std::string("scripts\\") + name, "rb");
  if (!f) return rows;
  std::string line;
  bool more = true;
  for (int32_t lines = 0; more && lines < listing_line_limit; ++lines) {
    line.clear();
    int c;
    while ((c = std::fgetc(f)) != EOF && c != '\n')
      if (line.size() < listing_row_size - 1) line += static_cast<char>(c);
    more = c != EOF;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() && !more) break;
    if (!line.empty() && line.find("//") == std::string::npos) rows.push_back(line);
  }
  std::fclose(f);
  return rows;
}

// Hands the script to the desktop's editor: only one plain ".txt" name in
// the scripts folder, whatever a situation file may have put there.
void open_script_in_editor(const char* name) {
  const size_t n = std::strlen(name);
  if (!is_safe_file_name(name) || n < 5 || std::strcmp(name + n - 4, ".txt") != 0) {
    g_world.set_status_text("Only a .txt file in the scripts folder can be edited");
    return;
  }
  std::string path = fs_native_path(std::string("scripts\\") + name);
  // The desktop's opener runs in no particular folder.
  if (!path.empty() && path[0] != '/') path = fs_working_folder() + "/" + path;
  shell_open(path.c_str());
}

void set_slot_text(const gui_window* w, int32_t slot, const char* text) {
  if (gui_rect* r = w->rect_slot(2, slot)) r->set_text(text);
}

void build(gui_window* w) {
  w->clear();
  w->open = 1;
  w->set_frame(-0.95f, -1.0f, 0.95f, 1.03f, wk_dialog);
  w->set_caption("Script Manager");
  w->set_rect_slot(2, slot_heading, add_rect(w, 0, 0.77f, 0.85f, 0.85f, rk_heading, plain_heading));
  w->set_child_slot(1, slot_listing, add_list(w, 0, -0.25f, 0.85f, 0.77f));
  for (const auto& [slot, y1, y2] : {std::tuple{slot_label_1, -0.38f, -0.3f}, std::tuple{slot_label_2, -0.48f, -0.4f}}) {
    gui_rect* label = add_rect(w, 0, y1, 0.75f, y2, rk_label, "");
    label->centred = 0;
    w->set_rect_slot(2, slot, label);
  }
  add_rect(w, -0.85f, 0.77f, -0.15f, 0.85f, rk_heading, "Vehicles in Scene");
  w->set_child_slot(1, slot_vehicles, add_list(w, -0.85f, -0.25f, -0.15f, 0.77f));
  for (const button& b : buttons) w->set_rect_slot(0, b.slot, add_rect(w, b.x1, b.y1, b.x2, b.y2, rk_picture_button_white, b.text));
  script_manager_page(w, event_reshown);
  w->frame_events = 1;
}

// The listing of the selected vehicle's script: the file's lines when it
// came from a file, else its commands by name; "[end]" last.
void show_script(gui_window* w) {
  gui_window* rows = listing(w);
  if (!rows) return;
  const vehicle* v = vehicle_at(selected_vehicle);
  rows->clear_list();
  if (!v || v->script.length <= 0) {
    if (gui_rect* heading = w->rect_slot(2, slot_heading)) heading->set_text(plain_heading);
    set_slot_text(w, slot_label_1, "");
    set_slot_text(w, slot_label_2, "");
    return;
  }
  const vehicle_script& s = v->script;
  if (s.script_file[0]) {
    if (gui_rect* heading = w->rect_slot(2, slot_heading)) heading->set_text(s.script_file);
    for (const std::string& line : script_file_rows(s.script_file)) rows->add_list_item(line.c_str());
  } else {
    const int32_t n = std::min(s.length, script_command_capacity);
    for (int32_t i = 0; i < n; ++i) rows->add_list_item(script_opcode_name(s.opcodes[static_cast<size_t>(i)]));
  }
  rows->add_list_item("[end]");
}

void refresh_listing(gui_window* w) {
  if (gui_window* list = vehicle_list(w)) w->set_active_child(list);
  script_manager_page(w, event_child_changed);
}

void per_frame(gui_window* w) {
  gui_window* list = vehicle_list(w);
  const int32_t n = g_scene.present_vehicle_count();
  if (list && n != count_seen) {
    count_seen = n;
    list->clear_list();
    char row[64];
    for (int32_t i = 0; i < n; ++i) {
      const vehicle* v = g_scene.vehicles[static_cast<size_t>(i)];
      std::snprintf(row, sizeof row, "%d. %s", i + 1, v ? v->vehicle_name : "");
      list->add_list_item(row);
    }
  }
  const int32_t own = position_of(g_scene.own_vehicle);
  if (list && own >= 0 && own != own_seen) {
    list->select_list_item(own);
    list->mark_selected_row();
    own_seen = own;
    refresh_listing(w);
  }
  const vehicle* v = vehicle_at(selected_vehicle);
  if (!v || v->script.length <= 0 || next_status_ms >= g_world.now_ms) return;
  const vehicle_script& s = v->script;
  char text[script_status_size + 64];
  std::snprintf(text, sizeof text, "Elapsed = %3.1f Sec   Distance = %4.2f NM", static_cast<double>(s.elapsed_time),
                static_cast<double>(s.distance_run / metres_per_mile));
  set_slot_text(w, slot_label_1, text);
  std::snprintf(text, sizeof text, "Weapons Fired = %d   %s", s.shots_fired, s.status_text);
  set_slot_text(w, slot_label_2, text);
  if (gui_window* rows = listing(w)) rows->select_list_item(s.position);
  next_status_ms = g_world.now_ms + status_period_ms;
}

void child_pressed(gui_window* w) {
  const gui_window* rows = listing(w);
  if (!rows || w->active_child() != rows) return;
  next_status_ms = g_world.now_ms + listing_hold_ms;
  g_world.play_sound(beep_sound, 0);
}

void child_changed(gui_window* w) {
  const gui_window* list = vehicle_list(w);
  if (!list || w->active_child() != list) return;
  selected_vehicle = list->selected_list_index();
  show_script(w);
}

// The chosen row as the running command: the script pilot starts it afresh
// on its next step; a row past the program (a file listing may have more
// rows than commands) ends the script.
void set_position(gui_window* w, vehicle& v) {
  const gui_window* rows = listing(w);
  const int32_t row = rows ? rows->selected_list_index() : -1;
  if (row < 0) return;
  v.script.position = std::min(row, v.script.length);
  v.script.step_state = 0;
  v.clear_controls();
  g_world.play_sound(check_sound, 0);
}

void edit_script(vehicle& v) {
  vehicle_script& s = v.script;
  if (!s.script_file[0]) {
    std::snprintf(s.script_file, sizeof s.script_file, "%s", new_script_name);
    // A script the user began on another vehicle stays as it is.
    std::string path = "scripts\\";
    path += new_script_name;
    if (!fs_exists(path)) fs_write_file_atomic(path, "", 0);
  }
  open_script_in_editor(s.script_file);
}

void reload_script(gui_window* w, vehicle& v) {
  if (!v.script.script_file[0]) return;
  char name[script_file_size];
  std::snprintf(name, sizeof name, "%s", v.script.script_file);
  v.script.load(name);
  v.clear_controls();
  refresh_listing(w);
}

void click(gui_window* w) {
  if (const gui_window* list = vehicle_list(w)) selected_vehicle = list->selected_list_index();
  vehicle* v = vehicle_at(selected_vehicle);
  const gui_rect* pressed = w->pressed_rect();
  if (!v || !pressed) return;
  if (pressed == w->rect_slot(0, slot_set_position)) {
    set_position(w, *v);
  } else if (pressed == w->rect_slot(0, slot_load)) {
    g_gui.message_box(w, "Load Script", "Select script to load", 3, load_answer_code, "scripts\\*.txt");
  } else if (pressed == w->rect_slot(0, slot_clear)) {
    v->script.reset();
    refresh_listing(w);
  } else if (pressed == w->rect_slot(0, slot_edit)) {
    edit_script(*v);
  } else if (pressed == w->rect_slot(0, slot_reload)) {
    reload_script(w, *v);
  }
}

void answered(gui_window* w) {
  const overlay& o = g_overlay;
  vehicle* v = vehicle_at(selected_vehicle);
  if (o.message_tag != load_answer_code || o.message_answer != 1 || !v) return;
  const std::string name(o.message_input, strnlen(o.message_input, sizeof o.message_input));
  v->script.load(name.c_str());
  v->clear_controls();
  refresh_listing(w);
}

}  // namespace

void script_manager_page(gui_window* window, int event) {
  switch (event) {
    case event_build: build(window); break;
    case event_click: click(window); break;
    case event_frame: per_frame(window); break;
    case event_reshown:
      selected_vehicle = own_seen = count_seen = -1;
      break;
    case event_answered: answered(window); break;
    case event_child_pressed: child_pressed(window); break;
    case event_child_changed: child_changed(window); break;
    default: break;
  }
}
