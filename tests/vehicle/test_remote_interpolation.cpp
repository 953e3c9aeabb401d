// Remote vehicles: records pushed as the network would deliver them, late,
// early, swapped, lost or in bursts, and the vehicle following them a
// little behind the newest; the fall-back after silence; and the records
// and senders refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "scene_graph/frame.h"
#include "support_world.h"
#include "vehicle/vehicle_presentation.h"
#include "vehicle/vehicle_state_codec.h"

namespace {

// Sets the record interval to 200 ms, the spacing of sender_record, and the frame time to the 20
// ms by which the tests advance the clock.
class remote_interpolation : public world_test {
 protected:
  void SetUp() override {
    world_test::SetUp();
    g_app.replay_time = 200;
    g_world.real_frame_time = 0.02f;
  }
};

// The sender's clock starts at a value of its own. Record times and remote_time are on this clock,
// arrival times on the receiver's now_ms, and nothing may assume that the two agree.
constexpr int32_t sender_start = 1000000;
constexpr float sender_speed = 10;  // m/s along +x

// Record k of a steady run along +x: 200 ms and 2 m after the one before, so record 5 is at 1 s
// and 10 m.
vehicle_state_record sender_record(int32_t k) {
  vehicle_state_record r;
  r.time = sender_start + 200 * k;
  r.position = {sender_speed * 0.2f * static_cast<float>(k), 0, 0};
  r.velocity = {sender_speed, 0, 0};
  r.heading = 1.5707963f;
  return r;
}

struct arrival {
  int32_t at;  // receiver clock, ms
  int32_t record;
};

// A named change to the list of arrivals; it alters when or whether a record comes, not what the
// record says.
struct scenario {
  const char* what;
  void (*shape)(std::vector<arrival>&);
};

}  // namespace

// Plays each delivery pattern against the same sender and follows the vehicle step by step.
// remote_slot is the older index of the pair of records being blended, so 3 and 4 mean close to
// the newest record, with some records in hand for late ones.
TEST_F(remote_interpolation, delivered_records_keep_the_vehicle_near_slots_3_and_4_and_on_the_senders_path) {
  const scenario cases[] = {
      {"on time", [](std::vector<arrival>&) {}},
      {"jitter of 50 ms either way",
       [](std::vector<arrival>& a) {
         // Spreads the delays over -50 to 50 ms in a fixed pattern, the same on every run: k = 1
         // gives -13, k = 2 gives 24. Neighbours stay at least 100 ms apart, so no records change
         // order here.
         for (size_t k = 0; k < a.size(); ++k) a[k].at += static_cast<int32_t>((k * 37) % 101) - 50;
       }},
      {"two swapped", [](std::vector<arrival>& a) { std::swap(a[10].at, a[11].at); }},
      {"one lost", [](std::vector<arrival>& a) { a.erase(a.begin() + 12); }},
      {"a burst of three",
       [](std::vector<arrival>& a) {
         // Records 14, 15 and 16 all come at 3200 ms, after a gap in which the vehicle has to live
         // on what it has.
         a[14].at = a[16].at;
         a[15].at = a[16].at;
       }},
  };
  for (const scenario& c : cases) {
    SCOPED_TRACE(c.what);
    auto v = make_vehicle(vehicle_boat, 0, 0, 0);
    const int32_t start = g_world.now_ms;
    std::vector<arrival> arrivals;
    // The 60 records last 11.8 s and the 550 steps only 11 s, so the stream does not run dry
    // during the test.
    for (int32_t k = 0; k < 60; ++k) arrivals.push_back({start + 200 * k, k});
    c.shape(arrivals);
    // The sort has to be stable: the burst's records share one arrival time and must still be
    // pushed in the order they were sent.
    std::stable_sort(arrivals.begin(), arrivals.end(), [](const arrival& a, const arrival& b) { return a.at < b.at; });
    size_t next = 0;
    int settled_steps = 0, high_slot_steps = 0;
    float worst_lag = 0, worst_off_path = 0;
    for (int step = 0; step < 550; ++step) {
      const int32_t now = g_world.now_ms;
      // Everything due by now is pushed before the vehicle is moved, so several records can arrive
      // within one step.
      while (next < arrivals.size() && arrivals[next].at <= now)
        v->push_remote_state(sender_record(arrivals[next++].record), 42, "skipper");
      interpolate_remote(*v);
      const float sender_x = sender_speed * 0.001f * static_cast<float>(now - start);
      // The first two seconds, ten record intervals, are left for the buffer to fill and the clock
      // to settle.
      if (now - start >= 2000) {
        ++settled_steps;
        if (v->remote_slot >= 3) ++high_slot_steps;
        ASSERT_GE(v->remote_slot, 2) << "step " << step;
        const vec3 p = v->frame->world_position();
        // The 6 m allowed below are 0.6 s of travel, three record intervals.
        worst_lag = std::max(worst_lag, std::fabs(sender_x - p.x));
        worst_off_path = std::max(worst_off_path, std::hypot(p.y, p.z));
      }
      g_world.now_ms += 20;
    }
    EXPECT_EQ(v->remote_driven, 42);
    EXPECT_GT(high_slot_steps, settled_steps * 3 / 4);
    EXPECT_LT(worst_lag, 6.0f) << "about a record interval behind the sender";
    EXPECT_LT(worst_off_path, 0.01f);
  }
}

