// Applying situation files to the scene and writing the live scene back:
// the round trip, refused files leaving everything as it was, the writer's
// conditions and picture paths, and start-up's choice of situation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "app/globals.h"
#include "dynamics/atmosphere.h"
#include "dynamics/rigid_body.h"
#include "effects/animal.h"
#include "platform/fs/fs.h"
#include "platform/gfx/gfx_system.h"
#include "scene/scene_services.h"
#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "gui/gui.h"
#include "gui/main_pages.h"
#include "gui/weather_parts.h"
#include "network/netplay_messages.h"
#include "situations/situation.h"
#include "situations/situation_pages.h"
#include "support_scene.h"
#include "support_update.h"
#include "vehicle/autopilot.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_build.h"

namespace {

// A vehicle with frames, a body and its tow and hook points, but no files:
// enough for everything a situation sets.
bool fixture_vehicle(vehicle* v, const char* folder, int32_t index) {
  // Folders this fixture has none of.
  if (!folder || std::strcmp(folder, "broken") == 0 || std::strcmp(folder, "Harbour Tugg") == 0) return false;
  std::snprintf(v->vehicle_name, sizeof v->vehicle_name, "%s", folder);
  v->vehicle_index = index;
  const bool balloon = std::strstr(folder, "balloon") != nullptr;
  const bool helicopter = std::strstr(folder, "helicopter") != nullptr;
  v->type = balloon                     ? vehicle_balloon
            : helicopter                ? vehicle_helicopter
            : std::strstr(folder, "sub") ? vehicle_submarine
            : std::strstr(folder, "plane") ? vehicle_airplane
                                           : vehicle_boat;
  v->has_gear = std::strstr(folder, "retractable") ? 1 : 0;
  v->has_engine = balloon ? 0 : 1;
  if (balloon) {
    // The sample fleet's balloon: 400 kg under 2,500 m3.
    v->mass = 400;
    v->volume = 2500;
    v->body_area = 80;
    v->is_hot_air = std::strstr(folder, "gas") ? 0 : 1;
  }
  v->model_size = 6.0f;
  create_frame(nullptr, &v->frame, folder);
  create_frame(v->frame, &v->view_frame, "camera");
  // A model of nothing but its box: a hull 3 m wide, 6 m long, 3 m high.
  hierarchy* model = nullptr;
  if (create_hierarchy(v->frame, &model) == S_OK && model) {
    model->box_min = {-1.5f, -0.5f, -3.0f};
    model->box_max = {1.5f, 2.5f, 3.0f};
    v->model = model;
  }
  v->begin_build();
  v->make_main_element();
  v->add_cables(vec3{0, 0, -3}, vec3{0, 0, 3});
  if (helicopter) {
    v->rotor_radius = 5;
    v->rotor_element = v->main_element->add_point(0, 2, 0, element_mrotor, "main_rotor");
  }
  if (balloon && (v->horiz_body = v->main_element->add_point(0, 10, 0, element_balloon, "horiz_body"))) {
    set_up_envelope(*v->horiz_body, *v);
    v->horiz_body->control = control_flow;
  }
  v->sync_body_from_frame();
  return true;
}

class situation_apply_test : public update_test {
 protected:
  std::unique_ptr<temp_work_folder> folder;

  void SetUp() override {
    update_test::SetUp();
    record_neighbours();
    g_scene_services.load_vehicle = fixture_vehicle;
    g_situation = situation();
    g_app.use_scenery_scan = 0;
    folder = std::make_unique<temp_work_folder>();
    ASSERT_TRUE(fs_create_directories("situations"));
    // The launch's patrol: a script of six commands.
    ASSERT_TRUE(fs_create_directories("scripts"));
    const std::string patrol = "verbal on\nlights on\nuntil time 3\nsail heading 90 speed 6\ndone\nrestart\n";
    ASSERT_TRUE(fs_write_file_atomic("scripts/patrol", patrol.data(), patrol.size()));
    g_scene.create_object_arrays(true);
  }
  void TearDown() override {
    g_scene.unload_scenery(true);
    g_situation = situation();
    folder.reset();
    update_test::TearDown();
  }

  static vehicle* at(int i) { return g_scene.vehicles[static_cast<size_t>(i)]; }

  // A live scene that gives every key the scene's writer writes a value on
  // its written precision.
  static void build_live_scene(bool chase) {
    scene_proxie& w = g_world;
    // By the launch, which the camera follows.
    w.camera_east = 0.000123f;
    w.camera_north = 0.000234f;
    g_scene.set_position(0, 12.25f, 0);
    g_scene.update_world();
    w.time_of_day = 9.5f;
    w.time_offset = 140.25f;
    w.daylight_saving = 1;
    w.fog_alt = 900.5f;
    w.cloud_base = 1200.75f;
    g_scene.sky.clouds.set_cover(0.5f);
    w.fog_air = 8000.25f;
    w.set_wind(6.5f, 1.25f);
    w.current_x = 0.3f;
    w.current_z = 0.4f;
    w.sea_r = 51;
    w.sea_g = 102;
    w.sea_b = 153;
    w.fog_sea = 40.5f;
    g_scene.terrain.wave_height = 1.25f;
    g_scene.terrain.k_bump = std::min(1.0f, 6.5f / 20.0f);
    g_scene.terrain.k_swell = 0.75f;
    w.tide_alt = 0.5f;
    w.tide_amp = 1.5f;
    g_scene.sky.rain.set_intensity(0.25f);
    g_scene.sky.hail.set_intensity(0.5f);
    g_scene.sky.snow.set_intensity(0.75f);
    g_scene.sky.thunder = 1;
    // An animal of a kind this folder lacks: kept, and written by its name.
    auto* gull = new animal;
    gull->load("gull");
    g_world.attach_to_objects(gull);
    ASSERT_EQ(gull->parent, g_scene.objects);

    ASSERT_TRUE(g_scene.add_vehicle("launch"));
    ASSERT_TRUE(g_scene.add_vehicle("tug"));
    ASSERT_TRUE(g_scene.add_vehicle("trainer plane"));
    const float places[3][3] = {{10, 0.5f, 20}, {-30, 0.75f, 40}, {50, 400.25f, -60}};
    for (int i = 0; i < 3; ++i) {
      vehicle* v = at(i);
      v->frame->set_position(places[i][0], places[i][1], places[i][2]);
      v->frame->set_rotation(0.5f * static_cast<float>(i + 1), 0, 0);
      v->frame->update_world();
      v->heading = 0.5f * static_cast<float>(i + 1);
      v->sync_body_from_frame();
    }
    vehicle& launch = *at(0);
    launch.speed = 2.5f;
    launch.throttle = launch.throttle_left = launch.throttle_right = 0.75f;
    launch.set_fuel(1800.5f);
    launch.main_sail_reef = 0.25f;
    launch.jib_sail_reef = 0.5f;
    launch.main_sail_angle = 0.25f;
    launch.jib_sail_angle = -0.25f;
    launch.auto_pilot_on = 1;
    launch.ap_flags = 5;
    launch.ap_altitude = 3.5f;  // the speed a boat's autopilot holds, m/s
    launch.ap_heading = 1.75f;
    launch.engine_on = 1;
    launch.lights_on = 1;
    launch.light_on[light_switch_mesh] = 1;
    launch.light_on[light_switch_anchor] = 1;
    launch.auto_sail_on = 0;
    launch.waypoint_count = 2;
    launch.waypoint_east[0] = 5.06f;
    launch.waypoint_north[0] = 43.06f;
    launch.waypoint_east[1] = 5.07f;
    launch.waypoint_north[1] = 43.04f;
    launch.waypoint_altitude[1] = 12.5f;
    launch.waypoint_index = 2;
    launch.script.load("patrol");
    launch.script.seek(launch, 4);
    launch.engine_on = 1;

    vehicle& tug = *at(1);
    tug.speed = 1.5f;
    tug.throttle = 0.5f;
    tug.fuel_left = 600.0f;
    tug.traffic_on = 1;
    tug.traffic_radius = 3000;
    tug.traffic_leg = 1000;
    tug.traffic_speed = 5;
    tug.apply_dock_flags(3);
    // The launch's tow cable holds the tug's hook.
    launch.tow_cable->attached_body = tug.hook_cable;
    tug.hook_attached = 1;

    vehicle& plane = *at(2);
    plane.speed = 40.25f;
    plane.engine_on = 1;
    plane.throttle = 0.5f;
    plane.fuel_left = 900.0f;
    plane.ap_speed = 45.5f;
    std::snprintf(plane.replay_file, sizeof plane.replay_file, "replays\\circuit.rep");
    plane.replay_index = 7;

    if (!chase) {
      launch.view_frame->set_position(0.5f, 1.75f, -1.25f);
      launch.view_frame->update_world();
    }
    g_scene.select_vehicle(0, chase ? 1 : 0);
    if (chase) {
      g_scene.chase_distance = 14.5f;
      g_scene.look_pitch = g_scene.pointer.look_pitch = -0.25f;
      g_scene.look_heading = g_scene.pointer.look_heading = 0.75f;
    }
  }

