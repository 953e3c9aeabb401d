// What shots and blasts hit: objects before vehicles, damage by fifths
// and in whole, armed vessels that turn on the shooter or warn it, kills,
// ejections, the lift of an underwater blast, and a scenery unloaded under
// a flying shell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "effects/ground_weapon.h"
#include "effects/sprinkle.h"
#include "effects/weapon.h"
#include "support_armed.h"
#include "vehicle/ejector.h"
#include "vehicle/vehicle_presentation.h"

namespace {

// Fires single rays, bullets and blasts at hand-placed boats and objects, then reads back damage,
// crash flags, status text, kill counts and parent frames. The cases share g_world and g_scene:
// combat_test makes the root that the objects hang from, target_boat supplies the vehicle to be
// hit, and bullet_test adds a machine gun whose one bullet can be put at a chosen point. Where a
// shooter matters, a case lists the vehicles with in_scene and then sets shooter_index into that
// list. The last cases unload the scenery roots and check what becomes of the frames that hung
// there.
struct combat_test : armed_test {
  void SetUp() override {
    armed_test::SetUp();
    // The objects under test are added to this root, so it has to exist before a test body runs.
    ASSERT_TRUE(create_frame(nullptr, &g_scene.anchors, "anchors"));
    g_scene.anchors->radius = 1000000;
  }
  void TearDown() override {
    delete_frame(g_scene.anchors);
    armed_test::TearDown();
  }
  // A boat that the ray test can hit: a 5 m ball on its body frame.
  std::unique_ptr<vehicle> target_boat(float z, const char* name) {
    auto v = make_vehicle(vehicle_boat, 0, 0, z);
    // The name is set because the status line quotes it, as in "Boat exploded" or "Boat declared
    // war".
    std::snprintf(v->vehicle_name, sizeof v->vehicle_name, "%s", name);
    v->model_frame->radius = 1000000;
    // The ball is centred on the boat, so for a boat at z = 100 a ray along +z first meets the
    // hull at 95.
    add_ball(v->model_frame, 0, 0, 0, 5, "hull");
    v->frame->radius = 10;
    // The world positions are refreshed last, once the ball and the radii are in place.
    v->frame->update_world();
    return v;
  }
};

const vec3 ahead{0, 0, 1};

// The buoy's near side is at z = 47 and the boat's hull at 95, both on the ray. The first three
// shots must stop at the buoy and leave the boat at 0.
TEST_F(combat_test, a_shot_meets_the_object_before_the_vehicle_and_adds_a_fifth) {
  auto shooter = armed(1, entry("gun"));
  auto boat = target_boat(100, "Boat");
  in_scene({shooter.get(), boat.get()});
  ball* buoy = add_ball(g_scene.anchors, 0, 0, 50, 3, "objects\\buoy.x");
  g_world.shooter_index = 0;
  float distance = 0;
  // Starts as true so that the EXPECT_FALSE below proves that the call writes the flag on a plain
  // hit as well.
  bool destroyed = true;
  EXPECT_TRUE(g_world.shoot_ray(ahead, {0, 0, 0}, 12, &distance, &destroyed));
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(g_world.last_hit_frame, buoy);
  EXPECT_EQ(buoy->damage, 2) << "a fifth of 12, truncated";
  EXPECT_EQ(boat->frame->damage, 0);
  // A fifth of 7 is 1.4, truncated to 1, which brings the buoy from 2 to 3.
  EXPECT_TRUE(g_world.shoot_ray(ahead, {0, 0, 0}, 7, &distance, &destroyed));
  EXPECT_EQ(buoy->damage, 3);
  EXPECT_TRUE(g_world.shoot_ray(ahead, {0, 0, 0}, 100, &distance, &destroyed));
  EXPECT_TRUE(destroyed);
  EXPECT_FALSE(buoy->active);

  // With the object gone the boat takes the shots.
  EXPECT_TRUE(g_world.shoot_ray(ahead, {0, 0, 0}, 30, &distance, &destroyed));
  // A fifth of 30 is 6, and the inactive buoy no longer stops the ray.
  EXPECT_EQ(boat->frame->damage, 6);
  boat->frame->damage = INT32_MAX - 1;
  // A fifth of 1e30 lies far beyond an int32_t, and one point above the present count is already
  // the maximum. The sum has to be limited, not converted and wrapped to a negative count.
  g_world.shoot_ray(ahead, {0, 0, 0}, 1e30f, &distance, &destroyed);
  EXPECT_EQ(boat->frame->damage, INT32_MAX) << "held at the largest count";
  EXPECT_TRUE(boat->crashed);
  EXPECT_STREQ(g_world.status_text, "Boat exploded");
  EXPECT_EQ(shooter->kill_count, 1);
}

// The sides decide the answer to a hit. Equal sides (2 on 2) bring a warning, different ones bring
// war, and side 0 counts as different whether the shooter or the target has it. A boat flagged as
// the user's own does neither.
TEST_F(combat_test, an_armed_vessel_turns_on_a_shooter_of_another_side) {
  struct side_case {
    int32_t shooter_side, target_side;
    bool user;
    const char* text;
    // Expected boat->enemy after the shot. The horn must sound exactly when this is not 0.
    int32_t enemy;
  };
  const side_case cases[] = {
      {2, 2, false, "Shooter stop shooting, we are on the same side !", 0},
      {3, 2, false, "Boat declared war", 1},
      {0, 2, false, "Boat declared war", 1},
      {2, 0, false, "Boat declared war", 1},
      {3, 2, true, "", 0},
  };
  for (const side_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.shooter_side) + " on " + std::to_string(c.target_side));
    auto shooter = armed(1, entry("gun"));
    std::snprintf(shooter->vehicle_name, sizeof shooter->vehicle_name, "Shooter");
    write("vehicles/armed/stores.cfg", "1\t[n]\n" + entry("gun"));
    auto boat = target_boat(100, "Boat");
    // The boat bears the name "armed" just while load_stores runs, to match the folder of the
    // stores.cfg written above. It is "Boat" again before the shot, since the status line quotes
    // the name.
    std::snprintf(boat->vehicle_name, sizeof boat->vehicle_name, "armed");
    ASSERT_TRUE(boat->load_stores());
    std::snprintf(boat->vehicle_name, sizeof boat->vehicle_name, "Boat");
    boat->is_user_vehicle = c.user;
    shooter->axis_allied = c.shooter_side;
    boat->axis_allied = c.target_side;
    in_scene({shooter.get(), boat.get()});
    g_world.shooter_index = 0;
    // Cleared in each pass, or the text of the case before would still stand when the last case
    // expects none.
    g_world.status_text[0] = 0;
    float distance = 0;
    bool destroyed = false;
    // A shot of 5 adds a single point of damage, too little to sink the boat and put an explosion
    // message in place of the expected text.
    EXPECT_TRUE(g_world.shoot_ray(ahead, {0, 0, 0}, 5, &distance, &destroyed));
    EXPECT_STREQ(g_world.status_text, c.text);
    EXPECT_EQ(boat->enemy, c.enemy);
    EXPECT_EQ(boat->horn_on != 0, c.enemy != 0);
  }
}

