// Pages over Harbour Departure as the program runs it, driven through the
// main window's own messages (the pointer's moves, presses and releases in
// pixels, the keys as the window system sends them): the scenery designer's
// map and its door, the menus of the bar over the map, radar and sonar
// windows, and the text fields that show a caret.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/d3d_font.h"
#include "app/globals.h"
#include "design/design_pages.h"
#include "design/editor_page_parts.h"
#include "gui/gui.h"
#include "gui/main_pages.h"
#include "gui/start_screen.h"
#include "navigation/nav_units.h"
#include "navigation/navigation.h"
#include "platform/gfx/gfx_device.h"
#include "platform/math/math.h"
#include "platform/win/win.h"
#include "scene_graph/frame.h"
#include "situations/situation.h"
#include "terrain/array.h"
#include "support_world_frame.h"
#include "vehicle/vehicle.h"
#include "windows/scenery_map.h"
#include "windows/scenery_maps.h"
#include "windows/sim_pages.h"

namespace {

// ms: the frame step of the clock, a program drawing 10 frames a second.
constexpr uint32_t page_frame_step_ms = 100;
// Frames the program draws after the load before anything is looked at.
constexpr int page_first_frames = 3;
constexpr float metres_per_degree = 111120.0f;

// ---------------------------------------------------------------- the main window's messages

// Root units (clip coordinates) of a point of a window (window units),
// through the window's transforms as the GUI last computed them.
bool root_units_of(const gui_window& w, float x, float y, float* rx, float* ry) {
  mat4 to_root;
  if (!mat4_inverse(to_root, w.pick_inverse)) return false;
  *rx = x * to_root.m[0][0] + y * to_root.m[1][0] + to_root.m[3][0];
  *ry = x * to_root.m[0][1] + y * to_root.m[1][1] + to_root.m[3][1];
  return true;
}

// Whether a shown rect of the window or of its windows lies under a point
// of root units.
bool covers(const gui_window& w, float rx, float ry) {
  if (!w.open) return false;
  const mat4& m = w.pick_inverse;
  const float x = rx * m.m[0][0] + ry * m.m[1][0] + m.m[3][0];
  const float y = rx * m.m[0][1] + ry * m.m[1][1] + m.m[3][1];
  for (int32_t i = 0; i < w.rect_count; ++i) {
    const gui_rect* r = w.rect_at(i);
    float x1, y1, x2, y2;
    r->shown_corners(x1, y1, x2, y2);
    if (r->visible && x > x1 && x < x2 && y > y1 && y < y2) return true;
  }
  for (int32_t i = 0; i < w.child_count; ++i)
    if (covers(*w.child_at(i), rx, ry)) return true;
  return false;
}

// Pixels of the viewport under a point of a window.
bool pixel_of(const gui_window& w, float x, float y, int* px, int* py) {
  float rx = 0, ry = 0;
  if (!root_units_of(w, x, y, &rx, &ry)) return false;
  gfx_viewport v;
  g_app.device->get_viewport(&v);
  *px = static_cast<int>(std::lround(static_cast<float>(v.width) * (1 + rx) / 2));
  *py = static_cast<int>(std::lround(static_cast<float>(v.height) * (1 - ry) / 2));
  return true;
}

void mouse_message(uint32_t message, int x, int y, int buttons) {
  g_scene.handle_window_message(g_app.main_window, message, static_cast<wparam>(buttons), make_lparam(x, y));
}

// The pointer onto a point of a window; false when it is off the screen.
bool point_at(gui_window& w, float x, float y, int* px = nullptr, int* py = nullptr) {
  g_gui.update_transforms(g_world.view_2d_matrix);
  int ax = 0, ay = 0;
  if (!pixel_of(w, x, y, &ax, &ay)) return false;
  if (ax < 0 || ay < 0 || ax >= world_view_width || ay >= world_view_height) return false;
  mouse_message(WM_MOUSEMOVE, ax, ay, 0);
  if (px) *px = ax;
  if (py) *py = ay;
  return true;
}

bool point_at(gui_window& w, const gui_rect& r) {
  float x1, y1, x2, y2;
  r.shown_corners(x1, y1, x2, y2);
  return point_at(w, (x1 + x2) / 2, (y1 + y2) / 2);
}

// A click of the left button where the pointer is moved to.
bool click_at(gui_window& w, float x, float y) {
  int px = 0, py = 0;
  if (!point_at(w, x, y, &px, &py)) return false;
  mouse_message(WM_LBUTTONDOWN, px, py, MK_LBUTTON);
  mouse_message(WM_LBUTTONUP, px, py, 0);
  return true;
}

bool click(gui_window& w, const gui_rect& r) {
  float x1, y1, x2, y2;
  r.shown_corners(x1, y1, x2, y2);
  return click_at(w, (x1 + x2) / 2, (y1 + y2) / 2);
}

// A key as the window system sends it: the key, then its character for the
// keys that have one (the message loop translates Backspace, Tab, Enter
// and Escape; digits come as text).
void key(int32_t code) {
  g_scene.handle_window_message(g_app.main_window, WM_KEYDOWN, static_cast<wparam>(code), 0);
  const bool character = code == VK_BACK || code == VK_TAB || code == VK_RETURN || code == VK_ESCAPE ||
                         (code >= '0' && code <= '9');
  if (character) g_scene.handle_window_message(g_app.main_window, WM_CHAR, static_cast<wparam>(code), 0);
  g_scene.handle_window_message(g_app.main_window, WM_KEYUP, static_cast<wparam>(code), 0);
}

gui_rect* rect_with(gui_window& w, int32_t kind, const char* text) {
  for (int32_t i = 0; i < w.rect_count; ++i) {
    gui_rect* r = w.rect_at(i);
    if (r->kind == kind && (!text || std::strcmp(r->get_text(), text) == 0)) return r;
  }
  return nullptr;
}

// The drop-down menu of the bar under that title: the bar's title rects
// follow its background and spare strip, one per menu child in order.
gui_window* bar_menu(const char* title) {
  for (int32_t i = 0; i < g_gui.child_count; ++i) {
    gui_rect* t = g_gui.rect_at(2 + i);
    if (g_gui.child_at(i)->kind == wk_menu && t && std::strcmp(t->get_text(), title) == 0) return g_gui.child_at(i);
  }
  return nullptr;
}

// Drags a window by its caption until the caption's left end lies a little
// left of the menu's column.
bool drag_caption(gui_window& w, const gui_rect& caption, gui_window& menu) {
  g_gui.update_transforms(g_world.view_2d_matrix);
  const gui_rect* column = menu.find_rect_by_kind(rk_menu_background);
  float from_x = 0, from_y = 0, to_x = 0, to_y = 0;
  if (!column || !root_units_of(w, caption.x1 + 0.05f, (caption.y1 + caption.y2) / 2, &from_x, &from_y) ||
      !root_units_of(menu, column->x1, column->y1, &to_x, &to_y))
    return false;
  gfx_viewport v;
  g_app.device->get_viewport(&v);
  auto px = [&v](float rx) { return static_cast<int>(std::lround(static_cast<float>(v.width) * (1 + rx) / 2)); };
  auto py = [&v](float ry) { return static_cast<int>(std::lround(static_cast<float>(v.height) * (1 - ry) / 2)); };
  const int x0 = px(from_x), y0 = py(from_y), x1 = px(to_x - 0.05f);
  mouse_message(WM_MOUSEMOVE, x0, y0, 0);
  mouse_message(WM_LBUTTONDOWN, x0, y0, MK_LBUTTON);
  for (int step = 1; step <= 4; ++step) mouse_message(WM_MOUSEMOVE, x0 + (x1 - x0) * step / 4, y0, MK_LBUTTON);
  mouse_message(WM_LBUTTONUP, x1, y0, 0);
  g_scene.render_scene();
  return true;
}

// Opens a menu of the bar with the pointer over its title; the entry then.
gui_rect* open_menu(const char* title, const char* entry) {
  gui_window* menu = bar_menu(title);
  if (!menu || !point_at(g_gui, *rect_with(g_gui, rk_menu_entry, title))) return nullptr;
  return rect_with(*menu, rk_menu_entry, entry);
}

// Chooses an entry of the bar as the user does: over the title, down onto
// the entry, a click; then a frame, which runs what the entry asked for.
bool choose(const char* title, const char* entry) {
  gui_rect* e = open_menu(title, entry);
  if (!e || !e->visible) return false;
  gui_window* menu = bar_menu(title);
  if (!point_at(*menu, *e) || !click(*menu, *e)) return false;
  g_scene.update();
  g_scene.render_scene();
  return true;
}

// On the designer's map: the wheel turned back over it until a click at
// its left edge lies west of the loaded scenery; that click.
bool click_west_of_the_scenery(gui_window& map) {
  const gui_rect* chart = map_rect(&map);
  if (!chart) return false;
  const float x = chart->x1 + 0.05f * (chart->x2 - chart->x1), y = 0.5f * (chart->y1 + chart->y2);
  for (int notch = 0; notch < 20; ++notch) {
    if (!click_at(map, x, y)) return false;
    if (g_situation.cursor_east < g_scene.terrain.west) return true;
    int px = 0, py = 0;
    point_at(map, 0.5f * (chart->x1 + chart->x2), y, &px, &py);
    g_scene.handle_window_message(g_app.main_window, WM_MOUSEWHEEL, static_cast<wparam>(0xFF880000u),
                                  make_lparam(px, py));
  }
  return false;
}

struct geo_place {
  const vehicle* v;
  float east, north;
  bool docked;
};

geo_place place_of(const vehicle& v) {
  geo_place p{&v, 0, 0, v.docked != 0};
  g_world.world_to_geo(&p.east, &p.north, v.frame->world_x(), v.frame->world_z());
  return p;
}

// Metres across the globe between two places (degrees east and north).
float metres_between(float east_a, float north_a, float east_b, float north_b) {
  const float de = (east_a - east_b) * metres_per_degree * std::cos(north_b / degrees_per_radian);
  return std::hypot(de, (north_a - north_b) * metres_per_degree);
}

std::vector<geo_place> every_place() {
  std::vector<geo_place> places;
  for (int32_t i = 0; i < g_scene.present_vehicle_count(); ++i)
    if (const vehicle* v = g_scene.vehicles[static_cast<size_t>(i)]; v && v->frame) places.push_back(place_of(*v));
  return places;
}

// Every vehicle of `before` but `moved` lies within `metres` of where it
// lay, but for traffic, which lives around the camera: the tug starts a
// route of its own there once the camera is farther than its radius.
void expect_kept_places(const std::vector<geo_place>& before, const vehicle* moved, float metres) {
  for (const geo_place& p : before) {
    if (p.v == moved) continue;
    SCOPED_TRACE(p.v->vehicle_name);
    const geo_place now = place_of(*p.v);
    if (p.v->traffic_on) {
      EXPECT_LT(metres_between(now.east, now.north, g_world.camera_east, g_world.camera_north),
                p.v->traffic_radius);
      continue;
    }
    EXPECT_LT(metres_between(now.east, now.north, p.east, p.north), metres)
        << "at " << now.north << " N " << now.east << " E, was at " << p.north << " N " << p.east << " E";
  }
}

class harbour_pages_display : public world_window_test {
 protected:
  harbour_pages_display() : world_window_test("harbour_pages_display", true) {}

