// Cockpit controls worked with the mouse: synthetic mouse messages through
// the mouse object on a vehicle whose model is made here, and gauges of the
// scene's panel answered by a stand-in pick.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>

#include "app/globals.h"
#include "devices/sound_manager.h"
#include "dynamics/rigid_body.h"
#include "panels/panel.h"
#include "platform/win/win.h"
#include "platform/xfile/x_writer.h"
#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "scene_graph/mouse.h"
#include "support_commands.h"
#include "support_vehicle.h"

namespace {

// The view: 640 x 480 pixels, the camera at the origin looking along +z
// with a 90 degree field, so the centre pixel's ray runs straight ahead and
// pixel x 420 meets x = 1.5625 m at z = 5 m.
constexpr int centre_x = 320, centre_y = 240;

// The centre of the part's cube in metres; a place of (0, 0, z) lies on the centre pixel's ray.
struct part_place {
  const char* name;
  vec3 at;
};

// A cube of 0.6 m round each named part; faces both ways round, so a ray
// meets one whatever the winding.
hierarchy* model_of(std::initializer_list<part_place> parts) {
  x_scene s;
  for (const part_place& p : parts) {
    // Each part gets a frame of its own, named after it and moved to its place; the mesh stays
    // centred on the frame's origin.
    const uint32_t f = x_add_frame(s, p.name, x_none, mat4_translation(p.at.x, p.at.y, p.at.z));
    x_mesh m;
    m.name = p.name;
    const float h = 0.3f;
    // The three bits of i choose the signs of x, y and z: corner 5, binary 101, is (+h, -h, +h).
    // The quads below rely on this numbering; {0, 1, 3, 2} is the side at -z, where the highest
    // bit is clear.
    for (int i = 0; i < 8; ++i) m.positions.push_back({i & 1 ? h : -h, i & 2 ? h : -h, i & 4 ? h : -h});
    const uint32_t quads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (const auto& q : quads) {
      x_mesh_add_face(m, {q[0], q[1], q[2], q[3]});
      x_mesh_add_face(m, {q[3], q[2], q[1], q[0]});
    }
    m.materials.push_back(x_material{});
    // face_start has one entry more than there are faces, so the twelve faces all get material 0.
    m.face_materials.assign(m.face_start.size() - 1, 0);
    x_add_mesh(s, m, f);
  }
  auto* h = new hierarchy;
  h->owned = true;
  // EXPECT and not ASSERT, since a failed ASSERT returns without a value and does not compile in a
  // function that returns one.
  EXPECT_TRUE(h->load_scene(s));
  return h;
}

struct cockpit_test : vehicle_test {
  std::unique_ptr<vehicle> v;
  command_sounds sounds;
  mouse* m = nullptr;
  // Identity projection scales by 1, so pixel 420 lies (420 - 320) / 320 = 0.3125 m to the side
  // for each metre ahead. A cube centred 5 m away reaches about 20 pixels to either side of the
  // centre.
  mat4 eye = mat4_identity(), projection = mat4_identity();
  mat4* old_world = nullptr;
  mat4* old_projection = nullptr;
  int32_t old_width = 0, old_height = 0;
  // Static, so that the pick lambda can read it without capturing the fixture. It outlives a test,
  // which is why SetUp sets it back to 0.
  static int32_t panel_type;  // what the stand-in panel pick reports

