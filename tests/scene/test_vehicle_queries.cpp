#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "effects/smoke.h"
#include "effects/sprinkle.h"
#include "scene_graph/frame.h"
#include "support_update.h"
#include "vehicle/vehicle.h"

namespace {

class vehicle_queries : public update_test {
 protected:
  void SetUp() override {
    update_test::SetUp();
    record_neighbours();
    g_world.shared_waypoint_count = 0;
    g_world.water_level = 0;
    g_world.origin_offset = {};
    g_world.current_vehicle_index = -1;
    g_world.deck_skip_index = -1;
    g_world.below_dense_altitude = 0;
    for (auto& g : g_world.height_grids) g.clear();
  }
  void TearDown() override {
    for (auto& g : g_world.height_grids) g.clear();
    g_world.below_dense_altitude = 0;
    g_world.shared_waypoint_count = 0;
    update_test::TearDown();
  }
  static vehicle& add(const char* folder, vec3 at) {
    EXPECT_TRUE(g_scene.add_vehicle(folder));
    vehicle& v = *g_scene.vehicles[static_cast<size_t>(g_scene.present_vehicle_count() - 1)];
    v.frame->set_position(at.x, at.y, at.z);
    v.frame->update_world();
    return v;
  }
};

// A 512 x 512 grid of ground at `height` everywhere, stored 5000 m up, 1 m
// cells, centred on the world origin.
void flat_grid(float height) {
  g_world.height_grids[0].assign(512 * 512, height + 5000);
  g_world.height_cell[0] = 1;
  g_world.height_origin[0] = {0, 0, 0, 256};
  g_world.below_dense_altitude = 1;
}

// Sets the height of grid cell (column, row).
void raise_cell(int column, int row, float height) {
  g_world.height_grids[0][static_cast<size_t>(row * 512 + column)] = height + 5000;
}

}  // namespace

TEST_F(vehicle_queries, the_shared_list_takes_sixty_three_waypoints) {
  for (int i = 0; i < 64; ++i) g_world.add_waypoint(0.001f * static_cast<float>(i), 0, 0);
  EXPECT_EQ(g_world.shared_waypoint_count, 63);
}

TEST_F(vehicle_queries, a_waypoint_over_water_takes_the_water_level) {
  g_world.water_level = 2;
  g_world.default_ground_height = -40;
  g_world.add_waypoint(5, 5, 0);
  ASSERT_EQ(g_world.shared_waypoint_count, 1);
  EXPECT_FLOAT_EQ(g_world.shared_waypoints[0][2], 2);
}

TEST_F(vehicle_queries, waypoints_go_to_the_numbered_vehicle_and_removing_stops_at_zero) {
  vehicle& a = add("launch", {});
  vehicle& b = add("sloop", {});
  g_world.add_waypoint(1, 2, 2);
  EXPECT_EQ(a.waypoint_count, 0);
  EXPECT_EQ(b.waypoint_count, 1);
  EXPECT_EQ(b.waypoint_index, 1);
  EXPECT_FLOAT_EQ(b.waypoint_east[0], 1);
  EXPECT_EQ(g_world.shared_waypoint_count, 0);
  g_world.remove_last_waypoint(1);
  EXPECT_EQ(a.waypoint_count, 0);
  EXPECT_EQ(a.waypoint_index, 0);
  g_world.remove_last_waypoint(2);
  g_world.remove_last_waypoint(2);
  EXPECT_EQ(b.waypoint_count, 0);
  EXPECT_EQ(b.waypoint_index, 0);
  // Without a number or an own vehicle: every vehicle and the shared list.
  g_world.add_waypoint(3, 4, 0);
  EXPECT_EQ(a.waypoint_count, 1);
  EXPECT_EQ(b.waypoint_count, 1);
  EXPECT_EQ(g_world.shared_waypoint_count, 1);
}

