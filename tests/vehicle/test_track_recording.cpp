// The track recorder and replay playback: a boat's minute of recordings,
// the record's fields by vehicle, the drop of the oldest entries, the
// floating origin, and the replay written, loaded into another vehicle of
// the same folder and played back between its records.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>

#include "app/globals.h"
#include "effects/weapon.h"
#include "dynamics/rigid_body.h"
#include "network/nmea_sentences.h"
#include "ocean_sky/wake.h"
#include "scene_graph/frame.h"
#include "support_full_disk.h"
#include "support_replay_folder.h"
#include "vehicle/replay_playback.h"
#include "vehicle/vehicle_presentation.h"

namespace {

// Adds nothing to the replay folder fixture; it gives these tests a suite name of their own.
class track_recording : public replay_folder_test {};

// Samples a recorder at `interval` ms takes in `frames` frames `dt_ms`
// apart from `start`, taking one whenever the clock is past the next time.
int32_t samples(int32_t frames, int32_t dt_ms, int32_t start, int32_t interval) {
  // The comparison is strict, so a frame exactly on the due time is passed over. With 20 ms frames
  // and an interval of 200, a sample at 1000 makes 1200 the due time, the frame at 1200 fails, and
  // the next sample falls at 1220. The interval is counted from the sample taken, so the overshoot
  // is not made up later.
  int32_t next = 0, n = 0;
  for (int32_t f = 0; f < frames; ++f) {
    const int32_t now = start + f * dt_ms;
    if (now > next) {
      ++n;
      next = now + interval;
    }
  }
  return n;
}

// Scene position, that is, relative to the floating origin; records hold positions with the origin
// added.
vec3 frame_position(const vehicle& v) { return v.frame->world_position(); }

// Works out independently where playback should put the frame at time t between two records. A
// pair closer than 50 ms is stretched to 50, which also avoids a division by zero for equal times,
// and the weight is clamped so that the result does not leave the pair. The origin is taken off to
// turn a stored position into a scene position.
vec3 expected_between(const vehicle_state_record& a, const vehicle_state_record& b, int32_t t) {
  const float span = static_cast<float>(std::max(b.time - a.time, 50));
  const float w = std::clamp(static_cast<float>(t - a.time) / span, 0.0f, 1.0f);
  return vec3_lerp(a.position, b.position, w) - g_world.origin_offset;
}

}  // namespace

TEST_F(track_recording, a_boat_minute_recorded_saved_loaded_into_another_and_played_back) {
  // The recorder's interval for state records in ms; the counts below expect 200 for these, 100
  // for track points and 1000 for trail points.
  g_app.replay_time = 200;
  auto boat = make_vehicle(vehicle_boat, 0, 0, 0);
  boat->place(0, 0, 0, false);
  boat->clear_recordings();
  boat->velocity = {0, 0, 4};
  // The rigid body gets the same speed as the vehicle, so the run starts with the two in
  // agreement.
  boat->main_element->velocity = boat->velocity;
  const int32_t start = g_world.now_ms;
  run(*boat, 60.0f, 0.02f);
  // With 20 ms frames the three lists really sample every 220, 120 and 1020 ms, that is every 11,
  // 6 and 51 frames. From a start above 0 the 3000 frames then give 273 records, 500 track points
  // and 59 trail points.
  EXPECT_EQ(boat->record_count, samples(3000, 20, start, 200));
  EXPECT_EQ(boat->track_count, samples(3000, 20, start, 100));
  EXPECT_EQ(boat->trail_point_count, samples(3000, 20, start, 1000));
  ASSERT_GT(boat->record_count, 200);
  for (int32_t k = 1; k < boat->record_count; ++k)
    ASSERT_EQ(boat->state_records[static_cast<size_t>(k)].time - boat->state_records[static_cast<size_t>(k - 1)].time,
              220)
        << "the first frame past the 200 ms interval";
  // The last track point is the viewpoint at the last sample.
  const vec3 eye = boat->view_frame->world_position();
  // The last track point can be up to five frames old, 100 ms, in which a boat at the starting 4
  // m/s covers 0.4 m; hence the wide tolerance.
  EXPECT_NEAR(vec3_length(boat->track_points[static_cast<size_t>(boat->track_count - 1)] - eye), 0, 1.0f);

  ASSERT_TRUE(boat->write_replay("minute"));
  // Placed away from the recorded track, so the copy can match the records only if playback moves
  // it.
  auto copy = make_vehicle(vehicle_boat, 50, 0, 50);
  ASSERT_TRUE(copy->load_replay("minute"));
  EXPECT_STREQ(copy->replay_file, "replays\\minute.rep");
  ASSERT_EQ(copy->record_count, boat->record_count);
  EXPECT_EQ(copy->track_count, boat->track_count);
  EXPECT_EQ(copy->trail_point_count, boat->trail_point_count);
  EXPECT_EQ(std::memcmp(copy->track_points.data(), boat->track_points.data(),
                        sizeof(vec3) * static_cast<size_t>(boat->track_count)),
            0);

  const auto& rec = copy->state_records;
  const int32_t n = copy->record_count;
  g_world.frame_time = 0.02f;
  int loops = 0, record_times_met = 0;
  // The 273 records span 272 x 220 ms = 59.84 s, or 2992 steps of 20 ms. 3200 steps therefore play
  // the whole track once and get about 200 steps into the second round, which makes exactly one
  // loop.
  for (int step = 0; step < 3200; ++step) {
    const int32_t before = copy->replay_index;
    play_replay(*copy);
    const int32_t i = copy->replay_index;
    // The index moves forward within one round, so a smaller value than before means playback went
    // back to the start.
    if (i < before) ++loops;
    // replay_index names the first record of the pair being played, so it may not reach the last
    // record: the lines below read i + 1.
    ASSERT_LT(i, n - 1);
    // The weight came from the time before this step's advance.
    const int32_t t = copy->replay_time - 20;
    // Records lie 11 steps of 20 ms apart, so the replay clock lands exactly on the record times.
    // Counting these hits shows that the run also covers the changes from one pair to the next,
    // where the weight is 0 or 1.
    if (t == rec[static_cast<size_t>(i)].time || t == rec[static_cast<size_t>(i + 1)].time) ++record_times_met;
    const vec3 want = expected_between(rec[static_cast<size_t>(i)], rec[static_cast<size_t>(i + 1)], t);
    ASSERT_NEAR(vec3_length(frame_position(*copy) - want), 0, 1e-3f) << "step " << step << " record " << i;
    // The rigid body must follow the frame in the same step; a body left behind would put the
    // vehicle somewhere else once the dynamics take over.
    ASSERT_NEAR(vec3_length(vec3{copy->main_element->world.m[3][0], copy->main_element->world.m[3][1], copy->main_element->world.m[3][2]} - frame_position(*copy)), 0, 1e-4f);
  }
  EXPECT_EQ(loops, 1) << "back to record 0 after the last pair";
  EXPECT_GE(record_times_met, n);
}

