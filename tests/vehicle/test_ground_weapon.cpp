// Weapon emplacements: the weapon their object name names, the vehicles
// they engage, their reload, their destruction by shots and by a laser.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/globals.h"
#include "effects/ground_weapon.h"
#include "effects/weapon.h"
#include "support_armed.h"
#include "tests/effects/support_clock_spans.h"

namespace {

// Each test writes a weapon.cfg into a folder under weapons/, places a site whose object name is
// that folder's name with .wpn added, lists boats in the scene and steps the site by hand with
// update(). Firing follows g_world.now_ms, which moves only when a test sets it. The sites hang
// under g_scene.anchors, made anew for each test, so whatever a test leaves standing must be fit
// for deletion in TearDown.
struct emplacement_test : armed_test {
  ground_weapon* site = nullptr;
  void SetUp() override {
    armed_test::SetUp();
    ASSERT_TRUE(create_frame(nullptr, &g_scene.anchors, "anchors"));
    g_scene.anchors->radius = 1000000;
    write("weapons/flak/weapon.cfg", "600\t[launch_vel]\n0.5\t[time_max]\n-4\t[beta_base_min]\n4\t[beta_base_max]\n");
  }
  void TearDown() override {
    delete_frame(g_scene.anchors);
    armed_test::TearDown();
  }
  // Returns null only when the frame could not be created; a name without a usable weapon still
  // gives a frame, with `weapon` null, so callers check both. The site is left at the origin with
  // its world matrix updated; a caller that moves it updates the matrix again.
  ground_weapon* place(const char* object_name) {
    ground_weapon* g = nullptr;
    EXPECT_EQ(create_ground_weapon(g_scene.anchors, &g), S_OK);
    if (!g) return nullptr;
    g->load(object_name);
    g->update_world();
    return g;
  }
  // The next-shot time of a site with this reload (the file's text, or a
  // value put in the field) once it has fired at a boat at the clock given.
  int32_t next_shot_after_firing(const std::string& reload, int32_t clock_ms, const float* reload_field = nullptr) {
    write("weapons/odd/weapon.cfg",
          "600\t[launch_vel]\n-4\t[beta_base_min]\n4\t[beta_base_max]\n" + reload + "\t[reload_time]\n");
    ground_weapon* g = place("odd.wpn");
    EXPECT_NE(g->weapon, nullptr);
    if (!g->weapon) return 0;
    // Put in after loading, so that the value reaches the firing code without passing through the
    // file reader.
    if (reload_field) g->weapon->reload_time = *reload_field;
    // On a hill, so that its shell does not end in the sea at once.
    g->set_position(0, 20, 0);
    g->update_world();
    auto boat = make_vehicle(vehicle_boat, 0, 0, 1000);
    in_scene({boat.get()});
    // Set before both updates: the expected next-shot time is this clock plus the reload.
    g_world.now_ms = clock_ms;
    g->update();  // takes the boat as its target
    EXPECT_EQ(g->weapon->target, boat->frame);
    g->update();  // fires
    EXPECT_TRUE(g->weapon->in_flight);
    // Read while the site still exists; it is deleted just below.
    const int32_t next_shot_ms = g->next_shot_ms;
    // The target points at the boat's frame, and the boat dies when this function returns. So the
    // link is cut, the site deleted and the scene list emptied first.
    g->weapon->target = nullptr;
    frame* f = g;
    delete_frame(f);
    in_scene({});
    return next_shot_ms;
  }
};

TEST_F(emplacement_test, an_object_name_names_the_weapon_folder_and_the_scenery_copy_comes_first) {
  write("weapons/gun/weapon.cfg", "800\t[launch_vel]\n");
  std::snprintf(g_world.scenery_name, sizeof g_world.scenery_name, "Harbour");
  // Two files of one name, told apart by speed: reading 500 rather than 800 shows which one was
  // taken.
  write("scenery/Harbour/weapons/gun/weapon.cfg", "500\t[launch_vel]\n");
  ground_weapon* g = place("gun.wpn");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->type, frame_type_ground_weapon);
  EXPECT_STREQ(g->name, "gun.wpn");
  ASSERT_NE(g->weapon, nullptr);
  EXPECT_STREQ(g->weapon->name, "gun");
  EXPECT_FLOAT_EQ(g->weapon->launch_vel, 500);
  EXPECT_EQ(g_world.current_vehicle_folder[0], 0) << "the folder is cleared again";

