// The mouse: look angles, drags, double clicks and the routing order of
// pointer events, watched through recording receivers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/globals.h"
#include "panels/panel.h"
#include "platform/math/math.h"
#include "scene_graph/camera.h"
#include "scene_graph/mouse.h"
#include "support_scene_graph.h"
#include "vehicle/vehicle.h"

namespace {

// What the receivers saw, in order, and what they answer.
struct pointer_log {
  // One entry for each receiver call, so comparing the whole list checks who was asked, in which
  // order, and who was left out.
  std::vector<std::string> calls;
  // The answers of gui_down, panel_pick and pick_control. With false the press is offered to the
  // next receiver in line.
  bool gui_takes = false, panel_takes = false, vehicle_takes = false;
  // Kept apart from calls and not cleared by take(), so the values add up over a whole test.
  std::vector<float> drag_pitches;
};
// The receivers capture nothing, so they reach the running test's log through this pointer; SetUp
// sets it and TearDown clears it.
pointer_log* log_ = nullptr;

std::string who(panel* p) { return p == &g_scene.panel ? "default" : "own"; }

// Builds a full set of receivers that only write their name, and the argument that matters, into
// the log. The three that can take a press return the matching flag from it.
mouse_receivers recording_receivers() {
  mouse_receivers r{};
  r.gui_move = [](int32_t, int32_t, int32_t) { log_->calls.push_back("gui_move"); };
  r.gui_down = [](int32_t, int32_t, int32_t) {
    log_->calls.push_back("gui_down");
    return log_->gui_takes;
  };
  r.gui_up = [] { log_->calls.push_back("gui_up"); };
  r.panel_hover = [](panel* p, int32_t, int32_t) { log_->calls.push_back("panel_hover " + who(p)); };
  r.panel_drag = [](panel* p, int32_t, int32_t, int32_t, float) { log_->calls.push_back("panel_drag " + who(p)); };
  r.panel_pick = [](panel* p, int32_t, int32_t, int32_t) {
    log_->calls.push_back("panel_pick " + who(p));
    return log_->panel_takes;
  };
  r.panel_unpick = [](panel* p) { log_->calls.push_back("panel_unpick " + who(p)); };
  r.drag_control = [](vehicle*, int32_t, int32_t, int32_t, float pitch, float) {
    log_->calls.push_back("drag_control");
    log_->drag_pitches.push_back(pitch);
  };
  r.pick_control = [](vehicle*, int32_t, int32_t, int32_t) {
    log_->calls.push_back("pick_control");
    return log_->vehicle_takes;
  };
  r.select_control_by_key = [](vehicle*, int32_t key) {
    log_->calls.push_back("select_control_by_key " + std::to_string(key));
  };
  r.center_selected_control = [](vehicle*, bool double_click) {
    log_->calls.push_back(double_click ? "center double" : "center");
  };
  // Logs the distance from the previous point to the new one, which shows whether a drag is
  // reported in steps or from the press point.
  r.edit_selection_by_drag = [](int32_t x, int32_t y, int32_t px, int32_t py) {
    log_->calls.push_back("edit_selection " + std::to_string(x - px) + "," + std::to_string(y - py));
  };
  r.drag_picked_objects = [](int32_t x, int32_t y, int32_t px, int32_t py) {
    log_->calls.push_back("drag_objects " + std::to_string(x - px) + "," + std::to_string(y - py));
  };
  r.pick_design_object = [](int32_t, int32_t) { log_->calls.push_back("pick_design_object"); };
  r.pick_object = [](int32_t, int32_t) { log_->calls.push_back("pick_object"); };
  r.select_objects_in_window = [] { log_->calls.push_back("select_objects_in_window"); };
  return r;
}

// Fixture that feeds window messages to one mouse and reads back what its receivers were told.
// Time, field of view, keys and the shown panel are globals or members that a test sets by hand,
// so nothing depends on the real clock or on input devices.
class mouse_test : public ::testing::Test {
 protected:
  pointer_log log;
  mouse m;
  vehicle own;
  panel own_panel;
  float view_fov = 1.0f;