// Several record fields carry one of two meanings, chosen by the vehicle's equipment. Each case
// equips a fresh boat, and some also set the value of the meaning not in use, to show that it
// stays out of the record.
TEST_F(track_recording, the_record_carries_each_vehicle_its_own_variant) {
  // set prepares the vehicle before it is recorded, and check looks at the fields that depend on
  // that preparation.
  struct variant {
    const char* what;
    std::function<void(vehicle&)> set;
    std::function<void(const vehicle_state_record&)> check;
  };
  const variant cases[] = {
      {"azipods", [](vehicle& v) { v.has_azipods = 1; v.azipod_left = 0.3f; v.azipod_right = -0.2f; v.alpha = 9; },
       [](const vehicle_state_record& r) {
         // alpha was set to 9 as well, so a recorder that overlooked has_azipods would give 9
         // here.
         EXPECT_FLOAT_EQ(r.alpha_or_azipod_1, 0.3f);
         EXPECT_FLOAT_EQ(r.beta_or_azipod_2, -0.2f);
       }},
      {"angles", [](vehicle& v) { v.alpha = 0.1f; v.beta = 0.05f; },
       [](const vehicle_state_record& r) {
         EXPECT_FLOAT_EQ(r.alpha_or_azipod_1, 0.1f);
         EXPECT_FLOAT_EQ(r.beta_or_azipod_2, 0.05f);
       }},
      {"sails, spinnaker up",
       [](vehicle& v) {
         v.has_sails = 1;
         v.jib_sail = 0;
         v.spinnaker_up = 1;
         v.main_sail = 0.7f;
         v.main_sail_angle = 1.2f;
         v.jib_sail_angle = -0.4f;
       },
       [](const vehicle_state_record& r) {
         // The jib itself is at 0, yet its slot reads -1: the raised spinnaker is carried in the
         // same number as a negative value.
         EXPECT_FLOAT_EQ(r.pitch_or_jib, -1);
         EXPECT_FLOAT_EQ(r.mixture_or_main_sail, 0.7f);
         EXPECT_FLOAT_EQ(r.main_boom_or_fuel, 1.2f);
         EXPECT_FLOAT_EQ(r.jib_boom_or_trim, -0.4f);
       }},
      {"no sails", [](vehicle& v) { v.prop_pitch = 0.4f; v.mixture = 0.9f; v.fuel_left = 77; v.trim = 0.1f; },
       [](const vehicle_state_record& r) {
         EXPECT_FLOAT_EQ(r.pitch_or_jib, 0.4f);
         EXPECT_FLOAT_EQ(r.mixture_or_main_sail, 0.9f);
         EXPECT_FLOAT_EQ(r.main_boom_or_fuel, 77);
         EXPECT_FLOAT_EQ(r.jib_boom_or_trim, 0.1f);
       }},
      {"twin engines",
       [](vehicle& v) {
         v.twin_throttles = 1;
         v.throttle_right = 0.8f;
         v.throttle_left = 0.6f;
         v.rpm_1 = 2000;
         v.rpm_2 = 2100;
       },
       [](const vehicle_state_record& r) {
         // With two engines the plain throttle field holds the right lever, and the left one takes
         // the slot that otherwise holds the rotor speed.
         EXPECT_FLOAT_EQ(r.throttle, 0.8f);
         EXPECT_FLOAT_EQ(r.left_throttle_or_rotor_speed, 0.6f);
         EXPECT_FLOAT_EQ(r.rpm_2_or_torque, 2100);
         EXPECT_FLOAT_EQ(r.rpm_1_or_rpm, 2000);
       }},
      {"one engine", [](vehicle& v) { v.throttle = 0.3f; v.rotor_speed = 30; v.torque = 5; v.rpm = 1500; },
       [](const vehicle_state_record& r) {
         EXPECT_FLOAT_EQ(r.throttle, 0.3f);
         EXPECT_FLOAT_EQ(r.left_throttle_or_rotor_speed, 30);
         EXPECT_FLOAT_EQ(r.rpm_2_or_torque, 5);
         EXPECT_FLOAT_EQ(r.rpm_1_or_rpm, 1500);
       }},
      {"station 2 selected",
       [](vehicle& v) {
         v.station_count = 3;
         for (int i = 0; i < 3; ++i) v.weapon_stations[static_cast<size_t>(i)] = new weapon;
         v.selected_station = 2;
         // selected_station counts from 1, with 0 for none, while the array counts from 0: station
         // 2 is weapon_stations[1].
         v.weapon_stations[1]->aim_bearing = 0.25f;
         v.weapon_stations[1]->aim_elevation = 0.125f;
         // Set to a value that must not appear, because a selected station's aim takes the place
         // of the thrusters.
         v.bow_thruster = 1;
       },
       [](const vehicle_state_record& r) {
         EXPECT_FLOAT_EQ(r.aim_bearing_or_bow_thruster, 0.25f);
         EXPECT_FLOAT_EQ(r.aim_elevation_or_stern_thruster, 0.125f);
         EXPECT_EQ(r.selected_station, 2);
       }},
      {"no station", [](vehicle& v) { v.bow_thruster = -0.5f; v.stern_thruster = 0.75f; },
       [](const vehicle_state_record& r) {
         EXPECT_FLOAT_EQ(r.aim_bearing_or_bow_thruster, -0.5f);
         EXPECT_FLOAT_EQ(r.aim_elevation_or_stern_thruster, 0.75f);
         EXPECT_EQ(r.selected_station, 0);
       }},
      {"boat switches and lights",
       [](vehicle& v) {
         v.animation_on[4] = 1;
         v.doors_open = 1;
         v.folded = 1;
         v.light_on[light_switch_anchor] = 1;
         v.light_on[light_switch_navigation] = 0;
         v.light_on[light_switch_cabin] = 1;
       },
       [](const vehicle_state_record& r) {
         // One bit for each switch, 265 in all: 256 is animation_on[4], and the doors and the fold
         // take the 8 and the 1.
         EXPECT_EQ(r.switches_or_flaps, 256 + 8 + 1);
         // 4 + 1 for the anchor and cabin lights; the navigation light, whose bit is 2, is off.
         EXPECT_EQ(r.lights_or_spoilers, 5);
       }},
      {"driven from afar: the velocity it goes at, not its body's from before the records came",
       [](vehicle& v) {
         v.remote_driven = 42;
         // The two velocities differ in size and direction, so the check can tell which of them
         // was recorded.
         v.velocity = {1.2f, 0, -1.6f};
         v.main_element->velocity = {0, 0, 4.53f};
       },
       [](const vehicle_state_record& r) {
         EXPECT_FLOAT_EQ(r.velocity.x, 1.2f);
         EXPECT_FLOAT_EQ(r.velocity.y, 0);
         EXPECT_FLOAT_EQ(r.velocity.z, -1.6f);
       }},
      {"airplane flaps and spoilers",
       [](vehicle& v) {
         v.type = vehicle_airplane;
         v.flaps_step = 3;
         v.spoilers_step = 2;
         // On a boat this switch would add 256 to the word; an airplane's word holds the flap step
         // alone and must stay 3.
         v.animation_on[4] = 1;
       },
       [](const vehicle_state_record& r) {
         EXPECT_EQ(r.switches_or_flaps, 3);
         EXPECT_EQ(r.lights_or_spoilers, 2);
       }},
  };
  for (const variant& c : cases) {
    SCOPED_TRACE(c.what);
    // A new vehicle for each case, so equipment set by one case does not change the meaning of the
    // fields in the next.
    auto v = make_vehicle(vehicle_boat, 0, 0, 0);
    c.set(*v);
    vehicle_state_record r;
    fill_state_record(*v, 1234, r);
    EXPECT_EQ(r.time, 1234);
    c.check(r);
    vehicle_state_record held = r;
    // What the recorder writes must pass the check on incoming records without being altered,
    // otherwise a vehicle's own recording would be changed or refused.
    EXPECT_TRUE(hold_state_record(*v, held));
    EXPECT_EQ(std::memcmp(&held, &r, sizeof r), 0) << "taken unchanged";
  }
}