  static std::string text_of(const char* path) {
    std::string text;
    fs_read_whole_file(path, text);
    return text;
  }

  // The notice the GUI shows as it next updates, as "caption: text"; empty
  // when it shows none.
  static std::string shown_notice() {
    g_gui.clear();
    g_gui.handler = nullptr;
    g_gui.kind = wk_dialog;
    g_gui.open = 1;
    g_overlay.message_caption[0] = g_overlay.message_text[0] = '\0';
    g_gui.update();
    std::string shown;
    if (g_gui.find_page(message_page))
      shown = std::string(g_overlay.message_caption) + ": " + g_overlay.message_text;
    g_gui.clear();
    g_gui.open = 0;
    return shown;
  }
};

TEST_F(situation_apply_test, writing_applying_and_writing_again_gives_the_same_bytes) {
  for (const bool chase : {false, true}) {
    SCOPED_TRACE(chase ? "chase camera" : "on-board camera");
    g_scene.unload_scenery(true);
    g_scene.create_object_arrays(true);
    build_live_scene(chase);
    ASSERT_TRUE(g_scene.save_situation("situations\\first.txt", nullptr, false));
    const std::string first = text_of("situations/first.txt");
    ASSERT_NE(first.find("1\t[vehicle_own]"), std::string::npos);
    EXPECT_NE(first.find("patrol\t[vehicle_script]\r\n4\t[vehicle_script_pos]"), std::string::npos);
    EXPECT_NE(first.find("0\t[tow_index]\r\n1\t[index_tow]"), std::string::npos);
    EXPECT_NE(first.find("gull\t[animal]"), std::string::npos);
    EXPECT_NE(first.find(chase ? "[chase_dist]" : "[camera_pos]"), std::string::npos);

    ASSERT_TRUE(g_scene.load_situation("situations\\first.txt"));
    EXPECT_EQ(g_scene.present_vehicle_count(), 3);
    ASSERT_TRUE(g_scene.save_situation("situations\\second.txt", nullptr, false));
    std::string second = text_of("situations/second.txt");
    // A replay that could not be loaded is not running: the only line that
    // differs.
    std::string expected = first;
    const std::string replay = "circuit.rep\t[vehicle_replay]\r\n7\t[vehicle_replay_pos]\r\n";
    const size_t at_replay = expected.find(replay);
    ASSERT_NE(at_replay, std::string::npos);
    expected.erase(at_replay, replay.size());
    EXPECT_EQ(second, expected);
    EXPECT_EQ(at(0)->script.position, 4);
    EXPECT_TRUE(at(1)->hook_attached);
    EXPECT_EQ(at(0)->tow_cable->attached_body, at(1)->hook_cable);
  }
}

TEST_F(situation_apply_test, the_applied_record_matches_the_file_field_by_field) {
  build_live_scene(true);
  ASSERT_TRUE(g_scene.save_situation("situations\\first.txt", "Notes\nof two lines", false));
  ASSERT_TRUE(g_scene.load_situation("situations\\first.txt"));
  const vehicle& launch = *at(0);
  EXPECT_EQ(g_scene.own_vehicle, &launch);
  EXPECT_NEAR(launch.speed, 2.5f, 1e-4);
  EXPECT_NEAR(launch.throttle_left, 0.75f, 1e-4);
  EXPECT_NEAR(launch.fuel_left, 1800.5f, 1e-2);
  EXPECT_TRUE(launch.auto_pilot_on);
  EXPECT_EQ(launch.ap_flags, 5);
  EXPECT_NEAR(launch.ap_altitude, 3.5f, 1e-4) << "the speed the boat's autopilot holds";
  // An aircraft's autopilot speed is kept apart from its altitude target.
  EXPECT_NEAR(at(2)->ap_speed, 45.5f, 1e-4);
  EXPECT_NE(at(2)->ap_altitude, 45.5f) << "its altitude target is not the speed";
  EXPECT_EQ(launch.auto_sail_on, 0);
  EXPECT_EQ(launch.light_on[light_switch_mesh], 1);
  EXPECT_EQ(launch.waypoint_index, 2);
  EXPECT_NEAR(launch.waypoint_altitude[1], 12.5f, 1e-4);
  EXPECT_TRUE(at(1)->traffic_on);
  EXPECT_EQ(at(1)->dock_flags, 3);
  EXPECT_NEAR(g_scene.chase_distance, 14.5f, 1e-4);
  EXPECT_NEAR(g_world.wind_speed, 6.5f, 1e-4);
  EXPECT_EQ(g_world.sea_g, 102);
  // The sky's lighting puts the water at the tide's mean level.
  EXPECT_NEAR(g_world.water_level, 0.5f, 1e-4);
  EXPECT_STREQ(g_world.situation_file, "situations\\first.txt");
  const std::string text = text_of("situations/first.txt");
  EXPECT_NE(text.find("@\r\nNotes\r\nof two lines\r\n\r\n"), std::string::npos);
}

TEST_F(situation_apply_test, a_resumed_script_carries_on_at_its_saved_command) {
  build_live_scene(true);
  vehicle& launch = *at(0);
  launch.script.step(launch);
  ASSERT_EQ(launch.script.position, 5);
  // A script whose file has gone loads nothing and is not written back.
  at(1)->script.load("gone.txt");
  EXPECT_FALSE(at(1)->script.runs());
  ASSERT_TRUE(g_scene.save_situation("situations\\# Last Position.txt", nullptr, false));
  const std::string text = text_of("situations/# Last Position.txt");
  EXPECT_NE(text.find("patrol\t[vehicle_script]\r\n5\t[vehicle_script_pos]"), std::string::npos);
  EXPECT_EQ(text.find("gone.txt"), std::string::npos);

  ASSERT_TRUE(g_scene.load_situation("situations\\# Last Position.txt"));
  const vehicle_script& s = at(0)->script;
  EXPECT_STREQ(s.script_file, "patrol");
  EXPECT_EQ(s.length, 6);
  EXPECT_EQ(s.position, 5);
  // The bookkeeping on the way is kept: the pilot still reports, and the
  // done before the restart cleared the leg's time.
  EXPECT_TRUE(s.verbal);
  EXPECT_EQ(s.until_time, 0);
  EXPECT_FALSE(at(1)->script.runs());
  at(0)->script.step(*at(0));
  EXPECT_EQ(s.position, 0) << "the restart";
  at(0)->script.step(*at(0));
  EXPECT_EQ(s.position, 1);
}

TEST_F(situation_apply_test, a_flying_start_raises_only_a_retractable_gear) {
  ASSERT_TRUE(g_scene.add_vehicle("trainer plane"));
  ASSERT_TRUE(g_scene.add_vehicle("retractable plane"));
  for (int i = 0; i < 2; ++i) {
    at(i)->frame->set_position(40.0f * static_cast<float>(i), 400, 0);
    at(i)->frame->update_world();
    at(i)->sync_body_from_frame();
    at(i)->engine_on = 1;
  }
  ASSERT_TRUE(g_scene.save_situation("situations\\flight.txt", nullptr, false));
  ASSERT_TRUE(g_scene.load_situation("situations\\flight.txt"));
  ASSERT_EQ(g_scene.present_vehicle_count(), 2);
  EXPECT_EQ(at(0)->engine_on, 1) << "both start flying";
  EXPECT_EQ(at(1)->engine_on, 1);
  EXPECT_EQ(at(0)->gear_down, 1) << "a fixed gear stays down: its wheels are drawn";
  EXPECT_EQ(at(1)->gear_down, 0);
}

// A wreck saved with its autopilot on (as an earlier program could leave
// it) loads broken, its autopilot off.
TEST_F(situation_apply_test, a_wreck_loads_with_its_autopilot_off) {
  ASSERT_TRUE(g_scene.add_vehicle("trainer plane"));
  at(0)->frame->set_position(0, 400, 0);
  at(0)->frame->update_world();
  at(0)->sync_body_from_frame();
  // Crashes are a second apart on the frame clock.
  g_world.now_ms += 2000;
  at(0)->crash(1.5f);
  ASSERT_TRUE(at(0)->main_element->broken);
  at(0)->main_element->set_broken(false, 0);
  at(0)->main_element->set_broken(true, 12);
  at(0)->auto_pilot_on = 1;
  at(0)->ap_flags = ap_alt | ap_hdg;
  ASSERT_TRUE(g_scene.save_situation("situations\\wreck.txt", nullptr, false));
  ASSERT_NE(text_of("situations/wreck.txt").find("[vehicle_auto_flags]"), std::string::npos);
  ASSERT_TRUE(g_scene.load_situation("situations\\wreck.txt"));
  ASSERT_EQ(g_scene.present_vehicle_count(), 1);
  EXPECT_TRUE(at(0)->main_element->broken);
  EXPECT_EQ(at(0)->crashed, 1);
  EXPECT_EQ(at(0)->auto_pilot_on, 0);
}

// The lift of a balloon's envelope in the air at its height, less the
// balloon's weight, N: what the envelope's heat or gas leaves to climb with.
float spare_lift(const vehicle& v) {
  const rigid_body& e = *v.horiz_body;
  const atmosphere air = standard_atmosphere(e.position.y + g_world.origin_offset.y);
  const float gas = e.is_hot_air ? air.density * air.temperature / (e.temp_gas + celsius_zero) : e.rho_gas;
  return e.volume * (air.density - gas) * gravity_acceleration - v.total_weight;
}

// A hot-air balloon climbing under its burner, a gas balloon that has taken
// in gas and a submarine dived on part-filled tanks, saved and loaded: each
// comes back with the envelope's heat, the gas's volume or the tanks' level
// it was saved with, in lines of their own.
TEST_F(situation_apply_test, a_balloon_aloft_and_a_dived_submarine_load_as_they_were_saved) {
  struct kept_case {
    const char* name;
    float altitude;  // m
    float vertical;  // m/s
    float rigid_body::*envelope;
    float value;  // of the envelope, or the tanks' level
    const char* line;
  };
  const kept_case cases[] = {
      {"hot balloon", 317.0f, 2.5f, &rigid_body::temp_gas, 68.25f, "68.25\t[vehicle_envelope_heat]"},
      {"gas balloon", 300.0f, 0.5f, &rigid_body::volume, 3100.5f, "3100.50\t[vehicle_envelope_volume]"},
      {"sub", -20.0f, -0.5f, nullptr, 0.3f, "0.300\t[vehicle_ballast]"},
  };
  for (const kept_case& c : cases) {
    ASSERT_TRUE(g_scene.add_vehicle(c.name));
    vehicle& v = *at(g_scene.present_vehicle_count() - 1);
    v.frame->set_position(40.0f * static_cast<float>(g_scene.present_vehicle_count()), c.altitude, 0);
    v.frame->update_world();
    v.velocity = {0, c.vertical, 0};
    v.sync_body_from_frame();
    if (c.envelope)
      v.horiz_body->*c.envelope = c.value;
    else
      v.buoyancy_level = c.value;
  }
  g_scene.select_vehicle(0, 1);
  ASSERT_TRUE(g_scene.save_situation("situations\\aloft.txt", nullptr, false));
  const std::string text = text_of("situations/aloft.txt");
  ASSERT_TRUE(g_scene.load_situation("situations\\aloft.txt"));
  ASSERT_EQ(g_scene.present_vehicle_count(), 3);
  for (int i = 0; i < 3; ++i) {
    const kept_case& c = cases[i];
    SCOPED_TRACE(c.name);
    EXPECT_NE(text.find(c.line), std::string::npos) << text;
    const vehicle& v = *at(i);
    EXPECT_NEAR(v.altitude, c.altitude, 0.01f);
    if (c.envelope)
      EXPECT_NEAR(v.horiz_body->*c.envelope, c.value, 0.005f);
    else
      EXPECT_NEAR(v.buoyancy_level, c.value, 0.0005f);
  }
  EXPECT_GT(spare_lift(*at(0)), 0.0f) << "the hot balloon goes on climbing";
  EXPECT_EQ(shown_notice(), "");
}

// A file without the envelope's heat (an older save, a hand-made file)
// gives a balloon in the air the heat that holds it at its height, and a
// gas balloon the volume; one on the ground keeps the envelope it was
// built with.
TEST_F(situation_apply_test, a_balloon_in_the_air_without_its_heat_in_the_file_holds_its_height) {
  folder->write("situations/Older.txt",
                "\r\n// Korrin Situation File\r\n\r\n"
                "hot balloon\t[vehicle_name]\r\n0.000100\t[vehicle_east]\r\n0.000100\t[vehicle_north]\r\n"
                "317.00\t[vehicle_alt]\r\n1\t[vehicle_own]\r\n\r\n"
                "gas balloon\t[vehicle_name]\r\n0.000200\t[vehicle_east]\r\n0.000100\t[vehicle_north]\r\n"
                "1500.00\t[vehicle_alt]\r\n\r\n"
                "hot balloon\t[vehicle_name]\r\n0.000300\t[vehicle_east]\r\n0.000100\t[vehicle_north]\r\n"
                "0.50\t[vehicle_alt]\r\n@\r\n");
  ASSERT_TRUE(g_scene.load_situation("situations\\Older.txt"));
  ASSERT_EQ(g_scene.present_vehicle_count(), 3);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(at(i)->vehicle_name);
    EXPECT_NEAR(spare_lift(*at(i)), 0.0f, 0.001f * at(i)->total_weight) << "the envelope carries the weight";
  }
  vehicle built;
  ASSERT_TRUE(fixture_vehicle(&built, "hot balloon", 0));
  EXPECT_EQ(at(2)->horiz_body->temp_gas, built.horiz_body->temp_gas) << "on the ground, as built";
  EXPECT_EQ(shown_notice(), "");
}