// Both ends are left out: a radius of 99.5 takes the whole 30, not a fifth of it, while 0 and 100
// take nothing. The call still returns true for the sizes it spares, so its result means that
// something was met, not that it was damaged.
TEST_F(combat_test, a_point_hit_damages_only_objects_between_0_and_100_m) {
  struct size_case {
    float radius;
    int32_t damage;
  };
  const size_case cases[] = {{0, 0}, {50, 30}, {99.5f, 30}, {100, 0}, {150, 0}};
  for (const size_case& c : cases) {
    SCOPED_TRACE(c.radius);
    ball* b = add_ball(g_scene.anchors, 0, 0, 0, c.radius, "objects\\tower.x");
    g_world.hit_margin = 2;
    EXPECT_TRUE(g_world.hit_scenery_object({0, 0, 0}, 30));
    EXPECT_EQ(b->damage, c.damage);
    frame* f = b;
    // The ball has to go before the next pass, or two objects would stand at the origin and
    // compete for the hit.
    delete_frame(f);
  }
  ball* hut = add_ball(g_scene.anchors, 0, 0, 0, 10, "objects\\old hut.x");
  EXPECT_TRUE(g_world.hit_scenery_object({0, 0, 0}, 11));
  EXPECT_FALSE(hut->active) << "no broken model: it vanishes";
  // The message uses the model's file name without its folder and its .x ending.
  EXPECT_STREQ(g_world.status_text, "old hut exploded");
  EXPECT_FALSE(g_world.hit_scenery_object({500, 0, 0}, 11));
}

