// The generated models as written to disk: every mesh has a normal for each
// face corner, of unit length and on the front of the faces at that corner.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "platform/math/math.h"
#include "platform/xfile/xfile.h"
#include "tools/datagen/animated_models.h"
#include "tools/datagen/mesh_normals.h"
#include "tools/datagen/sample_models.h"

namespace {

namespace fsys = std::filesystem;

struct scratch_run_folder {
  fsys::path path;
  scratch_run_folder() {
    std::string name = (fsys::temp_directory_path() / "korrin_models_XXXXXX").string();
    if (mkdtemp(name.data())) path = name;
  }
  ~scratch_run_folder() {
    if (!path.empty()) fsys::remove_all(path);
  }
};

// Every triangle of the mesh that has an area: the normals of its corners
// are unit vectors on its front (clockwise seen from the front).
void expect_normals_on_every_corner(const x_mesh& m) {
  ASSERT_TRUE(m.has_normals());
  ASSERT_EQ(m.corner_normals.size(), m.corner_vertices.size());
  for (size_t c = 0; c < m.corner_normals.size(); ++c) {
    ASSERT_LT(m.corner_normals[c], m.normals.size());
    EXPECT_NEAR(vec3_length(m.corner_normal(c)), 1.0f, 1e-4f) << "corner " << c;
  }
  for (size_t t = 0; t < m.triangle_count(); ++t) {
    const uint32_t* v = &m.triangles[3 * t];
    vec3 front = vec3_cross(m.positions[v[1]] - m.positions[v[0]], m.positions[v[2]] - m.positions[v[0]]);
    if (vec3_length(front) < 1e-6f) continue;
    front = vec3_normalize(front);
    for (int k = 0; k < 3; ++k)
      EXPECT_GT(vec3_dot(m.corner_normal(m.triangle_corners[3 * t + k]), front), 0.0f)
          << "triangle " << t << " corner " << k;
  }
}

TEST(GeneratedModels, EveryMeshWrittenHasANormalForEachFaceCorner) {
  scratch_run_folder run;
  ASSERT_FALSE(run.path.empty());
  ASSERT_TRUE(fsys::create_directory(run.path / "common"));
  ASSERT_TRUE(write_sample_models(run.path.string()));
  ASSERT_TRUE(write_animated_models(run.path.string()));

  std::set<std::string> models;
  for (const fsys::directory_entry& e : fsys::recursive_directory_iterator(run.path)) {
    if (e.path().extension() != ".x") continue;
    const std::string name = e.path().filename().string();
    models.insert(name);
    x_scene scene;
    ASSERT_TRUE(x_scene_load(e.path().string().c_str(), scene)) << name;
    ASSERT_FALSE(scene.meshes.empty()) << name;
    for (const x_mesh& m : scene.meshes) {
      SCOPED_TRACE(name + " mesh \"" + m.name + "\"");
      expect_normals_on_every_corner(m);
    }
  }
  const std::set<std::string> expected = {"box.x", "boat1.x", "lighthouse.x", "radar_anim.x", "figure.x"};
  EXPECT_EQ(models, expected);
}

// The smooth normals are those the static-mesh loader makes for a file
// without normals: at a shared vertex each face counts by its corner angle
// there; a vertex of one face takes that face's normal.
TEST(GeneratedModels, SmoothNormalsWeighTheFacesByTheirCornerAngles) {
  x_mesh m;
  // Vertex 0 has a right angle in the face facing +z and 45 degrees in the
  // face facing +x.
  m.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}};
  m.face_start = {0, 3, 6};
  m.corner_vertices = {0, 1, 2, 0, 3, 4};
  add_smooth_normals(m);
  EXPECT_EQ(m.corner_normals, m.corner_vertices);
  const struct {
    uint32_t vertex;
    vec3 normal;
  } cases[] = {
      {0, vec3{1, 0, 2} * (1 / std::sqrt(5.0f))},
      {1, {0, 0, 1}},
      {3, {1, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.vertex);
    EXPECT_NEAR(m.normals[c.vertex].x, c.normal.x, 1e-5f);
    EXPECT_NEAR(m.normals[c.vertex].y, c.normal.y, 1e-5f);
    EXPECT_NEAR(m.normals[c.vertex].z, c.normal.z, 1e-5f);
  }
}

}  // namespace
