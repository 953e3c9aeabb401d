// Two programs in one session over loopback: the joining one is this
// program's own session on its scene (stub vehicles), the host a session
// whose scene is a few vehicles of the test's. Each drives its vehicle
// east and sends its state at the recorder's interval; each sees the
// other's vehicle move within a second of game time; the joiner keeps its
// vehicle with the camera by it; the host's quitting leaves the joiner's
// scene as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/globals.h"
#include "network/netplay.h"
#include "scene_graph/frame.h"
#include "support_quiet_netplay.h"
#include "support_update.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_presentation.h"

namespace {

constexpr int32_t frame_ms = 20;
constexpr float speed = 5;  // m/s east, about 10 kt
// Where the host's launch lies and its camera stands (world x, y, z).
constexpr vec3 host_launch_at{0, 0, 0};
constexpr vec3 host_camera_at{-18, 3, 0};

// The host's scene: its own launch first, then what the players add.
std::vector<std::unique_ptr<vehicle>> g_host_vehicles;
std::vector<std::string> g_host_lines;

std::unique_ptr<vehicle> stand_in(const char* name, vec3 at) {
  auto v = std::make_unique<vehicle>();
  std::snprintf(v->vehicle_name, sizeof v->vehicle_name, "%s", name);
  v->type = vehicle_boat;
  create_frame(nullptr, &v->frame, name);
  create_frame(v->frame, &v->view_frame, "camera");
  v->frame->set_position(at.x, at.y, at.z);
  v->frame->update_world();
  return v;
}

void geo_of(vec3 at, float* east, float* north, float* altitude) {
  g_world.world_to_geo(east, north, at.x, at.z);
  *altitude = at.y + g_world.origin_offset.y;
}

netplay_scene host_table() {
  netplay_scene t = quiet_netplay_scene();
  t.status = [](netplay_session&, const char* text) { g_host_lines.emplace_back(text); };
  t.console = t.status;
  t.log = t.status;
  t.fill_position = [](netplay_session&, position_payload& p) {
    geo_of(host_camera_at, &p.east, &p.north, &p.altitude);
  };
  t.fill_vehicle_list = [](netplay_session&, vehicle_list_payload& p) {
    p.count = 1;
    std::snprintf(p.names[0].data(), p.names[0].size(), "%s", "launch");
    geo_of(host_launch_at, &p.east[0], &p.north[0], &p.altitude[0]);
  };
  t.apply_vehicle_added = [](netplay_session&, const vehicle_added_payload& p) {
    float x = 0, z = 0;
    g_world.geo_to_world(p.east, p.north, &x, &z);
    g_host_vehicles.push_back(stand_in(p.name, {x, p.altitude - g_world.origin_offset.y, z}));
    return true;
  };
  t.push_vehicle_state = [](netplay_session&, int32_t index, const vehicle_state_record& r, int32_t owner,
                            const char* sender) {
    if (index < 0 || index >= static_cast<int32_t>(g_host_vehicles.size())) return false;
    return g_host_vehicles[static_cast<size_t>(index)]->push_remote_state(r, owner, sender);
  };
  t.release_vehicles = [](netplay_session&, int32_t owner) {
    for (auto& v : g_host_vehicles)
      if (v->remote_driven == owner) v->remote_driven = 0;
  };
  return t;
}

vehicle_state_record state_of(const vehicle& v) {
  vehicle_state_record r;
  r.time = g_world.now_ms;
  r.position = v.frame->world_position() + g_world.origin_offset;
  r.velocity = {speed, 0, 0};
  r.heading = 1.5707963f;
  return r;
}

class netplay_join : public update_test {
 protected:
  void SetUp() override {
    update_test::SetUp();
    record_neighbours();
    g_world.real_frame_time = 0.001f * frame_ms;
    g_host_vehicles.clear();
    g_host_lines.clear();
    g_host_vehicles.push_back(stand_in("launch", host_launch_at));
    g_host_vehicles[0]->is_user_vehicle = 1;
    host.scene_link = host_table();
    host.close_drain_ms = 50;
    g_netplay.close_drain_ms = 50;
  }
  void TearDown() override {
    g_netplay.close();
    host.close();
    g_netplay.close_drain_ms = netplay_close_drain_ms;
    g_host_vehicles.clear();
    update_test::TearDown();
  }
  // One frame of both programs: the game clock runs on, both poll.
  void frame() {
    g_world.now_ms += frame_ms;
    host.poll();
    g_netplay.poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  bool frames_until(const std::function<bool()>& done, int32_t limit = 3000) {
    for (int32_t i = 0; i < limit && !done(); ++i) frame();
    return done();
  }

  netplay_session host;
};

TEST_F(netplay_join, each_program_sees_the_others_vehicle_move_and_the_joiner_keeps_its_own) {
  ASSERT_TRUE(g_scene.add_vehicle("skiff"));
  g_scene.select_vehicle(0, 1);
  ASSERT_TRUE(host.start(true, "harbour", "", "0"));
  const std::string port = std::to_string(host.local_port());
  ASSERT_TRUE(g_netplay.start(false, "pilot", "127.0.0.1", port.c_str()));
  ASSERT_TRUE(frames_until([&] { return g_scene.present_vehicle_count() == 2 && g_host_vehicles.size() == 2; }));

  // The joiner holds the host's launch and, last, its own skiff, set down
  // on the water as near the host's camera as it lies clear of the launch
  // (250 m south: no land is known here), with the camera on it.
  vehicle* launch = g_scene.vehicles[0];
  vehicle* own = g_scene.vehicles[1];
  ASSERT_TRUE(launch && own);
  EXPECT_STREQ(launch->vehicle_name, "launch");
  EXPECT_STREQ(own->vehicle_name, "skiff");
  EXPECT_EQ(g_scene.own_vehicle, own);
  EXPECT_EQ(g_scene.target, own->view_frame);
  const vec3 own_at = own->frame->world_position();
  EXPECT_NEAR(own_at.x, host_camera_at.x, 0.01f);
  EXPECT_NEAR(own_at.z, host_camera_at.z - 250.0f, 0.1f);
  EXPECT_NEAR(own_at.y + g_world.origin_offset.y, g_world.water_level, 0.01f) << "on the water";
  g_scene.camera::update(0, 0);
  EXPECT_LT(vec3_length(g_scene.world_position() - own_at), 30.0f) << "the camera starts by the own vehicle";
  // The host shows it where the joiner has it.
  vehicle& skiff_there = *g_host_vehicles[1];
  EXPECT_STREQ(skiff_there.vehicle_name, "skiff");
  EXPECT_NEAR(skiff_there.frame->world_x(), own_at.x, 0.01f);
  EXPECT_NEAR(skiff_there.frame->world_z(), own_at.z, 0.01f);
  EXPECT_NEAR(skiff_there.frame->world_y(), own_at.y, 0.01f);

  // Both drive east; the host's recorder samples half a second after the
  // join, the joiner's new vehicle at once, then both once a second.
  const float launch_from = launch->frame->world_x();
  const float skiff_from = skiff_there.frame->world_x();
  vehicle& launch_here = *g_host_vehicles[0];
  for (int32_t t = 0; t <= 1000; t += frame_ms) {
    if (t % 1000 == 500) host.send_vehicle_state(0, state_of(launch_here));
    if (t % 1000 == 0) g_netplay.send_vehicle_state(own->vehicle_index, state_of(*own));
    frame();
    interpolate_remote(*launch);
    interpolate_remote(skiff_there);
    const float step = speed * 0.001f * frame_ms;
    launch_here.frame->set_position(launch_here.frame->world_x() + step, 0, 0);
    launch_here.frame->update_world();
    own->frame->set_position(own->frame->world_x() + step, own_at.y, own_at.z);
    own->frame->update_world();
  }
  EXPECT_EQ(launch->remote_driven, owner_key(g_netplay.players[0]));
  EXPECT_EQ(skiff_there.remote_driven, owner_key(host.players[1]));
  EXPECT_GT(launch->frame->world_x() - launch_from, 1.0f) << "the joiner sees the host's launch move";
  EXPECT_GT(skiff_there.frame->world_x() - skiff_from, 1.0f) << "the host sees the joiner's skiff move";

  // The host quits: the joiner is told, and its scene stays as it was.
  const vec3 origin = g_world.origin_offset;
  const float water = g_world.water_level;
  const int objects = count_frames(g_scene.objects);
  const vec3 own_now = own->frame->world_position();
  host.close();
  ASSERT_TRUE(frames_until([] { return !g_netplay.network_up; }));
  EXPECT_STREQ(g_world.status_text, "Host disconnected - Session is closed");
  ASSERT_EQ(g_scene.present_vehicle_count(), 2);
  EXPECT_EQ(g_scene.vehicles[1], own);
  EXPECT_EQ(g_scene.own_vehicle, own);
  EXPECT_EQ(g_scene.target, own->view_frame);
  EXPECT_NEAR(vec3_length(own->frame->world_position() - own_now), 0.0f, 1e-4f);
  EXPECT_NEAR(vec3_length(g_world.origin_offset - origin), 0.0f, 1e-6f);
  EXPECT_EQ(g_world.water_level, water);
  EXPECT_EQ(count_frames(g_scene.objects), objects);
}

}  // namespace