// A record's values past their ranges, each read by what it carries for
// the vehicle (sails, two engines, azimuth pods, a weapon station, a
// boat's switch words): held at the range's end, an angle that turns
// wrapped into one turn; a place outside the world, a speed beyond the
// vehicle's kind where the record is, a pitch past straight up or down and
// a number that is none refuse the record. A tilt and a load factor are
// taken as they are.
TEST_F(track_recording, a_records_values_are_held_to_what_they_set_on_the_vehicle_or_refuse_it) {
  // Close to the largest float but still finite, so it passes a test for infinity, while its
  // square overflows to infinity.
  static constexpr float huge = 3.4e38f;
  static constexpr float pi = 3.14159265f;
  // vehicle_is equips the vehicle, which decides what the shared fields mean; send puts in the
  // values past their ranges; check also receives the vehicle, because some limits are the
  // vehicle's own.
  struct held_case {
    const char* what;
    void (*vehicle_is)(vehicle&);
    void (*send)(vehicle_state_record&);
    void (*check)(const vehicle&, const vehicle_state_record&);
  };
  const held_case cases[] = {
      {"a boat's controls, levers, thrusters and switches", [](vehicle&) {},
       [](vehicle_state_record& r) {
         // The three axes have different limits: x and y end at 1, z at 2.
         r.controls = {huge, -huge, 1e6f};
         r.throttle = -huge;
         r.pitch_or_jib = huge;
         r.mixture_or_main_sail = -1e6f;
         r.main_boom_or_fuel = huge;
         r.jib_boom_or_trim = -huge;
         r.aim_bearing_or_bow_thruster = huge;
         r.aim_elevation_or_stern_thruster = -1e6f;
         r.left_throttle_or_rotor_speed = huge;
         r.rpm_2_or_torque = -huge;
         r.rpm_1_or_rpm = huge;
         r.load_factor = -1e6f;
         r.engine_on = r.crashed = r.weapon_fired = 255;
         r.switches_or_flaps = -1;
         r.lights_or_spoilers = 0x7FFFFFFF;
       },
       [](const vehicle& v, const vehicle_state_record& r) {
         EXPECT_EQ(r.controls.x, 1);
         EXPECT_EQ(r.controls.y, -1);
         EXPECT_EQ(r.controls.z, 2) << "an aircraft's autopilot steers on the ground with twice its stick";
         EXPECT_EQ(r.throttle, 0);
         EXPECT_EQ(r.pitch_or_jib, 1);
         EXPECT_EQ(r.mixture_or_main_sail, 0);
         // The fuel ends at this vehicle's own fuel_time and not at a fixed number, so the check
         // reads the limit from the vehicle.
         EXPECT_EQ(r.main_boom_or_fuel, v.fuel_time);
         EXPECT_FLOAT_EQ(r.jib_boom_or_trim, -std::max(0.262f, v.wing_alm)) << "the trim wheel, or TRIM PLANE";
         EXPECT_EQ(r.aim_bearing_or_bow_thruster, 1.5f);
         EXPECT_EQ(r.aim_elevation_or_stern_thruster, -1.5f);
         // Rotor speed times radius is held to 343, so a larger rotor gets a lower limit: a radius
         // of 7 would allow 49.
         EXPECT_FLOAT_EQ(r.left_throttle_or_rotor_speed, 343.0f / v.rotor_radius);
         EXPECT_EQ(r.rpm_2_or_torque, -1e7f);
         EXPECT_EQ(r.rpm_1_or_rpm, 200000);
         EXPECT_EQ(r.load_factor, -1e6f) << "the blend holds what it sets";
         EXPECT_EQ(r.engine_on, 1);
         EXPECT_EQ(r.crashed, 1);
         EXPECT_EQ(r.weapon_fired, 1);
         // -1 has all 32 bits set; the nine switch bits, 1 to 256, are kept and the rest dropped.
         EXPECT_EQ(r.switches_or_flaps, 0x1FF);
         // Three bits remain, one for each of a boat's three lights.
         EXPECT_EQ(r.lights_or_spoilers, 7);
       }},
      {"attitude", [](vehicle&) {},
       [](vehicle_state_record& r) {
         r.heading = 7;
         r.pitch = -1.5f;
         r.roll = -4;
         r.alpha_or_azipod_1 = huge;
         r.beta_or_azipod_2 = -1e6f;
       },
       [](const vehicle&, const vehicle_state_record& r) {
         // Heading and roll are wrapped and not cut off: 7 becomes about 0.717 and -4 about 2.283,
         // the same directions within one turn.
         EXPECT_FLOAT_EQ(r.heading, 7 - 2 * pi);
         // Just short of straight down at about -1.571, so it passes as sent.
         EXPECT_FLOAT_EQ(r.pitch, -1.5f);
         EXPECT_FLOAT_EQ(r.roll, 2 * pi - 4);
         // Without azimuth pods these two are limited at half a turn and not wrapped; the case
         // with pods below sends 4 and gets 4 - 2 pi.
         EXPECT_FLOAT_EQ(r.alpha_or_azipod_1, pi);
         EXPECT_FLOAT_EQ(r.beta_or_azipod_2, -pi);
       }},
      {"sails", [](vehicle& v) { v.has_sails = 1; },
       [](vehicle_state_record& r) {
         r.pitch_or_jib = -huge;
         r.mixture_or_main_sail = huge;
         r.main_boom_or_fuel = -1e6f;
         r.jib_boom_or_trim = huge;
       },
       [](const vehicle& v, const vehicle_state_record& r) {
         EXPECT_EQ(r.pitch_or_jib, -1) << "the jib set and the spinnaker up";
         EXPECT_EQ(r.mixture_or_main_sail, 1);
         // The booms stop at the vehicle's own limits, one for the main sail and one for the jib,
         // the same size to either side.
         EXPECT_EQ(r.main_boom_or_fuel, -v.almax_sailb);
         EXPECT_EQ(r.jib_boom_or_trim, v.almax_sails);
       }},
      {"two engines and azimuth pods", [](vehicle& v) { v.twin_throttles = v.has_azipods = 1; },
       [](vehicle_state_record& r) {
         r.left_throttle_or_rotor_speed = huge;
         r.rpm_2_or_torque = -huge;
         r.alpha_or_azipod_1 = 4;
         r.beta_or_azipod_2 = -1e6f;
       },
       [](const vehicle&, const vehicle_state_record& r) {
         EXPECT_EQ(r.left_throttle_or_rotor_speed, 1);
         // The same slot allowed -1e7 as a torque in the first case; as the second engine's rpm it
         // ends at 200000 either way.
         EXPECT_EQ(r.rpm_2_or_torque, -200000) << "a rotor the air turns back reads below 0";
         EXPECT_FLOAT_EQ(r.alpha_or_azipod_1, 4 - 2 * pi);
         // Only the range is checked: floats near a million lie 0.0625 apart, so the exact angle
         // left after wrapping depends on how the rounding falls.
         EXPECT_GE(r.beta_or_azipod_2, -pi);
         EXPECT_LE(r.beta_or_azipod_2, pi);
       }},
      {"a weapon station selected",
       [](vehicle& v) {
         v.station_count = 1;
         v.weapon_stations[0] = new weapon;
       },
       [](vehicle_state_record& r) {
         r.selected_station = 1;
         r.aim_bearing_or_bow_thruster = 4;
         r.aim_elevation_or_stern_thruster = huge;
       },
       [](const vehicle&, const vehicle_state_record& r) {
         // The bearing can turn all the way round and is wrapped, 4 becoming about -2.283, while
         // the elevation stops at its end, 1.25 pi.
         EXPECT_FLOAT_EQ(r.aim_bearing_or_bow_thruster, 4 - 2 * pi);
         EXPECT_FLOAT_EQ(r.aim_elevation_or_stern_thruster, 1.25f * pi);
       }},
      {"a capsized boat in the water, or one in the air, tilted as it is",
       [](vehicle&) {},
       [](vehicle_state_record& r) {
         r.in_water = r.crashed = 1;
         r.roll = 2.5f;
         r.pitch = -1.2f;
       },
       [](const vehicle&, const vehicle_state_record& r) {
         // About 143 degrees of roll and -69 of pitch: far over, but possible attitudes, so
         // neither is pulled back towards level.
         EXPECT_EQ(r.roll, 2.5f);
         EXPECT_EQ(r.pitch, -1.2f);
       }},
      {"a boat on its side in the water and one on its end on the ground, uncrashed (the crash checks off)",
       [](vehicle&) {},
       [](vehicle_state_record& r) {
         r.in_water = r.touching = 1;
         r.roll = -2.0f;
         r.pitch = 1.5f;
       },
       [](const vehicle&, const vehicle_state_record& r) {
         EXPECT_EQ(r.roll, -2.0f);
         EXPECT_EQ(r.pitch, 1.5f);
       }},
      {"an airplane's flaps and spoilers at their ends", [](vehicle& v) { v.type = vehicle_airplane; },
       [](vehicle_state_record& r) {
         // The highest steps themselves, so a limit one too low would show as 3 or 5.
         r.switches_or_flaps = 4;
         r.lights_or_spoilers = 6;
       },
       [](const vehicle&, const vehicle_state_record& r) {
         EXPECT_EQ(r.switches_or_flaps, 4);
         EXPECT_EQ(r.lights_or_spoilers, 6);
       }},
  };
  for (const held_case& c : cases) {
    SCOPED_TRACE(c.what);
    auto v = make_vehicle(vehicle_boat, 0, 0, 0);
    // The equipment has to be in place before the record is held, since it selects the range for
    // each shared field.
    c.vehicle_is(*v);
    vehicle_state_record r;
    c.send(r);
    ASSERT_TRUE(hold_state_record(*v, r));
    c.check(*v, r);
    // Holding twice must change nothing more, so a record may pass the check again at a later
    // stage without drifting.
    vehicle_state_record again = r;
    ASSERT_TRUE(hold_state_record(*v, again));
    EXPECT_EQ(std::memcmp(&again, &r, sizeof r), 0) << "a held record holds again unchanged";
    // The stations were created by the case, so they are freed here; the pointers are cleared
    // through the reference so the vehicle keeps none to a freed weapon. Empty stations are null,
    // which delete accepts.
    for (weapon*& w : v->weapon_stations) {
      delete w;
      w = nullptr;
    }
  }

  struct refused_case {
    const char* what;
    void (*send)(vehicle_state_record&);
  };
  // Each entry spoils a default record in one respect, so that the refusal can be traced to a
  // single cause. The speed limit depends on the height: 1300 m/s is refused at 20 km, while 1000
  // m/s there is accepted further down.
  const refused_case refused[] = {
      {"a speed beyond the fastest boat's", [](vehicle_state_record& r) { r.velocity = {350, 0, 0}; }},
      {"a speed beyond it in the thin air 20 km up",
       [](vehicle_state_record& r) {
         r.position.y = 20000;
         r.velocity = {0, -1300, 0};
       }},
      {"a speed beyond every body's", [](vehicle_state_record& r) {
         // A place this high is still below an earth radius, so it is the speed, just over 15000,
         // that has to refuse the record.
         r.position.y = 1e6f;
         r.velocity = {0, -15001, 0};
       }},
      {"a huge velocity across", [](vehicle_state_record& r) { r.velocity = {0, huge, huge}; }},
      {"a place beyond the pole", [](vehicle_state_record& r) { r.position.z = 1e8f; }},
      {"a place beyond a turn east", [](vehicle_state_record& r) { r.position.x = huge; }},
      {"a place below the deepest sea", [](vehicle_state_record& r) { r.position.y = -12000; }},
      {"a place above an earth radius", [](vehicle_state_record& r) { r.position.y = 1e7f; }},
      {"a pitch that is no number", [](vehicle_state_record& r) { r.pitch = std::nanf(""); }},
      {"a pitch past straight down", [](vehicle_state_record& r) { r.pitch = -huge; }},
      {"a pitch past straight up", [](vehicle_state_record& r) { r.pitch = 1.6f; }},
  };
  for (const refused_case& c : refused) {
    auto v = make_vehicle(vehicle_boat, 0, 0, 0);
    vehicle_state_record r;
    c.send(r);
    EXPECT_FALSE(hold_state_record(*v, r)) << c.what;
  }
  // A boat of either kind falling, or blown by the strongest wind, passes
  // what it makes under its own power or sails; the thin air high up lets
  // a fall go faster.
  for (const uint8_t sails : {uint8_t{0}, uint8_t{1}}) {
    auto v = make_vehicle(vehicle_boat, 0, 0, 0);
    v->has_sails = sails;
    vehicle_state_record r;
    // About 201 m/s in all, which must pass at sea level, whereas the 350 above must not; the
    // limit may be moved only between these two.
    r.velocity = {100, -170, 40};
    EXPECT_TRUE(hold_state_record(*v, r)) << "sails " << int{sails};
    r.position.y = 20000;
    r.velocity = {0, -1000, 0};
    EXPECT_TRUE(hold_state_record(*v, r)) << "sails " << int{sails};
  }
}

