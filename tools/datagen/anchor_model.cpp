#include "tools/datagen/anchor_model.h"

#include <cmath>
#include <cstdio>

#include "platform/xfile/x_writer.h"
#include "tools/datagen/mesh_normals.h"
#include "tools/datagen/sample_models.h"

namespace {

// A box of half sizes (hx, hy, hz) about `centre`, turned by `angle` about z.
void add_bar(x_mesh& m, vec3 centre, vec3 half, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  auto at = [&](float x, float y, float z) { return vec3{centre.x + c * x - s * y, centre.y + s * x + c * y, centre.z + z}; };
  auto turn = [&](vec3 n) { return vec3{c * n.x - s * n.y, s * n.x + c * n.y, n.z}; };
  vec3 p[8];
  for (int i = 0; i < 8; ++i)
    p[i] = at((i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z);
  const int sides[6][4] = {{0, 1, 3, 2}, {5, 4, 6, 7}, {4, 0, 2, 6}, {1, 5, 7, 3}, {4, 5, 1, 0}, {2, 3, 7, 6}};
  const vec3 normals[6] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}};
  for (int f = 0; f < 6; ++f) {
    std::vector<uint32_t> corners;
    const vec2 uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int k = 0; k < 4; ++k) corners.push_back(add_vertex(m, p[sides[f][k]], uv[k]));
    add_face(m, corners, turn(normals[f]), 0);
  }
}

}  // namespace

x_scene make_anchor_model() {
  x_scene s;
  x_mesh m;
  m.name = "anchor";
  x_material iron;
  iron.diffuse = {0.22f, 0.22f, 0.24f, 1};
  iron.power = 30;
  iron.specular = {0.5f, 0.5f, 0.5f, 1};
  iron.emissive = {0, 0, 0, 1};
  m.materials.push_back(iron);
  // Metres: the shank rises from the crown to the ring at 1 m, the stock
  // crosses it near the top, two arms sweep up from the crown to the flukes.
  add_bar(m, {0, 0.5f, 0}, {0.04f, 0.5f, 0.04f}, 0);
  add_bar(m, {0, 0.85f, 0}, {0.03f, 0.03f, 0.35f}, 0);
  add_bar(m, {0, 1.02f, 0}, {0.08f, 0.03f, 0.02f}, 0);
  for (float side : {-1.0f, 1.0f}) {
    add_bar(m, {side * 0.2f, 0.12f, 0}, {0.22f, 0.035f, 0.035f}, side * 0.5f);
    add_bar(m, {side * 0.4f, 0.3f, 0}, {0.1f, 0.02f, 0.09f}, side * 1.1f);
  }
  x_add_mesh(s, std::move(m), x_none);
  add_missing_normals(s);
  return s;
}

bool write_anchor_model(const std::string& run) {
  const std::string path = run + "/common/anchor.x";
  if (x_write_scene_file(path.c_str(), make_anchor_model(), x_write_format::text)) return true;
  std::fprintf(stderr, "Cannot write %s\n", path.c_str());
  return false;
}
