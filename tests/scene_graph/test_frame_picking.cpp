// Ray picks in first-hit and nearest-hit mode, pick owners, the point and
// height queries, the ray-triangle test and the coarse hull.
#include <gtest/gtest.h>

#include <cmath>

#include "app/globals.h"
#include "platform/math/math.h"
#include "support_scene_graph.h"

namespace {

// Checks ray, point, height and hull queries against small frame trees built by hand, so that
// expected distances follow from the positions. The fixture gives each test a freshly reset world
// and a root frame, and further frames are hung below that root. Most queries enter at the root
// and descend; the hull and box queries are put to the ship directly. The pick mode, the hit
// margin, the running nearest distance and the hit normal travel through g_world, which is why the
// reset comes before anything is built.
class picking_test : public ::testing::Test {
 protected:
  frame* root = nullptr;
  void SetUp() override {
    reset_scene_graph_world();
    create_frame(nullptr, &root, "root");
    // A query does not descend into a frame the ray misses, so the root has to be large enough for
    // everything placed below it.
    root->radius = 1000;
  }
  void TearDown() override { delete_frame(root); }
  // The radius is assigned directly instead of being worked out from the children, so a test can
  // make a group too small for its contents.
  frame* group(frame* parent, float radius, int32_t type = frame_type_plain) {
    frame* f = nullptr;
    create_frame(parent, &f, "group");
    f->radius = radius;
    f->type = type;
    return f;
  }
};

// A ray from the origin along +z.
const vec3 ahead{0, 0, 1};
const vec3 eye{0, 0, 0};

// The far ball is added first and must win, although the near one is closer.
TEST_F(picking_test, first_hit_mode_answers_with_the_first_child_in_list_order) {
  ball_frame* far = add_ball(root, 1, {0, 0, 50});
  ball_frame* near = add_ball(root, 1, {0, 0, 20});
  frame* out = nullptr;
  float distance = 0;
  EXPECT_TRUE(root->intersect_ray(ahead, eye, &out, &distance));
  EXPECT_EQ(out, far);
  // 50 to the centre less the radius of 1: the distance runs to the ball's surface.
  EXPECT_NEAR(distance, 49.0f, 1e-4f);
  (void)near;
}

TEST_F(picking_test, nearest_hit_mode_visits_everything_and_reports_the_nearer) {
  add_ball(root, 1, {0, 0, 50});
  ball_frame* near = add_ball(root, 1, {0, 0, 20});
  add_ball(root, 1, {0, 5, 30});  // off the ray
  frame* out = nullptr;
  float distance = 0;
  g_world.pick_nearest = 1;
  // The running minimum has to start above every distance in the scene, or no ball could beat it.
  g_world.nearest_distance = 1000000.0f;
  // In this mode the return value is false even when something was hit; the answer is in out and
  // g_world.nearest_distance, here 20 - 1 = 19.
  EXPECT_FALSE(root->intersect_ray(ahead, eye, &out, &distance));
  EXPECT_EQ(out, near);
  EXPECT_NEAR(g_world.nearest_distance, 19.0f, 1e-4f);
}

TEST_F(picking_test, a_hit_on_a_weapon_part_reports_the_weapon) {
  frame* weapon = group(root, 100);
  frame* turret = group(weapon, 100);
  ball_frame* barrel = add_ball(turret, 1, {0, 0, 30});
  // The ball sits two levels below the weapon. With the owner set, the pick names neither the ball
  // nor the turret between them.
  barrel->pick_owner = weapon;
  frame* out = nullptr;
  float distance = 0;
  EXPECT_TRUE(root->intersect_ray(ahead, eye, &out, &distance));
  EXPECT_EQ(out, weapon);
}

TEST_F(picking_test, floaters_and_blinkers_are_picked_whole) {
  for (int32_t kind : {frame_type_floater, frame_type_blinker}) {
    // No pick_owner is set on the ball below, so the group's type alone makes it the answer.
    frame* whole = group(root, 100, kind);
    add_ball(whole, 1, {0, 0, 30});
    frame* out = nullptr;
    float distance = 0;
    EXPECT_TRUE(root->intersect_ray(ahead, eye, &out, &distance));
    EXPECT_EQ(out, whole) << kind;
    // Removed before the next kind is tried: in first-hit mode the earlier group would stay first
    // in the list and answer again.
    delete_frame(whole);
  }
}

TEST_F(picking_test, a_shared_model_is_picked_in_the_holders_place) {
  frame* cache = group(root, 0);
  // The model's own parent is inactive, has radius 0 and stands at the eye, so the expected hit
  // has to come through the holder.
  cache->active = false;
  ball_frame* model = add_ball(cache, 1, {0, 0, 0});
  frame* holder = group(root, 100);
  holder->set_position(0, 0, 40);
  holder->add_child(model, true);
  frame* out = nullptr;
  float distance = 0;
  EXPECT_TRUE(root->intersect_ray(ahead, eye, &out, &distance));
  EXPECT_EQ(out, holder);
  // 40 to the holder less the radius of 1: the model is tested where the holder stands, not at its
  // own place at the origin.
  EXPECT_NEAR(distance, 39.0f, 1e-4f);
}

TEST_F(picking_test, subtrees_away_from_the_ray_and_unpickable_frames_are_skipped) {
  frame* aside = group(root, 5);
  // The group's centre is 20 from the ray and its radius is 5, so the search stops there, though
  // the ball lies on the ray at (0, 0, 30).
  aside->set_position(20, 0, 30);
  add_ball(aside, 50, {-20, 0, 0});  // reaches the ray, but its group does not
  frame* locked = group(root, 100);
  add_ball(locked, 1, {0, 0, 60});
  // The ball at z = 60 is squarely on the ray and inside its group's radius; this flag alone keeps
  // it from being hit.
  locked->pickable = false;
  frame* out = nullptr;
  float distance = 0;
  EXPECT_FALSE(root->intersect_ray(ahead, eye, &out, &distance));
  EXPECT_EQ(out, nullptr);
}

TEST_F(picking_test, point_hits_use_the_margin_and_report_the_answering_frame) {
  frame* g = group(root, 3);
  ball_frame* ball = add_ball(g, 1, {0, 0, 0});
  frame* out = nullptr;
  // 2.5 is outside the ball's radius of 1, so this hit relies on the margin the reset world starts
  // with.
  EXPECT_TRUE(root->hit_point(0, 2.5f, 0, &out));
  EXPECT_EQ(out, ball);
  out = nullptr;
  EXPECT_FALSE(root->hit_point(0, 3.5f, 0, &out));
  // With a margin of 3 the ball reaches 1 + 3 = 4, enough for the point at 3.5 that was just
  // refused.
  g_world.hit_margin = 3;
  EXPECT_TRUE(root->hit_vector({0, 3.5f, 0}, &out));

  frame* shell = nullptr;
  create_frame(nullptr, &shell, "shell");
  // The shell has no parent, so the query cannot find the shell itself, and the test has to delete
  // it.
  shell->set_position(0, 1, 0);
  out = nullptr;
  EXPECT_TRUE(root->hit_frame(shell, &out));
  delete_frame(shell);
}

TEST_F(picking_test, ray_triangle_is_one_sided_and_negative_in_front) {
  // The corners lie at z = 10 and the edge from b to c runs along x + y = 0, so (-0.5, -0.5) is
  // inside and (5, 5) is not.
  const vec3 a{-1, -1, 10}, b{-1, 1, 10}, c{1, -1, 10};
  float value = 0;
  // Seen from the origin the corners turn clockwise: the front face.
  const vec3 inside{-0.5f, -0.5f, 0};
  ASSERT_TRUE(intersect_ray_triangle(inside, ahead, a, b, c, &value));
  EXPECT_NEAR(value, -10.0f, 1e-5f);
  // Swapping b and c reverses the winding, so the same ray now meets the back face.
  EXPECT_FALSE(intersect_ray_triangle(inside, ahead, a, c, b, &value));
  // Parallel to the face.
  EXPECT_FALSE(intersect_ray_triangle(inside, {1, 0, 0}, a, b, c, &value));
  // Outside the corners.
  EXPECT_FALSE(intersect_ray_triangle({5, 5, 0}, ahead, a, b, c, &value));
  // Behind the origin the value turns positive; callers count it as a miss.
  ASSERT_TRUE(intersect_ray_triangle({-0.5f, -0.5f, 20}, ahead, a, b, c, &value));
  EXPECT_GT(value, 0.0f);
}

// A ship-sized box: 10 m wide, 6 m high, 40 m long, centred on its frame.
class hull_test : public picking_test {
 protected:
  frame* ship = nullptr;
  void SetUp() override {
    picking_test::SetUp();
    // 25 covers the farthest corner of the box: sqrt(25 + 9 + 400) is about 20.8.
    ship = group(root, 25);
    ship->box_min = {-5, -3, -20};
    ship->box_max = {5, 3, 20};
  }
};

TEST_F(hull_test, hits_the_sides_and_the_stern_but_never_from_above) {
  struct ray_case {
    const char* what;
    vec3 origin, direction;
    bool hit;
  } cases[] = {
      {"from starboard", {50, 0, 0}, {-1, 0, 0}, true},
      {"from port", {-50, 0, 0}, {1, 0, 0}, true},
      {"from astern", {1, -1, -60}, {0, 0, 1}, true},
      {"from above", {0, 50, 0}, {0, -1, 0}, false},
      {"from below", {0, -50, 0}, {0, 1, 0}, false},
      {"passing by", {50, 0, 0}, {0, 0, 1}, false},
  };
  for (const ray_case& c : cases) {
    frame* out = nullptr;
    float distance = 0;
    EXPECT_EQ(ship->intersect_hull(c.direction, c.origin, &out, &distance), c.hit) << c.what;
    if (c.hit) {
      EXPECT_EQ(out, ship) << c.what;
      // The sign is that of the triangle test: a hit ahead is negative, so the ray from starboard
      // gives -(50 - 5) = -45.
      EXPECT_LT(distance, 0.0f) << c.what;
      EXPECT_NEAR(vec3_length(g_world.hit_normal), 1.0f, 1e-5f) << c.what;
    }
  }
}

TEST_F(hull_test, the_bow_is_a_wedge) {
  // From ahead, a little to starboard of the stem line.
  frame* out = nullptr;
  float distance = 0;
  bool hit = ship->intersect_hull({0, 0, -1}, {2, 0, 60}, &out, &distance);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(-distance, 42.0f, 1e-3f);  // the face x + z = 20 at x = 2
  // A ray across the bow beyond three quarters of the length meets the
  // wedge, not the box side at x = 5.
  hit = ship->intersect_hull({-1, 0, 0}, {50, 0, 19}, &out, &distance);
  ASSERT_TRUE(hit);
  // At z = 19 the face x + z = 20 is at x = 1, so the ray travels 50 - 1 = 49; the box side would
  // have given 45.
  EXPECT_NEAR(-distance, 49.0f, 1e-3f);
}

TEST_F(hull_test, box_test_hits_every_face_from_outside) {
  // Unlike the hull, the box also answers from above and below.
  const vec3 directions[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const vec3& d : directions) {
    frame* out = nullptr;
    float distance = 0;
    // Off the faces' diagonals, where the two triangles of a face meet.
    vec3 origin = d * -30.0f + vec3{0.3f, 0.7f, 0.2f};
    EXPECT_TRUE(ship->intersect_box(d, origin, &out, &distance)) << d.x << d.y << d.z;
    EXPECT_EQ(out, ship);
  }
}

TEST_F(picking_test, height_below_asks_children_within_the_radius) {
  struct deck : frame {
    float level = 0;
    void height_below(float, float, float* height, frame** out) override {
      // A deck only ever raises the height, so the caller must start from a value below any level
      // it wants reported.
      if (level > *height) {
        *height = level;
        *out = this;
      }
    }
  };
  frame* g = group(root, 10);
  auto* d = new deck;
  d->level = 4;
  attach_created_frame(g, d, "deck");
  float h = -1000;
  frame* out = nullptr;
  root->height_below(3, 3, &h, &out);
  EXPECT_EQ(h, 4.0f);
  EXPECT_EQ(out, d);
  h = -1000;
  out = nullptr;
  // 11 is outside the group's radius of 10, so the deck is not asked and h keeps its starting
  // value; (3, 3) was only about 4.2 away.
  root->height_below(11, 0, &h, &out);
  EXPECT_EQ(h, -1000.0f);
}

}  // namespace
