/*
 * Puts vehicles into a stubbed world and checks the state that placing, spawning, fuelling, replay
 * loading and control sending leave behind. Replay bytes are built in memory, written under the
 * fixture's root and loaded back through a backslash path relative to it, or handed straight to
 * the checker. Expected numbers depend on the globals g_fixture, g_world and g_scene, so a test
 * sets the ones it needs before the call that reads them. Tests that count or replace neighbour
 * calls run record_neighbours first.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "scene_graph/frame.h"
#include "support_replay_folder.h"
#include "vehicle/replay_file.h"
#include "vehicle/vehicle_state_codec.h"

namespace {

namespace stdfs = std::filesystem;

class vehicle_place : public replay_folder_test {
 protected:
  // The stream creates no folders and its state is not checked, so "replays" must already exist
  // under root.
  void write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream out(stdfs::path(root) / "replays" / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
};

// Appends the four bytes in the machine's own order, matching the records, which are copied raw
// from memory.
void put_int(std::vector<uint8_t>& b, int32_t v) {
  const auto* p = reinterpret_cast<const uint8_t*>(&v);
  b.insert(b.end(), p, p + 4);
}

// A replay of `name` with `records` state records 100 ms apart from 5000 ms,
// two track points and one trail point; counts written as given.
std::vector<uint8_t> replay_image(const char* name, int32_t records, int32_t record_count_field = INT32_MIN) {
  // The zero fill ends the name, so the name must be shorter than replay_name_size.
  std::vector<uint8_t> b(replay_name_size, 0);
  std::memcpy(b.data(), name, std::strlen(name));
  // INT32_MIN stands for "use the true count", which leaves other negative counts such as -2 free
  // to be written as bad input.
  put_int(b, record_count_field == INT32_MIN ? records : record_count_field);
  for (int32_t i = 0; i < records; ++i) {
    vehicle_state_record r;
    r.time = 5000 + 100 * i;
    r.position = {static_cast<float>(i), 3, 7};
    r.heading = 0.25f;
    const auto* p = reinterpret_cast<const uint8_t*>(&r);
    b.insert(b.end(), p, p + sizeof r);
  }
  // Each track point and the trail point take three ints, so the six zeros are two points and the
  // lists after the records come to 4 + 24 + 4 + 12 = 44 bytes.
  put_int(b, 2);
  for (int i = 0; i < 6; ++i) put_int(b, 0);
  put_int(b, 1);
  for (int i = 0; i < 3; ++i) put_int(b, 0);
  return b;
}

// A recording of the vehicle's own: one record at time 77.
void give_recording(vehicle& v) {
  // The time 77 and the track count 4 differ from the 5000 and 2 of a built replay, so a partial
  // overwrite shows.
  v.record_count = 1;
  v.state_records[0].time = 77;
  v.track_count = 4;
  v.replay_on = 1;
  v.replay_index = 0;
}

}  // namespace

TEST_F(vehicle_place, in_the_air_at_twenty_kilometres) {
  auto v = make_vehicle(vehicle_glider, 0, 20000, 0);
  v->reference_speed = 20;
  v->place(0, 0, 0, true);
  // At 20000 m this gives about 0.088, so the reference speed of 20 grows by sqrt(1.2 / 0.088),
  // about 3.69, to some 73.8.
  const float density = 2.06211f / std::exp(1.57688e-4f * 20000);
  EXPECT_NEAR(v->air_density, density, 1e-5);
  EXPECT_NEAR(v->speed, 20 * std::sqrt(1.2f / density), 1e-2);
  EXPECT_FLOAT_EQ(v->ap_altitude, 20000);
  // Fast enough for orbit, the speed is held at the orbital speed there.
  v->reference_speed = 5000;
  // The same scaling would give about 18460 here, far over the 7915 limit, so the limit decides
  // the result.
  v->place(0, 0, 0, true);
  EXPECT_NEAR(v->speed, std::sqrt(9.81f * (20000 + 6366707)), 1.0f);
  EXPECT_NEAR(v->speed, 7915, 1.0f);
}

TEST_F(vehicle_place, a_helicopter_in_the_air_hovers_with_its_rotor_spinning) {
  auto v = make_vehicle(vehicle_helicopter, 0, 300, 0);
  v->rotor_element = v->main_element->add_element(element_mrotor, "rotor");
  v->rotor_radius = 4;
  // The wind shows in the velocity but not in speed, which stays 0.
  g_world.wind_x = 3;
  v->place(0, 0, 0, true);
  EXPECT_FLOAT_EQ(v->speed, 0);
  EXPECT_FLOAT_EQ(v->velocity.x, 3) << "drifting with the wind";
  EXPECT_FLOAT_EQ(v->rotor_element->rotor_speed, 50);
  EXPECT_EQ(v->gear_down, v->has_gear ? 0 : 1);
}

TEST_F(vehicle_place, a_car_rests_on_its_gear_and_a_deck_counts_its_own_surface) {
  g_fixture.ground = 4;
  auto car = make_vehicle(vehicle_car, 0, 0, 0);
  car->place(0, 0, 0, false);
  // The frame stands off the ground by the gear's offset: a main_gear_y of -1 would put it at 5.
  EXPECT_NEAR(car->frame->world_y(), 4 - car->main_gear_y, 1e-5);
  EXPECT_EQ(car->on_ground, 1);
  EXPECT_FLOAT_EQ(car->ap_altitude, 10);
  g_fixture.has_deck = true;
  g_fixture.deck_height = 9;
  g_fixture.deck_velocity = {0, 0, 4};
  g_fixture.ground = -30;  // a ship's deck over the sea
  // The same car is placed again, so this also checks that on_ground from the first placing is
  // cleared. The speed of 4 is the deck's own.
  car->place(0, 0, 0, false);
  EXPECT_EQ(car->on_deck, 1);
  EXPECT_FLOAT_EQ(car->frame->world_y(), 9);
  EXPECT_EQ(car->in_water, 1);
  EXPECT_EQ(car->on_ground, 0);
  EXPECT_FLOAT_EQ(car->speed, 4);
  EXPECT_EQ(car->parking_brake, 1);
}

TEST_F(vehicle_place, spawn_routes_by_radius_and_leg) {
  struct row {
    float radius, leg;
    int32_t count;
  };
  // The counts fit twice the radius over the leg, held between 1 and 64: 10000 / 1000 gives 10,
  // 10000 / 20000 is raised to 1, and 10000 / 10 is cut to 64. A zero or negative leg gives one
  // waypoint.
  for (const row& r : {row{5000, 1000, 10}, row{5000, 20000, 1}, row{5000, 10, 64}, row{5000, 0, 1},
                       row{5000, -5, 1}}) {
    auto v = make_vehicle(vehicle_boat, 0, 0, 0);
    v->traffic_radius = r.radius;
    v->traffic_leg = r.leg;
    v->find_spawn_point();
    EXPECT_EQ(v->waypoint_count, r.count) << r.radius << " " << r.leg;
    EXPECT_EQ(v->waypoint_index, 1);
    const float d = std::hypot(v->frame->world_x() - g_scene.world_x(), v->frame->world_z() - g_scene.world_z());
    EXPECT_NEAR(d, 4500, 1) << "on the circle of 0.9 times the radius";
    EXPECT_FLOAT_EQ(v->speed, v->traffic_speed);
  }
}

TEST_F(vehicle_place, fuel_fills_every_engine) {
  auto v = make_vehicle(vehicle_airplane, 0, 0, 0);
  v->fuel_time = 900;
  v->motors[0] = v->main_element->add_element(element_motor, "m0");
  v->motors[1] = v->main_element->add_element(element_motor, "m1");
  // A negative amount means full, taken from fuel_time; 0 below really empties the motors.
  v->set_fuel(-1);
  EXPECT_FLOAT_EQ(v->fuel_left, 900);
  EXPECT_FLOAT_EQ(v->motors[1]->fuel_left, 900);
  v->set_fuel(0);
  EXPECT_FLOAT_EQ(v->motors[0]->fuel_left, 0);
}

TEST_F(vehicle_place, a_good_replay_plays_from_its_first_record) {
  auto v = make_vehicle(vehicle_boat, 0, 0, 0);
  write("good.rep", replay_image("Test Boat", 3));
  ASSERT_TRUE(v->load_replay("replays\\good.rep"));
  EXPECT_EQ(v->record_count, 3);
  EXPECT_EQ(v->track_count, 2);
  EXPECT_EQ(v->trail_point_count, 1);
  EXPECT_EQ(v->replay_on, 1);
  EXPECT_EQ(v->replay_playing, 1);
  EXPECT_EQ(v->replay_loop, 1);
  EXPECT_EQ(v->replay_index, 0);
  EXPECT_EQ(v->replay_time, 5000);
  EXPECT_STREQ(v->replay_file, "replays\\good.rep");
  // The replay moves the vehicle: record 0 first, then on by time.
  record_neighbours();
  // Has to come after record_neighbours, or update would not reach the real playback that moves
  // the frame.
  g_vehicle_neighbours.play_replay = real_vehicle_neighbours().play_replay;
  v->update();
  EXPECT_NEAR(v->frame->world_x(), 0, 1e-5);
  EXPECT_NEAR(v->frame->world_y(), 3, 1e-5);
  // At the second record's time the pair ends there; past it the next
  // pair begins.
  run(*v, 0.1f, 0.02f);
  // Five steps of 20 ms reach 5100, the time of record 1, where x is 1. One more step is 20 ms
  // into the next 100 ms pair, so x is 1.2.
  EXPECT_EQ(v->replay_index, 0);
  EXPECT_NEAR(v->frame->world_x(), 1, 1e-5);
  run(*v, 0.02f, 0.02f);
  EXPECT_EQ(v->replay_index, 1);
  EXPECT_NEAR(v->frame->world_x(), 1.2, 1e-5);
}

TEST_F(vehicle_place, a_bad_replay_keeps_the_recording_in_place) {
  auto v = make_vehicle(vehicle_boat, 0, 0, 0);
  std::vector<uint8_t> truncated = replay_image("Test Boat", 3);
  // Five bytes less cuts into the last trail point, while the single extra byte below leaves all
  // lists whole: the size has to match exactly.
  truncated.resize(truncated.size() - 5);
  std::vector<uint8_t> trailing = replay_image("Test Boat", 3);
  trailing.push_back(0);
  std::vector<uint8_t> unterminated = replay_image("Test Boat", 1);
  std::memset(unterminated.data(), 'x', replay_name_size);
  // The second record names a waypoint before the first of any list.
  std::vector<uint8_t> waypoint = replay_image("Test Boat", 3);
  // Skips the name, the four-byte count and the first record.
  uint8_t* second = waypoint.data() + replay_name_size + 4 + replay_record_size;
  // Decoding and encoding again changes just the waypoint, so the other fields cannot be the cause
  // of the refusal.
  vehicle_state_record before_any = decode_state_record(second);
  before_any.target_waypoint = -100000000;
  encode_state_record(before_any, second);
  write("other.rep", replay_image("Other Boat", 3));
  write("truncated.rep", truncated);
  write("trailing.rep", trailing);
  write("huge.rep", replay_image("Test Boat", 1, 9601));
  write("negative.rep", replay_image("Test Boat", 1, -2));
  write("unterminated.rep", unterminated);
  write("waypoint.rep", waypoint);
  for (const char* path : {"replays\\other.rep", "replays\\truncated.rep", "replays\\trailing.rep",
                           "replays\\huge.rep", "replays\\negative.rep", "replays\\unterminated.rep",
                           "replays\\waypoint.rep",
                           "replays\\missing.rep", "..\\good.rep", "replays\\..\\good.rep", "/etc/passwd", ""}) {
    // Recording and log are reset for each path, so neither an earlier load nor an earlier log
    // line can satisfy the checks.
    give_recording(*v);
    g_app.log_text[0] = 0;
    EXPECT_FALSE(v->load_replay(path)) << path;
    EXPECT_EQ(v->record_count, 1) << path;
    EXPECT_EQ(v->state_records[0].time, 77) << path;
    EXPECT_EQ(v->track_count, 4) << path;
    EXPECT_EQ(v->replay_on, 1) << path;
    EXPECT_NE(g_app.log_text[0], 0) << path << ": one line in the log";
  }
}

TEST_F(vehicle_place, the_checker_takes_the_largest_lists) {
  // A count equal to the capacity is still accepted; the same bytes cut to 10 are refused.
  const std::vector<uint8_t> full = replay_image("Test Boat", vehicle_recording_capacity);
  replay_layout layout;
  const char* reason = "";
  ASSERT_TRUE(check_replay(full.data(), full.size(), "Test Boat", &layout, &reason));
  EXPECT_EQ(layout.record_count, vehicle_recording_capacity);
  EXPECT_EQ(layout.track_count, 2);
  EXPECT_FALSE(check_replay(full.data(), 10, "Test Boat", &layout, &reason));
}

TEST_F(vehicle_place, controls_go_out_only_from_a_vehicle_not_driven_remotely) {
  record_neighbours();
  auto v = make_vehicle(vehicle_boat, 0, 0, 0);
  v->send_controls(0);
  EXPECT_EQ(g_calls.size(), 1u);
  v->remote_driven = 2;
  v->send_controls(0);
  // Cleared again so that the index alone stops the next two calls: -1 and the capacity lie just
  // outside the valid records.
  v->remote_driven = 0;
  v->send_controls(-1);
  v->send_controls(vehicle_recording_capacity);
  EXPECT_EQ(g_calls.size(), 1u);
}