// At the program's own record interval a full buffer takes four intervals;
// the copy is put on the sender's track by the first record and moves from
// then on, about an interval behind the sender, without a step back when
// the buffer fills.
TEST_F(remote_interpolation, the_copy_moves_from_the_first_record_on_at_the_default_interval) {
  // Overrides the fixture's 200 ms, as the records here come a second apart.
  g_app.replay_time = 1000;
  constexpr float speed = 5;  // m/s along +x
  auto v = make_vehicle(vehicle_boat, 0, 0, 0);
  const int32_t start = g_world.now_ms;
  float previous = 0, first = 0;
  for (int step = 0; step < 500; ++step) {
    const int32_t since = g_world.now_ms - start;
    // The 20 ms steps hit every full second exactly, so a record is pushed at 0, 1000 and so on up
    // to 9000 ms.
    if (since % 1000 == 0) {
      vehicle_state_record r;
      r.time = sender_start + since;
      r.position = {speed * 0.001f * static_cast<float>(since), 0, 0};
      r.velocity = {speed, 0, 0};
      v->push_remote_state(r, 9, "skipper");
    }
    interpolate_remote(*v);
    const float x = v->frame->world_x();
    if (step == 0) first = x;
    if (step > 0) {
      EXPECT_GE(x, previous - 1e-3f) << "step back at " << since << " ms";
    }
    if (since == 1000) {
      // By then the sender has gone 5 m; the copy must have covered more than half of it, although
      // only two records have come.
      EXPECT_GT(x - first, 0.5f * speed) << "standing a second after the first record";
    }
    if (since >= 1000) {
      // At most one and a half intervals behind, 7.5 m at this speed.
      EXPECT_LT(speed * 0.001f * static_cast<float>(since) - x, 1.5f * speed) << since << " ms";
    }
    previous = x;
    g_world.now_ms += 20;
  }
  // Ten records were pushed, but the count stops at 5, while remote_records goes up to index 5
  // with the newest there.
  EXPECT_EQ(v->remote_count, 5);
}