TEST_F(vehicle_queries, sides_and_wind) {
  EXPECT_TRUE(scene_proxie::are_hostile(0, 0));
  EXPECT_TRUE(scene_proxie::are_hostile(3, 5));
  EXPECT_TRUE(scene_proxie::are_hostile(0, 4));
  EXPECT_FALSE(scene_proxie::are_hostile(2, 2));
  g_world.set_wind(4, -1);
  EXPECT_NEAR(g_world.wind_direction, 6.2831853f - 1, 1e-5);
}

TEST_F(vehicle_queries, the_deck_under_a_point_of_a_turning_ship) {
  vehicle& ship = add("ship", {100, 0, 50});
  ship.has_deck = 1;
  ship.deck_alt = 3;
  create_frame(ship.frame, &ship.model_frame, "body_frame");
  ship.model_frame->box_min = {-5, -2, -20};
  ship.model_frame->box_max = {5, 4, 20};
  ship.model_frame->radius = 21;
  ship.frame->set_rotation(1.5707964f, 0, 0);  // bow to the east
  ship.frame->update_world();
  ship.main_element = new rigid_body;
  ship.main_element->kind = element_body;
  ship.main_element->velocity = {6, 0, 0};
  ship.main_element->angular_velocity = {0, 0.1f, 0};
  float height = -100;
  // 10 m ahead of the middle, on the centre line.
  ASSERT_TRUE(g_world.deck_under_point(110, 50, &height, 1));
  EXPECT_NEAR(height, 3, 1e-4);
  EXPECT_EQ(g_world.deck_vehicle, 1);
  EXPECT_EQ(ship.carrying_until, g_world.now_ms + 1000);
  // Turning at 0.1 rad/s: the point 10 m ahead moves 1 m/s sideways.
  EXPECT_NEAR(g_world.deck_velocity.x, 6, 1e-4);
  EXPECT_NEAR(std::fabs(g_world.deck_velocity.z), 1, 1e-4);
  // Off the side of the hull, or under the ship being updated: no deck.
  EXPECT_FALSE(g_world.deck_under_point(110, 57, &height, 0));
  EXPECT_EQ(g_world.deck_vehicle, 0);
  g_world.current_vehicle_index = 0;
  EXPECT_FALSE(g_world.deck_under_point(110, 50, &height, 0));
}

TEST_F(vehicle_queries, the_horn_sounds_for_a_vehicle_closing_fast) {
  g_app.collision_horn = 1;
  vehicle& me = add("launch", {0, 0, 0});
  vehicle& other = add("sloop", {0, 0, 100});
  me.in_water = other.in_water = 1;
  g_world.current_vehicle_index = 0;
  for (float closing : {4.0f, 10.0f}) {
    me.velocity = {0, 0, closing};
    EXPECT_EQ(g_world.vehicle_on_collision_course(), closing > 5) << closing;
  }
  me.velocity = {10, 0, 0};  // passing across
  EXPECT_FALSE(g_world.vehicle_on_collision_course());
  // Two vehicles in one place have no course between them.
  other.frame->set_position(0, 0, 0);
  other.frame->update_world();
  me.velocity = {0, 0, 10};
  EXPECT_FALSE(g_world.vehicle_on_collision_course());
  g_app.collision_horn = 0;
  other.frame->set_position(0, 0, 100);
  other.frame->update_world();
  EXPECT_FALSE(g_world.vehicle_on_collision_course());
}

TEST_F(vehicle_queries, a_vehicle_of_no_size_is_still_moved_clear) {
  vehicle& small = add("dinghy", {0, 0, 0});
  vehicle& big = add("ship", {0, 0, 0});
  small.model_size = 0;
  big.model_size = 10;
  g_world.separate_vehicle(0);
  // 1 m steps along the camera's view until 5 m clear.
  EXPECT_NEAR(small.frame->world_z(), 5, 1e-4);
  EXPECT_NEAR(small.frame->world_x(), 0, 1e-4);
}

