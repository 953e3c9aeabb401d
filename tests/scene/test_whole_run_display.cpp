// One run of the whole program on the default data tree, through the
// moments where something held outside its owner used to outlive it: the
// cruise of Harbour Departure with every in-simulation window opened in
// turn; design mode with a bomb emplacement placed and a dock anchor
// selected, then taken in; an ejection under way; the telescope's laser
// firing; the camera across Sample Bay's edge into Gull Rock and back; a
// situation that fails to load and one that loads; then Exit. Built with the
// sanitizers (tools/sanitize.sh), a use after free, a double free or a leak
// anywhere on the way fails the run.
#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/globals.h"
#include "app/win_main.h"
#include "design/design_pages.h"
#include "dynamics/rigid_body.h"
#include "effects/weapon.h"
#include "gui/gui.h"
#include "gui/main_pages.h"
#include "platform/gfx/gfx.h"
#include "platform/log.h"
#include "platform/win/win.h"
#include "scene/scene_render.h"
#include "scene_graph/watch_ref.h"
#include "situations/situation_pages.h"
#include "support_scene.h"
#include "support_world_frame.h"
#include "tests/app/support_program_run.h"
#include "tests/gui/support_gui.h"
#include "vehicle/ejector.h"
#include "vehicle/vehicle.h"
#include "windows/sim_pages.h"
#include "windows/telescope.h"

namespace {

namespace stdfs = std::filesystem;

// Menus of the bar, left to right, and the entries walked in each: every
// entry that opens a window in the running cruise. Left out: Exit (the end
// of the run), the editors and the scenery designer (they leave the cruise
// for screens of their own), Ping (no window) and the manual (a browser).
struct menu_walk_entry {
  int menu, entry;
};
constexpr menu_walk_entry walked_entries[] = {
    {0, 0}, {0, 1},                                                                  // Load, Save
    {1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}, {1, 8},          // Change
    {2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 5}, {2, 6}, {2, 7}, {2, 8}, {2, 9},  // Tools
    {2, 10}, {2, 11}, {2, 12},                                                       //
    {3, 0}, {3, 1}, {3, 4}, {3, 5}, {3, 7},  // Terrain, Vegetation, Objects, Vehicle, Titles
    {4, 0}, {4, 1}, {4, 3}, {4, 4},          // Connect, Chat, NMEA, Router
    {5, 0}, {5, 1}, {5, 2}, {5, 3}, {5, 4},  // Options
    {6, 0}, {6, 2},                          // Keys, About
};
constexpr int design_menu = 3, objects_entry = 4;
constexpr int tools_menu = 2, telescope_entry = 10;
constexpr int situation_menu = 0, load_entry = 0, exit_entry = 2;

// Frames a step may wait for what it started before the run fails.
constexpr int patience_frames = 120;

void key(uint32_t message, int32_t code) { g_gui.on_key_message(nullptr, message, static_cast<wparam>(code), 0); }

// F10, right to the menu, down to the entry, Enter: as the user walks the
// bar with the keyboard.
void choose_entry(int menu, int entry) {
  key(WM_SYSKEYDOWN, VK_F10);
  for (int i = 0; i < menu; ++i) key(WM_KEYDOWN, VK_RIGHT);
  for (int i = 0; i < entry; ++i) key(WM_KEYDOWN, VK_DOWN);
  key(WM_KEYDOWN, VK_RETURN);
}

int open_windows() {
  int n = 0;
  for (int32_t i = 0; i < g_gui.child_count; ++i) {
    const gui_window* w = g_gui.child_at(i);
    n += w && w->open && w->kind != wk_menu;
  }
  return n;
}

bool notice_open() {
  const gui_window* box = g_gui.find_page(message_page);
  return box && box->open;
}

SDL_Window* sdl_window() { return static_cast<SDL_Window*>(native_window(g_app.main_window)); }

void push_mouse(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.windowID = SDL_GetWindowID(sdl_window());
    e.motion.x = x;
    e.motion.y = y;
  } else {
    e.button.windowID = SDL_GetWindowID(sdl_window());
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
  }
  SDL_PushEvent(&e);
}

