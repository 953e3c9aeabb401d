// The vehicle pages' shared parts: pictures and descriptions, the tab bar,
// placing and announcing added vehicles, removals, replay files by name.
#include "windows/vehicle_page_parts.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/page_parts.h"
#include "network/netplay.h"
#include "platform/fs/fs.h"
#include "scene/scene.h"
#include "vehicle/replay_file.h"
#include "vehicle/vehicle.h"

namespace {

// Below this height above ground, objects or water (m) an added vehicle
// starts at rest, whatever its type.
constexpr float rest_below_height = 10.0f;
constexpr float degrees_per_radian = 57.29578f;
constexpr int32_t status_hold_ms = 200;

// The order is fixed by use: a row's index is its rect slot in the tab array, and tab_design and
// tab_create are indexes into this table. Moving or adding a row means changing those two
// constants and the count of 6 that the tab bar functions repeat.
constexpr page_tab vehicle_tabs[] = {
    {"Vehicles", tab_command_vehicles}, {"Adjust", tab_command_adjust},   {"Design", command_designer},
    {"Create", command_new_vehicle},    {"Gallery", tab_command_gallery}, {"Traffic", tab_command_traffic},
};
constexpr int32_t tab_design = 2;
constexpr int32_t tab_create = 3;
// The step exceeds the width by 0.05, the gap between neighbours: the first tab spans -1.35 to
// -0.95, the second starts at -0.9, and the sixth ends at 1.3.
constexpr float first_tab_x = -1.35f, tab_width = 0.4f, tab_step = 0.45f;

// Appends a formatted line; what does not fit is cut.
void append(char* out, size_t size, size_t& used, const char* format, ...) __attribute__((format(printf, 4, 5)));
void append(char* out, size_t size, size_t& used, const char* format, ...) {
  // With room left for just the terminator there is nothing to add. The test also keeps `size -
  // used` below from wrapping round.
  if (used + 1 >= size) return;
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(out + used, size - used, format, args);
  va_end(args);
  // vsnprintf returns the length the whole text would have had, not what was written, so the sum
  // is held to the terminator's place. With size 100, used 90 and a 30 character line, used
  // becomes 99 and later calls return at once. A negative result, an encoding error, leaves used
  // as it was.
  if (n > 0) used = std::min(size - 1, used + static_cast<size_t>(n));
}

bool in_vehicle_index(const char* name) {
  // The count is held to the array's capacity, so a wrong one cannot lead the loop outside the
  // names.
  const int32_t n = std::clamp(g_world.vehicle_index_count, 0, vehicle_index_capacity);
  for (int32_t i = 0; i < n; ++i)
    if (std::strcmp(g_world.vehicle_names[static_cast<size_t>(i)].data(), name) == 0) return true;
  return false;
}

}  // namespace

void notice(gui_window* w, const char* caption, const char* text) {
  root_of(w)->message_box(w, caption, text, box_notice, 0, "");
}

vehicle* scene_vehicle_at(int32_t index) {
  if (index < 0 || index >= g_scene.present_vehicle_count()) return nullptr;
  return g_scene.vehicles[static_cast<size_t>(index)];
}

// The null test on the own vehicle keeps a null entry in the scene's array from matching when
// there is no own vehicle.
int32_t own_vehicle_position() {
  const int32_t n = g_scene.present_vehicle_count();
  for (int32_t i = 0; i < n; ++i)
    if (g_scene.own_vehicle && g_scene.vehicles[static_cast<size_t>(i)] == g_scene.own_vehicle) return i;
  return -1;
}

void show_vehicle_picture(gui_rect* picture, const char* name) {
  if (!picture) return;
  const char* folder = name ? name : "";
  char path[vehicle_folder_size + 32];
  // A result of sizeof path or more means the path was cut; it is then refused below, since a cut
  // path would name a different file.
  const int n = std::snprintf(path, sizeof path, "vehicles\\%s\\vehicle.jpg", folder);
  // A name from a list is one folder name; anything else gets the default.
  if (n > 0 && static_cast<size_t>(n) < sizeof path && is_safe_file_name(folder))
    g_overlay.reload_texture(path, &picture->texture);
  else
    gui_rect::assign_texture(&picture->texture, nullptr);
  // One fallback serves both cases: a refused name, whose texture was just cleared, and a picture
  // that left the texture null.
  if (!picture->texture) g_overlay.load_resource_texture(default_vehicle_picture, &picture->texture, 0);
  picture->set_text(folder);
}