TEST_F(vehicle_queries, a_ray_over_the_fine_grid_meets_a_wall_and_passes_under_a_bridge) {
  flat_grid(0);
  // A wall 20 cells east of the centre: 3 m high on row 256 and the next.
  for (int row = 250; row < 262; ++row) raise_cell(276, row, 3);
  const vec3 east{1, 0, 0};
  float distance = 0;
  bool hit = false;
  g_app.pass_under_bridge = 1;
  ASSERT_TRUE(g_world.ray_hits_height_grids(east, {0.5f, 1, -0.25f}, &distance, &hit));
  EXPECT_TRUE(hit);
  // The cell before the wall rises 3 m across it: through the ray a third
  // of the way in.
  EXPECT_NEAR(distance, 18 + 5.0f / 6, 0.01f) << "where the ground before the wall rises into the ray";
  EXPECT_GT(g_world.ground_hit_height, 1);
  EXPECT_NEAR(g_world.ground_slope_direction.x, -1, 1e-4);
  // A deck 30 m up spans the ray: it passes under with the bridge rule only.
  for (int row = 250; row < 262; ++row) raise_cell(276, row, 30);
  hit = false;
  EXPECT_FALSE(g_world.ray_hits_height_grids(east, {0.5f, 1, -0.25f}, &distance, &hit));
  g_app.pass_under_bridge = 0;
  EXPECT_TRUE(g_world.ray_hits_height_grids(east, {0.5f, 1, -0.25f}, &distance, &hit));
  // Without the fine grids, or starting off them, nothing is met.
  g_world.below_dense_altitude = 0;
  EXPECT_FALSE(g_world.ray_hits_height_grids(east, {0.5f, 1, -0.25f}, &distance, &hit));
  g_world.below_dense_altitude = 1;
  EXPECT_FALSE(g_world.ray_hits_height_grids(east, {400, 1, 0}, &distance, &hit));
}

// A height-grid ray tells where it met the ground, and which way what it
// met faces, back the way the ray came whatever was met before: a bumper
// takes them for its vehicle's distance from a quay and the way the quay
// pushes it. Grids of 1 m cells centred on the world origin (north is up
// the rows); nothing stands where the stored height is 0 (5000 m down).
TEST_F(vehicle_queries, a_ray_reports_where_it_met_the_ground_and_the_face_it_met) {
  struct ray {
    vec3 start, direction;
  };
  const vec3 north{0, 0, 1};
  struct face_case {
    const char* name;
    // The grid's heights by column and row, m; nothing where absent.
    float (*height)(int column, int row);
    // A ray cast before, meeting something else; none when its direction is 0.
    ray before;
    ray cast;
    // m along the ray.
    float meets;
    vec3 facing;
  };
  const face_case cases[] = {
      // A quay's face on row 250, 1.5 m high, and a fender 1.15 m high
      // standing one cell out from it: the ray north passes the fender by
      // its side and meets the quay's face.
      {"a quay's fender",
       [](int column, int row) {
         if (row <= 250) return 1.5f;
         return column == 256 && row == 251 ? 1.15f : -5000.0f;
       },
       {},
       {{0.1f, 0.6f, -5.25f}, north},
       11.25f,
       {0, 0, -1}},
      // A wall 3 m high on column 266 met first by a ray east; then a bank
      // rising 0.2 m a cell north from row 250 met by a ray north.
      {"a gentle bank after a wall",
       [](int column, int row) {
         if (column == 266) return 3.0f;
         return row <= 250 ? 0.2f * static_cast<float>(251 - row) : 0.0f;
       },
       {{0.5f, 1, -0.25f}, {1, 0, 0}},
       {{-3.5f, 0.5f, -4.5f}, north},
       12,
       {0, 0, -1}},
  };
  for (const face_case& c : cases) {
    SCOPED_TRACE(c.name);
    flat_grid(0);
    for (int row = 0; row < 512; ++row)
      for (int column = 0; column < 512; ++column) raise_cell(column, row, c.height(column, row));
    float distance = 0;
    bool hit = false;
    if (vec3_length(c.before.direction) > 0) {
      ASSERT_TRUE(g_world.ray_hits_height_grids(c.before.direction, c.before.start, &distance, &hit));
    }
    ASSERT_TRUE(g_world.ray_hits_height_grids(c.cast.direction, c.cast.start, &distance, &hit));
    EXPECT_NEAR(distance, c.meets, 0.01f);
    const vec3 n = g_world.ground_slope_direction;
    EXPECT_NEAR(n.x, c.facing.x, 0.05f) << "facing " << n.x << ", " << n.y << ", " << n.z << " at " << distance << " m";
    EXPECT_NEAR(n.y, c.facing.y, 0.05f);
    EXPECT_NEAR(n.z, c.facing.z, 0.05f) << "facing " << n.x << ", " << n.y << ", " << n.z << " at " << distance << " m";
  }
}