  void SetUp() override {
    vehicle_test::SetUp();
    g_sound.sound_on = 1;
    g_world.now_ms = 100000;
    g_app.windowed = 1;
    g_app.panel_shown = 0;
    g_app.vehicle_elements_editing = 0;
    g_world.gui_has_mouse = g_world.panel_has_mouse = g_world.vehicle_has_mouse = 0;
    set_key_state(VK_SHIFT, false);
    old_world = g_world.view_globals.world;
    old_projection = g_world.view_globals.projection;
    g_world.view_globals.world = &eye;
    g_world.view_globals.projection = &projection;
    old_width = static_cast<int32_t>(g_app.present_parameters.back_buffer_width);
    old_height = static_cast<int32_t>(g_app.present_parameters.back_buffer_height);
    g_app.present_parameters.back_buffer_width = 640;
    g_app.present_parameters.back_buffer_height = 480;
    g_scene.sounds[7] = &sounds.beep;
    m = new mouse;
    m->receivers.gui_move = [](int32_t, int32_t, int32_t) {};
    // False lets the press go on past the GUI to the panel and the cockpit.
    m->receivers.gui_down = [](int32_t, int32_t, int32_t) { return false; };
    m->receivers.gui_up = [] {};
    m->receivers.panel_hover = [](panel*, int32_t, int32_t) {};
    m->receivers.panel_drag = [](panel*, int32_t, int32_t, int32_t, float) {};
    m->receivers.panel_unpick = [](panel*) {};
    // Answers in two ways, through the panel's selected_type and through the return value; type 0
    // means that no gauge was hit.
    m->receivers.panel_pick = [](panel* p, int32_t, int32_t, int32_t) {
      p->selected_type = panel_type;
      return panel_type != 0;
    };
    panel_type = 0;
  }

  void TearDown() override {
    delete m;
    m = nullptr;
    g_scene.own_vehicle = nullptr;
    g_scene.sounds[7] = nullptr;
    if (v) {
      // The buffers are members of the fixture's sounds and not the vehicle's own, so the slots
      // are emptied before the vehicle is destroyed.
      v->sound_buffers.fill(nullptr);
      v.reset();
    }
    g_world.view_globals.world = old_world;
    g_world.view_globals.projection = old_projection;
    g_app.present_parameters.back_buffer_width = static_cast<uint32_t>(old_width);
    g_app.present_parameters.back_buffer_height = static_cast<uint32_t>(old_height);
    g_app.panel_shown = 0;
    g_scene.panel.selected_type = 0;
    g_world.gui_has_mouse = g_world.panel_has_mouse = g_world.vehicle_has_mouse = 0;
    set_key_state(VK_SHIFT, false);
    vehicle_test::TearDown();
  }

  // The own vehicle of the type, with the parts in its model.
  void own(int32_t type, std::initializer_list<part_place> parts) {
    v = std::make_unique<vehicle>();
    v->type = type;
    give_frames(*v);
    v->model = model_of(parts);
    // The model has to hang in the vehicle's frame before the slots are bound to its parts, and
    // the world matrices are brought up to date before the radius is computed.
    v->model_frame->add_child(v->model);
    v->bind_part_slots();
    v->frame->update_world();
    v->model_frame->compute_radius();
    v->sound_buffers[8] = &sounds.chute;
    v->sound_buffers[24] = &sounds.winch;
    v->sound_buffers[27] = &sounds.click;
    v->sound_buffers[28] = &sounds.check;
    v->sound_buffers[29] = &sounds.change;
    g_scene.own_vehicle = v.get();
  }

  // The scene's panel is shown and its pick answers with a gauge of the type.
  void own_with_gauge(int32_t type, int32_t instrument) {
    // The model has no parts, so a selection can come from the gauge only.
    own(type, {});
    g_app.panel_shown = 1;
    panel_type = instrument;
  }

  void press(int x, int y) { m->on_message(nullptr, WM_LBUTTONDOWN, MK_LBUTTON, make_lparam(x, y)); }
  // The button flag goes along, so the move counts as a drag.
  void move(int x, int y) { m->on_message(nullptr, WM_MOUSEMOVE, MK_LBUTTON, make_lparam(x, y)); }
  // Releases where the cursor last was, so that letting go adds no movement to the drag.
  void release() { m->on_message(nullptr, WM_LBUTTONUP, 0, make_lparam(m->cursor_x, m->cursor_y)); }
  void click(int x, int y) {
    press(x, y);
    release();
    g_world.now_ms += 1000;  // no double click
  }
};

int32_t cockpit_test::panel_type = 0;

}  // namespace

