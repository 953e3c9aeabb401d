// The world's facade operations: placing at a geographic position, the bow
// wave, waypoints, the remote state buffer, the received vehicle list, the
// shadow cascades' boxes, and malformed inputs from peers and scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "ocean_sky/sea.h"
#include "platform/math/math.h"
#include "scene/render_passes.h"
#include "scene/scene_render.h"
#include "scene_graph/pov_camera.h"
#include "scene/scene_services.h"
#include "scene_graph/frame.h"
#include "support_scene.h"
#include "support_update.h"
#include "vehicle/vehicle.h"

namespace {

// Counts every call of the stub loader, refused folders included, until loads() sets it back to
// zero.
int g_loads = 0;

// Vehicles of any folder name but "broken", with a pose and a body frame
// within it.
bool placed_stub(vehicle* v, const char* folder, int32_t index) {
  ++g_loads;
  if (!folder || std::strcmp(folder, "broken") == 0) return false;
  std::snprintf(v->vehicle_name, sizeof v->vehicle_name, "%s", folder);
  v->vehicle_index = index;
  // The body frame hangs under the pose frame, so placing the vehicle moves both while the body's
  // local position stays as it is.
  create_frame(nullptr, &v->frame, folder);
  create_frame(v->frame, &v->model_frame, "body_frame");
  return true;
}

constexpr float nan_value = std::numeric_limits<float>::quiet_NaN();
constexpr float inf_value = std::numeric_limits<float>::infinity();

class facade_test : public update_test {
 protected:
  void SetUp() override {
    update_test::SetUp();
    record_neighbours();
  }
  // Returns the last vehicle present, which is the one just added; the scene keeps ownership.
  static vehicle* add(const char* folder) {
    EXPECT_TRUE(g_scene.add_vehicle(folder)) << folder;
    return g_scene.vehicles[static_cast<size_t>(g_scene.present_vehicle_count() - 1)];
  }
  // Writes the list straight into g_netplay, as if a peer had sent it; nothing loads until
  // sync_vehicle_list runs. Entry i gets the altitude 10 * i, so the second vehicle stands at 10
  // m. Clearing the slot and copying one character less than its size keeps each name terminated.
  static void receive(std::initializer_list<const char*> names) {
    g_netplay.vehicle_list.count = static_cast<int32_t>(names.size());
    int i = 0;
    for (const char* n : names) {
      auto& slot = g_netplay.vehicle_list.names[static_cast<size_t>(i)];
      slot.fill(0);
      std::strncpy(slot.data(), n, slot.size() - 1);
      g_netplay.vehicle_list.east[static_cast<size_t>(i)] = 0;
      g_netplay.vehicle_list.north[static_cast<size_t>(i)] = 0;
      g_netplay.vehicle_list.altitude[static_cast<size_t>(i)] = 10.0f * static_cast<float>(i);
      ++i;
    }
  }
  // Reading the count also resets it, so each call tells the loads since the one before.
  static int loads() {
    const int n = g_loads;
    g_loads = 0;
    return n;
  }
  // Swaps in the counting loader, so it must run before the vehicles whose loads are counted or
  // whose body frame is looked at.
  static void place_stubs() {
    g_scene_services.load_vehicle = placed_stub;
    g_loads = 0;
  }
};

TEST_F(facade_test, an_altitude_of_2500_m_moves_the_vertical_origin_to_2000_and_places_500_m_above_it) {
  g_world.origin_offset = {0, 0, 0};
  // The absolute height is split between the origin and world y: 2000 + 500 = 2500 m.
  g_world.move_to_geo_position(0.0f, 0.0f, 2500.0f);
  EXPECT_FLOAT_EQ(g_world.origin_offset.y, 2000.0f);
  EXPECT_NEAR(g_scene.world.m[3][1], 500.0f, 1e-3f);
  EXPECT_EQ(g_app.near_world, 1);
  g_world.move_to_geo_position(0.0f, 0.0f, 20000.0f);
  EXPECT_EQ(g_app.near_world, 0) << "above the globe altitude";
}

// The own vehicle goes to the position (the scene camera stays, a chase
// camera follows the vehicle), off the lines it lay on, and is set down
// there: a boat, submarine or car on the surface, an aircraft as high above
// it as it was above the surface where it lay; the camera's altitude is
// the camera's alone. The other vehicles stay where they lie, on theirs.
TEST_F(facade_test, the_own_vehicle_is_set_down_at_the_position_off_its_lines_and_the_others_stay) {
  place_stubs();
  g_world.origin_offset = {0, 0, 0};
  // A 2 km square: sea 20 m deep in its western half, a hill 40 m high in
  // its eastern, the water at 1.5 m (a tide).
  terrain& land = g_scene.terrain;
  // Eight cells of 250 m make the 2 km square, and the ground changes at column 4, which is 1000 m
  // east.
  set_sea_and_land(land, 8, 250.0f, 5.0f, 43.0f, 4, -20, 40);
  g_world.water_level = 1.5f;
  float sea_east = 0, sea_north = 0, hill_east = 0, hill_north = 0;
  // 375 and 1375 m east are the middles of cells 1 and 5, and 875 m that of cell 3, so both points
  // lie well away from the step between sea and hill.
  land.grid_to_geo(&sea_east, &sea_north, 375.0f, 875.0f);
  land.grid_to_geo(&hill_east, &hill_north, 1375.0f, 875.0f);
  struct door_case {
    const char* what;
    int32_t type;
    float lies_at;  // m above the sea where it lies before
    float camera;   // absolute m
    bool to_hill;
    float set_at;   // absolute m
  };
  // The expected height is the surface at the target, plus the height kept by aircraft only: the
  // plane 300 m up over a 40 m hill gives 340, the helicopter 50 m over water at 1.5 m gives 51.5.
  // The water and not the sea bed counts as the surface, and the camera column never enters the
  // sum.
  const door_case cases[] = {
      {"a boat under a chase camera 1 km up", vehicle_boat, 0.0f, 1000.0f, false, 1.5f},
      {"a submarine under a camera 300 m up", vehicle_submarine, 0.0f, 300.0f, false, 1.5f},
      {"a car to a hill above the camera", vehicle_car, 0.0f, 20.0f, true, 40.0f},
      {"a boat to the hill", vehicle_boat, 0.0f, 120.0f, true, 40.0f},
      {"a flying plane keeps its height above the surface", vehicle_airplane, 300.0f, 1000.0f, true, 340.0f},
      {"a plane afloat stays on the surface", vehicle_airplane, 0.0f, 1000.0f, true, 40.0f},
      {"a helicopter over the sea", vehicle_helicopter, 50.0f, 10.0f, false, 51.5f},
  };
  for (const door_case& c : cases) {
    SCOPED_TRACE(c.what);
    g_scene.remove_all_vehicles();
    // The move may shift the origin, so each case starts from zero; otherwise the positions set
    // below would mean other absolute heights.
    g_world.origin_offset = {0, 0, 0};
    vehicle* own = add("own");
    vehicle* other = add("other");
    ASSERT_TRUE(own && other);
    own->type = c.type;
    g_scene.own_vehicle = own;
    // The water stands at 1.5 m, so lies_at is added to that to get the height above the surface.
    own->frame->set_position(100.0f, 1.5f + c.lies_at, 100.0f);
    own->frame->update_world();
    other->frame->set_position(30.0f, 0.5f, 40.0f);
    other->frame->update_world();
    // Both vehicles start docked, so the checks can tell that only the own one is let go.
    own->docked = other->docked = 1;
    g_scene.set_position(5.0f, 6.0f, 7.0f);
    const float east = c.to_hill ? hill_east : sea_east, north = c.to_hill ? hill_north : sea_north;
    g_world.move_to_geo_position(east, north, c.camera);
    float x = 0, z = 0;
    land.geo_to_world(east, north, &x, &z);
    const vec3 at = own->frame->world_position();
    EXPECT_NEAR(at.x, x, 1e-2f);
    // World y alone depends on where the origin ended up; adding the offset gives the absolute
    // height to compare.
    EXPECT_NEAR(at.y + g_world.origin_offset.y, c.set_at, 1e-2f);
    EXPECT_NEAR(at.z, z, 1e-2f);
    EXPECT_EQ(own->docked, 0) << "lines made fast where it lay cannot follow it";
    EXPECT_EQ(other->docked, 1);
    const vec3 stays = other->frame->world_position();
    EXPECT_NEAR(stays.x, 30.0f, 1e-3f);
    EXPECT_NEAR(stays.y + g_world.origin_offset.y, 0.5f, 1e-3f);
    EXPECT_NEAR(stays.z, 40.0f, 1e-3f);
    EXPECT_NEAR(g_scene.world_position().x, 5.0f, 1e-3f) << "the scene camera is not the one moved";
    // Cleared before the next round removes the vehicle it points to.
    g_scene.own_vehicle = nullptr;
  }
  // Without an own vehicle the camera goes to the altitude given.
  g_scene.remove_all_vehicles();
  g_world.origin_offset = {0, 0, 0};
  g_world.move_to_geo_position(hill_east, hill_north, 1250.0f);
  EXPECT_NEAR(g_scene.world_position().y + g_world.origin_offset.y, 1250.0f, 1e-2f);
}

TEST_F(facade_test, non_finite_positions_are_refused) {
  g_world.origin_offset = {0, 0, 0};
  for (float bad : {nan_value, inf_value, -inf_value}) {
    // Each bad value is tried as east, north and altitude in turn, since one unchecked argument
    // would be enough to spread it into the camera's matrix.
    g_world.move_to_geo_position(bad, 0.0f, 100.0f);
    g_world.move_to_geo_position(0.0f, bad, 100.0f);
    g_world.move_to_geo_position(0.0f, 0.0f, bad);
    EXPECT_FLOAT_EQ(g_world.origin_offset.y, 0.0f);
    EXPECT_TRUE(std::isfinite(g_scene.world.m[3][1]));
  }
}

TEST_F(facade_test, the_bow_wave_nearer_to_the_camera_wins_whatever_the_order) {
  auto water = std::make_unique<sea>();
  // g_sea only borrows the sea, which the unique_ptr frees at the end of the test, so the pointer
  // is set back to null before that.
  g_sea.store(water.get());
  const vec3 near_boat{10, 0, 0}, far_boat{100, 0, 0};
  for (bool near_first : {true, false}) {
    // The distance is the mark a new wave has to beat. Setting it far out again lets the first
    // boat of each round register, whatever the round before left.
    water->wave_source_distance = 1000000.0f;
    g_world.now_ms = 1000;
    if (near_first) {
      g_world.register_near_event(near_boat, {1, 0, 0}, 20.0f, 0.5f);
      g_world.register_near_event(far_boat, {2, 0, 0}, 40.0f, 0.9f);
    } else {
      g_world.register_near_event(far_boat, {2, 0, 0}, 40.0f, 0.9f);
      g_world.register_near_event(near_boat, {1, 0, 0}, 20.0f, 0.5f);
    }
    EXPECT_FLOAT_EQ(water->wave_source.position.x, 10.0f);
    EXPECT_FLOAT_EQ(water->wave_source.length, 20.0f);
    EXPECT_FLOAT_EQ(water->wave_source.wave_scale, 0.5f);
    // The near boat is 10 m from the camera, the far one 100 m. All the values must be the near
    // boat's, not a mix of the two.
    EXPECT_FLOAT_EQ(water->wave_source.distance, 10.0f);
    // The wave lasts 200 ms from the world's clock: 1000 + 200.
    EXPECT_EQ(water->wave_source.expiry_ms, 1200);
  }
  g_sea.store(nullptr);
}

TEST_F(facade_test, three_reversed_waypoints_run_backwards_and_the_rest_keep_their_values) {
  vehicle* own = add("tug");
  g_scene.own_vehicle = own;
  g_world.shared_waypoint_count = 3;
  // Five slots are filled but only three count, so slots 3 and 4 show whether the reversal runs
  // past the count.
  for (size_t i = 0; i < 5; ++i) g_world.shared_waypoints[i] = {float(i), float(i) + 0.5f, 10.0f * float(i)};
  g_world.reverse_waypoints();
  EXPECT_FLOAT_EQ(g_world.shared_waypoints[0][0], 2.0f);
  EXPECT_FLOAT_EQ(g_world.shared_waypoints[1][0], 1.0f);
  EXPECT_FLOAT_EQ(g_world.shared_waypoints[2][0], 0.0f);
  EXPECT_FLOAT_EQ(g_world.shared_waypoints[2][2], 0.0f);
  EXPECT_FLOAT_EQ(g_world.shared_waypoints[3][0], 3.0f);
  EXPECT_FLOAT_EQ(g_world.shared_waypoints[4][0], 4.0f);
  // The reversed list is also handed to the own vehicle, altitudes included: its first waypoint is
  // the old third one, (2, 2.5, 20).
  EXPECT_EQ(own->waypoint_count, 3);
  EXPECT_FLOAT_EQ(own->waypoint_east[0], 2.0f);
  EXPECT_FLOAT_EQ(own->waypoint_north[0], 2.5f);
  EXPECT_FLOAT_EQ(own->waypoint_altitude[0], 20.0f);
}

TEST_F(facade_test, from_the_fifth_push_on_the_playback_clock_moves_by_the_read_slots_distance_from_three) {
  vehicle* v = add("tug");
  vehicle_state_record r;
  for (int i = 0; i < 4; ++i) {
    r.time = 100 * (i + 1);
    v->push_remote_state(r, 7, "skipper");
    EXPECT_EQ(v->remote_count, i + 1);
    EXPECT_FLOAT_EQ(v->remote_time, static_cast<float>(r.time)) << "the newest time stamp while filling";
  }
  // The newest record sits in slot 5 and older ones lie below it, so after four pushes the times
  // 400 and 300 are in slots 5 and 4.
  EXPECT_EQ(v->remote_records[5].time, 400);
  EXPECT_EQ(v->remote_records[4].time, 300);
  struct {
    int32_t read_index;
    float step;
  } cases[] = {{0, 15.0f}, {5, -5.0f}, {4, 0.0f}};
  // The expected steps fit 5 * (3 - slot), taken after the read slot has moved down by one but not
  // below 0: slot 5 becomes 4 and gives -5, slot 4 becomes 3 and gives 0, slot 0 stays and gives
  // 15.
  for (const auto& c : cases) {
    v->remote_slot = c.read_index;
    const float before = v->remote_time;
    r.time = 999;
    v->push_remote_state(r, 7, "skipper");
    // The count stays at 5 however many records follow, and the clock moves by small steps instead
    // of jumping to the new time stamp.
    EXPECT_EQ(v->remote_count, 5);
    EXPECT_FLOAT_EQ(v->remote_time - before, c.step) << "read index " << c.read_index;
  }
  EXPECT_STREQ(v->remote_name, "skipper");
  EXPECT_EQ(v->remote_driven, 7);
}

TEST_F(facade_test, the_same_vehicle_list_received_twice_loads_once_and_one_changed_name_reloads_both) {
  place_stubs();
  receive({"tug", "ferry"});
  g_netplay.sync_vehicle_list();
  EXPECT_EQ(loads(), 2);
  ASSERT_EQ(g_scene.present_vehicle_count(), 2);
  // The vehicle's pose is placed; its body keeps its place within it.
  EXPECT_NEAR(g_scene.vehicles[1]->frame->local.m[3][1], 10.0f - g_world.origin_offset.y, 1e-3f);
  // Only the pose frame takes the received altitude. Had the body frame been placed as well, the
  // vehicle would be drawn 10 m too high.
  EXPECT_EQ(g_scene.vehicles[1]->model_frame->local.m[3][1], 0.0f);
  g_netplay.sync_vehicle_list();
  EXPECT_EQ(loads(), 0) << "the same list again";
  // Only the second name differs, yet both vehicles load again, because a changed list is replaced
  // as a whole.
  receive({"tug", "barge"});
  g_netplay.sync_vehicle_list();
  EXPECT_EQ(loads(), 2);
  EXPECT_STREQ(g_scene.vehicles[1]->vehicle_name, "barge");
}

TEST_F(facade_test, a_missing_vehicle_is_reported_and_the_others_still_load) {
  // The missing vehicle comes first, so a sync that stopped at the first failure would leave the
  // scene empty.
  receive({"broken", "tug"});
  g_netplay.sync_vehicle_list();
  EXPECT_EQ(g_scene.present_vehicle_count(), 1);
  EXPECT_EQ(log_count("Vehicle [broken] was not found in your vehicles"), 1);
}

TEST_F(facade_test, malformed_vehicle_lists_load_nothing_unsafe) {
  struct {
    const char* what;
    int32_t count;
    const char* name;
    float east;
    int32_t expected;
  } cases[] = {
      {"a name with a path", 1, "..\\..\\x", 0.0f, 0},
      {"a parent folder", 1, "..", 0.0f, 0},
      {"a slash", 1, "a/b", 0.0f, 0},
      {"a negative count", -5, "tug", 0.0f, 0},
      {"more than the arrays", 1000, "tug", 0.0f, scene_max_vehicles},
      {"a position that is not a number", 1, "tug", nan_value, 1},
  };
  place_stubs();
  for (const auto& c : cases) {
    g_scene.remove_all_vehicles();
    // Resets the list to empty; the count is then written directly, because receive() could not
    // produce one that disagrees with the names.
    receive({});
    g_netplay.vehicle_list.count = c.count;
    for (auto& n : g_netplay.vehicle_list.names) {
      n.fill(0);
      std::strncpy(n.data(), c.name, n.size() - 1);
    }
    // A position that is not a number does not keep the vehicle out: it loads, and the loop below
    // checks that its east coordinate came out finite.
    g_netplay.vehicle_list.east.fill(c.east);
    g_netplay.sync_vehicle_list();
    EXPECT_EQ(g_scene.present_vehicle_count(), c.expected) << c.what;
    for (int32_t i = 0; i < g_scene.present_vehicle_count(); ++i)
      EXPECT_TRUE(std::isfinite(g_scene.vehicles[static_cast<size_t>(i)]->frame->local.m[3][0])) << c.what;
  }
  // A name filling all 40 characters has no terminator: refused.
  g_scene.remove_all_vehicles();
  g_netplay.vehicle_list.count = 1;
  // No zero is left anywhere in the slot, so reading it as a C string would run on past its end.
  g_netplay.vehicle_list.names[0].fill('a');
  g_netplay.sync_vehicle_list();
  EXPECT_EQ(g_scene.present_vehicle_count(), 0);
}

TEST_F(facade_test, next_waypoint_numbers_go_to_one_vehicle_or_all_and_bad_numbers_are_ignored) {
  vehicle* a = add("tug");
  vehicle* b = add("ferry");
  // The second argument counts vehicles from 1, and 0 means all of them: 2 below is the ferry, the
  // second one added.
  g_world.set_next_waypoint(3, 0);
  EXPECT_EQ(a->waypoint_index, 3);
  EXPECT_EQ(b->waypoint_index, 3);
  g_world.set_next_waypoint(5, 2);
  EXPECT_EQ(a->waypoint_index, 3);
  EXPECT_EQ(b->waypoint_index, 5);
  // With two vehicles present, 3 is the first number past the end; the others are negative or far
  // out of range.
  for (int32_t bad : {-1, 3, 24, 1000000}) g_world.set_next_waypoint(9, bad);
  EXPECT_EQ(a->waypoint_index, 3);
  EXPECT_EQ(b->waypoint_index, 5);
  EXPECT_FALSE(g_world.tune_nav_station(-1, 1));
  EXPECT_FALSE(g_world.tune_nav_station(1 << 30, 1));
}

TEST_F(facade_test, cascade_boxes_are_64_192_and_576_m_without_an_own_vehicle_and_never_below_1_m) {
  EXPECT_FLOAT_EQ(cascade_extent(0, false, 0.0f), 64.0f);
  EXPECT_FLOAT_EQ(cascade_extent(1, false, 0.0f), 192.0f);
  EXPECT_FLOAT_EQ(cascade_extent(2, false, 0.0f), 576.0f);
  // With an own vehicle the size given replaces the 64 m and each cascade is three times the one
  // before: 10 * 3 = 30 m for the second.
  EXPECT_FLOAT_EQ(cascade_extent(1, true, 10.0f), 30.0f);
  EXPECT_FLOAT_EQ(cascade_extent(0, true, 0.0f), 1.0f) << "a cockpit size of 0";
  // -4 * 9 = -36 m would turn the box inside out, so the lower bound of 1 m applies.
  EXPECT_FLOAT_EQ(cascade_extent(2, true, -4.0f), 1.0f);
  // NaN fails every comparison, so it can slip through a plain lower bound depending on the order
  // of the operands; it must come out as 1 too.
  EXPECT_FLOAT_EQ(cascade_extent(0, true, nan_value), 1.0f);
  g_world.shadows_near = 1;
  g_scene.update_shadow_cascades(false);
  const float expected[3] = {64.0f, 192.0f, 576.0f};
  for (int i = 0; i < 3; ++i) {
    // The orthographic box: 2 / width on the diagonal.
    EXPECT_NEAR(g_world.shadow_projection[static_cast<size_t>(i)].m[0][0], 2.0f / expected[i], 1e-6f) << i;
    // The box is four times as deep as it is wide, 256 m for the first cascade, so the depth scale
    // is 1 / 256.
    EXPECT_NEAR(g_world.shadow_projection[static_cast<size_t>(i)].m[2][2], 1.0f / (4.0f * expected[i]), 1e-6f) << i;
  }
  // The last and widest cascade's size is what stays in shadow_extent.
  EXPECT_FLOAT_EQ(g_world.shadow_extent, 576.0f);
}

TEST_F(facade_test, a_light_box_looks_along_the_light_from_its_eye) {
  float yaw = 0, pitch = 0;
  mat4 view, projection;
  // The light falls eastward and down at 45 degrees, so the view must tilt; a light along an axis
  // could hide a swapped yaw or pitch.
  const vec3 l = vec3_normalize({1.0f, -1.0f, 0.0f});
  light_box({0, 100, 0}, l, 64.0f, 256.0f, &yaw, &pitch, &view, &projection);
  // A point 50 m along the light from the eye lies on the view axis, 50 m
  // deep.
  const vec3 p = vec3_transform_coord(vec3{0, 100, 0} + 50.0f * l, view);
  EXPECT_NEAR(p.x, 0.0f, 1e-3f);
  EXPECT_NEAR(p.y, 0.0f, 1e-3f);
  EXPECT_NEAR(p.z, 50.0f, 1e-3f);
}

TEST_F(facade_test, a_floating_origin_shift_moves_the_cascade_centres_with_the_world) {
  g_world.shadows_near = 1;
  g_scene.update_shadow_cascades(false);
  const vec3 before = g_world.shadow_centre[1];
  g_scene.move_world(-1000.0f, 0.0f, 0.0f);
  EXPECT_NEAR(g_world.shadow_centre[1].x, before.x - 1000.0f, 1e-3f);
  // The light box is placed again around the moved centre: two boxes
  // back along the light.
  const vec3 in_light = vec3_transform_coord(g_world.shadow_centre[1], g_world.shadow_view[1]);
  EXPECT_NEAR(in_light.x, 0.0f, 1e-2f);
  EXPECT_NEAR(in_light.y, 0.0f, 1e-2f);
  // 2 * 192 = 384 m is half the box's depth of 4 * 192 = 768 m, so the centre lies midway between
  // the near and far planes.
  EXPECT_NEAR(in_light.z, 2.0f * 192.0f, 1e-2f);
}

}  // namespace