// The limit is exclusive, and one record is enough to test it. Ending remote driving also clears
// the count and the sender's name, which leaves the vehicle free for another sender.
TEST_F(remote_interpolation, silence_of_5001_ms_ends_remote_driving_and_5000_does_not) {
  auto v = make_vehicle(vehicle_boat, 0, 0, 0);
  v->push_remote_state(sender_record(0), 9, "far away");
  const int32_t received = g_world.now_ms;
  g_world.now_ms = received + 5000;
  interpolate_remote(*v);
  EXPECT_EQ(v->remote_driven, 9);
  g_world.now_ms = received + 5001;
  interpolate_remote(*v);
  EXPECT_EQ(v->remote_driven, 0);
  EXPECT_EQ(v->remote_count, 0);
  EXPECT_EQ(v->remote_name[0], 0);
}

TEST_F(remote_interpolation, behind_the_oldest_slot_the_clock_jumps_to_the_newest_record) {
  auto v = make_vehicle(vehicle_boat, 0, 0, 0);
  for (int32_t k = 0; k < 6; ++k) v->push_remote_state(sender_record(k), 9, "s");
  v->remote_slot = 0;
  // Five seconds before the oldest record, so no pair in the buffer can enclose the time. The
  // clock is moved in one jump, and the slot stays at 0 in that update.
  v->remote_time = sender_start - 5000;
  interpolate_remote(*v);
  EXPECT_EQ(v->remote_time, v->remote_records[5].time);
  EXPECT_EQ(v->remote_slot, 0);
}

// With neither side moving, the vehicle glides to its place rather than jumping: from 10 m the gap
// goes to 8, 6.4, 5.12 and 4.096 m. The rigid body has to move along with the frame, or the two
// would part.
TEST_F(remote_interpolation, a_stopped_vehicle_closes_a_fifth_of_the_gap_each_update) {
  auto v = make_vehicle(vehicle_boat, 10, 0, 0);
  v->velocity = {};
  vehicle_state_record r;
  r.position = {0, 0, 0};
  for (int32_t k = 0; k < 5; ++k) {
    r.time = 1000 + 200 * k;
    v->push_remote_state(r, 9, "s");
  }
  float gap = 10;
  for (int step = 0; step < 4; ++step) {
    interpolate_remote(*v);
    gap *= 0.8f;
    EXPECT_NEAR(v->frame->world_x(), gap, 1e-4f) << "update " << step;
    EXPECT_NEAR(v->main_element->world.m[3][0], gap, 1e-4f);
  }
}

// On/off values cannot be blended. At 10 ms into a 200 ms interval the vehicle is still almost at
// record 4, yet it already takes the gear and lights of record 5.
TEST_F(remote_interpolation, switches_come_from_the_newer_record_of_the_pair) {
  auto v = make_vehicle(vehicle_boat, 0, 0, 0);
  for (int32_t k = 0; k < 6; ++k) {
    vehicle_state_record r = sender_record(k);
    r.gear_down = k == 5 ? 1 : 0;
    r.lights_on = k == 5 ? 1 : 0;
    v->push_remote_state(r, 9, "s");
  }
  v->remote_slot = 4;
  v->remote_time = v->remote_records[4].time + 10;
  // Cleared first, so the 1 below can only come from the record.
  v->gear_down = 0;
  interpolate_remote(*v);
  EXPECT_EQ(v->remote_slot, 4);
  EXPECT_EQ(v->gear_down, 1);
  EXPECT_EQ(v->lights_on, 1);
}