// A helicopter hovering aloft, saved and loaded, starts flying with its
// rotor turning at flight speed (a tip speed of 200 m/s), as a vehicle put
// in the air on the Position page does; with the rotor stopped it fell and
// broke. One standing on the ground keeps its rotor as it was built.
TEST_F(situation_apply_test, a_helicopter_loaded_in_the_air_has_its_rotor_turning) {
  const float heights[] = {300.0f, 0.5f};
  for (float height : heights) {
    ASSERT_TRUE(g_scene.add_vehicle("helicopter"));
    vehicle& v = *at(g_scene.present_vehicle_count() - 1);
    v.frame->set_position(40.0f * static_cast<float>(g_scene.present_vehicle_count()), height, 0);
    v.frame->update_world();
    v.sync_body_from_frame();
    v.rotor_element->rotor_speed = height > 10 ? 42.0f : 0.0f;
    v.engine_on = height > 10 ? 1 : 0;
  }
  ASSERT_TRUE(g_scene.save_situation("situations\\rotor.txt", nullptr, false));
  ASSERT_TRUE(g_scene.load_situation("situations\\rotor.txt"));
  ASSERT_EQ(g_scene.present_vehicle_count(), 2);
  EXPECT_GE(at(0)->rotor_element->rotor_speed, 200.0f / 5.0f) << "rad/s";
  EXPECT_EQ(at(0)->engine_on, 1);
  EXPECT_EQ(at(1)->rotor_element->rotor_speed, 0.0f);
}

// What [vehicle_other_flags] carries: bit 0 the engine running (as the
// sample situations start the tug), 2 the lights, 4 the hook, 8 automatic
// sails off. A vehicle in the air whose engine is stopped, and one whose
// lights are off at night, load so too: the load's own start (flying with
// the engine running, lights on at night) does not replace them.
TEST_F(situation_apply_test, the_engine_and_lights_of_a_vehicle_load_as_saved_in_the_air_and_at_night) {
  struct flags_case {
    const char* name;
    float altitude;  // m
    uint8_t engine_on, lights_on;
    const char* line;  // of the file, or none
  };
  const flags_case cases[] = {
      {"trainer plane", 400.0f, 1, 1, "3\t[vehicle_other_flags]"},
      {"glide plane", 400.0f, 0, 0, "0\t[vehicle_other_flags]"},
      {"launch", 0.5f, 1, 0, "1\t[vehicle_other_flags]"},
      {"tug", 0.5f, 0, 0, "0\t[vehicle_other_flags]"},
  };
  // Near midnight, as the sky's lighting tells it each frame: the load puts
  // lights on where a file says nothing.
  g_world.time_of_day = 23.5f;
  g_scene.sky.update_lighting();
  ASSERT_EQ(g_world.night, 1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const flags_case& c = cases[i];
    ASSERT_TRUE(g_scene.add_vehicle(c.name));
    vehicle& v = *at(static_cast<int>(i));
    v.frame->set_position(40.0f * static_cast<float>(i), c.altitude, 0);
    v.frame->update_world();
    v.sync_body_from_frame();
    v.engine_on = c.engine_on;
    v.lights_on = c.lights_on;
  }
  ASSERT_TRUE(g_scene.save_situation("situations\\night.txt", nullptr, false));
  const std::string text = text_of("situations/night.txt");
  ASSERT_TRUE(g_scene.load_situation("situations\\night.txt"));
  ASSERT_EQ(g_world.night, 1) << "the load's clock is the night's too";
  ASSERT_EQ(g_scene.present_vehicle_count(), static_cast<int32_t>(std::size(cases)));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const flags_case& c = cases[i];
    SCOPED_TRACE(c.name);
    const std::string block = text.substr(text.find(std::string(c.name) + "\t[vehicle_name]"));
    EXPECT_NE(block.substr(0, block.find("\r\n\r\n")).find(c.line), std::string::npos) << block;
    EXPECT_EQ(at(static_cast<int>(i))->engine_on, c.engine_on);
    EXPECT_EQ(at(static_cast<int>(i))->lights_on, c.lights_on);
  }
}