// A machine gun's bullets on a boat and on an object that stands in the
// boat's way: one bullet, 200 m out, in flight along +z.
struct bullet_test : combat_test {
  // The vehicles are owned here, while gun points into the shooter's weapon stations and is valid
  // only as long as the shooter lives.
  std::unique_ptr<vehicle> shooter, boat;
  weapon* gun = nullptr;
  void SetUp() override {
    combat_test::SetUp();
    // Written before armed() so that the files are there when the gun is loaded. The rows used
    // below are the speed of 300 and the damage of 3.
    write("weapons/mg/weapon.cfg", "10\t[salvo_rate]\n300\t[launch_vel]\n3\t[damage]\n");
    shooter = armed(1, entry("mg"));
    boat = target_boat(200, "Boat");
    in_scene({shooter.get(), boat.get()});
    g_world.shooter_index = 0;
    // At 300 m/s a step of 0.02 s moves a bullet 6 m, so half a step is 3 m.
    g_world.frame_time = g_world.real_frame_time = 0.02f;
    gun = shooter->weapon_stations[0];
    // A fatal failure in SetUp keeps gtest from running the test body, so the tests can use gun
    // and its spray without checking them again.
    ASSERT_NE(gun, nullptr);
    ASSERT_NE(gun->spray, nullptr);
    gun->fire();
    ASSERT_TRUE(gun->spray_on);
  }
  // One bullet in flight at `p`, then one weapon step.
  void bullet_at(vec3 p) {
    sprinkle& s = *gun->spray;
    // With a count of 1 the step has just slot 0 to look at, whatever fire() put in the spray
    // before.
    s.count = 1;
    s.state[0] = tracer_in_flight;
    s.world_position[0] = p;
    s.velocity[0] = {0, 0, 300};
    gun->fire_time = 0;
    gun->update();
  }
};

// z = 199 lies inside both the crate (197 to 203) and the hull (195 to 205). Each takes the full
// 3, not a fifth as with shoot_ray, and the blast is set back to 199 - 3 = 196.
TEST_F(bullet_test, a_bullet_that_meets_a_boat_and_an_object_damages_both) {
  ball* crate = add_ball(g_scene.anchors, 0, 0, 200, 3, "objects\\crate.x");
  bullet_at({0, 0, 199});
  EXPECT_EQ(boat->frame->damage, 3);
  EXPECT_EQ(crate->damage, 3) << "the object takes the bullet too";
  const sprinkle& s = *gun->spray;
  EXPECT_EQ(s.state[0], tracer_blast);
  EXPECT_NEAR(s.world_position[0].z, 199 - 0.5f * 300 * 0.02f, 1e-3) << "half a step back";
  EXPECT_EQ(gun->hit_count, 0) << "a vehicle hit comes first: no object count";
  // The blast stays where the bullet met: it keeps none of the bullet's speed.
  EXPECT_FLOAT_EQ(s.velocity[0].x, 0);
  EXPECT_FLOAT_EQ(s.velocity[0].y, 0);
  EXPECT_FLOAT_EQ(s.velocity[0].z, 0);
}