TEST_F(track_recording, the_horn_is_in_exactly_one_record_and_the_lists_drop_their_oldest_at_9401) {
  auto v = make_vehicle(vehicle_boat, 0, 0, 0);
  // Asks for one horn signal; the recorder must pass it to a single record and then clear it, or
  // every later record would sound it again.
  v->horn_event = 1;
  run(*v, 5.0f);
  int horns = 0;
  // The horn flag is 0 or 1, so the sum is the number of records that carry it.
  for (int32_t k = 0; k < v->record_count; ++k) horns += v->state_records[static_cast<size_t>(k)].horn;
  EXPECT_EQ(horns, 1);
  EXPECT_EQ(v->horn_event, 0);

  // The counts are set by hand to stand at the limit without recording for half an hour; only the
  // entries at 200 get marks, as they are the ones expected to move to the front.
  v->record_count = v->track_count = v->trail_point_count = 9401;
  v->state_records[200].time = 777;
  v->track_points[200] = {1, 2, 3};
  v->trail_points[200] = {4, 5, 0};
  // Makes all three lists due at once, so a single call to record_track trims and extends each of
  // them.
  v->last_record_time = v->last_track_time = v->last_trail_time = 0;
  record_track(*v);
  // 200 of the 9401 entries go and the new one is added: 9401 - 200 + 1 = 9202. Old entry 200 is
  // then entry 0, and the new one stands last, at 9201.
  EXPECT_EQ(v->record_count, 9202);
  EXPECT_EQ(v->track_count, 9202);
  EXPECT_EQ(v->trail_point_count, 9202);
  EXPECT_EQ(v->state_records[0].time, 777);
  EXPECT_FLOAT_EQ(v->track_points[0].z, 3);
  EXPECT_FLOAT_EQ(v->trail_points[0].y, 5);
  EXPECT_EQ(v->state_records[9201].time, g_world.now_ms);
}