  // The program's start: the start screen, then the situation the command
  // line names, and its first drawn frames; then a steady clock. False
  // without a GL device.
  static bool start_departure() { return start_situation("situations\\Harbour Departure.txt"); }
  static bool start_situation(const char* file) {
    if (!g_scene.start_up() || g_app.device->is_null()) return false;
    g_app.windowed = 1;
    g_gui.set_page(start_screen);
    EXPECT_TRUE(start_cruise_from_file(&g_gui, file));
    for (int f = 0; f < page_first_frames; ++f) {
      g_scene.update();
      g_scene.render_scene();
    }
    use_fixed_frame_clock(page_frame_step_ms);
    EXPECT_EQ(g_gui.handler, main_menu_bar);
    return true;
  }
};

}  // namespace

// ---------------------------------------------------------------- the scenery designer's door

// Design > Scenery, one click on the designer's map west of Sample Bay, out
// of every scenery, and out by the door: the user's launch goes to the point
// clicked, and every other vehicle stays where it lay on the globe, but for
// the tug, which as traffic keeps to the camera's waters (the camera goes
// with the launch).
TEST_F(harbour_pages_display, the_scenery_designers_door_takes_the_users_vehicle_to_the_point_and_leaves_the_others) {
  if (!start_departure()) GTEST_SKIP() << "no GL device";
  drawn_passes_left_out bodies_only;
  vehicle* launch = g_scene.own_vehicle;
  ASSERT_NE(launch, nullptr);
  ASSERT_STREQ(launch->vehicle_name, "Harbour Launch");
  const std::vector<geo_place> before = every_place();
  ASSERT_GE(before.size(), 2u);

  ASSERT_TRUE(choose("Design", "Scenery"));
  ASSERT_EQ(g_gui.handler, scenery_design_page);
  gui_window* map = g_gui.find_page(new_scenery_map_page);
  ASSERT_NE(map, nullptr);
  ASSERT_TRUE(click_west_of_the_scenery(*map)) << "a click west of Sample Bay";
  const float east = g_situation.cursor_east, north = g_situation.cursor_north;
  const gui_rect* door = rect_with(g_gui, rk_large_button, nullptr);
  ASSERT_NE(door, nullptr);
  ASSERT_TRUE(click(g_gui, *door));
  for (int f = 0; f < 10; ++f) {
    g_scene.update();
    g_scene.render_scene();
  }
  ASSERT_EQ(g_gui.handler, main_menu_bar) << "the door leads back to the cruise";
  ASSERT_EQ(g_scene.own_vehicle, launch);
  // Set down on the water at the point, it settles and sways on the swell
  // for the frames after the door: some metres, against the kilometres of
  // a move that did not happen.
  const geo_place now = place_of(*launch);
  EXPECT_LT(metres_between(now.east, now.north, east, north), 20.0f)
      << "the launch at " << now.north << " N " << now.east << " E, the point at " << north << " N " << east << " E";
  EXPECT_LT(metres_between(g_world.camera_east, g_world.camera_north, east, north), 100.0f)
      << "the view goes with the launch";
  EXPECT_FALSE(launch->docked) << "the lines stay at the quay";
  expect_kept_places(before, launch, 2.0f);
}

