// Select Traffic Vehicles on fixture vehicles and replay files: the lists,
// picks that clear each other, a traffic vehicle's fields and lights, the
// sliders at their ends, toggling traffic, and replays that must be refused.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/globals.h"
#include "scene/notices.h"
#include "vehicle/autopilot.h"
#include "vehicle/vehicle_presentation.h"
#include "support_vehicle_pages.h"
#include "windows/sim_pages.h"
#include "windows/vehicle_page_parts.h"

namespace {

// The page is tested through its three lists, for vehicles in the index, replay files and vehicles
// in the scene, together with its three sliders and its buttons. A pick in the first two lists
// decides what Add Traffic brings in, while a pick in the third decides which vehicle the sliders
// and Toggle Traffic change. Results are read from the vehicles in the shared scene, the page's
// texts and the scene messages. A vehicle that is already there reaches the scene list only with a
// frame, so those tests run one before they choose.
class select_traffic_page_test : public vehicle_pages_test {
 protected:
  void SetUp() override {
    vehicle_pages_test::SetUp();
    // Given out of alphabetical order, so that the sorted list proves the sorting: Launch becomes
    // row 0 and Tug row 1.
    set_index({{"Tug", 11, 25}, {"Launch", 11, 8}});
    write_fixture_replay("Launch", "replays/lap.rep", 20);
    write_fixture_replay("Launch", "replays/lap.1.rep", 20);
    // Ferry is not in the index, so this replay is well formed but has no vehicle to play on.
    write_fixture_replay("Ferry", "replays/foreign.rep", 20);
    // Lies beside the replays and must not be listed.
    folder.write("replays/notes.txt", "not a replay");
  }
  gui_window* traffic() { return page->child_slot(0, 0); }
  gui_window* replays() { return page->child_slot(0, 1); }
  gui_window* in_scene() { return page->child_slot(0, 2); }
  gui_window* slider(int32_t i) { return page->child_slot(1, i); }
  // Slot 0 of this group shows the chosen vehicle's name, so slider i has its label in slot 1 + i.
  std::string label(int32_t i) { return page->rect_slot(1, 1 + i)->get_text(); }
  std::string description() { return page->child_slot(0, 3)->find_rect_by_kind(rk_text)->get_text(); }
  // Moves a slider as the user would: the value is set first, then the page hears of the drag and
  // finds the slider through its active child.
  void drag(int32_t i, float value) {
    slider(i)->set_slider_value(value);
    page->set_active_child(slider(i));
    page->handler(page, event_child_dragged);
  }
  // Finds a replay by its name without the extension. Gives -1 when it is not listed.
  int32_t replay_row(const char* name) {
    const std::vector<std::string> rows = list_rows(*replays());
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i] == name) return static_cast<int32_t>(i);
    return -1;
  }
};

TEST_F(select_traffic_page_test, lists_the_index_and_the_replays_by_name_without_their_extension) {
  open(select_traffic_page);
  EXPECT_EQ(list_rows(*traffic()), (std::vector<std::string>{"Launch", "Tug"}));
  // Only the last extension is cut, so lap.1.rep stays apart from lap.rep.
  EXPECT_EQ(list_rows(*replays()), (std::vector<std::string>{"foreign", "lap", "lap.1"}));
}

TEST_F(select_traffic_page_test, a_pick_in_one_list_clears_the_other) {
  open(select_traffic_page);
  choose(replays(), replay_row("lap"));
  EXPECT_LT(traffic()->selected_list_index(), 0);
  // The name comes from inside the replay file, not from the file's own name.
  EXPECT_STREQ(page->rect_slot(1, 0)->get_text(), "Launch");
  choose(traffic(), 1);
  EXPECT_LT(replays()->selected_list_index(), 0);
  EXPECT_STREQ(page->rect_slot(1, 0)->get_text(), "Tug");
}

TEST_F(select_traffic_page_test, add_traffic_starts_a_vehicle_on_its_route_with_its_lights) {
  open(select_traffic_page);
  choose(traffic(), 1);  // Tug
  click(button("Add Traffic"));
  ASSERT_EQ(count(), 1);
  const vehicle& v = *at(0);
  EXPECT_EQ(v.auto_pilot_on, 1);
  EXPECT_EQ(v.traffic_on, 1);
  EXPECT_EQ(v.ap_flags, 255);
  EXPECT_EQ(v.engine_on, 1);
  EXPECT_EQ(v.waypoint_count, 10) << "twice 5000 m in legs of 1000 m";
  EXPECT_EQ(v.lights_on, 1);
  // Entries 128 to 132 are read one by one; the traffic start lights three of them and leaves 130
  // and 131 dark.
  const uint8_t groups[] = {v.light_on[128], v.light_on[129], v.light_on[130], v.light_on[131], v.light_on[132]};
  EXPECT_EQ(std::vector<uint8_t>(groups, groups + 5), (std::vector<uint8_t>{1, 1, 0, 0, 1}));
  EXPECT_STREQ(g_world.status_text, "Tug added to scene");
  EXPECT_EQ(g_scene_messages, (std::vector<std::pair<int32_t, int32_t>>{{15, 99}}));
  EXPECT_NE(description().find("Vehicle is in Traffic mode\nSpawn Distance 5000.0 meter\nLeg Distance 1000.0 meter\n"
                               "Sailing Speed 19.5 kts\n"),
            std::string::npos)
      << description();
}