TEST_F(track_recording, moving_the_floating_origin_leaves_the_stored_positions) {
  auto v = make_vehicle(vehicle_boat, 10, 2, 30);
  record_track(*v);
  const vec3 shift{500, 20, -300};
  // The origin moves by the shift and the frame by its opposite, from (10, 2, 30) to (-490, -18,
  // 330), so the boat stays at the same place in the world. A recorder that stored scene positions
  // would show a jump of about 583 m.
  g_world.origin_offset = g_world.origin_offset + shift;
  v->frame->set_position(10 - shift.x, 2 - shift.y, 30 - shift.z);
  v->frame->update_world();
  // Longer than each of the three intervals, so the second call has to take a new sample.
  g_world.now_ms += 2000;
  record_track(*v);
  ASSERT_EQ(v->record_count, 2);
  EXPECT_NEAR(vec3_length(v->state_records[1].position - v->state_records[0].position), 0, 1e-4f);
  EXPECT_NEAR(vec3_length(v->track_points[1] - v->track_points[0]), 0, 1e-4f);
  // The earlier record is also checked on its own, since two entries shifted together would still
  // have a difference of 0.
  EXPECT_NEAR(v->state_records[0].position.x, 10, 1e-5f);
}

// Playback needs a pair of records to blend, so with one it must leave the frame alone and not
// read past the list.
TEST_F(track_recording, one_record_never_plays_but_the_body_follows_the_frame) {
  auto v = make_vehicle(vehicle_boat, 3, 0, 4);
  v->record_count = 1;
  // Far from the boat, so any use of this lone record would show in the position.
  v->state_records[0].position = {100, 0, 100};
  v->replay_on = v->replay_playing = v->replay_loop = 1;
  // Put out of place on purpose: play_replay has to bring the body back to the frame even when no
  // record is played.
  v->main_element->local = mat4_translation(9, 9, 9);
  play_replay(*v);
  EXPECT_NEAR(v->frame->world_x(), 3, 1e-6f);
  EXPECT_FLOAT_EQ(v->main_element->local.m[3][0], 3);
  EXPECT_FLOAT_EQ(v->main_element->local.m[3][2], 4);
}