// A refused record must leave no trace: neither the count nor the driving sender may change.
// Checks on the record come first, then on the sender, then on the state of the vehicle itself.
// The two huge values are finite floats, so a test for NaN and infinity alone would let them
// through.
TEST_F(remote_interpolation, records_and_senders_that_may_not_drive_the_vehicle_are_dropped) {
  struct refused {
    const char* what;
    void (*change)(vehicle_state_record&);
  } records[] = {
      {"NaN position", [](vehicle_state_record& r) { r.position.y = std::numeric_limits<float>::quiet_NaN(); }},
      {"infinite throttle", [](vehicle_state_record& r) { r.throttle = std::numeric_limits<float>::infinity(); }},
      {"station 30", [](vehicle_state_record& r) { r.selected_station = 30; }},
      {"station beyond the vehicle's", [](vehicle_state_record& r) { r.selected_station = 2; }},
      {"negative station", [](vehicle_state_record& r) { r.selected_station = -1; }},
      {"waypoint 65", [](vehicle_state_record& r) { r.target_waypoint = 65; }},
      {"waypoint -1", [](vehicle_state_record& r) { r.target_waypoint = -1; }},
      {"waypoint -100000000", [](vehicle_state_record& r) { r.target_waypoint = -100000000; }},
      {"a speed no boat makes", [](vehicle_state_record& r) { r.velocity = {0, 3.4e38f, 0}; }},
      {"a place beyond the pole", [](vehicle_state_record& r) { r.position.z = 3e38f; }},
  };
  for (const refused& c : records) {
    // A new vehicle for each case, so that a count of 0 speaks for this record alone.
    auto v = make_vehicle(vehicle_boat, 0, 0, 0);
    // With a single station, number 2 is out of range for this vehicle.
    v->station_count = 1;
    vehicle_state_record r = sender_record(0);
    c.change(r);
    v->push_remote_state(r, 9, "s");
    EXPECT_EQ(v->remote_count, 0) << c.what;
    EXPECT_EQ(v->remote_driven, 0) << c.what;
  }
  {
    // On an airplane these two fields carry the flap and spoiler settings, with ranges of their
    // own.
    auto plane = make_vehicle(vehicle_airplane, 0, 0, 0);
    for (auto [flaps, spoilers] : {std::pair{5, 0}, std::pair{-1, 0}, std::pair{0, 7}}) {
      vehicle_state_record r = sender_record(0);
      r.switches_or_flaps = flaps;
      r.lights_or_spoilers = spoilers;
      plane->push_remote_state(r, 9, "s");
      EXPECT_EQ(plane->remote_count, 0) << flaps << " " << spoilers;
    }
  }
  // A second sender's crash never reaches the first sender's vehicle.
  auto v = make_vehicle(vehicle_boat, 0, 0, 0);
  for (int32_t k = 0; k < 5; ++k) v->push_remote_state(sender_record(k), 9, "owner");
  vehicle_state_record crash = sender_record(5);
  crash.crashed = 1;
  v->push_remote_state(crash, 10, "intruder");
  // The newest entry is still the owner's record 4; an accepted crash record would stand here with
  // the time of record 5.
  EXPECT_EQ(v->remote_records[5].time, sender_record(4).time);
  EXPECT_EQ(v->remote_driven, 9);
  EXPECT_STREQ(v->remote_name, "owner");
  interpolate_remote(*v);
  EXPECT_EQ(v->crashed, 0);
  // After the owner's silence another sender may take the vehicle.
  g_world.now_ms += 5001;
  // No update runs in between, so push_remote_state has to notice the silence by itself before it
  // turns the sender away.
  v->push_remote_state(crash, 10, "intruder");
  EXPECT_EQ(v->remote_driven, 10);

  // The user's own vehicle and a replaying one take no records.
  auto own = make_vehicle(vehicle_boat, 0, 0, 0);
  own->is_user_vehicle = 1;
  own->push_remote_state(sender_record(0), 9, "s");
  EXPECT_EQ(own->remote_driven, 0);
  auto replaying = make_vehicle(vehicle_boat, 0, 0, 0);
  replaying->replay_on = 1;
  replaying->push_remote_state(sender_record(0), 9, "s");
  EXPECT_EQ(replaying->remote_driven, 0);
}