TEST_F(situation_apply_test, start_up_resumes_the_last_position_when_it_reads) {
  const std::string departure = "\r\n\r\nlaunch\t[vehicle_name]\r\n1\t[vehicle_own]\r\n@\r\n";
  const std::string last = "\r\ntug\t[vehicle_name]\r\n@\r\n";
  struct start_case {
    const char* name;
    bool last_present, last_good, departure_present;
    const char* vehicle;  // the first vehicle after start-up; null: none applied
  };
  const start_case cases[] = {
      {"both", true, true, true, "tug"},
      {"refused last position", true, false, true, "launch"},
      {"no last position", false, false, true, "launch"},
      {"neither", false, false, false, nullptr},
  };
  for (const start_case& c : cases) {
    SCOPED_TRACE(c.name);
    g_scene.unload_scenery(true);
    fs_delete_file("situations/# Last Position.txt");
    fs_delete_file("situations/Harbour Departure.txt");
    if (c.last_present) folder->write("situations/# Last Position.txt", c.last_good ? last : "tug\t[vehicle_name]\r\n");
    if (c.departure_present) folder->write("situations/Harbour Departure.txt", departure);
    EXPECT_EQ(g_scene.load_start_situation(), c.vehicle != nullptr);
    if (c.vehicle) {
      ASSERT_EQ(g_scene.present_vehicle_count(), 1);
      EXPECT_STREQ(at(0)->vehicle_name, c.vehicle);
    } else {
      EXPECT_EQ(g_scene.present_vehicle_count(), 0);
    }
  }
}

TEST_F(situation_apply_test, a_refused_file_leaves_world_record_and_name_as_they_were) {
  const std::string good =
      "\r\n// Korrin Situation File\r\n\r\n5.050000\t[camera_east]\r\n43.050000\t[camera_north]\r\n"
      "3.00\t[wind_speed]\r\n1.00\t[wind_beta]\r\nlaunch\t[vehicle_name]\r\n5.050000\t[vehicle_east]\r\n"
      "43.050000\t[vehicle_north]\r\n1\t[vehicle_own]\r\n2\t[vehicle_dock_flags]\r\ntug\t[vehicle_name]\r\n"
      "@\r\nnotes\r\n";
  folder->write("situations/good.txt", good);
  ASSERT_TRUE(g_scene.load_situation("situations\\good.txt"));
  ASSERT_EQ(g_scene.present_vehicle_count(), 2);

  std::string many;
  for (int i = 0; i < 25; ++i) many += "tug\t[vehicle_name]\r\n";
  struct bad_case {
    const char* name;
    std::string text;
  };
  std::vector<bad_case> cases = {
      {"25 vehicles", many + "@\r\n"},
      {"no @", "tug\t[vehicle_name]\r\n"},
      {"NUL byte", std::string("tug\t[vehicle_name]\r\n\0\r\n@\r\n", 25)},
      {"dock index 16", "tug\t[vehicle_name]\r\n16\t1\t2\t3\t[vehicle_docks_pos]\r\n@\r\n"},
      {"vehicle key first", "1.0\t[vehicle_speed]\r\n@\r\n"},
      {"a path as a name", "..\t[vehicle_name]\r\n@\r\n"},
      {"long line", std::string(130, 'x') + "\r\n@\r\n"},
  };
  // The good file cut after each of its lines before "@".
  for (size_t end = good.find('\n'); end != std::string::npos && end < good.find("@\r\n"); end = good.find('\n', end + 1))
    cases.push_back({"cut", good.substr(0, end + 1)});

  const vehicle* first = at(0);
  const float wind = g_world.wind_speed;
  const mat4 camera = g_scene.world;
  for (const bad_case& c : cases) {
    SCOPED_TRACE(c.name + std::string(": ") + c.text.substr(0, 60));
    folder->write("situations/bad.txt", c.text);
    const int logged = log_count("refused at line");
    EXPECT_FALSE(g_scene.load_situation("situations\\bad.txt"));
    EXPECT_EQ(log_count("refused at line"), logged + 1);
    EXPECT_EQ(g_scene.present_vehicle_count(), 2);
    EXPECT_EQ(at(0), first);
    EXPECT_EQ(g_scene.own_vehicle, first);
    EXPECT_EQ(g_world.wind_speed, wind);
    EXPECT_EQ(std::memcmp(&g_scene.world, &camera, sizeof camera), 0);
    EXPECT_EQ(g_situation.vehicle_count, 2);
    EXPECT_STREQ(g_situation.file_path, "situations\\good.txt");
    EXPECT_STREQ(g_world.situation_file, "situations\\good.txt");
    EXPECT_NE(std::strstr(g_world.status_text, "situations/bad.txt could not be read"), nullptr) << g_world.status_text;
  }
  EXPECT_FALSE(g_scene.load_situation("situations\\missing.txt"));
  EXPECT_EQ(g_scene.present_vehicle_count(), 2);
}

// A file's weather and sea come into the ranges the weather pages allow,
// as a peer's weather does: at either end of what the reader takes (a
// magnitude under 900,000), each value the world receives is the one a
// peer's payload of the same values is held to.
TEST_F(situation_apply_test, weather_values_from_a_file_are_held_to_what_the_pages_allow) {
  for (const float v : {899999.0f, -899999.0f}) {
    SCOPED_TRACE(v);
    char text[1024];
    std::snprintf(text, sizeof text,
                  "\r\n// Korrin Situation File\r\n\r\n%.0f\t[time_of_day]\r\n%.0f\t[time_offset]\r\n"
                  "%.0f\t[fog_alt]\r\n%.0f\t[cloud_base]\r\n%.0f\t[low_clouds]\r\n%.0f\t[fog_air]\r\n"
                  "%.0f\t[wind_beta]\r\n%.0f\t[wind_speed]\r\n%.0f\t[current_beta]\r\n%.0f\t[current_speed]\r\n"
                  "%.0f\t%.0f\t%.0f\t%.0f\t[sea]\r\n%.0f\t%.0f\t%.0f\t[waves]\r\n%.0f\t%.0f\t%.0f\t[tide]\r\n"
                  "%.0f\t%.0f\t%.0f\t0\t[precipitation]\r\n@\r\n",
                  v, v, v, v, v, v, v, v, v, v, v, v, v, v, v, v, v, v, v, v, v, v, v);
    folder->write("situations/extremes.txt", text);
    g_scene.sky.rain.set_intensity(0.5f);
    g_world.sea_r = 7;
    ASSERT_TRUE(g_scene.load_situation("situations\\extremes.txt"));

    // The same values from a peer; the current travels as its two parts.
    weather_payload sent;
    sent.header = netplay_weather;
    for (float weather_payload::*f :
         {&weather_payload::time_of_day, &weather_payload::time_offset, &weather_payload::wind_direction,
          &weather_payload::wind_speed, &weather_payload::fog_air, &weather_payload::fog_sea,
          &weather_payload::cloud_cover, &weather_payload::fog_alt, &weather_payload::cloud_base,
          &weather_payload::rain, &weather_payload::sea_r, &weather_payload::k_swell, &weather_payload::k_bump,
          &weather_payload::wave_height, &weather_payload::water_level})
      sent.*f = v;
    sent.current_x = v * std::sin(v);
    sent.current_z = v * std::cos(v);
    uint8_t bytes[netplay_max_payload];
    const size_t n = encode_payload(sent, bytes);
    weather_payload held;
    ASSERT_TRUE(decode_payload(bytes, n, &held));

    const scene_proxie& w = g_world;
    EXPECT_EQ(w.time_of_day, held.time_of_day);
    EXPECT_EQ(w.time_offset, held.time_offset);
    EXPECT_EQ(w.fog_alt, held.fog_alt);
    EXPECT_EQ(w.cloud_base, held.cloud_base);
    EXPECT_EQ(g_scene.sky.clouds.get_cover(), held.cloud_cover);
    EXPECT_EQ(w.fog_air, held.fog_air);
    EXPECT_EQ(w.fog_sea, held.fog_sea);
    EXPECT_EQ(w.wind_speed, held.wind_speed);
    EXPECT_EQ(w.wind_direction, held.wind_direction);
    EXPECT_EQ(w.current_x, held.current_x);
    EXPECT_EQ(w.current_z, held.current_z);
    EXPECT_EQ(g_scene.terrain.wave_height, held.wave_height);
    EXPECT_EQ(g_scene.terrain.k_swell, held.k_swell);
    // The wave height sets the bump by the wind.
    EXPECT_EQ(g_scene.terrain.k_bump, std::min(1.0f, held.wind_speed / 20));
    // The mean level takes the range of the actual one, which the sky's
    // lighting then puts at it; the tide's amplitude, the advanced page's.
    EXPECT_EQ(w.tide_alt, held.water_level);
    EXPECT_EQ(w.water_level, held.water_level);
    EXPECT_GE(w.tide_amp, control_value(tide_amplitude_control, 0));
    EXPECT_LE(w.tide_amp, control_value(tide_amplitude_control, 255));
    // Colours and precipitation below 0 are no values: those stay.
    EXPECT_EQ(w.sea_r, v > 0 ? sea_channel_from_wire(held.sea_r) : 7);
    EXPECT_NEAR(g_scene.sky.rain.intensity(), v > 0 ? held.rain : 0.5f, 0.01f);
  }
}