// With the camera free of the vehicles (as the designers fly), the door
// takes the camera to the point clicked, out of every scenery, and the
// camera stays there as the scenery goes; the vehicles stay on their
// longitude and latitude, the user's launch among them, but for the tug,
// which as traffic keeps to the camera's waters.
TEST_F(harbour_pages_display, the_door_takes_a_free_camera_to_the_point_and_every_vehicle_keeps_its_place) {
  if (!start_departure()) GTEST_SKIP() << "no GL device";
  ASSERT_TRUE(choose("Design", "Objects")) << "the object designer frees the camera";
  ASSERT_EQ(g_scene.parent, nullptr);
  ASSERT_TRUE(choose("Design", "Objects"));
  const std::vector<geo_place> before = every_place();

  ASSERT_TRUE(choose("Design", "Scenery"));
  gui_window* map = g_gui.find_page(new_scenery_map_page);
  ASSERT_NE(map, nullptr);
  ASSERT_TRUE(click_west_of_the_scenery(*map));
  const float east = g_situation.cursor_east, north = g_situation.cursor_north;
  ASSERT_TRUE(click(g_gui, *rect_with(g_gui, rk_large_button, nullptr)));
  for (int f = 0; f < 3; ++f) {
    g_scene.update();
    g_scene.render_scene();
  }
  ASSERT_EQ(g_gui.handler, main_menu_bar);
  EXPECT_LT(metres_between(g_world.camera_east, g_world.camera_north, east, north), 50.0f)
      << "the camera at " << g_world.camera_north << " N " << g_world.camera_east << " E";
  EXPECT_FALSE(g_scene.has_ground()) << "no scenery lies there";
  expect_kept_places(before, nullptr, 5.0f);
}