// Clearing the recordings empties every wake of the vehicle: a wake not
// visible drops its segments at its next step, so no ribbon reaches from
// where the recording left the vessel to where it is now.
TEST_F(track_recording, clearing_the_recordings_hides_every_wake) {
  auto v = make_vehicle(vehicle_boat, 3, 0, 4);
  // The addresses of the vehicle's own wake pointers, so create_wake fills the members that
  // clear_recordings works on.
  wake** slots[] = {&v->stern_wake, &v->propeller_wake, &v->bow_thruster_wake, &v->stern_thruster_wake};
  for (wake** slot : slots) {
    ASSERT_EQ(create_wake(v->effects_frame, slot), S_OK);
    (*slot)->visible = true;
  }
  v->clear_recordings();
  for (size_t i = 0; i < std::size(slots); ++i) EXPECT_FALSE((*slots[i])->visible) << "wake " << i;
}

TEST_F(track_recording, records_30_ms_apart_play_as_50_and_a_fivefold_rate_plays_five_times_as_fast) {
  auto v = make_vehicle(vehicle_boat, 0, 0, 0);
  v->record_count = 3;
  for (int k = 0; k < 3; ++k) {
    v->state_records[static_cast<size_t>(k)].time = 30 * k;
    v->state_records[static_cast<size_t>(k)].position = {10.0f * static_cast<float>(k), 0, 0};
  }
  v->replay_on = v->replay_playing = 1;
  v->replay_time = 0;
  g_world.frame_time = 0.01f;
  // At 30 ms the clock equals the time of record 1 and the first pair still plays, at 30 / 50. At
  // 40 ms the second pair starts at (40 - 30) / 50, so the boat steps from 6 to 12 m.
  const float want[] = {0, 2, 4, 6, 12};  // w = 0, 0.2, 0.4, 0.6, then the next pair at w 0.2
  for (int step = 0; step < 5; ++step) {
    play_replay(*v);
    EXPECT_NEAR(v->frame->world_x(), want[step], 1e-4f) << "step " << step;
  }
  EXPECT_EQ(v->replay_index, 1);

  v->replay_index = 0;
  v->replay_time = 0;
  // Wider spacing, so the 50 ms minimum plays no part in the second half of the test.
  v->state_records[1].time = 1000;
  v->state_records[2].time = 2000;
  g_world.sim_rate = 5;
  g_world.frame_time = 0.1f;  // 5 x 20 ms
  play_replay(*v);
  // The frame time already contains the rate, so the clock moves by 100 ms; multiplying by the
  // rate once more would give 500.
  EXPECT_EQ(v->replay_time, 100);
  // The first call played the time before its advance, 0, so the effect of the 100 ms is seen only
  // in this second call: a tenth of the way to record 1 at 10 m.
  play_replay(*v);
  EXPECT_NEAR(v->frame->world_x(), 1.0f, 1e-4f) << "100 ms of the record clock in one 20 ms frame";
  // Without the loop the vehicle stays at the end.
  v->replay_loop = 0;
  v->replay_index = 1;
  // Past the last record at 2000 ms. The frame keeps the 1 m it had from the step before and is
  // not set to record 2's 20 m.
  v->replay_time = 2500;
  play_replay(*v);
  EXPECT_NEAR(v->frame->world_x(), 1.0f, 1e-4f);
}