TEST_F(cockpit_test, the_earlier_row_wins_over_the_nearer_part) {
  // The throttle lever stands in front of the stick on the ray.
  own(vehicle_airplane, {{"thrott", {0, 0, 5}}, {"stickl", {0, 0, 10}}});
  // Both cubes lie on this ray, the lever at 5 m and the stick at 10 m. Control 1 is the stick and
  // 2 the throttle, so the order of the controls decides and not the distance.
  press(centre_x, centre_y);
  EXPECT_EQ(v->selected_control, 1);
  EXPECT_STREQ(v->control_name, "Stick");
  EXPECT_EQ(g_world.vehicle_has_mouse, 1);
}

TEST_F(cockpit_test, the_stick_follows_the_drag_offset) {
  own(vehicle_airplane, {{"stickl", {0, 0, 10}}});
  press(centre_x, centre_y);
  // 250 pixels are full deflection. The offset counts from the press point and not from the last
  // move, so the next move, 125 pixels straight up, gives -0.5 in y and brings x back to 0.
  move(centre_x + 250, centre_y);
  EXPECT_FLOAT_EQ(v->stick_x, 1);
  EXPECT_FLOAT_EQ(v->stick_y, 0);
  move(centre_x, centre_y - 125);
  EXPECT_FLOAT_EQ(v->stick_x, 0);
  EXPECT_FLOAT_EQ(v->stick_y, -0.5f);
  EXPECT_EQ(v->control_held[held_stick_x], 1);
  EXPECT_EQ(v->control_held[held_stick_y], 1);
  move(centre_x, centre_y);
  EXPECT_EQ(v->stick_x, 0) << "back at the press point";
  EXPECT_EQ(v->stick_y, 0);
  release();
  EXPECT_EQ(v->selected_control, 0);
  EXPECT_EQ(v->control_held[held_stick_x], 0) << "handed back to the joystick";
  EXPECT_STREQ(v->control_name, "");
}

TEST_F(cockpit_test, the_throttle_steps_once_a_move_whatever_the_distance) {
  own(vehicle_airplane, {{"thrott", {0, 0, 5}}});
  v->throttle = 0.3f;
  press(centre_x, centre_y);
  ASSERT_EQ(v->selected_control, 2);
  move(centre_x, centre_y - 100);
  EXPECT_FLOAT_EQ(v->throttle, 0.4f) << "one step, not ten";
  EXPECT_EQ(v->control_held[held_throttle], 1);
  // Moves to 106, 112 and 118 pixels above the press point, 0.1 each from 0.4 to 0.7. The last
  // step point is then 118, so 120 is too near for another step, and the return to the centre is
  // one long move down, again worth a single step.
  for (int k = 1; k <= 3; ++k) move(centre_x, centre_y - 100 - 6 * k);
  EXPECT_FLOAT_EQ(v->throttle, 0.7f) << "each move of 6 px is a step";
  move(centre_x, centre_y - 120);
  EXPECT_FLOAT_EQ(v->throttle, 0.7f) << "2 px from the last step point";
  move(centre_x, centre_y);
  EXPECT_FLOAT_EQ(v->throttle, 0.6f) << "back at the press point: one step down, not back to 0.3";
}

TEST_F(cockpit_test, a_fresh_press_does_not_step_toward_an_earlier_drag) {
  own(vehicle_airplane, {{"thrott", {0, 0, 5}}});
  v->throttle = 0.5f;
  press(centre_x, centre_y);
  // Leaves the last step point 100 pixels above the centre. If the next press kept it, the move to
  // 3 pixels would lie 97 below it and take a step down.
  move(centre_x, centre_y - 100);
  release();
  g_world.now_ms += 1000;
  ASSERT_FLOAT_EQ(v->throttle, 0.6f);
  press(centre_x, centre_y);
  move(centre_x, centre_y - 3);
  EXPECT_FLOAT_EQ(v->throttle, 0.6f) << "3 px from the new press point";
  move(centre_x, centre_y + 3);
  EXPECT_FLOAT_EQ(v->throttle, 0.6f);
}

