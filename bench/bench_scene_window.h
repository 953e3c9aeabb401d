#pragma once
// The program's window with the scene started on it, in an empty temporary
// working folder (no scenery, vehicle or model to load; the settings written
// at shut-down go there), for the benchmarks that draw whole frames under
// Xvfb. Going out of scope shuts the scene down, closes the window and
// removes the folder.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/globals.h"
#include "platform/fs/fs.h"
#include "platform/gfx/gfx.h"

class bench_scene_window {
 public:
  // False, with a line naming the benchmark and the reason, without a
  // display or an OpenGL 3.3 device.
  bool open(const char* name, int width, int height) {
    if (!win_init()) {
      std::printf("%s: no display; run it under xvfb-run\n", name);
      return false;
    }
    previous_ = fs_working_folder();
    folder_ = fs_temp_folder() + "korrin_" + name;
    fs_remove_tree(folder_);
    fs_create_directories(folder_);
    fs_set_working_folder(folder_);
    moved_ = true;
    window_class cls;
    cls.proc = def_window_proc;
    std::snprintf(cls.class_name, sizeof cls.class_name, "%s", name);
    register_class(cls);
    g_app.main_window = create_window(0, name, "Marivane", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr);
    if (!g_app.main_window || !g_scene.start_up() || g_app.device->is_null()) {
      std::printf("%s: no OpenGL 3.3 device\n", name);
      return false;
    }
    started_ = true;
    return true;
  }

  ~bench_scene_window() {
    if (started_) {
      g_scene.shut_down();
      destroy_window(g_app.main_window);
      g_app.main_window = nullptr;
    }
    if (moved_) {
      fs_set_working_folder(previous_);
      fs_remove_tree(folder_);
    }
  }

 private:
  std::string previous_, folder_;
  bool moved_ = false, started_ = false;
};
