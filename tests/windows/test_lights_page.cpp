// The lights panel on hand-made vehicles: groups and the master switch, the
// labels of a boat and of an aircraft, the flood lights, and the plan's
// masts, spreaders and lights read back from the recorded draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/globals.h"
#include "platform/gfx/gfx_device.h"
#include "scene_graph/frame.h"
#include "support_windows.h"
#include "windows/sim_pages.h"
#include "windows/vehicle_panels.h"

namespace {

// Masts, spreaders and wing bars share this colour, so the tests tell them apart by their place in
// the plan or by their number.
constexpr uint32_t mast_colour = 0x80FFFFFFu;
constexpr uint32_t red_light = 0xFFFF0000u;

// Button tests click and read the boat's switches; plan tests set lights by hand and read back the
// boxes of a draw by colour.
class lights_page_test : public vehicle_panel_test {
 protected:
  gui_rect* button(const char* text) { return gui_driver::find(*page, rk_picture_button_dark, text); }
  void draw() { lights_page(page, event_draw); }
  static int count(const std::vector<drawn_box>& boxes, uint32_t colour) {
    int n = 0;
    for (const drawn_box& b : boxes) n += b.colour == colour;
    return n;
  }
  // Leaves the boat with a single light, so each mast or spreader found can come from this
  // position alone.
  void one_light(float x, float y, float z) {
    boat->light_count = 1;
    boat->light_positions[0] = {x, y, z};
    boat->light_colours[0] = red_light;
  }
};

// The link goes one way: a group switched on turns the master on, but a group switched off leaves
// it. The master starts at 0 so that the change can be seen.
TEST_F(lights_page_test, a_group_switched_on_brings_the_master_and_off_never_takes_it) {
  open(lights_page);
  ASSERT_NE(gui_driver::find(*page, rk_caption, "LIGHTS PANEL"), nullptr);
  boat->lights_on = 0;
  forget_sounds();
  click(button("Cabin Light"));
  EXPECT_EQ(boat->lights_on, 1);
  EXPECT_EQ(boat->light_on[light_switch_cabin], 1);
  EXPECT_TRUE(button("Master")->checked);
  EXPECT_TRUE(played(7));
  click(button("Cabin Light"));
  EXPECT_EQ(boat->light_on[light_switch_cabin], 0);
  EXPECT_EQ(boat->lights_on, 1) << "off leaves the master on";
  EXPECT_TRUE(button("Master")->checked);
}

TEST_F(lights_page_test, the_master_sets_all_five_groups) {
  open(lights_page);
  click(button("Master"));
  EXPECT_EQ(boat->lights_on, 1);
  // Walks the switches from anchor to mesh as a run of numbers, so a switch added between them is
  // tested as well.
  for (int e = light_switch_anchor; e <= light_switch_mesh; ++e) EXPECT_EQ(boat->light_on[static_cast<size_t>(e)], 1) << e;
  for (const char* b : {"Anchor Light", "Running Light", "Cabin Light", "Source Lights", "Mesh Lights"})
    EXPECT_TRUE(button(b)->checked) << b;
  click(button("Master"));
  EXPECT_EQ(boat->lights_on, 0);
  for (int e = light_switch_anchor; e <= light_switch_mesh; ++e) EXPECT_EQ(boat->light_on[static_cast<size_t>(e)], 0) << e;
  // Switched by a key: the buttons follow at the next draw.
  boat->lights_on = 1;
  boat->light_on[light_switch_navigation] = 1;
  draw();
  EXPECT_TRUE(button("Master")->checked);
  EXPECT_TRUE(button("Running Light")->checked);
  EXPECT_FALSE(button("Anchor Light")->checked);
}

// The flood lights live in g_app and need no vehicle. The boat still exists without being the own
// one, so its unchanged lights_on shows that the Master click reached nothing.
TEST_F(lights_page_test, flood_lights_act_with_and_without_a_vehicle) {
  own(nullptr);
  open(lights_page);
  EXPECT_NE(button("Strobe Light"), nullptr) << "no vehicle: the other labels";
  click(button("Flood Lights"));
  EXPECT_EQ(g_app.flood_lights, 1);
  click(button("Master"));
  EXPECT_EQ(boat->lights_on, 0) << "no own vehicle: nothing of it changes";
  g_app.flood_lights = 0;
  draw();
  EXPECT_FALSE(button("Flood Lights")->checked);
}

// The own vehicle changes while the page stays open, and the next draw has to notice it and swap
// the labels in both directions.
TEST_F(lights_page_test, selecting_another_kind_of_vehicle_relabels_the_groups) {
  auto plane = make_panel_vehicle(vehicle_airplane);
  open(lights_page);
  EXPECT_EQ(lights_boat_mode, 1);
  EXPECT_NE(button("Anchor Light"), nullptr);
  EXPECT_NE(button("Running Light"), nullptr);
  own(plane.get());
  draw();
  EXPECT_EQ(lights_boat_mode, 0);
  EXPECT_NE(button("Strobe Light"), nullptr);
  EXPECT_NE(button("Nav Light"), nullptr);
  own(boat.get());
  draw();
  EXPECT_NE(button("Anchor Light"), nullptr);
  own(nullptr);
}

// Both limits are strict. A y of 0.2 gives g = 0.05 and no mast, 0.21 gives 0.0525 and one. An x
// of 0.4 gives l = -0.1 and no spreader, -0.41 gives 0.1025 and one; in the last case l is -0.2,
// so the size of l counts and not its sign.
TEST_F(lights_page_test, masts_and_spreaders_start_past_their_thresholds) {
  open(lights_page);
  // Box 2 x 2 x 6 m: g = 0.5 y / 2, l = -0.5 x / 2.
  struct light_case {
    const char* name;
    float x, y;
    int masts;  // a mast is a mast-coloured draw in the profile (above 0.4)
    int spreaders;
  };
  const light_case cases[] = {
      {"on the deck, on the centre line", 0, 0, 0, 0},
      {"mast height just at 0.05", 0, 0.2f, 0, 0},
      {"mast height past 0.05", 0, 0.21f, 1, 0},
      {"spreader just at 0.1", 0.4f, 0, 0, 0},
      {"spreader past 0.1", -0.41f, 0, 0, 1},
      {"both", 0.8f, 1.8f, 1, 1},
  };
  for (const light_case& c : cases) {
    SCOPED_TRACE(c.name);
    one_light(c.x, c.y, 1.5f);
    const std::vector<drawn_box> boxes = drawn();
    int masts = 0, spreaders = 0;
    for (const drawn_box& b : boxes) {
      if (b.colour != mast_colour) continue;
      // Place alone separates the two: a mast lies wholly above 0.39 and a spreader wholly below
      // -0.09, each a hundredth short of the nominal edge to allow for rounding.
      if (b.y1 >= 0.39f) ++masts;
      if (b.y2 <= -0.09f) ++spreaders;
    }
    EXPECT_EQ(masts, c.masts);
    EXPECT_EQ(spreaders, c.spreaders);
    // The light twice, outlined while off: h = 1.5 / 6.
    EXPECT_EQ(count(boxes, red_light), 2);
    for (const drawn_box& b : boxes) {
      if (b.colour == red_light) {
        // Both drawings of the light share the place along the hull, 1.5 / 6 = 0.25.
        EXPECT_NEAR(0.5f * (b.x1 + b.x2), 0.25f, 1e-4f);
      }
    }
  }
}

// Height and length are 0 but the width is still 2 m, so x = 0.5 gives l = -0.125, past 0.1, and a
// spreader is drawn. With g and h taken as 0 there is no mast.
TEST_F(lights_page_test, a_flat_box_puts_its_lights_at_zero_and_no_model_draws_nothing) {
  open(lights_page);
  one_light(0.5f, 1.0f, 2.0f);
  boat->model_frame->box_min = {-1, 0, 0};
  boat->model_frame->box_max = {1, 0, 0};  // no height and no length
  const std::vector<drawn_box> boxes = drawn();
  ASSERT_EQ(count(boxes, red_light), 2);
  for (const drawn_box& b : boxes) {
    // A division by the zero height or length would show up here as an infinity or a NaN in a
    // corner.
    for (float v : {b.x1, b.y1, b.x2, b.y2}) EXPECT_TRUE(std::isfinite(v));
    if (b.colour == red_light) {
      EXPECT_NEAR(0.5f * (b.x1 + b.x2), 0, 1e-5f) << "h of a flat box is 0";
    }
  }
  EXPECT_EQ(count(boxes, mast_colour), 1) << "the spreader only: g is 0";
  frame* model = boat->model_frame;
  boat->model_frame = nullptr;
  EXPECT_TRUE(drawn().empty()) << "without a model the background alone";
  // Put back so that the boat is whole again when the fixture takes it down.
  boat->model_frame = model;
}

// Seen from above, f is 0.7 x: -0.9 gives -0.63 and a bar, 0.1 gives 0.07 and none. Two lights
// make two red draws here, where a boat's single light makes two.
TEST_F(lights_page_test, another_vehicle_is_drawn_from_above_with_wing_bars) {
  auto plane = make_panel_vehicle(vehicle_airplane);
  own(plane.get());
  open(lights_page);
  plane->light_count = 2;
  plane->light_positions[0] = {-0.9f, 0, 0};  // f = -0.63: a wing bar
  plane->light_positions[1] = {0.1f, 0, 3};   // f = 0.07: none
  plane->light_colours[0] = plane->light_colours[1] = red_light;
  plane->light_on[0] = 1;
  const std::vector<drawn_box> boxes = drawn();
  EXPECT_EQ(count(boxes, mast_colour), 1);
  EXPECT_EQ(count(boxes, red_light), 2);
  // The plane is a local and goes away at the end of the test, so the boat becomes the own vehicle
  // again while both still exist.
  own(boat.get());
}

}  // namespace