// ---------------------------------------------------------------- after the elevation editor

// The elements of the scenery's plant arrays that do not stand where their
// ground puts them: above or below it, or shown where it grows none.
int32_t plants_off_their_ground() {
  int32_t off = 0;
  for (const array* a : g_scene.terrain.arrays) {
    if (!a) continue;
    for (int32_t k = 0; k < a->count; ++k) {
      const vec3 p = a->world_position() + a->positions[static_cast<size_t>(k)];
      float ground = 0;
      g_world.array_element_altitude(p.x, p.z, a->texture_bits, &ground, a->height);
      if (std::fabs(p.y - ground) > 0.01f) ++off;
    }
  }
  return off;
}

// Boat Yard's free camera; Design > Elevations, the view moved with the left
// button a kilometre north over the island's pines, out by the door (the
// camera goes to the editor's spot); Escape and Yes; Boat Yard again: every
// pine and grass tuft stands on the ground under it, none hangs over the
// basin or the harbour.
TEST_F(harbour_pages_display, after_the_elevation_editor_the_next_situations_plants_stand_on_its_ground) {
  if (!start_situation("situations\\Boat Yard.txt")) GTEST_SKIP() << "no GL device";
  drawn_passes_left_out bodies_only;
  ASSERT_EQ(g_scene.own_vehicle, nullptr) << "a free camera";
  ASSERT_EQ(plants_off_their_ground(), 0);
  const vec3 origin = g_world.origin_offset;

  ASSERT_TRUE(choose("Design", "Elevations"));
  ASSERT_EQ(g_gui.handler, elevation_editor_page);
  // A drag of the view (no brush chosen) by (dx, dy) GUI units moves the
  // target 50 cells a unit, turned by the view's heading.
  const float h = editor_camera.heading, cells = 1000.0f / g_scene.terrain.cell_size;
  const float dx = -cells * std::sin(h) / 50.0f, dy = -cells * std::cos(h) / 50.0f;
  const float row = editor_camera.target_row;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ASSERT_TRUE(pixel_of(g_gui, 0.0f, -0.3f, &x0, &y0));
  ASSERT_TRUE(pixel_of(g_gui, dx, -0.3f + dy, &x1, &y1));
  mouse_message(WM_MOUSEMOVE, x0, y0, 0);
  mouse_message(WM_LBUTTONDOWN, x0, y0, MK_LBUTTON);
  for (int step = 1; step <= 4; ++step)
    mouse_message(WM_MOUSEMOVE, x0 + (x1 - x0) * step / 4, y0 + (y1 - y0) * step / 4, MK_LBUTTON);
  mouse_message(WM_LBUTTONUP, x1, y1, 0);
  ASSERT_NEAR(editor_camera.target_row - row, cells, 0.1f * cells) << "a kilometre north";
  ASSERT_TRUE(click(g_gui, *g_gui.rect_slot(0, slot_exit)));
  g_scene.update();
  g_scene.render_scene();
  ASSERT_EQ(g_gui.handler, main_menu_bar);
  ASSERT_NE(g_world.origin_offset.z, origin.z) << "the camera stands in another cell of the origin";

  key(VK_ESCAPE);
  key(VK_RETURN);
  ASSERT_EQ(g_world.scenery_loaded, 0) << "the cruise ended";
  ASSERT_TRUE(start_cruise_from_file(&g_gui, "situations\\Boat Yard.txt"));
  g_scene.update();
  g_scene.render_scene();
  EXPECT_EQ(plants_off_their_ground(), 0);
}