namespace {

TEST_F(facade_test, a_hydro_element_just_under_the_surface_moves_with_the_water) {
  // No sea model: the surface lies flat at the water level, with the wave
  // cell taken as 1 m, so an element 0.75 m down sees sqrt(1 - 0.75) m/s up.
  sea* kept_sea = g_sea.exchange(nullptr);
  // The services, the sea pointer and the water settings are globals shared with other tests, so
  // they are put back by hand at the end.
  const surface_services kept_services = g_surface_services;
  g_surface_services = real_surface_services();
  g_world.origin_offset = {0, 0, 0};
  g_world.water_level = 0;
  // The current is taken off the element's own velocity, axis by axis: 1 - 0.25 along x and 3 -
  // (-0.5) = 3.5 along z.
  g_world.current_x = 0.25f;
  g_world.current_z = -0.5f;
  struct water_case {
    const char* what;
    uint8_t waves_on;
    float y, water_speed;
  };
  const water_case cases[] = {
      {"waves on, within a wave cell of the surface", 1, -0.75f, 0.5f},
      {"waves on, deeper than a wave cell", 1, -2.0f, 0.0f},
      {"a calm sea", 0, -0.75f, 0.0f},
  };
  for (const water_case& c : cases) {
    SCOPED_TRACE(c.what);
    g_world.waves_on = c.waves_on;
    rigid_body element;
    element.is_hydro = true;
    element.position = {10, c.y, 20};
    element.velocity = {1, 2, 3};
    // The element's water velocity follows the sea's by a quarter a step.
    for (int step = 0; step < 60; ++step) element.update_environment();
    EXPECT_TRUE(element.in_water);
    // For a hydro element this field holds the vertical speed of the water and not a height, as
    // the expected value shows.
    EXPECT_NEAR(element.water_level, c.water_speed, 1e-4f);
    EXPECT_NEAR(element.air_velocity.x, 1 - 0.25f, 1e-5f);
    EXPECT_NEAR(element.air_velocity.y, 2 - c.water_speed, 1e-4f);
    EXPECT_NEAR(element.air_velocity.z, 3 + 0.5f, 1e-5f);
  }
  g_world.waves_on = 0;
  g_world.current_x = g_world.current_z = 0;
  g_surface_services = kept_services;
  g_sea.store(kept_sea);
}

TEST_F(facade_test, a_device_reset_without_a_device_reports_failure) {
  g_app.device = nullptr;
  g_app.windowed = 1;
  EXPECT_FALSE(g_scene.reset_device());
}

}  // namespace

