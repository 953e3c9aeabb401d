/*
 * Puts the globals that the GPS reads into a known state before a test and restores the camera and
 * the sound player after it. Setting up swaps the sound player and the scene message hook for
 * recorders that fill two static lists, which the tests then inspect. A test places its camera,
 * vehicle or waypoints first, then steps the clock and the track update together.
 */
#include "support_gps.h"

#include <algorithm>

#include "app/globals.h"
#include "platform/math/math.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"

std::vector<int> gps_fixture::sounds;
std::vector<int> gps_fixture::messages;

void gps_fixture::SetUp() {
  g_gps = gps_receiver{};
  saved_camera_ = g_scene.world;
  put_camera(0, 0);
  g_scene.own_vehicle = nullptr;
  g_world.shared_waypoint_count = 0;
  g_world.shared_waypoints = {};
  g_world.origin_offset = {};
  g_world.now_ms = 0;
  g_world.sim_rate = 1;
  g_world.status_text[0] = 0;
  sounds.clear();
  messages.clear();
  saved_player_ = gps_play_sound;
  // A plain function pointer accepts only a lambda without captures, so the lists it fills have to
  // be static.
  gps_play_sound = [](int32_t index) { sounds.push_back(index); };
  netplay_session::scene_message_hook = [](int32_t type, int32_t) { messages.push_back(type); };
}

void gps_fixture::TearDown() {
  gps_play_sound = saved_player_;
  netplay_session::scene_message_hook = nullptr;
  // The global lets go of the vehicle before the deletes below, so it never points at freed
  // memory.
  g_scene.own_vehicle = nullptr;
  if (own_) {
    delete own_->frame;
    own_->frame = nullptr;
    delete own_;
    own_ = nullptr;
  }
  g_scene.world = saved_camera_;
  g_world.shared_waypoint_count = 0;
  g_world.now_ms = 0;
  g_gps = gps_receiver{};
}

void gps_fixture::put_camera(float x, float z, float heading) {
  g_scene.world = mat4_rotation_y(heading) * mat4_translation(x, 0, z);
}

vehicle* gps_fixture::make_own_vehicle(float x, float z) {
  own_ = new vehicle;
  own_->frame = new frame;
  own_->frame->world = mat4_translation(x, 0, z);
  g_scene.own_vehicle = own_;
  return own_;
}

void gps_fixture::add_shared_waypoint(float x, float z) {
  float east = 0, north = 0;
  g_world.world_to_geo(&east, &north, x, z);
  g_world.shared_waypoints[static_cast<size_t>(g_world.shared_waypoint_count++)] = {east, north, 0};
}

void gps_fixture::run_at(gps_receiver& r, int32_t ms) {
  g_world.now_ms = ms;
  gps_update_track(r);
}

int gps_fixture::count_sounds(int index) const { return static_cast<int>(std::count(sounds.begin(), sounds.end(), index)); }

gps_receiver& gps_fixture::gps() const { return g_gps; }
