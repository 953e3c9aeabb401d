/*
 * Gives animal tests a temporary working folder, a sound device on silent drivers and a world with
 * fixed heights and no gusts. Helpers write settings, meshes, sounds and behaviour libraries into
 * a folder named after the animal's kind. A test puts these in place first, then creates and loads
 * the animal by that kind and steps it with the world clock.
 */
#include "support_animals.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/globals.h"
#include "devices/sound_manager.h"
#include "platform/fs/fs.h"
#include "platform/math/math.h"
#include "platform/xfile/x_writer.h"
#include "scene/scene_proxie.h"

namespace {

x_material plain_material() {
  x_material m;
  m.diffuse = {0.8f, 0.8f, 0.8f, 1};
  m.specular = {0, 0, 0, 1};
  m.emissive = {0, 0, 0, 1};
  return m;
}

}  // namespace

void animal_test::SetUp() {
  ::setenv("ALSOFT_DRIVERS", "null", 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  effects_test::SetUp();
  previous_folder = fs_working_folder();
  char pattern[] = "/tmp/korrin_animals_XXXXXX";
  if (const char* made = ::mkdtemp(pattern)) folder = made;
  // When mkdtemp fails the folder stays empty, and the setup stops here before the working folder
  // is changed.
  ASSERT_FALSE(folder.empty());
  ASSERT_TRUE(fs_set_working_folder(folder));
  g_sound = sound_manager{};
  ASSERT_TRUE(g_sound.init_device());
  g_world.frame_time = 0.1f;
  // Gusts would move the animals by more than the tests' tolerances.
  g_app.use_buffet = 0;
  g_world.fog_air = 10000;
  g_world.fog_sea = 50;
  // Ground at -30 under water at 0 leaves a depth of 30 for swimmers, until a test sets other
  // heights.
  set_heights(-30, 0);
}

// The object tree is released while the sound device still exists, and the old working folder is
// restored before the temporary one is deleted, so the working folder is never a removed one.
void animal_test::TearDown() {
  root.release();
  g_sound.release_device();
  g_sound = sound_manager{};
  fs_set_working_folder(previous_folder);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  effects_test::TearDown();
}

void animal_test::set_heights(float ground, float water) {
  g_world.default_ground_height = ground;
  g_world.water_level = water;
}

// Parent folders are created first, so a test can write for a new kind directly. A failed
// assertion here leaves only this helper; the calling test goes on.
void animal_test::write_text(const std::string& path, const std::string& text) {
  const std::string native = fs_native_path(path);
  fs_create_directories(std::filesystem::path(native).parent_path().string());
  ASSERT_TRUE(fs_write_file_atomic(native, text.data(), text.size())) << path;
}

void animal_test::write_settings(const char* kind, const std::string& text) {
  write_text(std::string("animals/") + kind + "/animal.cfg", text);
}

// Both files hold the same vertices and faces in the same order; only the height of the wing tips
// differs, 1 in the first and -1 in the second, so halfway between them the wing is flat.
void animal_test::write_flap_pair(const char* kind) {
  for (int shape = 0; shape < 2; ++shape) {
    const float tip = shape == 0 ? 1.0f : -1.0f;
    x_scene s;
    x_mesh m;
    m.name = "gull";
    m.positions = {{-2, tip, 0}, {0, 0, 0.5f}, {0, 0, -0.5f}, {2, tip, 0}};
    x_mesh_add_face(m, {0, 1, 2});
    // Listed as 3, 2, 1 so that this face winds the same way as the first and both normals point
    // to the same side.
    x_mesh_add_face(m, {3, 2, 1});
    m.face_materials = {0, 0};
    m.materials = {plain_material()};
    x_add_mesh(s, std::move(m), x_none);
    const std::string path = std::string("animals/") + kind + (shape == 0 ? "/animal1.x" : "/animal2.x");
    fs_create_directories(std::string("animals/") + kind);
    ASSERT_TRUE(x_write_scene_file(path.c_str(), s, x_write_format::text));
  }
}

// The mesh has no bone weights here: it hangs under the frame "body", which each animation set
// moves as a whole.
void animal_test::write_skinned(const char* kind, std::initializer_list<const char*> set_names) {
  x_scene s;
  s.ticks_per_second = 4800;
  s.has_ticks_per_second = true;
  const uint32_t body = x_add_frame(s, "body", x_none, mat4_identity());
  x_mesh m;
  m.name = "fish";
  m.positions = {{-0.2f, 0, -1}, {0, 0.3f, 0}, {0.2f, 0, -1}, {0, 0, 1}};
  x_mesh_add_face(m, {0, 1, 2});
  x_mesh_add_face(m, {1, 3, 2});
  m.face_materials = {0, 0};
  m.materials = {plain_material()};
  x_add_mesh(s, std::move(m), body);
  uint32_t k = 0;
  for (const char* name : set_names) {
    x_animation a;
    a.name = std::string("move_") + std::to_string(k);
    a.target = "body";
    // Set k ends after k + 1 seconds at 4800 ticks per second: the first lasts 1 s, the third
    // 14400 ticks or 3 s. The different lengths tell the sets apart.
    a.position_keys = {{0, {0, 0, 0}}, {4800 * (k + 1), {0, 0.1f, 0}}};
    s.animation_sets.push_back({name, {a}});
    ++k;
  }
  fs_create_directories(std::string("animals/") + kind);
  ASSERT_TRUE(x_write_scene_file((std::string("animals/") + kind + "/animal_s.x").c_str(), s, x_write_format::text));
}

void animal_test::write_call(const char* kind) {
  const std::vector<uint8_t> out = tone_wave_file(11025, 6000, 0.2);
  const std::string path = std::string("animals/") + kind + "/animal.wav";
  fs_create_directories(std::string("animals/") + kind);
  ASSERT_TRUE(fs_write_file_atomic(path, out.data(), out.size()));
}

// An existing library of the same kind is overwritten, so a test can replace one by installing
// again.
void animal_test::install_library(const char* kind, const std::string& built) {
  const std::string to = std::string("animals/") + kind + "/animal.so";
  fs_create_directories(std::string("animals/") + kind);
  std::error_code ec;
  std::filesystem::copy_file(built, to, std::filesystem::copy_options::overwrite_existing, ec);
  ASSERT_FALSE(ec) << built << ": " << ec.message();
}

// A failed load still returns the animal, with the result in `loaded` if the caller passed one;
// null means that the creation itself failed.
animal* animal_test::make(const char* kind, bool* loaded) {
  animal* a = nullptr;
  EXPECT_EQ(new_animal(&root, &a), S_OK);
  if (!a) return nullptr;
  const bool result = a->load(kind);
  if (loaded) *loaded = result;
  return a;
}

// The frame time and the clock advance together. The cast drops part milliseconds, so a step of
// 0.0166 s adds 16 ms, and each call moves the clock, even when several animals are stepped in
// turn.
void animal_test::step(animal* a, float seconds) {
  g_world.frame_time = seconds;
  g_world.now_ms += static_cast<int32_t>(1000 * seconds);
  a->update();
}
