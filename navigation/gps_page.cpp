// The GPS page: which receiver a window uses, the window with its fifteen
// buttons, what each button does on each page, and the three ENTER actions
// that change waypoints.
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/page_parts.h"
#include "navigation/gps_receiver.h"
#include "vehicle/vehicle.h"

namespace {

constexpr int32_t click_sound = 4;
constexpr float zoom_floor = 1.0f, zoom_ceiling = 1000000.0f;
// The scene message that carries the shared waypoint list.
constexpr int32_t waypoint_message = 13;

// ---------------------------------------------------------------- receivers of panel pages

// Receivers of parentless pages, by the id of the window that owns each.
// page_slots[0] of the window holds the same id. A window destroyed without
// its close event leaves its entry behind until the next look-up drops it.
std::vector<std::pair<uint64_t, std::unique_ptr<gps_receiver>>>& panel_receivers() {
  static std::vector<std::pair<uint64_t, std::unique_ptr<gps_receiver>>> pool;
  return pool;
}

void drop_dead_receivers() {
  auto& pool = panel_receivers();
  std::erase_if(pool, [](const auto& entry) { return resolve(window_ref{entry.first}) == nullptr; });
}

void free_panel_receiver(gui_window* w) {
  const uint64_t key = w->page_slot(0);
  if (key == 0) return;
  std::erase_if(panel_receivers(), [key](const auto& entry) { return entry.first == key; });
  w->set_page_slot(0, 0);
}

gps_receiver* find_receiver(uint64_t key) {
  if (key == 0) return nullptr;
  for (auto& entry : panel_receivers())
    if (entry.first == key) return entry.second.get();
  return nullptr;
}

gps_receiver& panel_receiver_for(gui_window* w) {
  drop_dead_receivers();
  if (gps_receiver* r = find_receiver(w->page_slot(0))) return *r;
  panel_receivers().emplace_back(w->id, std::make_unique<gps_receiver>());
  w->set_page_slot(0, w->id);
  return *panel_receivers().back().second;
}

// ---------------------------------------------------------------- building

struct button_place {
  const char* caption;
  float x1, y1, x2, y2;
};

constexpr button_place buttons[] = {
    {"^", 0.45f, 0.5f, 0.58f, 0.63f},      {"v", 0.45f, 0.23f, 0.58f, 0.36f},
    {"<", 0.32f, 0.36f, 0.45f, 0.49f},     {">", 0.58f, 0.36f, 0.7f, 0.49f},
    {"O", 0.45f, 0.36f, 0.58f, 0.49f},     {"Z OUT", 0.32f, 0.06f, 0.5f, 0.2f},
    {"Z IN", 0.52f, 0.06f, 0.7f, 0.2f},    {"START", 0.32f, -0.11f, 0.5f, 0.03f},
    {"STOP", 0.52f, -0.11f, 0.7f, 0.03f},  {"MODE", 0.32f, -0.28f, 0.5f, -0.14f},
    {"GOTO", 0.52f, -0.28f, 0.7f, -0.14f}, {"MENU", 0.32f, -0.45f, 0.5f, -0.31f},
    {"QUIT", 0.52f, -0.45f, 0.7f, -0.31f}, {"ENTER", 0.32f, -0.62f, 0.5f, -0.48f},
    {"MARK", 0.52f, -0.62f, 0.7f, -0.48f},
};

void build(gps_receiver& r, gui_window* w) {
  r.window = w;
  w->clear();
  w->open = 1;
  // The page in the GUI root grows with the viewport's height; a panel's
  // page draws into its own picture at unit size.
  const float s = w->parent ? 0.75f * g_overlay.base_text_scale_y : 1.0f;
  r.scale = s;
  r.screen_left = -0.69f * s;
  r.screen_right = 0.3f * s;
  r.screen_bottom = -0.65f * s;
  r.screen_top = 0.65f * s - 0.08f;
  r.screen_centre_x = 0.5f * (r.screen_left + r.screen_right);
  r.screen_centre_y = 0.5f * (r.screen_top + r.screen_bottom);
  set_bezel_frame(w, -0.74f * s, -0.72f * s, 0.74f * s, 0.69f * s + 0.08f, "GPS MAP");
  if (gui_rect* size = w->find_rect_by_kind(rk_size_box)) size->visible = 1;
  gui_rect* screen = add_rect(w, -0.69f * s, -0.65f * s, 0.3f * s, 0.65f * s, rk_plain, nullptr);
  screen->set_fill_colour(255, 255, 255, 255);
  screen->filled = 1;
  for (const button_place& b : buttons) add_rect(w, b.x1 * s, b.y1 * s, b.x2 * s, b.y2 * s, rk_picture_button_dark, b.caption);
  w->draw_events = 1;
  w->frame_events = 1;
}

// ---------------------------------------------------------------- buttons

bool is_action_page(int32_t page) { return page >= gps_page_goto && page <= gps_page_menu; }

void to_map(gps_receiver& r) {
  r.return_page = r.page;
  r.page = gps_page_north_up;
}

void back_to_main_page(gps_receiver& r) {
  r.selection = 0;
  r.page = r.return_page;
}

void cancel_goto(gps_receiver& r) {
  if (vehicle* own = g_scene.own_vehicle) own->waypoint_index = 0;
  r.active_waypoint = 0;
}

// An arrow button: pans the map, moves the list selection, or shows the map.
// On the HEAD_UP map the steps turn with the map; along x they are 60 /
// zoom degrees, along y 45 / zoom (the map's 0.75 aspect).
void arrow(gps_receiver& r, float up, float right) {
  if (r.page == gps_page_north_up) {
    r.pan_north += up * 60.0f / r.zoom;
    r.pan_east += right * 60.0f / r.zoom;
  } else if (r.page == gps_page_head_up) {
    const float c = std::cos(r.map_rotation), s = std::sin(r.map_rotation);
    r.pan_north += (up * 45.0f * c - right * 45.0f * s) / r.zoom;
    r.pan_east += (up * 60.0f * s + right * 60.0f * c) / r.zoom;
  } else if (is_action_page(r.page) && up != 0) {
    r.selection = up < 0 ? r.selection + 1 : std::max(0, r.selection - 1);
  } else {
    to_map(r);
  }
}

// "O" and the zoom buttons act on either map and show the map elsewhere.
void map_button(gps_receiver& r, void (*act)(gps_receiver&)) {
  if (r.page == gps_page_north_up || r.page == gps_page_head_up)
    act(r);
  else
    to_map(r);
}

void press(gps_receiver& r, const char* caption) {
  auto is = [caption](const char* text) { return strcasecmp(caption, text) == 0; };
  if (is("MODE")) {
    r.page = (r.page + 1) % gps_main_page_count;
    r.return_page = r.page;
    r.pan_east = r.pan_north = 0;
  } else if (is("GOTO")) {
    r.page = gps_page_goto;
    r.selection = 0;
  } else if (is("MARK")) {
    r.page = gps_page_mark;
    r.selection = 0;
  } else if (is("MENU")) {
    r.page = gps_page_menu;
    r.selection = 0;
  } else if (is("ENTER")) {
    if (r.page == gps_page_goto) gps_goto_enter(r);
    if (r.page == gps_page_mark) gps_mark_enter(r);
    if (r.page == gps_page_menu) gps_menu_enter(r);
    back_to_main_page(r);
  } else if (is("QUIT")) {
    if (r.page == gps_page_goto) cancel_goto(r);
    back_to_main_page(r);
  } else if (is("START")) {
    r.stopwatch_running = 1;
    if (r.active_waypoint == 0) r.timer = 0;
    r.return_page = r.page;
    r.page = gps_page_time;
  } else if (is("STOP")) {
    if (r.stopwatch_running)
      r.stopwatch_running = 0;
    else
      r.timer = 0;
    r.return_page = r.page;
    r.page = gps_page_time;
  } else if (is("v")) {
    arrow(r, -1, 0);
  } else if (is("^")) {
    arrow(r, 1, 0);
  } else if (is("<")) {
    arrow(r, 0, -1);
  } else if (is(">")) {
    arrow(r, 0, 1);
  } else if (is("O")) {
    map_button(r, [](gps_receiver& g) { g.pan_east = g.pan_north = 0; });
  } else if (is("Z IN")) {
    map_button(r, [](gps_receiver& g) { g.zoom = std::min(g.zoom * 1.25f, zoom_ceiling); });
  } else if (is("Z OUT")) {
    map_button(r, [](gps_receiver& g) { g.zoom = std::max(g.zoom * 0.75f, zoom_floor); });
  }
}

void draw_page(gps_receiver& r) {
  switch (r.page) {
    case gps_page_position: gps_draw_position_page(r); break;
    case gps_page_compass: gps_draw_compass_page(r); break;
    case gps_page_north_up:
    case gps_page_head_up: gps_draw_map_page(r); break;
    case gps_page_time: gps_draw_time_page(r); break;
    case gps_page_goto: gps_draw_goto_page(r); break;
    case gps_page_mark: gps_draw_mark_page(r); break;
    case gps_page_menu: gps_draw_menu_page(r); break;
    default: break;
  }
}

// ---------------------------------------------------------------- waypoint actions

// Waypoints this side holds: the own vehicle's, else the shared list.
int32_t held_waypoint_count() {
  if (const vehicle* own = g_scene.own_vehicle) return own->waypoint_count;
  return g_world.shared_waypoint_count;
}

// Adds a waypoint for the own vehicle, or every vehicle and the shared list;
// false, with the status text saying so, when the full list took none.
bool add_waypoint_at(float east, float north) {
  const int32_t before = held_waypoint_count();
  g_world.add_waypoint(east, north, 0);
  if (held_waypoint_count() > before) return true;
  g_world.set_status_text("Waypoint list full");
  return false;
}

// The shared list to the peers, and back from the own vehicle. Without an
// own vehicle the shared list is already the one to keep: refilling it from
// no vehicle would empty it.
void share_waypoints() {
  g_netplay.send_scene_message(waypoint_message, every_player_slot);
  if (g_scene.own_vehicle) g_world.copy_own_waypoints();
  g_world.rebuild_waypoint_markers(false, 0);
}

}  // namespace