  ground_weapon* none = place("nothing.wpn");
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->weapon, nullptr) << "an empty, harmless frame";
  none->update();
  // A path step in the name yields no weapon, although weapons/gun exists.
  ground_weapon* odd = place("..\\gun.wpn");
  EXPECT_EQ(odd->weapon, nullptr);
}

TEST_F(emplacement_test, sides_and_range_choose_the_target) {
  struct engage_case {
    int32_t site_side, vehicle_side;
    float distance;
    bool crashed;
    bool engaged;
  };
  // The first three rows differ in sides alone, at 1000 m: 0 and 1 engage 2, but 2 does not engage
  // 2. The last two are refused with both sides 0, one boat at 2500 m and one crashed.
  const engage_case cases[] = {
      {0, 2, 1000, false, true}, {2, 2, 1000, false, false}, {1, 2, 1000, false, true},
      {0, 0, 2500, false, false}, {0, 0, 1000, true, false},
  };
  for (const engage_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.site_side) + " " + std::to_string(c.vehicle_side) + " " +
                 std::to_string(c.distance));
    write("weapons/site/weapon.cfg", "600\t[launch_vel]\n-4\t[beta_base_min]\n4\t[beta_base_max]\n" +
                                         std::to_string(c.site_side) + "\t[axis_allied]\n");
    ground_weapon* g = place("site.wpn");
    ASSERT_NE(g->weapon, nullptr);
    auto boat = make_vehicle(vehicle_boat, 0, 0, c.distance);
    boat->axis_allied = c.vehicle_side;
    boat->crashed = c.crashed;
    in_scene({boat.get()});
    g->update();
    EXPECT_EQ(g->weapon->target == boat->frame, c.engaged);
    g->weapon->target = nullptr;
    frame* f = g;
    delete_frame(f);
    in_scene({});
  }
}

TEST_F(emplacement_test, a_site_fires_at_most_once_a_reload) {
  write("weapons/slow/weapon.cfg", "600\t[launch_vel]\n0.05\t[time_max]\n1\t[reload_time]\n-4\t[beta_base_min]\n"
                                   "4\t[beta_base_max]\n");
  ground_weapon* g = place("slow.wpn");
  ASSERT_NE(g->weapon, nullptr);
  // On a hill, so that its shells do not end in the sea at once.
  g->set_position(0, 20, 0);
  g->update_world();
  auto boat = make_vehicle(vehicle_boat, 0, 0, 1000);
  in_scene({boat.get()});
  // Must agree with the 20 ms the clock gains per pass below.
  g_world.frame_time = g_world.real_frame_time = 0.02f;
  int shots = 0;
  for (int i = 0; i < 150; ++i) {  // 3 s
    // A shot is counted when the flight goes from off to on within one update, so a shell still
    // flying at the next shot would hide it.
    const bool flying = g->weapon->in_flight;
    g->update();
    shots += !flying && g->weapon->in_flight;
    g_world.now_ms += 20;
  }
  // The first update takes the target and the second can fire, at 20 ms. With a 1 s reload, shots
  // near 20, 1020 and 2020 ms make three before the last pass at 2980 ms; two are accepted for a
  // late one.
  EXPECT_GE(shots, 2);
  EXPECT_LE(shots, 3);
}

TEST_F(emplacement_test, a_reload_no_clock_holds_waits_at_most_a_billion_ms_either_way) {
  for (const out_of_range_seconds& c : out_of_range_seconds_cases) {
    SCOPED_TRACE(c.trace());
    // A case gives either file text or a field value. In the second kind the file says "1", a
    // plain reload, and the field then replaces it.
    const float* field = c.file_value ? nullptr : &c.field_value;
    EXPECT_EQ(next_shot_after_firing(c.file_value ? c.file_value : "1", 5000, field), 5000 + c.span_ms);
  }
}

