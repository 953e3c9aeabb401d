#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "platform/math/math.h"
#include "support_dynamics.h"

namespace {

using contact_elements = dynamics_test;

// A root with one element of `kind` at its origin, at (0, y, 0).
struct one_element {
  std::unique_ptr<rigid_body> root;
  rigid_body* e;
  one_element(int32_t kind, float y) : root(make_root(0, y, 0)) { e = root->add_point(0, 0, 0, kind, "e"); }
};

// ---------------------------------------------------------------- points

struct friction_case {
  const char* name;
  bool over_deck;
  bool on_object;
  float speed;
  float share;  // of N x kf
};

TEST_F(contact_elements, point_friction_on_ground_deck_and_objects) {
  const friction_case cases[] = {
      {"ground, sliding", false, false, 1, 1},
      {"deck, sliding", true, false, 1, 0.1f},
      {"object, sliding", false, true, 1, 0.1f},
      {"ground, at rest", false, false, 0, 0},
  };
  for (const friction_case& c : cases) {
    one_element t(element_point, -0.01f);
    t.e->velocity = {c.speed, 0, 0};
    t.e->contact_height = 0;
    t.e->contact_normal = {0, 1, 0};
    t.e->on_object = c.on_object;
    t.e->point_force(0.01f, c.over_deck);
    const float n = 20000 * 0.01f;
    EXPECT_NEAR(t.e->force.y, n, 1e-2) << c.name;
    EXPECT_NEAR(t.e->force.x, -n * c.share, 1e-2) << c.name;
    EXPECT_NEAR(t.e->force.z, 0, 1e-4) << c.name;
    EXPECT_TRUE(t.e->point_contact) << c.name;
  }
}

// The deflection is a short spring: a slow slide takes full friction only
// once its speed plus the deflection reach 0.2.
TEST_F(contact_elements, point_friction_grows_with_the_deflection_up_to_full) {
  one_element t(element_point, -0.01f);
  t.e->velocity = {0.1f, 0, 0};
  const float n = 200;
  t.e->point_force(0.01f, false);
  EXPECT_NEAR(t.e->force.x, -n * 5 * (0.1f + 0.001f), 1e-2);
  for (int i = 0; i < 120; ++i) {
    t.e->force = {};
    t.e->point_force(0.01f, false);
  }
  EXPECT_NEAR(t.e->force.x, -n, 1e-2);
  EXPECT_NEAR(vec3_length(t.e->offset), 0.121f, 1e-4);
  // Leaving the ground clears it.
  t.e->position.y = 1;
  t.e->point_force(0.01f, false);
  EXPECT_FLOAT_EQ(vec3_length(t.e->offset), 0);
}

TEST_F(contact_elements, a_point_on_a_slope_is_pushed_along_the_slope_normal) {
  g_surface.slope_x = 0.5f;
  one_element t(element_point, -0.1f);
  t.e->kd = 0;
  t.e->point_force(0.01f, false);
  const vec3 n = vec3_normalize({-0.5f, 1, 0});
  EXPECT_NEAR(vec3_length(vec3_cross(t.e->force, n)), 0, 1e-2);
  EXPECT_NEAR(vec3_dot(t.e->force, n), 20000 * 0.1f, 1e-1);
}

TEST_F(contact_elements, a_deep_point_lifts_the_whole_tree_or_kicks_it_out) {
  one_element deep(element_point, -6);
  deep.e->point_force(0.01f, false);
  // Beyond 5 x max_land the tree comes up by the excess over max_land.
  EXPECT_NEAR(deep.root->position.y, -1, 1e-4);
  EXPECT_NEAR(deep.e->force.y, 5000, 1);  // the spring at max_land, capped by max_thrust

  one_element kicked(element_point, -2);
  kicked.e->velocity = {0, -8, 0};
  kicked.e->kd = 0;
  kicked.e->point_force(0.01f, false);
  EXPECT_FLOAT_EQ(kicked.root->position.y, -2);
  EXPECT_NEAR(kicked.root->velocity.y, 2, 1e-5);  // a quarter of the closing speed
  EXPECT_NEAR(kicked.e->force.y, 5000, 1);  // the spring at max_land, capped by max_thrust
}

// A broken point's buoyancy: b = 1 - 0.05 sink_time, above 1 for a clock
// below zero, zero from 20 s on.
TEST_F(contact_elements, a_broken_point_sinks_over_25_seconds) {
  set_sea(0);
  g_surface.ground = -100;
  one_element t(element_point, -0.1f);
  t.e->broken = true;
  t.e->sink_time = -5;
  t.e->wkf = 0;
  t.e->point_force(0.01f, false);
  EXPECT_NEAR(t.e->force.y, (1 - 0.05f * -4.99f) * 1000 * 0.1f, 1e-2);
  EXPECT_TRUE(t.e->in_water);
  t.e->force = {};
  t.e->point_force(24.99f, false);
  EXPECT_FLOAT_EQ(t.e->sink_time, 20);
  EXPECT_FLOAT_EQ(t.e->force.y, 0);

  // Still capped by max_float, and an intact point's clock stands still.
  one_element deep(element_point, -10);
  deep.e->broken = true;
  deep.e->sink_time = -5;
  deep.e->point_force(0.01f, false);
  EXPECT_FLOAT_EQ(deep.e->force.y, 5000);
  one_element intact(element_point, -0.1f);
  intact.e->point_force(0.01f, false);
  EXPECT_FLOAT_EQ(intact.e->sink_time, 0);
}

TEST_F(contact_elements, water_friction_follows_the_current) {
  set_sea(0);
  g_surface.ground = -100;
  g_world.current_x = 2;
  one_element t(element_point, -0.1f);
  t.e->velocity = {2, 0, 0};
  t.e->point_force(0.01f, false);
  EXPECT_FLOAT_EQ(t.e->force.x, 0);
  t.e->velocity = {0, 0, 0};
  t.e->force = {};
  t.e->point_force(0.01f, false);
  // Above 1 m/s the friction falls as 1 / speed: N x wkf x s / s^2.
  EXPECT_NEAR(t.e->force.x, 100 * 1 * 2 / 4.0f, 1e-3);
}

// A wreck's point or wheel in the water is dragged back by it in proportion
// to its speed through the water, whatever its sink clock has left of its
// buoyancy: 0.5 m under, at 1, 5 and 25 m/s, afloat and sunk, with a
// current under it. An intact point's friction still falls as 1 / speed.
TEST_F(contact_elements, a_wrecks_point_or_wheel_meets_the_waters_drag_at_any_speed_and_buoyancy) {
  set_sea(0);
  g_surface.ground = -100;
  g_world.current_x = 1;
  struct drag_case {
    const char* name;
    int32_t kind;
    float sink_time;
  };
  const drag_case cases[] = {{"point afloat", element_point, -5},
                             {"point sunk", element_point, 30},
                             {"wheel afloat", element_wheel, -5},
                             {"wheel sunk", element_wheel, 30}};
  for (const drag_case& c : cases) {
    SCOPED_TRACE(c.name);
    float per_speed = 0;
    for (const float speed : {1.0f, 5.0f, 25.0f}) {
      SCOPED_TRACE(speed);
      one_element t(c.kind, -0.5f);
      t.e->water_level = 0;
      t.e->broken = true;
      t.e->sink_time = c.sink_time;
      // Through the water northwards; the current sets east under it.
      t.e->velocity = {1, 0, speed};
      c.kind == element_point ? t.e->point_force(0.001f, false) : t.e->wheel_force(0.001f, false);
      EXPECT_NEAR(t.e->force.x, 0, 1e-3) << "the current carries it";
      const float drag = -t.e->force.z / speed;
      EXPECT_GT(drag, 0) << "dragged back";
      if (per_speed == 0) per_speed = drag;
      EXPECT_NEAR(drag, per_speed, 0.01f * per_speed) << "the drag grows with the speed";
    }
    // At least a tenth of the water the element displaces per m/s.
    EXPECT_GE(per_speed, 0.1f * 1000 * 0.5f);
  }
  one_element intact(element_point, -0.5f);
  intact.e->water_level = 0;
  intact.e->velocity = {1, 0, 25};
  intact.e->point_force(0.001f, false);
  EXPECT_NEAR(-intact.e->force.z, 500 * 1 * 25 / 625.0f, 1e-2) << "an intact point's friction falls as 1 / speed";
}

// ---------------------------------------------------------------- surface queries

TEST_F(contact_elements, a_detail_surface_gives_its_own_normal_and_no_velocity) {
  g_surface.has_detail = true;
  g_surface.detail_height = 0.5f;
  g_surface.detail_normal = {0.6f, 0.8f, 0};
  g_world.hit_normal = {0, 0, 1};  // whatever an unrelated query left
  one_element t(element_point, 0.4f);
  t.e->surface_velocity = {9, 9, 9};
  t.e->contact_surface(true, false, 0);
  EXPECT_TRUE(t.e->on_object);
  EXPECT_FLOAT_EQ(t.e->contact_height, 0.5f);
  EXPECT_FLOAT_EQ(t.e->contact_normal.x, 0.6f);
  EXPECT_FLOAT_EQ(vec3_length(t.e->surface_velocity), 0);
  // Later sub-steps keep the frame's first answer.
  g_surface.detail_height = 3;
  t.e->contact_surface(false, false, 0);
  EXPECT_FLOAT_EQ(t.e->contact_height, 0.5f);
  // A surface 5 m or more overhead is no floor.
  one_element under(element_point, -10);
  under.e->contact_surface(true, false, 0);
  EXPECT_FALSE(under.e->on_object);
}

TEST_F(contact_elements, a_wheel_over_a_deck_asks_for_the_deck_at_every_sub_step) {
  g_surface.ground = -40;
  g_surface.has_deck = true;
  g_surface.deck_height = 2;
  set_sub_steps(4, 0.005f);
  one_element t(element_wheel, 2.5f);
  g_surface.deck_queries = 0;
  t.root->update();
  EXPECT_EQ(g_surface.deck_queries, 1 + 4);
}

// ---------------------------------------------------------------- wheels

TEST_F(contact_elements, a_braked_wheel_rolls_against_kw_plus_the_brake) {
  one_element t(element_wheel, -0.01f);
  t.e->brake_friction = 0.5f;
  t.e->velocity = {0, 0, 10};
  t.e->wheel_force(0.01f, false);
  const float n = 200;
  EXPECT_NEAR(t.e->force.z, -n * (0.01f + 0.5f), 1e-2);
  EXPECT_NEAR(t.e->force.x, 0, 1e-3);
  EXPECT_NEAR(t.e->force.y, n, 1e-2);
  EXPECT_FLOAT_EQ(t.e->altitude, 0.01f);
  EXPECT_TRUE(t.e->wheel_contact);
  EXPECT_FALSE(t.root->skid);
}

TEST_F(contact_elements, a_wheel_sliding_sideways_skids) {
  one_element t(element_wheel, -0.01f);
  t.e->velocity = {6, 0, 1};
  t.e->wheel_force(0.01f, false);
  EXPECT_TRUE(t.root->skid);
  EXPECT_NEAR(t.e->force.x, -200 * 1, 1e-2);  // side grip kf, full
  one_element slow(element_wheel, -0.01f);
  slow.e->velocity = {4, 0, 1};
  slow.e->wheel_force(0.01f, false);
  EXPECT_FALSE(slow.root->skid);
}

// ---------------------------------------------------------------- bumpers

// A wall of the height grid 5.5 m from the ray start (0.5 m ahead of the
// bumper), its normal facing the bumper, closing at 1 m/s.
TEST_F(contact_elements, a_bumper_against_a_wall) {
  g_surface.has_wall = true;
  g_surface.wall_distance = 5.5f;
  g_surface.wall_normal = {0, 0, -1};
  one_element t(element_bumper, 1);
  t.root->velocity = {0.5f, 0, 1};
  t.e->velocity = {0, 0, 1};
  t.e->bumper_ray_query(0.01f, true, true);
  EXPECT_FLOAT_EQ(t.e->contact_height, 0.5f);
  EXPECT_TRUE(t.e->bumper_hit);
  EXPECT_FLOAT_EQ(vec3_length(t.e->surface_velocity), 0);
  EXPECT_FLOAT_EQ(t.e->bumper_query_wait, 0.2f);
  t.e->bumper_force(0.01f);
  EXPECT_TRUE(t.root->bump);
  EXPECT_FALSE(t.root->hard_bump);
  const float cap = 0.25f * t.e->max_thrust;
  EXPECT_NEAR(t.e->force.z, -cap, 1e-2);
  // The root may not move into the wall; along it, it may.
  EXPECT_FLOAT_EQ(t.root->velocity.z, 0);
  EXPECT_FLOAT_EQ(t.root->velocity.x, 0.5f);

  // Between queries the estimate advances by the closing speed.
  t.e->bumper_ray_query(0.01f, false, true);
  EXPECT_NEAR(t.e->contact_height, 0.51f, 1e-5);
}

TEST_F(contact_elements, a_bumper_sees_walls_only_with_collisions_on_and_near_the_surface) {
  g_surface.has_wall = true;
  g_surface.wall_distance = 5.5f;
  one_element t(element_bumper, 1);
  g_app.check_collision = 0;
  t.e->bumper_ray_query(0.01f, true, true);
  EXPECT_FALSE(t.e->bumper_hit);
  EXPECT_FLOAT_EQ(t.e->contact_height, -1000000);
  g_app.check_collision = 1;
  t.e->bumper_query_wait = 0;
  t.e->bumper_ray_query(0.01f, true, false);
  EXPECT_FALSE(t.e->bumper_hit);
  // Out of contact, the next query waits 200 ms.
  t.e->bumper_ray_query(0.1f, true, true);
  EXPECT_FALSE(t.e->bumper_hit);
  t.e->bumper_ray_query(0.101f, true, true);
  EXPECT_TRUE(t.e->bumper_hit);
}

// The wait is simulated time, not the frame clock's: at x16 a frame of
// 100 ms on the clock is 1.6 s of motion, cut into steps of 100 ms and
// pieces of 10 ms. A wall that comes within reach out of contact is seen
// at the first piece of a step 200 ms of simulated time after the last
// look, the clock standing still meanwhile, whatever the steps.
TEST_F(contact_elements, a_bumper_looks_again_after_200_ms_of_simulated_time_whatever_the_frame) {
  struct frame_case {
    const char* name;
    float piece;          // s
    int pieces_per_step;  // the first of each looks when due
  };
  const frame_case cases[] = {
      {"steps of 10 ms", 0.01f, 1},
      {"steps of 100 ms", 0.01f, 10},
      {"steps of 20 ms in pieces of 5 ms", 0.005f, 4},
  };
  for (const frame_case& c : cases) {
    SCOPED_TRACE(c.name);
    g_surface.has_wall = false;
    one_element t(element_bumper, 1);
    const int32_t clock = g_world.now_ms;
    t.e->bumper_ray_query(c.piece, true, true);
    ASSERT_FALSE(t.e->bumper_hit);
    g_surface.has_wall = true;
    g_surface.wall_distance = 5.5f;
    float seen_after = -1, simulated = 0;
    for (int i = 1; i < 2000 && seen_after < 0; ++i) {
      simulated += c.piece;
      t.e->bumper_ray_query(c.piece, i % c.pieces_per_step == 0, true);
      if (t.e->bumper_hit) seen_after = simulated;
    }
    EXPECT_EQ(g_world.now_ms, clock);
    EXPECT_NEAR(seen_after, 0.2f, 0.001f);
  }
}

// Another vehicle's body whose hull the bumper's ray meets 5.5 m ahead,
// facing it, standing still.
std::unique_ptr<rigid_body> hull_ahead() {
  std::unique_ptr<rigid_body> other(make_root(0, 1, 10, 1000));
  g_surface.has_hull = true;
  g_surface.hull.value = -5.5f;
  g_surface.hull.normal = {0, 0, -1};
  g_surface.hull.velocity = {};
  g_surface.hull.body = other.get();
  return other;
}

TEST_F(contact_elements, a_bumper_on_another_vehicle_pushes_it_back) {
  std::unique_ptr<rigid_body> other = hull_ahead();
  one_element t(element_bumper, 1);
  t.e->velocity = {0, 0, 1};
  t.e->bumper_ray_query(0.01f, true, true);
  EXPECT_EQ(t.e->attached_body, other.get());
  EXPECT_FLOAT_EQ(t.e->contact_height, 0.5f);
  t.e->bumper_force(0.01f);
  const float k = 5000;
  const float push = k * 0.5f + 0.25f * k * 1;
  EXPECT_NEAR(t.e->force.z, -push, 1e-2);
  EXPECT_NEAR(other->external_force.z, push, 1e-2);
  EXPECT_NEAR(vec3_length(other->external_torque), 0, 1e-3);
  EXPECT_FLOAT_EQ(other->external_left, 0.2f);
  EXPECT_TRUE(t.root->bump);
  EXPECT_FALSE(t.root->hard_bump);
}

// The other vehicle feels the push for 200 ms of its own simulated time,
// not of the frame clock: at x16 a frame of 100 ms on the clock is 1.6 s of
// motion, and a push held by the clock went on for 3.2 s of it (at the top
// rate for minutes). The clock stands still here while the other steps.
TEST_F(contact_elements, a_bumpers_push_on_another_vehicle_lasts_200_ms_of_simulated_time) {
  for (const float dt : {0.01f, 0.005f}) {
    SCOPED_TRACE(dt);
    std::unique_ptr<rigid_body> other = hull_ahead();
    other->kind = element_frame;
    one_element t(element_bumper, 1);
    t.e->velocity = {0, 0, 1};
    t.e->bumper_ray_query(dt, true, true);
    t.e->bumper_force(dt);
    const int32_t clock = g_world.now_ms;
    int pushed = 0;
    for (int i = 0; i < 1000; ++i) {
      other->sub_step(dt, i == 0, false, false, 0);
      if (other->force.z != 0) ++pushed;
    }
    EXPECT_EQ(g_world.now_ms, clock);
    EXPECT_NEAR(static_cast<float>(pushed) * dt, 0.2f, 1.5f * dt);
  }
}

// ---------------------------------------------------------------- the body element

TEST_F(contact_elements, the_body_weighs_and_an_offset_centre_of_mass_turns_it) {
  std::unique_ptr<rigid_body> root(make_root(0, 100, 0, 100));
  root->offset = {1, 0, 0};
  root->body_force(0.01f);
  EXPECT_FLOAT_EQ(root->force.y, -981);
  EXPECT_NEAR(root->torque.z, -981, 1e-2);
  root->force = root->torque = {};
  root->offset = {0.05f, 0, 0};
  root->body_force(0.01f);
  EXPECT_FLOAT_EQ(vec3_length(root->torque), 0);
}

// ---------------------------------------------------------------- whole hulls

rigid_body* make_hull(float y, float mass, float a, float b) {
  rigid_body* root = make_root(0, y, 0, mass, 1000);
  for (float x : {-1.0f, 1.0f})
    for (float z : {-2.0f, 2.0f}) root->add_point(x, 0, z, element_point, "hull");
  root->first_child->set_hull_springs(mass, a, b, 4);
  return root;
}

TEST_F(contact_elements, a_hull_rests_on_the_ground_at_its_static_compression) {
  for (float a : {0.1f, 0.2f, 0.4f}) {
    std::unique_ptr<rigid_body> hull(make_hull(0.05f, 1000, a, 1));
    run_frames(*hull, 600);
    EXPECT_NEAR(-hull->position.y, 9.81f * a / 10, 0.01f * a) << a;
    EXPECT_NEAR(hull->velocity.y, 0, 1e-3) << a;
  }
}

TEST_F(contact_elements, a_hull_floats_at_its_draft) {
  set_sea(0);
  g_surface.ground = -100;
  for (float b : {0.5f, 1.0f, 2.0f}) {
    std::unique_ptr<rigid_body> hull(make_hull(0, 1000, 0.2f * b, b));
    run_frames(*hull, 1500);
    EXPECT_NEAR(-hull->position.y, 9.81f * b / 10, 0.01f * b) << b;
    EXPECT_TRUE(hull->in_water) << b;
  }
}

// Released 0.1 b below its draft the hull heaves with the period of a
// damped spring: k = 10 m / b, c = 2.5 m / b.
TEST_F(contact_elements, a_hull_heaves_with_the_period_of_its_water_spring) {
  set_sea(0);
  g_surface.ground = -100;
  const float m = 1000, b = 1;
  const float draft = 9.81f * b / 10;
  std::unique_ptr<rigid_body> hull(make_hull(-(draft + 0.1f * b), m, 0.2f * b, b));
  const double k = 10 * m / b, c = 2.5 * m / b;
  const double w0 = std::sqrt(k / m), zeta = c / (2 * std::sqrt(k * m));
  const double period = 2 * math_pi / (w0 * std::sqrt(1 - zeta * zeta));
  std::vector<double> crossings;
  double t = 0, before = hull->position.y + draft;
  for (int i = 0; i < 500 && crossings.size() < 3; ++i) {
    run_frames(*hull, 1);
    t += 0.01;
    const double now = hull->position.y + draft;
    if ((before < 0) != (now < 0)) crossings.push_back(t - 0.01 * now / (now - before));
    before = now;
  }
  ASSERT_EQ(crossings.size(), 3u);
  EXPECT_NEAR(crossings[2] - crossings[0], period, 0.04 * period);
}

// More than 50 m above ground and still water, points do nothing at all,
// even below the surface.
TEST_F(contact_elements, points_high_above_the_surface_add_nothing) {
  set_sea(0);
  g_surface.ground = 0;
  std::unique_ptr<rigid_body> root(make_root(0, 60, 0));
  rigid_body* p = root->add_point(0, -65, 0, element_point, "low");
  run_frames(*root, 2);
  EXPECT_FALSE(p->point_contact);
  EXPECT_FALSE(p->in_water);
  EXPECT_NEAR(root->velocity.y, -9.81f * 0.01f, 1e-5);
}

}  // namespace
