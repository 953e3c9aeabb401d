// The aviation radar on hand-made vehicles: the zoom table and its ends,
// the selection's wrap, contacts placed by bearing and range (one exactly at
// the range left out) read back from the heading ticks, and the cockpit
// form without the weapons button.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "app/globals.h"
#include "effects/weapon.h"
#include "scene_graph/frame.h"
#include "support_windows.h"
#include "windows/aviation_radar.h"
#include "windows/sim_pages.h"

namespace {

// The scope's centre and its radius in window units.
constexpr float cx = -0.165f, cy = -0.025f, rho = 0.625f;

class aviation_radar_test : public vehicle_panel_test {
 protected:
  void SetUp() override {
    vehicle_panel_test::SetUp();
    aviation_radar_zoom = 0;
    aviation_radar_range = 1;
    g_scene.world = mat4_identity();
    boat->type = vehicle_airplane;
    boat->vehicle_index = 0;
  }
  void TearDown() override {
    boat->release_weapon_stations();
    for (vehicle*& v : g_scene.vehicles) v = nullptr;
    contacts.clear();
    vehicle_panel_test::TearDown();
  }
  // Another vehicle at (east, north) nautical miles from the camera, heading
  // `heading` rad; it takes the next scene slot.
  void contact(float east, float north, float heading = 0) {
    auto v = make_panel_vehicle(vehicle_airplane);
    const int32_t i = g_scene.vehicle_count;
    v->vehicle_index = i;
    v->heading = heading;
    v->frame->set_position(east * 1852.0f, 100, north * 1852.0f);
    v->frame->update_world();
    g_scene.vehicles[static_cast<size_t>(i)] = v.get();
    g_scene.vehicle_count = i + 1;
    contacts.push_back(std::move(v));
  }
  gui_rect* button(const char* text) const { return gui_driver::find(*page, rk_picture_button_white, text); }
  // Tick starts: the contacts drawn at the last draw.
  static std::vector<std::pair<float, float>> drawn_contacts() {
    std::vector<std::pair<float, float>> out;
    for (int32_t i = 0; i + 1 < aviation_radar_tick_count; i += 2)
      out.emplace_back(aviation_radar_ticks[static_cast<size_t>(i)].x, aviation_radar_ticks[static_cast<size_t>(i)].y);
    return out;
  }
  std::vector<std::unique_ptr<vehicle>> contacts;
};

TEST_F(aviation_radar_test, zoom_steps_through_the_table_and_stops_at_its_ends) {
  open(aviation_radar_page);
  ASSERT_NE(gui_driver::find(*page, rk_caption, "AVIATION RADAR"), nullptr);
  struct row {
    const char* button;
    int32_t times;
    float range;
  };
  const row rows[] = {{"Z OUT", 1, 0.5f}, {"Z IN", 1, 0.25f}, {"Z IN", 1, 0.25f},
                      {"Z OUT", 2, 1.0f}, {"Z OUT", 6, 100.0f}, {"Z OUT", 1, 100.0f}};
  for (const row& r : rows) {
    for (int32_t i = 0; i < r.times; ++i) click(button(r.button));
    EXPECT_FLOAT_EQ(aviation_radar_range, r.range) << r.button << " x" << r.times;
  }
}

TEST_F(aviation_radar_test, selection_skips_the_user_and_wraps_both_ways) {
  open(aviation_radar_page);
  EXPECT_EQ(aviation_radar_selection, 1) << "none but the own vehicle";
  click(button("CLEAR"));
  EXPECT_EQ(aviation_radar_selection, -1);
  click(button("PREV"));
  EXPECT_EQ(aviation_radar_selection, 0);
  contact(0.1f, 0);
  contact(0.2f, 0);
  page->handler(page, event_reshown);
  EXPECT_EQ(aviation_radar_selection, 1);
  click(button("NEXT"));
  click(button("NEXT"));
  EXPECT_EQ(aviation_radar_selection, 0) << "past the last";
  click(button("PREV"));
  EXPECT_EQ(aviation_radar_selection, 2);
}

TEST_F(aviation_radar_test, contacts_sit_by_bearing_and_range_head_up) {
  struct row {
    float own_heading;  // rad
    float east, north;  // nm
    bool drawn;
    float px, py;
  };
  const float k = rho / 1.0f;
  const row rows[] = {
      {0, 0, 0.5f, true, cx, cy + 0.5f * k},                      // north, heading north: up
      {0, 0.5f, 0, true, cx + 0.75f * 0.5f * k, cy},               // east: right
      {1.5707964f, 0, 0.5f, true, cx - 0.75f * 0.5f * k, cy},      // heading east: north is left
      {0, 0, 1.0f, false, 0, 0},                                   // exactly at the range
      {0, 0.6f, 0.8f, false, 0, 0},                                // 1 nm off the axes too
      {0, 0, 0.99f, true, cx, cy + 0.99f * k},
  };
  open(aviation_radar_page);
  for (const row& r : rows) {
    for (vehicle*& v : g_scene.vehicles) v = nullptr;
    contacts.clear();
    own(boat.get());
    boat->heading = r.own_heading;
    contact(r.east, r.north);
    page->handler(page, event_draw);
    const auto drawn = drawn_contacts();
    ASSERT_EQ(drawn.size(), r.drawn ? 1u : 0u) << r.east << " " << r.north;
    if (!r.drawn) continue;
    EXPECT_NEAR(drawn[0].first, r.px, 1e-4f);
    EXPECT_NEAR(drawn[0].second, r.py, 1e-4f);
  }
}

TEST_F(aviation_radar_test, heading_ticks_point_along_the_contacts_heading) {
  open(aviation_radar_page);
  contact(0, 0.5f, 0);           // northbound: tick up
  contact(0.5f, 0, 1.5707964f);  // eastbound: tick across
  page->handler(page, event_draw);
  ASSERT_EQ(aviation_radar_tick_count, 4);
  const line_vertex& a = aviation_radar_ticks[0];
  const line_vertex& b = aviation_radar_ticks[1];
  EXPECT_NEAR(b.x - a.x, 0, 1e-5f);
  EXPECT_NEAR(b.y - a.y, 0.08f, 1e-5f);
  const line_vertex& c = aviation_radar_ticks[2];
  const line_vertex& d = aviation_radar_ticks[3];
  EXPECT_NEAR(std::fabs(d.x - c.x), 0.06f, 1e-5f);
  EXPECT_NEAR(d.y - c.y, 0, 1e-5f);
  EXPECT_EQ(a.colour, 0xFF00FF00u);
}

// The own aircraft carries a guided missile at its selected station; the
// user steps the selection through the contacts with PREV and NEXT.
TEST_F(aviation_radar_test, the_selected_contact_shows_its_data_and_the_missile_s_lock) {
  auto* missile = new weapon;
  std::snprintf(missile->name, sizeof missile->name, "%s", "Sparrow");
  missile->weapon_guided = true;
  boat->weapon_stations[0] = missile;
  boat->station_count = 1;
  boat->selected_station = 1;
  contact(0.6f, 0);  // due east
  vehicle& c = *contacts.back();
  std::snprintf(c.vehicle_name, sizeof c.vehicle_name, "%s", "Intruder");
  c.speed = 100;
  c.altitude = 3048;
  open(aviation_radar_page);
  ASSERT_EQ(aviation_radar_selection, 1);

  texts_drawn();
  for (const char* t : {"Intruder", "194 kts", "10.0 kft", "0.6 nm 90 ~"}) EXPECT_TRUE(text_shown(t)) << t;
  EXPECT_FALSE(text_shown("Sparrow - LOCK ON")) << "no lock yet";
  missile->target = c.frame;
  texts_drawn();
  EXPECT_TRUE(text_shown("Sparrow - LOCK ON"));

  click(button("NEXT"));  // wraps to the own vehicle, which has no data
  texts_drawn();
  EXPECT_FALSE(text_shown("Intruder"));
  EXPECT_FALSE(text_shown("Sparrow - LOCK ON"));
  click(button("PREV"));  // from the first back round to the last
  ASSERT_EQ(aviation_radar_selection, 1);
  texts_drawn();
  EXPECT_TRUE(text_shown("Intruder"));
  click(button("CLEAR"));
  texts_drawn();
  EXPECT_FALSE(text_shown("Intruder"));

  // A lock on another frame is no lock on this contact.
  click(button("NEXT"));
  click(button("NEXT"));
  ASSERT_EQ(aviation_radar_selection, 1);
  frame elsewhere;
  missile->target = &elsewhere;
  texts_drawn();
  EXPECT_TRUE(text_shown("Intruder"));
  EXPECT_FALSE(text_shown("Sparrow - LOCK ON"));
}

TEST_F(aviation_radar_test, the_cockpit_form_has_no_weapons_button_and_the_dialog_swaps_to_the_panel) {
  build_parentless(aviation_radar_page);
  EXPECT_EQ(gui_driver::find(*page, rk_picture_button_white, "WEAPN"), nullptr);
  EXPECT_NE(gui_driver::find(*page, rk_picture_button_white, "Z OUT"), nullptr);
  open(aviation_radar_page);
  gui_rect* weapons = button("WEAPN");
  ASSERT_NE(weapons, nullptr);
  g_overlay.gui_command = 0;
  click(weapons);
  EXPECT_EQ(g_overlay.gui_command, 47);
  g_overlay.gui_command = 0;
}

}  // namespace