TEST_F(cockpit_test, flaps_at_the_last_notch_ignore_a_further_drag_down) {
  own(vehicle_airplane, {{"flapsh", {0, 0, 5}}});
  v->flaps_step = 4;
  press(centre_x, centre_y);
  ASSERT_EQ(v->selected_control, 5);
  // Dragging down raises the notch and dragging up lowers it. At the last notch the drag changes
  // nothing and makes no sound, yet the flaps still count as held.
  move(centre_x, centre_y + 20);
  EXPECT_EQ(v->flaps_step, 4);
  EXPECT_EQ(sounds.take(), "");
  EXPECT_EQ(v->control_held[held_flaps], 1);
  move(centre_x, centre_y - 20);
  EXPECT_EQ(v->flaps_step, 3);
  EXPECT_EQ(sounds.take(), "change");
}

TEST_F(cockpit_test, mouse_trim_goes_beyond_the_keys_to_0_262) {
  own(vehicle_airplane, {{"trimh", {0, 0, 5}}});
  press(centre_x, centre_y);
  ASSERT_STREQ(v->control_name, "Trim");
  // Twenty steps are enough to reach the limit; the longer move to 500 pixels below must neither
  // pass it nor play a sound.
  for (int k = 1; k <= 20; ++k) move(centre_x, centre_y + 20 * k);
  EXPECT_FLOAT_EQ(v->trim, 0.262f);
  sounds.take();
  move(centre_x, centre_y + 500);
  EXPECT_FLOAT_EQ(v->trim, 0.262f);
  EXPECT_EQ(sounds.take(), "") << "nothing at the end";
  // Dragging the trim marks no control as held.
  EXPECT_EQ(v->control_held, (std::array<uint8_t, vehicle_control_held_count>{}));
}

TEST_F(cockpit_test, the_gear_handle_does_nothing_on_the_ground) {
  own(vehicle_airplane, {{"gearh", {0, 0, 5}}});
  v->gear_down = 0;
  v->on_ground = 1;
  press(centre_x, centre_y);
  move(centre_x, centre_y + 40);
  EXPECT_EQ(v->gear_down, 0);
  // The same drag goes on without a new press: once off the ground, the next 20 pixels down lower
  // the gear.
  v->on_ground = 0;
  move(centre_x, centre_y + 60);
  EXPECT_EQ(v->gear_down, 1);
  EXPECT_EQ(sounds.take(), "change");
}

TEST_F(cockpit_test, dragging_a_boats_rudder_sideways_steers_it) {
  own(vehicle_boat, {{"rudderl", {0, 0, 5}}});
  press(centre_x, centre_y);
  EXPECT_STREQ(v->control_name, "Rudder");
  move(centre_x + 100, centre_y);
  // 100 of 250 pixels. A boat's rudder is worked through stick_x, and the rudder field is left
  // alone.
  EXPECT_FLOAT_EQ(v->stick_x, 0.4f);
  EXPECT_EQ(v->rudder, 0);
  EXPECT_EQ(v->control_held[held_stick_x], 1);
}

TEST_F(cockpit_test, shift_at_the_release_keeps_the_selection) {
  own(vehicle_airplane, {{"stickl", {0, 0, 10}}});
  press(centre_x, centre_y);
  move(centre_x + 50, centre_y);
  set_key_state(VK_SHIFT, true);
  release();
  EXPECT_EQ(v->selected_control, 1);
  EXPECT_STREQ(v->control_name, "Stick");
  EXPECT_EQ(v->control_held[held_stick_x], 1);
  EXPECT_FLOAT_EQ(v->stick_x, 0.2f);
  set_key_state(VK_SHIFT, false);
  g_world.now_ms += 1000;
  // A cube 10 m away covers only about 10 pixels round the centre, so this press misses it. The
  // old selection must go all the same, and its held flag with it.
  press(centre_x + 200, centre_y + 200);  // nothing there
  EXPECT_EQ(v->selected_control, 0) << "the next press releases it first";
  EXPECT_EQ(v->control_held[held_stick_x], 0);
}

