// Animals with a behaviour library: the shared record's layout, binding
// only with all three exports, answers that are not numbers, an animation
// entry the model lacks, and the dolphin's own library. The libraries are
// built by the tests' build and copied into each kind's folder.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

#include "app/globals.h"
#include "effects/animal_plugin.h"
#include "platform/dynlib/dynlib.h"
#include "platform/log.h"
#include "platform/fs/fs.h"
#include "scene/scene_proxie.h"
#include "support_animals.h"

namespace {

// The path of a fixture library of the tests' build.
std::string fixture_library(const char* name) { return std::string(KORRIN_ANIMAL_FIXTURES) + "/" + name + ".so"; }

TEST(animal_plugin_record, every_field_lies_where_libraries_of_either_width_expect_it) {
  struct field_case {
    const char* name;
    size_t offset, expected, size;
  };
  using r = animal_plugin_record;
  // The expected offsets are written out as numbers, so a field added or moved fails here. They
  // include the gaps of alignment: skinned at 29 is followed by camera_position at 32, and hide at
  // 77 by fps at 80.
  const field_case cases[] = {
      {"frame_time", offsetof(r, frame_time), 0, 4},
      {"time_of_day", offsetof(r, time_of_day), 4, 4},
      {"water_height", offsetof(r, water_height), 8, 4},
      {"ground_height", offsetof(r, ground_height), 12, 4},
      {"medium_velocity", offsetof(r, medium_velocity), 16, 12},
      {"night", offsetof(r, night), 28, 1},
      {"skinned", offsetof(r, skinned), 29, 1},
      {"camera_position", offsetof(r, camera_position), 32, 12},
      {"position", offsetof(r, position), 44, 12},
      {"pitch", offsetof(r, pitch), 56, 4},
      {"yaw", offsetof(r, yaw), 60, 4},
      {"roll", offsetof(r, roll), 64, 4},
      {"anim_slot", offsetof(r, anim_slot), 68, 4},
      {"anim_time", offsetof(r, anim_time), 72, 4},
      {"play_sound", offsetof(r, play_sound), 76, 1},
      {"hide", offsetof(r, hide), 77, 1},
      {"fps", offsetof(r, fps), 80, 4},
      {"homing_constant", offsetof(r, homing_constant), 84, 4},
      {"min_angle_flap", offsetof(r, min_angle_flap), 88, 4},
      {"change_time", offsetof(r, change_time), 92, 4},
      {"loiter_prob", offsetof(r, loiter_prob), 96, 4},
      {"min_alt", offsetof(r, min_alt), 100, 4},
      {"max_alt", offsetof(r, max_alt), 104, 4},
      {"min_vel", offsetof(r, min_vel), 108, 4},
      {"max_vel", offsetof(r, max_vel), 112, 4},
      {"rmin", offsetof(r, rmin), 116, 4},
      {"rmax", offsetof(r, rmax), 120, 4},
      {"library_state", offsetof(r, library_state), 124, 1024},
  };
  for (const field_case& c : cases) EXPECT_EQ(c.offset, c.expected) << c.name;
  // 124 bytes of fields and 1024 of library state, with no padding at the end.
  EXPECT_EQ(sizeof(animal_plugin_record), 1148u);
  EXPECT_EQ(sizeof(r::library_state), 1024u);
}

// The library file an animal of `kind` would load, as dlopen names it.
std::string library_file(const char* kind) {
  char path[4096];
  // The path is given with backslashes and .dll, and dynlib_path turns it into the real file. The
  // tests open that same file, so they share the copy the animal loads.
  EXPECT_TRUE(dynlib_path((std::string("animals\\") + kind + "\\animal.dll").c_str(), path, sizeof path));
  return path;
}

bool still_loaded(const std::string& path) {
  // RTLD_NOLOAD gives a handle only when the library is already in the process and does not bring
  // it in. The handle adds a reference, which must be closed again or the library would stay
  // loaded because of this check.
  void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!h) return false;
  ::dlclose(h);
  return true;
}

