// A vehicle's weapon stations: stores.cfg, the selection, group fire, the
// replayed fire, the water weight, automatic bursts and a target leaving.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "effects/weapon.h"
#include "platform/fs/fs.h"
#include "platform/speech/speech_engine.h"
#include "support_armed.h"
#include "vehicle/replay_playback.h"
#include "vehicle/vehicle_presentation.h"

namespace {

using stations_test = armed_test;

// Entry i sits at x = i, so slot 23 reading x = 23 shows that the first 24 entries are the ones
// kept, in file order, and that the last six are dropped.
TEST_F(stations_test, thirty_announced_give_twenty_four_and_failures_leave_no_gap) {
  std::string many;
  for (int i = 0; i < 30; ++i) many += entry("gun", static_cast<float>(i));
  auto full = armed(30, many);
  EXPECT_EQ(full->station_count, 24);
  EXPECT_FLOAT_EQ(full->weapon_stations[23]->base_frame->local_x(), 23);

  // Two of the four names fail to load. The ones that do load close up: "tank", fourth in the
  // file, lands in slot 1, and the slot after the last station stays null, so `station_count`
  // bounds the filled slots.
  auto gappy = armed(4, entry("gun") + entry("missing") + entry("..") + entry("tank"));
  EXPECT_EQ(gappy->station_count, 2);
  EXPECT_STREQ(gappy->weapon_stations[0]->name, "gun");
  EXPECT_STREQ(gappy->weapon_stations[1]->name, "tank");
  EXPECT_EQ(gappy->weapon_stations[2], nullptr);

  // No stores.cfg is written for "bare", so `load_stores` reports false and the vehicle has no
  // stations.
  auto none = make_vehicle(vehicle_boat);
  std::snprintf(none->vehicle_name, sizeof none->vehicle_name, "bare");
  EXPECT_FALSE(none->load_stores());
  EXPECT_EQ(none->station_count, 0);
}

TEST_F(stations_test, odd_offsets_are_skipped_and_the_scale_factor_applies) {
  // Both announced entries load the same gun, so only the offsets tell them apart. The first has a
  // NaN x and is skipped. The second is at (1, 2, 3), and with a scale factor of 2 its z becomes
  // 6. The factor is set before `load_stores`, because the frame is read right after it.
  write("vehicles/armed/stores.cfg", "2\t[n]\ngun\t[w]\nnan\t[x]\n0\t[y]\n0\t[z]\ngun\t[w]\n1\t[x]\n2\t[y]\n3\t[z]\n");
  auto v = make_vehicle(vehicle_boat);
  std::snprintf(v->vehicle_name, sizeof v->vehicle_name, "armed");
  v->scale_factor = 2;
  ASSERT_TRUE(v->load_stores());
  ASSERT_EQ(v->station_count, 1);
  EXPECT_FLOAT_EQ(v->weapon_stations[0]->base_frame->local_z(), 6);
  EXPECT_FLOAT_EQ(v->weapon_stations[0]->scale, 2);
}

TEST_F(stations_test, the_selection_cycles_through_the_stations_and_none) {
  auto v = armed(3, entry("gun") + entry("rapid") + entry("tank"));
  ASSERT_EQ(v->station_count, 3);
  // An idle station can still be selected, but its text says "Empty" in place of the weapon's
  // name.
  v->weapon_stations[2]->idle = true;
  // `selected_station` counts from 1 and 0 means none, so three stations make a cycle of four: 1,
  // 2, 3, none. The fifth call is back at station 1.
  const char* texts[] = {"gun station 1 selected", "rapid station 2 selected", "Empty station 3 selected",
                         "No weapon selected", "gun station 1 selected"};
  for (const char* t : texts) {
    v->select_next_weapon_station();
    EXPECT_STREQ(g_world.status_text, t);
  }
  EXPECT_EQ(g_sounds.size(), 5u) << "a click each time";
  // With no stations the selection has nowhere to go: it stays 0, and the text is written again on
  // each call. The sounds were counted before this, so these calls don't disturb that check.
  auto bare = make_vehicle(vehicle_boat);
  for (int i = 0; i < 2; ++i) {
    bare->select_next_weapon_station();
    EXPECT_EQ(bare->selected_station, 0);
    EXPECT_STREQ(g_world.status_text, "No weapon selected");
  }
}

TEST_F(stations_test, a_group_fires_together_and_a_replay_fires_past_the_limit) {
  write("weapons/g2/weapon.cfg", "800\t[launch_vel]\n2\t[weapon_group]\n");
  auto v = armed(3, entry("g2") + entry("gun") + entry("g2"));
  // Station 1 is `weapon_stations[0]`, a weapon of group 2. Firing it also fires slot 2, which
  // holds the same group, while the gun in slot 1 keeps its count at 0.
  v->selected_station = 1;
  v->fire_weapons(false);
  EXPECT_EQ(v->weapon_stations[0]->rounds_fired, 1);
  EXPECT_EQ(v->weapon_stations[1]->rounds_fired, 0);
  EXPECT_EQ(v->weapon_stations[2]->rounds_fired, 1);
  EXPECT_TRUE(v->weapon_fired);

  auto r = armed(1, entry("rapid"));
  r->selected_station = 1;
  weapon& w = *r->weapon_stations[0];
  // One round past the limit, idle, and with ammunition limited: each of these stands for a weapon
  // that has run dry. The replay flag fires it all the same, because a recorded shot has to be
  // shown again whatever the current setting is.
  w.rounds_fired = w.max_rounds + 1;
  w.idle = true;
  g_app.limited_ammo = 1;
  r->fire_weapons(true);
  EXPECT_TRUE(w.spray_on) << "the recorded shot is fired";
  EXPECT_FALSE(w.idle);
  EXPECT_EQ(g_app.limited_ammo, 1) << "the setting comes back";
}

TEST_F(stations_test, water_left_weighs_only_while_rounds_are_limited) {
  for (const bool limited : {true, false}) {
    SCOPED_TRACE(limited ? "limited" : "unlimited");
    auto v = armed(1, entry("tank"));
    v->water_mass = 6000;
    // The body starts at the bare vehicle mass, so whatever `update_weapons` adds shows as the
    // difference from `v->mass`.
    v->main_element->mass = v->mass;
    // The expected 3000 is half of the 6000 of water, so 2500 rounds are half of the tank's load.
    // With unlimited rounds the water adds nothing and the mass stays bare.
    v->weapon_stations[0]->rounds_fired = 2500;
    g_app.limited_ammo = limited;
    update_weapons(*v);
    EXPECT_FLOAT_EQ(v->main_element->mass, limited ? v->mass + 3000 : v->mass);
    EXPECT_EQ(g_world.shooter_index, -1);
  }
}

TEST_F(stations_test, an_automatic_burst_and_a_target_that_leaves) {
  auto shooter = armed(1, entry("rapid"));
  auto target = make_vehicle(vehicle_boat, 0, 0, 300);
  auto last = make_vehicle(vehicle_boat, 0, 0, -300);
  in_scene({shooter.get(), target.get(), last.get()});
  // `auto_target_index` counts from 1, with 0 for none, so 2 names the vehicle in scene slot 1.
  shooter->auto_target_index = 2;
  update_weapons(*shooter);
  ASSERT_EQ(shooter->selected_station, 1) << "the station with the target in its arc";
  // The first update only picks the station and sets up the burst. No shot is spent yet, which is
  // why the loop below can count all 30.
  EXPECT_EQ(shooter->auto_shots_left, 30);
  weapon& w = *shooter->weapon_stations[0];
  EXPECT_EQ(w.target, target->frame);
  int shots = 0;
  // The burst ends itself by clearing `auto_target_index`. The limit of 100 steps only keeps a
  // burst that never ends from hanging the test.
  for (int i = 0; i < 100 && shooter->auto_target_index; ++i) {
    g_world.now_ms += 200;
    const int32_t before = w.rounds_fired;
    update_weapons(*shooter);
    shots += w.rounds_fired - before;
  }
  EXPECT_EQ(shots, 30);
  EXPECT_EQ(shooter->auto_target_index, 0);

  // The target leaves; the last vehicle moves into its slot.
  shooter->auto_target_index = 3;
  shooter->enemy = 3;
  w.target = last->frame;
  // `forget_vehicle` takes a slot counted from 0, so slot 2 is index 3. The target is the last
  // vehicle, nothing takes its place, and every reference to it is cleared.
  g_scene.forget_vehicle(2);
  EXPECT_EQ(w.target, nullptr);
  EXPECT_EQ(shooter->auto_target_index, 0);
  EXPECT_EQ(shooter->enemy, 0);
  shooter->auto_target_index = 3;
  shooter->enemy = 3;
  w.target = target->frame;
  // Now the middle vehicle goes, and the references by index name the last one, which moves from
  // slot 2 to slot 1: index 3 becomes 2. The weapon aimed at the leaving vehicle's frame, so that
  // pointer is nulled rather than moved.
  g_scene.forget_vehicle(1);
  EXPECT_EQ(w.target, nullptr);
  EXPECT_EQ(shooter->auto_target_index, 2) << "renumbered with the vehicle that filled the gap";
  EXPECT_EQ(shooter->enemy, 2);
}

TEST_F(stations_test, automatic_fire_outside_every_arc_never_fires) {
  auto shooter = armed(1, entry("gun"));
  auto target = make_vehicle(vehicle_boat, 0, 0, -300);
  in_scene({shooter.get(), target.get()});
  shooter->auto_target_index = 2;
  for (int i = 0; i < 5; ++i) {
    update_weapons(*shooter);
    // A full second between updates, so that a wait between shots can't be what keeps the gun
    // silent.
    g_world.now_ms += 1000;
  }
  EXPECT_EQ(shooter->selected_station, 0);
  EXPECT_EQ(shooter->weapon_stations[0]->rounds_fired, 0);
  // The scene holds two vehicles, so 7 names none of them.
  shooter->auto_target_index = 7;
  update_weapons(*shooter);
  EXPECT_EQ(shooter->auto_target_index, 0) << "an index beyond the scene is cleared";
}

// The own boat's missile looks once a second for the vehicle nearest its
// nose within 0.5 rad; a lock beeps each time it is found and is announced
// when it comes after three seconds without one.
struct lock_test : stations_test {
  speech_recording voice;
  sound_buffer beep;
  uint8_t sound_was = 0;
  void SetUp() override {
    stations_test::SetUp();
    write("weapons/missile/weapon.cfg", "100\t[launch_vel]\n1\t[weapon_guided]\n");
    voice.voices = {"English"};
    // The recorder is attached before `init`, so that speech goes to it from the start. `said`
    // matches the one voice it offers, "English".
    speech_engine_record_into(&voice);
    g_speech = speech{};
    ASSERT_TRUE(g_speech.init());
    sound_was = g_sound.sound_on;
    g_sound.sound_on = 1;
    g_scene.sounds[7] = &beep;
  }
  // The scene and the speech engine hold pointers to members of this fixture, so both are cleared
  // before it is destroyed. Speech is released while its recorder is still attached.
  void TearDown() override {
    g_scene.sounds[7] = nullptr;
    g_sound.sound_on = sound_was;
    g_speech.release();
    speech_engine_record_into(nullptr);
    g_speech = speech{};
    stations_test::TearDown();
  }
  // Words said since the last call.
  int said() {
    int n = 0;
    for (const std::string& c : voice.calls) n += c == "say English: Weapon Locked and Ready";
    voice.calls.clear();
    return n;
  }
  // Reading the flag also clears it, so the next true means that the sound was started again.
  bool beeped() {
    const bool b = beep.playing;
    beep.playing = false;
    return b;
  }
  // A boat 1000 m out, `angle` rad right of the shooter's nose.
  static std::unique_ptr<vehicle> boat_off_nose(float angle) {
    return make_vehicle(vehicle_boat, 1000 * std::sin(angle), 1, 1000 * std::cos(angle));
  }
  // Dead ahead, or abeam out of the cone.
  static void set_in_cone(vehicle& v, bool in_cone) {
    v.frame->set_position(in_cone ? 0.0f : 1000.0f, 1, in_cone ? 1000.0f : 0.0f);
    v.frame->update_world();
  }
  // Whole seconds of weapon steps, one a second.
  static void seconds(vehicle& shooter, int n) {
    // The clock moves before each update, so every update finds a new search due.
    for (int i = 0; i < n; ++i) {
      g_world.now_ms += 1000;
      update_weapons(shooter);
    }
  }
};

TEST_F(lock_test, the_nearest_to_the_nose_is_locked_with_a_beep_a_second_and_words_after_three_quiet_seconds) {
  auto shooter = armed(1, entry("missile"));
  // Only 0.3 and 0.2 are candidates: 0.05 is nearest to the nose but crashed, and 0.7 lies outside
  // the 0.5 rad cone.
  auto wide = boat_off_nose(0.3f), near = boat_off_nose(0.2f), wreck = boat_off_nose(0.05f), far = boat_off_nose(0.7f);
  wreck->crashed = 1;
  in_scene({shooter.get(), wide.get(), near.get(), wreck.get(), far.get()});
  g_scene.own_vehicle = shooter.get();
  shooter->is_user_vehicle = 1;
  shooter->selected_station = 1;
  weapon& missile = *shooter->weapon_stations[0];
  ASSERT_TRUE(missile.weapon_guided);

  update_weapons(*shooter);
  EXPECT_EQ(missile.target, near->frame) << "the nearer of two in the cone; the wreck is passed over";
  EXPECT_TRUE(beeped());
  EXPECT_EQ(said(), 1);
  g_world.now_ms += 500;
  update_weapons(*shooter);
  EXPECT_FALSE(beeped()) << "one search a second";
  g_world.now_ms += 500;
  update_weapons(*shooter);
  EXPECT_TRUE(beeped()) << "still locked";
  EXPECT_EQ(said(), 0) << "no words within three seconds of the last lock";

  // Both boats leave the cone: the lock goes, silently.
  set_in_cone(*wide, false);
  set_in_cone(*near, false);
  seconds(*shooter, 1);
  EXPECT_EQ(missile.target, nullptr);
  EXPECT_FALSE(beeped());
  // Back two seconds after the last lock: a beep without words; back after
  // a longer quiet spell: words too.
  set_in_cone(*near, true);
  seconds(*shooter, 1);
  EXPECT_TRUE(beeped());
  EXPECT_EQ(said(), 0);
  set_in_cone(*near, false);
  // Counted from the first lock at 0 s, the boat was last locked at 3 s. The searches from 4 to 7
  // s find nothing, and the one at 8 s comes five seconds after that lock, so the words are due
  // again.
  seconds(*shooter, 4);
  EXPECT_FALSE(beeped());
  set_in_cone(*near, true);
  seconds(*shooter, 1);
  EXPECT_TRUE(beeped());
  EXPECT_EQ(said(), 1);

  // Another crew's missile locks too, but only the user hears of it.
  g_scene.own_vehicle = nullptr;
  shooter->is_user_vehicle = 0;
  missile.target = nullptr;
  // Five seconds is past the quiet spell, so the silence below comes from the shooter not being
  // the user's and not from the three second rule.
  g_world.now_ms += 5000;
  update_weapons(*shooter);
  EXPECT_EQ(missile.target, near->frame);
  EXPECT_FALSE(beeped());
  EXPECT_EQ(said(), 0);
}

TEST_F(stations_test, the_recorded_aim_is_the_selected_station_s) {
  auto v = armed(2, entry("gun") + entry("gun"));
  // Station 2 is `weapon_stations[1]`, the only one given an aim here.
  v->selected_station = 2;
  v->weapon_stations[1]->aim_bearing = 0.5f;
  v->weapon_stations[1]->aim_elevation = 0.25f;
  vehicle_state_record r;
  fill_state_record(*v, 10, r);
  EXPECT_FLOAT_EQ(r.aim_bearing_or_bow_thruster, 0.5f);
  EXPECT_FLOAT_EQ(r.aim_elevation_or_stern_thruster, 0.25f);
}

}  // namespace
