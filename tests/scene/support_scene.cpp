#include "support_scene.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <new>

#include "app/globals.h"
#include "platform/fs/fs.h"
#include "platform/gfx/gfx.h"

temp_work_folder::temp_work_folder() {
  static std::atomic<int> serial{0};
  previous_ = fs_working_folder();
  path_ = fs_temp_folder() + "korrin_scene_test_" + std::to_string(::getpid()) + "_" + std::to_string(serial++);
  fs_remove_tree(path_);
  EXPECT_TRUE(fs_create_directories(path_));
  EXPECT_TRUE(fs_set_working_folder(path_));
}

temp_work_folder::~temp_work_folder() {
  fs_set_working_folder(previous_);
  fs_remove_tree(path_);
}

void temp_work_folder::write(const std::string& relative, const std::string& contents) const {
  std::string full = path_ + "/" + relative;
  fs_create_directories(full.substr(0, full.rfind('/')));
  ASSERT_TRUE(fs_write_file_atomic(full, contents.data(), contents.size())) << full;
}

std::string temp_work_folder::read(const std::string& relative) const {
  std::string contents;
  fs_read_whole_file(path_ + "/" + relative, contents);
  return contents;
}

bool temp_work_folder::exists(const std::string& relative) const { return fs_exists(path_ + "/" + relative); }

void reset_setting_owners() {
  // The world's textures, effects and render targets hold references on
  // the device (and the wave textures on g_app's cache): a plain
  // assignment below would drop them unreleased.
  g_world.release_resources();
  g_world.release_effects();
  g_app.reset();
  g_sound = sound_manager{};
  g_speech = speech{};
  g_controls.release_devices();
  g_controls = controls{};
  g_overlay.transparency = 255.0f;
  g_world = scene_proxie{};
  // A new world points at a neutral view; the scene's camera is the view.
  g_scene.bind_view_globals();
  g_scene.fov = g_scene.default_fov = 1.0f;
  // The sea in the terrain holds a worker thread and cannot be copied: the
  // terrain is made afresh in place (its destructor stops the worker).
  g_scene.terrain.~terrain();
  new (&g_scene.terrain) terrain();
  g_scene.num_anchors = 10;
  g_scene.size_anchor = 2000.0f;
  g_scene.settings_loaded = 0;
}

null_device_session::null_device_session(uint32_t width, uint32_t height) {
  EXPECT_EQ(gfx_create_null_device(width, height, &device_), S_OK);
  g_app.device = device_;
  g_app.present_parameters.back_buffer_width = width;
  g_app.present_parameters.back_buffer_height = height;
}

null_device_session::~null_device_session() {
  g_world.release_resources();
  g_world.release_effects();
  g_app.release_cached_textures();
  g_app.device = nullptr;
  if (device_) device_->release();
}

int log_count(const char* text) {
  int n = 0;
  const size_t length = std::strlen(text);
  for (const char* p = std::strstr(g_app.log_text, text); p; p = std::strstr(p + length, text)) ++n;
  return n;
}