// A camera place outside the world is no place to stand: the camera keeps
// the longitude, latitude or altitude such a file gives it, as a peer's
// camera message with that place is refused. Heights run from the deepest
// sea to an earth radius above it.
TEST_F(situation_apply_test, a_camera_place_outside_the_world_leaves_the_camera_where_it_stood) {
  for (const float v : {899999.0f, -899999.0f}) {
    SCOPED_TRACE(v);
    const float height = v > 0 ? 1.0e7f : v;
    g_world.camera_east = 5.05f;
    g_world.camera_north = 43.05f;
    const float altitude = g_scene.local_y() + g_world.origin_offset.y;
    char text[512];
    std::snprintf(text, sizeof text,
                  "\r\n// Korrin Situation File\r\n\r\n%.0f\t[camera_east]\r\n%.0f\t[camera_north]\r\n"
                  "%.0f\t[camera_alt]\r\n@\r\n",
                  v, v, height);
    folder->write("situations/far_camera.txt", text);
    ASSERT_TRUE(g_scene.load_situation("situations\\far_camera.txt"));
    EXPECT_EQ(g_world.camera_east, 5.05f);
    EXPECT_EQ(g_world.camera_north, 43.05f);
    EXPECT_NEAR(g_scene.local_y() + g_world.origin_offset.y, altitude, 1.0f);
    EXPECT_FALSE(netplay_place_in_world(v, 0, 0));
    EXPECT_FALSE(netplay_place_in_world(0, v, 0));
    EXPECT_FALSE(netplay_place_in_world(0, 0, height));
  }
}

// The keys of the scene beside the vehicles' entries at the ends of what
// the reader takes (a magnitude under 900,000): the on-board camera's place
// stays within the user's vehicle (its model's box grown by a metre),
// the chase distance within the chase camera's 5 m to 1 km, the look angles
// within half a turn either way as the look keys keep them, and thunder on
// or off. Values as the sample situations and the program's saves hold them
// are taken as written.
TEST_F(situation_apply_test, scene_keys_at_the_readers_ends_come_into_their_ranges) {
  auto load = [this](const char* lines) {
    std::string text = "\r\n// Korrin Situation File\r\n\r\n";
    text += lines;
    text += "launch\t[vehicle_name]\r\n5.05\t[vehicle_east]\r\n43.05\t[vehicle_north]\r\n1\t[vehicle_own]\r\n@\r\n";
    folder->write("situations/ends.txt", text);
    g_scene.sky.thunder = 0;
    return g_scene.load_situation("situations\\ends.txt");
  };
  char lines[512];
  for (const char* v : {"899999", "-899999"}) {
    SCOPED_TRACE(v);
    std::snprintf(lines, sizeof lines, "%s\t%s\t%s\t[camera_pos]\r\n1\t[camera_upright]\r\n%s\t[thunder]\r\n", v, v,
                  v, v);
    ASSERT_TRUE(load(lines));
    ASSERT_NE(g_scene.own_vehicle, nullptr);
    const frame& eye = *g_scene.own_vehicle->view_frame;
    const float least[3] = {-2.5f, -1.5f, -4.0f}, most[3] = {2.5f, 3.5f, 4.0f};
    const float at[3] = {eye.local_x(), eye.local_y(), eye.local_z()};
    for (int k = 0; k < 3; ++k) {
      EXPECT_GE(at[k], least[k]) << "the on-board camera's place, axis " << k;
      EXPECT_LE(at[k], most[k]) << "the on-board camera's place, axis " << k;
    }
    EXPECT_EQ(g_scene.sky.thunder, v[0] == '-' ? 0 : 1) << "thunder is on or off; below 0 it is not given";

    // The look angles count behind a chased vehicle.
    std::snprintf(lines, sizeof lines, "%s\t[chase_dist]\r\n%s\t[camera_alfa]\r\n%s\t[camera_beta]\r\n", v, v, v);
    ASSERT_TRUE(load(lines));
    EXPECT_GE(g_scene.chase_distance, 5.0f) << "the chase distance";
    EXPECT_LE(g_scene.chase_distance, 1000.0f) << "the chase distance";
    for (const float a : {g_scene.look_pitch, g_scene.look_heading, g_scene.pointer.look_pitch,
                          g_scene.pointer.look_heading}) {
      EXPECT_GE(a, -3.1415927f) << "a look angle";
      EXPECT_LE(a, 3.1415927f) << "a look angle";
    }
  }

  ASSERT_TRUE(load("0.50\t1.75\t-1.25\t[camera_pos]\r\n1\t[camera_upright]\r\n1\t[thunder]\r\n"));
  const frame& eye = *g_scene.own_vehicle->view_frame;
  EXPECT_EQ(eye.local_x(), 0.5f);
  EXPECT_EQ(eye.local_y(), 1.75f);
  EXPECT_EQ(eye.local_z(), -1.25f);
  EXPECT_EQ(g_scene.sky.thunder, 1);
  ASSERT_TRUE(load("18.000000\t[chase_dist]\r\n-0.25\t[camera_alfa]\r\n2.50\t[camera_beta]\r\n"));
  EXPECT_EQ(g_scene.chase_distance, 18.0f);
  EXPECT_EQ(g_scene.look_pitch, -0.25f);
  EXPECT_EQ(g_scene.look_heading, 2.5f);
}

// What a situation names but the world cannot take is told in one notice,
// as the program's other refusals are, with the situation's file as this
// system spells its path; the cruise goes on with what could be loaded.
TEST_F(situation_apply_test, what_a_situation_leaves_out_is_told_in_one_notice_naming_the_file) {
  folder->write("situations/Left Out.txt",
                "\r\n// Korrin Situation File\r\n\r\n"
                "launch\t[vehicle_name]\r\n5.05\t[vehicle_east]\r\n43.05\t[vehicle_north]\r\n1\t[vehicle_own]\r\n"
                "lap.rep\t[vehicle_replay]\r\n\r\n"
                "Harbour Tugg\t[vehicle_name]\r\n5.051\t[vehicle_east]\r\n43.05\t[vehicle_north]\r\n\r\n"
                "tug\t[vehicle_name]\r\n5.052\t[vehicle_east]\r\n43.05\t[vehicle_north]\r\n"
                "gone.txt\t[vehicle_script]\r\n\r\n"
                "far\t[vehicle_name]\r\n400\t[vehicle_east]\r\n43.05\t[vehicle_north]\r\n@\r\n");
  g_app.log_text[0] = '\0';
  ASSERT_TRUE(g_scene.load_situation("situations\\Left Out.txt"));
  ASSERT_EQ(g_scene.present_vehicle_count(), 2) << "the cruise goes on with the launch and the tug";
  EXPECT_EQ(g_scene.own_vehicle, at(0));
  const std::string notice = shown_notice();
  for (const char* named : {"situations/Left Out.txt", "Harbour Tugg", "lap.rep", "gone.txt", "far"})
    EXPECT_NE(notice.find(named), std::string::npos) << named << " in \"" << notice << "\"";
  EXPECT_EQ(notice.find('\\'), std::string::npos) << "paths as this system spells them: " << notice;
  EXPECT_GE(log_count("Harbour Tugg"), 1) << "and the log has it";
  EXPECT_GE(log_count("gone.txt"), 1);

  // A situation that loads whole tells nothing.
  folder->write("situations/Whole.txt", "\r\nlaunch\t[vehicle_name]\r\n1\t[vehicle_own]\r\n@\r\n");
  ASSERT_TRUE(g_scene.load_situation("situations\\Whole.txt"));
  EXPECT_EQ(shown_notice(), "");
}