void show_vehicle_readme(gui_window* box, const char* name) {
  if (!box) return;
  const char* folder = name ? name : "";
  char path[vehicle_folder_size + 32];
  const int n = std::snprintf(path, sizeof path, "vehicles\\%s\\readme.txt", folder);
  // The same test as for the picture. A refused name empties the box, so the text of the vehicle
  // shown before does not stay beside the new one.
  if (n > 0 && static_cast<size_t>(n) < sizeof path && is_safe_file_name(folder))
    box->load_text_file(path, false);
  else
    box->set_box_text("");
}

const char* press_description_word(const vehicle& v) {
  return v.is_user_vehicle ? "My Vehicle" : "Selected Vehicle";
}

void describe_vehicle(const vehicle& v, const char* first, char* out, size_t size) {
  if (!out || size == 0) return;
  out[0] = 0;
  size_t used = 0;
  append(out, size, used, "%s = %s\n", first, v.vehicle_name);
  // Converting a float outside int's range is undefined, so NaN and infinity become 0 and the rest
  // is bounded before the cast below.
  const float fuel = std::isfinite(v.fuel_fraction) ? std::clamp(100.0f * v.fuel_fraction, -1e6f, 1e6f) : 0.0f;
  // Rounded up, so that a small remainder does not read as empty: a fraction of 0.004 is 0.4 and
  // shows as 1%.
  append(out, size, used, "Fuel left = %d%%\n", static_cast<int>(std::ceil(fuel)));
  if (v.replay_on) {
    append(out, size, used, "Vehicle is in REPLAY mode:\n");
    append(out, size, used, "Replay File = %s\n", v.replay_file);
  }
  if (v.script.length != 0) {
    append(out, size, used, "Vehicle is in SCRIPT mode:\n");
    append(out, size, used, "Script File = %s\n", v.script.script_file);
  }
  if (v.auto_pilot_on) append(out, size, used, "Vehicle is in Auto Pilot mode\n");
  if (v.traffic_on) append(out, size, used, "Vehicle is in Traffic mode\n");
}

void add_vehicle_tab_bar(gui_window* w) {
  const tab_row row{vehicle_tabs, 6, first_tab_x, tab_width, tab_step, vehicle_tab_array, 0};
  add_tab_row(w, row, vehicle_tab_y1, vehicle_tab_y2);
}

void make_own_vehicle(int32_t index) {
  const vehicle* v = scene_vehicle_at(index);
  if (!v) return;
  // Another player's vehicle is refused (the scene says whose it is)
  // without giving up the user's own.
  if (!v->driven_by_other_player()) g_scene.attach_camera(false);
  g_scene.select_vehicle(index, 0);
}

// The pressed rect is matched by pointer against the six slots. True means the click was dealt
// with, which includes the refused Design tab: there the page stays open and no command is set.
bool click_vehicle_tab_bar(gui_window* w, const gui_window* scene_list, const char* design_error) {
  const gui_rect* pressed = w->pressed_rect();
  int32_t tab = -1;
  for (int32_t i = 0; i < 6 && pressed; ++i)
    if (pressed == w->rect_slot(vehicle_tab_array, i)) tab = i;
  if (tab < 0) return false;
  if (tab == tab_design) {
    if (!g_scene.own_vehicle && scene_list) make_own_vehicle(scene_list->selected_list_index());
    // Tested again because make_own_vehicle may have changed nothing: no row chosen, or a vehicle
    // another player drives.
    if (!g_scene.own_vehicle) {
      notice(w, "Selection Error", design_error);
      return true;
    }
  } else if (tab == tab_create) {
    g_scene.attach_camera(false);
  }
  g_overlay.gui_command = vehicle_tabs[tab].command;
  w->open = 0;
  return true;
}

void place_added_vehicle(vehicle& v) {
  if (v.frame) {
    // Strictly below: at a camera height of 9.9 the vehicle rests, at 10.0 it flies unless it is a
    // surface vehicle.
    const bool rest = v.is_surface_vehicle() || g_world.camera_height < rest_below_height;
    // The scene is itself the camera that gives the view.
    const vec3 at = g_scene.world_position();
    v.frame->set_position(at.x, at.y, at.z);
    v.frame->update_world();
    v.place(g_scene.heading, 0, 0, !rest);
  }
  v.auto_pilot_on = 0;
  v.clear_controls();
  // The scene declines a selection while the camera rides a vehicle: the
  // camera is freed first, so the new vehicle always becomes the own one.
  g_scene.attach_camera(false);
  g_scene.select_vehicle(v.vehicle_index, 0);
}