gps_receiver* gps_panel_receiver(const gui_window* window) {
  return window ? find_receiver(window->page_slot(0)) : nullptr;
}

int gps_panel_receiver_count() { return static_cast<int>(panel_receivers().size()); }

void gps_window_proc(gui_window* window, int event) {
  if (!window) return;
  if (event == event_close) {
    free_panel_receiver(window);
    return;
  }
  if (window->parent)
    gps_handle_event(g_gps, window, event);
  else
    gps_handle_event(panel_receiver_for(window), window, event);
}

void gps_handle_event(gps_receiver& r, gui_window* window, int event) {
  switch (event) {
    case event_build: build(r, window); break;
    case event_click: {
      if (const gui_rect* pressed = window->pressed_rect()) press(r, pressed->get_text());
      gps_play_sound(click_sound);
      break;
    }
    case event_draw: draw_page(r); break;
    case event_frame:
      // A panel page runs its own receiver and draws on its panel's frame;
      // the GUI root's page is drawn by the render (the scene update, where
      // this event comes, draws nothing that stays on the screen).
      if (gps_receiver* own = gps_panel_receiver(window); own == &r) {
        if (g_world.now_ms - r.last_tick_ms > 30) gps_update_track(r);
        draw_page(r);
      }
      break;
    default: break;
  }
}

