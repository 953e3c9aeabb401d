// The menu bar of a cruise: the root page with its seven drop-down menus,
// the table of what each entry opens, and the keyboard walk through the
// menus with F10 and the arrows.
#include "gui/menu_bar.h"

#include <cstdio>
#include <string>

#include "app/globals.h"
#include "design/design_pages.h"
#include "design/editor_page_parts.h"
#include "gui/gui.h"
#include "gui/gui_registry.h"
#include "gui/main_pages.h"
#include "navigation/navigation.h"
#include "platform/fs/fs.h"
#include "situations/situation_pages.h"
#include "windows/conning.h"
#include "windows/scenery_maps.h"
#include "windows/sim_pages.h"

const char* const menu_hint_text = "Menus: move the pointer to the top edge of the screen, or press F10";

namespace {

// Height of a title and of an entry, width of a title, GUI units.
constexpr float entry_height = 0.1f;
constexpr float title_width = 0.3f;
// The bar's band at the top of the screen, GUI units.
constexpr float bar_height = 0.4f;
constexpr const char* manual_path = "help\\index.htm";
constexpr int32_t scenery_design_command = 12;
constexpr const char* last_position_path = "situations\\# Last Position.txt";
constexpr int32_t elevation_editor_command = 13;
constexpr int32_t texture_editor_command = 14;

// The pages the menus open under the names of their entries; each is the
// one handler the scene's commands open for that page.
constexpr auto& conning_display_page = conning_window_proc;
constexpr auto& chat_page = chat_input_page;

enum class entry_action {
  open,             // open the page beside the dialogs present
  open_alone,       // close the front dialogs first
  toggle,           // open or close the page
  toggle_free,      // free the camera, then open or close the page
  toggle_terrain,   // free the camera, close the vegetation design, toggle the texture design
  toggle_vegetation,  // and the other way round
  elevation_editor,  // hand the editors the camera's view and leave the cruise
  texture_editor,
  vehicle_designer,
  scenery_designer,  // leave the cruise for the Scenery Design root page
  manual,
  ping,  // every player answers; their round trips show in the status line
};

struct menu_entry {
  const char* name;
  entry_action action;
  page_handler page;
};

using ea = entry_action;

constexpr menu_entry situation_entries[] = {
    {"Load", ea::open_alone, load_situation_page},
    {"Save", ea::open_alone, save_situation_page},
    {"Exit", ea::open_alone, quit_page},
};
constexpr menu_entry change_entries[] = {
    {"Vehicle", ea::open_alone, select_vehicles_page}, {"Weather", ea::open_alone, weather_time_page},
    {"Position", ea::open_alone, map_window_proc},     {"Views", ea::open_alone, vehicle_views_page},
    {"Animals", ea::open_alone, animals_page},         {"Water", ea::open_alone, water_settings_page},
    {"Land", ea::open_alone, land_settings_page},      {"Scripts", ea::open_alone, script_manager_page},
    {"Replay", ea::open_alone, instant_replay_page},
};
constexpr menu_entry tools_entries[] = {
    {"Map", ea::open, map_window_proc},           {"GPS", ea::open, gps_window_proc},
    {"Radar", ea::open, radar_window_proc},       {"Sonar", ea::open, sonar_window_proc},
    {"Camera", ea::open, external_camera_page},   {"Panels", ea::open, panel_selection_page},
    {"Parts", ea::open, vehicle_parts_page},      {"Sails", ea::open, sails_page},
    {"Docking", ea::open, dock_anchor_page},      {"Lights", ea::open, lights_page},
    {"Telescope", ea::open, telescope_page},      {"Weapons", ea::open, weapons_page},
    {"Conning", ea::open, conning_display_page},
};
constexpr menu_entry design_entries[] = {
    {"Terrain", ea::toggle_terrain, texture_design_page},
    {"Vegetation", ea::toggle_vegetation, vegetation_design_page},
    {"Elevations", ea::elevation_editor, elevation_editor_page},
    {"Textures", ea::texture_editor, texture_editor_page},
    {"Objects", ea::toggle_free, object_design_page},
    {"Vehicle", ea::vehicle_designer, nullptr},
    {"Scenery", ea::scenery_designer, nullptr},
    {"Titles", ea::open, scenery_map_editor_page},
};
constexpr menu_entry network_entries[] = {
    {"Connect", ea::open, netplay_page},
    {"Chat", ea::open, chat_page},
    {"Ping", ea::ping, nullptr},
    {"NMEA", ea::open, nmea_page},
    {"Router", ea::open, router_page},
};
constexpr menu_entry options_entries[] = {
    {"Video", ea::open_alone, video_page},       {"Sound", ea::open_alone, sound_page},
    {"Joystick", ea::open_alone, joystick_page}, {"Keyboard", ea::open_alone, keyboard_page},
    {"Graphics", ea::open_alone, graphic_settings_page},
};
constexpr menu_entry help_entries[] = {
    {"Keys", ea::open, keys_page},
    {"Manual", ea::manual, nullptr},
    {"About", ea::open, about_page},
};

struct menu_definition {
  const char* name;
  page_handler handler;
  const menu_entry* entries;
  int32_t count;
};

template <size_t n>
constexpr menu_definition menu_of(const char* name, page_handler handler, const menu_entry (&entries)[n]) {
  return {name, handler, entries, static_cast<int32_t>(n)};
}

const menu_definition menus[] = {
    menu_of("Situation", menu_situation, situation_entries), menu_of("Change", menu_change, change_entries),
    menu_of("Tools", menu_tools, tools_entries),             menu_of("Design", menu_design, design_entries),
    menu_of("Network", menu_network, network_entries),       menu_of("Options", menu_options, options_entries),
    menu_of("Help", menu_help, help_entries),
};

// The hint is given on the first frame of each cruise and once at the very
// first menu bar.
bool hint_given = false;

void open_vehicle_designer(gui_window* root) {
  if (g_world.own_vehicle_has_components())
    root->toggle_page(vehicle_components_page);
  else if (g_world.has_own_vehicle())
    root->toggle_page(vehicle_properties_page);
  else
    root->toggle_page(new_vehicle_page);
}

// The designers fly freely: the cockpit panel goes and the camera leaves
// the own vehicle, which stays the user's in what is saved meanwhile.
void free_camera() {
  g_app.panel_shown = 0;
  if (g_scene.own_vehicle) g_scene.designer_left_vehicle = g_scene.own_vehicle;
  g_scene.attach_camera(false);
}

// The editors start where the camera is: its place in matrix cells of the
// loaded scenery (the elevation editor reads the matrix as it is stored,
// the texture editor with the rows widened as the terrain does), its height
// in cells and its view. The cruise is saved to be resumed, and no cruise
// runs while an editor does.
void open_scenery_editor(int32_t command, bool flat) {
  const terrain& land = g_scene.terrain;
  float x = 0, z = 0;
  if (flat)
    land.geo_to_grid_flat(g_world.camera_east, g_world.camera_north, &x, &z);
  else
    land.geo_to_grid(g_world.camera_east, g_world.camera_north, &x, &z);
  const float cell = land.cell_size > 0.0f ? land.cell_size : 1.0f;
  const float height = g_scene.world_position().y + g_world.origin_offset.y;
  set_editor_camera(x / cell, z / cell, height / cell, 1.0f, g_scene.pitch, g_scene.heading);
  g_scene.save_situation(last_position_path, nullptr, true);
  g_app.at_start_screen = 1;
  g_overlay.gui_command = command;
}

void run_entry(gui_window* root, const menu_entry& e) {
  switch (e.action) {
    case ea::open: root->open_page(e.page); break;
    case ea::open_alone:
      root->close_front_dialogs();
      root->open_page(e.page);
      break;
    case ea::toggle: root->toggle_page(e.page); break;
    case ea::toggle_free:
      free_camera();
      root->toggle_page(e.page);
      break;
    case ea::toggle_terrain:
      free_camera();
      root->close_page(vegetation_design_page);
      root->toggle_page(texture_design_page);
      break;
    case ea::toggle_vegetation:
      free_camera();
      root->close_page(texture_design_page);
      root->toggle_page(vegetation_design_page);
      break;
    case ea::elevation_editor: open_scenery_editor(elevation_editor_command, true); break;
    case ea::texture_editor: open_scenery_editor(texture_editor_command, false); break;
    case ea::vehicle_designer: open_vehicle_designer(root); break;
    case ea::scenery_designer:
      g_overlay.gui_command = scenery_design_command;
      g_app.at_start_screen = 1;
      break;
    case ea::manual: open_manual(); break;
    case ea::ping:
      if (g_netplay.connected)
        g_netplay.send_message(netplay_ping, every_player_slot);
      else
        g_world.set_status_text("Ping: there is no network session (Network > Connect)");
      break;
  }
}

// Entry n of a menu is its rect n (after the background): pressed = n + 1.
void run_menu(gui_window* window, int event, int32_t menu) {
  if (event != event_click || !window->parent) return;
  const menu_definition& m = menus[menu];
  const int32_t entry = window->pressed - 1;
  const gui_rect* r = window->pressed_rect();
  if (entry < 1 || entry > m.count || !r || r->kind != rk_menu_entry) return;
  run_entry(window->parent, m.entries[entry - 1]);
}

// ---------------------------------------------------------------- keyboard walk

int32_t entry_count(const gui_window* menu) {
  int32_t n = 0;
  for (int32_t i = 0; i < menu->rect_count; ++i) n += menu->rect_at(i)->kind == rk_menu_entry;
  return n;
}

// The menu windows of the bar: its first children, one per title.
int32_t bar_menu_count(const gui_window* root) {
  int32_t n = 0;
  for (int32_t i = 0; i < root->child_count && root->child_at(i)->kind == wk_menu; ++i) ++n;
  return n;
}

void show_rects(gui_window* w, bool shown) {
  for (int32_t i = 0; i < w->rect_count; ++i) {
    gui_rect* r = w->rect_at(i);
    if (r->kind != rk_menu_background) r->visible = shown ? 1 : 0;
    if (r->kind == rk_menu_entry) r->checked = 0;
  }
  w->hovered = 0;
}

void uncheck(gui_window* menu) {
  for (int32_t i = 0; i < menu->rect_count; ++i) menu->rect_at(i)->checked = 0;
  menu->hovered = 0;
}

void end_walk(gui_window* root) {
  if (gui_window* menu = resolve(g_gui_context.menu_walk)) show_rects(menu, false);
  end_menu_walk();
  show_rects(root, false);
}

void check_entry(gui_window* menu, int32_t entry) {
  for (int32_t i = 0; i < menu->rect_count; ++i) {
    gui_rect* r = menu->rect_at(i);
    if (r->kind == rk_menu_entry) r->checked = i == entry ? 1 : 0;
  }
  menu->hovered = entry + 1;
}

void walk_to(gui_window* root, int32_t index) {
  if (gui_window* old = resolve(g_gui_context.menu_walk)) show_rects(old, false);
  gui_window* menu = root->child_at(index);
  if (!menu) return;
  show_rects(root, true);
  show_rects(menu, true);
  check_entry(menu, 1);
  g_gui_context.menu_walk = make_window_ref(menu);
}

int32_t checked_entry(const gui_window* menu) {
  for (int32_t i = 0; i < menu->rect_count; ++i)
    if (menu->rect_at(i)->kind == rk_menu_entry && menu->rect_at(i)->checked) return i;
  return 1;
}

void walk_key(gui_window* root, gui_window* menu, int32_t code) {
  const int32_t menus_shown = bar_menu_count(root);
  const int32_t index = root->index_of_child(menu);
  const int32_t entries = entry_count(menu);
  const int32_t entry = checked_entry(menu);
  switch (code) {
    case VK_LEFT: walk_to(root, (index + menus_shown - 1) % menus_shown); break;
    case VK_RIGHT: walk_to(root, (index + 1) % menus_shown); break;
    case VK_UP:
      if (entries > 0) check_entry(menu, (entry - 1 + entries - 1) % entries + 1);
      break;
    case VK_DOWN:
      if (entries > 0) check_entry(menu, entry % entries + 1);
      break;
    case VK_RETURN: {
      end_walk(root);
      // As a release over the entry.
      menu->pressed = entry + 1;
      menu->mouse_up();
      break;
    }
    case VK_ESCAPE:
    case VK_F10: end_walk(root); break;
    default: break;
  }
}

}  // namespace