// hit_count runs from 1 to 10 on hits that only sound. The eleventh sets it back to 0 and adds the
// visible effects.
TEST_F(bullet_test, object_hits_sound_and_every_eleventh_one_blasts_at_the_hit) {
  boat->frame->set_position(500, 0, 0);  // out of the line of fire
  boat->frame->update_world();
  ball* wall = add_ball(g_scene.anchors, 0, 0, 100, 3, "objects\\wall.x");
  // 99 also stays under the 100 m at which the size test above finds no damage, and the eleven
  // hits add up to 33.
  wall->radius = 99;  // strong enough to stand every hit
  const vec3 p{0, 1, 100};
  for (int32_t hit = 1; hit <= 11; ++hit) {
    SCOPED_TRACE(hit);
    // Counted anew before each bullet, so the difference belongs to that bullet alone.
    const int32_t effects = g_scene.effects->child_count;
    bullet_at(p);
    ASSERT_EQ(gun->spray->state[0], tracer_blast);
    EXPECT_EQ(wall->damage, 3 * hit);
    if (hit <= 10) {
      EXPECT_EQ(gun->hit_count, hit);
      EXPECT_EQ(g_scene.effects->child_count, effects) << "a hit that only sounds";
      continue;
    }
    EXPECT_EQ(gun->hit_count, 0);
    EXPECT_EQ(g_scene.effects->child_count, effects + 2) << "a blast and a smoke emitter";
    const frame* smoke = g_world.last_effect;
    ASSERT_NE(smoke, nullptr);
    EXPECT_NEAR(smoke->world_z(), p.z, 1e-3);
    EXPECT_NEAR(gun->shell_frame->world_z(), p.z, 1e-3) << "the blast's sound is placed there";
  }
}

// The blast point (0, -3, 45) is about 5.8 m from the boat and below y = 0, so the boat is lifted
// by damage / length. Blast damage counts in whole: 20 stays 20. A later blast still reports a
// hit, but the crashed boat keeps its first ejector.
TEST_F(combat_test, a_blast_crashes_once_ejects_once_and_lifts_from_under_water) {
  auto shooter = armed(1, entry("gun"));
  auto boat = target_boat(50, "Boat");
  boat->boat_length = 10;
  in_scene({shooter.get(), boat.get()});
  g_world.shooter_index = 0;
  g_world.hit_margin = 2;
  const float before = boat->main_element->velocity.y;
  EXPECT_TRUE(g_world.hit_vehicles_near({0, -3, 45}, ahead, 20));
  EXPECT_NEAR(boat->main_element->velocity.y - before, 2, 1e-4) << "20 / 10 m";
  EXPECT_EQ(boat->frame->damage, 20);
  EXPECT_TRUE(boat->crashed);
  ASSERT_NE(boat->ejector, nullptr);
  class ejector* first = boat->ejector;
  EXPECT_EQ(shooter->kill_count, 1);
  EXPECT_TRUE(g_world.hit_vehicles_near({0, 1, 45}, ahead, 20));
  EXPECT_EQ(boat->ejector, first) << "no second ejection";
  EXPECT_FALSE(g_world.hit_vehicles_near({0, 1, 400}, ahead, 20)) << "too far";
  boat->boat_length = 0;
  const float again = boat->main_element->velocity.y;
  g_world.hit_vehicles_near({0, -3, 45}, ahead, 1);
  EXPECT_NEAR(boat->main_element->velocity.y - again, 1, 1e-4) << "a zero length divides by 1";
}