TEST_F(cockpit_test, a_double_click_on_a_boats_throttle_stops_the_engines_with_a_beep) {
  own(vehicle_boat, {{"thrott", {0, 0, 5}}});
  v->throttle = 0.9f;
  v->throttle_right = 0.8f;
  v->throttle_left = 0.1f;
  press(centre_x, centre_y);
  release();
  EXPECT_EQ(sounds.take(), "");
  // The clock stands still during a press and release, so the second press comes 200 ms after the
  // first and counts as a double click. All three levers then go to 0.5, a boat's stop.
  g_world.now_ms += 200;
  press(centre_x, centre_y);
  release();
  EXPECT_EQ(v->throttle, 0.5f);
  EXPECT_EQ(v->throttle_right, 0.5f);
  EXPECT_EQ(v->throttle_left, 0.5f);
  EXPECT_EQ(sounds.take(), "beep");
}

TEST_F(cockpit_test, the_azipod_at_the_press_point_stands_at_stop_ahead) {
  own_with_gauge(vehicle_boat, 44);
  v->throttle_right = 0.9f;
  v->azipod_right = 1;
  press(centre_x, centre_y);
  EXPECT_STREQ(v->control_name, "Azipod 1");
  // A move of no distance has no direction, so it replaces the values set above with stop and
  // straight ahead. 125 pixels to the right then add 125 / 250 to the 0.5 and turn the pod a
  // quarter turn, pi / 2.
  move(centre_x, centre_y);
  EXPECT_FLOAT_EQ(v->throttle_right, 0.5f);
  EXPECT_EQ(v->azipod_right, 0);
  move(centre_x + 125, centre_y);
  EXPECT_FLOAT_EQ(v->throttle_right, 1);
  EXPECT_FLOAT_EQ(v->azipod_right, 1.5707964f);
  EXPECT_EQ(v->control_held[held_throttle_right], 1);
  EXPECT_EQ(v->control_held[held_rudder], 1);
}

TEST_F(cockpit_test, the_first_horn_click_is_silent_and_the_second_sounds_one_second) {
  own_with_gauge(vehicle_boat, 64);
  click(centre_x, centre_y);
  EXPECT_EQ(v->horn_until, 0);
  // Read after click(), which puts the clock on by 1000 ms.
  const int32_t now = g_world.now_ms;
  press(centre_x, centre_y);
  EXPECT_EQ(v->horn_until, now + 1000);
}

TEST_F(cockpit_test, clicking_the_engine_switch_up_while_it_runs_changes_nothing) {
  own_with_gauge(vehicle_boat, 80);
  v->engine_on = 1;
  // Clicks alternate between up and down. The first goes up, where the switch of a running engine
  // already stands, so nothing changes and nothing sounds.
  click(centre_x, centre_y);
  EXPECT_EQ(v->engine_on, 1);
  EXPECT_EQ(sounds.take(), "");
  click(centre_x, centre_y);
  EXPECT_EQ(v->engine_on, 0) << "the next click goes down";
  EXPECT_EQ(sounds.take(), "check");
}

// The autopilot switch of a wreck does not go on, clicked up or down; a
// whole vehicle's goes on at the first click up.
TEST_F(cockpit_test, the_autopilot_switch_of_a_wreck_stays_off) {
  own_with_gauge(vehicle_airplane, 81);
  v->crashed = 1;
  for (int i = 0; i < 2; ++i) {
    click(centre_x, centre_y);
    EXPECT_EQ(v->auto_pilot_on, 0) << "click " << i;
  }
  v->crashed = 0;
  // After the refused clicks the next one may go up or down, so two are allowed. The loop stops
  // once the autopilot is on, as a further click could switch it off again.
  for (int i = 0; i < 2 && !v->auto_pilot_on; ++i) click(centre_x, centre_y);
  EXPECT_EQ(v->auto_pilot_on, 1);
}