// ---------------------------------------------------------------- building

void gui_window::add_menu(const char* name, page_handler menu) {
  if (kind != wk_menu_bar) return;
  const float w = g_overlay.base_text_scale_x, h = g_overlay.base_text_scale_y;
  int32_t n = 0;
  for (const auto& r : rects) n += r->kind == rk_menu_entry;
  const float x1 = static_cast<float>(n) * title_width - w, x2 = x1 + title_width;
  add_rect();
  gui_rect* title = last_rect();
  title->set_kind(x1, h - entry_height, x2, h, rk_menu_entry);
  title->set_text(name);
  title->visible = 0;
  add_child();
  gui_window* drop = last_child();
  drop->set_frame(x1, h - entry_height, x2, h, wk_menu);
  drop->handler = menu;
  // The spare strip covers the bar right of the titles.
  if (gui_rect* spare = find_rect_by_kind(rk_plain)) spare->x1 = x2;
}

void gui_window::add_menu_entry(const char* name) {
  if (kind != wk_menu) return;
  const gui_rect* bg = find_rect_by_kind(rk_menu_background);
  if (!bg) return;
  int32_t n = 1;
  for (const auto& r : rects) n += r->kind == rk_menu_entry;
  const float down = entry_height * static_cast<float>(n);
  const float x1 = bg->x1, y1 = bg->y1, x2 = bg->x2, y2 = bg->y2;
  add_rect();
  gui_rect* entry = last_rect();
  entry->set_kind(x1, y1 - down, x2, y2 - down, rk_menu_entry);
  entry->set_text(name);
  entry->visible = 0;
  // The frame stays the last rect and encloses the title and every entry.
  for (size_t i = 0; i < rects.size(); ++i) {
    if (rects[i]->kind != rk_plain) continue;
    std::unique_ptr<gui_rect> frame = std::move(rects[i]);
    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(i));
    frame->y1 = y1 - down;
    rects.push_back(std::move(frame));
    break;
  }
}

