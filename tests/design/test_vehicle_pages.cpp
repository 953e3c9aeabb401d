// The Vehicle Properties and Vehicle Elements pages on own vehicles built
// from vehicle.cfg texts: their rows, editors, questions and answers, the
// following of the own vehicle and of a pick in the view, their place and
// scale on the screen, and GUI command 39.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "app/globals.h"
#include "design/design_pages.h"
#include "design/vehicle_designer.h"
#include "dynamics/rigid_body.h"
#include "gui/main_pages.h"
#include "platform/fs/fs.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_system.h"
#include "support_designer.h"

namespace {

// ---------------------------------------------------------------- properties

class properties_page_test : public page_test {
 protected:
  // The boat is plain: it has no element list and no components, so the property rows start at row
  // 0. Tests that need help rows change that themselves.
  void SetUp() override {
    page_test::SetUp();
    boat = built_vehicle("Launch", "boat [type]\r\n1200 [mass]\r\n");
    own(boat.get());
  }
  // The base tear-down runs while the boat is still alive, so whatever it reaches through the own
  // vehicle is not yet freed. The boat goes last.
  void TearDown() override {
    page_test::TearDown();
    boat.reset();
  }
  gui_window* rows() const { return list(0); }
  std::unique_ptr<vehicle> boat;
};

TEST_F(properties_page_test, the_first_frame_shows_the_vehicle_and_its_boat_rows) {
  open(vehicle_properties_page);
  // The caption and a placeholder heading stand as soon as the page is built; the vehicle's name
  // and the rows arrive with the first frame.
  EXPECT_NE(gui_driver::find(*page, rk_caption, "Vehicle Properties"), nullptr);
  EXPECT_NE(gui_driver::find(*page, rk_heading, "Selected Vehicle"), nullptr);
  frame();
  EXPECT_NE(gui_driver::find(*page, rk_heading, "Launch"), nullptr);
  const std::vector<std::string> r = list_rows(*rows());
  ASSERT_GT(r.size(), 10u);
  EXPECT_EQ(std::vector<std::string>(r.begin(), r.begin() + 3),
            (std::vector<std::string>{"[mass] = 1200.00", "[crew_mass] = 75.00", "[has_catamaran] = 0"}));
  EXPECT_EQ(r[10], "") << "a blank after [controls_delay]";
  const int32_t body_cd = row_of(rows(), "[body_cd] = ");
  ASSERT_GE(body_cd, 0);
  const std::string& cd = r[static_cast<size_t>(body_cd)];
  // The length from the point to the end is 4: the point itself and three digits. Most rows
  // checked here, such as the mass, have two.
  EXPECT_EQ(cd.size() - cd.find('.'), 4u) << cd << ": three places";
  // A frame of the open page moves the hold-off to 200 ms after the current time.
  EXPECT_EQ(g_world.controls_hold_off_ms, g_world.now_ms + 200) << "the ground grid held off";
}

TEST_F(properties_page_test, a_vehicle_with_an_element_list_shows_five_help_rows_and_a_blank_first) {
  // Listing the elements is what makes the page put help rows first; the mass row then moves from
  // row 0 to row 6.
  boat->list_elements(boat->main_element);
  open(vehicle_properties_page);
  frame();
  const std::vector<std::string> r = list_rows(*rows());
  ASSERT_GT(r.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(r.begin(), r.begin() + 7),
            (std::vector<std::string>{"Elements were found", "Press the Elements tab", "to edit the elements.",
                                      "After editing properies", "reload the elements again.", "",
                                      "[mass] = 1200.00"}));
}

TEST_F(properties_page_test, a_vehicle_of_components_shows_the_nine_help_rows_and_apply_does_nothing) {
  // Only the count is set, with no component behind it, so it must be zero again before the boat
  // is torn down.
  boat->component_count = 1;
  open(vehicle_properties_page);
  frame();
  EXPECT_EQ(list_rows(*rows()),
            (std::vector<std::string>{"Components found.", "", "This vehicle is made", "of components, to edit",
                                      "properties delete all", "components and save to", "file, then remove and",
                                      "reload the vehicle to", "make it editable."}));
  // Row 0 is the mass row on a plain boat. If Apply went by the row number alone, the 5 would end
  // up in the mass.
  press_row(rows(), 0);
  edit()->set_text("5");
  click("Apply");
  EXPECT_FLOAT_EQ(boat->mass, 1200);
  boat->component_count = 0;
}

TEST_F(properties_page_test, a_pressed_row_fills_the_field_and_apply_stores_the_typed_value) {
  open(vehicle_properties_page);
  frame();
  // Rows are looked up by the start of their text, so the test does not depend on how many rows
  // stand before the mass.
  const int32_t mass_row = row_of(rows(), "[mass] = ");
  press_row(rows(), mass_row);
  EXPECT_STREQ(edit()->get_text(), "1200.00");
  press_row(rows(), 0);
  EXPECT_STREQ(edit()->get_text(), "1200.00") << "a help row leaves the field";
  press_row(rows(), mass_row);
  edit()->set_text("900");
  // Apply reads the field, stores the number in the vehicle, rebuilds the rows and empties the
  // field.
  click("Apply");
  EXPECT_FLOAT_EQ(boat->mass, 900);
  EXPECT_EQ(list_rows(*rows())[static_cast<size_t>(mass_row)], "[mass] = 900.00");
  EXPECT_STREQ(edit()->get_text(), "");
  // The rebuilt tree may stand where the old one stood: its mass tells.
  EXPECT_FLOAT_EQ(boat->main_element->mass, 900) << "the default elements are built again";
  press_row(rows(), mass_row);
  // Text that is not a number must leave the stored 900 alone and be reported in the status line
  // instead.
  edit()->set_text("abc");
  click("Apply");
  EXPECT_FLOAT_EQ(boat->mass, 900);
  EXPECT_STREQ(status()->get_text(), "Not a number");
}

// The buttons only open a question; the work is done when the answer comes back with the
// question's tag: 1 for load, 2 for save and 3 for restore. Each question is answered with no
// first, to show that nothing changes, and then with yes.
TEST_F(properties_page_test, each_button_asks_its_question_and_only_yes_acts) {
  open(vehicle_properties_page);
  frame();
  // Kept from before the first save; a restore must bring back exactly this text.
  const std::string original = file("vehicles/Launch/vehicle.cfg");
  click("Save Properties");
  EXPECT_TRUE(asked("Save Properties", "Ok to save properties", 2));
  answer(2, false);
  EXPECT_EQ(file("vehicles/Launch/vehicle.cfg"), original);
  answer(2, true);
  // Saving adds a part that starts with this comment line, so its presence tells a saved file from
  // the original one.
  EXPECT_NE(file("vehicles/Launch/vehicle.cfg").find("// user preferences"), std::string::npos);
  EXPECT_STREQ(status()->get_text(), "Properties saved");

  // Changed in memory only. The file still holds 1200, so a load that worked is seen by the mass
  // going back from 700 to 1200.
  boat->mass = 700;
  click("Load Properties");
  EXPECT_TRUE(asked("Load Properties", "Ok to load properties", 1));
  answer(1, false);
  EXPECT_FLOAT_EQ(boat->mass, 700);
  answer(1, true);
  EXPECT_FLOAT_EQ(boat->mass, 1200);

  click("Restore Properties");
  EXPECT_TRUE(asked("Save Properties", "Ok to restore properties", 3));
  answer(3, false);
  // After a no the saved part is still in the file; only the yes below takes it out.
  EXPECT_NE(file("vehicles/Launch/vehicle.cfg").find("// user preferences"), std::string::npos);
  answer(3, true);
  EXPECT_EQ(file("vehicles/Launch/vehicle.cfg"), original);

  // A save needs the existing vehicle.cfg. Without it the yes ends in a status message.
  std::filesystem::remove(folder.path() + "/vehicles/Launch/vehicle.cfg");
  answer(2, true);
  EXPECT_STREQ(status()->get_text(), "vehicle.cfg not found");
}

TEST_F(properties_page_test, a_new_or_removed_own_vehicle_shows_within_one_frame) {
  open(vehicle_properties_page);
  frame();
  auto car = built_vehicle("Shore Car", "auto [type]\n1200 [mass]\n", 4);
  // The page stays open while the own vehicle changes; one frame has to notice the change and fill
  // the heading and rows anew.
  own(car.get());
  frame();
  EXPECT_NE(gui_driver::find(*page, rk_heading, "Shore Car"), nullptr);
  // row_of gives -1 for a row that is not there, so this shows that the car's own rows replaced
  // the boat's.
  EXPECT_NE(row_of(rows(), "[body_alt] = "), -1);
  // With no own vehicle the heading falls back to the placeholder, the list is emptied and the
  // picture loses its texture.
  own(nullptr);
  frame();
  EXPECT_NE(gui_driver::find(*page, rk_heading, "Selected Vehicle"), nullptr);
  EXPECT_EQ(rows()->list_item_count(), 0);
  EXPECT_EQ(gui_driver::find(*page, rk_picture)->texture, nullptr);
  // Puts the own vehicle back as SetUp left it, before the car is destroyed at the end of the
  // test.
  own(boat.get());
}

TEST_F(properties_page_test, the_tabs_hand_over_to_the_sister_pages) {
  open(vehicle_properties_page);
  click("Elements");
  // The page does not open its sister itself: it leaves a command number, 36 for the elements or
  // 38 for the panel, and closes.
  EXPECT_EQ(g_overlay.gui_command, 36);
  EXPECT_EQ(page->open, 0);
  // The page has closed itself, so the pointer is dropped before the next one is opened.
  page = nullptr;
  open(vehicle_properties_page);
  click("Panel");
  EXPECT_EQ(g_overlay.gui_command, 38);
  page = nullptr;
}

TEST_F(properties_page_test, the_page_stands_at_the_top_right_and_twice_as_high_on_a_screen_twice_as_high) {
  float scale[2] = {};
  // A height of 780 gives scale 1, and 1560 gives 1560 / 780 = 2.
  const uint32_t heights[] = {780, 1560};
  for (int i = 0; i < 2; ++i) {
    gfx_device* screen = nullptr;
    ASSERT_EQ(gfx_create_null_device(1280, heights[i], &screen), S_OK);
    // The page takes its scale from the device it finds while it opens, so the other screen is
    // needed only for that call. The usual device is back in place before this one is released,
    // and g_app never holds a released device.
    g_app.device = screen;
    open(vehicle_properties_page);
    g_app.device = device;
    screen->release();
    // The diagonal of the local matrix holds the scale and its fourth row the place. Both axes
    // must have the same scale, or the page would be stretched.
    scale[i] = page->local.m[1][1];
    EXPECT_FLOAT_EQ(page->local.m[0][0], scale[i]);
    // The top right corner (0.3, 1.25) meets the screen's.
    EXPECT_NEAR(0.3f * scale[i] + page->local.m[3][0], g_overlay.base_text_scale_x, 1e-5f);
    // With scale 1 the top edge lies 1.25 above the page's origin and with scale 2 it lies 2.5
    // above, so the origin has to move down by 1.25 for the corner to stay put.
    EXPECT_NEAR(1.25f * scale[i] + page->local.m[3][1], g_overlay.base_text_scale_y, 1e-5f);
    // Closed so that the second round builds a new page for its own screen height instead of
    // meeting the one already placed.
    root.close_page(vehicle_properties_page);
    page = nullptr;
  }
  EXPECT_FLOAT_EQ(scale[0], 1);
  EXPECT_FLOAT_EQ(scale[1], 2 * scale[0]);
}

TEST_F(properties_page_test, the_drawn_page_fills_its_two_headings_half_transparent) {
  open(vehicle_properties_page);
  frame();
  driver.refresh(root);
  // Emptied and switched on just around the draw call, so the recording holds this page's draws
  // and nothing from before.
  device->clear_recording();
  device->set_recording(true);
  page->draw();
  device->set_recording(false);
  // The corners of the vehicle heading and the list heading, page units.
  const float heading_ys[] = {1.02f, 1.1f, 0.4f, 0.48f};
  int corners = 0;
  for (const gfx_recorded_draw& d : device->recorded_draws())
    for (const gfx_decoded_vertex& p : d.expanded()) {
      const bool at_side = std::abs(std::abs(p.position.x) - 0.25f) < 1e-4f;
      const bool at_height = std::any_of(std::begin(heading_ys), std::end(heading_ys),
                                         [&p](float y) { return std::abs(p.position.y - y) < 1e-4f; });
      // The top byte of the colour is its alpha; 127 of 255 is half. Text or frames drawn at the
      // same corners with another alpha are not counted.
      if (at_side && at_height && (p.diffuse >> 24) == 127) ++corners;
    }
  // Each triangle brings three corners, so two headings give 2 * 2 * 3 = 12.
  EXPECT_EQ(corners, 12) << "two quads of two triangles";
}

// ---------------------------------------------------------------- elements

class elements_page_test : public page_test {
 protected:
  // Replaces the built elements with a small known tree. The order of adding fixes the indices the
  // tests use: body 0, point 1, wheel 2 and cable 3.
  void SetUp() override {
    page_test::SetUp();
    boat = built_vehicle("Launch", "boat [type]\n1200 [mass]\n");
    // A tree made by hand: body, point, wheel on the steering, cable.
    boat->clear_elements();
    auto* m = new rigid_body;
    m->kind = element_body;
    m->set_name("Launch");
    m->mass = boat->mass;
    boat->main_element = m;
    m->add_element(element_point, "point");
    m->add_element(element_wheel, "wheel")->control = control_steer;
    m->add_element(element_cable, "cable");
    // Fills element_list and element_count from the tree. Adding a child alone does not list it,
    // which is why later tests append new elements to the list by hand.
    boat->list_elements(m);
    own(boat.get());
  }
  void TearDown() override {
    page_test::TearDown();
    boat.reset();
  }
  // The page's controls are reached by their position among its lists, so a change in the order in
  // which the page builds them breaks these four helpers.
  gui_window* elements() const { return list(0); }
  gui_window* properties() const { return list(1); }
  gui_window* choice() const { return list(2); }
  gui_window* slider() const { return list(3); }
  // The lists are filled by a frame, not by opening, so tests that read rows start here.
  void open_and_show() {
    open(vehicle_elements_page);
    frame();
  }
  void select_element(int32_t i) { press_row(elements(), i); }
  // A failed assertion in here ends only this helper; the test goes on without the press.
  void press_property(const char* key) {
    const int32_t row = row_of(properties(), key);
    ASSERT_GE(row, 0) << key;
    press_row(properties(), row);
  }
  std::unique_ptr<vehicle> boat;
};

TEST_F(elements_page_test, the_list_shows_the_elements_with_their_controls_and_the_new_rows) {
  open_and_show();
  // A listed element shows its index plus one, its kind and, if it has one, its control. A blank
  // row at index 4 divides the elements from the rows that add new ones.
  EXPECT_EQ(list_rows(*elements()),
            (std::vector<std::string>{"1. body", "2. point", "3. wheel - steer", "4. cable", "", "[New] point",
                                      "[New] wheel", "[New] bumper", "[New] wing", "[New] drag", "[New] motor",
                                      "[New] prop", "[New] rotor", "[New] balloon", "[New] mass"}));
  // Both flags follow the page: set while it is open and cleared by closing it.
  EXPECT_EQ(g_app.vehicle_elements_editing, 1);
  EXPECT_EQ(g_world.elements_window_open, 1);
  EXPECT_EQ(row_of(properties(), "[mass] = 1200.00"), 0) << "the selected body's rows";
  page->close();
  page = nullptr;
  EXPECT_EQ(g_app.vehicle_elements_editing, 0);
  EXPECT_EQ(g_world.elements_window_open, 0);
}

TEST_F(elements_page_test, vehicles_without_elements_or_of_components_show_help_rows) {
  boat->clear_elements();
  open_and_show();
  EXPECT_EQ(list_rows(*elements()).front(), "Elements not found.");
  boat->component_count = 1;
  // The own vehicle is still the same one, so the page would keep its old rows. An impossible
  // vehicle number makes the next frame fill the lists again.
  elements_page_vehicle = -1;
  frame();
  EXPECT_EQ(list_rows(*elements()).front(), "Components found.");
  EXPECT_EQ(list_rows(*elements()).size(), 7u);
  boat->component_count = 0;
}

TEST_F(elements_page_test, each_kind_lists_its_property_rows) {
  // The expected number of rows, and how the first and the last row begin; values after the key
  // are left out where the table gives the key alone.
  struct kind_case {
    int32_t kind;
    size_t rows;
    const char* first;
    const char* last;
  };
  const kind_case cases[] = {
      {element_body, 12, "[mass] = ", "[adjust inertia]"},
      {element_point, 20, "[radius] = ", "[max_land] = "},
      {element_wheel, 20, "[radius] = ", "[max_land] = "},
      {element_bumper, 11, "[x] = ", "[max_land] = "},
      {element_wing, 20, "[control] = ", "[prop_wash] = "},
      {element_drag, 7, "[x] = ", "[wing_cd0] = "},
      {element_motor, 19, "[motor_type] = prop", "[prop_wash] = "},
      {element_trotor, 15, "[num_blades] = ", "[wing_al0] = "},
      {element_frame, 9, "[control] = ", "[gama] = "},
      {element_cable, 3, "[x] = ", "[z] = "},
      {element_hook, 3, "[x] = ", "[z] = "},
      {element_mrotor, 23, "[rotor_powered] = 0", "[max_altitude] = "},
      {element_balloon, 14, "[is_hot_air] = 0", "[fuel_time] = "},
      {element_mass, 5, "[mass] = ", "[z] = "},
  };
  open_and_show();
  for (const kind_case& c : cases) {
    SCOPED_TRACE(c.kind);
    // The body is the tree's root and exists already. Each other kind is added under it as a fresh
    // element.
    rigid_body* e = c.kind == element_body ? boat->main_element : boat->main_element->add_element(c.kind, "x");
    // The page finds the selected element through the list, so the new one takes the next free
    // slot and the count grows with it.
    if (c.kind != element_body) boat->element_list[static_cast<size_t>(boat->element_count++)] = e;
    boat->selected_element = c.kind == element_body ? 0 : boat->element_count - 1;
    // Called directly, as the rows depend only on the selection made just above and no frame is
    // needed.
    fill_element_property_list(properties());
    const std::vector<std::string> r = list_rows(*properties());
    ASSERT_EQ(r.size(), c.rows);
    // A search from the end limited to position 0 succeeds only if the row begins with the text.
    EXPECT_EQ(r.front().rfind(c.first, 0), 0u) << r.front();
    EXPECT_EQ(r.back().rfind(c.last, 0), 0u) << r.back();
  }
  boat->selected_element = 0;
  fill_element_property_list(properties());
  // Back on the body, the two adjustment rows show their starting values, 1.00 for the draft and
  // 0.10 for the wheels.
  EXPECT_EQ(list_rows(*properties())[9], "[adjust draft] = 1.00");
  EXPECT_EQ(list_rows(*properties())[10], "[adjust wheels] = 0.10");
}

TEST_F(elements_page_test, the_choice_box_stores_motor_types_and_controls_by_name) {
  // The motor takes the engine control whatever is chosen: the wing shows
  // the control choices.
  boat->element_list[static_cast<size_t>(boat->element_count++)] =
      boat->main_element->add_element(element_motor, "motor");
  boat->element_list[static_cast<size_t>(boat->element_count++)] =
      boat->main_element->add_element(element_wing, "wing");
  open_and_show();
  // One choice made through the box. The member pointer lets the same loop check motor_type for
  // the motor and control for the wing.
  struct choice_case {
    int32_t element;
    const char* row;
    const char* choice;
    int32_t rigid_body::*field;
    int32_t expected;
  };
  // SetUp lists four elements, so the motor is 4 and the wing 5. The cases build on each other:
  // quadrotor meets a wing already set to elevator and must end with elevator too.
  const choice_case cases[] = {
      {4, "[motor_type]", "jetab", &rigid_body::motor_type, 3},
      {4, "[motor_type]", "propvp", &rigid_body::motor_type, 1},
      {4, "[motor_type]", "waterjet", &rigid_body::motor_type, 8},
      {5, "[control]", "elevator", &rigid_body::control, control_elevator},
      {5, "[control]", "quadrotor", &rigid_body::control, control_elevator},
      {5, "[control]", "none", &rigid_body::control, control_none},
  };
  for (const choice_case& c : cases) {
    SCOPED_TRACE(c.choice);
    select_element(c.element);
    rigid_body* e = boat->element_list[static_cast<size_t>(c.element)];
    press_property(c.row);
    // After a second press of the same row the choice box must be open, with the edit field hidden
    // in its place.
    press_property(c.row);
    ASSERT_EQ(choice()->open, 1);
    EXPECT_EQ(edit()->visible, 0);
    // The names stand in a list of their own, the last child of the choice box.
    gui_window* items = choice()->last_child();
    const std::vector<std::string> names = list_rows(*items);
    EXPECT_EQ(std::count(names.begin(), names.end(), c.choice), 1) << "each name once";
    // The name's position in the list is its row number, so the test does not rely on the order of
    // the names.
    items->select_list_item(static_cast<int32_t>(std::find(names.begin(), names.end(), c.choice) - names.begin()));
    click("Apply");
    EXPECT_EQ(e->*c.field, c.expected);
    EXPECT_EQ(choice()->open, 0);
  }
  EXPECT_EQ(list_rows(*elements())[5], "6. wing") << "no control, no name";
}

// The slider runs from 0 to 255 with its rest at 127.5. A frame adds the cube of the offset, taken
// as a part of 127.5: 255 gives 1, and 191.25 gives 0.5 cubed, 0.125. At 128.5 the offset is so
// small that the element stays where it is.
TEST_F(elements_page_test, the_rate_slider_moves_the_selected_element_by_the_cube_of_its_offset) {
  open_and_show();
  select_element(1);
  rigid_body* point = boat->element_list[1];
  press_property("[x] = ");
  EXPECT_STREQ(edit()->get_text(), "0.00");
  struct step_case {
    float slider;
    float step;
  };
  for (const step_case& c : {step_case{255, 1}, step_case{191.25f, 0.125f}, step_case{128.5f, 0}}) {
    SCOPED_TRACE(c.slider);
    // Steps add up over the cases, so each is measured from the place just before it.
    const float before = point->local.m[3][0];
    slider()->set_slider_value(c.slider);
    // Exactly one frame, since each further one would add the step again.
    frame();
    EXPECT_NEAR(point->local.m[3][0], before + c.step, 1e-4f);
    EXPECT_NEAR(point->world.m[3][0], before + c.step, 1e-4f) << "the world matrix follows";
  }
  // The field follows the moving value, here 1 + 0.125, with four places instead of the two it
  // shows after a row press.
  EXPECT_STREQ(edit()->get_text(), "1.1250");
  page->set_active_child(slider());
  // Told that its active child changed, the page puts the slider back to the middle, where the
  // rate is zero.
  page->handler(page, event_child_changed);
  EXPECT_FLOAT_EQ(slider()->slider_value(), 127.5f);
}

TEST_F(elements_page_test, the_draft_and_wheel_adjustments_have_their_least_values) {
  open_and_show();
  struct adjust_case {
    const char* row;
    const char* typed;
    float boat_alt;
  };
  // Both rows set boat_alt, which never goes below 0.1 here. A draft is taken as typed, so 0.05
  // becomes 0.1 and 0.6 stays. A wheel value counts ten times: 0.2 gives 2, while 0.005 would give
  // 0.05 and is raised to 0.1.
  for (const adjust_case& c : {adjust_case{"[adjust draft]", "0.05", 0.1f}, adjust_case{"[adjust draft]", "0.6", 0.6f},
                               adjust_case{"[adjust wheels]", "0.005", 0.1f},
                               adjust_case{"[adjust wheels]", "0.2", 2}}) {
    SCOPED_TRACE(std::string(c.row) + " " + c.typed);
    press_property(c.row);
    edit()->set_text(c.typed);
    click("Apply");
    EXPECT_FLOAT_EQ(boat->boat_alt, c.boat_alt);
  }
  press_property("[mass]");
  edit()->set_text("x");
  click("Apply");
  EXPECT_STREQ(status()->get_text(), "Not a number");
  EXPECT_FLOAT_EQ(boat->main_element->mass, 1200);
}

TEST_F(elements_page_test, a_new_wing_is_added_selected_and_listed_and_none_beyond_256) {
  open_and_show();
  // Pressing a new row only chooses the kind; Apply adds the element.
  press_row(elements(), row_of(elements(), "[New] wing"));
  click("Apply");
  ASSERT_EQ(boat->element_count, 5);
  EXPECT_EQ(boat->element_list[4]->kind, element_wing);
  EXPECT_STREQ(boat->element_list[4]->name, "wing");
  EXPECT_EQ(boat->element_list[4]->parent, boat->main_element);
  EXPECT_EQ(boat->selected_element, 4);
  // The new element is selected in the vehicle and in the list alike, and it takes row 4, where
  // the blank row was.
  EXPECT_EQ(elements()->selected_list_index(), 4);
  EXPECT_EQ(list_rows(*elements())[4], "5. wing");
  EXPECT_EQ(row_of(properties(), "[wing_sur] = "), 12);

  // A new row has to be chosen, or the call below would add nothing for that reason and not
  // because the list is full.
  press_row(elements(), row_of(elements(), "[New] mass"));
  const int32_t count = boat->element_count;
  // Fills the free slots with a valid pointer, so a walk over all 256 entries meets no null.
  for (int32_t i = count; i < vehicle_element_capacity; ++i) boat->element_list[static_cast<size_t>(i)] = boat->main_element;
  boat->element_count = vehicle_element_capacity;
  add_new_element(elements());
  EXPECT_EQ(boat->element_count, vehicle_element_capacity);
  boat->element_count = count;
  for (int32_t i = count; i < vehicle_element_capacity; ++i) boat->element_list[static_cast<size_t>(i)] = nullptr;
}

TEST_F(elements_page_test, delete_element_asks_for_free_kinds_and_protects_the_others) {
  open_and_show();
  // The cable is a protected kind: it brings a plain notice with tag 0, which has no answer to act
  // on.
  select_element(3);
  click("Delete Element");
  EXPECT_TRUE(asked("Protected Element", "Cannot delete element [4. cable]", 0));
  select_element(0);
  // No question carries the tag -1, so if it is still there after the click, no box was opened.
  g_overlay.message_tag = -1;
  click("Delete Element");
  EXPECT_EQ(g_overlay.message_tag, -1) << "the main element is never deleted";
  select_element(1);
  click("Delete Element");
  EXPECT_TRUE(asked("Delete Element", "Ok to delete element [2. point]", 1));
  // The point is a free kind, so a yes removes it, and the next frame numbers the wheel 2 instead
  // of 3.
  answer(1, true);
  EXPECT_EQ(boat->element_count, 3);
  frame();
  EXPECT_EQ(list_rows(*elements())[1], "2. wheel - steer");
}

TEST_F(elements_page_test, a_no_still_lets_go_of_the_lines_and_changes_no_element) {
  open_and_show();
  click("Delete Elements");
  EXPECT_TRUE(asked("Delete Elements", "Ok to delete elements", 2));
  // Set after the question was opened, so it must be the answer that clears them, even when it is
  // no.
  boat->hook_down = 1;
  boat->dock_flags = 16;
  answer(2, false);
  EXPECT_EQ(boat->hook_down, 0);
  EXPECT_EQ(boat->dock_flags, 0);
  EXPECT_EQ(boat->element_count, 4);
  // Written so that the yes has a file to delete; the saved elements and the tree in memory both
  // have to go.
  folder.write("vehicles/Launch/elements.cfg", "body [element]\n");
  answer(2, true);
  EXPECT_FALSE(folder.exists("vehicles/Launch/elements.cfg"));
  ASSERT_NE(boat->main_element, nullptr) << "the boat's default elements";
  EXPECT_NE(boat->main_element->first_child, nullptr);
  // The default tree exists but is not listed, so the page treats the vehicle as one without
  // elements.
  EXPECT_EQ(boat->element_count, 0) << "listed once saved";
  frame();
  EXPECT_EQ(list_rows(*elements()).front(), "Elements not found.");
}

TEST_F(elements_page_test, save_writes_the_elements_file_and_a_failed_write_keeps_the_edits) {
  open_and_show();
  click("Save Elements");
  EXPECT_TRUE(asked("Save Elements", "Ok to save elements", 4));
  answer(4, true);
  EXPECT_NE(file("vehicles/Launch/elements.cfg").find("cable\t[element]"), std::string::npos);
  // A successful save loads the file again, so the list comes from what was written.
  EXPECT_EQ(boat->element_count, 4) << "read back";
  EXPECT_STREQ(status()->get_text(), "Elements saved");

  // The list needs a frame to follow the reload before one of its rows is pressed.
  frame();
  press_row(elements(), row_of(elements(), "[New] mass"));
  click("Apply");
  ASSERT_EQ(boat->element_count, 5);
  // Makes the write fail while the boat has five elements and the file four. Reading the file back
  // after the failure would lose the new mass.
  ASSERT_TRUE(fs_set_read_only("vehicles\\Launch\\elements.cfg", true));
  answer(4, true);
  EXPECT_EQ(boat->element_count, 5) << "the edits stay";
  EXPECT_STREQ(status()->get_text(), "elements.cfg could not be written");
  // Lifted so that the file can be written and deleted again.
  fs_set_read_only("vehicles\\Launch\\elements.cfg", false);

  click("Load Elements");
  EXPECT_TRUE(asked("Load Elements", "Ok to load elements", 3));
  // Loading replaces the elements in memory with the four saved ones, and the unsaved mass is
  // gone.
  answer(3, true);
  EXPECT_EQ(boat->element_count, 4);
}

TEST_F(elements_page_test, a_pick_in_the_view_selects_its_row_and_lists_its_rows) {
  open_and_show();
  // Stands for a click on the wheel in the view. The next frame finds it in the element list and
  // moves the selection to index 2.
  g_world.selected_element = boat->element_list[2];
  frame();
  EXPECT_EQ(boat->selected_element, 2);
  EXPECT_EQ(elements()->selected_list_index(), 2);
  EXPECT_EQ(row_of(properties(), "[radius] = "), 0);
  EXPECT_EQ(row_of(properties(), "[control] = steer"), 1);
  // Pressing a row clears the pick, so the view and the list cannot name different elements.
  select_element(1);
  EXPECT_EQ(g_world.selected_element, nullptr) << "a row press replaces the pick";
}

TEST_F(elements_page_test, the_tabs_hand_over_to_the_sister_pages) {
  open_and_show();
  click("Properties");
  EXPECT_EQ(g_overlay.gui_command, 35);
  page = nullptr;
  open_and_show();
  click("Panel");
  EXPECT_EQ(g_overlay.gui_command, 38);
  page = nullptr;
}

// ---------------------------------------------------------------- command 39

TEST_F(page_test, command_39_opens_the_designer_page_for_what_the_own_vehicle_is_made_of) {
  auto boat = built_vehicle("Launch", "boat [type]\n");
  struct command_case {
    const char* name;
    int32_t components;
    bool elements;
    bool owned;
    page_handler expected;
  };
  // Components win over elements, as the first case has both, and properties are left for a
  // vehicle with neither. The cases that need elements come first, because the third clears the
  // tree they are listed from.
  const command_case cases[] = {
      {"components", 1, true, true, vehicle_components_page},
      {"elements", 0, true, true, vehicle_elements_page},
      {"neither", 0, false, true, vehicle_properties_page},
      {"no vehicle", 0, false, false, nullptr},
  };
  for (const command_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the page of the case before, which would otherwise still be found below.
    root.clear();
    if (c.elements && boat->element_count == 0) boat->list_elements(boat->main_element);
    if (!c.elements) boat->clear_elements();
    boat->component_count = c.components;
    own(c.owned ? boat.get() : nullptr);
    g_overlay.gui_command = 39;
    root.run_command();
    // Looks for all three pages, so a case fails if its page is missing or if another one opened
    // as well. A null expectation means that none may open.
    for (page_handler h : {vehicle_components_page, vehicle_elements_page, vehicle_properties_page})
      EXPECT_EQ(root.find_page(h) != nullptr, h == c.expected);
  }
  boat->component_count = 0;
  // The boat is local and dies at the end of this test, before tear-down, so the pages and the own
  // vehicle have to let go of it here.
  root.clear();
  own(nullptr);
}

}  // namespace