TEST_F(cockpit_test, panel_buttons_flip_their_bit_in_the_float) {
  own(vehicle_boat, {});
  v->panel_buttons = 3;  // map and GPS
  // Key 89 flips the bit worth 8: 3 + 8 = 11, and back to 3 the second time, with animation_on[0]
  // following.
  v->select_control_by_key(89);
  EXPECT_EQ(v->panel_buttons, 11);
  EXPECT_EQ(v->animation_on[0], 1);
  EXPECT_EQ(v->control_is_switch, 1);
  v->select_control_by_key(89);
  EXPECT_EQ(v->panel_buttons, 3);
  EXPECT_EQ(v->animation_on[0], 0);
  v->select_control_by_key(12);  // a gauge that works nothing
  EXPECT_EQ(v->selected_control, 63);
}

TEST_F(cockpit_test, gauge_names_are_spelt_as_the_part_names_are_not) {
  own(vehicle_boat, {{"sailb", {0, 0, 5}}});
  v->has_sails = 1;
  press(centre_x, centre_y);
  EXPECT_STREQ(v->control_name, "Mail Sail");
  v->main_sail_angle = 0.05f;
  move(centre_x + 20, centre_y);  // dx 0.04 moves the sheet by 0.02
  EXPECT_NEAR(v->main_sail_angle, 0.03f, 1e-6f);
  EXPECT_EQ(sounds.take(), "winch");
  // The sheet moves by half of dx at every move, and dx counts from the press point. This move
  // therefore takes the full 0.05 off 0.03, not just the share of the 30 pixels since the last
  // one. Crossing 0 adds the chute sound.
  move(centre_x + 50, centre_y);  // dx 0.1: 0.05 more, over to the other side
  EXPECT_NEAR(v->main_sail_angle, -0.02f, 1e-6f);
  EXPECT_EQ(sounds.take(), "chute winch");
  EXPECT_EQ(v->control_held[held_sails], 1);
  release();
  v->select_control_by_key(70);
  EXPECT_STREQ(v->control_name, "Main Sail");
}

TEST_F(cockpit_test, with_the_element_editor_open_a_press_picks_an_element_within_its_share_of_the_size) {
  own(vehicle_airplane, {{"stickl", {0, 0, 10}}});
  auto* root = new rigid_body;
  v->main_element = root;
  // The point lies 3 m above the centre ray, between the two thresholds: 2 m misses it and 4 m
  // reaches it.
  rigid_body* wing = root->add_point(0, 3, 10, element_point, "wing");
  root->position = vec3{0, 50, 0};  // the body's own point well off the ray
  g_app.vehicle_elements_editing = 1;
  const float old_margin = g_world.hit_margin;
  for (float size : {100.0f, 200.0f}) {
    SCOPED_TRACE(size);
    v->model_size = size;  // a pick threshold of 2 m, then 4 m
    // Starts from a selection, so that a null afterwards shows that the miss cleared it.
    g_world.selected_element = root;
    press(centre_x, centre_y);
    release();
    g_world.now_ms += 1000;
    EXPECT_EQ(v->selected_control, 0) << "no cockpit control: the stick is not asked";
    EXPECT_EQ(g_world.selected_element, size > 150 ? wing : nullptr);
  }
  g_world.selected_element = nullptr;
  g_world.hit_margin = old_margin;
  g_app.vehicle_elements_editing = 0;
  // The test deletes this tree itself, so the vehicle lets go of it first; TearDown would
  // otherwise destroy a vehicle that still points at freed elements. The selection, last set to
  // the wing, is cleared above for the same reason.
  v->main_element = nullptr;
  delete root;
}