// Adds, reports and lists the vehicle, but neither places it nor tells the peers; both are left to
// the caller.
vehicle* add_listed_vehicle(const gui_window* available, gui_window* scene_list) {
  if (!available || available->selected_list_index() < 0) return nullptr;
  char name[vehicle_name_size];
  std::snprintf(name, sizeof name, "%s", available->selected_item_text());
  if (!g_scene.add_vehicle_with_status(name)) return nullptr;
  char text[status_text_size];
  std::snprintf(text, sizeof text, "%s added to scene", name);
  g_world.set_status_text(text);
  // The new vehicle is taken to be the last of the scene. Its index then serves as the row to
  // select, so the list's rows must stand in scene order, as remove_selected_vehicle also expects.
  vehicle* v = scene_vehicle_at(g_scene.present_vehicle_count() - 1);
  if (v && scene_list) {
    scene_list->add_list_item(v->vehicle_name);
    scene_list->select_list_item(v->vehicle_index);
  }
  return v;
}

void announce_added_vehicle() { g_netplay.send_scene_message(netplay_vehicle_added, every_player_slot); }

void announce_removed_vehicle(int32_t index) {
  // The message takes its index from this shared record, so it must be filled in before the send.
  g_netplay.vehicle_removed.index = index;
  g_netplay.send_scene_message(netplay_vehicle_removed, every_player_slot);
}

bool remove_selected_vehicle(const gui_window* scene_list) {
  int32_t i = scene_list ? scene_list->selected_list_index() : -1;
  // No selection, or a row past the scene's last vehicle, falls back to the own vehicle; without
  // one the index is -1 and the lookup below gives null.
  if (!scene_vehicle_at(i)) i = own_vehicle_position();
  const vehicle* v = scene_vehicle_at(i);
  if (!v) return false;
  // Announced while the index still means this vehicle. The status text is likewise made before
  // the removal, as `v` must not be read after it.
  announce_removed_vehicle(i);
  char text[status_text_size];
  std::snprintf(text, sizeof text, "%s deleted from scene", v->vehicle_name);
  g_world.set_status_text(text);
  g_scene.remove_vehicle(i);
  return true;
}

// A single turn is corrected, so the angle must lie between -360 and 720 degrees for the result to
// be in range. -pi/2 gives 270, 3 pi gives 180, and exactly 360 stays 360.
float wrapped_degrees(float radians) {
  float d = radians * degrees_per_radian;
  if (d < 0) d += 360.0f;
  if (d > 360.0f) d -= 360.0f;
  return d;
}

bool replay_vehicle_name(const char* path, char* name, size_t size) {
  if (!name || size == 0) return false;
  name[0] = 0;
  char file[vehicle_replay_file_size];
  if (!replay_path_in_folder(path, file, sizeof file)) return false;
  FILE* f = fs_fopen(file, "rb");
  if (!f) return false;
  char head[replay_name_size] = {};
  const size_t got = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  // The search covers just the bytes read. The buffer is zero-filled, and searching the whole of
  // it would take the filling after a short file for the name's end.
  const void* end = std::memchr(head, 0, got);
  const size_t n = end ? static_cast<size_t>(static_cast<const char*>(end) - head) : std::min(got, sizeof head);
  const size_t copied = std::min(n, size - 1);
  std::memcpy(name, head, copied);
  name[copied] = 0;
  // A name cut to fit the caller's buffer fails too: with size 8, an 11 character name copies 7
  // and the lengths differ.
  return end && copied == n && n > 0 && in_vehicle_index(name);
}

vehicle* add_replay_vehicle(const char* path) {
  char name[replay_name_size];
  // The name is checked first, so a file without a known vehicle leaves the scene untouched.
  if (!replay_vehicle_name(path, name, sizeof name) || !g_scene.add_vehicle_with_status(name)) return nullptr;
  const int32_t last = g_scene.present_vehicle_count() - 1;
  vehicle* v = scene_vehicle_at(last);
  if (v && v->load_replay(path)) return v;
  // A vehicle without its replay is no traffic anyone asked for, and the
  // peers never heard of it.
  g_scene.remove_vehicle(last);
  return nullptr;
}

bool save_vehicle_replay(gui_window* w, vehicle& v, const char* typed_name) {
  if (v.write_replay(typed_name)) return true;
  notice(w, "Save Replay", "Replay could not be saved");
  return false;
}

void fill_replay_list(gui_window* list) {
  if (!list) return;
  list->clear_list();
  constexpr std::string_view suffix = ".rep";
  for (const fs_find_data& f : fs_find_all("replays\\*.rep")) {
    if (f.is_directory) continue;
    std::string name = f.name;
    // The length test drops a file called just ".rep", which would give an empty row. One suffix
    // is removed, so "race.rep.rep" is listed as "race.rep"; the comparison is case-sensitive.
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      name.resize(name.size() - suffix.size());
    else
      continue;
    list->add_list_item(name.c_str());
  }
  list->sort_list();
}

// This sets a deadline, not a switch: a page must call again within 200 ms to keep the line away,
// and it needs no call to bring it back on closing.
void hold_status_line() { g_world.status_line_hold_until = g_world.now_ms + status_hold_ms; }