TEST_F(vehicle_queries, spawners_place_their_effects_and_remember_the_last) {
  ASSERT_TRUE(create_frame(nullptr, &g_scene.effects, "effects"));
  frame* other = nullptr;
  create_frame(g_scene.effects, &other, "older");
  auto* drop = dynamic_cast<sprinkle*>(g_world.spawn_water_drop(1, 2, 3, 2));
  ASSERT_NE(drop, nullptr);
  EXPECT_EQ(g_scene.effects->children[0], drop) << "first among the effects";
  EXPECT_EQ(drop->count, 64);
  EXPECT_FLOAT_EQ(drop->burst_size, 30);
  // Falling water that goes when it has fallen.
  EXPECT_EQ(drop->kind, sprinkle_kind_splash);
  EXPECT_FLOAT_EQ(drop->intensity, sprinkle_full_intensity);
  EXPECT_FLOAT_EQ(drop->drag, 5);
  EXPECT_TRUE(drop->remove_when_done);
  EXPECT_EQ(g_world.last_effect, drop);
  frame* burst = g_world.spawn_smoke_burst(1, 2, 3, nullptr, 4);
  EXPECT_EQ(g_world.last_effect, drop) << "a smoke burst is not remembered";
  EXPECT_FLOAT_EQ(burst->local_y(), 0) << "on the water without a frame";
  auto* white = dynamic_cast<smoke*>(g_world.spawn_white_smoke(0, 0, 0, other, 2));
  ASSERT_NE(white, nullptr);
  EXPECT_EQ(white->parent, other);
  EXPECT_FLOAT_EQ(white->fade_rate, 0.25f);
  EXPECT_FALSE(white->is_fire);
  EXPECT_EQ(white->particle_count, 64);
  EXPECT_FLOAT_EQ(white->start_size, 2);
  EXPECT_FLOAT_EQ(white->growth, 2);
  EXPECT_EQ(g_world.last_effect, white);
  delete_frame(g_scene.effects);
  g_world.last_effect = nullptr;
}

TEST_F(vehicle_queries, each_water_release_leaves_the_effects_when_it_has_fallen) {
  ASSERT_TRUE(create_frame(nullptr, &g_scene.effects, "effects"));
  g_world.real_frame_time = g_world.frame_time = 1.0f / 60;
  for (int release = 0; release < 3; ++release) ASSERT_NE(g_world.spawn_water_drop(1, 20, 3, 2), nullptr);
  EXPECT_EQ(g_scene.effects->child_count, 3);
  for (int step = 0; step < 400 && g_scene.effects->child_count > 0; ++step) g_scene.effects->update();
  EXPECT_EQ(g_scene.effects->child_count, 0) << "no dead drop stays behind";
  delete_frame(g_scene.effects);
  g_world.last_effect = nullptr;
}