// ---------------------------------------------------------------- the menus over the windows

// The Tools window opened, the Tools menu opened again over it: the entries
// that lie over the window are drawn over it, and a click on one of them is
// the menu's.
TEST_F(harbour_pages_display, a_menu_of_the_bar_is_drawn_and_clicked_above_the_map_radar_and_sonar) {
  if (!start_departure()) GTEST_SKIP() << "no GL device";
  struct window_case {
    const char* entry;
    page_handler page;
  };
  const window_case windows[] = {{"Map", map_window_proc}, {"Radar", radar_window_proc}, {"Sonar", sonar_window_proc}};
  for (const window_case& c : windows) {
    SCOPED_TRACE(c.entry);
    g_gui.set_page(main_menu_bar);
    ASSERT_TRUE(choose("Tools", c.entry));
    gui_window* shown = g_gui.find_page(c.page);
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->open, 1);
    g_scene.render_scene();

    // On this screen the window opens right of the Tools column: the user
    // drags it by its caption until its left part lies under the column.
    gui_window* tools = bar_menu("Tools");
    ASSERT_NE(tools, nullptr);
    const gui_rect* caption = shown->find_rect_by_kind(rk_caption);
    ASSERT_NE(caption, nullptr);
    ASSERT_TRUE(drag_caption(*shown, *caption, *tools));
    ASSERT_NE(open_menu("Tools", "Map"), nullptr);
    g_gui.update_transforms(g_world.view_2d_matrix);
    std::vector<gui_rect*> over;
    for (int32_t i = 0; i < tools->rect_count; ++i) {
      gui_rect* e = tools->rect_at(i);
      float rx = 0, ry = 0;
      if (e->kind == rk_menu_entry && root_units_of(*tools, e->x2 - 0.02f, (e->y1 + e->y2) / 2, &rx, &ry) &&
          covers(*shown, rx, ry))
        over.push_back(e);
    }
    ASSERT_FALSE(over.empty()) << "no entry of Tools lies over the window";

    // The pointer on the lowest of them keeps the menu open; the others
    // show their own light fill, not the window under them.
    gui_rect* chosen = over.back();
    ASSERT_TRUE(point_at(*tools, *chosen));
    ASSERT_EQ(chosen->visible, 1);
    g_scene.render_scene();
    const std::vector<uint32_t> pixels = back_buffer_pixels();
    int light = 0;
    for (const gui_rect* e : over) {
      if (e == chosen) continue;
      const uint32_t p = window_pixel(pixels, *tools, e->x2 - 0.02f, (e->y1 + e->y2) / 2);
      const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
      light += std::abs(r - e->fill_colour[0]) < 40 && std::abs(g - e->fill_colour[1]) < 40 &&
               std::abs(b - e->fill_colour[2]) < 40;
    }
    EXPECT_EQ(light, static_cast<int>(over.size()) - 1) << "entries drawn over the window";

    // A click on it acts: its page opens.
    const std::string name = chosen->get_text();
    const int32_t children = g_gui.child_count;
    ASSERT_TRUE(click(*tools, *chosen));
    g_scene.update();
    EXPECT_GT(g_gui.child_count, children) << name << " opened no page";
    EXPECT_EQ(chosen->visible, 0) << "the menu closed after the click";
  }
}