void main_menu_bar(gui_window* window, int event) {
  if (event != event_build) return;
  const float w = g_overlay.base_text_scale_x, h = g_overlay.base_text_scale_y;
  window->clear();
  window->open = 1;
  window->set_frame(-w, h - bar_height, w, h, wk_menu_bar);
  for (const menu_definition& m : menus) {
    window->add_menu(m.name, m.handler);
    gui_window* drop = window->last_child();
    for (int32_t i = 0; i < m.count; ++i) drop->add_menu_entry(m.entries[i].name);
  }
  if (g_app.at_start_screen || !hint_given) {
    g_world.set_status_text(menu_hint_text);
    hint_given = true;
  }
  // A cruise runs.
  g_app.at_start_screen = 0;
}

void menu_situation(gui_window* window, int event) { run_menu(window, event, 0); }
void menu_change(gui_window* window, int event) { run_menu(window, event, 1); }
void menu_tools(gui_window* window, int event) { run_menu(window, event, 2); }
void menu_design(gui_window* window, int event) { run_menu(window, event, 3); }
void menu_network(gui_window* window, int event) { run_menu(window, event, 4); }
void menu_options(gui_window* window, int event) { run_menu(window, event, 5); }
void menu_help(gui_window* window, int event) { run_menu(window, event, 6); }