// A click of the mouse on the middle of the rect of that kind and text in
// the page, through the window system's queue; false when it is not there.
bool click(gui_window* page, int32_t kind, const char* text) {
  gui_window* owner = nullptr;
  const gui_rect* r = page ? gui_driver::find(*page, kind, text, &owner) : nullptr;
  if (!r || !owner) {
    ADD_FAILURE() << "no " << text << " to click";
    return false;
  }
  int x = 0, y = 0;
  if (!rect_middle_pixel(*owner, *r, &x, &y)) return false;
  push_mouse(SDL_MOUSEMOTION, x, y);
  push_mouse(SDL_MOUSEBUTTONDOWN, x, y);
  push_mouse(SDL_MOUSEBUTTONUP, x, y);
  return true;
}

// Puts the free camera high over the middle of the scenery of that name.
bool fly_camera_over(const char* scenery) {
  const int n = std::clamp(g_world.scenery_count, 0, scenery_index_capacity);
  for (int k = 0; k < n; ++k) {
    const auto i = static_cast<size_t>(k);
    if (std::strcmp(g_world.scenery_names[i].data(), scenery) != 0) continue;
    float x = 0, z = 0;
    g_world.geo_to_world((g_world.left_map_x[i] + g_world.right_map_x[i]) / 2,
                         (g_world.lower_map_y[i] + g_world.upper_map_y[i]) / 2, &x, &z);
    if (g_scene.parent) return false;
    g_scene.set_position(x, 300, z);
    g_scene.update_world();
    return true;
  }
  return false;
}

// The run's script: each step acts once, then is asked each frame whether
// what it did has shown; a step that waits too long ends the run.
struct step {
  const char* what;
  std::function<void()> act;
  std::function<bool()> shown;
};

struct run_state {
  std::vector<step> steps;
  size_t at = 0;
  bool acted = false;
  int waited = 0;
  int frames = 0;
  const char* stuck = nullptr;
  std::string stuck_state;
  bool ended = false;
  // What the walk of the menus opened.
  int entries_opening_a_window = 0;
  int windows_before = 0;
};
run_state run;

bool in_cruise() { return !g_app.at_start_screen && g_gui.handler == main_menu_bar; }

void gui_then_script() {
  real_world_draw_steps().gui();
  ++run.frames;
  if (run.ended) return;
  if (run.at >= run.steps.size()) {
    run.ended = true;
    post_quit_message(0);
    return;
  }
  step& s = run.steps[run.at];
  if (!run.acted) {
    s.act();
    run.acted = true;
    run.waited = 0;
    return;
  }
  if (s.shown()) {
    ++run.at;
    run.acted = false;
    return;
  }
  if (++run.waited > patience_frames) {
    run.stuck = s.what;
    const gui_window* load = g_gui.find_page(load_situation_page);
    const gui_rect* caption = load ? load->find_rect_by_kind(rk_caption) : nullptr;
    run.stuck_state = std::string("notice ") + (notice_open() ? g_overlay.message_text : "none") +
                      ", cruise " + (in_cruise() ? "yes" : "no") + ", load dialog " +
                      (caption ? caption->get_text() : "none") + ", scenery " + g_world.scenery_name;
    run.ended = true;
    post_quit_message(0);
  }
}

// A few frames pass.
std::function<bool()> after_frames(int n) {
  return [n, count = 0]() mutable { return ++count >= n; };
}

vehicle* launch() {
  if (g_scene.own_vehicle) return g_scene.own_vehicle;
  if (g_scene.designer_left_vehicle) return g_scene.designer_left_vehicle;
  return g_scene.present_vehicle_count() > 0 ? g_scene.vehicles[0] : nullptr;
}

