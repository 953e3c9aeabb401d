// The joystick pages on virtual controllers: the device rows, the axis
// boxes, Reverse and sensitivity, the action boxes, Set Defaults, the dead
// zone, scheme files, the live bars and the learned buttons.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../devices/support_virtual_joysticks.h"
#include "app/globals.h"
#include "devices/controls.h"
#include "gui/gui.h"
#include "gui/main_pages.h"
#include "platform/gfx/gfx_device.h"
#include "support_gui.h"

namespace {

// The live bar test compares vertex colours with this value exactly, so a changed shade or alpha
// in the page's bars makes its count fall to zero.
constexpr uint32_t bar_red = 0xC0FF0000u;

// Looks an action up by its name, so the tests don't depend on the order of the table. The result
// indexes role_source; -1 means that no name matched.
int32_t role(const char* name) {
  for (int32_t a = 0; a < g_controls.axis_role_count; ++a)
    if (std::strcmp(g_controls.role_names[static_cast<size_t>(a)].data(), name) == 0) return a;
  return -1;
}

class joystick_page_test : public ::testing::Test {
 protected:
  // g_controls is global, so each test starts from a fresh one with its joystick tables reset
  // before any pad is attached. The root gets its kind but no page; open() adds the page under
  // test as a child.
  void SetUp() override {
    g_controls = controls{};
    g_controls.reset_joystick_tables();
    root.kind = wk_menu_bar;
  }
  // The order matters: the pages go first, then release_devices works on the devices g_controls
  // still holds, then the pads are detached. Assigning a fresh controls object any earlier would
  // throw away what release_devices has to release.
  void TearDown() override {
    root.clear();
    g_controls.release_devices();
    pads.detach_all();
    g_controls = controls{};
    g_overlay.gui_command = 0;
    g_world.status_text[0] = 0;
  }
  // The pads are all plugged in before the single init_devices call, so that one search finds them
  // in the order given. A failed ASSERT here leaves this helper, not the test that called it.
  void attach(std::initializer_list<const char*> names) {
    for (const char* name : names) ASSERT_TRUE(pads.attach(name));
    ASSERT_EQ(g_controls.init_devices(false), S_OK);
  }
  // Sets page, which find, click and the child helpers below all use, so a test has to call this
  // before any of them.
  gui_window* open(page_handler handler = joystick_page) {
    root.open_page(handler);
    page = root.find_page(handler);
    return page;
  }
  // Several boxes share a label: there is a Reverse box per axis, so n counts matches from 0 and n
  // = 2 gives the third axis. Because of the short circuit, seen grows only on a rect whose kind
  // and text both match. A miss records a failure and returns null without ending the test.
  gui_rect* find(const char* text, int32_t kind, int n = 0) {
    for (int32_t i = 0, seen = 0; i < page->rect_count; ++i) {
      gui_rect* r = page->rect_at(i);
      if (r->kind == kind && std::string(r->get_text()) == text && seen++ == n) return r;
    }
    ADD_FAILURE() << text;
    return nullptr;
  }
  void click(gui_rect* r) { driver.click(root, *page, *r); }
  gui_window* devices() { return page->child_slot(0, 0); }
  // Axes count from 1 here, as in role_source, while the slots count from 0: action_box(2) is slot
  // 1 of group 2.
  gui_window* action_box(int32_t axis) { return page->child_slot(2, axis - 1); }
  gui_window* sensitivity(int32_t axis) { return page->child_slot(1, axis - 1); }
  // Calls the page handler directly instead of going through the pointer. The handler receives
  // just the page and an event, so the active child must be set first to tell it which box
  // changed.
  void choose(gui_window* box, int32_t index) {
    box->select_combo_item(index);
    page->set_active_child(box);
    joystick_page(page, event_child_changed);
  }
  // Also serves as a refresh: after a test writes g_controls behind the page's back, choosing the
  // same row again makes the boxes and sliders show the new values.
  void choose_device(int32_t row) {
    devices()->select_list_item(row);
    page->set_active_child(devices());
    joystick_page(page, event_child_changed);
  }
  std::string shown(gui_window* box) { return box->first_rect()->get_text(); }