// A replayed vehicle goes along its track, and what the chart output, the
// radar and the instruments read of it (its velocity over the ground with
// the speed and course it gives, its heading and rate of turn) is that
// motion, whatever velocity its records carry: a sloop recorded while
// driven from afar carried its body's 4.53 m/s (8.8 kn) in every record
// while it made 1 to 2 m/s, and an older file may carry none. Paused or at
// the end of its track the vehicle stands.
TEST_F(track_recording, a_replayed_vehicle_goes_at_the_speed_and_course_its_track_gives) {
  struct track_case {
    const char* what;
    vec3 recorded_velocity;  // in every record, m/s
    int32_t interval_ms;     // between records
    vec3 step;               // along the track from one record to the next, m
    float turn;              // heading from one record to the next, rad
  };
  const track_case cases[] = {
      {"a sloop recorded from afar, every record at 8.8 kn", {0, 0, 4.53f}, 1000, {1.2f, 0, -1.6f}, 0.1f},
      {"short replays of an older file without velocities", {}, 200, {0.3f, 0.02f, 0.2f}, -0.05f},
  };
  // 20 records last 19 s in the first case and 3.8 s in the second, so the 2 s played below do not
  // reach the end and no loop disturbs the rates.
  constexpr int32_t records = 20;
  constexpr int frames = 100;  // 2 s of 20 ms: the rate of turn has settled
  for (const track_case& c : cases) {
    SCOPED_TRACE(c.what);
    auto v = make_vehicle(vehicle_boat, 0, 0, 0);
    v->record_count = records;
    for (int32_t k = 0; k < records; ++k) {
      vehicle_state_record& r = v->state_records[static_cast<size_t>(k)];
      // The times start far from 0, as those of a real recording may, so the replay clock has to
      // be set to the first record below.
      r.time = 50000 + c.interval_ms * k;
      r.position = vec3{10, 0, 20} + c.step * static_cast<float>(k);
      // Starts along the course and then turns away from it, so heading and course differ and a
      // mix-up of the two would show.
      r.heading = std::atan2(c.step.x, c.step.z) + c.turn * static_cast<float>(k);
      r.velocity = c.recorded_velocity;
      r.in_water = 1;
    }
    v->replay_on = v->replay_playing = v->replay_loop = 1;
    v->replay_time = v->state_records[0].time;
    // Without this the first frame would swing the boat from its old heading to the recorded one,
    // a jump that would enter the rate of turn.
    v->heading = v->state_records[0].heading;
    for (int f = 0; f < frames; ++f) {
      v->update();
      g_world.now_ms += 20;
    }
    const float span_s = 0.001f * static_cast<float>(c.interval_ms);
    // The velocity expected from positions alone: 2 m/s in the first case; 0.3, 0.02 and 0.2 m in
    // 0.2 s, or 1.5, 0.1 and 1.0 m/s, in the second.
    const vec3 track = c.step * (1 / span_s);
    EXPECT_NEAR(vec3_length(v->velocity) * knots_per_mps, vec3_length(track) * knots_per_mps, 1e-3f)
        << "speed over ground, kn";
    EXPECT_NEAR(std::atan2(v->velocity.x, v->velocity.z), std::atan2(track.x, track.z), 1e-3f) << "course, rad";
    // Afloat, its speed through the water along its heading.
    EXPECT_NEAR(v->speed, vec3_dot(track, v->model_frame->world_forward()), 1e-3f) << "speed, m/s";
    // The weight of the pair the last step played, before its advance.
    const int32_t i = v->replay_index;
    // After 100 frames the last step played 1980 ms into the track: record 1 at weight 0.98 in the
    // first case, record 9 at 0.9 in the second.
    const float w = static_cast<float>(v->replay_time - 20 - v->state_records[static_cast<size_t>(i)].time) /
                    static_cast<float>(c.interval_ms);
    const float heading = std::atan2(c.step.x, c.step.z) + c.turn * (static_cast<float>(i) + w);
    EXPECT_NEAR(wrap_angle(v->heading - heading), 0, 1e-3f) << "heading, rad";
    // The rate settles towards its value and does not reach it at once, so one percent is allowed,
    // plus a small fixed part.
    EXPECT_NEAR(v->turn_rate, c.turn / span_s, 0.01f * std::fabs(c.turn / span_s) + 1e-4f) << "rate of turn, rad/s";

    v->replay_playing = 0;
    v->update();
    // Exactly 0 and not merely small, so the instruments of a paused vehicle show no drift.
    EXPECT_EQ(vec3_length(v->velocity), 0) << "paused";
    EXPECT_EQ(v->speed, 0) << "paused";
    // Sets the boat going again first, so the 0 at the end of the track is a new result and not
    // left over from the pause.
    v->replay_playing = 1;
    v->update();
    ASSERT_GT(vec3_length(v->velocity), 0);
    v->replay_loop = 0;
    // The last pair, with the clock 1 ms past its second record and no loop to go back to.
    v->replay_index = records - 2;
    v->replay_time = v->state_records[records - 1].time + 1;
    v->update();
    EXPECT_EQ(vec3_length(v->velocity), 0) << "at the end of the track";
    EXPECT_EQ(v->speed, 0) << "at the end of the track";
  }
}

TEST_F(track_recording, waypoint_changes_show_their_texts_on_the_users_vehicle) {
  auto v = make_vehicle(vehicle_boat, 0, 0, 0);
  v->is_user_vehicle = 1;
  vehicle_state_record r;
  // waypoint is the target the next record carries, and text is what the status line must read
  // after it is applied.
  struct step {
    int32_t waypoint;
    const char* text;
  } steps[] = {{2, "Wpt A reached"}, {3, "Wpt B reached"}, {0, "Destination reached"}, {1, "Destination reached"}};
  // The text names the waypoint left behind, not the new target: going from 1 to 2 reports A, from
  // 2 to 3 reports B, and a change to 0 reports the destination. Going from 0 to 1 reaches
  // nothing, so the earlier text stays.
  v->waypoint_index = 1;
  for (const step& s : steps) {
    r.target_waypoint = s.waypoint;
    apply_record_switches(*v, r);
    EXPECT_EQ(v->waypoint_index, s.waypoint);
    EXPECT_STREQ(g_world.status_text, s.text) << s.waypoint;
  }
}

TEST_F(track_recording, playback_applies_switches_lights_and_the_crash_from_the_record) {
  auto v = make_vehicle(vehicle_boat, 0, 0, 0);
  vehicle_state_record r;
  // 256 works animation_on[4] and 2 the sliding door; the doors' own bit is left out, so they must
  // stay shut.
  r.switches_or_flaps = 256 | 2;
  r.lights_or_spoilers = 2;
  r.gear_down = 0;
  r.horn = 1;
  r.crashed = 1;
  apply_record_switches(*v, r);
  EXPECT_EQ(v->animation_on[4], 1);
  EXPECT_EQ(v->slide_door_open, 1);
  EXPECT_EQ(v->doors_open, 0);
  EXPECT_EQ(v->light_on[light_switch_navigation], 1);
  EXPECT_EQ(v->gear_down, 0);
  // The flag in a record is a single event, so it is turned into an end time one second after the
  // present clock.
  EXPECT_EQ(v->horn_until, g_world.now_ms + 1000);
  EXPECT_EQ(v->crashed, 1);
  // The crash state follows the record both ways, so a replay that loops back to before the crash
  // shows the vehicle whole again.
  r.crashed = 0;
  apply_record_switches(*v, r);
  EXPECT_EQ(v->crashed, 0);
}