// ---------------------------------------------------------------- text fields and their caret

namespace {

// Whether a caret blinks in the window over a second of frames: the glyphs
// drawn in the window's own transform change by the caret's.
bool caret_blinks(gui_window& w) {
  gfx_device* d = g_app.device;
  size_t fewest = SIZE_MAX, most = 0;
  for (int f = 0; f < 12; ++f) {
    d->clear_recording();
    d->set_recording(true);
    g_scene.render_scene();
    d->set_recording(false);
    size_t glyphs = 0;
    for (const gfx_recorded_draw& draw : d->recorded_draws()) {
      if (std::memcmp(&draw.world, &w.world, sizeof w.world) != 0) continue;
      bool font = false;
      for (auto* set : {&g_overlay.font_set_a, &g_overlay.font_set_b})
        for (const texture_font* t : *set) font = font || (t && t->texture && draw.textures[0] == t->texture);
      if (font) glyphs += draw.vertex_count;
    }
    fewest = std::min(fewest, glyphs);
    most = std::max(most, glyphs);
    g_world.real_frame_time = 0.1f;
  }
  d->clear_recording();
  return most > fewest;
}

}  // namespace

// The NMEA page's port field takes the keys while it shows its caret, also
// after the keyboard went to the menus and came back; its IP box, this
// computer's address to give a chart program, shows no caret and takes no
// typing. The Connect page's IP box, the host to join, takes the keys with
// its caret; and the chat line that takes the keys shows its caret from
// its first, empty moment.
TEST_F(harbour_pages_display, a_text_field_that_shows_its_caret_takes_the_keys) {
  if (!start_departure()) GTEST_SKIP() << "no GL device";
  ASSERT_TRUE(choose("Network", "NMEA"));
  gui_window* nmea = g_gui.find_page(nmea_page);
  ASSERT_NE(nmea, nullptr);
  gui_rect* port = rect_with(*nmea, rk_edit, nullptr);
  ASSERT_NE(port, nullptr);

  struct moment {
    const char* what;
    void (*after_typing)();
  };
  const moment moments[] = {
      {"typing", [] {}},
      {"the menus walked with F10 and left with Escape",
       [] {
         g_scene.handle_window_message(g_app.main_window, WM_SYSKEYDOWN, static_cast<wparam>(VK_F10), 0);
         key(VK_ESCAPE);
       }},
      {"Tools > GPS chosen meanwhile", [] { choose("Tools", "GPS"); }},
  };
  for (const moment& m : moments) {
    SCOPED_TRACE(m.what);
    ASSERT_TRUE(click(*nmea, *port));
    key('5');
    m.after_typing();
    g_scene.render_scene();
    const bool caret = caret_blinks(*nmea);
    const std::string text = port->get_text();
    g_world.set_status_text("");
    key(VK_BACK);
    if (caret) {
      EXPECT_EQ(std::string(port->get_text()), text.substr(0, text.size() - 1)) << "Backspace edits the field";
      EXPECT_STREQ(g_world.status_text, "") << "the key reached the vehicle";
    }
    if (std::strcmp(m.what, "typing") == 0) {
      EXPECT_TRUE(caret);
    }
  }
  gui_rect* own_address = rect_with(*nmea, rk_drop_field, nullptr);
  ASSERT_NE(own_address, nullptr);
  const std::string address = own_address->get_text();
  ASSERT_TRUE(click(*nmea, *own_address));
  key('5');
  g_scene.render_scene();
  EXPECT_FALSE(caret_blinks(*nmea)) << "this computer's address is shown, not typed";
  EXPECT_FALSE(g_gui_context.holds_keyboard());
  EXPECT_EQ(std::string(own_address->get_text()), address);

  ASSERT_TRUE(choose("Network", "Connect"));
  gui_window* connect = g_gui.find_page(netplay_page);
  ASSERT_NE(connect, nullptr);
  gui_rect* host_address = rect_with(*connect, rk_edit, "127.0.0.1");
  ASSERT_NE(host_address, nullptr);
  ASSERT_TRUE(click(*connect, *host_address));
  key('5');
  g_scene.render_scene();
  EXPECT_TRUE(caret_blinks(*connect)) << "the host's address shows where typing goes";
  EXPECT_STREQ(host_address->get_text(), "127.0.0.15");
  g_world.set_status_text("");
  key(VK_BACK);
  EXPECT_STREQ(host_address->get_text(), "127.0.0.1") << "Backspace edits the field";
  EXPECT_STREQ(g_world.status_text, "") << "the key reached the vehicle";

  ASSERT_TRUE(choose("Network", "Chat"));
  g_scene.update();
  gui_window* chat = g_gui.find_page(chat_input_page);
  ASSERT_NE(chat, nullptr);
  ASSERT_TRUE(g_gui_context.holds_keyboard());
  EXPECT_TRUE(caret_blinks(*chat)) << "the empty chat line shows where typing goes";
  key('7');
  EXPECT_STREQ(rect_with(*chat, rk_edit, nullptr)->get_text(), "7");
}