TEST_F(select_traffic_page_test, sliders_at_their_ends_and_the_least_spawn_distance) {
  add("Tug");
  open(select_traffic_page);
  // The frame puts the Tug into the scene list, where the next line chooses it.
  frame();
  choose(in_scene(), 0);
  vehicle& v = *at(0);
  drag(0, 255);
  // One step of this slider is 50 m: 255 x 50 = 12750. At 0 the distance stops at a single step
  // instead of reaching 0.
  EXPECT_FLOAT_EQ(v.traffic_radius, 12750);
  EXPECT_EQ(label(0), "Spawn Distance 12750.0 meter");
  drag(0, 0);
  EXPECT_FLOAT_EQ(v.traffic_radius, 50) << "0 would re-spawn the vehicle every frame";
  drag(1, 0);
  EXPECT_FLOAT_EQ(v.traffic_leg, 0);
  drag(2, 255);
  // The full slider is 10.2 m/s, or 0.04 a step, and the label shows it in knots: 10.2 x 1.944 =
  // 19.8.
  EXPECT_FLOAT_EQ(v.traffic_speed, 10.2f);
  EXPECT_EQ(label(2), "Sailing Speed 19.8 kts");
  drag(2, 0);
  EXPECT_FLOAT_EQ(v.traffic_speed, 0);
}

TEST_F(select_traffic_page_test, toggling_drops_the_route_and_toggling_again_spawns_anew) {
  add("Tug");
  open(select_traffic_page);
  frame();
  choose(in_scene(), 0);
  vehicle& v = *at(0);
  click(button("Toggle Traffic"));
  EXPECT_EQ(v.traffic_on, 1);
  EXPECT_EQ(v.waypoint_count, 10);
  // Puts the vehicle in the middle of its route, so that the reset to 0 below can be seen.
  v.waypoint_index = 4;
  click(button("Toggle Traffic"));
  EXPECT_EQ(v.traffic_on, 0);
  EXPECT_EQ(v.waypoint_count, 0);
  EXPECT_EQ(v.waypoint_index, 0) << "the waypoint it sailed for went with the route";
}

TEST_F(select_traffic_page_test, a_replay_adds_its_vehicle_playing_in_a_loop) {
  open(select_traffic_page);
  choose(replays(), replay_row("lap"));
  click(button("Add Traffic"));
  ASSERT_EQ(count(), 1);
  EXPECT_STREQ(at(0)->vehicle_name, "Launch");
  EXPECT_TRUE(at(0)->replay_on && at(0)->replay_loop && at(0)->replay_playing);
  // All 20 records written by the fixture were read.
  EXPECT_EQ(at(0)->record_count, 20);
  EXPECT_EQ(g_scene_messages, (std::vector<std::pair<int32_t, int32_t>>{{15, 99}}));
}