  virtual_joysticks pads;
  gui_driver driver;
  gui root;
  gui_window* page = nullptr;
};

TEST_F(joystick_page_test, one_device_row_per_joystick_and_the_first_is_current) {
  attach({"Pad One", "Pad Two"});
  ASSERT_NE(open(), nullptr);
  ASSERT_NE(gui_driver::find(*page, rk_caption, "Joystick properties"), nullptr);
  ASSERT_EQ(devices()->list_item_count(), 2);
  EXPECT_EQ(devices()->selected_list_index(), 0);
  EXPECT_STREQ(devices()->selected_item_text(), "Pad One");
  EXPECT_NE(find("POV Hat", rk_check_box), nullptr);
  // Every action box lists the actions and then "[Empty]".
  EXPECT_EQ(action_box(1)->last_child()->list_item_count(), g_controls.axis_role_count + 1);
}

TEST_F(joystick_page_test, axis_boxes_reverse_and_sensitivity_write_the_current_device) {
  attach({"Pad One", "Pad Two"});
  open();
  choose_device(1);
  // In this mask the Y Axis box owns bit 0x2 and the POV Hat box bit 0x100. Clearing the first
  // turns 0x1FF into 0x1FD, and clearing the second as well leaves 0xFD.
  g_controls.inputs_used[1] = 0x1FF;
  // The first index is the axis, the second the device. The sign carries Reverse and the size the
  // sensitivity, with 150 on the slider for a scale of 1: 0.5 shows as 75, and the 225 set below
  // gives 1.5, still negative.
  g_controls.axis_scale[2][1] = -0.5f;
  choose_device(1);
  EXPECT_EQ(find("Reverse", rk_check_box, 2)->checked, 1);
  EXPECT_NEAR(sensitivity(3)->slider_value(), 75.0f, 0.5f);
  const uint16_t device_0 = g_controls.inputs_used[0];

  click(find("Y Axis", rk_check_box));
  EXPECT_EQ(g_controls.inputs_used[1], 0x1FF & ~0x2);
  click(find("POV Hat", rk_check_box));
  EXPECT_EQ(g_controls.inputs_used[1], 0xFF & ~0x2);
  click(find("Reverse", rk_check_box, 0));
  EXPECT_LT(g_controls.axis_scale[0][1], 0.0f);
  sensitivity(3)->set_slider_value(225);
  page->set_active_child(sensitivity(3));
  joystick_page(page, event_child_dragged);
  EXPECT_NEAR(g_controls.axis_scale[2][1], -1.5f, 0.01f) << "Reverse kept, sensitivity from the slider";
  EXPECT_EQ(g_controls.inputs_used[0], device_0) << "the other device is left alone";
}

TEST_F(joystick_page_test, an_action_box_moves_the_action_to_its_axis_and_empty_frees_the_axis) {
  attach({"Pad One"});
  const int32_t ailerons = role("Ailerons"), engine = role("Engine");
  ASSERT_GE(ailerons, 0);
  // role_source is indexed by action and holds the axis that drives it, counted from 1, with 0 for
  // none. Clearing it first leaves axis 3 without an action, which is why its box must show
  // "[Empty]".
  g_controls.role_source.fill(0);
  g_controls.role_source[static_cast<size_t>(ailerons)] = 1;
  g_controls.role_source[static_cast<size_t>(engine)] = 2;
  open();
  EXPECT_EQ(shown(action_box(1)), "Ailerons");
  EXPECT_EQ(shown(action_box(2)), "Engine");
  EXPECT_EQ(shown(action_box(3)), "[Empty]");
  // A row of the box has the same index as its action. Axis 2 takes Ailerons from axis 1, so two
  // entries change: Ailerons goes from 1 to 2 and Engine, which had axis 2, drops to 0.
  choose(action_box(2), ailerons);
  EXPECT_EQ(g_controls.role_source[static_cast<size_t>(ailerons)], 2);
  EXPECT_EQ(g_controls.role_source[static_cast<size_t>(engine)], 0) << "the axis's old action lets go";
  EXPECT_EQ(shown(action_box(1)), "[Empty]");
  // The index just past the last action is the "[Empty]" row.
  choose(action_box(2), g_controls.axis_role_count);
  EXPECT_EQ(g_controls.role_source[static_cast<size_t>(ailerons)], 0);
  EXPECT_EQ(shown(action_box(2)), "[Empty]");
}

TEST_F(joystick_page_test, set_defaults_binds_the_first_joystick_and_resets_the_current_devices_scales) {
  attach({"Pad One", "Pad Two"});
  open();
  // Both devices get scales other than 1, and different ones, so the checks below can tell a reset
  // column from one that was left alone.
  for (size_t k = 0; k < 8; ++k) {
    g_controls.axis_scale[k][0] = 3.0f;
    g_controls.axis_scale[k][1] = 2.0f;
  }
  g_controls.inputs_used[0] = 0;
  // A filler that none of the expected results equals. Flaps reading 0 afterwards therefore proves
  // that Set Defaults also clears the actions it gives no axis.
  g_controls.role_source.fill(0x0105);
  choose_device(1);
  click(find("Set Defaults", rk_picture_button_white));
  // The two halves of Set Defaults aim at different devices: the input mask and the actions go to
  // device 0 even though row 1 is chosen, while the scales are reset for device 1.
  EXPECT_EQ(g_controls.inputs_used[0], g_controls.inputs_found[0]);
  EXPECT_EQ(g_controls.role_source[static_cast<size_t>(role("Ailerons"))], 1);
  EXPECT_EQ(g_controls.role_source[static_cast<size_t>(role("Elevator"))], 2);
  EXPECT_EQ(g_controls.role_source[static_cast<size_t>(role("Engine"))], 3);
  EXPECT_EQ(g_controls.role_source[static_cast<size_t>(role("Rudder"))], 6);
  EXPECT_EQ(g_controls.role_source[static_cast<size_t>(role("Flaps"))], 0);
  EXPECT_EQ(g_controls.axis_scale[0][1], 1.0f);
  EXPECT_EQ(g_controls.axis_scale[0][0], 3.0f) << "device 0 was not current";
  EXPECT_NEAR(sensitivity(1)->slider_value(), 150.0f, 0.5f);
}

TEST_F(joystick_page_test, the_dead_zone_follows_its_slider_and_its_box) {
  attach({"Pad One"});
  g_controls.dead_zone = 0;
  open();
  gui_rect* box = find("Dead Zone", rk_check_box);
  EXPECT_EQ(box->checked, 0);
  gui_window* slider = page->child_slot(0, 1);
  // Slider position 51 has to give a dead zone of 0.2, which is 51 / 255. Dragging away from zero
  // also checks the box, and unchecking the box puts the dead zone back to 0.
  slider->set_slider_value(51);
  page->set_active_child(slider);
  joystick_page(page, event_child_dragged);
  EXPECT_NEAR(g_controls.dead_zone, 0.2f, 0.005f);
  EXPECT_EQ(box->checked, 1);
  click(box);
  EXPECT_EQ(g_controls.dead_zone, 0.0f);
}

TEST_F(joystick_page_test, scheme_answers_write_plain_names_only) {
  attach({"Pad One"});
  open();
  struct answer_case {
    const char* typed;
    const char* file;
    bool written;
  };
  // An empty answer falls back to defaults.cfg, a plain name gets .cfg appended, and a name with a
  // slash in it is refused, whether it climbs out of the folder or goes down into one.
  const answer_case cases[] = {{"", "defaults.cfg", true}, {"Defaults", "Defaults.cfg", true},
                               {"../x", "../x.cfg", false}, {"a/b", "a/b.cfg", false}};
  for (const answer_case& c : cases) {
    SCOPED_TRACE(c.typed);
    // The data tree's names match in any case: each name in a folder of
    // its own.
    work_folder folder;
    g_world.status_text[0] = 0;
    click(find("Save", rk_picture_button_white));
    EXPECT_EQ(g_overlay.message_tag, 1);
    EXPECT_STREQ(g_overlay.message_input, "Defaults");
    // Save has already put its own suggestion into message_input, so the typed text must be
    // written after the click. The handler then reads tag, text and answer from g_overlay when
    // event_answered arrives.
    std::snprintf(g_overlay.message_input, sizeof g_overlay.message_input, "%s", c.typed);
    g_overlay.message_answer = 1;
    joystick_page(page, event_answered);
    EXPECT_EQ(folder.exists(c.file), c.written);
    EXPECT_EQ(g_world.status_text[0] != 0, !c.written) << "a refused name is told";
  }
  // A load resets the current device to the first row.
  work_folder folder;
  g_overlay.message_answer = 1;
  // Tag 1 marks the pending question as Save, so this writes a scheme into the new folder without
  // a click on the button. Load uses tag 2.
  g_overlay.message_tag = 1;
  std::snprintf(g_overlay.message_input, sizeof g_overlay.message_input, "Defaults");
  joystick_page(page, event_answered);
  choose_device(0);
  click(find("Load", rk_picture_button_white));
  EXPECT_EQ(g_overlay.message_tag, 2);
  EXPECT_STREQ(g_overlay.message_input, "*.cfg");
  std::snprintf(g_overlay.message_input, sizeof g_overlay.message_input, "Defaults");
  // Spoils the mask after the scheme was saved, so that the full mask can come back only from the
  // file.
  g_controls.inputs_used[0] = 0;
  g_overlay.message_answer = 1;
  joystick_page(page, event_answered);
  EXPECT_EQ(g_controls.inputs_used[0], g_controls.inputs_found[0]) << "read back from the scheme";
  EXPECT_EQ(devices()->selected_list_index(), 0);
  // No or Cancel does nothing.
  g_overlay.message_answer = 0;
  g_overlay.message_tag = 1;
  std::snprintf(g_overlay.message_input, sizeof g_overlay.message_input, "never");
  joystick_page(page, event_answered);
  EXPECT_FALSE(folder.exists("never.cfg"));
}

// No head-tracker client exists on Linux: starting the devices looks for
// one, finds none, and the page's box is the POV hat of the current device
// with no tracker row among the devices; head tracking stays as it was.
TEST_F(joystick_page_test, without_a_head_tracker_the_hat_box_switches_the_current_device_s_pov_hat) {
  g_controls.head_tracker_present = true;  // whatever an earlier start left
  attach({"Pad One", "Pad Two"});
  EXPECT_FALSE(g_controls.head_tracker_present) << "the search found no client";
  const bool tracking = g_controls.head_tracking_on;
  open();
  EXPECT_EQ(gui_driver::find(*page, rk_check_box, "TrackIR"), nullptr);
  gui_rect* hat = find("POV Hat", rk_check_box);
  ASSERT_NE(hat, nullptr);
  EXPECT_EQ(list_rows(*devices()), (std::vector<std::string>{"Pad One", "Pad Two"})) << "no tracker row";

  choose_device(1);
  // 0x03 has the hat bit 0x100 clear. The page learns of it when the row is chosen again; the
  // click then adds the bit, giving 0x103, and a later click takes it away.
  g_controls.inputs_used[1] = 0x03;
  choose_device(1);
  EXPECT_EQ(hat->checked, 0);
  click(hat);
  EXPECT_EQ(g_controls.inputs_used[1], 0x103) << "the hat bit of the current device";
  EXPECT_EQ(g_controls.head_tracking_on, tracking);
  choose_device(0);
  EXPECT_EQ(hat->checked, (g_controls.inputs_used[0] & 0x100) != 0 ? 1 : 0);
  choose_device(1);
  EXPECT_EQ(hat->checked, 1) << "shown again for its device";
  click(hat);
  EXPECT_EQ(g_controls.inputs_used[1], 0x03);
  EXPECT_EQ(g_controls.head_tracking_on, tracking);
}

// With a tracker present (as a start that found its client leaves it), the
// box is the tracker's own: it shows and sets head tracking, whichever
// device is current, and the tracker is a row after the devices.
TEST_F(joystick_page_test, with_a_head_tracker_the_box_switches_head_tracking_and_leaves_the_hats_alone) {
  attach({"Pad One", "Pad Two"});
  // Set after attach, because starting the devices runs the search that clears this flag, and
  // before open, because the page decides between the TrackIR and POV Hat boxes when it is built.
  g_controls.head_tracker_present = true;
  std::snprintf(g_controls.head_tracker_version.data(), g_controls.head_tracker_version.size(), "%s", "Tracker 5.1");
  g_controls.head_tracking_on = false;
  open();
  EXPECT_EQ(gui_driver::find(*page, rk_check_box, "POV Hat"), nullptr);
  gui_rect* box = find("TrackIR", rk_check_box);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(list_rows(*devices()), (std::vector<std::string>{"Pad One", "Pad Two", "Tracker 5.1"}));
  EXPECT_EQ(box->checked, 0);
  choose_device(1);
  g_controls.inputs_used[1] = 0x03;
  choose_device(1);
  click(box);
  EXPECT_TRUE(g_controls.head_tracking_on);
  EXPECT_EQ(g_controls.inputs_used[1], 0x03) << "the device's hat bit stays as it was";
  choose_device(0);
  EXPECT_EQ(box->checked, 1) << "the same box on every device";
  click(box);
  EXPECT_FALSE(g_controls.head_tracking_on);
  g_controls.head_tracker_present = false;
}

TEST_F(joystick_page_test, live_bars_are_drawn_for_the_driven_actions_only) {
  gfx_device* device = nullptr;
  set_headless(true);
  ASSERT_EQ(gfx_create_null_device(1280, 720, &device), S_OK);
  g_app.device = device;
  open();
  // Records one draw event and counts the draws holding at least one red vertex. The break makes a
  // bar count once however many of its vertices are red.
  auto bars = [&] {
    device->clear_recording();
    device->set_recording(true);
    joystick_page(page, event_draw);
    device->set_recording(false);
    int n = 0;
    for (const gfx_recorded_draw& d : device->recorded_draws())
      for (const gfx_decoded_vertex& v : d.expanded())
        if (v.diffuse == bar_red) {
          ++n;
          break;
        }
    return n;
  };
  EXPECT_EQ(bars(), 0);
  // A bar depends on role_active, not on the value: action 3 gets one although no value is written
  // for it here.
  g_controls.role_active[0] = g_controls.role_active[3] = true;
  g_controls.role_value[0] = 0.5f;
  EXPECT_EQ(bars(), 2);
  // Cleared before the release, so that nothing run later, such as the page's teardown, can reach
  // a destroyed device through the global.
  g_app.device = nullptr;
  device->release();
}

// ---------------------------------------------------------------- buttons

class joystick_buttons_test : public joystick_page_test {
 protected:
  // The base fixture must come first, since it resets g_controls, which attach then fills with the
  // two devices.
  void SetUp() override {
    joystick_page_test::SetUp();
    attach({"Pad One", "Pad Two"});
    open(joystick_buttons_page);
  }
  gui_window* list() { return page->child_slot(0, 0); }
  // Writes the polled state directly. Both numbers count from 0, and 0x80 is DirectInput's mark
  // for a button that is down.
  void hold(int32_t device, int32_t button, bool down) {
    g_controls.device_state[static_cast<size_t>(device)].buttons[static_cast<size_t>(button)] = down ? 0x80 : 0;
  }
  void frame() { joystick_buttons_page(page, event_frame); }
  std::string row_text(int32_t row) { return list_rows(*list()).at(static_cast<size_t>(row)); }
};

TEST_F(joystick_buttons_test, a_held_button_is_learned_once_for_the_selected_action) {
  ASSERT_NE(gui_driver::find(*page, rk_caption, "Joystick buttons"), nullptr);
  g_controls.action_button.fill(0);
  // The bindings were cleared behind the page's back; building again refills the rows from them.
  joystick_buttons_page(page, event_build);
  hold(1, 4, true);
  frame();
  EXPECT_EQ(g_controls.action_button[2], 0) << "no row selected";
  list()->select_list_item(2);
  frame();
  // The high byte is the device from 0 and the low byte the button from 1: device 1, button 4
  // becomes 0x0105, shown to the user as button 5 of joystick 2.
  EXPECT_EQ(g_controls.action_button[2], 0x0105);
  EXPECT_EQ(list()->selected_list_index(), -1) << "the refill ends the learning";
  const std::string name = g_controls.action_names[2].data();
  EXPECT_EQ(row_text(2), name + " - Btn 5 - Joy 2");
  // The same button on another action leaves the first.
  list()->select_list_item(7);
  frame();
  EXPECT_EQ(g_controls.action_button[7], 0x0105);
  EXPECT_EQ(g_controls.action_button[2], 0);
}

TEST_F(joystick_buttons_test, ignore_pressed_keeps_held_buttons_from_being_learned) {
  g_controls.action_button.fill(0);
  hold(0, 0, true);
  click(find("Ignore Pressed", rk_picture_button_white));
  list()->select_list_item(1);
  frame();
  EXPECT_EQ(g_controls.action_button[1], 0);
  // Button 0 is still down and still ignored, so the new press is the one learned: button 6 on
  // device 0 is stored as 7.
  hold(0, 6, true);
  frame();
  EXPECT_EQ(g_controls.action_button[1], 7);
}

TEST_F(joystick_buttons_test, defaults_clear_all_and_clear_selected) {
  click(find("Defaults", rk_picture_button_white));
  // By default action i gets button i of the first joystick, stored as i + 1 with a zero device
  // byte. Action 4 therefore holds 5, which the check after Clear Selected relies on.
  for (int32_t i = 0; i < joystick_binding_count; ++i) EXPECT_EQ(g_controls.action_button[static_cast<size_t>(i)], i + 1);
  list()->select_list_item(3);
  click(find("Clear Selected", rk_picture_button_white));
  EXPECT_EQ(g_controls.action_button[3], 0);
  EXPECT_EQ(g_controls.action_button[4], 5);
  click(find("Clear All", rk_picture_button_white));
  for (int16_t b : g_controls.action_button) EXPECT_EQ(b, 0);
}

}  // namespace