// A vehicle other than the user's, for the ejection.
vehicle* other_vehicle() {
  const vehicle* own = launch();
  for (int32_t i = 0; i < g_scene.present_vehicle_count(); ++i) {
    vehicle* v = g_scene.vehicles[static_cast<size_t>(i)];
    if (v && v != own && v->frame) return v;
  }
  return nullptr;
}

class whole_run : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!open_program_display()) GTEST_SKIP() << "no display";
    run = run_state{};
    make_data_tree();
    steps = real_world_draw_steps();
    steps.gui = gui_then_script;
    g_scene.draw_steps = &steps;
  }
  void TearDown() override { close_program_display(); }

  // The working folder: links to the generated data tree, with the
  // sceneries and situations copied (the run writes into them) and a
  // weapons folder of links plus a bomb of its own.
  void make_data_tree() {
    const stdfs::path tree = world_data_tree();
    ASSERT_TRUE(stdfs::exists(tree / "scenery")) << "no data tree at " << tree;
    const stdfs::path here = folder.path();
    std::error_code e;
    for (const stdfs::directory_entry& entry : stdfs::directory_iterator(tree, e)) {
      const stdfs::path name = entry.path().filename();
      if (name == "qorn.ini" || name == "Logfile.txt") continue;
      if (name == "scenery" || name == "situations") {
        copy_data_tree_folder(entry.path().string(), (here / name).string(), e);
      } else if (name == "weapons") {
        stdfs::create_directory(here / name, e);
        for (const stdfs::directory_entry& w : stdfs::directory_iterator(entry.path(), e))
          stdfs::create_symlink(w.path(), here / name / w.path().filename(), e);
      } else {
        stdfs::create_symlink(entry.path(), here / name, e);
      }
      ASSERT_FALSE(e) << entry.path() << ": " << e.message();
    }
    folder.write("weapons/practice bomb/weapon.cfg", "250\t[mass]\n");
    folder.write("situations/Broken Harbour.txt", "\x01\x02 not a situation");
  }

  world_draw_steps steps{};
  temp_work_folder folder;
};