void gps_goto_enter(gps_receiver& r) {
  vehicle* own = g_scene.own_vehicle;
  if (r.selection > 0) {
    // "v" has no upper limit: the row is held to the list before it names
    // the waypoint to steer for.
    const int32_t n = std::min(r.selection, std::max(0, g_world.shared_waypoint_count));
    if (n == 0) return;
    if (own) own->waypoint_index = n;
    r.active_waypoint = n;
    return;
  }
  // Man overboard: a waypoint 100 m astern along the course.
  const float x = r.last_position.x - 100.0f * std::sin(r.course);
  const float z = r.last_position.z - 100.0f * std::cos(r.course);
  float east = 0, north = 0;
  g_world.world_to_geo(&east, &north, x, z);
  if (!add_waypoint_at(east, north)) return;
  const int32_t n = held_waypoint_count();
  if (own) own->waypoint_index = n;
  r.active_waypoint = n;
  share_waypoints();
}

void gps_mark_enter(gps_receiver& r) {
  if (!add_waypoint_at(r.east + r.pan_east, r.north + r.pan_north)) return;
  share_waypoints();
}

void gps_menu_enter(gps_receiver& r) {
  vehicle* own = g_scene.own_vehicle;
  switch (r.selection) {
    case 0: cancel_goto(r); break;
    case 1: g_world.reverse_waypoints(); break;
    case 2:
      g_world.remove_last_waypoint(0);
      if (own) r.active_waypoint = own->waypoint_index;
      g_netplay.send_scene_message(waypoint_message, every_player_slot);
      break;
    case 3: r.leg_time = r.timer = 0; break;
    case 4: r.trip_distance = 0; break;
    case 5:
      r.track_index = 0;
      g_world.clear_all_recordings();
      break;
    case 6:
      r.trip_distance = r.leg_time = r.timer = 0;
      r.track_index = 0;
      g_world.clear_all_recordings();
      g_world.shared_waypoint_count = 0;
      r.active_waypoint = 0;
      g_world.rebuild_waypoint_markers(false, 0);
      if (own) own->waypoint_index = own->waypoint_count = 0;
      break;
    default: break;
  }
  if (own) g_world.copy_own_waypoints();
  g_world.rebuild_waypoint_markers(false, 0);
}