namespace {

// The drawing stubs append their names here in call order; drew() only asks whether a name is
// present.
std::vector<std::string> g_steps;
void note_sky(bool) { g_steps.emplace_back("sky"); }
void note_nothing() {}
void note_clouds() { g_steps.emplace_back("clouds"); }
void note_precipitation(emitter) {}
void note_terrain(bool) { g_steps.emplace_back("terrain"); }
void note_vehicle(vehicle*, vehicle_draw what, bool) {
  g_steps.emplace_back(what == vehicle_draw::model ? "model" : what == vehicle_draw::edit_overlays ? "overlays" : "other");
}
void note_wait(uint32_t) {}
// The stubs are matched to the steps by position alone, so this list has to follow the order of
// the members of world_draw_steps. Several steps share a signature, and swapping two of those
// would still compile.
const world_draw_steps noting_steps{note_sky,     note_nothing, note_nothing, note_clouds, note_precipitation,
                                    note_nothing, note_nothing, note_nothing, note_terrain, note_nothing,
                                    note_nothing, note_nothing, note_vehicle, note_nothing, note_wait};
void note_shadow_land() { g_steps.emplace_back("shadow land"); }
void note_shores() { g_steps.emplace_back("shores"); }
void note_detail() { g_steps.emplace_back("detail"); }
void note_water(bool) { g_steps.emplace_back("water"); }
const render_pass_steps noting_pass_steps{note_shadow_land, note_shores, note_detail, note_water};

bool drew(const char* what) { return std::find(g_steps.begin(), g_steps.end(), what) != g_steps.end(); }

TEST_F(facade_test, the_vehicle_camera_shows_no_sky_under_water_and_puts_the_view_back) {
  // The session has to stand before the render passes are requested, since the camera texture
  // checked below needs a device to be created on.
  null_device_session session;
  g_world.request_render_passes(pass_vehicle_camera);
  ASSERT_NE(g_world.camera_texture, nullptr);
  vehicle* own = add("tug");
  g_scene.own_vehicle = own;
  pov_camera eye;
  // The camera lives on this test's stack and the vehicle only points to it, so it is unhooked
  // again before the vehicles are removed.
  own->chase_camera = &eye;
  g_scene.draw_steps = &noting_steps;
  g_pass_steps = &noting_pass_steps;
  const view_pointers kept = g_world.view_globals;
  // The flag belongs to the main view and says above water in both rounds, so the round at -5 m
  // has to change it for its own drawing and then restore it.
  g_world.camera_above_water = 1;
  for (float height : {5.0f, -5.0f}) {
    g_steps.clear();
    eye.set_position(0, height, 0);
    eye.update_world();
    g_scene.render_vehicle_camera();
    const bool above = height > 0;
    EXPECT_EQ(drew("sky"), above) << height;
    // Detail and edit overlays are drawn only in the round under water, the sky only in the one
    // above; the water itself appears in both.
    EXPECT_EQ(drew("detail"), !above) << height;
    EXPECT_TRUE(drew("water")) << height;
    EXPECT_TRUE(drew("model")) << "the stub vehicle within 1000 m";
    EXPECT_EQ(drew("overlays"), !above) << height;
    EXPECT_EQ(g_world.camera_above_water, 1) << "the frame's flag comes back";
    EXPECT_EQ(g_world.view_globals.world, kept.world) << "the view globals come back";
  }
  own->chase_camera = nullptr;
  // The draw steps and pass steps are global pointers to the stubs, so they are cleared to keep
  // later tests from drawing through them.
  g_scene.draw_steps = nullptr;
  g_pass_steps = nullptr;
  g_scene.remove_all_vehicles();
}

}  // namespace