TEST_F(animal_test, a_file_that_is_no_library_is_logged_and_leaves_the_built_in_rules) {
  write_text("animals/broken/animal.so", "not a library");
  std::string logged;
  // The lambda captures nothing, so it reaches the local text through a static pointer, set anew
  // on each run.
  static std::string* sink = nullptr;
  sink = &logged;
  set_platform_log_sink([](const char* line) { *sink += line; });
  animal* a = make("broken");
  // Taken off before the first assertion that can leave the test, since the sink writes to a local
  // string.
  set_platform_log_sink(nullptr);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->plugin_library, nullptr);
  EXPECT_EQ(a->plugin_record, nullptr);
  EXPECT_NE(logged.find("Cannot load library"), std::string::npos) << logged;
}

TEST_F(animal_test, a_library_without_delete_animal_is_unloaded_at_once_and_never_created) {
  install_library("mole", fixture_library("no_delete"));
  const std::string file = library_file("mole");
  // Held by the test as well, to read its counter after the animal let go.
  void* held = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(held, nullptr) << dlerror();
  animal* a = make("mole");
  ASSERT_NE(a, nullptr);
  // Exports that were found are dropped along with the one that is not there: no pointer into the
  // unloaded library may stay behind.
  EXPECT_EQ(a->plugin_library, nullptr);
  EXPECT_EQ(a->plugin_record, nullptr);
  EXPECT_EQ(a->plugin_create, nullptr);
  EXPECT_EQ(a->plugin_update, nullptr);
  // Opening a file that is already loaded gives the same copy, so this counter is the one that a
  // create call from the animal would have raised.
  auto* creates = static_cast<int*>(::dlsym(held, "fixture_create_calls"));
  ASSERT_NE(creates, nullptr);
  EXPECT_EQ(*creates, 0);
  ::dlclose(held);
  // The test's own reference was closed just above, so a library still loaded would mean that the
  // animal had kept one.
  EXPECT_FALSE(still_loaded(file));
  // The built-in rules: the library's update (1000 m up) never runs.
  const float y = a->world_y();
  step(a, 0.1f);
  // The built-in rules may move the animal a little in one step; 10 m leaves room for that and is
  // far from 1000.
  EXPECT_LT(std::fabs(a->world_y() - y), 10.0f);
}

TEST_F(animal_test, answers_that_are_not_numbers_keep_the_last_pose) {
  write_flap_pair("odd");
  install_library("odd", fixture_library("not_a_number"));
  animal* a = make("odd");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->plugin_record, nullptr);
  // The first answer is a good one, at (5, 6, 7) with animation time 0.25. It is the pose the
  // later steps must keep.
  step(a, 0.1f);
  EXPECT_FLOAT_EQ(a->world_x(), 5);
  EXPECT_FLOAT_EQ(a->world_y(), 6);
  EXPECT_FLOAT_EQ(a->world_z(), 7);
  // The record is checked as well as the animal, since the library is handed the record again at
  // the next step and would read a bad time back from it.
  EXPECT_FLOAT_EQ(a->plugin_record->anim_time, 0.25f);
  const mat4 pose = a->local;
  for (int i = 0; i < 3; ++i) step(a, 0.1f);
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) EXPECT_FLOAT_EQ(a->local.m[row][col], pose.m[row][col]);
  EXPECT_FLOAT_EQ(a->anim_time, 0.25f);
  EXPECT_FLOAT_EQ(a->plugin_record->anim_time, 0.25f);
  // The root's box is worked out from what hangs below it, so a NaN left in the animal would show
  // here too.
  root.compute_box();
  EXPECT_TRUE(std::isfinite(root.box_min.x) && std::isfinite(root.box_max.y));
  EXPECT_TRUE(a->active);
}

