#include "support_panels.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/globals.h"
#include "platform/fs/fs.h"

void panel_tree_test::SetUp() {
  previous_folder = fs_working_folder();
  char pattern[] = "/tmp/korrin_panels_XXXXXX";
  if (const char* made = ::mkdtemp(pattern)) folder = made;
  ASSERT_FALSE(folder.empty());
  ASSERT_TRUE(fs_set_working_folder(folder));
  g_app.log_text[0] = 0;
  g_world.panel_for_surface_vehicle = 0;
  g_world.current_vehicle_folder[0] = 0;
}

void panel_tree_test::TearDown() {
  g_world.panel_for_surface_vehicle = 0;
  fs_set_working_folder(previous_folder);
  std::error_code ignored;
  if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
}

void panel_tree_test::write(const std::string& path, const std::string& text) {
  const std::string parent = std::filesystem::path(path).parent_path().string();
  if (!parent.empty()) {
    ASSERT_TRUE(fs_create_directories(parent)) << parent;
  }
  ASSERT_TRUE(fs_write_file_atomic(path, text.data(), text.size())) << path;
}

void panel_tree_test::write_instrument(const std::string& name, const std::string& cfg) {
  write("instruments/" + name + "/instrument.cfg", cfg);
}

bool panel_tree_test::log_has(const char* text) const { return std::strstr(g_app.log_text, text) != nullptr; }