TEST_F(whole_run, the_cruise_through_every_window_a_scenery_change_and_two_loads_ends_clean) {
  // The anchor is the launch's: it goes when its line is taken in.
  watch_ref<frame> anchor;
  vehicle* ejecting = nullptr;
  auto& s = run.steps;
  s.push_back({"the cruise of Harbour Departure", [] {}, [] { return in_cruise() && run.frames > 3; }});
  for (const menu_walk_entry& m : walked_entries) {
    s.push_back({"a window of the menus",
                 [m] {
                   g_gui.set_page(main_menu_bar);
                   run.windows_before = open_windows();
                   choose_entry(m.menu, m.entry);
                 },
                 [count = 0]() mutable {
                   if (++count < 2) return false;
                   run.entries_opening_a_window += open_windows() > run.windows_before;
                   return true;
                 }});
  }
  s.push_back({"the menu bar again", [] { g_gui.set_page(main_menu_bar); }, after_frames(2)});
  s.push_back({"the launch's anchor let go",
               [&anchor] {
                 vehicle* v = launch();
                 if (!v) return;
                 v->apply_dock_flags(1 << 8);
                 if (v->dock_lines[8]) anchor = v->dock_lines[8]->attached_frame;
               },
               [&anchor] { return anchor != nullptr; }});
  s.push_back({"an ejection",
               [&ejecting] {
                 ejecting = other_vehicle();
                 if (ejecting) ejecting->eject();
               },
               [&ejecting] { return ejecting && ejecting->ejector; }});
  s.push_back({"design mode", [] { choose_entry(design_menu, objects_entry); },
               [] { return g_gui.page_open(object_design_page) && !g_scene.parent; }});
  s.push_back({"a bomb emplacement placed and the anchor selected",
               [&anchor] {
                 g_world.create_design_object("practice bomb.wpn");
                 if (anchor) g_world.add_to_selection(anchor);
               },
               [] { return g_world.selection_count == 2; }});
  s.push_back({"the telescope", [] { choose_entry(tools_menu, telescope_entry); },
               [] { return g_gui.page_open(telescope_page); }});
  s.push_back({"its laser firing",
               [] {
                 gui_window* page = g_gui.find_page(telescope_page);
                 if (gui_rect* laser = page ? gui_driver::find(*page, rk_picture_button_white, "Laser") : nullptr)
                   laser->checked = 1;
               },
               [] { return telescope_laser && telescope_laser->laser_on; }});
  s.push_back({"the anchor taken in while selected",
               [] {
                 if (vehicle* v = launch()) v->apply_dock_flags(0);
               },
               after_frames(3)});
  s.push_back({"the selection cleared", [] { g_world.clear_selection(); }, after_frames(2)});
  s.push_back({"the camera over Gull Rock", [] { fly_camera_over("Gull Rock"); },
               [] { return std::strcmp(g_world.scenery_name, "Gull Rock") == 0; }});
  s.push_back({"a few frames in Gull Rock", [] {}, after_frames(5)});
  s.push_back({"the camera back over Sample Bay", [] { fly_camera_over("Sample Bay"); },
               [] { return std::strcmp(g_world.scenery_name, "Sample Bay") == 0; }});
  s.push_back({"a few frames in Sample Bay", [] {}, after_frames(5)});
  // Situation > Load of a file that is not a situation: a notice, and the
  // cruise runs on.
  s.push_back({"the load dialog",
               [] {
                 g_gui.set_page(main_menu_bar);
                 choose_entry(situation_menu, load_entry);
               },
               [] { return g_gui.page_open(load_situation_page); }});
  s.push_back({"the broken situation chosen",
               [] { click(g_gui.find_page(load_situation_page), rk_row, "Broken Harbour"); }, after_frames(2)});
  s.push_back({"its load refused",
               [] { click(g_gui.find_page(load_situation_page), rk_picture_button_white, "Load"); },
               [] { return notice_open() && in_cruise(); }});
  s.push_back({"a good situation chosen",
               [] {
                 key(WM_KEYDOWN, VK_RETURN);
                 g_gui.set_page(main_menu_bar);
                 choose_entry(situation_menu, load_entry);
               },
               [] { return g_gui.page_open(load_situation_page) && !notice_open(); }});
  s.push_back({"its row", [] { click(g_gui.find_page(load_situation_page), rk_row, "Harbour Patrol"); },
               after_frames(2)});
  s.push_back({"its load",
               [] { click(g_gui.find_page(load_situation_page), rk_picture_button_white, "Load"); },
               [] {
                 return in_cruise() && std::strcmp(g_world.situation_file, "situations\\Harbour Patrol.txt") == 0;
               }});
  s.push_back({"a few frames of it", [] {}, after_frames(5)});
  s.push_back({"Exit", [] { choose_entry(situation_menu, exit_entry); },
               [] { return g_gui.page_open(quit_page); }});
  s.push_back({"answered Yes", [] { key(WM_KEYDOWN, VK_RETURN); }, [] { return g_app.at_start_screen != 0; }});

  start_options options;
  std::snprintf(options.situation, sizeof options.situation, "%s", "Harbour Departure");
  EXPECT_EQ(win_main(options), 0);
  if (g_app.device == nullptr && run.frames == 0) GTEST_SKIP() << "no GL device";
  EXPECT_EQ(run.stuck, nullptr) << "stuck at: " << run.stuck << " (" << run.stuck_state << ")";
  EXPECT_EQ(run.at, run.steps.size());
  EXPECT_GE(run.entries_opening_a_window, 30) << "of " << std::size(walked_entries) << " entries walked";
}

}  // namespace