  void SetUp() override {
    reset_scene_graph_world();
    // The mouse binds its entries at construction; the reset put them back.
    g_world.view_globals.mouse_look_pitch = &m.look_pitch;
    g_world.view_globals.mouse_look_heading = &m.look_heading;
    g_world.view_globals.mouse_double_click = &m.double_click;
    g_world.view_globals.fov = &view_fov;
    log_ = &log;
    m.receivers = recording_receivers();
    // With this kind the GUI is offered left presses but not right ones.
    g_gui.kind = wk_dialog;
    g_scene.own_vehicle = nullptr;
    g_scene.panel.selected_type = 0;
    // The clock moves only when a test changes it, which makes the double-click gaps exact.
    g_world.now_ms = 10000;
  }
  void TearDown() override {
    // The vehicle owns its panel; this one is the fixture's.
    own.panel = nullptr;
    g_scene.own_vehicle = nullptr;
    // The key state and the view pointers are global. The pointers were aimed at members of this
    // fixture, so they go back to neutral before it is destroyed.
    set_key_state(VK_SHIFT, false);
    g_world.view_globals = neutral_view_pointers();
    log_ = nullptr;
  }

  // Packs the position into the lparam as the window system does. buttons is the mask of buttons
  // held during the message, which is why a release is sent with 0.
  void send(uint32_t message, int x, int y, wparam buttons = 0) {
    m.on_message(nullptr, message, buttons, make_lparam(x, y));
  }
  void click(int x, int y) {
    send(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    send(WM_LBUTTONUP, x, y);
  }
  // Returns the calls since the last take and empties the log, so each expectation covers just the
  // messages sent in between.
  std::vector<std::string> take() {
    std::vector<std::string> calls = log.calls;
    log.calls.clear();
    return calls;
  }
  using calls = std::vector<std::string>;
};

TEST_F(mouse_test, constructor_binds_the_look_angles_and_the_buttons) {
  // The fixture already holds a mouse; the one built last must own the world's pointers.
  mouse fresh;
  EXPECT_EQ(g_world.view_globals.mouse_look_pitch, &fresh.look_pitch);
  EXPECT_EQ(g_world.view_globals.mouse_look_heading, &fresh.look_heading);
  EXPECT_EQ(g_world.view_globals.mouse_double_click, &fresh.double_click);
  EXPECT_EQ(g_world.mouse_buttons, &fresh.buttons);
  EXPECT_EQ(fresh.drag_heading_scale, 0.002f);
  EXPECT_EQ(fresh.drag_pitch_scale, -0.002f);
  EXPECT_EQ(fresh.look_heading_scale, -0.005f);
  EXPECT_EQ(fresh.look_pitch_scale, -0.0025f);
}

TEST_F(mouse_test, a_destroyed_mouse_leaves_no_pointer_into_it) {
  { mouse gone; }
  // The look pointers must not become null, since readers follow them without a mouse too; they
  // lead to a neutral zero instead.
  EXPECT_NE(g_world.view_globals.mouse_look_pitch, nullptr);
  EXPECT_EQ(*g_world.view_globals.mouse_look_pitch, 0.0f);
  EXPECT_EQ(g_world.mouse_buttons, nullptr);
}

TEST_F(mouse_test, double_click_is_a_press_within_300_ms_of_the_last) {
  struct gap_case {
    int32_t gap_ms;
    bool double_click;
  } cases[] = {{250, true}, {299, true}, {300, false}, {1000, false}};
  for (const gap_case& c : cases) {
    // The long pause keeps the first click from pairing with the press of the previous case.
    g_world.now_ms += 5000;
    click(1, 1);
    EXPECT_FALSE(m.double_click);
    // The gap runs from press to press, as the clock stands still during a click. 299 ms still
    // counts and 300 ms no longer does.
    g_world.now_ms += c.gap_ms;
    send(WM_LBUTTONDOWN, 1, 1, MK_LBUTTON);
    EXPECT_EQ(m.double_click, c.double_click) << c.gap_ms;
    EXPECT_EQ(m.press_time, g_world.now_ms);
    send(WM_LBUTTONUP, 1, 1);
  }
}

TEST_F(mouse_test, the_release_tells_the_vehicle_about_a_double_click) {
  g_scene.own_vehicle = &own;
  click(5, 5);
  g_world.now_ms += 100;
  // Drops the calls of the first click, so that the list holds the second one alone.
  take();
  click(5, 5);
  calls c = take();
  EXPECT_EQ(c.back(), "center double");
}

TEST_F(mouse_test, right_drag_turns_the_look_by_the_field_of_view) {
  struct drag_case {
    float fov;
    float turn;
  } cases[] = {{1.0f, 0.5f}, {0.5f, 0.25f}};
  for (const drag_case& c : cases) {
    view_fov = c.fov;
    float start = m.look_heading;
    send(WM_RBUTTONDOWN, 200, 100, MK_RBUTTON);
    send(WM_MOUSEMOVE, 250, 100, MK_RBUTTON);
    send(WM_MOUSEMOVE, 300, 120, MK_RBUTTON);
    // The turn is measured from the press point, not added up per move: 300 - 200 = 100 pixels at
    // 0.005 rad give 0.5 at fov 1 and 0.25 at fov 0.5.
    EXPECT_NEAR(m.look_heading - start, c.turn, 1e-5f);
    // 20 pixels down look down by 0.0025 rad a pixel at fov 1.
    EXPECT_NEAR(m.look_pitch, 0.0025f * c.fov * 20, 1e-5f);
    send(WM_RBUTTONUP, 300, 120);
    // The pitch is checked as an absolute value, so the next case must start from zero; the
    // heading is compared with its own start instead.
    m.look_pitch = 0;
  }
}

TEST_F(mouse_test, a_move_without_buttons_restarts_the_drag_from_the_current_view) {
  m.look_heading = 0.7f;
  send(WM_MOUSEMOVE, 40, 40);
  // With no button down the base angle and the press point follow the view and the pointer, so a
  // later drag starts without a jump.
  EXPECT_EQ(m.base_heading, 0.7f);
  EXPECT_EQ(m.press_x, 40);
  EXPECT_EQ(m.hide_deadline, g_world.now_ms + 3000);
  send(WM_RBUTTONDOWN, 40, 40, MK_RBUTTON);
  send(WM_MOUSEMOVE, 140, 40, MK_RBUTTON);
  // 0.7 plus 100 pixels x 0.005 rad at fov 1.
  EXPECT_NEAR(m.look_heading, 1.2f, 1e-5f);
}

TEST_F(mouse_test, left_drag_gives_drag_deltas_until_the_release) {
  send(WM_LBUTTONDOWN, 100, 100, MK_LBUTTON);
  send(WM_MOUSEMOVE, 110, 80, MK_LBUTTON);
  // 10 pixels right x 0.002 = 0.02, and 20 pixels up, -20 x -0.002 = 0.04: dragging up gives a
  // positive pitch.
  EXPECT_NEAR(m.drag_heading, 0.02f, 1e-6f);
  EXPECT_NEAR(m.drag_pitch, 0.04f, 1e-6f);
  send(WM_LBUTTONUP, 110, 80);
  EXPECT_EQ(m.drag_pitch, 0.0f);
  EXPECT_EQ(m.drag_heading, 0.0f);
  EXPECT_EQ(m.buttons, 0);
  EXPECT_EQ(m.press_x, 110);
}

TEST_F(mouse_test, look_keys_wrap_across_pi_and_turn_the_camera_along) {
  camera cam;
  cam.look_heading = 3.1f;
  m.look_heading = 3.1f;
  m.base_heading = 3.1f;
  m.key_action(4);
  // 3.1 + 0.1 = 3.2 lies past pi, so a full turn comes off. The base angle and the camera's
  // heading lose the same turn, which keeps their distances to the look heading as they were.
  EXPECT_NEAR(m.look_heading, 3.2f - math_two_pi, 1e-5f);
  EXPECT_NEAR(m.base_heading, 3.1f - math_two_pi, 1e-5f);
  EXPECT_NEAR(cam.look_heading, 3.1f - math_two_pi, 1e-5f);
  // The camera then eases the short way toward the wrapped angle: its view
  // turns by a small step, whatever the number does at pi.
  float before = cam.look_heading;
  cam.set_position(0, 10, 0);
  cam.update(0, m.look_heading);
  // One update covers a quarter of the 0.1 rad gap. The difference is wrapped first, because the
  // camera's number may itself cross pi.
  EXPECT_NEAR(wrap_angle(cam.look_heading - before), 0.025f, 1e-4f);

  struct key_case {
    int command;
    float pitch, heading;
  } cases[] = {{2, -0.1f, 0}, {3, 0.1f, 0}, {4, 0, 0.1f}, {5, 0, -0.1f}, {99, 0, 0}};
  for (const key_case& c : cases) {
    // Command 1 returns the look to straight ahead, so each case starts from zero. An unknown
    // command such as 99 must leave it there.
    m.key_action(1);
    EXPECT_EQ(m.look_pitch, 0.0f);
    EXPECT_EQ(m.look_heading, 0.0f);
    m.key_action(c.command);
    EXPECT_NEAR(m.look_pitch, c.pitch, 1e-6f) << c.command;
    EXPECT_NEAR(m.look_heading, c.heading, 1e-6f) << c.command;
  }
}

TEST_F(mouse_test, a_press_on_a_gui_page_is_seen_by_no_one_else_until_the_release) {
  g_app.panel_shown = 1;
  g_scene.own_vehicle = &own;
  // The panel, the vehicle and the object pick are all ready to take the press, so their silence
  // is due to the GUI having taken it.
  g_world.pick_until_ms = g_world.now_ms + 200;
  log.gui_takes = true;
  send(WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
  EXPECT_EQ(take(), calls{"gui_down"});
  send(WM_MOUSEMOVE, 20, 10, MK_LBUTTON);
  EXPECT_EQ(take(), calls{"gui_move"});
  send(WM_LBUTTONUP, 20, 10);
  // The release is not routed by who took the press: the panel and the vehicle hear of it as well.
  EXPECT_EQ(take(), (calls{"gui_up", "panel_unpick default", "center"}));
  EXPECT_EQ(g_world.gui_has_mouse, 0);
  log.gui_takes = false;
  send(WM_MOUSEMOVE, 30, 10);
  EXPECT_EQ(take(), (calls{"gui_move", "panel_hover default"}));
}

TEST_F(mouse_test, a_panel_knob_steps_the_vehicle_control_alternately_up_and_down) {
  g_app.panel_shown = 1;
  g_scene.own_vehicle = &own;
  own.control_is_switch = 1;
  // The type of the picked knob is the key by which the vehicle's matching control is selected.
  g_scene.panel.selected_type = 42;
  log.panel_takes = true;
  send(WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
  // The panel comes before the vehicle, and the control has to be selected before it can be
  // stepped.
  EXPECT_EQ(take(), (calls{"gui_down", "panel_pick default", "select_control_by_key 42", "drag_control"}));
  send(WM_MOUSEMOVE, 10, 0, MK_LBUTTON);
  EXPECT_EQ(take(), (calls{"gui_move", "panel_drag default", "drag_control"}));
  send(WM_LBUTTONUP, 10, 0);
  take();
  send(WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
  // The first press steps by 0.1 and the next by -0.1. Between them lies the drag of 10 pixels up,
  // -10 x -0.002 = 0.02.
  ASSERT_EQ(log.drag_pitches.size(), 3u);
  EXPECT_NEAR(log.drag_pitches[0], 0.1f, 1e-6f);
  EXPECT_NEAR(log.drag_pitches[1], 0.02f, 1e-6f);
  EXPECT_NEAR(log.drag_pitches[2], -0.1f, 1e-6f);
  EXPECT_EQ(own.control_drag_y, 0.0f);
}

TEST_F(mouse_test, a_hidden_panel_is_not_asked_and_the_vehicle_comes_next) {
  g_scene.own_vehicle = &own;
  // The panel would accept the press if it were asked, so its absence from the log shows that it
  // was passed over.
  log.panel_takes = true;
  log.vehicle_takes = true;
  send(WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
  EXPECT_EQ(take(), (calls{"gui_down", "pick_control"}));
  send(WM_MOUSEMOVE, 12, 10, MK_LBUTTON);
  EXPECT_EQ(take(), (calls{"gui_move", "drag_control"}));
  send(WM_LBUTTONUP, 12, 10);
  // No panel_unpick either, as the panel is not shown.
  EXPECT_EQ(take(), (calls{"gui_up", "center"}));
}

TEST_F(mouse_test, without_panel_or_vehicle_the_designer_or_the_object_pick_gets_the_press) {
  struct press_case {
    int32_t design_mode;
    bool pick_window_open;
    calls expected;
  } cases[] = {
      {0, false, {"gui_down"}},
      {0, true, {"gui_down", "pick_object"}},
      {0x100, false, {"gui_down", "pick_design_object"}},
      {0x107, true, {"gui_down", "pick_design_object"}},
      {7, true, {"gui_down", "pick_object"}},      // a tool, picking off
      {0x200, true, {"gui_down", "pick_object"}},  // design on, neither
      {0x200, false, {"gui_down"}},
  };
  // The bit 0x100 sends the press to the designer, even while the pick window is open. Without it,
  // codes such as 7 or 0x200 leave the press to the object pick, and with the window closed nobody
  // gets it after the GUI.
  for (const press_case& c : cases) {
    g_world.design_mode = c.design_mode;
    g_world.pick_until_ms = c.pick_window_open ? g_world.now_ms + 200 : 0;
    send(WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
    EXPECT_EQ(take(), c.expected) << c.design_mode;
    send(WM_LBUTTONUP, 10, 10);
    take();
  }
}

TEST_F(mouse_test, a_shift_drag_in_design_mode_ends_in_a_rectangle_selection) {
  g_world.design_mode = 1;
  send(WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
  // Shift goes down after the press: it is the move that starts the rectangle.
  set_key_state(VK_SHIFT, true);
  send(WM_MOUSEMOVE, 50, 60, MK_LBUTTON);
  EXPECT_EQ(g_world.rectangle_select, 1);
  // Letting go of Shift early does not cancel the selection; the flag set by the move carries it
  // to the button's release.
  set_key_state(VK_SHIFT, false);
  take();
  send(WM_LBUTTONUP, 50, 60);
  EXPECT_EQ(take(), (calls{"gui_up", "select_objects_in_window"}));
  EXPECT_EQ(g_world.rectangle_select, 0);
}

TEST_F(mouse_test, a_drag_without_a_tool_code_leaves_the_selection_alone) {
  // Both modes have a zero low byte, which is where the tool code sits, so the two selected
  // objects must not move.
  for (int32_t mode : {0x100, 0x200}) {
    g_world.design_mode = mode;
    g_world.selection_count = 2;
    send(WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
    take();
    send(WM_MOUSEMOVE, 15, 10, MK_LBUTTON);
    EXPECT_EQ(take(), calls{"gui_move"}) << mode;
    send(WM_LBUTTONUP, 15, 10);
    take();
  }
}

TEST_F(mouse_test, a_plain_drag_moves_the_selection_by_steps) {
  // 0x101 carries the tool code 1 in its low byte, unlike the bare 0x100.
  g_world.design_mode = 0x101;
  g_world.selection_count = 2;
  send(WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
  take();
  send(WM_MOUSEMOVE, 15, 10, MK_LBUTTON);
  send(WM_MOUSEMOVE, 18, 12, MK_LBUTTON);
  // The second step runs from (15, 10) to (18, 12), hence 3,2 and not the 8,2 from the press
  // point.
  EXPECT_EQ(take(), (calls{"gui_move", "edit_selection 5,0", "gui_move", "edit_selection 3,2"}));
  // The press point moved along, so the drag deltas are incremental too.
  EXPECT_EQ(m.press_x, 18);
  EXPECT_NEAR(m.drag_heading, 0.002f * 3, 1e-6f);
}

TEST_F(mouse_test, objects_are_dragged_while_the_dock_page_keeps_the_window_open) {
  g_world.pick_until_ms = g_world.now_ms + 200;
  send(WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
  send(WM_MOUSEMOVE, 14, 10, MK_LBUTTON);
  EXPECT_EQ(take(), (calls{"gui_down", "pick_object", "gui_move", "drag_objects 4,0"}));
  // 300 ms is past the 200 ms window. The deadline is looked at on every move, so the drag stops
  // although the button is still down.
  g_world.now_ms += 300;  // the page closed
  send(WM_MOUSEMOVE, 20, 10, MK_LBUTTON);
  EXPECT_EQ(take(), calls{"gui_move"});
}

TEST_F(mouse_test, hover_asks_the_shown_panel_and_the_vehicles_own_panel) {
  g_scene.own_vehicle = &own;
  own.panel = &own_panel;
  send(WM_MOUSEMOVE, 1, 1);
  // The vehicle's own panel is hovered even while the default panel is hidden.
  EXPECT_EQ(take(), (calls{"gui_move", "panel_hover own"}));
  g_app.panel_shown = 1;
  send(WM_MOUSEMOVE, 2, 1);
  EXPECT_EQ(take(), (calls{"gui_move", "panel_hover default", "panel_hover own"}));
}

TEST_F(mouse_test, the_right_button_reaches_the_gui_only_in_its_mode_2_and_always_turns_the_look) {
  g_scene.own_vehicle = &own;
  log.gui_takes = true;
  send(WM_RBUTTONDOWN, 10, 10, MK_RBUTTON);
  // The GUI would take the press but is not asked while its kind is wk_dialog.
  EXPECT_EQ(take(), calls{});
  send(WM_RBUTTONUP, 10, 10);
  take();
  g_gui.kind = wk_panel;
  send(WM_RBUTTONDOWN, 10, 10, MK_RBUTTON);
  EXPECT_EQ(take(), calls{"gui_down"});
  EXPECT_EQ(g_world.gui_has_mouse, 1);
  send(WM_MOUSEMOVE, 30, 10, MK_RBUTTON);
  // The GUI holds the pointer, yet the look still turns.
  EXPECT_EQ(take(), calls{"gui_move"});
  // 20 pixels x 0.005 rad at fov 1.
  EXPECT_NEAR(m.look_heading, 0.1f, 1e-6f);
}

TEST_F(mouse_test, other_messages_change_nothing) {
  send(WM_KEYDOWN, 300, 300);
  send(WM_MOUSEWHEEL, 300, 300);
  // The position 300, 300 sent with both messages must not be read as a pointer position.
  EXPECT_EQ(m.cursor_x, 0);
  EXPECT_EQ(take(), calls{});
}

}  // namespace