TEST_F(vehicle_queries, many_shots_keep_the_effects_count_flat_and_every_effect_goes_when_done) {
  ASSERT_TRUE(create_frame(nullptr, &g_scene.effects, "effects"));
  frame* muzzle = nullptr;
  ASSERT_TRUE(create_frame(nullptr, &muzzle, "muzzle"));
  g_world.real_frame_time = g_world.frame_time = 1.0f / 60;
  auto run_seconds = [](int seconds) {
    for (int step = 0; step < 60 * seconds; ++step) g_scene.effects->update();
  };
  // A shot a second, each with what shells and crashes make: smoke at the
  // muzzle, a blast, a smoke burst and a splash burst, and the white smoke
  // and fire that burn out in about 50 s.
  std::vector<int> counts;
  for (int shot = 0; shot < 120; ++shot) {
    ASSERT_NE(g_world.spawn_muzzle_smoke(muzzle, 300, 0.5f), nullptr);
    ASSERT_NE(g_world.spawn_blast(0, 2, 0, nullptr, 25), nullptr);
    ASSERT_NE(g_world.spawn_smoke_burst(0, 2, 0, nullptr, 10), nullptr);
    ASSERT_NE(g_world.spawn_splash_burst(0, 2, 0, nullptr, 10), nullptr);
    ASSERT_NE(g_world.spawn_white_smoke(0, 2, 0, nullptr, 2), nullptr);
    ASSERT_NE(g_world.spawn_smoke_emitter(0, 2, 0, nullptr, 2), nullptr);
    run_seconds(1);
    counts.push_back(g_scene.effects->child_count);
  }
  EXPECT_LE(counts[119], counts[70]) << "the count levels off once the first plumes burn out";
  EXPECT_LE(counts[119], 2 * 60 + 4 * 5) << "plumes of about a minute, bursts of a few seconds";
  run_seconds(70);
  EXPECT_EQ(g_scene.effects->child_count, 0) << "every finished effect has gone";
  delete_frame(muzzle);
  delete_frame(g_scene.effects);
  g_world.last_effect = nullptr;
}

TEST_F(vehicle_queries, clearing_every_recording_answers_the_vehicle_count) {
  vehicle& a = add("launch", {});
  add("sloop", {});
  a.record_count = 5;
  a.replay_on = 1;
  EXPECT_EQ(g_world.clear_all_recordings(), 2);
  EXPECT_EQ(a.record_count, 0);
  EXPECT_EQ(a.replay_on, 0);
}

TEST_F(vehicle_queries, a_remote_vehicle_is_loaded_only_by_a_plain_name_at_a_real_position) {
  struct row {
    const char* name;
    float east;
    bool loads;
  };
  const row rows[] = {{"launch", 0.01f, true}, {"..", 0, false},      {"a/b", 0, false},
                      {"..\\x", 0, false},     {"", 0, false},         {"launch", NAN, false},
                      {"launch", INFINITY, false}};
  // As a client takes it: where the host placed it.
  g_netplay.is_host = false;
  for (const row& r : rows) {
    g_scene.remove_all_vehicles();
    g_app.log_text[0] = 0;
    vehicle_added_payload& q = g_netplay.vehicle_added;
    q = vehicle_added_payload{};
    std::snprintf(q.name, sizeof q.name, "%s", r.name);
    q.east = r.east;
    q.altitude = 12;
    EXPECT_EQ(g_netplay.load_remote_vehicle(), r.loads) << r.name;
    EXPECT_EQ(g_scene.present_vehicle_count(), r.loads ? 1 : 0) << r.name;
    EXPECT_EQ(std::strstr(g_app.log_text, "was not found in your vehicles") != nullptr, !r.loads) << r.name;
    if (r.loads) {
      EXPECT_NEAR(g_scene.vehicles[0]->frame->world_y(), 12, 1e-4);
    }
  }
  // A name that fills the record without its end is refused, not read past.
  vehicle_added_payload& q = g_netplay.vehicle_added;
  std::memset(q.name, 'a', sizeof q.name);
  q.east = 0;
  EXPECT_FALSE(g_netplay.load_remote_vehicle());
  g_netplay.is_host = true;
}