// The paths that leave a vehicle's next waypoint past its own route, each
// then saved and loaded: Toggle Traffic dropping a route sailed to its
// fourth waypoint, the autopilot stepping a vehicle whose route has gone,
// a replay recorded heading for a third waypoint, and the chart's Select
// for every vehicle, which a vehicle without a route of its own follows
// along the user's. The file the program wrote loads without a notice and
// every vehicle heads for the waypoint it headed for when saved.
TEST_F(select_traffic_page_test, a_next_waypoint_the_program_left_loads_as_saved_without_a_notice) {
  folder.make_folder("situations");
  // Each case's drive leaves the scene in one of the states described above; the loop then saves
  // it, loads it and clears up.
  struct route_case {
    const char* name;
    std::function<void()> drive;
  };
  const route_case cases[] = {
      {"Toggle Traffic",
       [this] {
         vehicle& tug = *add("Tug");
         open(select_traffic_page);
         frame();
         choose(in_scene(), 0);
         click(button("Toggle Traffic"));
         tug.waypoint_index = 4;
         click(button("Toggle Traffic"));
       }},
      {"the autopilot",
       [] {
         vehicle& tug = *add("Tug");
         tug.auto_pilot_on = 1;
         tug.ap_flags = ap_hdg | ap_nav;
         // The Tug has no waypoints at all, yet heads for number 2 when the autopilot steps it.
         tug.waypoint_index = 2;
         autopilot_step(tug);
       }},
      {"a replay",
       [this] {
         vehicle& recorded = *add("Launch");
         recorded.waypoint_index = 3;
         give_records(recorded, 20);
         // A failed ASSERT inside a lambda leaves only the lambda; the loop would still save and
         // load.
         ASSERT_TRUE(recorded.write_replay("replays/third.rep"));
         // The recorded vehicle has to go, so that the only one in the scene is the one the replay
         // brings.
         g_scene.remove_vehicle(0);
         open(select_traffic_page);
         choose(replays(), replay_row("third"));
         click(button("Add Traffic"));
         ASSERT_EQ(count(), 1);
         // Playing the replay is what carries the recorded waypoint over to the new vehicle.
         play_replay(*at(0));
       }},
      {"the chart's Select",
       [] {
         vehicle& launch = *add("Launch");
         for (int k = 0; k < 3; ++k) {
           launch.waypoint_east[static_cast<size_t>(k)] = 0.001f * static_cast<float>(k + 1);
           launch.waypoint_north[static_cast<size_t>(k)] = 0.001f;
         }
         launch.waypoint_count = 3;
         g_scene.select_vehicle(0, 1);
         add("Tug");
         // The Launch has three waypoints of its own and the Tug none, so the same number falls
         // within one route and past the other.
         g_world.set_next_waypoint(2, 0);
       }},
  };
  for (const route_case& c : cases) {
    SCOPED_TRACE(c.name);
    c.drive();
    // Taken after the drive and just before saving, so the comparison is with what the file was
    // written from, not with a fixed number.
    std::vector<int32_t> saved;
    for (int32_t i = 0; i < count(); ++i) saved.push_back(at(i)->waypoint_index);
    ASSERT_TRUE(g_scene.save_situation("situations\\route.txt", nullptr, false));
    ASSERT_TRUE(g_scene.load_situation("situations\\route.txt"));
    std::vector<int32_t> loaded;
    // The vehicles are looked up again through the scene, since loading may have replaced the ones
    // from before.
    for (int32_t i = 0; i < count(); ++i) loaded.push_back(at(i)->waypoint_index);
    EXPECT_EQ(loaded, saved);
    std::string caption, text;
    EXPECT_FALSE(take_notice(&caption, &text)) << text;
    // The page is closed before the vehicles it shows are removed.
    root.clear();
    // Removed from the last to the first, because taking one out would shift the numbers of those
    // after it.
    for (int32_t i = count() - 1; i >= 0; --i) g_scene.remove_vehicle(i);
    // The user's route does not belong to a vehicle and would otherwise reach the next case.
    g_world.shared_waypoint_count = 0;
  }
}

// A row that has to be refused. described is nullptr where the text shown on picking is not
// checked.
struct bad_replay {
  const char* row;        // the list row
  const char* described;  // what the description says when it is picked
};

TEST_F(select_traffic_page_test, replays_that_cannot_be_loaded_leave_no_vehicle_behind) {
  // Forty characters without a terminating zero, so no vehicle name can be read from them.
  std::string unterminated(40, 'L');
  std::string damaged("Launch");
  // The name is padded with zeros to 40 bytes and reads correctly as Launch, which is in the
  // index; it is the 7 bytes after it that are no records. This replay can only be refused once
  // its records are read.
  damaged.resize(40, '\0');
  damaged += "garbage";
  folder.write("replays/long.rep", unterminated);
  folder.write("replays/damaged.rep", damaged);
  const bad_replay cases[] = {
      {"foreign", "Ferry does not exist, the replay cannot be loaded."},
      {"long", nullptr},
      {"damaged", nullptr},
  };
  for (const bad_replay& c : cases) {
    open(select_traffic_page);
    const int32_t row = replay_row(c.row);
    ASSERT_GE(row, 0) << c.row;
    choose(replays(), row);
    if (c.described) {
      EXPECT_EQ(description(), c.described);
    }
    click(button("Add Traffic"));
    EXPECT_EQ(count(), 0) << c.row;
    EXPECT_STREQ(g_overlay.message_text, "Replay could not be loaded") << c.row;
    // No message goes out to the scene for a vehicle that never joined it.
    EXPECT_TRUE(g_scene_messages.empty()) << c.row;
    // Emptied so that the next case has to produce the text itself.
    g_overlay.message_text[0] = 0;
    root.clear();
  }
  // "lap.1" names its own file, not lap.rep cut at the first dot.
  char name[40];
  EXPECT_TRUE(replay_vehicle_name("lap.1.rep", name, sizeof name));
  // A name that leads out of the replays folder is refused, even though a lap.rep exists.
  EXPECT_FALSE(replay_vehicle_name("..\\lap.rep", name, sizeof name));
}

}  // namespace
