/*
 * Checks the vehicle record at rest: the state a fresh one holds, the words that name its types
 * and engines, the corrections made to values read from text, and the table of pointers a panel
 * reads its gauges from. Most tests build a vehicle directly, while the validation test goes
 * through the fixture's read, which hands back a separate vehicle for each text. A gauge slot
 * holds an address inside a vehicle or the world's state, so each slot number has to stay paired
 * with its field.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/globals.h"
#include "panels/panel.h"
#include "support_vehicle.h"

TEST(vehicle_record, a_new_vehicle_is_a_boat_at_the_constructor_values) {
  auto v = std::make_unique<vehicle>();
  EXPECT_EQ(v->type, vehicle_boat);
  EXPECT_FLOAT_EQ(v->mass, 120);
  EXPECT_EQ(v->gear_down, 1);
  EXPECT_EQ(v->auto_sail_on, 1);
  EXPECT_EQ(v->ap_flags, 7);
  EXPECT_EQ(v->is_visible, 1);
  EXPECT_FLOAT_EQ(v->main_sail, 1);
  EXPECT_FLOAT_EQ(v->jib_sail, 1);
  EXPECT_FLOAT_EQ(v->fuel_left, 3600);
  EXPECT_EQ(v->anchor_lines, 3840);
  EXPECT_STREQ(v->eject_name, "eject_pilot");
  for (uint8_t on : v->light_on) EXPECT_EQ(on, 1);
  EXPECT_EQ(v->lights_on, 0) << "the master switch is off";
  EXPECT_EQ(v->is_user_vehicle, 0);
  EXPECT_EQ(v->crashed, 0);
  EXPECT_FLOAT_EQ(v->traffic_radius, 5000);
  EXPECT_FLOAT_EQ(v->traffic_leg, 1000);
  EXPECT_FLOAT_EQ(v->traffic_speed, 10);
  EXPECT_FLOAT_EQ(v->reference_speed, 10);
  EXPECT_FLOAT_EQ(v->g_smoothing_rate, 1);
  EXPECT_FLOAT_EQ(v->waterline_height, 1);
  EXPECT_FLOAT_EQ(v->buoyancy_level, 1);
  EXPECT_FLOAT_EQ(v->wave_drag_factor, 1);
  EXPECT_FLOAT_EQ(v->panel_scale, 1);
  EXPECT_EQ(v->engine_type, engine_prop);
  EXPECT_EQ(v->element_count, 0);
  EXPECT_EQ(v->main_element, nullptr);
  EXPECT_EQ(v->part_slots[139], nullptr);
  // The high indexes here and in part_slots show that the clearing reaches far into the arrays,
  // not just their first entries.
  EXPECT_EQ(v->state_records[9599].time, 0);
  EXPECT_FLOAT_EQ(v->state_records[9599].velocity.x, 0);
}

TEST(vehicle_record, type_and_engine_words) {
  struct word_case {
    const char* text;
    int32_t type;
    int32_t engine;
  };
  // Each word goes through both parsers, and -1 means that the parser does not know it. A word may
  // belong to both tables, as amphib_boat gives a type and an engine, or to neither, as quad_rotor
  // does. The words hang_glider and para_glider contain glider but must keep types of their own.
  const word_case cases[] = {
      {"para_glider", vehicle_para_glider, -1}, {"autogyro", vehicle_autogyro, -1},
      {"glider", vehicle_glider, -1},           {"hang_glider", vehicle_hang_glider, -1},
      {"quad_rotor", -1, -1},                   {"waterjet", -1, engine_water_jet},
      {"jetab", -1, engine_jet_afterburner},    {"submarine", vehicle_submarine, -1},
      {"amphib_boat", vehicle_boat, engine_amphibian},
  };
  for (const word_case& c : cases) {
    EXPECT_EQ(vehicle_type_from_text(c.text), c.type) << c.text;
    EXPECT_EQ(engine_type_from_text(c.text), c.engine) << c.text;
  }
  // The round trip ties the word tables to the enums: a value added below vehicle_type_count or
  // engine_type_count needs a word that parses back to the same number.
  for (int32_t t = 0; t < vehicle_type_count; ++t) EXPECT_EQ(vehicle_type_from_text(vehicle_type_word(t)), t);
  for (int32_t e = 0; e < engine_type_count; ++e) EXPECT_EQ(engine_type_from_text(engine_type_word(e)), e);
}

TEST_F(vehicle_test, validation_clamps_and_derives) {
  // Each line of the text is a value, a tab and the key in brackets. The maximum rpm must stay
  // above the minimum, so 6500 against a minimum of 7000 becomes 7001.
  auto v = read("Skiff", "0.5\t[mass]\n0\t[rotor_mass]\n0\t[water_mass]\n7000\t[rpm_min]\n6500\t[rpm_max]\n");
  EXPECT_FLOAT_EQ(v->mass, 1);
  EXPECT_FLOAT_EQ(v->rotor_mass, 0.03f);
  EXPECT_FLOAT_EQ(v->water_mass, 0.25f);
  EXPECT_FLOAT_EQ(v->rpm_max, 7001);

  // A limit of 2 g leaves the smoothing rate at its starting value of 1, while 10 g lowers it to
  // 0.5.
  EXPECT_FLOAT_EQ(read("Skiff", "2\t[max_g]\n")->g_smoothing_rate, 1);
  EXPECT_FLOAT_EQ(read("Skiff", "2\t[max_g]\n")->max_g, 2);
  EXPECT_FLOAT_EQ(read("Skiff", "10\t[max_g]\n")->g_smoothing_rate, 0.5f);

  // Raising the area from 1 to 3 divides the coefficient by 3, so their product, and with it the
  // drag, stays at 0.5.
  auto boat = read("Skiff", "boat\t[type]\n1\t[body_area]\n0.5\t[body_cd]\n15\t[boat_length]\n1\t[boat_alt]\n");
  EXPECT_FLOAT_EQ(boat->body_area, 3);
  EXPECT_NEAR(boat->body_cd, 0.5f / 3, 1e-6);
  EXPECT_FLOAT_EQ(boat->throttle, 0.5f);
  EXPECT_FLOAT_EQ(boat->throttle_right, 0.5f);
  EXPECT_FLOAT_EQ(boat->throttle_left, 0.5f);

  auto deck = read("Skiff", "sub\t[type]\n1\t[has_deck]\n1\t[hide_water]\n");
  EXPECT_EQ(deck->hide_water, 0);
  EXPECT_FLOAT_EQ(deck->throttle, 0) << "a submarine's lever is not a boat's";

  // Two propellers give separate throttles to an airplane but not to a trike, so the type counts
  // as well as the number.
  EXPECT_EQ(read("Skiff", "airplane\t[type]\n2\t[num_props]\n")->twin_throttles, 1);
  EXPECT_EQ(read("Skiff", "trike\t[type]\n2\t[num_props]\n")->twin_throttles, 0);
}

TEST(vehicle_record, the_gauge_table_points_into_the_vehicle_in_slot_order) {
  auto v = std::make_unique<vehicle>();
  panel p;
  p.unbind_gauges();
  v->bind_panel_gauges(&p);
  EXPECT_EQ(p.gauge_sources[0], &v->auto_pilot_on);
  EXPECT_EQ(p.gauge_sources[18], &v->speed);
  EXPECT_EQ(p.gauge_sources[19], &v->altitude);
  EXPECT_EQ(p.gauge_sources[30], v->vehicle_name);
  EXPECT_EQ(p.gauge_sources[41], &v->throttle);
  EXPECT_EQ(p.gauge_sources[62], &v->docked);
  // These lights run backwards against the slots: 64 holds light 130 and 66 holds light 128.
  EXPECT_EQ(p.gauge_sources[64], &v->light_on[130]);
  EXPECT_EQ(p.gauge_sources[66], &v->light_on[128]);
  EXPECT_EQ(p.gauge_sources[72], &v->anim_position[0]);
  EXPECT_EQ(p.gauge_sources[74], &v->applied_stick_x);
  // The waypoint's bearing (radians) before its distance (metres): the
  // compass needles and plug-ins read them by these numbers.
  EXPECT_EQ(p.gauge_sources[24], &v->waypoint_index);
  EXPECT_EQ(p.gauge_sources[25], &v->waypoint_bearing);
  EXPECT_EQ(p.gauge_sources[26], &v->waypoint_distance);
  auto other = std::make_unique<vehicle>();
  panel q;
  other->bind_panel_gauges(&q);
  // Two panels bound to different vehicles share these three addresses, which shows that they
  // point at common state and not into either vehicle.
  for (int s : {27, 28, 29}) EXPECT_EQ(p.gauge_sources[static_cast<size_t>(s)], q.gauge_sources[static_cast<size_t>(s)]);
  // The camera's position and the scenery's name, as for the free camera:
  // slot 29 is a text that plug-ins read to its terminator.
  EXPECT_EQ(p.gauge_sources[gs_camera_east], &g_world.camera_east);
  EXPECT_EQ(p.gauge_sources[gs_camera_north], &g_world.camera_north);
  EXPECT_EQ(p.gauge_sources[gs_scenery_name], g_world.scenery_name);
  for (const void* slot : p.gauge_sources) EXPECT_NE(slot, nullptr);
  v->bind_panel_gauges(nullptr);  // nothing to bind
  p.unbind_gauges();
  // An unbound slot still points at a readable zero, so a gauge can dereference it without testing
  // for null.
  EXPECT_EQ(*static_cast<const float*>(p.gauge_sources[18]), 0.0f);
}