TEST_F(animal_test, an_entry_the_model_lacks_plays_set_zero_without_wrapping) {
  // The model has no loiter set, yet the library asks for entry 2.
  write_skinned("seal", {"walk", "pause"});
  install_library("seal", fixture_library("slot_two"));
  const std::string file = library_file("seal");
  // Held for the whole test, because calls points into the library's memory and is read after the
  // animal has let go.
  void* held = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(held, nullptr) << dlerror();
  auto* calls = static_cast<int*>(::dlsym(held, "fixture_calls"));
  ASSERT_NE(calls, nullptr);
  animal* a = make("seal");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->plugin_record, nullptr);
  EXPECT_EQ(a->plugin_record->skinned, 1);
  EXPECT_FLOAT_EQ(a->plugin_record->rmax, 100);
  // The three counters stand for create, update and delete calls, as the values show: one after
  // the load, four updates after four steps, and one delete after the release.
  EXPECT_EQ(calls[0], 1);
  for (int i = 1; i <= 4; ++i) {
    step(a, 0.1f);
    EXPECT_EQ(a->anim_slot, animal_anim_loiter);
    // The time grows by 0.75 a step and reaches 3. A remainder taken with the period of 0 would
    // give NaN instead.
    EXPECT_FLOAT_EQ(a->plugin_record->anim_time, 0.75f * i) << "period 0: never wrapped";
  }
  EXPECT_EQ(a->anim_table[animal_anim_loiter].set, 0u);
  EXPECT_EQ(calls[1], 4);
  EXPECT_EQ(calls[2], 0);
  root.release();
  EXPECT_EQ(calls[2], 1) << "told once as the animal goes";
  ::dlclose(held);
  EXPECT_FALSE(still_loaded(file));
}

TEST_F(animal_test, the_dolphin_circles_under_the_surface_and_leaps_with_its_leap_animation) {
  write_skinned("dolphin", {"walk", "pause", "loiter"});
  write_settings("dolphin", "-3 [min_alt]\n-1 [max_alt]\n4 [min_vel]\n6 [max_vel]\n15 [rmin]\n60 [rmax]\n");
  install_library("dolphin", KORRIN_DOLPHIN_LIBRARY);
  set_heights(-30, 0);
  place_camera(0, 3, 0);
  animal* a = make("dolphin");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->plugin_record, nullptr);
  const vec3 start = a->world_position();
  bool swam = false, leapt = false;
  float farthest = 0;
  // 400 steps of 0.05 s make 20 s, long enough for both a swim and a leap.
  for (int i = 0; i < 400; ++i) {
    step(a, 0.05f);
    const float y = a->world_y();
    // The sea surface is at 0, so the sign of the height tells water from air. The entry for
    // loitering serves as the leap, and it must change in the same step as the height.
    if (y < 0) {
      swam = true;
      EXPECT_EQ(a->anim_slot, animal_anim_walk) << "under water at step " << i;
      EXPECT_GT(y, -3.5f);
    } else {
      leapt = true;
      EXPECT_EQ(a->anim_slot, animal_anim_loiter) << "in the air at step " << i;
    }
    // The camera stands at x and z 0, so the distance from the origin is the distance from the
    // camera.
    farthest = std::max(farthest, std::sqrt(a->world_x() * a->world_x() + a->world_z() * a->world_z()));
  }
  EXPECT_TRUE(swam);
  EXPECT_TRUE(leapt) << "20 s without a leap";
  EXPECT_GT(vec3_length(a->world_position() - start), 1.0f);
  EXPECT_LT(farthest, 60.0f) << "it stays near the camera";
  // The floating origin moves the world and the camera with it: the circle
  // goes along.
  place_camera(-1000, 3, 500);
  // The animal moves by the same amount as the camera. A circle whose centre had stayed behind
  // would lie about 1118 m away, far beyond the 60 m allowed below.
  a->move_by(-1000, 0, 500);
  for (int i = 0; i < 20; ++i) step(a, 0.05f);
  EXPECT_LT(std::hypot(a->world_x() + 1000, a->world_z() - 500), 60.0f);
  // Shallow water hides it.
  set_heights(-1, 0);
  step(a, 0.05f);
  // One metre of water is less than the 3 m that [min_alt] asks for.
  EXPECT_FALSE(a->active);
}

}  // namespace