// Between INT32_MIN and INT32_MAX lie 4294967295 ms, more than an int32_t can hold, so differences
// of record times need a wider type. The last two times are equal, an interval of zero that must
// not be divided by.
TEST_F(remote_interpolation, extreme_record_times_neither_overflow_nor_leave_the_numbers) {
  auto v = make_vehicle(vehicle_boat, 0, 0, 0);
  const int32_t times[] = {INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX};
  for (int32_t t : times) {
    vehicle_state_record r = sender_record(0);
    r.time = t;
    // Far, but within the world: a record beyond it is refused.
    r.position = {1e6f, 0, -1e6f};
    v->push_remote_state(r, 9, "s");
    for (int step = 0; step < 3; ++step) interpolate_remote(*v);
  }
  // With the slot this low a push nudges remote_time forward; from the largest value one more step
  // would wrap round to a negative time.
  v->remote_time = INT32_MAX;
  v->remote_slot = 1;
  v->push_remote_state(sender_record(0), 9, "s");
  EXPECT_EQ(v->remote_time, INT32_MAX) << "the nudge holds at the clock's end";
  for (int step = 0; step < 5; ++step) interpolate_remote(*v);
  const vec3 p = v->frame->world_position();
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  EXPECT_TRUE(std::isfinite(v->velocity.x));
  // The slot names the older record of a pair, so 4 is the highest that still has a newer one
  // behind it.
  EXPECT_GE(v->remote_slot, 0);
  EXPECT_LE(v->remote_slot, 4);
  EXPECT_LE(v->remote_count, 5);
}

// Carried on past the newest record for the five seconds before the
// sender counts as silent, the blend runs the values on; each stays in its
// range, and the velocity the vehicle is handed back with is no faster
// than a boat goes. The records themselves, up to 300 m/s (a boat falling
// in a gale), are all taken.
TEST_F(remote_interpolation, values_carried_on_past_the_newest_record_stay_in_their_ranges) {
  g_app.replay_time = 200;
  auto v = make_vehicle(vehicle_boat, 0, 0, 0);
  // All six records are pushed at the same moment, so the five seconds of silence run from here.
  // The values climb evenly, and several end exactly at their limit with record 5: any step past
  // it would leave the range unless it is held.
  for (int32_t k = 0; k < 6; ++k) {
    vehicle_state_record r = sender_record(k);
    const float share = static_cast<float>(k) / 5;
    r.aim_bearing_or_bow_thruster = 1.5f * share;
    r.throttle = share;
    r.controls = {share, -share, 2 * share};
    r.jib_boom_or_trim = 0.2f * share;
    r.velocity = {300 * share, 0, 0};
    v->push_remote_state(r, 9, "s");
    // A refused record would not appear as the newest, so this shows that each one was taken, up
    // to 300 m/s.
    ASSERT_EQ(v->remote_records[5].time, r.time) << k;
  }
  // A hair below the top, so that holding it again changes nothing.
  const float fastest = range_of(vehicle_value::velocity, *v).most;
  ASSERT_LT(300, fastest);
  // 252 steps: the one at 5000 ms is still driven remotely, and the last, at 5020 ms, ends it.
  for (int step = 0; step < 5000 / 20 + 2; ++step) {
    interpolate_remote(*v);
    ASSERT_LE(v->bow_thruster, 1.5f) << step;
    ASSERT_LE(v->throttle, 1.0f) << step;
    ASSERT_LE(v->stick_x, 1.0f) << step;
    ASSERT_GE(v->stick_y, -1.0f) << step;
    ASSERT_LE(v->rudder, 2.0f) << step;
    ASSERT_LE(v->trim, std::max(0.262f, v->wing_alm)) << step;
    // The limit is on the length of the vector. Unchecked, the velocity would go on rising by 60
    // m/s per record interval, 300 m/s each second.
    ASSERT_LE(vec3_length(v->velocity), fastest) << step;
    g_world.now_ms += 20;
  }
  EXPECT_EQ(v->remote_driven, 0) << "silent past five seconds";
  // The body carries on with this velocity once the vehicle is handed back, so the limit must hold
  // here and not only in the vehicle's own copy.
  EXPECT_LE(vec3_length(v->main_element->velocity), fastest);
  EXPECT_GT(vec3_length(v->main_element->velocity), 0.99f * fastest) << "carried on to the top";
}
