// The situation editor as a new user works it in the running program: from
// the start screen's Situations, New; the launch and the tug added by the
// basin's western edge on the page's own buttons, Start. The world is
// stepped and not drawn: only the bodies are looked at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/main_pages.h"
#include "gui/start_screen.h"
#include "platform/gfx/gfx_device.h"
#include "platform/math/math.h"
#include "platform/win/win.h"
#include "scene_graph/frame.h"
#include "situations/situation.h"
#include "situations/situation_pages.h"
#include "support_world_frame.h"
#include "vehicle/vehicle.h"
#include "windows/sim_pages.h"
#include "windows/vehicle_page_parts.h"

namespace {

// ms: the frame step of the clock, a program running at 10 frames a second.
constexpr uint32_t session_frame_step_ms = 100;
constexpr float session_metres_per_degree = 111120.0f;
// The basin's middle, degrees, and the editor's commands for Add and Start.
constexpr float basin_east = 5.05f, basin_north = 43.05f;
constexpr int32_t add_command = 2, start_command = 8;

// A point so many metres east and north of the basin's middle.
void basin_point(float east_m, float north_m, float* east, float* north) {
  *east = basin_east + east_m / (session_metres_per_degree * std::cos(basin_north * 0.017453292f));
  *north = basin_north + north_m / session_metres_per_degree;
}

// A click of the left button on the middle of a rect, as the main window's
// messages bring it.
bool click_rect(gui_window& owner, const gui_rect& r) {
  g_gui.update_transforms(g_world.view_2d_matrix);
  int x = 0, y = 0;
  if (!rect_middle_pixel(owner, r, &x, &y)) return false;
  g_scene.handle_window_message(g_app.main_window, WM_MOUSEMOVE, 0, make_lparam(x, y));
  g_scene.handle_window_message(g_app.main_window, WM_LBUTTONDOWN, MK_LBUTTON, make_lparam(x, y));
  g_scene.handle_window_message(g_app.main_window, WM_LBUTTONUP, 0, make_lparam(x, y));
  return true;
}

// The first rect of the window or its windows whose text starts with
// `text` (leading blanks passed over), with its window.
gui_rect* find_text(gui_window& w, const char* text, gui_window** owner) {
  for (int32_t i = 0; i < w.rect_count; ++i) {
    gui_rect* r = w.rect_at(i);
    const char* t = r->get_text();
    while (*t == ' ') ++t;
    if (r->visible && std::strcmp(t, text) == 0) {
      *owner = &w;
      return r;
    }
  }
  for (int32_t i = 0; i < w.child_count; ++i)
    if (gui_window* c = w.child_at(i); c && c->open)
      if (gui_rect* r = find_text(*c, text, owner)) return r;
  return nullptr;
}

bool click_text(gui_window& w, const char* text) {
  gui_window* owner = nullptr;
  gui_rect* r = find_text(w, text, &owner);
  return r && click_rect(*owner, *r) && (g_scene.update(), true);
}

bool click_command(gui_window& page, int32_t command) {
  gui_rect* r = page.rect_slot(situation_parts::button_array, command);
  return r && click_rect(page, *r) && (g_scene.update(), true);
}

class situation_editor_session_display : public world_window_test {
 protected:
  situation_editor_session_display() : world_window_test("situation_editor_session_display", true) {}
};

}  // namespace

// The launch is added at the point marked by the basin's western edge; the
// tug after it, which the steps south put on the breakwater, is put in the
// basin instead, and after Start it floats there.
TEST_F(situation_editor_session_display, a_tug_added_beside_the_launch_floats_in_the_basin) {
  if (!g_scene.start_up() || g_app.device->is_null()) GTEST_SKIP() << "no GL device";
  const drawn_passes_left_out only_bodies;
  g_app.windowed = 1;
  g_gui.set_page(start_screen);
  g_scene.update();
  use_fixed_frame_clock(session_frame_step_ms);
  ASSERT_TRUE(click_text(g_gui, "Situations"));
  gui_window* select = g_gui.find_page(select_situation_page);
  ASSERT_NE(select, nullptr);
  ASSERT_TRUE(click_text(*select, "New"));
  g_scene.update();
  gui_window* editor = g_gui.find_page(situation_editor_page);
  ASSERT_NE(editor, nullptr) << "New opens the editor";
  for (int i = 0; i < 3; ++i) g_scene.update();

  // The point a click on the editor's map marks, by the basin's western
  // edge, and the camera there as a double click puts it.
  situation& s = g_situation;
  basin_point(-250, 60, &s.cursor_east, &s.cursor_north);
  s.camera_east = s.cursor_east;
  s.camera_north = s.cursor_north;
  for (const char* name : {"Harbour Launch", "Harbour Tug"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(click_command(*editor, add_command));
    gui_window* chooser = editor->find_page(select_vehicle_page);
    ASSERT_NE(chooser, nullptr);
    ASSERT_TRUE(click_text(*chooser, name));
    ASSERT_TRUE(click_text(*chooser, "Add Vehicle"));
    for (int i = 0; i < 3; ++i) g_scene.update();
  }
  ASSERT_EQ(s.vehicle_count, 2);
  ASSERT_STREQ(s.vehicle_name[1].data(), "Harbour Tug");
  EXPECT_LE(loaded_ground_over_water(s.vehicle_east[1], s.vehicle_north[1]), -3.0f) << "the tug's place is water";

  // Start, and a few seconds of the cruise.
  ASSERT_TRUE(click_command(*editor, start_command));
  for (int i = 0; i < 30; ++i) g_scene.update();
  vehicle* tug = scene_vehicle_named("Harbour Tug");
  ASSERT_NE(tug, nullptr);
  EXPECT_EQ(g_scene.own_vehicle, tug);
  EXPECT_TRUE(tug->in_water);
  EXPECT_FALSE(tug->on_ground) << "not on the breakwater";
  EXPECT_LT(metres_from(*tug, s.vehicle_east[1], s.vehicle_north[1]), 30.0f) << "where the editor put it";
}
