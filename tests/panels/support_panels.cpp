/*
 * Gives each panel test a disposable data tree by moving the working folder into a new temporary
 * one, so that relative paths such as "instruments/..." land there. Set-up must enter the tree
 * before anything is written, and tear-down moves back and removes it. Test plug-ins are copied
 * into the same tree, and their calls are read back from a text file there.
 */
#include "support_panels.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/globals.h"
#include "platform/fs/fs.h"

bool scratch_working_folder::enter() {
  previous_folder = fs_working_folder();
  char pattern[] = "/tmp/korrin_panels_XXXXXX";
  // mkdtemp() fills in the pattern in place. On failure folder stays empty, which makes enter()
  // return false and leave() do nothing.
  if (const char* made = ::mkdtemp(pattern)) folder = made;
  return !folder.empty() && fs_set_working_folder(folder);
}

void scratch_working_folder::leave() {
  // Makes a second call harmless: TearDown() leaves first and the destructor calls this again.
  if (folder.empty()) return;
  // The process moves out before the folder it was working in is removed.
  fs_set_working_folder(previous_folder);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  folder.clear();
}

void panel_tree_test::SetUp() {
  ASSERT_TRUE(tree.enter());
  g_app.log_text[0] = 0;
  g_world.panel_for_surface_vehicle = 0;
  g_world.current_vehicle_folder[0] = 0;
}

void panel_tree_test::TearDown() {
  g_world.panel_for_surface_vehicle = 0;
  tree.leave();
}

void panel_tree_test::write(const std::string& path, const std::string& text) {
  const std::string parent = std::filesystem::path(path).parent_path().string();
  // A file at the top of the tree has no parent folder to create.
  if (!parent.empty()) {
    ASSERT_TRUE(fs_create_directories(parent)) << parent;
  }
  ASSERT_TRUE(fs_write_file_atomic(path, text.data(), text.size())) << path;
}

void panel_tree_test::write_instrument(const std::string& name, const std::string& cfg) {
  write("instruments/" + name + "/instrument.cfg", cfg);
}

bool panel_tree_test::log_has(const char* text) const { return std::strstr(g_app.log_text, text) != nullptr; }

std::string test_plugin_file(const char* fixture) {
  std::string file = KORRIN_INSTRUMENT_FIXTURES;
  file.append("/").append(fixture).append(".so");
  return file;
}

void install_test_plugin(const std::string& instrument, const char* fixture) {
  const std::string folder = "instruments/" + instrument;
  ASSERT_TRUE(fs_create_directories(folder)) << folder;
  std::error_code ec;
  std::filesystem::copy_file(test_plugin_file(fixture), folder + "/instrument64.so",
                             std::filesystem::copy_options::overwrite_existing, ec);
  ASSERT_FALSE(ec) << fixture << ": " << ec.message();
}

std::vector<std::string> take_test_plugin_calls() {
  std::vector<std::string> calls;
  {
    std::ifstream in("plugin_calls.txt");
    for (std::string line; std::getline(in, line);) calls.push_back(line);
  }
  std::error_code ignored;
  std::filesystem::remove("plugin_calls.txt", ignored);
  return calls;
}
