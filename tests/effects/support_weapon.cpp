/*
 * Builds weapons from settings written into a temporary folder, under a carrier frame and in a
 * world with fixed heights and clock. A test writes a weapon.cfg, loads it by folder name, then
 * steps it; step moves the shared clock and frame times before it calls update. World, application
 * and working folder are global, so TearDown puts them back before it removes the temporary
 * folder.
 */
#include "support_weapon.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "app/globals.h"
#include "platform/fs/fs.h"

namespace stdfs = std::filesystem;

void weapon_test::SetUp() {
  previous = fs_working_folder();
  // mkdtemp writes the chosen name over the Xs, so it needs a writable string.
  std::string pattern = (stdfs::temp_directory_path() / "korrin_weapon_XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  root = pattern;
  ASSERT_TRUE(fs_set_working_folder(root));
  g_app.reset();
  g_app.log_text[0] = 0;
  g_world = scene_proxie{};
  g_world.frame_time = g_world.real_frame_time = 0.01f;
  g_world.now_ms = 1000;
  g_world.shooter_index = -1;
  // Ground 100 m below the sea surface at 0.
  g_world.water_level = 0;
  g_world.default_ground_height = -100;
  ASSERT_TRUE(create_frame(nullptr, &g_scene.effects, "effects"));
  ASSERT_TRUE(create_frame(nullptr, &g_scene.managed, "managed"));
  carrier.set_name("carrier");
  carrier.update_world();
}

void weapon_test::TearDown() {
  carrier.release();
  delete_frame(g_scene.effects);
  delete_frame(g_scene.managed);
  g_world = scene_proxie{};
  g_app.reset();
  fs_set_working_folder(previous);
  std::error_code ignored;
  stdfs::remove_all(root, ignored);
}

void weapon_test::write_cfg(const std::string& name, const std::string& text, const std::string& under) {
  const stdfs::path p = stdfs::path(root) / under / "weapons" / name / "weapon.cfg";
  stdfs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out << text;
}

std::unique_ptr<weapon> weapon_test::load(const char* name) {
  auto w = std::make_unique<weapon>();
  std::snprintf(w->name, sizeof w->name, "%s", name);
  if (!w->load(&carrier)) return nullptr;
  carrier.update_world();
  return w;
}

void weapon_test::step(weapon& w, float dt) {
  g_world.frame_time = g_world.real_frame_time = dt;
  // Cut to whole milliseconds: a dt of 0.0015 moves the clock by 1.
  g_world.now_ms += static_cast<int32_t>(dt * 1000);
  w.update();
}

bool weapon_test::log_has(const char* text) { return std::strstr(g_app.log_text, text) != nullptr; }
