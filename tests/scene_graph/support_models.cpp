/*
 * Gives model tests a recording null device, a scratch working folder and small meshes to load.
 * SetUp resets the globals, installs the log sink and enters the folder; TearDown undoes it. Tests
 * build an x_mesh with add_level_quad or add_box, wrap it with single_mesh_scene, save it with
 * write_model, and read the results through take_draws and log_text.
 */
#include "support_models.h"

#include <stdlib.h>

#include <cstring>

#include "app/globals.h"
#include "platform/fs/fs.h"
#include "platform/log.h"
#include "scene_graph/light.h"
#include "support_scene_graph.h"

namespace {

// Platform lines go into the application's log, as in the program.
void log_platform_line(const char* line) { g_app.log_message("%s", line); }

}  // namespace

void model_test::SetUp() {
  gfx_reset_test_hooks();
  g_app.reset();
  // This clears g_app.device, so it has to run before the new device is stored there.
  reset_scene_graph_world();
  reset_light_table();
  g_world.transparency_pass = 0;
  g_world.mesh_effect = nullptr;
  g_world.white_texture = nullptr;
  g_world.reflection_map = nullptr;
  g_world.bump_texture = nullptr;
  g_app.shadow_mode = 3;
  // Installed before the device is created, so platform lines from its creation reach the log too.
  set_platform_log_sink(log_platform_line);
  ASSERT_EQ(gfx_create_null_device(64, 64, &device), S_OK);
  g_app.device = device;
  g_app.max_active_lights = 8;
  device->set_recording(true);
  ASSERT_TRUE(enter_scratch_folder("/tmp/korrin_models_XXXXXX", &old_dir, &dir));
  // The relative path works because the scratch folder is already the working folder.
  std::filesystem::create_directory("models");
}

void model_test::TearDown() {
  // Textures are released first, while the device they belong to is still alive.
  g_app.release_cached_textures();
  g_app.device = nullptr;
  if (device) device->release();
  set_platform_log_sink(nullptr);
  g_app.reset();
  reset_light_table();
  leave_scratch_folder(old_dir, dir);
}

bool enter_scratch_folder(const char* pattern, std::filesystem::path* old_dir, std::filesystem::path* dir) {
  std::string name = pattern;
  // mkdtemp writes the final name over the X characters, which is why it gets a writable copy of
  // the pattern.
  if (!mkdtemp(name.data())) return false;
  *old_dir = std::filesystem::current_path();
  *dir = name;
  std::filesystem::current_path(*dir);
  return true;
}

void leave_scratch_folder(const std::filesystem::path& old_dir, const std::filesystem::path& dir) {
  // An empty path means no folder was made, and the working folder was not changed.
  if (dir.empty()) return;
  // Step out before deleting, so the process is not left in a removed folder.
  std::filesystem::current_path(old_dir);
  std::filesystem::remove_all(dir);
}

std::vector<gfx_recorded_draw> model_test::take_draws() {
  std::vector<gfx_recorded_draw> draws = device->recorded_draws();
  device->clear_recording();
  return draws;
}

x_material plain_material(float r, float g, float b, float a, const char* texture) {
  x_material m;
  m.diffuse = {r, g, b, a};
  m.power = 10;
  m.specular = {0, 0, 0, 1};
  m.emissive = {0, 0, 0, 1};
  m.texture_file = texture;
  return m;
}

void add_level_quad(x_mesh& m, float x0, float z0, float x1, float z1, float height, bool up, uint32_t material) {
  // Face indices count from the vertices already present: a second quad in an empty mesh starts at
  // 4.
  auto base = static_cast<uint32_t>(m.positions.size());
  m.positions.insert(m.positions.end(), {{x0, height, z0}, {x0, height, z1}, {x1, height, z1}, {x1, height, z0}});
  m.texcoords.insert(m.texcoords.end(), {{0, 1}, {0, 0}, {1, 0}, {1, 1}});
  // Seen from above, x0 z0 -> x0 z1 -> x1 z1 runs clockwise: the front faces up.
  if (up) {
    x_mesh_add_face(m, {base, base + 1, base + 2});
    x_mesh_add_face(m, {base, base + 2, base + 3});
  } else {
    x_mesh_add_face(m, {base + 2, base + 1, base});
    x_mesh_add_face(m, {base + 3, base + 2, base});
  }
  // One entry for each of the two triangles.
  m.face_materials.insert(m.face_materials.end(), {material, material});
}

void add_box(x_mesh& m, vec3 lo, vec3 hi, uint32_t material, bool with_normals) {
  vec3 c[8];
  // The bits of i choose the corner: 5 is binary 101, so high x, low y, high z.
  for (int i = 0; i < 8; ++i) c[i] = {(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
  // Corners of each side clockwise as seen from outside, with its normal.
  const int sides[6][4] = {{0, 2, 3, 1}, {5, 7, 6, 4}, {4, 6, 2, 0}, {1, 3, 7, 5}, {4, 0, 1, 5}, {2, 6, 7, 3}};
  const vec3 normals[6] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}};
  for (int s = 0; s < 6; ++s) {
    auto base = static_cast<uint32_t>(m.positions.size());
    // Counted apart from base, since a side adds four positions but one normal: the third side of
    // a first box has base 8 and n 2.
    auto n = static_cast<uint32_t>(m.normals.size());
    for (int k = 0; k < 4; ++k) m.positions.push_back(c[sides[s][k]]);
    m.texcoords.insert(m.texcoords.end(), {{0, 1}, {0, 0}, {1, 0}, {1, 1}});
    if (with_normals) {
      m.normals.push_back(normals[s]);
      x_mesh_add_face(m, {base, base + 1, base + 2, base + 3}, {n, n, n, n});
    } else {
      x_mesh_add_face(m, {base, base + 1, base + 2, base + 3});
    }
    m.face_materials.push_back(material);
  }
}

x_scene single_mesh_scene(x_mesh m) {
  x_scene s;
  x_add_mesh(s, std::move(m), x_none);
  return s;
}

void write_model(const char* path, const x_scene& scene, x_write_format format) {
  std::vector<uint8_t> bytes = x_write_scene(scene, format);
  // A failed assertion ends this helper but not the calling test.
  ASSERT_TRUE(fs_write_file_atomic(path, bytes.data(), bytes.size())) << path;
}

void write_texture(const char* path, uint32_t argb) {
  image img;
  ASSERT_EQ(image_create(img, image_resource_type::texture, FMT_A8R8G8B8, 4, 4, 1, 1), S_OK);
  for (int i = 0; i < 16; ++i) std::memcpy(img.data(0, 0) + i * 4, &argb, 4);
  std::vector<uint8_t> bytes;
  ASSERT_EQ(image_write_memory(img, image_file_format::png, bytes), S_OK);
  ASSERT_TRUE(fs_write_file_atomic(path, bytes.data(), bytes.size())) << path;
}

std::string log_text() { return g_app.log_text; }