// A hand-edited situation whose camera stands far from the user's vehicle:
// the view goes to the vehicle, and so do the time zone and the camera's
// place from the load on. The clock the file sets is the vehicle's local
// time, and the first frames leave it there.
TEST_F(situation_apply_test, a_camera_far_from_the_users_vehicle_takes_the_vehicles_time_zone) {
  folder->write("situations/Far Camera.txt",
                "\r\n// Korrin Situation File\r\n\r\n-120.500000\t[camera_east]\r\n43.050000\t[camera_north]\r\n"
                "10.05\t[time_of_day]\r\n1\t[daylight_saving]\r\n"
                "launch\t[vehicle_name]\r\n5.050000\t[vehicle_east]\r\n43.050000\t[vehicle_north]\r\n"
                "1\t[vehicle_own]\r\n@\r\n");
  ASSERT_TRUE(g_scene.load_situation("situations\\Far Camera.txt"));
  ASSERT_EQ(g_scene.own_vehicle, at(0));
  EXPECT_EQ(g_world.camera_east, 5.05f) << "where the camera is put";
  EXPECT_EQ(g_world.time_zone, 1) << "5.05 E lies in zone 0; an hour of daylight saving";
  for (int f = 0; f < 3; ++f) g_scene.update();
  EXPECT_NEAR(g_world.camera_east, 5.05f, 1e-3f);
  EXPECT_NEAR(g_world.time_of_day, 10.05f, 1e-3f) << "the file's clock, not moved by eight zones";
}

// A camera place far from the user's vehicle, or outside the world, gives
// way to the vehicle's: the notice names it beside the values held, here
// the wind. One within the chase camera's reach of the vehicle is the
// file's.
TEST_F(situation_apply_test, a_camera_place_the_load_replaces_is_named_in_its_notice) {
  struct place_case {
    const char* east;
    const char* north;
    const char* told;  // none: the place is taken
  };
  const place_case cases[] = {
      {"-120.500000", "-60.250000",
       "the camera's place: it lies far from the user's vehicle; the camera stands by launch"},
      {"400.000000", "43.050000", "the camera's place: it lies outside the world; the camera stands by launch"},
      {"5.051000", "43.050000", nullptr},
  };
  for (const place_case& c : cases) {
    SCOPED_TRACE(c.east);
    folder->write("situations/Camera Place.txt",
                  std::string("\r\n// Korrin Situation File\r\n\r\n") + c.east + "\t[camera_east]\r\n" + c.north +
                      "\t[camera_north]\r\n257.20\t[wind_speed]\r\n1.00\t[wind_beta]\r\n"
                      "launch\t[vehicle_name]\r\n5.050000\t[vehicle_east]\r\n43.050000\t[vehicle_north]\r\n"
                      "1\t[vehicle_own]\r\n@\r\n");
    ASSERT_TRUE(g_scene.load_situation("situations\\Camera Place.txt"));
    const std::string notice = shown_notice();
    EXPECT_NE(notice.find("wind speed 500.3 kt: held to 49.6 kt"), std::string::npos) << notice;
    if (c.told) {
      EXPECT_EQ(g_world.camera_east, 5.05f) << "the camera stands by the launch";
      EXPECT_EQ(g_world.camera_north, 43.05f);
      EXPECT_NE(notice.find(std::string("was loaded without:\n") + c.told + "\n"), std::string::npos) << notice;
    } else {
      EXPECT_EQ(g_world.camera_east, 5.051f);
      EXPECT_EQ(notice.find("the camera's place"), std::string::npos) << notice;
    }
  }
}

// Values the load holds to their ranges are named in its notice, under
// what it left out, as it names a vehicle it could not find. The box holds
// whole lines, the last counting those only the log has. The values the
// program itself writes, a calm sea among them, load without a notice.
TEST_F(situation_apply_test, values_held_to_their_ranges_are_named_in_the_loads_notice) {
  const std::string launch =
      "launch\t[vehicle_name]\r\n5.050000\t[vehicle_east]\r\n43.050000\t[vehicle_north]\r\n1\t[vehicle_own]\r\n"
      "5.060000\t43.060000\t0.000000\t[vehicle_waypoint]\r\n";
  const std::string far_waypoint = "-85.000000\t175.000000\t0.000000\t[vehicle_waypoint]\r\n";
  folder->write("situations/Hand Edited.txt",
                "\r\n// Korrin Situation File\r\n\r\n257.20\t[wind_speed]\r\n1.00\t[wind_beta]\r\n" + launch +
                    far_waypoint + "@\r\n");
  ASSERT_TRUE(g_scene.load_situation("situations\\Hand Edited.txt"));
  EXPECT_EQ(g_world.wind_speed, control_value(wind_speed_control, 255));
  EXPECT_EQ(at(0)->waypoint_count, 2) << "the route keeps its letters";
  EXPECT_EQ(shown_notice(),
            g_app.product_name + std::string(" - Load Situation: situations/Hand Edited.txt was loaded with values "
                                             "held to their ranges:\nwind speed 500.3 kt: held to 49.6 kt\n"
                                             "waypoint B of launch at 175.0000 N: outside the world, held to "
                                             "90.0000 N"));

  std::string many = "\r\n// Korrin Situation File\r\n\r\n" + launch + "200.00\t[vehicle_speed]\r\n";
  for (int k = 0; k < 12; ++k) many += far_waypoint;
  many += "\r\nHarbour Tugg\t[vehicle_name]\r\n5.051\t[vehicle_east]\r\n43.05\t[vehicle_north]\r\n@\r\n";
  folder->write("situations/Held.txt", many);
  g_app.log_text[0] = '\0';
  ASSERT_TRUE(g_scene.load_situation("situations\\Held.txt"));
  const std::string notice = shown_notice();
  EXPECT_NE(notice.find("Load Situation: situations/Held.txt was loaded without:\nvehicle Harbour Tugg: not found "
                        "in your vehicles\nand with values held to their ranges:\n"),
            std::string::npos)
      << notice;
  EXPECT_GE(log_count("Held: speed of launch 389.0 kt: held to 97.2 kt"), 1) << "a boat's speed";
  const size_t more = notice.rfind("\nand ");
  ASSERT_NE(more, std::string::npos) << notice;
  EXPECT_EQ(notice.substr(notice.find(" more in Logfile.txt", more)), " more in Logfile.txt");
  const std::string shown = notice.substr(0, more);
  for (size_t at = shown.find("\nwaypoint "); at != std::string::npos; at = shown.find("\nwaypoint ", at + 1)) {
    const size_t end = shown.find('\n', at + 1);
    const std::string line = shown.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    EXPECT_GE(log_count(("Held: " + line + "\n").c_str()), 1) << "a whole line: " << line;
  }

  // A file of the scene's writer, its values on their written precision,
  // with no wind and no waves.
  build_live_scene(true);
  // A replay that is not there would be told as left out.
  at(2)->replay_file[0] = '\0';
  g_world.set_wind(0, 1.25f);
  g_scene.terrain.wave_height = 0;
  ASSERT_TRUE(g_scene.save_situation("situations\\Calm.txt", nullptr, false));
  ASSERT_TRUE(g_scene.load_situation("situations\\Calm.txt"));
  EXPECT_EQ(g_scene.terrain.wave_height, 0.0f) << "a calm sea stays calm";
  EXPECT_EQ(shown_notice(), "");

  // A daylight saving outside the clock's reach is left out, and told.
  folder->write("situations/Saving.txt",
                "\r\n// Korrin Situation File\r\n\r\n9\t[daylight_saving]\r\n" + launch + "@\r\n");
  ASSERT_TRUE(g_scene.load_situation("situations\\Saving.txt"));
  EXPECT_NE(shown_notice().find("was loaded without:\ndaylight saving 9 h: outside -5..5"), std::string::npos);
}