// Both the shell and the ejector hang under g_scene.effects when that root is unloaded. The shell
// must go back to its barrel and the ejector must be detached, or they would go down with the
// root.
TEST_F(combat_test, unloading_the_scenery_under_a_flying_shell_keeps_it_the_weapon_s) {
  auto boat = armed(1, entry("gun"));
  in_scene({boat.get()});
  weapon& w = *boat->weapon_stations[0];
  w.fire();
  ASSERT_TRUE(w.in_flight);
  ASSERT_EQ(w.shell_frame->parent, g_scene.effects);
  boat->frame->set_position(0, 100, 0);  // the pilot leaves a hundred metres up
  boat->eject();
  ASSERT_NE(boat->ejector, nullptr);
  g_scene.unload_scenery(false);
  EXPECT_EQ(g_scene.effects, nullptr);
  EXPECT_FALSE(w.in_flight);
  EXPECT_FALSE(w.idle) << "it can fire again";
  EXPECT_EQ(w.shell_frame->parent, w.barrel_frame);
  EXPECT_EQ(boat->ejector->parent, nullptr);
  // The next scenery's roots carry the pilot's descent on to the landing.
  g_scene.create_object_arrays(false);
  ASSERT_NE(g_scene.effects, nullptr);
  EXPECT_EQ(boat->ejector->parent, g_scene.effects);
  float highest = boat->ejector->world_y();
  g_world.frame_time = 0.05f;
  // Steps of 50 ms, at most 4000 of them, bound the descent to 200 s. The clock and frame_time
  // advance by the same amount, and the ejector moves because it is a child of the effects root.
  for (int i = 0; i < 4000 && !boat->ejector->landed; ++i) {
    g_world.now_ms += 50;
    g_scene.effects->update();
    highest = std::max(highest, boat->ejector->world_y());
  }
  EXPECT_TRUE(boat->ejector->landed);
  EXPECT_GT(highest, 100.0f) << "thrown up by the seat, then down under the canopy";
  EXPECT_LT(boat->ejector->world_y(), 5.0f);
  // Landing only sets a flag; this weapon step is what clears the vehicle's ejector.
  update_weapons(*boat);
  EXPECT_EQ(boat->ejector, nullptr) << "the landed pilot's ejection ends";
  w.fire();
  EXPECT_TRUE(w.in_flight);
}

// The counterpart of the test above: with limited ammunition the unload ends the flight too, but
// the launcher's single round is not given back.
TEST_F(combat_test, a_launcher_spent_in_flight_stays_spent_across_a_scenery_change) {
  g_app.limited_ammo = 1;
  auto boat = armed(1, entry("gun"));
  in_scene({boat.get()});
  weapon& w = *boat->weapon_stations[0];
  ASSERT_EQ(w.max_rounds, 1);
  w.fire();
  ASSERT_TRUE(w.in_flight);
  g_scene.unload_scenery(false);
  g_scene.create_object_arrays(false);
  EXPECT_FALSE(w.in_flight);
  EXPECT_TRUE(w.idle) << "its one round is gone";
  EXPECT_FALSE(w.shell_frame->active);
  w.fire();
  EXPECT_FALSE(w.in_flight);
  EXPECT_EQ(w.shell_frame->parent, w.barrel_frame) << "the hidden shell stays on its barrel";
}

TEST_F(combat_test, unloading_everything_takes_a_bomb_emplacement_and_its_sight_once) {
  write("weapons/bomb/weapon.cfg", "250\t[mass]\n");
  // The roots are made only where they are missing, so that an existing one is not overwritten and
  // lost.
  if (!g_scene.objects) {
    ASSERT_TRUE(create_frame(nullptr, &g_scene.objects, "objects"));
  }
  if (!g_scene.managed) {
    ASSERT_TRUE(create_frame(nullptr, &g_scene.managed, "managed"));
  }
  ground_weapon* mount = nullptr;
  ASSERT_EQ(create_ground_weapon(g_scene.objects, &mount), S_OK);
  mount->load("bomb.wpn");
  ASSERT_NE(mount->weapon, nullptr);
  ASSERT_NE(mount->weapon->ccip_frame, nullptr);
  // The sight hangs under managed while its weapon belongs to the mount under objects, so two
  // roots lead to the same frame. Deleting it along both ways would free it twice.
  EXPECT_EQ(mount->weapon->ccip_frame->parent, g_scene.managed);
  g_scene.unload_scenery(true);  // the run-time root goes before the emplacement
  EXPECT_EQ(g_scene.managed, nullptr);
  EXPECT_EQ(g_scene.objects, nullptr);
}

}  // namespace