TEST_F(emplacement_test, a_site_late_in_the_clock_waits_no_less_than_its_reload) {
  for (const late_clock_span& c : late_clock_spans) {
    SCOPED_TRACE(std::to_string(c.clock_ms) + " ms + " + c.seconds + " s");
    // The end time comes whole from the table, since a sum could leave int32_t: 2147483000 + 1000
    // is 353 past its largest value.
    EXPECT_EQ(next_shot_after_firing(c.seconds, c.clock_ms), c.until_ms);
  }
}

TEST_F(emplacement_test, a_broken_site_never_fires_again_and_a_laser_breaks_it) {
  ground_weapon* g = place("flak.wpn");
  ASSERT_NE(g->weapon, nullptr);
  // What the point test meets of its models.
  add_ball(g, 0, 0, 0, 3, "model");
  g->radius = 5;
  auto boat = make_vehicle(vehicle_boat, 0, 0, 1000);
  in_scene({boat.get()});
  g_world.hit_margin = 2;
  g_world.firing_weapon = nullptr;
  EXPECT_TRUE(g_world.hit_scenery_object({0, 0, 0}, 10));
  EXPECT_TRUE(g->weapon->idle);
  EXPECT_STREQ(g_world.status_text, "flak.wpn was hit");
  // 2 s with a boat 1000 m off in the scene, which a working flak site would engage.
  for (int i = 0; i < 100; ++i) {
    g->update();
    g_world.now_ms += 20;
  }
  EXPECT_FALSE(g->weapon->in_flight);
  EXPECT_EQ(g->weapon->rounds_fired, 0);
  const int32_t damage = g->damage;
  // A broken site still reports the hit but takes no more damage.
  EXPECT_TRUE(g_world.hit_scenery_object({0, 0, 0}, 10)) << "a hit without damage";
  EXPECT_EQ(g->damage, damage);

  // A laser ray meets the site's own model, which reports the site.
  ground_weapon* other = place("flak.wpn");
  // The ray starts at z = 200 and runs along +z, so this site lies 100 m ahead, while x = 50 keeps
  // it clear of the first one at the origin.
  other->set_position(50, 0, 300);
  other->radius = 5;
  add_ball(other, 0, 0, 0, 3, "model")->pick_owner = other;
  other->update_world();
  float distance = 0;
  bool destroyed = false;
  g_world.firing_weapon = nullptr;
  EXPECT_TRUE(g_world.shoot_ray({0, 0, 1}, {50, 0, 200}, 50, &distance, &destroyed));
  EXPECT_TRUE(destroyed);
  EXPECT_TRUE(other->weapon->idle) << "broken by the walk from the frame the ray met";
  g_world.firing_weapon = other->weapon;
  // Mended by hand, so that the refusal comes from the weapon being the site's own and not from
  // its broken state.
  other->weapon->idle = false;
  EXPECT_FALSE(g_world.shoot_ray({0, 0, 1}, {50, 0, 200}, 50, &distance, &destroyed)) << "not its own mount";
}

TEST_F(emplacement_test, a_site_steps_what_hangs_under_it_once_a_step) {
  // Streams and shells under the barrel move by their frame's update: a
  // second pass would move them twice as far.
  struct counting : frame {
    int updates = 0;
    void update() override {
      ++updates;
      frame::update();
    }
  };
  for (const bool engaging : {false, true}) {
    SCOPED_TRACE(engaging ? "engaging a boat" : "without a target");
    ground_weapon* g = place("flak.wpn");
    ASSERT_NE(g->weapon, nullptr);
    counting under;
    g->add_child(&under, true);
    auto boat = make_vehicle(vehicle_boat, 0, 0, 1000);
    // Without a target the boat exists but is not listed, so both ways through the site's update
    // are counted.
    if (engaging) in_scene({boat.get()});
    g->update();
    EXPECT_EQ(g->weapon->target == boat->frame, engaging);
    EXPECT_EQ(under.updates, 1);
    // `under` lives on the stack, so it must leave the tree before the site is deleted.
    g->remove_child(&under);
    g->weapon->target = nullptr;
    frame* f = g;
    delete_frame(f);
    in_scene({});
  }
}

}  // namespace