// A scenery whose elevation matrix is cut short cannot be loaded: the
// cruise runs on the plain globe without its land and objects, and the
// notice says so, naming the file that was refused.
TEST_F(situation_apply_test, a_scenery_whose_elevation_file_is_cut_short_is_told_as_left_out) {
  ASSERT_TRUE(fs_create_directories("scenery/Cut"));
  const std::string header =
      "file_title             = plain\ndata_format            = int16\nmap_projection         = Lat/Lon\n"
      "left_map_x             = 5.000000\nlower_map_y            = 43.000000\nright_map_x            = 5.100000\n"
      "upper_map_y            = 43.100000\nnumber_of_rows         = 4\nnumber_of_columns      = 4\n"
      "elev_m_unit            = meters\nelev_m_minimum         = -64\nelev_m_maximum         = 1024\n"
      "elev_m_missing_flag    = -9999\n";
  folder->write("scenery/Cut/cut.hdr", header);
  // 15 heights of the 16 the header counts.
  folder->write("scenery/Cut/cut.bin", std::string(30, '\x07'));
  g_world.scenery_count = 1;
  std::snprintf(g_world.scenery_names[0].data(), g_world.scenery_names[0].size(), "%s", "Cut");
  g_world.left_map_x[0] = 5.0f;
  g_world.right_map_x[0] = 5.1f;
  g_world.lower_map_y[0] = 43.0f;
  g_world.upper_map_y[0] = 43.1f;
  g_scene_services.change_scenery = real_scene_services().change_scenery;
  folder->write("situations/Cut Land.txt",
                "\r\nCut\t[scenery_name]\r\n5.05\t[camera_east]\r\n43.05\t[camera_north]\r\n"
                "launch\t[vehicle_name]\r\n5.05\t[vehicle_east]\r\n43.05\t[vehicle_north]\r\n1\t[vehicle_own]\r\n"
                "@\r\n");
  ASSERT_TRUE(g_scene.load_situation("situations\\Cut Land.txt"));
  EXPECT_EQ(g_world.scenery_loaded, 0);
  EXPECT_EQ(g_scene.present_vehicle_count(), 1) << "the cruise goes on";
  const std::string notice = shown_notice();
  for (const char* named : {"situations/Cut Land.txt", "scenery/Cut/cut.bin", "Cut"})
    EXPECT_NE(notice.find(named), std::string::npos) << named << " in \"" << notice << "\"";
  EXPECT_EQ(notice.find('\\'), std::string::npos) << notice;
  g_world.scenery_count = 0;
}

TEST_F(situation_apply_test, applying_one_situation_twenty_times_keeps_the_world_the_same_size) {
  build_live_scene(true);
  ASSERT_TRUE(g_scene.save_situation("situations\\first.txt", nullptr, false));
  ASSERT_TRUE(g_scene.load_situation("situations\\first.txt"));
  const int frames = count_frames(g_scene.objects) + count_frames(g_scene.managed) + count_frames(g_scene.effects);
  const int32_t vehicles = g_scene.vehicle_count;
  for (int k = 0; k < 20; ++k) {
    ASSERT_TRUE(g_scene.load_situation("situations\\first.txt"));
    ASSERT_EQ(count_frames(g_scene.objects) + count_frames(g_scene.managed) + count_frames(g_scene.effects), frames)
        << k;
    ASSERT_EQ(g_scene.vehicle_count, vehicles);
  }
}

TEST_F(situation_apply_test, the_writer_keeps_quiet_where_it_must_and_keeps_the_old_file_on_failure) {
  build_live_scene(false);
  struct quiet_case {
    const char* name;
    uint8_t* flag;
  };
  for (const quiet_case& c : {quiet_case{"start screen", &g_app.at_start_screen}, quiet_case{"minimised", &g_app.halted}}) {
    SCOPED_TRACE(c.name);
    *c.flag = 1;
    EXPECT_FALSE(g_scene.save_situation("situations\\quiet.txt", nullptr, true));
    EXPECT_FALSE(fs_exists("situations/quiet.txt"));
    *c.flag = 0;
  }
  folder->write("situations/kept.txt", "old");
  ASSERT_TRUE(fs_set_read_only("situations/kept.txt", true));
  EXPECT_FALSE(g_scene.save_situation("situations\\kept.txt", nullptr, false));
  EXPECT_EQ(text_of("situations/kept.txt"), "old");
  EXPECT_GE(log_count("could not be written"), 1);
  fs_set_read_only("situations/kept.txt", false);
  EXPECT_FALSE(g_scene.save_situation("no such folder\\x.txt", nullptr, false));
}

TEST_F(situation_apply_test, a_vehicle_name_that_would_not_read_back_is_left_out_and_the_tows_follow) {
  build_live_scene(true);
  std::snprintf(at(0)->vehicle_name, sizeof at(0)->vehicle_name, "a[b");
  at(1)->tow_cable->attached_body = at(2)->hook_cable;
  ASSERT_TRUE(g_scene.save_situation("situations\\first.txt", nullptr, false));
  const std::string text = text_of("situations/first.txt");
  EXPECT_EQ(text.find("a[b"), std::string::npos);
  // The tug and the plane are the file's vehicles 0 and 1.
  EXPECT_NE(text.find("0\t[tow_index]\r\n1\t[index_tow]"), std::string::npos);
  EXPECT_GE(log_count("cannot be saved"), 1);
}

TEST_F(situation_apply_test, auto_save_writes_a_readable_file_and_shows_only_written_ones) {
  build_live_scene(true);
  g_app.auto_save = 1;
  g_scene_services.update_frame_timer = [] {};
  g_scene_services.save_situation = real_scene_services().save_situation;
  g_world.set_status_text("before");
  g_world.now_ms = 1000;
  g_scene.update();
  EXPECT_FALSE(fs_exists("situations/# Last Position.txt"));
  g_world.now_ms = 11001;
  g_scene.update();
  EXPECT_EQ(std::string(g_world.status_text).rfind("Auto Save ", 0), 0u) << g_world.status_text;
  situation back;
  ASSERT_TRUE(back.read("situations\\# Last Position.txt"));
  EXPECT_EQ(back.vehicle_count, 3);
  EXPECT_EQ(back.own_index, 0);

  // A file that cannot be replaced stays, and nothing is shown.
  const std::string old = text_of("situations/# Last Position.txt");
  ASSERT_TRUE(fs_set_read_only("situations/# Last Position.txt", true));
  at(0)->speed = 7.0f;
  g_world.set_status_text("before");
  g_world.now_ms = 21002;
  g_scene.update();
  EXPECT_STREQ(g_world.status_text, "before");
  EXPECT_EQ(text_of("situations/# Last Position.txt"), old);
  fs_set_read_only("situations/# Last Position.txt", false);
}

TEST_F(situation_apply_test, ending_a_cruise_keeps_the_last_position_with_its_scenery_note) {
  build_live_scene(true);
  std::snprintf(g_world.scenery_name, sizeof g_world.scenery_name, "%s", "Bay");
  g_world.end_cruise();
  const std::string text = text_of("situations/# Last Position.txt");
  EXPECT_NE(text.find("@\r\nSaved in the Bay scenery\r\n\r\n"), std::string::npos) << text;
}

// A world broken by values that are not numbers or infinite, as the last
// position of a runaway simulation rate was: the save (the last position's
// own path) writes none of them. A vehicle whose frame is nowhere is
// written where its body last was a number, one never a number is left
// out with the tows following, and the file loads into a finite world.
TEST_F(situation_apply_test, a_save_of_a_world_with_values_that_are_not_numbers_holds_none) {
  build_live_scene(true);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  vehicle& launch = *at(0);
  const vec3 good = launch.frame->world_position();
  // The body's step notes where it was a number before it moves.
  launch.main_element->update();
  launch.frame->set_position(nan, nan, nan);
  launch.frame->update_world();
  launch.heading = nan;
  launch.speed = inf;
  launch.fuel_left = nan;
  launch.main_sail_angle = -inf;
  launch.waypoint_altitude[0] = nan;
  vehicle& plane = *at(2);
  plane.frame->set_position(nan, 0, nan);
  plane.frame->update_world();
  plane.main_element->last_finite_position = {nan, nan, nan};
  scene_proxie& w = g_world;
  const int32_t zone = w.time_zone;
  w.time_of_day = nan;
  w.set_wind(nan, 1.0f);
  w.fog_air = inf;
  w.current_x = nan;
  w.tide_alt = -inf;
  g_scene.terrain.wave_height = nan;
  w.camera_east = nan;
  g_scene.chase_distance = nan;
  g_scene.look_heading = inf;

  ASSERT_TRUE(g_scene.save_situation("situations\\# Last Position.txt", nullptr, false));
  const std::string text = text_of("situations/# Last Position.txt");
  for (const char* word : {"nan", "inf", "NAN", "INF"}) EXPECT_EQ(text.find(word), std::string::npos) << word;
  float east = 0, north = 0;
  w.grid_to_geo(&east, &north, good.x + w.origin_offset.x, good.z + w.origin_offset.z);
  char place[64];
  std::snprintf(place, sizeof place, "%8.6f\t[vehicle_east]\r\n%8.6f\t[vehicle_north]", static_cast<double>(east),
                static_cast<double>(north));
  EXPECT_NE(text.find(place), std::string::npos) << text;
  EXPECT_EQ(text.find("trainer plane"), std::string::npos);
  EXPECT_EQ(text.find("[time_of_day]"), std::string::npos) << "a value left out keeps the world's";
  EXPECT_NE(text.find("0\t[tow_index]\r\n1\t[index_tow]"), std::string::npos);

  ASSERT_TRUE(g_scene.load_situation("situations\\# Last Position.txt"));
  ASSERT_EQ(g_scene.present_vehicle_count(), 2);
  // A camera written nowhere stands by the launch it goes to, in its zone.
  EXPECT_TRUE(std::isfinite(w.camera_east));
  EXPECT_EQ(w.time_zone, w.camera_time_zone(zone + 100));
  EXPECT_NEAR(at(0)->frame->world_x(), good.x, 0.5f);
  EXPECT_NEAR(at(0)->frame->world_z(), good.z, 0.5f);
  for (int i = 0; i < 2; ++i) {
    const vec3 p = at(i)->frame->world_position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << i;
  }
}

