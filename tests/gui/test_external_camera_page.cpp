// The External Camera page on a hand-made own vehicle: outside and inside
// views, the view positions, the wheel's limits, the drag and the switches;
// without an own vehicle nothing moves.
#include <gtest/gtest.h>

#include <cmath>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/main_pages.h"
#include "platform/math/math.h"
#include "scene_graph/frame.h"
#include "scene_graph/pov_camera.h"
#include "support_gui.h"
#include "vehicle/vehicle.h"

namespace {

// Each test works on a page opened in a menu bar root and on a vehicle that the fixture builds and
// frees itself. The page finds the vehicle through g_scene.own_vehicle, so a test can take it away
// while the fixture still holds it.
class camera_page_test : public ::testing::Test {
 protected:
  void SetUp() override {
    boat = new vehicle;
    boat->view_frame = new frame;
    boat->view_camera = new frame;
    boat->view_frame->set_position(0.5f, 2.0f, -1.0f);
    boat->chase_camera = new pov_camera;
    // Having a target and no parent is the outside view; the inside view is the reverse, with the
    // camera attached to view_camera and no target.
    boat->chase_camera->target = boat->view_camera;
    boat->chase_camera->distance = 10.0f;
    boat->chase_camera->fov = 1.0f;
    boat->model_size = 10.0f;
    boat->view_count = 3;
    // The x values 1, 4 and 7 are distinct and not zero, so x alone tells which position was
    // applied.
    boat->views[0] = {1, 2, 3};
    boat->views[1] = {4, 5, 6};
    boat->views[2] = {7, 8, 9};
    // Has to precede open_page, because the page reads the vehicle while it builds, for instance
    // for the state of the Stab button.
    g_scene.own_vehicle = boat;
    g_app.camera_page_option = 0;
    root.kind = wk_menu_bar;
    root.open_page(external_camera_page);
    page = root.find_page(external_camera_page);
    ASSERT_NE(page, nullptr);
  }
  void TearDown() override {
    // The page goes first, while the vehicle it works on still exists.
    root.clear();
    g_scene.own_vehicle = nullptr;
    // After "Internal" the camera is a child of view_camera, so it leaves that frame before either
    // of them is deleted.
    boat->chase_camera->detach();
    delete boat->chase_camera;
    delete boat->view_camera;
    delete boat->view_frame;
    boat->chase_camera = nullptr;
    delete boat;
    g_app.camera_page_option = 0;
    g_app.gui_has_wheel = 0;
  }
  // The background rect's offsets serve as the orbit's angles in radians: offset_x is the yaw and
  // offset_y the pitch.
  gui_rect* view() { return page->find_rect_by_kind(rk_background); }
  // A fatal assertion in a helper leaves only the helper. If the button is missing the test fails
  // but goes on with its next line.
  void click(const char* text) {
    gui_rect* r = gui_driver::find(*page, rk_button, text);
    ASSERT_NE(r, nullptr) << text;
    driver.click(root, *page, *r);
  }
  // The pointer over the middle of the view, as the frame's hover finds it.
  void hover_view() {
    driver.refresh(root);
    float rx = 0, ry = 0;
    gui_driver::to_root(*page, 0, 0, rx, ry);
    root.hover(rx, ry);
  }
  // The pointer is placed over the view first, since the page takes the wheel only there. The
  // events then go straight to the page's handler.
  void wheel(bool forward, int times) {
    hover_view();
    for (int i = 0; i < times; ++i) external_camera_page(page, forward ? event_wheel_forward : event_wheel_back);
  }
  vec3 view_camera_at() const {
    return {boat->view_camera->local.m[3][0], boat->view_camera->local.m[3][1], boat->view_camera->local.m[3][2]};
  }

