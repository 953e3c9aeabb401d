// The weapons panel on hand-made stations: stepping and clearing the
// selection, choosing from the list, the marks' places on the plan read back
// from the recorded draws, a vehicle without size, the list refilled for
// another vehicle, and the panel on a cockpit window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/globals.h"
#include "effects/weapon.h"
#include "platform/gfx/gfx_device.h"
#include "support_windows.h"
#include "windows/sim_pages.h"

// Clicks the weapons panel's buttons and list and checks the selected station, the texts and the
// boxes it draws. The selection lives in the vehicle and counts from 1 with 0 for none, while list
// rows and station labels count from 0, so most checks cross that offset. Drawing the page fills
// the list from the own vehicle, and this global, shared with the page, holds the index of the
// vehicle it was filled for. Stations are made by arm() and given back in TearDown.
extern int32_t weapons_page_vehicle;

namespace {

// Marks are told apart by exact colour. The two values differ in the top byte, so an outlined mark
// is never counted as a filled one.
constexpr uint32_t green = 0xFF00FF00u;
constexpr uint32_t selected_fill = 0xC000FF00u;
// The station area's centre and half sizes.
constexpr float cx = -0.165f, cy = -0.025f, hx = 0.485f, hy = 0.675f;

class weapons_page_test : public vehicle_panel_test {
 protected:
  void TearDown() override {
    // Stations come from new in arm(), so they are released while both vehicles still exist. The
    // second vehicle is made by one test only, hence the null check.
    if (boat) boat->release_weapon_stations();
    if (other) other->release_weapon_stations();
    vehicle_panel_test::TearDown();
  }
  // Three stations: guns 0 and 1 on the centre line, a missile at the bow.
  static void arm(vehicle& v, int32_t n = 3) {
    for (int32_t j = 0; j < n; ++j) {
      auto* w = new weapon;
      std::snprintf(w->name, sizeof w->name, "Gun %d", j);
      w->max_rounds = 100;
      // Rounds left are 100 - 10 x j, so the stations show 100, 90 and 80 unless a test changes
      // them.
      w->rounds_fired = 10 * j;
      w->station_offset = {0, 0, -1.0f * static_cast<float>(j)};
      v.weapon_stations[static_cast<size_t>(j)] = w;
    }
    v.station_count = n;
  }
  gui_rect* button(const char* text) const { return gui_driver::find(*page, rk_picture_button_white, text); }
  gui_window* list() const { return page->child_slot(0, 0); }
  // Centres of the mark boxes (0.04 x 0.06) of a colour.
  std::vector<std::pair<float, float>> marks(uint32_t colour) {
    // Each call looks at freshly drawn boxes, so a change to the boat shows without opening the
    // page again. The size test drops other boxes of the same colour, and a mark's place is the
    // middle of its two corners.
    std::vector<std::pair<float, float>> out;
    for (const drawn_box& b : drawn())
      if (b.colour == colour && std::fabs(b.x2 - b.x1 - 0.04f) < 2e-3f && std::fabs(b.y2 - b.y1 - 0.06f) < 2e-3f)
        out.emplace_back(0.5f * (b.x1 + b.x2), 0.5f * (b.y1 + b.y2));
    return out;
  }
  std::unique_ptr<vehicle> other;
};

// The list row is the selection less one, so station 3 is row 2 and no selection is row -1. The
// ends hold instead of wrapping: NEXT at 3 stays 3 and PREV at 0 stays 0.
TEST_F(weapons_page_test, buttons_step_and_clear_the_selection_and_the_list_follows) {
  struct row {
    int32_t from;
    const char* button;
    int32_t selection, list_row;
  };
  const row rows[] = {
      {3, "NEXT", 3, 2}, {3, "PREV", 2, 1}, {1, "PREV", 0, -1}, {2, "CLEAR", 0, -1}, {0, "NEXT", 1, 0},
      {0, "PREV", 0, -1},
  };
  arm(*boat);
  open(weapons_page);
  ASSERT_NE(gui_driver::find(*page, rk_caption, "WEAPONS PANEL"), nullptr);
  weapons_page(page, event_draw);
  ASSERT_EQ(list()->list_item_count(), 3);
  for (const row& r : rows) {
    boat->selected_station = r.from;
    click(button(r.button));
    EXPECT_EQ(boat->selected_station, r.selection) << r.from << " " << r.button;
    EXPECT_EQ(list()->selected_list_index(), r.list_row) << r.from << " " << r.button;
  }
}

TEST_F(weapons_page_test, without_stations_next_stays_at_none_and_without_vehicle_nothing_acts) {
  open(weapons_page);
  click(button("NEXT"));
  EXPECT_EQ(boat->selected_station, 0);
  arm(*boat);
  // The boat still exists after own(nullptr), so its selection can be read to show that NEXT left
  // it alone.
  vehicle* v = boat.get();
  own(nullptr);
  click(button("NEXT"));
  EXPECT_EQ(v->selected_station, 0);
  weapons_page(page, event_draw);
  EXPECT_EQ(list()->list_item_count(), 0);
}

TEST_F(weapons_page_test, choosing_the_third_row_selects_station_three_with_a_click) {
  arm(*boat);
  open(weapons_page);
  weapons_page(page, event_draw);
  // Clears earlier sounds, so that played(4) answers for the choice of the row.
  forget_sounds();
  list()->select_list_item(2);
  page->set_active_child(list());
  weapons_page(page, event_child_changed);
  EXPECT_EQ(boat->selected_station, 3);
  EXPECT_TRUE(played(4));
}

// Stepped to with the buttons as a user does: a laser with one round at
// station 0, a guided missile holding a lock at station 1, a gun at 2.
TEST_F(weapons_page_test, station_lines_tell_rounds_locks_and_empty_stations_as_shoot_spends_them) {
  arm(*boat);
  weapon& laser = *boat->weapon_stations[0];
  laser.laser_weapon = true;
  // One round in all and none fired yet, so the first shot uses up the station.
  laser.max_rounds = 1;
  weapon& missile = *boat->weapon_stations[1];
  missile.weapon_guided = true;
  frame locked;
  missile.target = &locked;
  g_app.limited_ammo = 1;
  open(weapons_page);

  // Called for its effect: it gathers the texts of a fresh drawing for text_shown() to search, so
  // it has to be repeated after the clicks.
  texts_drawn();
  for (const char* line : {"0. Gun 0 (1)", "1. Gun 1 (90)", "2. Gun 2 (80)", "0", "1", "2"})
    EXPECT_TRUE(text_shown(line)) << line;
  // From none, two steps give selection 2, which is the station labelled 1.
  click(button("NEXT"));
  click(button("NEXT"));
  texts_drawn();
  EXPECT_TRUE(text_shown("1. Gun 1 - Locked")) << "the selected guided station holds a lock";
  EXPECT_FALSE(text_shown("1. Gun 1 (90)"));
  click(button("PREV"));
  texts_drawn();
  EXPECT_TRUE(text_shown("1. Gun 1 (90)")) << "unselected it shows its rounds";

  click(button("SHOOT"));
  EXPECT_TRUE(laser.laser_on);
  EXPECT_EQ(boat->weapon_fired, 1);
  EXPECT_EQ(missile.rounds_fired, 10) << "only the selected station fires";
  texts_drawn();
  EXPECT_TRUE(text_shown("0. Gun 0 (0)"));
  // The first shot took the count from 1 to 0 and the station still showed its name. This one
  // finds nothing left, and only then does the line turn to [Empty] and the mark from 0 to X.
  click(button("SHOOT"));
  EXPECT_TRUE(laser.idle) << "the rounds limit holds for the panel's shots";
  texts_drawn();
  EXPECT_TRUE(text_shown("0 - [Empty]"));
  EXPECT_TRUE(text_shown("X")) << "the empty station's mark";
  EXPECT_FALSE(text_shown("0"));
  // The limit is a global, so it is switched off again for the tests that follow.
  g_app.limited_ammo = 0;
}

// A mount is scaled by half the vehicle's size: on a 6 m boat z = 3 gives 3 / 3 x 0.675 above the
// centre, y = 0.65, and x = -3 reaches the left edge. Airplanes sit 0.25 lower, so the same mount
// lands at 0.4. A size of 0 or close to it puts the mark at the centre, since dividing by it would
// throw the mark far off the plan.
TEST_F(weapons_page_test, marks_sit_on_the_plan_by_mount_and_size) {
  struct row {
    int32_t type;
    float size;
    float x, z;  // the mount
    float px, py;
  };
  const row rows[] = {
      {vehicle_boat, 6, 0, 0, cx, cy},
      {vehicle_airplane, 6, 0, 0, cx, cy - 0.25f},
      {vehicle_boat, 6, 0, 3, cx, cy + hy},
      {vehicle_boat, 6, -3, 0, cx - hx, cy},
      {vehicle_airplane, 6, 0, 3, cx, cy + hy - 0.25f},
      {vehicle_boat, 0, 2, 2, cx, cy},  // no model: at the centre
      {vehicle_boat, 1e-4f, 2, 2, cx, cy},
  };
  arm(*boat, 1);
  open(weapons_page);
  for (const row& r : rows) {
    boat->type = r.type;
    boat->model_size = r.size;
    boat->weapon_stations[0]->station_offset = {r.x, 0, r.z};
    boat->selected_station = 0;
    const auto outlined = marks(green);
    ASSERT_EQ(outlined.size(), 1u) << r.type << " " << r.size;
    EXPECT_NEAR(outlined[0].first, r.px, 1e-4f);
    EXPECT_NEAR(outlined[0].second, r.py, 1e-4f);
    // Selection 1 is the vehicle's only station, index 0, so its mark must change from the
    // outlined to the filled colour.
    boat->selected_station = 1;
    const auto filled = marks(selected_fill);
    ASSERT_EQ(filled.size(), 1u);
    EXPECT_NEAR(filled[0].first, r.px, 1e-4f);
    EXPECT_TRUE(marks(green).empty()) << "the selected mark is filled, not outlined";
  }
}

TEST_F(weapons_page_test, another_own_vehicle_refills_the_list) {
  arm(*boat, 2);
  open(weapons_page);
  weapons_page(page, event_draw);
  ASSERT_EQ(list_rows(*list()), (std::vector<std::string>{"Gun 0", "Gun 1"}));
  other = make_panel_vehicle(vehicle_airplane);
  other->vehicle_index = 5;
  arm(*other, 3);
  // The first two names match the boat's, so the renamed third row shows that the list was read
  // from the other vehicle.
  std::snprintf(other->weapon_stations[2]->name, weapon_name_size, "%s", "Laser");
  own(other.get());
  weapons_page(page, event_draw);
  EXPECT_EQ(list_rows(*list()), (std::vector<std::string>{"Gun 0", "Gun 1", "Laser"}));
  EXPECT_EQ(weapons_page_vehicle, 5);
  own(nullptr);
  weapons_page(page, event_draw);
  EXPECT_EQ(list()->list_item_count(), 0);
  // With no own vehicle the index goes to -1, which no vehicle's slot can equal.
  EXPECT_EQ(weapons_page_vehicle, -1);
}

TEST_F(weapons_page_test, on_a_cockpit_window_the_panel_works_without_a_parent) {
  arm(*boat);
  // Takes the place of open(): the page is built with no parent, and list, buttons and marks must
  // work all the same.
  build_parentless(weapons_page);
  weapons_page(page, event_draw);
  EXPECT_EQ(list()->list_item_count(), 3);
  click(gui_driver::find(*page, rk_picture_button_white, "NEXT"));
  EXPECT_EQ(boat->selected_station, 1);
  EXPECT_EQ(marks(selected_fill).size(), 1u);
}

}  // namespace