class situation_picture_test : public situation_apply_test {
 protected:
  std::unique_ptr<null_device_session> device;
  void SetUp() override {
    situation_apply_test::SetUp();
    device = std::make_unique<null_device_session>(320, 240);
    g_app.present_parameters.back_buffer_width = 320;
    g_app.present_parameters.back_buffer_height = 240;
  }
  void TearDown() override {
    gfx_reset_test_hooks();
    device.reset();
    situation_apply_test::TearDown();
  }
};

TEST_F(situation_picture_test, a_view_that_could_not_be_drawn_leaves_no_picture_and_says_so) {
  // The picture's texture is made, but its depth buffer, and so its
  // renderer, cannot be.
  gfx_hooks().refused_formats[0] = FMT_D24S8;
  EXPECT_TRUE(g_scene.save_situation("situations\\blind.txt", nullptr, true)) << "the text is written";
  EXPECT_TRUE(fs_exists("situations/blind.txt"));
  EXPECT_FALSE(fs_exists("situations/blind.jpg"));
  EXPECT_EQ(log_count("Picture situations\\blind.jpg could not be saved"), 1);
}

TEST_F(situation_picture_test, the_picture_replaces_only_a_final_txt) {
  struct picture_case {
    const char* path;      // saved with a picture
    const char* picture;   // made beside it; null: none
    const char* not_made;  // must not exist afterwards
  };
  const picture_case cases[] = {
      {"situations\\plain.txt", "situations/plain.jpg", nullptr},
      {"situations\\a.txt.txt", "situations/a.txt.jpg", "situations/a.jpg.txt"},
      {"situations\\notes.txt.bak", nullptr, "situations/notes.jpg.bak"},
      {"situations\\bare", nullptr, "situations/bare.jpg"},
  };
  for (const picture_case& c : cases) {
    SCOPED_TRACE(c.path);
    ASSERT_TRUE(g_scene.save_situation(c.path, nullptr, true));
    if (c.picture) {
      std::string bytes;
      ASSERT_TRUE(fs_read_whole_file(c.picture, bytes));
      ASSERT_GT(bytes.size(), 2u);
      EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);  // a JPEG
      EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xD8);
    }
    if (c.not_made) {
      EXPECT_FALSE(fs_exists(c.not_made));
    }
  }
  // Nothing at all when the text could not be written.
  EXPECT_FALSE(g_scene.save_situation("no such folder\\x.txt", nullptr, true));
  EXPECT_FALSE(fs_exists("no such folder/x.jpg"));
}

TEST_F(situation_picture_test, the_loaded_situation_gets_a_copy_only_when_it_has_no_picture) {
  folder->write("situations/loaded.txt", "\r\n5.05\t[camera_east]\r\n@\r\n");
  ASSERT_TRUE(g_scene.load_situation("situations\\loaded.txt"));
  ASSERT_TRUE(g_scene.save_situation("situations\\# Last Position.txt", nullptr, true));
  std::string copy, last;
  ASSERT_TRUE(fs_read_whole_file("situations/loaded.jpg", copy));
  ASSERT_TRUE(fs_read_whole_file("situations/# Last Position.jpg", last));
  EXPECT_EQ(copy, last);
  // An existing picture stays.
  folder->write("situations/loaded.jpg", "mine");
  ASSERT_TRUE(g_scene.save_situation("situations\\# Last Position.txt", nullptr, true));
  EXPECT_EQ(text_of("situations/loaded.jpg"), "mine");
}

TEST_F(situation_apply_test, the_editors_start_applies_the_edited_record_unsaved) {
  situation s;
  default_situation(s);
  for (int i = 0; i < 2; ++i) {
    std::snprintf(s.vehicle_name[static_cast<size_t>(i)].data(), situation_name_size, "%s", i ? "tug" : "launch");
    s.vehicle_east[static_cast<size_t>(i)] = 5.05f + 0.01f * static_cast<float>(i);
    s.vehicle_north[static_cast<size_t>(i)] = 43.05f;
  }
  s.vehicle_count = 2;
  s.own_index = 0;
  ASSERT_TRUE(write_situation(s, "situations\\Edited.txt", "Two boats"));
  const std::string saved = text_of("situations/Edited.txt");
  std::snprintf(g_situation.situation_name, situation_name_size, "%s", "Edited");
  // The page's size: the screen's half-width and half-height in GUI units.
  const float scale_x = g_overlay.base_text_scale_x, scale_y = g_overlay.base_text_scale_y;
  g_overlay.base_text_scale_x = 2.0f;
  g_overlay.base_text_scale_y = 1.5f;
  gui root;
  root.kind = wk_panel;
  root.open_page(situation_editor_page);
  gui_window* page = root.find_page(situation_editor_page);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(g_situation.vehicle_count, 2);
  auto frames = [page] {
    for (int i = 0; i < 3; ++i) page->handler(page, event_frame);
  };
  auto press = [page](int32_t command) {
    page->set_pressed_rect(page->rect_slot(1, command));
    page->handler(page, event_click);
  };
  auto drag = [](gui_window* host, gui_window* slider, float value) {
    ASSERT_NE(slider, nullptr);
    slider->set_slider_value(value);
    host->set_active_child(slider);
    host->handler(host, event_child_dragged);
  };
  frames();

  // The tug's row makes it the user's and the selected vehicle; it is
  // turned, moved to one cursor point and given a waypoint at another.
  gui_window* vehicle_rows = page->child_slot(0, 1);
  ASSERT_NE(vehicle_rows, nullptr);
  vehicle_rows->select_list_item(1);
  page->set_active_child(vehicle_rows);
  page->handler(page, event_child_pressed);
  frames();
  drag(page, page->child_slot(0, 4), 64);
  const float tug_heading = 6.2831855f * 64 / 255;
  g_situation.cursor_east = 5.07f;
  g_situation.cursor_north = 43.03f;
  press(16);  // Move To Point
  g_situation.cursor_east = 5.08f;
  g_situation.cursor_north = 43.02f;
  press(13);  // Add Waypoint
  // The weather child: the time of day, the wind's direction and speed.
  gui_window* weather = page->child_slot(0, 2);
  ASSERT_NE(weather, nullptr);
  drag(weather, weather->child_slot(0, slot_time_of_day), 170);
  drag(weather, weather->child_slot(0, slot_wind_from), 64);
  drag(weather, weather->child_slot(0, slot_wind_speed), 120);
  const float hours = control_value(target_time_control, 170);
  const float wind = control_value(wind_speed_control, 120);
  ASSERT_NE(hours, s.time_of_day);
  ASSERT_NE(wind, s.wind_speed);

  g_app.at_start_screen = 1;
  press(8);  // Start
  EXPECT_EQ(g_overlay.gui_command, 1);
  EXPECT_EQ(g_app.at_start_screen, 0);
  ASSERT_EQ(g_scene.present_vehicle_count(), 2);
  const vehicle& tug = *at(1);
  EXPECT_STREQ(tug.vehicle_name, "tug");
  EXPECT_EQ(g_scene.own_vehicle, at(1)) << "the user's vehicle as chosen on the page";
  EXPECT_NEAR(tug.heading, tug_heading, 1e-5);
  float x = 0, z = 0;
  g_world.geo_to_world(5.07f, 43.03f, &x, &z);
  EXPECT_NEAR(tug.frame->local_x(), x, 0.01);
  EXPECT_NEAR(tug.frame->local_z(), z, 0.01);
  ASSERT_EQ(tug.waypoint_count, 1);
  EXPECT_FLOAT_EQ(tug.waypoint_east[0], 5.08f);
  EXPECT_FLOAT_EQ(tug.waypoint_north[0], 43.02f);
  EXPECT_EQ(tug.waypoint_index, 1);
  EXPECT_FLOAT_EQ(g_world.time_of_day, hours);
  EXPECT_FLOAT_EQ(g_world.wind_speed, wind);
  EXPECT_EQ(text_of("situations/Edited.txt"), saved) << "Start saves nothing";
  root.clear();
  g_overlay.gui_command = 0;
  g_overlay.base_text_scale_x = scale_x;
  g_overlay.base_text_scale_y = scale_y;
}

}  // namespace