  gui_driver driver;
  gui root;
  gui_window* page = nullptr;
  vehicle* boat = nullptr;
};

TEST_F(camera_page_test, inside_puts_the_camera_at_the_viewpoint_and_outside_orbits_the_vehicle) {
  ASSERT_NE(gui_driver::find(*page, rk_caption, "External Camera"), nullptr);
  click("Internal");
  pov_camera* camera = boat->chase_camera;
  EXPECT_EQ(camera->parent, boat->view_camera);
  EXPECT_EQ(camera->target, nullptr);
  EXPECT_EQ(boat->view_camera->local.m[3][1], 2.0f) << "the viewpoint's place";
  EXPECT_EQ(view()->offset_x, 0.0f);
  click("External");
  EXPECT_EQ(camera->parent, nullptr);
  EXPECT_EQ(camera->target, boat->view_camera);
  // The trip inside and back leaves the distance as it was, while the angles return to their
  // starting values of a quarter turn and -0.25.
  EXPECT_EQ(camera->distance, 10.0f);
  EXPECT_NEAR(view()->offset_x, math_pi / 2, 1e-6f);
  EXPECT_NEAR(view()->offset_y, -0.25f, 1e-6f);
}

TEST_F(camera_page_test, next_view_cycles_the_view_positions) {
  // The view index is the page's shared state: step to the first position.
  for (int i = 0; i < 3 && view_camera_at().x != 1.0f; ++i) click("Next View >>");
  ASSERT_EQ(view_camera_at().x, 1.0f);
  // Starting at the first position, the steps go to the second, the third, round to the first, and
  // on to the second.
  for (float x : {4.0f, 7.0f, 1.0f, 4.0f}) {
    click("Next View >>");
    EXPECT_EQ(view_camera_at().x, x);
  }
  // A count of zero leaves nothing to cycle through. The camera is moved to x = 0 beforehand, a
  // value none of the three positions has, so a stray update would show.
  boat->view_count = 0;
  boat->view_camera->set_position(0, 0, 0);
  click("Next View >>");
  EXPECT_EQ(view_camera_at().x, 0.0f) << "no positions: nothing moves";
}

TEST_F(camera_page_test, the_wheel_zooms_within_its_limits) {
  struct wheel_case {
    const char* name;
    bool inside;
    float size;
    bool forward;
    float fov, distance;
  };
  // Inside, the wheel changes the field of view between 0.1 and 1.25; outside, the distance. The
  // 10 m vehicle allows 1 to 20, twice its size. Twice 0.3 m would be 0.6, below the least
  // distance, so that vehicle ends at 1 in both directions.
  const wheel_case cases[] = {
      {"inside, forward", true, 10.0f, true, 0.1f, 10.0f},
      {"inside, back", true, 10.0f, false, 1.25f, 10.0f},
      {"outside, forward", false, 10.0f, true, 1.0f, 1.0f},
      {"outside, back", false, 10.0f, false, 1.0f, 20.0f},
      {"a 0.3 m vehicle, back", false, 0.3f, false, 1.0f, 1.0f},
      {"a 0.3 m vehicle, forward", false, 0.3f, true, 1.0f, 1.0f},
  };
  for (const wheel_case& c : cases) {
    SCOPED_TRACE(c.name);
    boat->model_size = c.size;
    click(c.inside ? "Internal" : "External");
    // The inside rows leave the field of view at a limit, and the outside rows expect exactly 1.
    // The distance is not reset: the first 0.3 m row starts from the 20 left by the row before.
    boat->chase_camera->fov = 1.0f;
    // Forty notches are enough to run into the limit from any starting value used here.
    wheel(c.forward, 40);
    EXPECT_NEAR(boat->chase_camera->fov, c.fov, 1e-5f);
    EXPECT_NEAR(boat->chase_camera->distance, c.distance, 1e-4f);
  }
}

TEST_F(camera_page_test, a_drag_of_three_turns_leaves_the_yaw_within_half_a_turn) {
  click("External");
  for (int stroke = 0; stroke < 20; ++stroke) {
    driver.press_at(root, *page, 0, 0);
    driver.move_to(root, *page, 1.0f, 0.0f);
    driver.release(root);
  }
  // Each stroke of 1 unit adds 1 radian, so the yaw would reach 1.571 + 20 = 21.571. Taking off
  // three full turns (18.850) leaves 2.721, within half a turn.
  const float expected = std::remainder(math_pi / 2 + 20.0f, math_two_pi);
  EXPECT_NEAR(view()->offset_x, expected, 1e-3f);
  EXPECT_LE(std::fabs(view()->offset_x), math_pi);
}

TEST_F(camera_page_test, show_waves_and_stab_are_switches) {
  boat->chase_camera->upright = true;
  // The button takes its state when the page is built, so the page is reopened after upright is
  // set. Clearing the root destroys the old window, hence the new lookup.
  root.clear();
  root.open_page(external_camera_page);
  page = root.find_page(external_camera_page);
  EXPECT_EQ(gui_driver::find(*page, rk_button, "Stab")->checked, 1);
  click("Show Waves");
  EXPECT_EQ(g_app.camera_page_option, 1);
  click("Stab");
  EXPECT_FALSE(boat->chase_camera->upright);
  // Over the view the wheel is the page's.
  hover_view();
  external_camera_page(page, event_frame);
  EXPECT_EQ(g_app.gui_has_wheel, 1);
}

TEST_F(camera_page_test, every_button_lies_within_the_view_at_any_width) {
  for (float half_width : {1.6f, 2.0f, 3.0f}) {
    SCOPED_TRACE(half_width);
    // The page is laid out from this width when it opens, so it is set before open_page. The
    // page's half width is 0.35 of it, 0.56 at 1.6.
    g_overlay.base_text_scale_x = half_width;
    root.clear();
    root.open_page(external_camera_page);
    page = root.find_page(external_camera_page);
    const float w = 0.35f * half_width;
    for (const char* text : {"External", "Internal", "Next View >>", "Show Waves", "Stab"}) {
      const gui_rect* r = gui_driver::find(*page, rk_button, text);
      ASSERT_NE(r, nullptr) << text;
      EXPECT_GE(r->x1, -w) << text;
      EXPECT_LE(r->x2, w) << text;
      EXPECT_LE(r->x2 - r->x1, 0.3f + 1e-6f) << text;
    }
  }
  // The overlay is global, so later tests would otherwise get the last width.
  g_overlay.base_text_scale_x = 2.0f;
}

TEST_F(camera_page_test, without_an_own_vehicle_nothing_moves) {
  g_scene.own_vehicle = nullptr;
  // Differs from the fixture's 10, so a reset to the starting distance would be noticed as well as
  // a zoom.
  boat->chase_camera->distance = 5.0f;
  for (const char* text : {"Internal", "Next View >>", "Stab"}) click(text);
  wheel(true, 3);
  external_camera_page(page, event_frame);
  EXPECT_EQ(boat->chase_camera->parent, nullptr);
  EXPECT_EQ(boat->chase_camera->distance, 5.0f);
  EXPECT_EQ(g_app.gui_has_wheel, 0);
}

}  // namespace
