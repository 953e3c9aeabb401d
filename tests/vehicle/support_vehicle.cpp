/*
 * Gives each test a temporary working folder, a null device in g_app and an empty log, and undoes
 * them afterwards. Tests write configuration text under the folder and load vehicles from it, then
 * look for messages in the shared log buffer.
 */
#include "support_vehicle.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "app/globals.h"
#include "platform/fs/fs.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_system.h"
#include "scene_graph/frame.h"

namespace stdfs = std::filesystem;

void vehicle_test::SetUp() {
  previous = fs_working_folder();
  std::string pattern = (stdfs::temp_directory_path() / "korrin_vehicle_XXXXXX").string();
  // The X's are replaced in place, so the pattern holds the real folder name after this call.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  root = pattern;
  ASSERT_TRUE(fs_set_working_folder(root));
  // Clears hooks an earlier test may have left, before the device is created.
  gfx_reset_test_hooks();
  ASSERT_EQ(gfx_create_null_device(64, 64, &device), S_OK);
  g_app.device = device;
  g_app.log_text[0] = 0;
}

void vehicle_test::TearDown() {
  // Cached textures go while their device is still alive.
  g_app.release_cached_textures();
  g_app.device = nullptr;
  if (device) device->release();
  device = nullptr;
  fs_set_working_folder(previous);
  std::error_code ignored;
  stdfs::remove_all(root, ignored);
  g_app.log_text[0] = 0;
}

void vehicle_test::write(const std::string& path, const std::string& text) {
  const stdfs::path p = stdfs::path(root) / path;
  stdfs::create_directories(p.parent_path());
  // Binary mode keeps line ends exactly as the test wrote them.
  std::ofstream out(p, std::ios::binary);
  out << text;
}

std::unique_ptr<vehicle> vehicle_test::make(const char* folder) {
  auto v = std::make_unique<vehicle>();
  std::snprintf(v->vehicle_name, sizeof v->vehicle_name, "%s", folder);
  return v;
}

std::unique_ptr<vehicle> vehicle_test::read(const char* folder, const std::string& text) {
  write(std::string("vehicles/") + folder + "/vehicle.cfg", text);
  auto v = make(folder);
  // EXPECT rather than ASSERT, so the vehicle is returned even when loading fails.
  EXPECT_TRUE(v->load_vehicle_cfg()) << folder;
  return v;
}

bool vehicle_test::log_has(const char* text) { return std::strstr(g_app.log_text, text) != nullptr; }

int vehicle_test::log_lines() {
  int n = 0;
  // Counts line ends, so an unfinished last line is left out: "a\nb" counts as 1.
  for (const char* p = g_app.log_text; *p; ++p) n += *p == '\n';
  return n;
}

// Each frame needs its parent made first. A failed ASSERT leaves only this function; the calling
// test runs on.
void vehicle_test::give_frames(vehicle& v) {
  ASSERT_TRUE(create_frame(nullptr, &v.frame, "mass_frame"));
  ASSERT_TRUE(create_frame(v.frame, &v.model_frame, "body_frame"));
  ASSERT_TRUE(create_frame(v.model_frame, &v.pilot_frame, "pilot_frame"));
  ASSERT_TRUE(create_frame(v.model_frame, &v.view_frame, "view_frame"));
  ASSERT_TRUE(create_frame(v.model_frame, &v.effects_frame, "smoke_frame"));
}

std::string vehicle_test::contents(const std::string& path) const {
  std::ifstream in(stdfs::path(root) / path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
