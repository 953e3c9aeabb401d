/*
 * Layers a temporary working folder, a null graphics device and an objects frame over the world
 * fixture, and optionally fills the folder with the sample fleet. Tear-down gives back vehicles,
 * frames and cached textures while the device still exists.
 */
#include "support_sample_fleet.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/globals.h"
#include "platform/fs/fs.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_system.h"
#include "scene_graph/frame.h"
#include "tools/datagen/sample_fleet.h"

namespace stdfs = std::filesystem;

void data_tree_test::SetUp() {
  world_test::SetUp();
  previous = fs_working_folder();
  std::string pattern = (stdfs::temp_directory_path() / "korrin_data_tree_XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  root = pattern;
  ASSERT_TRUE(fs_set_working_folder(root));
  ASSERT_EQ(gfx_create_null_device(64, 64, &device), S_OK);
  g_app.device = device;
  if (!g_scene.objects) create_frame(nullptr, &g_scene.objects, "objects");
}

void data_tree_test::TearDown() {
  release_vehicles();
  delete_frame(g_scene.objects);
  g_app.release_cached_textures();
  g_app.device = nullptr;
  if (device) device->release();
  device = nullptr;
  fs_set_working_folder(previous);
  std::error_code ignored;
  stdfs::remove_all(root, ignored);
  world_test::TearDown();
}

void sample_fleet_test::SetUp() {
  data_tree_test::SetUp();
  // A failed ASSERT in the base set-up returns only from that function, so the failure is checked
  // here before writing into a folder that may not exist.
  if (HasFatalFailure()) return;
  ASSERT_TRUE(write_sample_fleet(root));
}
