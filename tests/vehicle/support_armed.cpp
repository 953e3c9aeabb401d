/*
 * Gives each test a temporary working folder with three weapon folders, and puts the globals that
 * firing and hits use back to neutral values before and after. Boats get their weapons by way of a
 * stores.cfg that is written and then loaded. The scene's list holds plain pointers to vehicles
 * owned elsewhere, so teardown empties it. The balls are simple frames that answer the ray and
 * point queries.
 */
#include "support_armed.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "app/globals.h"
#include "platform/fs/fs.h"

namespace stdfs = std::filesystem;

void armed_test::SetUp() {
  world_test::SetUp();
  previous = fs_working_folder();
  std::string pattern = (stdfs::temp_directory_path() / "korrin_armed_XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  root = pattern;
  ASSERT_TRUE(fs_set_working_folder(root));
  g_app.limited_ammo = 0;
  g_world.shooter_index = -1;
  g_world.firing_weapon = nullptr;
  g_world.last_hit_frame = g_world.destroyed_frame = nullptr;
  write("weapons/gun/weapon.cfg", "800\t[launch_vel]\n");
  write("weapons/rapid/weapon.cfg", "10\t[salvo_rate]\n300\t[launch_vel]\n-3\t[beta_base_min]\n3\t[beta_base_max]\n");
  write("weapons/tank/weapon.cfg", "1\t[water_bomb]\n");
}

void armed_test::TearDown() {
  // The list does not own its vehicles, so it is cleared before a later test can follow a pointer
  // to one that is gone.
  g_scene.vehicle_count = 0;
  g_scene.vehicles.fill(nullptr);
  g_scene.own_vehicle = nullptr;
  g_app.limited_ammo = 0;
  g_world.shooter_index = -1;
  g_world.firing_weapon = nullptr;
  g_world.last_hit_frame = g_world.destroyed_frame = nullptr;
  // The working folder is left before it is deleted. The error_code overload keeps a failed
  // removal from throwing.
  fs_set_working_folder(previous);
  std::error_code ignored;
  stdfs::remove_all(root, ignored);
  world_test::TearDown();
}

void armed_test::write(const std::string& path, const std::string& text) {
  const stdfs::path p = stdfs::path(root) / path;
  stdfs::create_directories(p.parent_path());
  // The unnamed stream closes at the end of the statement, so the text is complete before anything
  // reads the file.
  std::ofstream(p, std::ios::binary) << text;
}

std::unique_ptr<vehicle> armed_test::armed(int count, const std::string& entries) {
  // Each call replaces the same file, so it describes only the boat armed last. The count is
  // written as given and not compared with the entries.
  write("vehicles/armed/stores.cfg", std::to_string(count) + "\t[stations]\n" + entries);
  auto v = make_vehicle(vehicle_boat);
  std::snprintf(v->vehicle_name, sizeof v->vehicle_name, "armed");
  // An ASSERT needs a function that returns void, so a failed load is only recorded here and the
  // boat is still returned.
  EXPECT_TRUE(v->load_stores());
  return v;
}

std::string armed_test::entry(const char* name, float x, float y, float z) {
  char line[200];
  std::snprintf(line, sizeof line, "%s\t[weapon]\n%g\t[x]\n%g\t[y]\n%g\t[z]\n", name, x, y, z);
  return line;
}

void armed_test::in_scene(std::initializer_list<vehicle*> list) {
  int32_t i = 0;
  for (vehicle* v : list) {
    v->vehicle_index = i;
    g_scene.vehicles[static_cast<size_t>(i++)] = v;
  }
  g_scene.vehicle_count = i;
}

bool ball::intersect_ray(vec3 direction, vec3 origin, frame** out, float* distance) {
  return intersect_ray_ball(direction, origin, out, distance);
}

bool ball::hit_point(float x, float y, float z, frame** out) {
  if (!active) return false;
  // A point exactly at the limit misses: with radius 2 and margin 0.5, a distance of 2.4 hits and
  // 2.5 does not. The out frame is written only on a hit.
  if (vec3_length(world_position() - vec3{x, y, z}) >= radius + g_world.hit_margin) return false;
  *out = this;
  return true;
}

ball* add_ball(frame* parent, float x, float y, float z, float radius, const char* name) {
  auto* b = new ball;
  attach_created_frame(parent, b, name);
  b->set_position(x, y, z);
  b->radius = radius;
  b->update_world();
  return b;
}