TEST_F(track_recording, both_trims_cut_at_the_points_nearest_the_current_record) {
  auto v = make_vehicle(vehicle_boat, 0, 0, 0);
  // The trims move and cut the lists, so each one starts from a fresh set. Records stand at x = 0
  // to 4, and the track has a point every half metre.
  auto fill = [&] {
    v->record_count = 5;
    for (int k = 0; k < 5; ++k) {
      v->state_records[static_cast<size_t>(k)].time = 100 * k;
      v->state_records[static_cast<size_t>(k)].position = {static_cast<float>(k), 0, 0};
    }
    v->track_count = 10;
    for (int k = 0; k < 10; ++k) v->track_points[static_cast<size_t>(k)] = {0.5f * static_cast<float>(k), 0, 0};
    v->trail_point_count = 5;
    for (int k = 0; k < 5; ++k) {
      float e = 0, n = 0;
      // Trail points are geographic and not grid positions, so the nearest one can be found only
      // after a conversion.
      g_world.grid_to_geo(&e, &n, static_cast<float>(k), 0);
      v->trail_points[static_cast<size_t>(k)] = {e, n, 0};
    }
  };
  fill();
  v->replay_index = 2;
  v->replay_time = 250;
  // True drops what lies before the current record. Record 2 is at x = 2, so records 2 to 4
  // remain, track points 4 to 9 and trail points 2 to 4: 3, 6 and 3 entries.
  v->seek_replay_to_track(true);
  EXPECT_EQ(v->record_count, 3);
  EXPECT_EQ(v->replay_index, 0);
  EXPECT_EQ(v->state_records[0].time, 200);
  EXPECT_EQ(v->track_count, 6);
  EXPECT_FLOAT_EQ(v->track_points[0].x, 2);
  EXPECT_EQ(v->trail_point_count, 3);
  EXPECT_EQ(v->replay_time, 250) << "the playback time stays";

  fill();
  v->replay_index = 0;
  // False drops what lies after the current record; at record 0 only the first entry of each list
  // is left.
  v->seek_replay_to_track(false);
  EXPECT_EQ(v->record_count, 1);
  EXPECT_EQ(v->track_count, 1);
  EXPECT_EQ(v->trail_point_count, 1);
}

TEST_F(track_recording, a_replay_that_cannot_be_written_whole_keeps_the_old_file) {
  auto v = make_vehicle(vehicle_boat, 0, 0, 0);
  v->record_count = 3;
  // The name is accepted with the folder in front as well as without it; both lead to the same
  // kept.rep.
  ASSERT_TRUE(v->write_replay("replays\\kept"));
  const std::string old = replay_bytes("kept.rep");
  // 40 bytes of name, 12 more before the records and 3 x 132 of records make 448; the track and
  // trail are empty.
  ASSERT_EQ(old.size(), 40u + 12u + 3u * 132u);
  // A failing write: the file may not grow past 100 bytes.
  v->record_count = 500;
  g_app.log_text[0] = 0;
  // 500 records need over 66000 bytes, so the write breaks off inside the first record. A writer
  // that emptied the old file before writing would have lost it by then.
  EXPECT_FALSE(with_full_disk(100, [&] { return v->write_replay("kept"); }));
  EXPECT_NE(g_app.log_text[0], 0);
  EXPECT_EQ(replay_bytes("kept.rep"), old);
  // An unwritable folder.
  std::filesystem::permissions(root + "/replays", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  // Some users, root among them, may write in spite of the permissions, so this part runs only
  // where the folder really refuses.
  if (::access((root + "/replays").c_str(), W_OK) != 0) {
    EXPECT_FALSE(v->write_replay("kept"));
    EXPECT_EQ(replay_bytes("kept.rep"), old);
  }
  // Given back so that the folder can be written to and removed again.
  std::filesystem::permissions(root + "/replays", std::filesystem::perms::owner_all);
}

TEST_F(track_recording, the_name_field_ends_in_zeros_and_a_path_over_79_characters_is_refused) {
  auto v = make_vehicle(vehicle_boat, 0, 0, 0);
  // Fills the field with letters behind the name's terminating 0; whatever stands there must not
  // reach the file.
  std::memset(v->vehicle_name, 'x', sizeof v->vehicle_name);
  std::memcpy(v->vehicle_name, "Skiff", 6);
  ASSERT_TRUE(v->write_replay("short"));
  const std::string bytes = replay_bytes("short.rep");
  ASSERT_GE(bytes.size(), 40u);
  EXPECT_EQ(bytes.substr(0, 5), "Skiff");
  for (size_t i = 5; i < 40; ++i) EXPECT_EQ(bytes[i], 0) << i;
  // A 39-character name fills the field up to its last byte, which ends it.
  std::memset(v->vehicle_name, 0, sizeof v->vehicle_name);
  std::memset(v->vehicle_name, 'n', 39);
  ASSERT_TRUE(v->write_replay("long_name"));
  const std::string full = replay_bytes("long_name.rep");
  EXPECT_EQ(full.substr(0, 39), std::string(39, 'n'));
  EXPECT_EQ(full[39], 0);
  auto again = make_vehicle(vehicle_boat, 0, 0, 0);
  // Gives the second boat the same 39 letters, so the name in the file and the vehicle's own agree
  // when it loads.
  std::memcpy(again->vehicle_name, v->vehicle_name, sizeof v->vehicle_name);
  EXPECT_TRUE(again->load_replay("long_name"));
  // "replays\" and ".rep" take 12 characters: a 67-character name makes 79.
  EXPECT_TRUE(v->write_replay(std::string(67, 'a').c_str()));
  // One character more makes 80, and the refusal must come before a file is created, which the
  // next check shows.
  EXPECT_FALSE(v->write_replay(std::string(68, 'a').c_str()));
  EXPECT_TRUE(replay_bytes(std::string(68, 'a') + ".rep").empty());
  // Only a plain name, or one directly under the replays folder, is taken: neither a step up nor a
  // further folder gets through.
  EXPECT_FALSE(v->write_replay("..\\escape"));
  EXPECT_FALSE(v->write_replay("replays\\sub\\deeper"));
}