void end_menu_walk() {
  gui_window* menu = resolve(g_gui_context.menu_walk);
  g_gui_context.menu_walk = {};
  // What shows is left to the pointer's hover from here.
  if (menu) uncheck(menu);
}

bool menu_bar_takes_f10(const gui_window* root) {
  return root && root->open && root->kind == wk_menu_bar && root->handler == main_menu_bar;
}

bool menu_walk_key(gui_window* root, uint32_t message, int32_t code) {
  gui_window* menu = resolve(g_gui_context.menu_walk);
  if (menu && (menu->parent != root || !menu_bar_takes_f10(root))) {
    g_gui_context.menu_walk = {};
    menu = nullptr;
  }
  const bool key_down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
  if (!menu) {
    if (!key_down || code != VK_F10 || !menu_bar_takes_f10(root) || bar_menu_count(root) == 0) return false;
    // F10 is no key of a text field or list: the walk takes the keyboard.
    g_gui_context.drop_keyboard_holds();
    walk_to(root, 0);
    return true;
  }
  // While the walk runs every key is its own; characters are dropped.
  if (key_down) walk_key(root, menu, code);
  return key_down || message == WM_CHAR || message == WM_SYSCHAR;
}

bool open_manual() {
  const std::string native = fs_native_path(manual_path);
  char text[status_text_size];
  if (!fs_exists(native)) {
    g_app.log_message("The manual %s is missing", manual_path);
    std::snprintf(text, sizeof text, "The manual %s is missing", native.c_str());
    g_world.set_status_text(text);
    return false;
  }
  std::string absolute = native;
  if (absolute.empty() || absolute[0] != '/') absolute = fs_working_folder() + "/" + native;
  if (shell_open(absolute.c_str())) return true;
  std::snprintf(text, sizeof text, "No program could open the manual %s", native.c_str());
  g_world.set_status_text(text);
  return false;
}
